// Property-list files in either form, two ways.
//
// As a file: any bytes read as a dictionary or as unreadable, within the
// bounds; whatever a read gives is written back in the binary form and reads
// back exactly, also with the program's own key beside it, and never comes out
// much larger than the file (what the file shared stays shared); an XML form
// is only ever given where it reads back the same.
//
// As a recipe: the bytes describe one dictionary, values out of range
// included (integers beyond 64 bits, dates that are no finite number, nesting
// past the limit), which is written in both forms as another writer would
// write it, dates of the years 1 to 9999 with fractions of a second to the
// last digit; the two files read to the same values, or are both refused, and
// that is what the description holds when every value is within range.
#include "Platform/PropertyListFile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fmt/format.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace pellacor::platform;

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkAsAFile(std::string_view bytes) {
    const auto dictionary = PropertyListFile::decode(bytes);
    if (!dictionary) {
        return;
    }
    const auto binary = PropertyListFile::encodeBinary(*dictionary);
    check(!binary.empty() && PropertyListFile::decode(binary) == dictionary);
    auto withOwnKey = *dictionary;
    withOwnKey.insert_or_assign("app.trayvane.pellacor.fuzz", PropertyListValue::boolean(true));
    const auto written = PropertyListFile::encodeBinary(withOwnKey);
    check(!written.empty() && PropertyListFile::decode(written) == withOwnKey);
    check(binary.size() <= 3 * bytes.size() + 1'024);
    const auto xml = PropertyListFile::encodeXml(*dictionary);
    check(xml.empty() || PropertyListFile::decode(xml) == dictionary);
}

// ---- the recipe ----------------------------------------------------------

using Int128 = __int128;

struct Node {
    enum class Kind { boolean, integer, real, string, date, data, uid, array, dictionary };
    Kind kind = Kind::dictionary;
    bool flag = false;
    Int128 integer = 0;
    double real = 0;
    std::vector<std::uint32_t> text; // code points XML can hold
    double date = 0;                 // seconds from 2001-01-01
    std::vector<std::uint8_t> data;
    std::uint32_t uid = 0;
    std::vector<Node> elements;
    std::vector<std::vector<std::uint32_t>> keys; // beside `elements`, for a dictionary
    std::uint8_t style = 0;                       // how the XML form spells it
};

constexpr std::int64_t firstSecond = -63'113'904'000; // 0001-01-01T00:00:00Z
constexpr std::int64_t lastSecond = 252'423'993'599;  // 9999-12-31T23:59:59Z

// A date the XML form can spell (any double of the years 1 to 9999), or now
// and then one that is no finite number, which neither form takes.
double makeDate(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return static_cast<double>(input.ConsumeIntegralInRange<std::int64_t>(firstSecond, lastSecond));
    case 1: {
        const double date =
            static_cast<double>(firstSecond) +
            input.ConsumeProbability<double>() * static_cast<double>(lastSecond + 1 - firstSecond);
        return std::min(date, std::nextafter(static_cast<double>(lastSecond + 1), 0.0));
    }
    case 2: {
        // Near 2001, where a double holds the finest fractions; not -0.0,
        // which no text of a date spells.
        const double date =
            std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>() & 0x40FF'FFFF'FFFF'FFFF);
        return date == 0 || input.ConsumeBool() ? date : -date;
    }
    case 3:
        return static_cast<double>(input.ConsumeIntegral<std::int32_t>()) +
               static_cast<double>(input.ConsumeIntegralInRange(0, 999'999)) / 1e6;
    default:
        return input.PickValueInArray({std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity()});
    }
}

std::vector<std::uint32_t> makeText(FuzzedDataProvider& input) {
    std::vector<std::uint32_t> text(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& point : text) {
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0:
            point = input.PickValueInArray({'\t', '\n', '\r', '&', '<', '>', ']', '"', '\'', ' '});
            break;
        case 1:
            point = input.ConsumeIntegralInRange<std::uint32_t>(0x20, 0x7E);
            break;
        case 2:
            point = input.ConsumeIntegralInRange<std::uint32_t>(0x80, 0x7FF);
            break;
        case 3:
            point = input.ConsumeIntegralInRange<std::uint32_t>(0x800, 0xD7FF);
            break;
        case 4:
            point = input.ConsumeIntegralInRange<std::uint32_t>(0xE000, 0xFFFD);
            break;
        default:
            point = input.ConsumeIntegralInRange<std::uint32_t>(0x10000, 0x10FFFF);
            break;
        }
    }
    return text;
}

Int128 makeInteger(FuzzedDataProvider& input) {
    const Int128 largest = std::numeric_limits<std::int64_t>::max();
    const Int128 smallest = std::numeric_limits<std::int64_t>::min();
    const Int128 tenToThe30 = static_cast<Int128>(1'000'000'000'000'000LL) * 1'000'000'000'000'000LL;
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return input.ConsumeIntegral<std::int64_t>();
    case 1:
        return input.ConsumeIntegralInRange<std::int64_t>(-300, 70'000);
    case 2:
        return input.PickValueInArray({largest, largest + 1, smallest, smallest - 1, (Int128{1} << 64) - 1,
                                       Int128{1} << 64, tenToThe30, -tenToThe30});
    default:
        return static_cast<Int128>(input.ConsumeIntegral<std::uint64_t>()) * (input.ConsumeBool() ? 1 : -1);
    }
}

Node makeNode(FuzzedDataProvider& input, std::size_t depth);

Node makeContainer(FuzzedDataProvider& input, std::size_t depth, bool dictionary) {
    Node node;
    node.kind = dictionary ? Node::Kind::dictionary : Node::Kind::array;
    const auto count = input.ConsumeIntegralInRange<std::size_t>(0, depth > 4 ? 1 : 5);
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        if (dictionary) {
            auto key = makeText(input);
            // A dictionary holding only "CF$UID" is how the XML form writes
            // a reference: the binary form has a reference of its own.
            if (key == std::vector<std::uint32_t>{'C', 'F', '$', 'U', 'I', 'D'}) {
                key.push_back('_');
            }
            node.keys.push_back(std::move(key));
        }
        node.elements.push_back(makeNode(input, depth + 1));
    }
    return node;
}

// Arrays one inside the other, `levels` of them, around a value: the way to
// reach the depth limit from a short input.
Node makeNest(FuzzedDataProvider& input, std::size_t depth) {
    const auto levels = input.ConsumeIntegralInRange<std::size_t>(240, 270);
    Node node = makeNode(input, depth + levels);
    for (std::size_t i = 0; i < levels; ++i) {
        Node outer;
        outer.kind = Node::Kind::array;
        outer.elements.push_back(std::move(node));
        node = std::move(outer);
    }
    return node;
}

Node makeNode(FuzzedDataProvider& input, std::size_t depth) {
    Node node;
    node.style = input.ConsumeIntegral<std::uint8_t>();
    switch (input.ConsumeIntegralInRange(0, 10)) {
    case 0:
        node.kind = Node::Kind::boolean;
        node.flag = input.ConsumeBool();
        break;
    case 1:
        node.kind = Node::Kind::integer;
        node.integer = makeInteger(input);
        break;
    case 2: {
        node.kind = Node::Kind::real;
        const double value = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
        // XML spells two NaNs: with its sign bit and without.
        node.real =
            std::isnan(value) ? std::copysign(std::numeric_limits<double>::quiet_NaN(), value) : value;
        break;
    }
    case 3:
        node.kind = Node::Kind::string;
        node.text = makeText(input);
        break;
    case 4:
        node.kind = Node::Kind::date;
        node.date = makeDate(input);
        break;
    case 5:
        node.kind = Node::Kind::data;
        node.data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 40));
        break;
    case 6:
        node.kind = Node::Kind::uid;
        node.uid = input.ConsumeIntegral<std::uint32_t>();
        break;
    case 7:
    case 8:
        return makeContainer(input, depth, input.ConsumeBool());
    case 9:
        if (depth < 20) {
            return makeNest(input, depth);
        }
        [[fallthrough]];
    default:
        node.kind = Node::Kind::string;
        break;
    }
    return node;
}

