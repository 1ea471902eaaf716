#include "MenuBarCore/Storage/StoreFileSystem.h"

#include "MenuBarCore/Support/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace pellacor::core {

namespace {

// The six characters mkstemp puts in place of "XXXXXX".
bool isTemporaryName(std::string_view name, std::string_view prefix) {
    constexpr std::size_t randomPart = 6;
    if (name.size() != prefix.size() + randomPart || !name.starts_with(prefix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

StoreFileSystem::Stamp stampOf(const struct stat& info) {
    return StoreFileSystem::Stamp{
        .device = static_cast<std::uint64_t>(info.st_dev),
        .inode = static_cast<std::uint64_t>(info.st_ino),
        .size = static_cast<std::int64_t>(info.st_size),
        .modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
        .modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec),
    };
}

// A temporary is held by an exclusive lock on it for as long as its save has
// it open; the lock goes with the process, so a killed save's file is free.
class PosixFileSystem final : public StoreFileSystem {
public:
    bool fileExists(const std::filesystem::path& file) override {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            return true;
        }
        // Only "there is nothing here" counts as absent; any other failure
        // (no permission, say) means something may be there, and reading it
        // will then report why it cannot be used.
        return errno != ENOENT && errno != ENOTDIR;
    }

    Contents readFile(const std::filesystem::path& file) override {
        // A passing failure is the store's to say, once while it lasts.
        auto result =
            RegularFileReader::read(file, maximumFileBytes, RegularFileReader::PassingFailures::quiet);
        switch (result.status) {
        case RegularFileReader::Result::Status::ok:
            return {std::move(result.content), {}, false};
        case RegularFileReader::Result::Status::missing:
            // Gone since it was found: a read error like any other.
            return {std::nullopt, std::strerror(ENOENT), false};
        case RegularFileReader::Result::Status::unreadable:
            break;
        }
        return {std::nullopt, std::move(result.reason), result.passing};
    }

    bool createDirectories(const std::filesystem::path& folder) override {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            // The system's error number, for whoever judges the failure.
            if (error.category() == std::generic_category() || error.category() == std::system_category()) {
                errno = error.value();
            }
            return false;
        }
        return std::filesystem::is_directory(folder, error);
    }

    std::optional<TemporaryFile> createTemporary(const std::filesystem::path& folder,
                                                 std::string_view prefix) override {
        const std::string pattern = (folder / fmt::format("{}XXXXXX", prefix)).string();
        // A cleaner can remove the new file between its creation and the lock;
        // then it is gone from the folder and another one is made.
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            int descriptor = ::mkostemp(buffer.data(), O_CLOEXEC);
            if (descriptor < 0) {
                return std::nullopt;
            }
            struct stat info {};
            while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (::fstat(descriptor, &info) == 0 && info.st_nlink > 0) {
                return TemporaryFile{std::filesystem::path(buffer.data()), descriptor};
            }
            ::close(descriptor);
        }
        return std::nullopt;
    }

    std::optional<std::filesystem::path> saveTarget(const std::filesystem::path& file) override {
        // As many links as the kernel follows in one lookup.
        constexpr int mostLinks = 40;
        std::filesystem::path target = file;
        for (int hop = 0; hop <= mostLinks; ++hop) {
            struct stat info {};
            if (::lstat(target.c_str(), &info) != 0) {
                if (errno == ENOENT) {
                    return target;
                }
                return std::nullopt;
            }
            if (S_ISREG(info.st_mode)) {
                return target;
            }
            if (!S_ISLNK(info.st_mode)) {
                return std::nullopt;
            }
            std::error_code error;
            const std::filesystem::path next = std::filesystem::read_symlink(target, error);
            if (error) {
                return std::nullopt;
            }
            target = next.is_absolute() ? next : target.parent_path() / next;
        }
        return std::nullopt;
    }

