/*
 * Reads JSON text into nlohmann's `Json` without letting its exceptions escape, and builds the
 * `DecodeError`s the decoders return, each carrying the coding path's text. `parseJsonText` gives
 * a byte offset and the parser's reason. `parseJson` folds any failure into `dataCorrupted`. The
 * decoders for strings, whole numbers, Booleans and UUIDs check the JSON type first, then the
 * content.
 */
#include "MenuBarCore/Support/JsonCoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellacor::core {

std::variant<Json, JsonSyntaxError> parseJsonText(std::string_view text) {
    // Checked before parsing, so the reported offset is the NUL's own position.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return JsonSyntaxError{nul, "a NUL byte (U+0000), which JSON text never holds"};
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // `byte` counts the bytes read, the one it stopped at included.
        const std::size_t offset = std::min<std::size_t>(error.byte > 0 ? error.byte - 1 : 0, text.size());
        std::string reason = error.what();
        // The library's own prefix ("[json.exception…] parse error at line …: ").
        if (const auto column = reason.find("column "); column != std::string::npos) {
            if (const auto colon = reason.find(": ", column); colon != std::string::npos) {
                reason.erase(0, colon + 2);
            }
        }
        return JsonSyntaxError{offset, std::move(reason)};
    } catch (const Json::exception& error) {
        // Any other library exception gives a reason with no offset.
        return JsonSyntaxError{std::nullopt, error.what()};
    }
}

DecodeResult<Json> parseJson(std::string_view text) {
    auto parsed = parseJsonText(text);
    if (auto* json = std::get_if<Json>(&parsed)) {
        return std::move(*json);
    }
    // The offset and reason are dropped here; the error carries an empty path.
    return DecodeError{DecodeError::Kind::dataCorrupted, "", "the data is not valid JSON"};
}

namespace detail {

std::string_view jsonTypeName(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::binary:
        return "binary data";
    case Json::value_t::discarded:
        return "nothing";
    }
    return "nothing";
}

} // namespace detail

DecodeError typeMismatch(const Json& found, std::string_view expected, const CodingPath& path) {
    // Null counts as a missing value rather than a wrong type, so an explicit null in a required
    // member reads as `valueNotFound`.
    auto kind = found.is_null() ? DecodeError::Kind::valueNotFound : DecodeError::Kind::typeMismatch;
    return DecodeError{kind, path.text(),
                       "expected " + std::string(expected) + ", found " +
                           std::string(detail::jsonTypeName(found))};
}

DecodeError dataCorrupted(std::string message, const CodingPath& path) {
    return DecodeError{DecodeError::Kind::dataCorrupted, path.text(), std::move(message)};
}

std::optional<DecodeError> expectObject(const Json& json, const CodingPath& path) {
    if (json.is_object()) {
        return std::nullopt;
    }
    return typeMismatch(json, "an object", path);
}

DecodeResult<std::string> JsonCoding<std::string>::decode(const Json& json, const CodingPath& path) {
    if (!json.is_string()) {
        return typeMismatch(json, "a string", path);
    }
    return json.get_ref<const std::string&>();
}

DecodeResult<std::int64_t> JsonCoding<std::int64_t>::decode(const Json& json, const CodingPath& path) {
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        // Unsigned values above 2^63 − 1 would wrap to negative when cast, so they are rejected.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return dataCorrupted("the number " + json.dump() + " does not fit a whole number", path);
        }
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    }
    if (json.is_number_float()) {
        // "1.0" is the whole number 1; "1.5" is not a whole number at all.
        double value = json.get<double>();
        // The range is [−2^63, 2^63): 2^63 itself would overflow the cast. For example, 3.0 gives
        // 3, while 2.5 and 1e19 are rejected.
        if (std::trunc(value) == value && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
            return static_cast<std::int64_t>(value);
        }
        return dataCorrupted("the number " + json.dump() + " does not fit a whole number", path);
    }
    return typeMismatch(json, "a number", path);
}

DecodeResult<bool> JsonCoding<bool>::decode(const Json& json, const CodingPath& path) {
    if (!json.is_boolean()) {
        return typeMismatch(json, "a Boolean", path);
    }
    return json.get<bool>();
}

DecodeResult<Uuid> JsonCoding<Uuid>::decode(const Json& json, const CodingPath& path) {
    if (!json.is_string()) {
        return typeMismatch(json, "a string", path);
    }
    const auto& text = json.get_ref<const std::string&>();
    // The message quotes the text as given, so a bad id shows up in the error as it was written.
    auto id = Uuid::parse(text);
    if (!id) {
        return dataCorrupted("\"" + text + "\" is not a valid UUID", path);
    }
    return *id;
}

} // namespace pellacor::core
