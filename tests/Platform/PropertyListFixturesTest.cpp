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

PropertyListValue date(std::int32_t seconds, std::int32_t microseconds = 0) {
    return PropertyListValue(PropertyListValue::Date{seconds, microseconds});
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
                                   {"one and a half seconds", date(1, 500'000)},
                                   {"before the reference date", date(-1, -750'000)},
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

TEST(PropertyListFixturesTest, AValueNeitherFormCanHoldMakesEitherFormUnreadable) {
    for (const char* stem : {"depth-257", "integer-2pow63", "integer-2pow64-minus-1", "integer-10pow30",
                             "integer-below-smallest", "date-just-before", "date-just-after", "date-2100",
                             "date-1900", "date-0001"}) {
        for (const char* form : {".xml.plist", ".binary.plist"}) {
            const std::string name = std::string(stem) + form;
            SCOPED_TRACE(name);
            ASSERT_TRUE(std::filesystem::is_regular_file(fixture(name)));
            EXPECT_EQ(PropertyListFile::read(fixture(name)).status, Status::unreadable);
        }
    }
}

} // namespace PELLACOR_TEST_FILE
