/*
 * Tests the single-line messages that pass between a running instance and another process.
 * MessageFrame gathers received chunks into one newline-ended message under a byte limit.
 * InstanceRequest and InstanceReply encode to one line, and decoding that line gives back an equal
 * value; lines that break a shape rule are refused. Profile queries, URL lists and profile lists
 * are cut or refused so the encoded line stays under each type's sizeLimit. IntentProblem supplies
 * the user-facing texts and the wire names of its cases.
 */
#include "MenuBarCore/Integrations/ExternalCommand.h"
#include "MenuBarCore/Integrations/InstanceReply.h"
#include "MenuBarCore/Integrations/InstanceRequest.h"
#include "MenuBarCore/Integrations/IntentProblem.h"
#include "MenuBarCore/Integrations/MessageFrame.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::core;
using State = MessageFrame::State;
using Mode = InstanceRequest::Profiles::Mode;

namespace {

// Two fixed profile ids shared by the tests; parse returns an optional, which these valid literals
// always fill.
const Uuid work = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid home = *Uuid::parse("0B7A3C4D-1111-4222-8333-944455556666");

// With a limit of 10 the newline counts. Nine bytes plus the newline is exactly 10 and completes;
// ten bytes plus the newline is 11 and is too large. Ten bytes with no newline yet are also too
// large, since the newline could only push them further over.
TEST(MessageFrameTest, OneLineUpToTheLimitWithItsNewline) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        State state;
        std::string message;
    };
    const std::string nine(9, 'a');
    const std::vector<Case> cases = {
        {"split over chunks", {"ab", "c", "d\n"}, State::complete, "abcd"},
        {"exactly the limit", {nine + "\n"}, State::complete, nine},
        {"one byte over", {nine + "a\n"}, State::tooLarge, ""},
        {"over before any newline", {nine, "a"}, State::tooLarge, ""},
        {"only the first line", {"one\ntwo\n", "three"}, State::complete, "one"},
        {"no newline yet", {"abc"}, State::incomplete, "abc"},
        {"an empty line", {"\n"}, State::complete, ""},
    };
    for (const auto& c : cases) {
        // A fresh frame for each case, because a frame keeps its state across appends.
        MessageFrame frame(10);
        for (const auto& chunk : c.chunks) {
            frame.append(chunk);
        }
        EXPECT_EQ(frame.state(), c.state) << c.name;
        // While incomplete, message() gives the bytes gathered so far; once too large, it gives
        // nothing.
        EXPECT_EQ(frame.message(), c.message) << c.name;
    }
}

TEST(InstanceRequestTest, EveryRequestComesBackAsItWasSent) {
    // Fullwidth letters, quotes and a newline check that escaping keeps the encoded line to a
    // single line.
    auto matching = InstanceRequest::Profiles{Mode::matching, "Ｗｏｒｋ \"and\"\nmore", {}};
    const std::vector<InstanceRequest> requests = {
        InstanceRequest::open({"pellacor://reveal?all=1", "pellacor://collapse"}),
        InstanceRequest::open({}),
        InstanceRequest::run(ExternalCommand::Case::reveal, true),
        InstanceRequest::run(ExternalCommand::Case::reveal, false),
        InstanceRequest::run(ExternalCommand::Case::resume),
        InstanceRequest::run(ExternalCommand::Case::switchProfile, false, work),
        *InstanceRequest::profiles({Mode::suggested, {}, {}}),
        *InstanceRequest::profiles(matching),
        *InstanceRequest::profiles({Mode::identifiers, {}, {work, home}}),
    };
    for (const auto& request : requests) {
        const auto line = request.encoded();
        // The frame ends a message at the first newline, so a raw newline inside the line would
        // split the request.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(InstanceRequest::decode(line), request) << line;
    }
}

