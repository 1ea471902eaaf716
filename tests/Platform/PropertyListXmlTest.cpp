#include "Platform/PropertyListFile.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
using Dictionary = PropertyListValue::Dictionary;

namespace {

const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// A document whose dictionary holds `value` under "k", beside an ordinary entry.
std::string underKey(std::string_view value) {
    return head + "<plist version=\"1.0\"><dict><key>other</key><true/><key>k</key>" + std::string(value) +
           "</dict></plist>\n";
}

std::optional<PropertyListValue> readUnderKey(std::string_view value) {
    const auto read = PropertyListFile::decode(underKey(value));
    if (!read) {
        return std::nullopt;
    }
    return read->at("k");
}

PropertyListValue date(double seconds) {
    return PropertyListValue(PropertyListValue::Date{seconds});
}

} // namespace

// A value written wrong, or out of what the binary form holds, makes the file
// unreadable; it never turns into another value.
TEST(PropertyListXmlTest, AValueWrittenWrongOrOutOfRangeRefusesTheFile) {
    for (const char* value : {
             "<integer>12abc</integer>",
             "<integer></integer>",
             "<integer/>",
             "<integer>1 2</integer>",
             "<integer>1.5</integer>",
             "<integer>0x</integer>",
             "<integer>--1</integer>",
             "<integer>9223372036854775808</integer>",
             "<integer>-9223372036854775809</integer>",
             "<integer>18446744073709551615</integer>",
             "<integer>18446744073709551616</integer>",
             "<integer>1000000000000000000000000000000</integer>",
             "<real>abc</real>",
             "<real></real>",
             "<real>.</real>",
             "<real>1e</real>",
             "<real>1.5x</real>",
             "<real>0x10</real>",
             "<real>1,5</real>",
             "<real>1e999</real>",
             "<real>-1e999</real>",
             "<date>yesterday</date>",
             "<date></date>",
             "<date>2024-01-01T00:00:00</date>",
             "<date>2024-01-01T00:00:00.Z</date>",
             "<date>2024-01-01T00:00:00,5Z</date>",
             "<date>2024-01-01T00:00:00.5e1Z</date>",
             "<date>2024-02-30T00:00:00Z</date>",
             "<date>2023-02-29T00:00:00Z</date>",
             "<date>2024-01-01T24:00:00Z</date>",
             "<date>2024-13-01T00:00:00Z</date>",
             "<date>0000-12-31T23:59:59Z</date>",
             "<date>10000-01-01T00:00:00Z</date>",
             "<date>-001-01-01T00:00:00Z</date>",
             "<real>nan(1)</real>",
             "<real>--nan</real>",
             "<data>not base64!</data>",
             "<data>QQ</data>",
             "<data>Q===</data>",
             "<data>QQ==QQ==</data>",
             "<true>yes</true>",
             "<false><true/></false>",
             "<string><b/></string>",
             "<uid>1</uid>",
             "<null/>",
             "<array>text</array>",
             "<array><key>a</key></array>",
             "<dict><key>a</key></dict>",
             "<dict><integer>1</integer><integer>2</integer></dict>",
             "<dict><key>a</key><key>b</key><true/></dict>",
             "<dict><key>a<b/></key><true/></dict>",
         }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(PropertyListFile::decode(underKey(value)), std::nullopt);
    }
}

