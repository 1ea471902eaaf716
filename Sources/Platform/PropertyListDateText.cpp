#include "Platform/PropertyListDateText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <system_error>

namespace pellacor::platform {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS" of whole seconds from 2001-01-01.
std::string civilText(std::int64_t seconds) {
    std::int64_t days = seconds / 86'400;
    std::int64_t rest = seconds % 86'400;
    if (rest < 0) {
        rest += 86'400;
        --days;
    }
    // Civil date from days since 1970-01-01; 2001-01-01 is day 11,323.
    const std::int64_t z = days + 11'323 + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146'097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, rest / 3'600, rest / 60 % 60,
                       rest % 60);
}

unsigned daysInMonth(unsigned year, unsigned month) {
    constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The digits of 1 - 0.<digits>, as many as there are: the last one is not
// zero, so no digit borrows from the next.
std::string complement(std::string_view digits) {
    std::string out(digits);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int digit = digits[i] - '0';
        out[i] = static_cast<char>('0' + (i + 1 == out.size() ? 10 - digit : 9 - digit));
    }
    return out;
}

std::string_view withoutTrailingZeros(std::string_view digits) {
    while (!digits.empty() && digits.back() == '0') {
        digits.remove_suffix(1);
    }
    return digits;
}

// The first `count` digits of 0.<digits>, rounded half up; nothing when the
// rounding carries into the whole seconds.
std::optional<std::string> rounded(std::string_view digits, std::size_t count) {
    if (count >= digits.size()) {
        return std::string(digits);
    }
    std::string out(digits.substr(0, count));
    if (digits[count] < '5') {
        return out;
    }
    for (std::size_t i = out.size(); i-- > 0;) {
        if (out[i] != '9') {
            ++out[i];
            return out;
        }
        out[i] = '0';
    }
    return std::nullopt;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

std::optional<double> PropertyListDateText::read(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00T00:00:00";
    if (text.size() < shape.size() + 1 || text.back() != 'Z') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digitWanted = shape[i] == '0';
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (digitWanted != digit || (!digitWanted && text[i] != shape[i])) {
            return std::nullopt;
        }
    }
    std::string_view fraction = text.substr(shape.size(), text.size() - shape.size() - 1);
    if (!fraction.empty()) {
        if (fraction.size() < 2 || fraction.front() != '.' ||
            fraction.find_first_not_of("0123456789", 1) != std::string_view::npos) {
            return std::nullopt;
        }
        fraction.remove_prefix(1);
    }
    auto number = [text](std::size_t at, std::size_t length) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return value;
    };
    const unsigned year = number(0, 4);
    const unsigned month = number(5, 2);
    const unsigned day = number(8, 2);
    const unsigned hour = number(11, 2);
    const unsigned minute = number(14, 2);
    const unsigned second = number(17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, month, day) - daysFromCivil(2001, 1, 1);
    const std::int64_t seconds =
        days * 86'400 + std::int64_t{hour} * 3'600 + std::int64_t{minute} * 60 + second;
    fraction = withoutTrailingZeros(fraction);
    if (fraction.empty()) {
        return static_cast<double>(seconds);
    }
    // The whole decimal number, rounded once: before 2001 the fraction counts
    // up from a negative second, -2 and .25 being -1.75.
    const std::string decimal = seconds >= 0 ? fmt::format("{}.{}", seconds, fraction)
                                             : fmt::format("-{}.{}", -seconds - 1, complement(fraction));
    double value = 0;
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (error != std::errc() || end != decimal.data() + decimal.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> PropertyListDateText::write(double seconds) {
    if (!std::isfinite(seconds) || seconds < static_cast<double>(firstSecond) ||
        seconds >= static_cast<double>(endSecond) || sameBits(seconds, -0.0)) {
        return std::nullopt;
    }
    const double whole = std::floor(seconds);
    const std::string base = civilText(static_cast<std::int64_t>(whole));
    if (whole == seconds) {
        return base + "Z";
    }
    // The exact decimal digits of the fraction: those of the magnitude's
    // fraction (which a double holds exactly), counted up from the second
    // below for a date before 2001. A double's fraction has at most 1074.
    const double magnitude = std::fabs(seconds);
    char buffer[1'100];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude - std::floor(magnitude),
                                       std::chars_format::fixed, 1'074);
    std::string_view digits = withoutTrailingZeros(std::string_view(buffer, written.ptr).substr(2));
    const std::string exact = seconds < 0 ? complement(digits) : std::string(digits);
    for (std::size_t count = 1; count <= exact.size(); ++count) {
        const auto shortened = rounded(exact, count);
        if (!shortened) {
            continue;
        }
        const std::string_view kept = withoutTrailingZeros(*shortened);
        if (kept.empty()) {
            continue;
        }
        std::string text = base + "." + std::string(kept) + "Z";
        if (const auto back = read(text); back && sameBits(*back, seconds)) {
            return text;
        }
    }
    return std::nullopt; // not reached: all the digits read back exactly
}

} // namespace pellacor::platform