// ---- what the description holds ----------------------------------------

std::string utf8(const std::vector<std::uint32_t>& text) {
    std::string out;
    for (std::uint32_t point : text) {
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

// The value both forms must read, the top-level container being depth 1;
// nothing when a value is out of range or the nesting too deep.
std::optional<PropertyListValue> expected(const Node& node, std::size_t depth) {
    using Kind = Node::Kind;
    switch (node.kind) {
    case Kind::boolean:
        return PropertyListValue::boolean(node.flag);
    case Kind::integer:
        if (node.integer < std::numeric_limits<std::int64_t>::min() ||
            node.integer > std::numeric_limits<std::int64_t>::max()) {
            return std::nullopt;
        }
        return PropertyListValue::integer(static_cast<std::int64_t>(node.integer));
    case Kind::real:
        return PropertyListValue::real(node.real);
    case Kind::string:
        return PropertyListValue(utf8(node.text));
    case Kind::date:
        if (!std::isfinite(node.date)) {
            return std::nullopt;
        }
        return PropertyListValue(PropertyListValue::Date{node.date});
    case Kind::data:
        return PropertyListValue(node.data);
    case Kind::uid:
        return PropertyListValue(PropertyListValue::Uid{node.uid});
    case Kind::array:
    case Kind::dictionary:
        break;
    }
    if (depth > PropertyListFile::maximumDepth) {
        return std::nullopt;
    }
    PropertyListValue::Array array;
    PropertyListValue::Dictionary dictionary;
    for (std::size_t i = 0; i < node.elements.size(); ++i) {
        auto element = expected(node.elements[i], depth + 1);
        if (!element) {
            return std::nullopt;
        }
        if (node.kind == Kind::array) {
            array.push_back(std::move(*element));
        } else {
            dictionary.insert_or_assign(utf8(node.keys[i]), std::move(*element));
        }
    }
    return node.kind == Kind::array ? PropertyListValue(std::move(array))
                                    : PropertyListValue(std::move(dictionary));
}

// ---- the XML form, as another writer spells it ---------------------------

std::string decimal(Int128 value) {
    if (value == 0) {
        return "0";
    }
    const bool negative = value < 0;
    auto magnitude = static_cast<unsigned __int128>(negative ? -(value + 1) : value) + (negative ? 1 : 0);
    std::string digits;
    while (magnitude != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return (negative ? "-" : "") + digits;
}

std::string xmlText(const std::vector<std::uint32_t>& text, std::uint8_t style) {
    std::string out;
    for (std::uint32_t point : text) {
        if ((style & 1) != 0 && point > 0x7F) {
            out += fmt::format("&#x{:X};", point);
        } else if (point == '&') {
            out += "&amp;";
        } else if (point == '<') {
            out += "&lt;";
        } else if (point == '>') {
            out += (style & 2) != 0 ? "&gt;" : "&#62;";
        } else if (point == '\r') {
            out += (style & 2) != 0 ? "&#13;" : "&#xD;";
        } else {
            out += utf8({point});
        }
    }
    return out;
}

std::string civilDate(std::int64_t seconds) {
    std::int64_t days = seconds / 86'400;
    std::int64_t rest = seconds % 86'400;
    if (rest < 0) {
        rest += 86'400;
        --days;
    }
    const std::int64_t z = days + 11'323 + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, rest / 3'600, rest / 60 % 60,
                       rest % 60);
}

// The date to its last decimal digit: the whole seconds below it, then the
// exact digits of what lies above them (a double's fraction has at most 1074),
// some spellings with zeros after them. A date that is no finite number is
// spelled as one, which no reader takes.
std::string xmlDate(double seconds, std::uint8_t style) {
    if (!std::isfinite(seconds)) {
        return fmt::format("{}", seconds);
    }
    const double whole = std::floor(seconds);
    std::string text = civilDate(static_cast<std::int64_t>(whole));
    if (whole != seconds) {
        // Above the whole second: the magnitude's fraction, or for a date
        // before 2001 what it leaves of one (1 - 0.25 being 0.75).
        const double magnitude = std::fabs(seconds);
        std::string digits = fmt::format("{:.1074f}", magnitude - std::floor(magnitude)).substr(2);
        while (digits.back() == '0') {
            digits.pop_back();
        }
        if (seconds < 0) {
            for (std::size_t i = 0; i < digits.size(); ++i) {
                digits[i] = static_cast<char>('0' + (i + 1 == digits.size() ? 10 : 9) - (digits[i] - '0'));
            }
        }
        text += "." + digits + std::string(style % 4, '0');
    } else if ((style & 4) != 0) {
        text += ".000";
    }
    return text + "Z";
}

std::string xmlBase64(const std::vector<std::uint8_t>& data, std::uint8_t style) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, data.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = (group << 8) | (i < count ? data[at + i] : 0U);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            out.push_back(i <= count ? digits[(group >> (18 - 6 * i)) & 0x3F] : '=');
        }
        if ((style & 4) != 0) {
            out += "\n\t";
        }
    }
    return out;
}