    bool copyMode(int descriptor, const std::filesystem::path& file) override {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0) {
            return errno == ENOENT;
        }
        // Only a regular file lends its mode; the temporary's 0600 stays
        // otherwise. Set-id bits are never carried over.
        if (!S_ISREG(info.st_mode)) {
            return true;
        }
        return ::fchmod(descriptor, info.st_mode & 0777) == 0;
    }

    void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix) override {
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) {
            return;
        }
        std::vector<std::string> candidates;
        while (const dirent* entry = ::readdir(listing)) {
            if (isTemporaryName(entry->d_name, prefix)) {
                candidates.emplace_back(entry->d_name);
            }
        }
        ::closedir(listing);
        for (const auto& name : candidates) {
            const auto path = folder / name;
            const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0) {
                continue;
            }
            // Removed only while this lock is held, and only when the name
            // still leads to the locked file; a live save's lock keeps its file.
            struct stat held {};
            struct stat named {};
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &held) == 0 &&
                S_ISREG(held.st_mode) && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                named.st_ino == held.st_ino) {
                ::unlink(path.c_str());
            }
            ::close(descriptor);
        }
    }

    bool write(int descriptor, std::string_view bytes) override {
        while (!bytes.empty()) {
            ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
        return true;
    }

    bool sync(int descriptor) override { return ::fsync(descriptor) == 0; }

    bool close(int descriptor) override { return ::close(descriptor) == 0; }

    bool rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

    void remove(const std::filesystem::path& file) override { ::unlink(file.c_str()); }

    std::optional<Stamp> stamp(const std::filesystem::path& file) override {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            return std::nullopt;
        }
        return stampOf(info);
    }

    std::optional<Stamp> stamp(int descriptor) override {
        struct stat info {};
        if (::fstat(descriptor, &info) != 0) {
            return std::nullopt;
        }
        return stampOf(info);
    }

    bool link(const std::filesystem::path& existing, const std::filesystem::path& name) override {
        // linkat without AT_SYMLINK_FOLLOW names `existing` itself, never what a link points to.
        return ::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), 0) == 0;
    }

    bool writeNew(const std::filesystem::path& name, std::string_view bytes) override {
        const int descriptor =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            return false;
        }
        const bool written = write(descriptor, bytes) && ::fsync(descriptor) == 0;
        if (!(::close(descriptor) == 0 && written)) {
            ::unlink(name.c_str());
            return false;
        }
        return true;
    }

    Exchange exchange(const std::filesystem::path& first, const std::filesystem::path& second) override {
        if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
            return Exchange::done;
        }
        switch (errno) {
        case ENOENT:
            return Exchange::missing;
        case EINVAL:
        case ENOSYS:
        case ENOTSUP:
            return Exchange::unsupported;
        default:
            return Exchange::failed;
        }
    }

    Placing moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return Placing::done;
        }
        if (errno == EEXIST) {
            return Placing::taken;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            return Placing::failed;
        }
        // A file system without the flag: a second name, which refuses a
        // taken one, then the first name removed.
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
            return errno == EEXIST ? Placing::taken : Placing::failed;
        }
        ::unlink(from.c_str());
        return Placing::done;
    }

    std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder) override {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    }

    std::vector<std::string> regularFiles(const std::filesystem::path& folder) override {
        std::vector<std::string> names;
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) {
            return names;
        }
        while (const dirent* entry = ::readdir(listing)) {
            struct stat info {};
            if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(listing);
        return names;
    }

    void syncFolder(const std::filesystem::path& folder) override {
        int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            ::fsync(descriptor);
            ::close(descriptor);
        }
    }
};

} // namespace

std::variant<StoreFileSystem::Prepared, StoreFileSystem::ReplaceFailure>
StoreFileSystem::prepare(const std::filesystem::path& target, std::string_view bytes,
                         std::string_view temporaryPrefix) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    removeStaleTemporaries(folder, temporaryPrefix);
    // A failure leaves the error number of the step that failed, for whoever
    // judges it: each step starts from none, and the clean-up keeps it.
    errno = 0;
    auto temporary = createTemporary(folder, temporaryPrefix);
    if (!temporary) {
        return ReplaceFailure::temporaryFile;
    }
    auto abandon = [&](ReplaceFailure failure, bool open) {
        const int code = errno;
        if (open) {
            close(temporary->descriptor);
        }
        remove(temporary->path);
        errno = code;
        return failure;
    };
    errno = 0;
    if (!copyMode(temporary->descriptor, target)) {
        return abandon(ReplaceFailure::temporaryFile, true);
    }
    errno = 0;
    if (!write(temporary->descriptor, bytes)) {
        return abandon(ReplaceFailure::write, true);
    }
    errno = 0;
    if (!sync(temporary->descriptor)) {
        return abandon(ReplaceFailure::sync, true);
    }
    // The file as written: closing and renaming change none of what a stamp
    // holds, and a stamp taken before the rename never passes for a later
    // replace by someone else.
    const std::optional<Stamp> made = stamp(temporary->descriptor);
    // Closing can report a write that failed late, so it counts as part of writing.
    errno = 0;
    if (!close(temporary->descriptor)) {
        return abandon(ReplaceFailure::write, false);
    }
    return Prepared{temporary->path, made.value_or(Stamp{})};
}

std::optional<StoreFileSystem::ReplaceFailure> StoreFileSystem::replace(const std::filesystem::path& file,
                                                                        std::string_view bytes,
                                                                        std::string_view temporaryPrefix,
                                                                        Stamp* written) {
    errno = 0;
    const auto target = saveTarget(file);
    if (!target) {
        return ReplaceFailure::temporaryFile;
    }
    auto prepared = prepare(*target, bytes, temporaryPrefix);
    if (const auto* failure = std::get_if<ReplaceFailure>(&prepared)) {
        return *failure;
    }
    const auto& made = std::get<Prepared>(prepared);
    errno = 0;
    if (!rename(made.temporary, *target)) {
        const int code = errno;
        remove(made.temporary);
        errno = code;
        return ReplaceFailure::rename;
    }
    syncFolder(target->parent_path().empty() ? "." : target->parent_path());
    if (written != nullptr) {
        *written = made.written;
    }
    return std::nullopt;
}

std::shared_ptr<StoreFileSystem> StoreFileSystem::standard() {
    return std::make_shared<PosixFileSystem>();
}

} // namespace pellacor::core
