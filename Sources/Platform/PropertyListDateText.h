#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellacor::platform {

// A date of the XML property-list form: "YYYY-MM-DDTHH:MM:SSZ" in UTC, with
// a fraction of a second before the "Z" when it has one, over the years 1 to
// 9999, as seconds from 2001-01-01 (the double the binary form holds).
class PropertyListDateText {
public:
    // 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z, in seconds from 2001.
    static constexpr std::int64_t firstSecond = -63'113'904'000;
    static constexpr std::int64_t endSecond = 252'423'993'600;

    // The date the text spells, rounded to the nearest double as any decimal
    // number is read; nothing when the text has another shape or names no
    // day of the calendar (a 30th of February, an hour 24).
    static std::optional<double> read(std::string_view text);

    // The shortest text that reads back as the very same double; nothing
    // for a date outside the years 1 to 9999, one that is not finite, or -0.0
    // (a text of its own reads back as 0.0).
    static std::optional<std::string> write(double seconds);
};

} // namespace pellacor::platform
