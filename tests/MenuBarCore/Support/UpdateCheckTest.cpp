/*
 * Checks the update-check helpers against tables of inputs and expected results. The tables cover
 * validating and comparing version text, building the answer's address and the download page link,
 * and deciding a status from a fetch outcome and the running version. They also cover each
 * status's title and message, which network errors mean unreachable, and checking and parsing the
 * server's reply. Each table is walked in a loop whose streamed text names the failing input, so
 * one bad case does not hide the rest.
 */
#include "MenuBarCore/Support/UpdateCheck.h"

#include "MenuBarCore/Support/AppVersion.h"
#include "MenuBarCore/Support/ProductInfo.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::core;
using Outcome = UpdateCheck::FetchOutcome;
using Status = UpdateCheck::Status;

// The valid rows show the accepted shape: one to four dot-separated groups of one to four ASCII
// digits. So "0001.0002.0003.0004" passes, while "00001.2" (five digits) and "1.2.3.4.5" (five
// groups) do not. Spaces at either end, signs, letters, a trailing newline or non-ASCII characters
// give nothing rather than a trimmed or repaired text.
TEST(AppVersionTest, SanitizedGivesTheTextUnchangedOrNothing) {
    const std::vector<std::string> valid{
        "2", "1.4", "1.4.2", "0001.0002.0003.0004", "0", "9999.9999.9999.9999"};
    for (const auto& text : valid) {
        // A valid text comes back byte for byte, leading zeros included.
        EXPECT_EQ(AppVersion::sanitized(text), text) << text;
    }
    const std::vector<std::string> invalid{"",        "1.2.3.4.5", "12345", "1..2",  "1.2.",
                                           ".1",      " 1.2",      "1.2 ",  "v1.2",  "1.2a",
                                           "1.-2",    "1,2",       ".",     "１.２", "1.\xef\xbc\x92",
                                           "00001.2", "1.2.3.4.",  "1\n",   "+1.2",  "1.2.3.4.0"};
    for (const auto& text : invalid) {
        EXPECT_EQ(AppVersion::sanitized(text), std::nullopt) << text;
    }
    // The optional overload maps an absent text to nothing and checks a present one exactly as the
    // plain overload does.
    EXPECT_EQ(AppVersion::sanitized(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(AppVersion::sanitized(std::optional<std::string>("1.4")), "1.4");
}

// Comparison is numeric, group by group, with the shorter version padded with zero groups. So
// "1.10" beats "1.9" because 10 > 9, "1.2" equals "1.2.0", and "01.2" equals "1.2", so neither
// side of those pairs is newer. An unreadable text on either side, such as "1..2" or "x", gives
// false.
TEST(AppVersionTest, IsNewerPadsWithZeros) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const std::vector<Case> cases{
        {"1.10", "1.9", true},   {"1.9", "1.10", false}, {"1.2.1", "1.2", true},
        {"1.2", "1.2.1", false}, {"2", "1.9.9.9", true}, {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false}, {"01.2", "1.2", false}, {"1.2", "01.2", false},
        {"1.3", "01.2", true},   {"1.2", "1.2", false},  {"1..2", "1.0", false},
        {"1.0", "1..2", false},  {"2", "x", false},      {"0001.0002.0003.0005", "1.2.3.4", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppVersion::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
    // Leading zeros vanish once each group is read as a number: "0001.02.3" becomes 1, 2, 3.
    EXPECT_EQ(AppVersion::numbers("0001.02.3"), (std::vector<int>{1, 2, 3}));
}

TEST(UpdateCheckTest, AddressesOfTheAnswerAndTheDownloadPage) {
    EXPECT_EQ(UpdateCheck::url(""), std::nullopt);
    EXPECT_EQ(UpdateCheck::url("updates.example.test"), "https://updates.example.test/latest.json");
    // A space, a path, a query, user info, a name of dots, a trailing dot and a hyphen with a
    // newline are all refused rather than copied into the address.
    for (const char* bad : {"a b", "host/path", "host?q", "user@host", "..", "host.", "-\n"}) {
        EXPECT_EQ(UpdateCheck::url(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(UpdateCheck::path, "/latest.json");
    EXPECT_EQ(UpdateCheck::maxBodyBytes, 65536U);
    // Ties the built-in host to the address: a non-empty host must yield one, an empty host none.
    EXPECT_EQ(UpdateCheck::url(UpdateCheck::host).has_value(), !UpdateCheck::host.empty());

    // Only the exact tag "ja" gets the page without "/en". The loop shows that a region suffix,
    // upper case, an empty tag and no tag all fall back to the English path.
    const std::string japanese = UpdateCheck::downloadPageURL("ja");
    EXPECT_EQ(japanese.rfind("https://", 0), 0U);
    EXPECT_TRUE(japanese.ends_with("/pellacor/mac"));
    EXPECT_FALSE(japanese.ends_with("/en/pellacor/mac"));
    for (const auto& language :
         std::vector<std::optional<std::string>>{"ja-JP", "en", "JA", "", std::nullopt}) {
        const std::string page = UpdateCheck::downloadPageURL(language);
        EXPECT_EQ(page.rfind("https://", 0), 0U);
        EXPECT_TRUE(page.ends_with("/en/pellacor/mac")) << language.value_or("(nothing)");
    }
}

// The rows follow the order decide checks them in. An unreadable own version wins over any
// outcome, even a good remote "9.9". Next, unreachable gives unknown(false), and no answer or an
// unreadable remote version gives unknown(true). Only then are versions compared: newer gives
// updateAvailable(remote, current), and equal or older gives upToDate with the current text kept
// as given, so "01.1" stays "01.1".
TEST(UpdateCheckTest, DecideInOrder) {
    struct Case {
        Outcome outcome;
        std::optional<std::string> current;
        Status status;
    };
    const std::vector<Case> cases{
        {Outcome::unreachable(), std::nullopt, Status::ownVersionUnreadable()},
        {Outcome::version("9.9"), "1..2", Status::ownVersionUnreadable()},
        {Outcome::noAnswer(), "", Status::ownVersionUnreadable()},
        {Outcome::unreachable(), "1.1", Status::unknown(false)},
        {Outcome::noAnswer(), "1.1", Status::unknown(true)},
        {Outcome::version("1.x"), "1.1", Status::unknown(true)},
        {Outcome::version(""), "1.1", Status::unknown(true)},
        {Outcome::version("1.2"), "1.1", Status::updateAvailable("1.2", "1.1")},
        {Outcome::version("1.10"), "1.9", Status::updateAvailable("1.10", "1.9")},
        {Outcome::version("1.1"), "1.1", Status::upToDate("1.1")},
        {Outcome::version("1.1.0"), "01.1", Status::upToDate("01.1")},
        {Outcome::version("1.0"), "1.1", Status::upToDate("1.1")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateCheck::decide(c.outcome, c.current), c.status)
            << c.outcome.text << " / " << c.current.value_or("(nothing)");
    }
}

// The strings are compared exactly, so any wording change must be made here too. The three failure
// statuses share one title, and both unknown messages end with the same tail.
TEST(UpdateCheckTest, TitlesAndMessages) {
    EXPECT_EQ(ProductInfo::name, "Pellacor");
    const std::string tail =
        "確かめられなかっただけで、Pellacor の動きは何も変わっていません（この確認は、新しいバージョンが"
        "出ているかを見にいくだけです）。";
    struct Case {
        Status status;
        std::string title;
        std::string message;
    };
    const std::vector<Case> cases{
        {Status::upToDate("1.4"), "最新版をお使いです",
         "お使いの Pellacor はバージョン 1.4 "
         "です。これより新しいバージョンは出ていません。何もする必要はありません。"},
        {Status::updateAvailable("1.5", "1.4"), "新しいバージョンがあります",
         "新しいバージョン 1.5 が出ています（お使いのものは 1.4 "
         "です）。\n\n「ダウンロードのページを開く」を押すと、"
         "ブラウザでダウンロードのページが開きます。新しい Pellacor "
         "をダウンロードして、いまのものと同じ「アプ"
         "リケーション」"
         "フォルダに置き換えてください。\n\n振り分け・プロファイル・設定は、そのまま残ります。"},
        {Status::unknown(false), "確認できませんでした",
         "インターネットに接続できているかご確認のうえ、もう一度お試しください。\n\n" + tail},
        {Status::unknown(true), "確認できませんでした",
         "配布元から答えを受け取れませんでした。しばらくしてから、もう一度お試しください。\n\n" + tail},
        {Status::ownVersionUnreadable(), "確認できませんでした",
         "この Pellacor のバージョンを読み取れませんでした。アプリのファイルが壊れているかもしれません。\n\n"
         "「ダウンロードのページを開く」を押して、新しくダウンロードしたものに置き換えてください。振り分け・"
         "プロファイル・"
         "設定は、そのまま残ります。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateCheck::title(c.status), c.title);
        EXPECT_EQ(UpdateCheck::message(c.status), c.message);
    }
}

// The program's name stands apart from the Japanese around it, as in every
// other text of the program ("Pellacor のヘルプ"): a space on either side,
// unless a line begins or ends there or a Japanese mark stands before it.
TEST(UpdateCheckTest, TheProgramsNameStandsApartInEveryMessage) {
    const std::string name(ProductInfo::name);
    for (const auto& status :
         {Status::upToDate("1.4"), Status::updateAvailable("1.5", "1.4"), Status::unknown(false),
          Status::unknown(true), Status::ownVersionUnreadable()}) {
        const std::string message = UpdateCheck::message(status);
        for (auto at = message.find(name); at != std::string::npos; at = message.find(name, at + 1)) {
            const std::string_view head(message.data(), at);
            // The three marks are multi-byte UTF-8 literals, and ends_with compares bytes, so each
            // matches only when the whole mark sits right before the name.
            const bool before = head.empty() || head.ends_with(' ') || head.ends_with('\n') ||
                                head.ends_with("、") || head.ends_with("。") || head.ends_with("「");
            const std::size_t end = at + name.size();
            const bool after = end == message.size() || message[end] == ' ' || message[end] == '\n';
            // On failure, prints from up to 12 bytes before the name to 12 bytes after it, so the
            // offending neighbour shows.
            EXPECT_TRUE(before && after) << message.substr(at > 12 ? at - 12 : 0, name.size() + 24);
        }
    }
}

// The listed codes count as unreachable only under the URL-loading domain. Cancellation, a
// secure-connection failure, a bad response, a lost connection, an unsupported address and an
// unknown code do not count, even under URL loading.
TEST(UpdateCheckTest, OnlyTheConnectionFailuresAreUnreachable) {
    using Code = NetworkError::Code;
    using Domain = NetworkError::Domain;
    for (Code code :
         {Code::notConnectedToInternet, Code::cannotFindHost, Code::cannotConnectToHost, Code::timedOut,
          Code::dnsLookupFailed, Code::internationalRoamingOff, Code::dataNotAllowed, Code::callIsActive}) {
        EXPECT_TRUE(UpdateCheck::isUnreachable({Domain::urlLoading, code, {}})) << static_cast<int>(code);
        EXPECT_FALSE(UpdateCheck::isUnreachable({Domain::other, code, {}})) << static_cast<int>(code);
    }
    for (Code code : {Code::cancelled, Code::secureConnectionFailed, Code::badServerResponse,
                      Code::networkConnectionLost, Code::unsupportedURL, Code::unknown}) {
        EXPECT_FALSE(UpdateCheck::isUnreachable({Domain::urlLoading, code, {}})) << static_cast<int>(code);
    }
}

TEST(UpdateCheckTest, ResponseCheckAndParse) {
    const std::string answer = R"({"version":"1.4.2","notes":"x"})";
    std::string exact = R"({"version":"1.2","pad":")";
    // Pads to exactly the limit. With maxBodyBytes 65536 and a 24-byte prefix, 65536 - 24 - 2 =
    // 65510 letters go before the closing two bytes, 65536 in all.
    exact += std::string(UpdateCheck::maxBodyBytes - exact.size() - 2, 'a') + "\"}";
    ASSERT_EQ(exact.size(), UpdateCheck::maxBodyBytes);
    std::string over = exact;
    // Inserting before the closing quote and brace keeps the JSON valid but makes it 65537 bytes,
    // so only the size differs from exact.
    over.insert(over.end() - 2, 'a');

    struct Case {
        std::optional<std::string> type;
        std::string body;
        bool looks;
        std::optional<std::string> parsed;
    };
    // looks accepts application/json after trimming spaces and tabs, ignoring case and parameters;
    // a "+x" suffix passes, a leading newline does not. It also needs a non-empty body within the
    // limit that is a JSON object with a "version" key, whatever that key's value. parse ignores
    // type and size and yields the version only when it is a string that passes the version check.
    // Invalid UTF-8 or a trailing NUL fails both.
    const std::vector<Case> cases{
        {"application/json", answer, true, "1.4.2"},
        {" \tApplication/JSON; charset=utf-8 \t", answer, true, "1.4.2"},
        {"application/json+x", answer, true, "1.4.2"},
        {"\napplication/json", answer, false, "1.4.2"},
        {"text/json", answer, false, "1.4.2"},
        {"text/plain", answer, false, "1.4.2"},
        {std::nullopt, answer, false, "1.4.2"},
        {"", answer, false, "1.4.2"},
        {"application/json", "", false, std::nullopt},
        {"application/json", exact, true, "1.2"},
        {"application/json", over, false, "1.2"},
        {"application/json", R"({"version":1.2})", true, std::nullopt},
        {"application/json", R"({"version":null})", true, std::nullopt},
        {"application/json", R"({"version":"1..2"})", true, std::nullopt},
        {"application/json", R"({"version":["1.2"]})", true, std::nullopt},
        {"application/json", R"({})", false, std::nullopt},
        {"application/json", R"({"Version":"1.2"})", false, std::nullopt},
        {"application/json", R"(["1.2"])", false, std::nullopt},
        {"application/json", R"([{"version":"1.2"}])", false, std::nullopt},
        {"application/json", R"("1.2")", false, std::nullopt},
        {"application/json", "12", false, std::nullopt},
        {"application/json", "true", false, std::nullopt},
        {"application/json", "null", false, std::nullopt},
        {"application/json", R"({"version":"1.2")", false, std::nullopt},
        {"application/json", "{\"version\":\"1.2\",\"x\":\"\xff\"}", false, std::nullopt},
        {"application/json", std::string("{\"version\":\"1.2\"}\0", 18), false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateCheck::looksLikeUpdateResponse(c.type, c.body), c.looks)
            << c.type.value_or("(nothing)") << " " << c.body.substr(0, 40);
        // The over-size body still parses to "1.2": the size limit belongs to the response check,
        // not to parse.
        EXPECT_EQ(UpdateCheck::parse(c.body), c.parsed) << c.body.substr(0, 40);
    }
}

} // namespace PELLACOR_TEST_FILE
