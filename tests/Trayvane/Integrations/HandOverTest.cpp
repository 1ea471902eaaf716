/*
 * Tests how HandOver::conclude turns the URLs handed over and the InstanceClient::Result they got
 * back into an optional exit status plus lines on an error stream, and how HandOver::shown renders
 * a URL for a terminal. The `conclude` helper captures the stream, and `judged` builds a reply
 * that carries only per-URL verdicts. Those verdicts pair with the URLs by position. Cases cover
 * verdicts that did not run, spelling hints for profile names, silent success, too many URLs,
 * failures to reach the running program, and the escaping and cutting of shown URLs.
 */
#include "Trayvane/Integrations/HandOver.h"

#include "MenuBarCore/Integrations/IntentProblem.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::HandOver;
using app::InstanceClient;
using core::ExternalCommand;
using core::InstanceReply;
using core::UrlVerdict;
using Outcome = UrlVerdict::Outcome;

namespace {

// Every conclude call passes this path, and it appears word for word in the "stranger" message, so
// the expected text in the reachability test depends on it.
const std::filesystem::path socket = "/run/user/1000/pellacor/instance.sock";

// Pairs the status HandOver::conclude returned, which is empty in the noInstance and stranger
// cases, with everything it wrote to its stream.
struct Concluded {
    std::optional<int> status;
    std::string said;
};

// A fresh ostringstream per call means `said` holds only that call's lines, never text left over
// from an earlier case.
Concluded conclude(const std::vector<std::string>& urls, const InstanceClient::Result& result) {
    std::ostringstream err;
    const auto status = HandOver::conclude(socket, urls, result, err);
    return {status, err.str()};
}

// Only `urls` is set, so the reply stands for a program that judged each URL; verdict i belongs to
// URL i.
InstanceReply judged(std::vector<UrlVerdict> verdicts) {
    InstanceReply reply;
    reply.urls = std::move(verdicts);
    return reply;
}

// Six URLs and six verdicts: the first verdict is done and prints nothing, and each of the other
// five prints one line in URL order. Any one of those lines is enough to make the status failed.
TEST(HandOverTest, AURLThatDidNotRunEndsWithOneAndItsReason) {
    const std::vector<std::string> urls = {"pellacor://collapse",
                                           "pellacor://bogus",
                                           "pellacor://reveal?all=maybe",
                                           "http://example.com",
                                           "pellacor://profile?name=Travel",
                                           "pellacor://resume"};
    const auto told = conclude(urls, judged({{Outcome::done, std::nullopt},
                                             UrlVerdict::refused(ExternalCommand::Rejection::unknownCommand),
                                             UrlVerdict::refused(ExternalCommand::Rejection::badValue),
                                             UrlVerdict::refused(ExternalCommand::Rejection::wrongScheme),
                                             {Outcome::noProfile, std::nullopt},
                                             {Outcome::resumeNeedsUser, std::nullopt}}));
    EXPECT_EQ(told.status, HandOver::failed);
    EXPECT_EQ(told.said,
              "pellacor: pellacor://bogus を受け付けませんでした（知らない命令）\n"
              "pellacor: pellacor://reveal?all=maybe を受け付けませんでした（知らない値）\n"
              "pellacor: http://example.com を受け付けませんでした（先頭が違う）\n"
              "pellacor: pellacor://profile?name=Travel：その名前のプロファイルはありません\n"
              "pellacor: pellacor://resume：" +
                  std::string(core::IntentProblem::message(core::IntentProblem::Case::resumeNeedsUser)) +
                  "\n");

    // A single non-done verdict, here unavailable, fails the hand-over on its own.
    const auto ending = conclude({"pellacor://pause"}, judged({{Outcome::unavailable, std::nullopt}}));
    EXPECT_EQ(ending.status, HandOver::failed);
    EXPECT_EQ(ending.said, "pellacor: pellacor://pause：Pellacor が終わる途中なので、動かしませんでした\n");
}

// A profile's name typed as it reads with what a URL cannot carry in it as
// it is: a blank makes the URL one the grammar cannot read, an "&" ends the
// name before the rest of it, a "#" begins what a URL leaves aside, a lone
// "%" is no escape. The refusal, or the profile not found, says how to write
// it; a name written right, or other parameters after it, get no such word.
TEST(HandOverTest, ANameTypedWithWhatAURLCannotCarryIsToldHowToWriteIt) {
    using Rejection = ExternalCommand::Rejection;
    // Each case pairs a URL with the verdict it got and the exact text expected. Hints list only
    // the characters present: "A&B 旅行" has a blank and "&", so it gets %20 and %26, while "A&B旅行"
    // gets only %26. An upper-case "NAME" key still gets hints, but the blank in "re veal" gets
    // none because it is not in a name.
    const struct Case {
        const char* url;
        UrlVerdict verdict;
        const char* said;
    } cases[] = {
        {"pellacor://profile?name=A&B 旅行", UrlVerdict::refused(Rejection::unknownCommand),
         "pellacor: pellacor://profile?name=A&B 旅行 を受け付けませんでした（知らない命令）。"
         "名前の空白は %20、「&」は %26 と書いてください\n"},
        {"pellacor://profile?name=A&B旅行",
         {Outcome::noProfile, std::nullopt},
         "pellacor: pellacor://profile?name=A&B旅行：その名前のプロファイルはありません。"
         "名前の「&」は %26 と書いてください\n"},
        {"pellacor://profile?NAME=No.1 #2&3", UrlVerdict::refused(Rejection::unknownCommand),
         "pellacor: pellacor://profile?NAME=No.1 #2&3 を受け付けませんでした（知らない命令）。"
         "名前の空白は %20、「&」は %26、「#」は %23 と書いてください\n"},
        {"pellacor://profile?name=100%", UrlVerdict::refused(Rejection::unknownCommand),
         "pellacor: pellacor://profile?name=100% を受け付けませんでした（知らない命令）。"
         "名前の「%」は %25 と書いてください\n"},
        {"pellacor://profile?name=A%26B%20%E6%97%85%E8%A1%8C",
         {Outcome::noProfile, std::nullopt},
         "pellacor: "
         "pellacor://profile?name=A%26B%20%E6%97%85%E8%A1%8C：その名前のプロファイルはありません\n"},
        {"pellacor://profile?name=Travel&from=menu",
         {Outcome::noProfile, std::nullopt},
         "pellacor: pellacor://profile?name=Travel&from=menu：その名前のプロファイルはありません\n"},
        {"pellacor://re veal", UrlVerdict::refused(Rejection::unknownCommand),
         "pellacor: pellacor://re veal を受け付けませんでした（知らない命令）\n"},
    };
    // SCOPED_TRACE labels any failure with the URL of the case that produced it.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.url);
        const auto told = conclude({each.url}, judged({each.verdict}));
        EXPECT_EQ(told.status, HandOver::failed);
        EXPECT_EQ(told.said, each.said);
    }
}

