/*
 * Checks the JSON layer: strict whole-number decoding, booleans kept apart from numbers, optional
 * members, malformed text, where parsing stopped and why, and how coding paths print. Failures
 * come back as values carrying a `DecodeError` kind or a `JsonSyntaxError`, never as exceptions.
 * Decoding goes either straight from text or from a parsed object member, with the member's path
 * kept in the error.
 */
#include "MenuBarCore/Support/JsonCoding.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::core;

// "2.0" decodes to 2. Fractions, huge exponents and anything above `INT64_MAX` are
// `dataCorrupted`, strings and booleans are `typeMismatch`, and null is `valueNotFound`. The kind
// in a row is read only when that row expects failure.
TEST(JsonCodingTest, WholeNumbersAreStrict) {
    using K = DecodeError::Kind;
    struct Case {
        const char* json;
        std::optional<std::int64_t> value;
        K kind;
    };
    const std::vector<Case> cases{
        {"1", 1, K::dataCorrupted},
        {"-7", -7, K::dataCorrupted},
        {"2.0", 2, K::dataCorrupted},
        {"9223372036854775807", INT64_MAX, K::dataCorrupted},
        {"9223372036854775808", std::nullopt, K::dataCorrupted},
        {"1.5", std::nullopt, K::dataCorrupted},
        {"1e300", std::nullopt, K::dataCorrupted},
        {"\"1\"", std::nullopt, K::typeMismatch},
        {"true", std::nullopt, K::typeMismatch},
        {"null", std::nullopt, K::valueNotFound},
    };
    for (const auto& c : cases) {
        auto result = decodeJsonText<std::int64_t>(c.json);
        if (c.value) {
            ASSERT_TRUE(result) << c.json;
            EXPECT_EQ(*result, *c.value) << c.json;
        } else {
            ASSERT_FALSE(result) << c.json;
            EXPECT_EQ(result.error().kind, c.kind) << c.json;
        }
    }
}

TEST(JsonCodingTest, BooleansAreNotNumbers) {
    EXPECT_EQ(decodeJsonText<bool>("false").value(), false);
    EXPECT_EQ(decodeJsonText<bool>("1").error().kind, DecodeError::Kind::typeMismatch);
    EXPECT_EQ(decodeJsonText<bool>("\"true\"").error().kind, DecodeError::Kind::typeMismatch);
}

// A missing member and a null member both decode as absent. A member of the wrong type is still an
// error, and the error's coding path names that member.
TEST(JsonCodingTest, OptionalMembersReadMissingAndNullAsAbsent) {
    auto object = *parseJson(R"({"present": "x", "null": null, "wrong": 3})");
    EXPECT_EQ(decodeOptionalMember<std::string>(object, "present", {}).value(),
              std::optional<std::string>("x"));
    EXPECT_EQ(decodeOptionalMember<std::string>(object, "null", {}).value(), std::nullopt);
    EXPECT_EQ(decodeOptionalMember<std::string>(object, "missing", {}).value(), std::nullopt);
    auto wrong = decodeOptionalMember<std::string>(object, "wrong", {});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind, DecodeError::Kind::typeMismatch);
    EXPECT_EQ(wrong.error().codingPath, "wrong");
}

// The `s` suffix keeps the embedded NULs in each `std::string`, so the parser sees the whole
// length and not just the text before the first NUL.
TEST(JsonCodingTest, MalformedTextIsAnErrorNotAnException) {
    using namespace std::string_literals;
    // A NUL ends no text: what comes after it counts as after any other byte.
    for (const std::string& text : {""s, "{"s, "[1,]"s, "{\"a\" 1}"s, "nul"s, "\"\xff\""s, "{} {}"s,
                                    "{\"a\": 1}\0garbage{"s, "{\"a\": 1}\0"s, "[1,\0 2]"s, "\"a\0b\""s}) {
        auto result = parseJson(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().kind, DecodeError::Kind::dataCorrupted);
    }
}

// The one reader of JSON text says where it stopped and why, so that a file
// a person wrote can be mended; a NUL is refused where it stands.
TEST(JsonCodingTest, TextThatIsNotJsonSaysWhereReadingStopped) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t offset;
        const char* reason; // the beginning of the reason
    };
    // In the first row the NUL sits right after the 8-byte object, so the offset is 8; in "[1,\0
    // 2]" it is at index 3. In "{} {}" reading stops at the second brace, offset 3.
    const std::vector<Case> cases{
        {"{\"a\": 1}\0garbage{"s, 8, "a NUL byte (U+0000)"},
        {"[1,\0 2]"s, 3, "a NUL byte (U+0000)"},
        {"[1,]", 3, "syntax error while parsing value - unexpected ']'"},
        {"{} {}", 3, "syntax error while parsing value - unexpected '{'; expected end of input"},
        {"", 0, "syntax error while parsing value - unexpected end of input"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseJsonText(c.text);
        const auto* error = std::get_if<JsonSyntaxError>(&parsed);
        ASSERT_NE(error, nullptr) << ::testing::PrintToString(c.text);
        EXPECT_EQ(error->offset, c.offset) << ::testing::PrintToString(c.text);
        EXPECT_TRUE(error->reason.starts_with(c.reason)) << error->reason;
    }
    // On success the variant holds the parsed `Json`, with nested arrays and mixed element types
    // intact.
    const auto parsed = parseJsonText(R"({"a": [1, "x"]})");
    ASSERT_TRUE(std::holds_alternative<Json>(parsed));
    EXPECT_EQ(std::get<Json>(parsed), (Json{{"a", {1, "x"}}}));
}

// The root prints as empty, indices print in brackets, and plain names print with dots. Names
// containing dots, and the empty name, print quoted in brackets, so each path stays readable and
// unambiguous.
TEST(JsonCodingTest, CodingPathsReadLikeTheDocument) {
    CodingPath root;
    EXPECT_EQ(root.text(), "");
    EXPECT_EQ(root.member("profiles").element(2).member("sections").member("com.example.app").text(),
              "profiles[2].sections[\"com.example.app\"]");
    EXPECT_EQ(root.element(0).member("id").text(), "[0].id");
    EXPECT_EQ(root.member("").text(), "[\"\"]");
}

} // namespace PELLACOR_TEST_FILE
