#include "Platform/PropertyListRefusal.h"

#include <fmt/format.h>

namespace pellacor::platform {

namespace {

// How many characters of a text from a file a refusal shows.
constexpr std::size_t shownCharacters = 48;
// How many steps of a path it shows at each end.
constexpr std::size_t shownSteps = 4;

// The length of the UTF-8 sequence at the start of `text`; 0 when it is not one.
std::size_t sequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const auto second = static_cast<unsigned char>(text.size() > 1 ? text[1] : 0);
    // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

} // namespace

void PropertyListRefusal::withinKey(std::string_view key) {
    path_.push_back(quoted(key));
}

void PropertyListRefusal::withinIndex(std::size_t index) {
    path_.push_back(fmt::format("[{}]", index));
}

std::string PropertyListRefusal::text() const {
    if (path_.empty()) {
        return what_;
    }
    std::string where;
    const std::size_t steps = path_.size();
    for (std::size_t i = 0; i < steps; ++i) {
        const bool shown = steps <= 2 * shownSteps || i < shownSteps || i >= steps - shownSteps;
        if (!shown) {
            if (i == shownSteps) {
                where += fmt::format("→…（{} 段）", steps - 2 * shownSteps);
            }
            continue;
        }
        if (!where.empty()) {
            where += "→";
        }
        where += path_[steps - 1 - i];
    }
    return where + ": " + what_;
}

std::string PropertyListRefusal::quoted(std::string_view text) {
    std::string out = "「";
    std::size_t shown = 0;
    while (!text.empty()) {
        if (shown == shownCharacters) {
            out += "…";
            break;
        }
        const std::size_t length = sequenceLength(text);
        const auto byte = static_cast<unsigned char>(text[0]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\x{:02X}", byte);
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
        ++shown;
    }
    return out + "」";
}

} // namespace pellacor::platform