TEST(InstanceRequestTest, WhatIsNotARequestIsRefused) {
    // Among the refusals: open needs a list of strings only, together with a non-negative received
    // count. run needs a known action and a boolean all. switchProfile needs a profile id that
    // parses as a UUID, so a name is refused. A matching query needs its text, and identifiers
    // must all parse.
    const std::vector<std::string> lines = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"open": "pellacor://reveal", "received": 1})",
        R"({"open": ["pellacor://reveal", 3], "received": 2})",
        R"({"open": ["pellacor://reveal"]})",
        R"({"open": ["pellacor://reveal"], "received": -1})",
        R"({"run": "explode"})",
        R"({"run": "reveal", "all": "yes"})",
        R"({"run": "switchProfile"})",
        R"({"run": "switchProfile", "profile": "Work"})",
        R"({"profiles": "everything"})",
        R"({"profiles": "matching"})",
        R"({"profiles": "identifiers", "ids": ["nope"]})",
    };
    for (const auto& line : lines) {
        EXPECT_FALSE(InstanceRequest::decode(line).has_value()) << line;
    }
    // The JSON reader stops at a NUL, which would make the part before it a
    // whole request and what follows ignored junk.
    using namespace std::string_literals;
    for (const auto& line : {"{\"run\":\"collapse\"}\0junk"s, "{\"run\":\"collapse\"}\0"s,
                             "{\"open\":[\"pellacor://pause\0\"],\"received\":1}"s}) {
        EXPECT_FALSE(InstanceRequest::decode(line).has_value()) << line;
    }
    // Replies obey the same rule: a NUL inside a line makes the whole line fail.
    EXPECT_FALSE(InstanceReply::decode("{\"ok\":true}\0{\"ok\":false}"s).has_value());
}

TEST(InstanceRequestTest, ALineThatIsARequestComesBackAsItSays) {
    // What decodes encodes to a line that decodes to the same request; a flag
    // the action does not have is not taken, as it would not come back.
    const std::vector<std::pair<std::string, InstanceRequest>> lines = {
        {R"({"run": "collapse", "all": true})", InstanceRequest::run(ExternalCommand::Case::collapse)},
        {R"({"run": "pause", "all": "yes"})", InstanceRequest::run(ExternalCommand::Case::pause)},
        {R"({"run": "reveal", "all": true})", InstanceRequest::run(ExternalCommand::Case::reveal, true)},
    };
    for (const auto& [line, request] : lines) {
        const auto decoded = InstanceRequest::decode(line);
        EXPECT_EQ(decoded, request) << line;
        // The assertion comes before the dereference below, so an empty result stops the case
        // there.
        ASSERT_TRUE(decoded) << line;
        EXPECT_EQ(InstanceRequest::decode(decoded->encoded()), decoded) << line;
    }
}

TEST(InstanceRequestTest, AProfileQueryIsMadeOnlyWhenItFitsInOneMessage) {
    struct Case {
        const char* name;
        InstanceRequest::Profiles query;
        bool fits;
    };
    const auto ids = [](std::size_t count) { return std::vector<Uuid>(count, work); };
    // About 65000 bytes of text fit and 70000 do not, so the limit lies between the two once the
    // JSON overhead is added. 30000 non-UTF-8 bytes become 90000 bytes and are refused. Each id is
    // a 36-character UUID plus quotes and a comma, about 39 bytes: 1000 ids come to about 39000
    // and fit, while 2000 come to about 78000 and do not.
    const std::vector<Case> cases = {
        {"a text just within", {Mode::matching, std::string(65000, 'a'), {}}, true},
        {"a text over the limit", {Mode::matching, std::string(70000, 'a'), {}}, false},
        // Each byte that is not UTF-8 goes out as U+FFFD, three bytes.
        {"bytes that grow on the way", {Mode::matching, std::string(30000, '\xff'), {}}, false},
        {"ids within", {Mode::identifiers, {}, ids(1000)}, true},
        {"too many ids", {Mode::identifiers, {}, ids(2000)}, false},
    };
    for (const auto& c : cases) {
        const auto request = InstanceRequest::profiles(c.query);
        EXPECT_EQ(request.has_value(), c.fits) << c.name;
        if (request) {
            // Strictly below the limit, so the line plus its newline still fits a frame of that
            // size.
            EXPECT_LT(request->encoded().size(), InstanceRequest::sizeLimit) << c.name;
            EXPECT_EQ(InstanceRequest::decode(request->encoded()), request) << c.name;
        }
    }
}

