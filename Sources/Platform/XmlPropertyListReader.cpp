#include "Platform/XmlPropertyListReader.h"

#include "Platform/PropertyListDateText.h"

#include <charconv>
#include <climits>
#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <limits>
#include <locale.h>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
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

// The parsed document, or why the text is no well-formed XML.
std::variant<Document, std::string> parse(std::string_view bytes) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::string("XML として大きすぎます");
    }
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context || context->sax == nullptr) {
        return std::string("XML の読み手を用意できません");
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
    if (document && context->wellFormed != 0 && context->errNo == XML_ERR_OK) {
        return document;
    }
    if (context->errNo == XML_ERR_DOCUMENT_START || context->errNo == XML_ERR_DOCUMENT_EMPTY) {
        // No element at all: whatever it is, it is no property list.
        return std::string("プロパティリストではありません（XML でもバイナリ形式でもありません）");
    }
    if (context->errNo == XML_ERR_USER_STOP) {
        return std::string("XML が実体を宣言しています（プロパティリストには使いません）");
    }
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::string message = error != nullptr && error->message != nullptr ? error->message : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return error != nullptr ? fmt::format("整形式の XML ではありません（{} 行目: {}）", error->line, message)
                            : std::string("整形式の XML ではありません");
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

std::string_view nameOf(const xmlNode* node) {
    return node->name == nullptr ? std::string_view() : reinterpret_cast<const char*>(node->name);
}

std::string_view contentOf(const xmlNode* node) {
    return node->content == nullptr ? std::string_view() : reinterpret_cast<const char*>(node->content);
}

// An element as a refusal names it: "<integer>".
std::string tag(const xmlNode* element) {
    return fmt::format("<{}>", nameOf(element));
}

// Where an element stands, for a refusal: "（12 行目）".
std::string line(const xmlNode* element) {
    return fmt::format("（{} 行目）", xmlGetLineNo(element));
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

// A number read from text, or why it is none.
enum class NumberFault { none, malformed, outOfRange };

// An optional sign, then decimal digits or "0x" and hexadecimal digits; the
// value must fit 64 bits signed, as in the binary form.
std::int64_t integerOf(std::string_view text, NumberFault& fault) {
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
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        fault = NumberFault::malformed;
        return 0;
    }
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (error == std::errc::result_out_of_range || magnitude > largest + (negative ? 1 : 0)) {
        fault = NumberFault::outOfRange;
        return 0;
    }
    fault = NumberFault::none;
    if (!negative) {
        return static_cast<std::int64_t>(magnitude);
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
// rounds to zero or a subnormal, as every reader rounds a decimal. The words
// are those C's printf writes for a NaN and an infinity, in either case, and
// "infinity": "-nan" is the NaN with its sign bit set.
double realOf(std::string_view text, NumberFault& fault) {
    text = trimmed(text);
    fault = NumberFault::none;
    const std::string word = asciiLowercase(text);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (word == "nan" || word == "+nan") {
        return nan;
    }
    if (word == "-nan") {
        return -nan;
    }
    if (word == "inf" || word == "+inf" || word == "infinity" || word == "+infinity") {
        return infinity;
    }
    if (word == "-inf" || word == "-infinity") {
        return -infinity;
    }
    if (!isDecimalReal(text)) {
        fault = NumberFault::malformed;
        return 0;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    const double value = strtod_l(copy.c_str(), nullptr, cLocale);
    if (value == infinity || value == -infinity) {
        fault = NumberFault::outOfRange;
    }
    return value;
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
            return refuse(root == nullptr ? std::string("最上位の要素がありません")
                                          : fmt::format("最上位の要素が <plist> ではなく {} です{}",
                                                        tag(root), line(root)));
        }
        auto elements = elementsOf(root);
        if (!elements) {
            return refuse("<plist> の中に値でない文字があります");
        }
        if (elements->size() != 1) {
            return refuse(fmt::format("<plist> の中の値が 1 つではなく {} 個です", elements->size()));
        }
        return value(elements->front(), 1);
    }

    std::string refusal() const { return refusal_.text(); }

private:
    std::nullopt_t refuse(std::string what) {
        refusal_ = PropertyListRefusal(std::move(what));
        return std::nullopt;
    }

    // Counts what a value costs against the bounds; false, with the refusal
    // set, when it passes one.
    bool spend(std::size_t values, std::size_t bytes) {
        if (values > limits_.values - valuesRead_) {
            refuse(fmt::format("値の数が上限の {} 個を超えています", limits_.values));
            return false;
        }
        if (bytes > limits_.bytes - bytesRead_) {
            refuse(fmt::format("文字列とデータが合わせて上限の {} バイトを超えています", limits_.bytes));
            return false;
        }
        valuesRead_ += values;
        bytesRead_ += bytes;
        return true;
    }

    std::optional<PropertyListValue> value(const xmlNode* node, std::size_t depth) {
        if (!spend(1, 0)) {
            return std::nullopt;
        }
        if (node->ns != nullptr) {
            return refuse(fmt::format("名前空間のついた要素 {} は値ではありません{}", tag(node), line(node)));
        }
        const std::string_view name = nameOf(node);
        if (name == "dict") {
            return dictionary(node, depth);
        }
        if (name == "array") {
            return array(node, depth);
        }
        if (name == "true" || name == "false") {
            auto inside = elementsOf(node);
            if (!inside || !inside->empty()) {
                return refuse(fmt::format("{} が中身を持っています{}", tag(node), line(node)));
            }
            return PropertyListValue::boolean(name == "true");
        }
        auto text = textOf(node);
        if (!text) {
            return refuse(fmt::format("{} が文字でない中身を持っています{}", tag(node), line(node)));
        }
        return scalar(node, std::move(*text));
    }

    std::optional<PropertyListValue> scalar(const xmlNode* node, std::string text) {
        const std::string_view name = nameOf(node);
        NumberFault fault = NumberFault::none;
        if (name == "string") {
            if (!spend(0, text.size())) {
                return std::nullopt;
            }
            return PropertyListValue(std::move(text));
        }
        if (name == "integer") {
            const auto number = integerOf(text, fault);
            if (fault != NumberFault::none) {
                const std::string shown = PropertyListRefusal::quoted(trimmed(text));
                return refuse(
                    fault == NumberFault::outOfRange
                        ? fmt::format("整数{}は 64 ビット符号付きに収まりません{}", shown, line(node))
                        : fmt::format("{}は整数として読めません{}", shown, line(node)));
            }
            return PropertyListValue::integer(number);
        }
        if (name == "real") {
            const double number = realOf(text, fault);
            if (fault != NumberFault::none) {
                const std::string shown = PropertyListRefusal::quoted(trimmed(text));
                return refuse(fault == NumberFault::outOfRange
                                  ? fmt::format("実数{}は倍精度の範囲を超えています{}", shown, line(node))
                                  : fmt::format("{}は実数として読めません{}", shown, line(node)));
            }
            return PropertyListValue::real(number);
        }
        if (name == "date") {
            const auto date = PropertyListDateText::read(trimmed(text));
            if (!date) {
                return refuse(
                    fmt::format("{}は 1 年から 9999 年の YYYY-MM-DDTHH:MM:SSZ の日付として読めません{}",
                                PropertyListRefusal::quoted(trimmed(text)), line(node)));
            }
            return PropertyListValue(PropertyListValue::Date{*date});
        }
        if (name == "data") {
            auto data = dataOf(text);
            if (!data) {
                return refuse(fmt::format("{}は base64 として読めません{}",
                                          PropertyListRefusal::quoted(trimmed(text)), line(node)));
            }
            if (!spend(0, data->size())) {
                return std::nullopt;
            }
            return PropertyListValue(std::move(*data));
        }
        return refuse(fmt::format("要素 {} はどの種類の値でもありません{}", tag(node), line(node)));
    }

    std::optional<PropertyListValue> array(const xmlNode* node, std::size_t depth) {
        if (depth > limits_.depth) {
            return refuse(fmt::format("入れ子が上限の {} 段を超えています", limits_.depth));
        }
        auto elements = elementsOf(node);
        if (!elements) {
            return refuse(fmt::format("{} の中に値でない文字があります{}", tag(node), line(node)));
        }
        PropertyListValue::Array array;
        array.reserve(elements->size());
        for (const xmlNode* element : *elements) {
            auto converted = value(element, depth + 1);
            if (!converted) {
                refusal_.withinIndex(array.size());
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
        NumberFault fault = NumberFault::none;
        const auto number = text ? integerOf(*text, fault) : -1;
        if (fault != NumberFault::none || number < 0 || number > 0xFFFF'FFFF) {
            return std::nullopt;
        }
        return PropertyListValue::Uid{static_cast<std::uint64_t>(number)};
    }

    std::optional<PropertyListValue> dictionary(const xmlNode* node, std::size_t depth) {
        auto elements = elementsOf(node);
        if (!elements) {
            return refuse(fmt::format("{} の中に値でない文字があります{}", tag(node), line(node)));
        }
        if (auto uid = reference(*elements)) {
            return PropertyListValue(*uid);
        }
        if (depth > limits_.depth) {
            return refuse(fmt::format("入れ子が上限の {} 段を超えています", limits_.depth));
        }
        if (elements->size() % 2 != 0) {
            return refuse(fmt::format("{} のキーと値が対になっていません{}", tag(node), line(node)));
        }
        PropertyListValue::Dictionary dictionary;
        for (std::size_t i = 0; i < elements->size(); i += 2) {
            const xmlNode* key = (*elements)[i];
            auto name = isElement(key, "key") ? textOf(key) : std::nullopt;
            if (!name) {
                return refuse(fmt::format("キーのあるべきところに {} があります{}", tag(key), line(key)));
            }
            if (!spend(1, name->size())) {
                return std::nullopt;
            }
            auto converted = value((*elements)[i + 1], depth + 1);
            if (!converted) {
                refusal_.withinKey(*name);
                return std::nullopt;
            }
            dictionary.insert_or_assign(std::move(*name), std::move(*converted));
        }
        return PropertyListValue(std::move(dictionary));
    }

    XmlPropertyListReader::Limits limits_;
    std::size_t valuesRead_ = 0;
    std::size_t bytesRead_ = 0;
    PropertyListRefusal refusal_;
};

} // namespace

PropertyListReadResult XmlPropertyListReader::read(std::string_view bytes, Limits limits) {
    PropertyListReadResult result;
    if (holdsNul(bytes)) {
        result.refusal = "XML の中に NUL があります";
        return result;
    }
    // "plist", the containers, a dictionary standing for a reference in the
    // innermost of them, and its key and integer: anything deeper is refused
    // before the parse.
    if (nestsDeeperThan(bytes, limits.depth + 3)) {
        result.refusal = fmt::format("入れ子が上限の {} 段を超えています（読む前に数えて）", limits.depth);
        return result;
    }
    auto parsed = parse(bytes);
    if (auto* why = std::get_if<std::string>(&parsed)) {
        result.refusal = std::move(*why);
        return result;
    }
    Interpreter interpreter(limits);
    result.value = interpreter.top(xmlDocGetRootElement(std::get<Document>(parsed).get()));
    if (!result.value) {
        result.refusal = interpreter.refusal();
    }
    return result;
}

} // namespace pellacor::platform
