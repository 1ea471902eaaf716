#include "MenuBarCore/Storage/DocumentJson.h"

#include "MenuBarCore/Support/JsonCoding.h"
#include "MenuBarCore/Support/Uuid.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <utility>
#include <vector>

namespace pellacor::core {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `token` is exactly one number as JSON writes them:
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < token.size() && isDigit(token[at])) {
            ++at;
        }
        return at > from;
    };
    if (at < token.size() && token[at] == '-') {
        ++at;
    }
    if (at < token.size() && token[at] == '0') {
        ++at;
    } else if (at >= token.size() || token[at] < '1' || token[at] > '9' || !digits()) {
        return false;
    }
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (!digits()) {
            return false;
        }
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            ++at;
        }
        if (!digits()) {
            return false;
        }
    }
    return at == token.size();
}

// A number beyond the largest double, read the way the parser reads it.
bool overflows(std::string_view token) {
    static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(token);
    const double value = ::strtod_l(text.c_str(), nullptr, plain);
    return std::isinf(value);
}

unsigned hexValue(std::string_view four) {
    unsigned value = 0;
    for (const char c : four) {
        value = value * 16 + static_cast<unsigned>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

struct StringToken {
    std::size_t end = 0; // one past the closing quote
    bool closed = false;
    // Where a half of a surrogate pair stands alone, as "\uXXXX".
    std::vector<std::size_t> loneHalves;
};

// The string that starts at the quote at `start`.
StringToken scanString(std::string_view text, std::size_t start) {
    StringToken token;
    std::size_t at = start + 1;
    constexpr std::size_t escapeLength = 6; // \uXXXX
    const auto escapedUnit = [&](std::size_t from) -> std::optional<unsigned> {
        if (from + escapeLength > text.size() || text[from] != '\\' || text[from + 1] != 'u') {
            return std::nullopt;
        }
        const std::string_view hex = text.substr(from + 2, 4);
        for (const char c : hex) {
            if (!isHexDigit(c)) {
                return std::nullopt;
            }
        }
        return hexValue(hex);
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            token.end = at + 1;
            token.closed = true;
            return token;
        }
        if (c != '\\') {
            ++at;
            continue;
        }
        const auto unit = escapedUnit(at);
        if (!unit) {
            at += 2; // any other escape; the parser judges it
            continue;
        }
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            const auto next = escapedUnit(at + escapeLength);
            if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                at += 2 * escapeLength;
                continue;
            }
            token.loneHalves.push_back(at);
        } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
            token.loneHalves.push_back(at);
        }
        at += escapeLength;
    }
    return token;
}

bool isFollowedByColon(std::string_view text, std::size_t at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    return at < text.size() && text[at] == ':';
}

// A string that would be valid with its lone halves read as any other character.
bool isValidOtherwise(std::string_view text, const StringToken& token, std::size_t start) {
    std::string mended(text.substr(start, token.end - start));
    for (const std::size_t half : token.loneHalves) {
        mended.replace(half - start, 6, "\\uFFFD");
    }
    return !Json::parse(mended, nullptr, false).is_discarded();
}

// The [begin, end) spans of the values no double or UTF-16 text can hold,
// outside keys, each a well-formed token otherwise.
std::vector<std::pair<std::size_t, std::size_t>> unholdableValues(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            const StringToken token = scanString(text, at);
            if (!token.closed) {
                break; // the parser refuses the text
            }
            if (!token.loneHalves.empty() && !isFollowedByColon(text, token.end) &&
                isValidOtherwise(text, token, at)) {
                spans.emplace_back(at, token.end);
            }
            at = token.end;
        } else if (c == '-' || isDigit(c)) {
            std::size_t end = at + 1;
            while (end < text.size() && (isDigit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                                         text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
                ++end;
            }
            const std::string_view number = text.substr(at, end - at);
            if (isJsonNumber(number) && overflows(number)) {
                spans.emplace_back(at, end);
            }
            at = end;
        } else {
            ++at;
        }
    }
    return spans;
}

// Replaces every string equal to `mark` with the stand-in. A loop, not a
// recursion: a document may nest deeper than the stack reaches.
void standIn(Json& document, const std::string& mark) {
    std::vector<Json*> pending{&document};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_string() && value->get_ref<const std::string&>() == mark) {
            *value = Json(Json::value_t::discarded);
        } else if (value->is_structured()) {
            for (auto& inner : *value) {
                pending.push_back(&inner);
            }
        }
    }
}

} // namespace

std::optional<Json> parseDocumentJson(std::string_view text) {
    const auto spans = unholdableValues(text);
    if (spans.empty()) {
        auto json = parseJson(text);
        return json ? std::optional<Json>(std::move(json).value()) : std::nullopt;
    }
    // Each becomes one string no document holds: a fresh random mark.
    // Appended rather than `"\x01" + …`, which GCC 12 at -O3 warns of wrongly (-Wrestrict).
    std::string mark = "\x01";
    mark += Uuid::random().uuidString();
    const std::string markText = Json(mark).dump();
    std::string marked;
    marked.reserve(text.size());
    std::size_t copied = 0;
    for (const auto& [begin, end] : spans) {
        marked.append(text.substr(copied, begin - copied));
        marked.append(markText);
        copied = end;
    }
    marked.append(text.substr(copied));
    auto json = parseJson(marked);
    if (!json) {
        return std::nullopt;
    }
    Json document = std::move(json).value();
    standIn(document, mark);
    return document;
}

} // namespace pellacor::core
