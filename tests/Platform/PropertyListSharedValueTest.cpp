// A value a file holds under several keys is one object there; written back,
// it must stay one, or the file can come out larger than a read takes.
#include "Platform/PropertyListFile.h"
#include "Support/BinaryPlistBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
using pellacor::testing::BinaryPlistBuilder;
using pellacor::testing::LogCapture;
using pellacor::testing::TempDir;
using Dictionary = PropertyListValue::Dictionary;
using Status = PropertyListFile::ReadResult::Status;

namespace {

// A third of the size a read takes, and more than it once copied thrice.
constexpr std::size_t largeText = 6'000'000;
static_assert(3 * largeText > PropertyListFile::maximumFileBytes);

// {"first", "second", "third": one text}, the text stored once, as another
// writer shares it.
std::string oneTextUnderThreeKeys(const std::string& text) {
    BinaryPlistBuilder plist;
    const auto shared = plist.ascii(text);
    return plist.bytes(plist.dictionary({
        {plist.ascii("first"), shared},
        {plist.ascii("second"), shared},
        {plist.ascii("third"), shared},
    }));
}

} // namespace

TEST(PropertyListSharedValueTest, ALargeValueUnderThreeKeysIsWrittenBackOnceAndReadsAgain) {
    TempDir dir;
    const auto file = dir.write("prefs.plist", oneTextUnderThreeKeys(std::string(largeText, 'x')));
    const auto size = std::filesystem::file_size(file);
    const auto read = PropertyListFile::read(file);
    ASSERT_EQ(read.status, Status::ok) << read.reason;
    ASSERT_EQ(read.dictionary.size(), 3U);

    // A switch turned on beside it.
    auto changed = read.dictionary;
    changed.insert_or_assign("hoverRevealEnabled", PropertyListValue::boolean(true));
    ASSERT_TRUE(PropertyListFile::write(file, changed));
    EXPECT_LT(std::filesystem::file_size(file), size + 100);
    const auto again = PropertyListFile::read(file);
    ASSERT_EQ(again.status, Status::ok) << again.reason;
    EXPECT_EQ(again.dictionary, changed);
}

// Equal values of every kind, under several keys and at several depths, are
// one object each: the file grows by references, not by copies.
TEST(PropertyListSharedValueTest, EqualValuesAreOneObjectWhereverTheyStand) {
    using V = PropertyListValue;
    constexpr std::size_t size = 100'000;
    const std::vector<std::pair<const char*, PropertyListValue>> values{
        {"ASCII text", V(std::string(size, 'a'))},
        {"other text", V(std::string(size / 3, '\0') + "時計")},
        {"data", V(PropertyListValue::Data(size, 7))},
        {"an array", V(PropertyListValue::Array{V(std::string(size, 'b')), V::integer(1)})},
        {"a dictionary", V(Dictionary{{std::string(size, 'k'), V::boolean(true)}})},
    };
    for (const auto& [what, value] : values) {
        SCOPED_TRACE(what);
        // Built apart, so that nothing but their being equal makes them one.
        const Dictionary dictionary{
            {"one", value},
            {"two", V(PropertyListValue::Array{value, value})},
            {"three", V(Dictionary{{"deeper", value}})},
        };
        const auto bytes = PropertyListFile::encodeBinary(dictionary);
        ASSERT_NE(bytes, "");
        EXPECT_LT(bytes.size(), size + 1'000);
        EXPECT_EQ(PropertyListFile::decode(bytes), dictionary);
    }
    // Values that differ only in kind or in their bits stay apart.
    const Dictionary apart{
        {"true", V::boolean(true)},
        {"one", V::integer(1)},
        {"one point oh", V::real(1)},
        {"zero", V::real(0)},
        {"minus zero", V::real(-0.0)},
        {"date zero", V(PropertyListValue::Date{0})},
        {"text a", V("a")},
        {"key a", V(Dictionary{{"a", V::integer(1)}})},
        {"data a", V(PropertyListValue::Data{'a'})},
        {"empty array", V(PropertyListValue::Array{})},
        {"empty dictionary", V(Dictionary{})},
    };
    EXPECT_EQ(PropertyListFile::decode(PropertyListFile::encodeBinary(apart)), apart);
}

// Values the file holds apart that together pass the size a read takes: the
// write is not made (the next read would lose every value), the old file
// stays, and the log says why.
TEST(PropertyListSharedValueTest, AWriteTheNextReadWouldRefuseIsNotMadeAndSaysSo) {
    TempDir dir;
    const Dictionary old{{"hoverRevealEnabled", PropertyListValue::boolean(false)}};
    const auto file = dir / "prefs.plist";
    ASSERT_TRUE(PropertyListFile::write(file, old));
    const Dictionary large{
        {"first", PropertyListValue(std::string(largeText, 'a'))},
        {"second", PropertyListValue(std::string(largeText, 'b'))},
        {"third", PropertyListValue(std::string(largeText, 'c'))},
    };
    LogCapture log;
    EXPECT_FALSE(PropertyListFile::write(file, large));
    EXPECT_EQ(PropertyListFile::read(file).dictionary, old);
    const auto lines = log.matching(file.string());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines.front().message.find("読める上限の 16777216 バイトを超えます"), std::string::npos)
        << lines.front().message;
}

} // namespace PELLACOR_TEST_FILE
