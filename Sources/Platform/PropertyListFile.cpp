#include "Platform/PropertyListFile.h"

#include "MenuBarCore/Storage/StoreFileSystem.h"
#include "MenuBarCore/Support/RegularFileReader.h"
#include "Platform/BinaryPropertyListReader.h"
#include "Platform/BinaryPropertyListWriter.h"
#include "Platform/XmlPropertyListReader.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace pellacor::platform {

namespace {

constexpr BinaryPropertyListReader::Limits limits{
    PropertyListFile::maximumDepth, PropertyListFile::maximumValues, PropertyListFile::maximumBytes};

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

std::string realText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // The shortest decimal that reads back as the same double ("-0" for -0.0).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// "YYYY-MM-DDTHH:MM:SSZ" of whole seconds from 2001-01-01 UTC.
std::string dateText(std::int64_t seconds) {
    std::int64_t days = seconds / 86'400;
    std::int64_t rest = seconds % 86'400;
    if (rest < 0) {
        rest += 86'400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 11'323 + 719'468; // 2001-01-01 is day 11,323
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146'097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3'600, rest / 60 % 60,
                       rest % 60);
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

void appendXml(std::string& out, const PropertyListValue& value, std::size_t indent);

void appendContainer(std::string& out, const PropertyListValue& value, std::size_t indent) {
    const std::string tabs(indent, '\t');
    if (const auto* array = value.arrayValue()) {
        if (array->empty()) {
            out += tabs + "<array/>\n";
            return;
        }
        out += tabs + "<array>\n";
        for (const auto& element : *array) {
            appendXml(out, element, indent + 1);
        }
        out += tabs + "</array>\n";
        return;
    }
    const auto& dictionary = *value.dictionaryValue();
    if (dictionary.empty()) {
        out += tabs + "<dict/>\n";
        return;
    }
    out += tabs + "<dict>\n";
    for (const auto& [key, element] : dictionary) {
        out += tabs + "\t<key>" + escaped(key) + "</key>\n";
        appendXml(out, element, indent + 1);
    }
    out += tabs + "</dict>\n";
}

void appendXml(std::string& out, const PropertyListValue& value, std::size_t indent) {
    using Kind = PropertyListValue::Kind;
    const std::string tabs(indent, '\t');
    switch (value.kind()) {
    case Kind::boolean:
        out += tabs + (*value.booleanValue() ? "<true/>\n" : "<false/>\n");
        break;
    case Kind::integer:
        out += tabs + "<integer>" + std::to_string(*value.integerValue()) + "</integer>\n";
        break;
    case Kind::real:
        out += tabs + "<real>" + realText(*value.realValue()) + "</real>\n";
        break;
    case Kind::string:
        out += tabs + "<string>" + escaped(*value.stringValue()) + "</string>\n";
        break;
    case Kind::date:
        // Whole seconds only: a fraction is left for the read back to refuse.
        out += tabs + "<date>" + dateText(value.dateValue()->seconds) + "</date>\n";
        break;
    case Kind::data:
        out += tabs + "<data>" + base64(*value.dataValue()) + "</data>\n";
        break;
    case Kind::uid:
        out += tabs + "<dict>\n" + tabs + "\t<key>CF$UID</key>\n" + tabs + "\t<integer>" +
               std::to_string(value.uidValue()->value) + "</integer>\n" + tabs + "</dict>\n";
        break;
    case Kind::array:
    case Kind::dictionary:
        appendContainer(out, value, indent);
        break;
    }
}

} // namespace

std::optional<PropertyListValue::Dictionary> PropertyListFile::decode(std::string_view bytes) {
    std::optional<PropertyListValue> value;
    if (BinaryPropertyListReader::looksBinary(bytes)) {
        value = BinaryPropertyListReader::read(bytes, limits);
    } else {
        value = XmlPropertyListReader::read(bytes, limits);
    }
    if (!value || value->dictionaryValue() == nullptr) {
        return std::nullopt;
    }
    return *value->dictionaryValue();
}

std::string PropertyListFile::encodeBinary(const PropertyListValue::Dictionary& dictionary) {
    std::string result = BinaryPropertyListWriter::write(PropertyListValue(dictionary));
    // Only bytes that read back as the very same dictionary are a faithful
    // encoding; anything else refuses the whole write.
    if (decode(result) != dictionary) {
        return {};
    }
    return result;
}

std::string PropertyListFile::encodeXml(const PropertyListValue::Dictionary& dictionary) {
    std::string result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n";
    appendXml(result, PropertyListValue(dictionary), 0);
    result += "</plist>\n";
    if (decode(result) != dictionary) {
        return {};
    }
    return result;
}

PropertyListFile::ReadResult PropertyListFile::read(const std::filesystem::path& file) {
    ReadResult result;
    const auto unreadable = [&result](std::string reason) {
        result.status = ReadResult::Status::unreadable;
        result.reason = std::move(reason);
        return result;
    };
    auto bytes = core::RegularFileReader::read(file, maximumFileBytes);
    if (bytes.status == core::RegularFileReader::Result::Status::missing) {
        result.status = ReadResult::Status::missing;
        return result;
    }
    if (bytes.status != core::RegularFileReader::Result::Status::ok) {
        result.passing = bytes.passing;
        return unreadable(std::move(bytes.reason));
    }
    auto dictionary = decode(bytes.content);
    if (!dictionary) {
        return unreadable("it is not a property list whose top level is a dictionary, or it passes a bound");
    }
    result.status = ReadResult::Status::ok;
    result.dictionary = std::move(*dictionary);
    return result;
}

bool PropertyListFile::write(const std::filesystem::path& file,
                             const PropertyListValue::Dictionary& dictionary) {
    const std::string bytes = encodeBinary(dictionary);
    return !bytes.empty() && replace(file, bytes);
}

bool PropertyListFile::replace(const std::filesystem::path& file, std::string_view bytes) {
    // A killed write leaves "<file name>.XXXXXX" behind; the next write clears it.
    auto fileSystem = core::StoreFileSystem::standard();
    return !fileSystem->replace(file, bytes, file.filename().string() + ".");
}

} // namespace pellacor::platform