TEST(HandOverTest, URLsThatRanOrWaitForStartUpEndWithZeroInSilence) {
    // All three cases must end in succeeded with nothing written. This includes a reply without
    // verdicts and a hand-over of no URLs at all.
    const std::vector<Concluded> quiet = {
        conclude({"pellacor://collapse", "pellacor://pause"},
                 judged({{Outcome::done, std::nullopt}, {Outcome::waiting, std::nullopt}})),
        // A program that tells no verdicts took them in, which is all it says.
        conclude({"pellacor://bogus"}, InstanceReply::done()),
        // Asked to show itself again.
        conclude({}, InstanceReply::done()),
    };
    for (const auto& told : quiet) {
        EXPECT_EQ(told.status, HandOver::succeeded);
        EXPECT_EQ(told.said, "");
    }
    // More than one delivery runs: those past it did not run, which fails the hand-over.
    const auto over = conclude(std::vector<std::string>(7, "pellacor://collapse"),
                               judged(std::vector<UrlVerdict>(5, {Outcome::done, std::nullopt})));
    // Seven URLs but only five verdicts: URLs six and seven got none. The message therefore counts
    // from 5 + 1 = 6 and names 7 − 5 = 2 URLs.
    EXPECT_EQ(over.status, HandOver::failed);
    EXPECT_EQ(over.said,
              "pellacor: 一度に渡せる数を超えたので、6 本目から後の 2 本の URL は動かしませんでした\n");
}

