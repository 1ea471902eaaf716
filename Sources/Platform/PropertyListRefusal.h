#pragma once

#include "Platform/PropertyListValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellacor::platform {

// Why a property list was refused and where, in words for a log: the path of
// keys and positions from the top level down to the refused value, then what
// was wrong with it (the value as it stood, or the bound it passed).
class PropertyListRefusal {
public:
    PropertyListRefusal() = default;
    explicit PropertyListRefusal(std::string what) : what_(std::move(what)) {}

    // Called on the way back up, from the refused value to the top level.
    void withinKey(std::string_view key);
    void withinIndex(std::size_t index);

    // "「a」→「b」→[3]: what", or just what was refused at the top level. A
    // long path keeps its first and last steps.
    std::string text() const;

    // Text from a file as a log can show it: in 「」, cut short, with control
    // characters and bytes that are not UTF-8 written as \xNN.
    static std::string quoted(std::string_view text);

private:
    std::vector<std::string> path_; // innermost first
    std::string what_;
};

// What a reader of either form gave: the top-level value, or why there is none.
struct PropertyListReadResult {
    std::optional<PropertyListValue> value;
    std::string refusal; // empty when `value` holds
};

} // namespace pellacor::platform
