#include "Platform/XmlPropertyListWriter.h"

#include "Platform/PropertyListDateText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace pellacor::platform {

namespace {

// Text as XML character data. A CR is written as a reference, as a reader
// turns a CR in the text into a line end; whatever else XML cannot hold (most
// control characters, U+FFFE, bytes that are not UTF-8) is left for the read
// back to refuse.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> realText(double value) {
    if (std::isnan(value)) {
        // The two NaNs a reader makes of "nan" and "-nan"; no text gives any other.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        if (bits == std::bit_cast<std::uint64_t>(nan)) {
            return "nan";
        }
        if (bits == std::bit_cast<std::uint64_t>(-nan)) {
            return "-nan";
        }
        return std::nullopt;
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // The shortest decimal that reads back as the same double ("-0" for -0.0).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string base64(const PropertyListValue::Data& data) {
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
    }
    return out;
}

bool appendXml(std::string& out, const PropertyListValue& value, std::size_t indent);

bool appendContainer(std::string& out, const PropertyListValue& value, std::size_t indent) {
    const std::string tabs(indent, '\t');
    if (const auto* array = value.arrayValue()) {
        if (array->empty()) {
            out += tabs + "<array/>\n";
            return true;
        }
        out += tabs + "<array>\n";
        for (const auto& element : *array) {
            if (!appendXml(out, element, indent + 1)) {
                return false;
            }
        }
        out += tabs + "</array>\n";
        return true;
    }
    const auto& dictionary = *value.dictionaryValue();
    if (dictionary.empty()) {
        out += tabs + "<dict/>\n";
        return true;
    }
    out += tabs + "<dict>\n";
    for (const auto& [key, element] : dictionary) {
        out += tabs + "\t<key>" + escaped(key) + "</key>\n";
        if (!appendXml(out, element, indent + 1)) {
            return false;
        }
    }
    out += tabs + "</dict>\n";
    return true;
}

bool appendXml(std::string& out, const PropertyListValue& value, std::size_t indent) {
    using Kind = PropertyListValue::Kind;
    const std::string tabs(indent, '\t');
    switch (value.kind()) {
    case Kind::boolean:
        out += tabs + (*value.booleanValue() ? "<true/>\n" : "<false/>\n");
        return true;
    case Kind::integer:
        out += tabs + "<integer>" + std::to_string(*value.integerValue()) + "</integer>\n";
        return true;
    case Kind::real: {
        const auto text = realText(*value.realValue());
        if (!text) {
            return false;
        }
        out += tabs + "<real>" + *text + "</real>\n";
        return true;
    }
    case Kind::string:
        out += tabs + "<string>" + escaped(*value.stringValue()) + "</string>\n";
        return true;
    case Kind::date: {
        const auto text = PropertyListDateText::write(value.dateValue()->seconds);
        if (!text) {
            return false;
        }
        out += tabs + "<date>" + *text + "</date>\n";
        return true;
    }
    case Kind::data:
        out += tabs + "<data>" + base64(*value.dataValue()) + "</data>\n";
        return true;
    case Kind::uid:
        out += tabs + "<dict>\n" + tabs + "\t<key>CF$UID</key>\n" + tabs + "\t<integer>" +
               std::to_string(value.uidValue()->value) + "</integer>\n" + tabs + "</dict>\n";
        return true;
    case Kind::array:
    case Kind::dictionary:
        return appendContainer(out, value, indent);
    }
    return false;
}

} // namespace

std::optional<std::string> XmlPropertyListWriter::write(const PropertyListValue& top) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    if (!appendXml(out, top, 0)) {
        return std::nullopt;
    }
    return out + "</plist>\n";
}

} // namespace pellacor::platform