// noInstance and stranger leave the status empty rather than ending the process; noInstance says
// nothing, and stranger names the socket. Every other failure, and a reply of refusal or failure,
// ends in failed with one line.
TEST(HandOverTest, AProgramThatCannotBeReachedIsToldAndNoneListeningIsNoEnd) {
    struct Case {
        InstanceClient::Result result;
        std::optional<int> status;
        std::string said;
    };
    const std::vector<Case> cases = {
        {InstanceClient::Failure::noInstance, std::nullopt, ""},
        {InstanceClient::Failure::stranger, std::nullopt,
         "pellacor: /run/user/1000/pellacor/instance.sock "
         "はほかの利用者のものなので、何も渡しませんでした\n"},
        {InstanceClient::Failure::busy, HandOver::failed,
         "pellacor: 動いている Pellacor がほかのつなぎでふさがったまま 10 "
         "秒たったので、何も渡せませんでした\n"},
        {InstanceClient::Failure::timedOut, HandOver::failed,
         "pellacor: 動いている Pellacor が 5 "
         "秒のうちに答えませんでした。渡したものが動いたかどうかはわかりません\n"},
        {InstanceClient::Failure::broken, HandOver::failed,
         "pellacor: 動いている Pellacor "
         "がつなぎを途中で切りました。渡したものが動いたかどうかはわかりません\n"},
        {InstanceReply::refusal(), HandOver::failed,
         "pellacor: 動いている Pellacor が、渡した知らせを読めませんでした\n"},
        {InstanceReply::failed(core::IntentProblem::Case::notReady), HandOver::failed,
         "pellacor: " + std::string(core::IntentProblem::message(core::IntentProblem::Case::notReady)) +
             "\n"},
    };
    for (const auto& c : cases) {
        const auto told = conclude({"pellacor://collapse"}, c.result);
        // Printing the expected text with a status mismatch shows which case failed, since the
        // loop has no trace.
        EXPECT_EQ(told.status, c.status) << c.said;
        EXPECT_EQ(told.said, c.said);
    }
}

// Valid UTF-8 passes through unchanged. Control bytes such as ESC, LF and DEL, and bytes that do
// not form valid UTF-8, become \xHH in upper-case hex.
TEST(HandOverTest, AURLIsShownWithoutWhatWouldUpsetATerminal) {
    EXPECT_EQ(HandOver::shown("pellacor://profile?name=ふだん"), "pellacor://profile?name=ふだん");
    EXPECT_EQ(HandOver::shown("pellacor://a\x1b[2Jb\n\x7f"), "pellacor://a\\x1B[2Jb\\x0A\\x7F");
    EXPECT_EQ(HandOver::shown("pellacor://profile?name=\xff\xe3\x81"),
              "pellacor://profile?name=\\xFF\\xE3\\x81");
    const auto longer = HandOver::shown("pellacor://reveal?pad=" + std::string(3000, 'x'));
    EXPECT_EQ(longer, "pellacor://reveal?pad=" + std::string(HandOver::shownLimit - 22, 'x') + "…");
    // Cut between characters, never inside one.
    const auto wide = HandOver::shown(std::string(HandOver::shownLimit - 1, 'x') + "ふふ");
    // The limit counts characters, not bytes: shownLimit − 1 'x' plus one 3-byte "ふ" is shownLimit
    // characters, so only the second "ふ" is dropped.
    EXPECT_EQ(wide, std::string(HandOver::shownLimit - 1, 'x') + "ふ…");
}

} // namespace

} // namespace PELLACOR_TEST_FILE
