// Property lists written by another program (Python's plistlib): the files and
// the values they hold are described in PropertyLists/README.md.
#include "Platform/PropertyListFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
using pellacor::testing::TempDir;
using Dictionary = PropertyListValue::Dictionary;
using Status = PropertyListFile::ReadResult::Status;

namespace {

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(PELLACOR_PROPERTY_LIST_FIXTURES) / name;
}

PropertyListValue date(double seconds) {
    return PropertyListValue(PropertyListValue::Date{seconds});
}

Dictionary everyKind() {
    using V = PropertyListValue;
    PropertyListValue::Data bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    const Dictionary nested{{"deeper", V(PropertyListValue::Array{V("x")})}};
    return Dictionary{
        {"true", V::boolean(true)},
        {"false", V::boolean(false)},
        {"zero", V::integer(0)},
        {"one", V::integer(1)},
        {"minus one", V::integer(-1)},
        {"255", V::integer(255)},
        {"256", V::integer(256)},
        {"65536", V::integer(65536)},
        {"2^32", V::integer(4'294'967'296)},
        {"smallest", V::integer(std::numeric_limits<std::int64_t>::min())},
        {"largest", V::integer(std::numeric_limits<std::int64_t>::max())},
        {"tenth", V::real(0.1)},
        {"minus zero", V::real(-0.0)},
        {"huge", V::real(1e300)},
        {"tiny", V::real(std::numeric_limits<double>::denorm_min())},
        {"infinity", V::real(std::numeric_limits<double>::infinity())},
        {"minus infinity", V::real(-std::numeric_limits<double>::infinity())},
        {"nan", V::real(std::numeric_limits<double>::quiet_NaN())},
        {"text", V("menu bar")},
        {"japanese", V("メニューバー ✓")},
        {"emoji", V("\U0001F550 clock")},
        {"tab and line feed", V("a\tb\nc")},
        {"markup", V("<a & b>")},
        {"empty text", V("")},
        {"date", date(730'902'896)},
        {"first date", date(std::numeric_limits<std::int32_t>::min())},
        {"last date", date(std::numeric_limits<std::int32_t>::max())},
        {"data", V(bytes)},
        {"empty data", V(PropertyListValue::Data{})},
        {"array", V(PropertyListValue::Array{V::integer(1), V("two"), V(PropertyListValue::Array{V::real(3)}),
                                             V(Dictionary{})})},
        {"empty array", V(PropertyListValue::Array{})},
        {"dictionary",
         V(Dictionary{{"flag", V::boolean(false)}, {"count", V::integer(3)}, {"nested", V(nested)}})},
        {"empty dictionary", V(Dictionary{})},
    };
}

std::size_t depthOf(const PropertyListValue& value) {
    std::size_t depth = 0;
    for (const auto* array = value.arrayValue(); array != nullptr;
         array = array->empty() ? nullptr : array->front().arrayValue()) {
        ++depth;
    }
    return depth;
}

} // namespace

TEST(PropertyListFixturesTest, BothFormsOfAnotherWritersFileReadAsWritten) {
    for (const char* name : {"every-kind.xml.plist", "every-kind.binary.plist"}) {
        SCOPED_TRACE(name);
        const auto read = PropertyListFile::read(fixture(name));
        ASSERT_EQ(read.status, Status::ok) << read.reason;
        EXPECT_EQ(read.dictionary, everyKind());
    }
    for (const char* name : {"depth-256.xml.plist", "depth-256.binary.plist"}) {
        SCOPED_TRACE(name);
        const auto read = PropertyListFile::read(fixture(name));
        ASSERT_EQ(read.status, Status::ok) << read.reason;
        EXPECT_EQ(depthOf(read.dictionary.at("deep")) + 1, PropertyListFile::maximumDepth);
    }
}

TEST(PropertyListFixturesTest, WhatOnlyTheBinaryFormHoldsReadsExactly) {
    const auto read = PropertyListFile::read(fixture("binary-only.binary.plist"));
    ASSERT_EQ(read.status, Status::ok) << read.reason;
    EXPECT_EQ(read.dictionary, (Dictionary{
                                   {"reference", PropertyListValue(PropertyListValue::Uid{7})},
                                   {"one and a half seconds", date(1.5)},
                                   {"before the reference date", date(-1.75)},
                                   {"crlf", PropertyListValue("one\r\ntwo")},
                                   {"control", PropertyListValue("\x01")},
                               }));
    // Written again, it stays exactly that.
    TempDir dir;
    ASSERT_TRUE(PropertyListFile::write(dir / "again.plist", read.dictionary));
    EXPECT_EQ(PropertyListFile::read(dir / "again.plist").dictionary, read.dictionary);
}

// Text as editors save it reads as an XML reader reads it.
TEST(PropertyListFixturesTest, XmlTextIsReadAsXml) {
    struct Case {
        const char* file;
        Dictionary values;
    };
    const std::vector<Case> cases{
        {"crlf-line-ends.xml.plist",
         {{"text", PropertyListValue("one\ntwo")}, {"number", PropertyListValue::integer(5)}}},
        {"byte-order-mark.xml.plist",
         {{"name", PropertyListValue("時計")}, {"number", PropertyListValue::integer(5)}}},
        {"iso-8859-1.xml.plist",
         {{"name", PropertyListValue("café")}, {"number", PropertyListValue::integer(5)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto read = PropertyListFile::read(fixture(c.file));
        ASSERT_EQ(read.status, Status::ok) << read.reason;
        EXPECT_EQ(read.dictionary, c.values);
    }
}

// The refusal names the value and where it stands, so that a person can
// find it in the file.
TEST(PropertyListFixturesTest, AValueNeitherFormCanHoldMakesEitherFormUnreadable) {
    struct Case {
        const char* stem;
        const char* where;
        const char* what;
    };
    const std::vector<Case> cases{
        {"depth-257", "「deep」→[0]", "入れ子が上限の 256 段を超えています"},
        {"integer-2pow63", "「big」: ", "9223372036854775808」は 64 ビット符号付きに収まりません"},
        {"integer-2pow64-minus-1", "「big」: ", "18446744073709551615」は 64 ビット符号付きに収まりません"},
        {"integer-10pow30",
         "「big」: ", "1000000000000000000000000000000」は 64 ビット符号付きに収まりません"},
        {"integer-below-smallest", "「big」: ", "-9223372036854775809」は 64 ビット符号付きに収まりません"},
    };
    for (const auto& c : cases) {
        for (const char* form : {".xml.plist", ".binary.plist"}) {
            const std::string name = std::string(c.stem) + form;
            SCOPED_TRACE(name);
            ASSERT_TRUE(std::filesystem::is_regular_file(fixture(name)));
            const auto read = PropertyListFile::read(fixture(name));
            EXPECT_EQ(read.status, Status::unreadable);
            EXPECT_TRUE(read.reason.starts_with(c.where)) << read.reason;
            EXPECT_NE(read.reason.find(c.what), std::string::npos) << read.reason;
        }
    }
}

// A date is the double the file holds, of any year: the distant past and
// future other programs store read in both forms, beside the ordinary
// entries, and write back as the same values.
TEST(PropertyListFixturesTest, DatesOfAnyYearReadInBothFormsAndWriteBackTheSame) {
    struct Case {
        const char* stem;
        Dictionary dates;        // in the binary form
        Dictionary wholeSeconds; // in the XML form, which another writer gave no fractions
    };
    const auto when = [](double seconds) { return Dictionary{{"when", date(seconds)}}; };
    const Dictionary fractions{
        {"year 1 and a quarter second", date(-63'113'903'999.75)},
        {"before the reference date", date(-1.75)},
        {"2100 and 123456 microseconds", date(3'124'137'600.123456)},
        {"last half second of 9999", date(252'423'993'599.5)},
    };
    const Dictionary fractionsCut{
        {"year 1 and a quarter second", date(-63'113'904'000.0)},
        {"before the reference date", date(-2.0)},
        {"2100 and 123456 microseconds", date(3'124'137'600.0)},
        {"last half second of 9999", date(252'423'993'599.0)},
    };
    const std::vector<Case> cases{
        {"date-0001", when(-63'113'904'000.0), when(-63'113'904'000.0)},
        {"date-1900", when(-3'187'296'000.0), when(-3'187'296'000.0)},
        {"date-just-before", when(-2'147'483'649.0), when(-2'147'483'649.0)},
        {"date-just-after", when(2'147'483'648.0), when(2'147'483'648.0)},
        {"date-2100", when(3'124'137'600.0), when(3'124'137'600.0)},
        {"date-4001", when(63'113'904'000.0), when(63'113'904'000.0)},
        {"date-9999", when(252'423'907'200.0), when(252'423'907'200.0)},
        {"date-fractions", fractions, fractionsCut},
    };
    TempDir dir;
    for (const auto& c : cases) {
        for (const bool binary : {true, false}) {
            const std::string name = std::string(c.stem) + (binary ? ".binary.plist" : ".xml.plist");
            SCOPED_TRACE(name);
            const auto read = PropertyListFile::read(fixture(name));
            ASSERT_EQ(read.status, Status::ok) << read.reason;
            Dictionary expected = binary ? c.dates : c.wholeSeconds;
            expected.insert({"hoverRevealEnabled", PropertyListValue::boolean(true)});
            expected.insert({"confirmedOSVersion", PropertyListValue("14.5.0")});
            EXPECT_EQ(read.dictionary, expected);

            ASSERT_TRUE(PropertyListFile::write(dir / name, read.dictionary));
            EXPECT_EQ(PropertyListFile::read(dir / name).dictionary, expected);
            const auto xml = PropertyListFile::encodeXml(read.dictionary);
            ASSERT_NE(xml, "");
            EXPECT_EQ(PropertyListFile::decode(xml), expected);
        }
    }
}

} // namespace PELLACOR_TEST_FILE