TEST(InstanceRequestTest, TheURLsOfAHugeDeliveryAreCutToOneMessageAndStillCounted) {
    // A hundred URLs far over the grammar's limit: only what fits goes, each cut
    // so the grammar still refuses it as too long, and the count stays whole.
    std::vector<std::string> urls(100, "pellacor://reveal?pad=" + std::string(10000, 'x'));
    // A short first URL survives whole. The following URLs are cut, but each cut stays over the
    // grammar's own limit, so it is still refused as tooLong and never turns into a shorter valid
    // command.
    urls[0] = "pellacor://collapse";
    const auto request = InstanceRequest::open(urls);
    const auto line = request.encoded();
    EXPECT_LT(line.size(), InstanceRequest::sizeLimit);
    const auto decoded = InstanceRequest::decode(line);
    ASSERT_TRUE(decoded);
    const auto& open = std::get<InstanceRequest::Open>(decoded->value());
    // received keeps the number handed in, even though fewer URLs are carried.
    EXPECT_EQ(open.received, 100U);
    ASSERT_GE(open.urls.size(), 5U);
    EXPECT_LT(open.urls.size(), 100U);
    EXPECT_EQ(open.urls[0], "pellacor://collapse");
    EXPECT_EQ(ExternalCommand::parse(open.urls[1]).rejection(), ExternalCommand::Rejection::tooLong);
}

TEST(InstanceRequestTest, AHandedOverURLIsJudgedAsTheProcessThatWasGivenItWouldJudgeIt) {
    // What the running program makes of a URL it was handed is what a
    // program given the URL itself makes of it: bytes that are not UTF-8 are
    // refused by both, never read as U+FFFD and run.
    const std::vector<std::string> urls = {
        "pellacor://profile?name=\xff\xfe",
        "pellacor://profile?name=Work\xc3",
        "pellacor://profile?name=\xed\xa0\x80",
        "pellacor://profile?name=\xc0\xaf",
        "pellacor://reve\x80\x61l",
        "pellacor://\xe3\x81/reveal",
        "pellacor://reveal?all=1\xff",
        "pellacor://profile?name=\xe3\x81\xb5\xe3\x81\xa0\xe3\x82\x93",
        "pellacor://profile?name=%FF",
        "pellacor://reveal?all=1",
        "http://\xff",
    };
    // The URLs make a round trip through encode and decode. Each carried URL must then parse to
    // the same result as the original, accepted or refused.
    const auto decoded = InstanceRequest::decode(InstanceRequest::open(urls).encoded());
    ASSERT_TRUE(decoded);
    const auto& carried = std::get<InstanceRequest::Open>(decoded->value()).urls;
    ASSERT_EQ(carried.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(ExternalCommand::parse(carried[i]), ExternalCommand::parse(urls[i]))
            << i << ": " << carried[i];
    }
    EXPECT_EQ(ExternalCommand::parse(carried[0]).rejection(), ExternalCommand::Rejection::unknownCommand);
    // Text that is UTF-8 goes as it reads.
    EXPECT_EQ(carried[7], urls[7]);
    EXPECT_EQ(carried[9], urls[9]);
}

TEST(InstanceReplyTest, TheVerdictsOnHandedOverURLsComeBackAndAnOldReplyHasNone) {
    InstanceReply judged;
    // One verdict per outcome; only the refused verdict carries a rejection.
    judged.urls = std::vector<UrlVerdict>{
        {UrlVerdict::Outcome::done, std::nullopt},
        UrlVerdict::refused(ExternalCommand::Rejection::badValue),
        {UrlVerdict::Outcome::waiting, std::nullopt},
        {UrlVerdict::Outcome::noProfile, std::nullopt},
        {UrlVerdict::Outcome::unavailable, std::nullopt},
        {UrlVerdict::Outcome::resumeNeedsUser, std::nullopt},
    };
    const auto line = judged.encoded();
    EXPECT_EQ(InstanceReply::decode(line), judged) << line;
    // Taken in, whatever became of the URLs: a process that knows no verdicts
    // reads it as done.
    EXPECT_NE(line.find(R"("ok":true)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("rejection":"知らない値")"), std::string::npos) << line;
    // From a program that does not tell.
    EXPECT_EQ(InstanceReply::decode(R"({"ok": true})")->urls, std::nullopt);
    // Refused here: urls that is not a list, entries that are not objects, an unknown outcome,
    // rejected without a known rejection, and a rejection attached to done.
    for (const std::string bad : {
             R"({"ok": true, "urls": "done"})",
             R"({"ok": true, "urls": [{"outcome": "exploded"}]})",
             R"({"ok": true, "urls": [{"outcome": "rejected"}]})",
             R"({"ok": true, "urls": [{"outcome": "rejected", "rejection": "bored"}]})",
             R"({"ok": true, "urls": [{"outcome": "done", "rejection": "長すぎる"}]})",
             R"({"ok": true, "urls": ["done"]})",
         }) {
        EXPECT_FALSE(InstanceReply::decode(bad).has_value()) << bad;
    }
}

