#pragma once

#include <filesystem>
#include <optional>

namespace pellacor::app {

// What the person is to be told about the state document, as a value: why
// nothing is saved (for the whole run, or, `notYetRead`, until the file
// reads), whether the last save failed, and where the file lies. The views
// that show it word it.
struct DocumentNotice {
    enum class Block { newerVersion, unreadable, notYetRead };

    std::optional<Block> block;
    bool saveFailed = false;
    std::filesystem::path file;

    bool operator==(const DocumentNotice&) const = default;
};

} // namespace pellacor::app
