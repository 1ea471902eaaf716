#include "Platform/XmlPropertyListReader.h"

#include <array>
#include <charconv>
#include <climits>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <limits>
#include <locale.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellacor::platform {

namespace {

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// Whether an XML document nests its elements deeper than `limit`, found before
// the parser sees it, so that a document of a million levels costs one scan.
// Comments, character data, processing instructions and declarations are
// skipped; anything else in angle brackets counts, which can only overstate
// the depth.
bool nestsDeeperThan(std::string_view xml, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t at = 0;
    auto skipPast = [&](std::string_view end) {
        const auto found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            depth = depth == 0 ? 0 : depth - 1;
            skipPast(">");
        } else {
            // "<true/>" and "<dict/>" open nothing.
            const auto end = xml.find('>', at);
            const bool selfClosing = end != std::string_view::npos && xml[end - 1] == '/';
            skipPast(">");
            if (!selfClosing && ++depth > limit) {
                return true;
            }
        }
    }
    return false;
}

// Whether the text holds a NUL, which XML cannot hold in any form, and which
// the parser takes for the end of the text (ignoring whatever follows). In
// UTF-16, told by its byte-order mark, a NUL is a unit of two zero bytes.
bool holdsNul(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
            if (bytes[at] == '\0' && bytes[at + 1] == '\0') {
                return true;
            }
        }
        return bytes.size() % 2 != 0;
    }
    return bytes.find('\0') != std::string_view::npos;
}

// An entity the document declares itself could stand for anything (and
// expand to gigabytes); a property list has no use for one, so declaring one
// ends the parse, which then counts as failed.
void refuseEntity(void* context, const xmlChar* /*name*/, int /*type*/, const xmlChar* /*publicId*/,
                  const xmlChar* /*systemId*/, xmlChar* /*content*/) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

Document parse(std::string_view bytes) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context || context->sax == nullptr) {
        return nullptr;
    }
    context->sax->entityDecl = refuseEntity;
    // The parser's own limits on depth and on the length of one text are
    // lifted: the reader's bounds, the same for both forms, apply instead (the
    // depth scan before the parse and the count of values and bytes after).
    // Nothing is fetched, and nothing is printed: a refusal is a value.
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    Document document(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                        nullptr, options));
    // Any error refuses, warnings too: a reference to an undeclared entity is
    // only a warning when the document names an external DTD (which is never
    // loaded), and a stopped parse may still have given a document.
    if (!document || context->wellFormed == 0 || context->errNo != XML_ERR_OK) {
        return nullptr;
    }
    return document;
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name)) != 0;
}

std::string_view contentOf(const xmlNode* node) {
    return node->content == nullptr ? std::string_view() : reinterpret_cast<const char*>(node->content);
}

// The text of an element that holds only text: nothing when it holds an
// element or an entity reference. Comments and processing instructions are no
// part of it.
std::optional<std::string> textOf(const xmlNode* element) {
    std::string text;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += contentOf(child);
        } else if (child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE) {
            return std::nullopt;
        }
    }
    return text;
}

// The elements inside a container: nothing when it holds text other than white
// space, or an entity reference.
std::optional<std::vector<const xmlNode*>> elementsOf(const xmlNode* container) {
    std::vector<const xmlNode*> elements;
    for (const xmlNode* child = container->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            elements.push_back(child);
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (!trimmed(contentOf(child)).empty()) {
                return std::nullopt;
            }
        } else if (child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE) {
            return std::nullopt;
        }
    }
    return elements;
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits; the
// value must fit 64 bits signed, as in the binary form.
std::optional<std::int64_t> integerOf(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        return magnitude <= largest ? std::optional<std::int64_t>(static_cast<std::int64_t>(magnitude))
                                    : std::nullopt;
    }
    if (magnitude > largest + 1) {
        return std::nullopt;
    }
    // -(2^63) is the one negative whose magnitude has no positive int64.
    return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
}

bool isDecimalReal(std::string_view text) {
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return at == text.size();
}