TEST(InstanceReplyTest, RepliesComeBackAndNonsenseIsRefused) {
    InstanceReply listed;
    listed.profiles = std::vector<ProfileEntity>{{work, "Work"}, {home, "自宅"}};
    listed.activeProfile = home;
    const std::vector<InstanceReply> replies = {
        InstanceReply::done(), InstanceReply::failed(IntentProblem::Case::resumeNeedsUser),
        InstanceReply::refusal(), InstanceReply::turnedAway(), listed};
    for (const auto& reply : replies) {
        EXPECT_EQ(InstanceReply::decode(reply.encoded()), reply) << reply.encoded();
    }
    // A failure needs a known problem, a success may carry none, an empty object has no verdict at
    // all, and profile ids must parse as UUIDs.
    for (const std::string line :
         {R"({})", R"({"ok": true, "problem": "notReady"})", R"({"ok": false, "problem": "tired"})",
          R"({"ok": false})", R"({"ok": true, "profiles": [{"id": "x", "name": "a"}]})"}) {
        EXPECT_FALSE(InstanceReply::decode(line).has_value()) << line;
    }
}

TEST(InstanceReplyTest, AReplyFitsTheFrameThatReadsIt) {
    // More profiles than one message holds: as many as fit, in their order.
    InstanceReply many;
    many.profiles = std::vector<ProfileEntity>();
    // About 2000 profiles, each with a multi-byte name padded by 20 bytes, cannot all fit in one
    // reply.
    for (int i = 0; i < 2000; ++i) {
        many.profiles->push_back({Uuid::random(), "プロファイル" + std::to_string(i) + std::string(20, 'x')});
    }
    // The active profile is the last one, which is dropped by the cut, yet the id itself still
    // comes back.
    many.activeProfile = many.profiles->back().id;
    const auto line = many.encoded();
    // The frame is sized to the reply's own limit, so an encoded reply that grew past it would
    // come back as tooLarge.
    MessageFrame frame(InstanceReply::sizeLimit);
    EXPECT_EQ(frame.append(line + "\n"), State::complete);
    const auto decoded = InstanceReply::decode(frame.message());
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->profiles);
    EXPECT_GT(decoded->profiles->size(), 100U);
    EXPECT_LT(decoded->profiles->size(), 2000U);
    // The kept profiles are a prefix of the originals, in the same order.
    EXPECT_TRUE(std::equal(decoded->profiles->begin(), decoded->profiles->end(), many.profiles->begin()));
    EXPECT_EQ(decoded->activeProfile, many.activeProfile);
}

TEST(IntentProblemTest, TextsAndWireNames) {
    EXPECT_EQ(IntentProblem::message(IntentProblem::Case::notReady),
              "Pellacor の準備ができていません。少し待ってから、もう一度実行してください。");
    EXPECT_EQ(IntentProblem::message(IntentProblem::Case::unknownProfile),
              "そのプロファイルは見つかりません。消したか、名前が変わったのかもしれません。"
              "ショートカットで選び直してください。");
    // Given for three reasons of a pause, and true for each.
    const auto needsUser = IntentProblem::message(IntentProblem::Case::resumeNeedsUser);
    // The resume text must name each of the three reasons a pause can have.
    for (const char* reason :
         {"macOS が新しくなった", "起動のときにキーを押していた", "メニューバーへの表示が切られていた"}) {
        EXPECT_NE(needsUser.find(reason), std::string_view::npos) << reason;
    }
    // With the control item off the bar its menu is out of reach: the text
    // also names the settings window's resume, and says that putting the
    // control item back resumes by itself.
    for (const char* way : {"設定の「一般」のページの「再開」", "入に戻すと、ひとりでに再開します"}) {
        EXPECT_NE(needsUser.find(way), std::string_view::npos) << way;
    }
    // Every case survives the round trip through its wire name.
    for (const auto problem : IntentProblem::allCases) {
        EXPECT_EQ(IntentProblem::fromRawValue(IntentProblem::rawValue(problem)), problem);
    }
    // Wire names are matched exactly, so a change of case alone is not accepted.
    EXPECT_FALSE(IntentProblem::fromRawValue("NotReady"));
}

} // namespace

} // namespace PELLACOR_TEST_FILE