std::string xmlReal(double value, std::uint8_t style) {
    if (std::isnan(value)) {
        // As C's printf writes it, and as others do.
        if (std::signbit(value)) {
            return (style & 1) != 0 ? "-nan" : "-NAN";
        }
        return (style & 1) != 0 ? "nan" : ((style & 2) != 0 ? "+nan" : "NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? ((style & 1) != 0 ? "+infinity" : "inf") : "-inf";
    }
    if ((style & 2) != 0) {
        return fmt::format("{:.17g}", value);
    }
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendXml(std::string& out, const Node& node) {
    using Kind = Node::Kind;
    const std::string space = (node.style & 8) != 0 ? "\n  " : "";
    switch (node.kind) {
    case Kind::boolean:
        out += node.flag ? "<true/>" : "<false></false>";
        return;
    case Kind::integer: {
        const bool hex = (node.style & 1) != 0 && node.integer >= 0;
        std::string text = decimal(node.integer);
        if (hex) {
            text.clear();
            for (auto rest = static_cast<unsigned __int128>(node.integer); rest != 0 || text.empty();
                 rest >>= 4) {
                text.insert(text.begin(), "0123456789abcdef"[static_cast<int>(rest & 0xF)]);
            }
            text = "0x" + text;
        }
        out += "<integer>" + space + text + space + "</integer>";
        return;
    }
    case Kind::real:
        out += "<real>" + xmlReal(node.real, node.style) + "</real>";
        return;
    case Kind::string:
        out += node.text.empty() && (node.style & 4) != 0
                   ? "<string/>"
                   : "<string>" + xmlText(node.text, node.style) + "</string>";
        return;
    case Kind::date:
        out += "<date>" + xmlDate(node.date, node.style) + "</date>";
        return;
    case Kind::data:
        out += "<data>" + space + xmlBase64(node.data, node.style) + "</data>";
        return;
    case Kind::uid:
        out += "<dict><key>CF$UID</key><integer>" + std::to_string(node.uid) + "</integer></dict>";
        return;
    case Kind::array:
    case Kind::dictionary:
        break;
    }
    const bool array = node.kind == Kind::array;
    out += array ? "<array>" : "<dict>";
    for (std::size_t i = 0; i < node.elements.size(); ++i) {
        out += (node.style & 16) != 0 ? "\n\t<!-- entry -->" : "\n";
        if (!array) {
            out += "<key>" + xmlText(node.keys[i], node.style) + "</key>";
        }
        appendXml(out, node.elements[i]);
    }
    out += array ? "</array>" : "</dict>";
}

// ---- the binary form, as another writer lays it out ---------------------

void bigEndian(std::string& out, unsigned __int128 value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) {
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i))));
    }
}

