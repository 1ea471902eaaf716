#pragma once

#include "MenuBarCore/Storage/StoreFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::testing {

// The real file system with every call passed on: a fake derives from it and
// changes only the steps its test is about.
class ForwardingFileSystem : public core::StoreFileSystem {
public:
    using path = std::filesystem::path;

    bool fileExists(const path& file) override { return real_->fileExists(file); }
    Contents readFile(const path& file) override { return real_->readFile(file); }
    bool createDirectories(const path& folder) override { return real_->createDirectories(folder); }
    std::optional<TemporaryFile> createTemporary(const path& folder, std::string_view prefix) override {
        return real_->createTemporary(folder, prefix);
    }
    std::optional<path> saveTarget(const path& file) override { return real_->saveTarget(file); }
    bool copyMode(int descriptor, const path& file) override { return real_->copyMode(descriptor, file); }
    void removeStaleTemporaries(const path& folder, std::string_view prefix) override {
        real_->removeStaleTemporaries(folder, prefix);
    }
    bool write(int descriptor, std::string_view bytes) override { return real_->write(descriptor, bytes); }
    bool sync(int descriptor) override { return real_->sync(descriptor); }
    bool close(int descriptor) override { return real_->close(descriptor); }
    bool rename(const path& from, const path& to) override { return real_->rename(from, to); }
    void remove(const path& file) override { real_->remove(file); }
    std::optional<Stamp> stamp(const path& file) override { return real_->stamp(file); }
    std::optional<Stamp> stamp(int descriptor) override { return real_->stamp(descriptor); }
    bool link(const path& existing, const path& name) override { return real_->link(existing, name); }
    bool writeNew(const path& name, std::string_view bytes) override { return real_->writeNew(name, bytes); }
    Exchange exchange(const path& first, const path& second) override {
        return real_->exchange(first, second);
    }
    Placing moveToFreeName(const path& from, const path& to) override {
        return real_->moveToFreeName(from, to);
    }
    std::optional<std::uint64_t> freeBytes(const path& folder) override { return real_->freeBytes(folder); }
    std::vector<std::string> regularFiles(const path& folder) override { return real_->regularFiles(folder); }
    void syncFolder(const path& folder) override { real_->syncFolder(folder); }

protected:
    std::shared_ptr<core::StoreFileSystem> real_ = core::StoreFileSystem::standard();
};

} // namespace pellacor::testing