TEST(PropertyListXmlTest, ValuesWrittenRightReadAsTheirBinaryForm) {
    using V = PropertyListValue;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* xml;
        PropertyListValue value;
    };
    const std::vector<Case> cases{
        {"<integer>12</integer>", V::integer(12)},
        {"<integer>\n\t12\n</integer>", V::integer(12)},
        {"<integer>+7</integer>", V::integer(7)},
        {"<integer>-0</integer>", V::integer(0)},
        {"<integer>0x1F</integer>", V::integer(31)},
        {"<integer>-0x10</integer>", V::integer(-16)},
        {"<integer>9223372036854775807</integer>", V::integer(std::numeric_limits<std::int64_t>::max())},
        {"<integer>-9223372036854775808</integer>", V::integer(std::numeric_limits<std::int64_t>::min())},
        {"<real>1</real>", V::real(1)},
        {"<real>-0.0</real>", V::real(-0.0)},
        {"<real>.5</real>", V::real(0.5)},
        {"<real>5.</real>", V::real(5)},
        {"<real>1E3</real>", V::real(1000)},
        {"<real>2.5e-3</real>", V::real(0.0025)},
        {"<real>0.10000000000000001</real>", V::real(0.1)},
        {"<real>4.9406564584124654e-324</real>", V::real(std::numeric_limits<double>::denorm_min())},
        {"<real>1e-400</real>", V::real(0)},
        {"<real>+infinity</real>", V::real(infinity)},
        {"<real>-inf</real>", V::real(-infinity)},
        {"<real>NaN</real>", V::real(std::numeric_limits<double>::quiet_NaN())},
        // As C's printf writes a NaN with and without its sign bit.
        {"<real>-nan</real>", V::real(-std::numeric_limits<double>::quiet_NaN())},
        {"<real>-NAN</real>", V::real(-std::numeric_limits<double>::quiet_NaN())},
        {"<real>+nan</real>", V::real(std::numeric_limits<double>::quiet_NaN())},
        {"<date>2001-01-01T00:00:00Z</date>", date(0)},
        {"<date>2024-02-29T12:34:56Z</date>", date(730'902'896)},
        {"<date>2000-12-31T23:59:59Z</date>", date(-1)},
        {"<date>1932-12-13T20:45:52Z</date>", date(std::numeric_limits<std::int32_t>::min())},
        {"<date>2069-01-19T03:14:07Z</date>", date(std::numeric_limits<std::int32_t>::max())},
        // Any year from 1 to 9999, as the double the binary form holds.
        {"<date>1932-12-13T20:45:51Z</date>", date(-2'147'483'649.0)},
        {"<date>2069-01-19T03:14:08Z</date>", date(2'147'483'648.0)},
        {"<date>2100-01-01T00:00:00Z</date>", date(3'124'137'600.0)},
        {"<date>4001-01-01T00:00:00Z</date>", date(63'113'904'000.0)},
        {"<date>0001-01-01T00:00:00Z</date>", date(-63'113'904'000.0)},
        {"<date>9999-12-31T23:59:59Z</date>", date(252'423'993'599.0)},
        // A fraction of a second, rounded once to the nearest double, also
        // before 2001, where it counts up from the second before.
        {"<date>2001-01-01T00:00:01.5Z</date>", date(1.5)},
        {"<date>2000-12-31T23:59:58.25Z</date>", date(-1.75)},
        {"<date>2000-12-31T23:59:59.999999Z</date>", date(-0.000'001)},
        {"<date>2100-01-01T00:00:00.123456Z</date>", date(3'124'137'600.123456)},
        {"<date>0001-01-01T00:00:00.250000Z</date>", date(-63'113'903'999.75)},
        {"<date>2001-01-01T00:00:00.000Z</date>", date(0)},
        {"<data>QQ==</data>", V(PropertyListValue::Data{'A'})},
        {"<data>\n\tQUJD\n\tRA==\n</data>", V(PropertyListValue::Data{'A', 'B', 'C', 'D'})},
        {"<data></data>", V(PropertyListValue::Data{})},
        {"<string>a&amp;b&lt;&gt;&#x263A;&#13;&quot;&apos;</string>", V("a&b<>☺\r\"'")},
        {"<string><![CDATA[<x> & y]]></string>", V("<x> & y")},
        {"<string>a<!-- a comment -->b<?target data?>c</string>", V("abc")},
        {"<string/>", V("")},
        {"<string>  spaces kept  </string>", V("  spaces kept  ")},
        {"<true></true>", V::boolean(true)},
        {"<array>\n\t<!-- a comment --><true/>\n</array>", V(PropertyListValue::Array{V::boolean(true)})},
        {"<dict><key>CF$UID</key><integer>42</integer></dict>", V(PropertyListValue::Uid{42})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(readUnderKey(c.xml), c.value);
    }
}

TEST(PropertyListXmlTest, ADocumentThatIsNotWellFormedXmlIsRefused) {
    const std::string body = "<plist version=\"1.0\"><dict><key>k</key><string>v</string></dict></plist>";
    for (const std::string& document : {
             head + body + "\ntext after the end",
             head + body + "<plist/>",
             head + body + std::string("\0", 1),
             head + body + std::string("\0<junk", 6),
             head + "<plist version=\"1.0\"><dict/><dict/></plist>",
             head + "<plist version=\"1.0\"><dict><key>k</key><string>v</dict></plist>",
             head + "<plist version=\"1.0\"><dict><key>k</key><string>v\xff</string></dict></plist>",
             head + "<plist version=\"1.0\"><dict><key>k</key><string>&#1;</string></dict></plist>",
             head + "<plist version=\"1.0\"><dict><key>k</key><string>\xef\xbf\xbe</string></dict></plist>",
             head + "<plist version=\"1.0\"><dict><key>k</key><string>&undeclared;</string></dict></plist>",
             std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"expanded\">]>") +
                 "<plist><dict><key>k</key><string>&e;</string></dict></plist>",
             std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"unused\">]>") + body,
             std::string("<?xml version=\"1.0\" encoding=\"X-NO-SUCH-ENCODING\"?>") + body,
             std::string("<plist xmlns=\"urn:example\"><dict/></plist>"),
             std::string("<dict><key>k</key><string>v</string></dict>"),
             head + "<plist version=\"1.0\">stray<dict/></plist>",
         }) {
        SCOPED_TRACE(document);
        EXPECT_EQ(PropertyListFile::decode(document), std::nullopt);
    }
}

TEST(PropertyListXmlTest, ADocumentWithoutDeclarationsOrInUtf16StillReads) {
    const Dictionary expected{{"k", PropertyListValue("v")}};
    std::string utf16 = "\xFF\xFE"; // little-endian, by its byte-order mark
    for (char c : std::string_view("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                   "<plist><dict><key>k</key><string>v</string></dict></plist>")) {
        utf16 += std::string{c, '\0'};
    }
    for (const std::string& document : {
             utf16,
             std::string("<plist><dict><key>k</key><string>v</string></dict></plist>"),
             std::string("<!-- before --><plist version='1.0'>\n<dict>\n<key>k</key>\n<string>v</string>\n"
                         "</dict>\n</plist>\n<!-- after -->\n"),
         }) {
        SCOPED_TRACE(document);
        EXPECT_EQ(PropertyListFile::decode(document), expected);
    }
}

// The XML form is only ever written where it reads back the same; what XML
// cannot hold has no XML form at all.
TEST(PropertyListXmlTest, TheXmlFormReadsBackTheSameOrIsNotWritten) {
    using V = PropertyListValue;
    const Dictionary writable{
        {"line ends", V("a\r\nb\rc\n")},
        {"markup", V("<a> & ]]> \"b\"")},
        {"minus zero", V::real(-0.0)},
        {"tenth", V::real(0.1)},
        {"date", date(-86'400)},
        {"a fraction of a second", date(1.5)},
        {"a fraction before 2001", date(-1.75)},
        {"a microsecond before 2001", date(-0.000'001)},
        {"the least date after 2001", date(std::numeric_limits<double>::denorm_min())},
        {"the least date before 2001", date(-std::numeric_limits<double>::denorm_min())},
        {"the first second of the year 1", date(-63'113'904'000.0)},
        {"the last date before the year 10000", date(std::nextafter(252'423'993'600.0, 0.0))},
        {"a NaN with its sign bit", V::real(-std::numeric_limits<double>::quiet_NaN())},
        {"reference", V(PropertyListValue::Uid{0xFFFF'FFFF})},
        {"data", V(PropertyListValue::Data{0, 1, 2, 253, 254})},
    };
    const auto xml = PropertyListFile::encodeXml(writable);
    ASSERT_NE(xml, "");
    EXPECT_EQ(PropertyListFile::decode(xml), writable);

    for (const auto& [what, value] : std::vector<std::pair<const char*, PropertyListValue>>{
             {"a control character", V("\x01")},
             {"U+FFFE", V("\xef\xbf\xbe")},
             {"U+FFFF", V("\xef\xbf\xbf")},
             {"a lone surrogate", V("\xed\xa0\x80")},
             {"bytes of another encoding", V("caf\xe9")},
             {"a NUL", V(std::string("a\0b", 3))},
             {"a NaN with a payload", V::real(std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0000'0001}))},
             {"a date past the year 9999", V(PropertyListValue::Date{252'423'993'600.0})},
             {"a date before the year 1", V(PropertyListValue::Date{-63'113'904'000.5})},
             {"-0.0 as a date", V(PropertyListValue::Date{-0.0})},
         }) {
        SCOPED_TRACE(what);
        EXPECT_EQ(PropertyListFile::encodeXml(Dictionary{{"k", value}}), "");
        // The binary form holds every one of them.
        const Dictionary dictionary{{"k", value}};
        EXPECT_EQ(PropertyListFile::decode(PropertyListFile::encodeBinary(dictionary)), dictionary);
    }
}

// Every double from the first second of the year 1 to the last before the
// year 10000 has an XML text, and that text reads back to the very same bits:
// whole seconds, fractions of every length, dates on either side of 2001.
TEST(PropertyListXmlTest, EveryDateOfTheYears1To9999ReadsBackFromItsXmlText) {
    constexpr double first = -63'113'904'000.0;
    constexpr double end = 252'423'993'600.0;
    std::vector<double> dates{first, std::nextafter(end, 0.0), -0.5, 0.5, 1e-9, -1e-9, 1e-300, -1e-300};
    // Spread over the range by a fixed sequence, half of them whole seconds.
    std::uint64_t state = 0x9E37'79B9'7F4A'7C15;
    for (int i = 0; i < 4'000; ++i) {
        state = state * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL;
        const double fraction = static_cast<double>(state >> 11) / 9'007'199'254'740'992.0;
        const double date = first + fraction * (end - first);
        dates.push_back(i % 2 == 0 ? std::floor(date) : date);
        // Near 2001, where the double holds the finest fractions.
        dates.push_back((fraction - 0.5) * 2e4);
    }
    for (const double seconds : dates) {
        SCOPED_TRACE(seconds);
        const Dictionary dictionary{{"k", date(seconds)}};
        const auto xml = PropertyListFile::encodeXml(dictionary);
        ASSERT_NE(xml, "");
        EXPECT_EQ(PropertyListFile::decode(xml), dictionary);
    }
}

} // namespace PELLACOR_TEST_FILE