void header(std::string& out, unsigned kind, std::size_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((kind << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((kind << 4) | 0x0F));
    out.push_back('\x11'); // two bytes of count
    bigEndian(out, count, 2);
}

class BinaryWriter {
public:
    std::string file(const Node& top) {
        add(top);
        std::string out = "bplist00";
        std::vector<std::size_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::size_t table = out.size();
        for (std::size_t offset : offsets) {
            bigEndian(out, offset, 4);
        }
        out.append(6, '\0');
        out.push_back('\x04'); // offsets of four bytes
        out.push_back('\x04'); // references of four bytes
        bigEndian(out, objects_.size(), 8);
        bigEndian(out, 0, 8);
        bigEndian(out, table, 8);
        return out;
    }

private:
    static std::string text(const std::vector<std::uint32_t>& points) {
        std::string out;
        if (std::all_of(points.begin(), points.end(), [](std::uint32_t point) { return point < 0x80; })) {
            header(out, 0x5, points.size());
            return out + utf8(points);
        }
        std::vector<std::uint16_t> units;
        for (std::uint32_t point : points) {
            if (point < 0x10000) {
                units.push_back(static_cast<std::uint16_t>(point));
            } else {
                units.push_back(static_cast<std::uint16_t>(0xD800 + ((point - 0x10000) >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
            }
        }
        header(out, 0x6, units.size());
        for (std::uint16_t unit : units) {
            bigEndian(out, unit, 2);
        }
        return out;
    }

    static std::string scalar(const Node& node) {
        using Kind = Node::Kind;
        std::string out;
        switch (node.kind) {
        case Kind::boolean:
            out.push_back(node.flag ? '\x09' : '\x08');
            break;
        case Kind::integer:
            // Negative numbers in eight bytes, unsigned ones in the fewest; past
            // 64 bits signed, sixteen bytes.
            if (node.integer >= 0 && node.integer <= 0xFFFF'FFFF) {
                const std::size_t width = node.integer <= 0xFF ? 1 : node.integer <= 0xFFFF ? 2 : 4;
                out.push_back(static_cast<char>(0x10 | std::countr_zero(width)));
                bigEndian(out, static_cast<unsigned __int128>(node.integer), width);
            } else if (node.integer >= std::numeric_limits<std::int64_t>::min() &&
                       node.integer <= std::numeric_limits<std::int64_t>::max()) {
                out.push_back('\x13');
                bigEndian(out, static_cast<unsigned __int128>(node.integer), 8);
            } else {
                out.push_back('\x14');
                bigEndian(out, static_cast<unsigned __int128>(node.integer), 16);
            }
            break;
        case Kind::real:
            out.push_back('\x23');
            bigEndian(out, std::bit_cast<std::uint64_t>(node.real), 8);
            break;
        case Kind::string:
            out = text(node.text);
            break;
        case Kind::date:
            out.push_back('\x33');
            bigEndian(out, std::bit_cast<std::uint64_t>(node.date), 8);
            break;
        case Kind::data:
            header(out, 0x4, node.data.size());
            out.append(node.data.begin(), node.data.end());
            break;
        case Kind::uid:
            out.push_back('\x83');
            bigEndian(out, node.uid, 4);
            break;
        case Kind::array:
        case Kind::dictionary:
            break;
        }
        return out;
    }

    std::size_t add(const Node& node) {
        const std::size_t number = objects_.size();
        objects_.emplace_back();
        std::string object;
        if (node.kind == Node::Kind::array || node.kind == Node::Kind::dictionary) {
            const bool array = node.kind == Node::Kind::array;
            header(object, array ? 0xA : 0xD, node.elements.size());
            std::string values;
            for (std::size_t i = 0; i < node.elements.size(); ++i) {
                if (!array) {
                    const std::size_t key = objects_.size();
                    objects_.push_back(text(node.keys[i]));
                    bigEndian(object, key, 4);
                }
                bigEndian(array ? object : values, add(node.elements[i]), 4);
            }
            object += values;
        } else {
            object = scalar(node);
        }
        objects_[number] = std::move(object);
        return number;
    }

    std::vector<std::string> objects_;
};

void checkBothForms(FuzzedDataProvider& input) {
    Node top = makeContainer(input, 1, true);
    top.kind = Node::Kind::dictionary;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
    appendXml(xml, top);
    xml += "\n</plist>\n";
    const std::string binary = BinaryWriter().file(top);

    const auto value = expected(top, 1);
    const auto want = value ? std::optional(*value->dictionaryValue()) : std::nullopt;
    check(PropertyListFile::decode(xml) == want);
    check(PropertyListFile::decode(binary) == want);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkAsAFile(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider input(data, size);
    checkBothForms(input);
    return 0;
}