std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// A decimal number, read in the C locale whatever the program's locale is;
// one too large for a double is out of range. A number too small for one
// rounds to zero or a subnormal, as every reader rounds a decimal.
std::optional<double> realOf(std::string_view text) {
    text = trimmed(text);
    const std::string word = asciiLowercase(text);
    if (word == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (word == "inf" || word == "+inf" || word == "infinity" || word == "+infinity") {
        return infinity;
    }
    if (word == "-inf" || word == "-infinity") {
        return -infinity;
    }
    if (!isDecimalReal(text)) {
        return std::nullopt;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    const double value = strtod_l(copy.c_str(), nullptr, cLocale);
    if (value == infinity || value == -infinity) {
        return std::nullopt;
    }
    return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

unsigned daysInMonth(unsigned year, unsigned month) {
    constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DDTHH:MM:SSZ", as seconds from 2001-01-01 UTC; a date the binary
// form cannot keep (beyond 32 bits of seconds) is out of range.
std::optional<PropertyListValue::Date> dateOf(std::string_view text) {
    text = trimmed(text);
    constexpr std::string_view shape = "0000-00-00T00:00:00Z";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digitWanted = shape[i] == '0';
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (digitWanted != digit || (!digitWanted && text[i] != shape[i])) {
            return std::nullopt;
        }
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
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, month, day) - daysFromCivil(2001, 1, 1);
    const std::int64_t seconds =
        days * 86'400 + std::int64_t{hour} * 3'600 + std::int64_t{minute} * 60 + second;
    if (seconds < std::numeric_limits<std::int32_t>::min() ||
        seconds > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return PropertyListValue::Date{static_cast<std::int32_t>(seconds), 0};
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    return c == '/' ? 63 : -1;
}

// Base64 in groups of four, white space anywhere, "=" only as the last group's padding.
std::optional<PropertyListValue::Data> dataOf(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        if (!isXmlSpace(c)) {
            digits.push_back(c);
        }
    }
    std::size_t padding = 0;
    while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == '=') {
        ++padding;
    }
    if (digits.size() % 4 != 0) {
        return std::nullopt;
    }
    PropertyListValue::Data data;
    data.reserve(digits.size() / 4 * 3);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < digits.size() - padding; ++i) {
        const int digit = base64Digit(digits[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        group = (group << 6) | static_cast<std::uint32_t>(digit);
        if (i % 4 == 3) {
            data.push_back(static_cast<std::uint8_t>(group >> 16));
            data.push_back(static_cast<std::uint8_t>(group >> 8));
            data.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    if (padding == 1) {
        data.push_back(static_cast<std::uint8_t>(group >> 10));
        data.push_back(static_cast<std::uint8_t>(group >> 2));
    } else if (padding == 2) {
        data.push_back(static_cast<std::uint8_t>(group >> 4));
    }
    return data;
}

class Interpreter {
public:
    explicit Interpreter(XmlPropertyListReader::Limits limits) : limits_(limits) {}

    // The top-level value: the one element inside "plist".
    std::optional<PropertyListValue> top(const xmlNode* root) {
        if (root == nullptr || !isElement(root, "plist")) {
            return std::nullopt;
        }
        auto elements = elementsOf(root);
        if (!elements || elements->size() != 1) {
            return std::nullopt;
        }
        return value(elements->front(), 1);
    }

private:
    bool spend(std::size_t values, std::size_t bytes) {
        if (values > limits_.values - valuesRead_ || bytes > limits_.bytes - bytesRead_) {
            return false;
        }
        valuesRead_ += values;
        bytesRead_ += bytes;
        return true;
    }

    std::optional<PropertyListValue> value(const xmlNode* node, std::size_t depth) {
        if (!spend(1, 0) || node->ns != nullptr) {
            return std::nullopt;
        }
        const std::string_view name = reinterpret_cast<const char*>(node->name);
        if (name == "dict") {
            return dictionary(node, depth);
        }
        if (name == "array") {
            return array(node, depth);
        }
        if (name == "true" || name == "false") {
            auto inside = elementsOf(node);
            if (!inside || !inside->empty()) {
                return std::nullopt;
            }
            return PropertyListValue::boolean(name == "true");
        }
        auto text = textOf(node);
        if (!text) {
            return std::nullopt;
        }
        return scalar(name, std::move(*text));
    }

    std::optional<PropertyListValue> scalar(std::string_view name, std::string text) {
        if (name == "string") {
            if (!spend(0, text.size())) {
                return std::nullopt;
            }
            return PropertyListValue(std::move(text));
        }
        if (name == "integer") {
            auto number = integerOf(text);
            return number ? std::optional(PropertyListValue::integer(*number)) : std::nullopt;
        }
        if (name == "real") {
            auto number = realOf(text);
            return number ? std::optional(PropertyListValue::real(*number)) : std::nullopt;
        }
        if (name == "date") {
            auto date = dateOf(text);
            return date ? std::optional(PropertyListValue(*date)) : std::nullopt;
        }
        if (name == "data") {
            auto data = dataOf(text);
            if (!data || !spend(0, data->size())) {
                return std::nullopt;
            }
            return PropertyListValue(std::move(*data));
        }
        return std::nullopt;
    }

    std::optional<PropertyListValue> array(const xmlNode* node, std::size_t depth) {
        auto elements = elementsOf(node);
        if (depth > limits_.depth || !elements) {
            return std::nullopt;
        }
        PropertyListValue::Array array;
        array.reserve(elements->size());
        for (const xmlNode* element : *elements) {
            auto converted = value(element, depth + 1);
            if (!converted) {
                return std::nullopt;
            }
            array.push_back(std::move(*converted));
        }
        return PropertyListValue(std::move(array));
    }

    // The XML form has no element for a keyed-archive reference: it is
    // written as a dictionary holding only "CF$UID" with the number. Read back
    // as that dictionary, a reference would not survive the XML form; only
    // what a reference can be (an integer of 32 bits) is taken as one.
    static std::optional<PropertyListValue::Uid> reference(const std::vector<const xmlNode*>& elements) {
        if (elements.size() != 2 || !isElement(elements[0], "key") || !isElement(elements[1], "integer") ||
            textOf(elements[0]) != "CF$UID") {
            return std::nullopt;
        }
        const auto text = textOf(elements[1]);
        const auto number = text ? integerOf(*text) : std::nullopt;
        if (!number || *number < 0 || *number > 0xFFFF'FFFF) {
            return std::nullopt;
        }
        return PropertyListValue::Uid{static_cast<std::uint64_t>(*number)};
    }

    std::optional<PropertyListValue> dictionary(const xmlNode* node, std::size_t depth) {
        auto elements = elementsOf(node);
        if (!elements) {
            return std::nullopt;
        }
        if (auto uid = reference(*elements)) {
            return PropertyListValue(*uid);
        }
        if (depth > limits_.depth || elements->size() % 2 != 0) {
            return std::nullopt;
        }
        PropertyListValue::Dictionary dictionary;
        for (std::size_t i = 0; i < elements->size(); i += 2) {
            const xmlNode* key = (*elements)[i];
            auto name = isElement(key, "key") ? textOf(key) : std::nullopt;
            if (!name || !spend(1, name->size())) {
                return std::nullopt;
            }
            auto converted = value((*elements)[i + 1], depth + 1);
            if (!converted) {
                return std::nullopt;
            }
            dictionary.insert_or_assign(std::move(*name), std::move(*converted));
        }
        return PropertyListValue(std::move(dictionary));
    }

    XmlPropertyListReader::Limits limits_;
    std::size_t valuesRead_ = 0;
    std::size_t bytesRead_ = 0;
};

} // namespace

std::optional<PropertyListValue> XmlPropertyListReader::read(std::string_view bytes, Limits limits) {
    // "plist", the containers, a dictionary standing for a reference in the
    // innermost of them, and its key and integer: anything deeper is refused
    // before the parse.
    if (holdsNul(bytes) || nestsDeeperThan(bytes, limits.depth + 3)) {
        return std::nullopt;
    }
    const Document document = parse(bytes);
    if (!document) {
        return std::nullopt;
    }
    return Interpreter(limits).top(xmlDocGetRootElement(document.get()));
}

} // namespace pellacor::platform
