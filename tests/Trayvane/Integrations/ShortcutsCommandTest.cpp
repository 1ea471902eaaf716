#include "Trayvane/Integrations/ShortcutsCommand.h"

#include "MenuBarCore/Integrations/IntentProblem.h"
#include "MenuBarCore/Text/Text.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::InstanceClient;
using app::ShortcutsCommand;
using core::ExternalCommand;
using core::InstanceReply;
using core::InstanceRequest;
using core::IntentProblem;
using core::ProfileEntity;
using core::Uuid;
using Mode = InstanceRequest::Profiles::Mode;

namespace {

const Uuid work = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid workshop = *Uuid::parse("0B7A3C4D-1111-4222-8333-944455556666");
const Uuid home = *Uuid::parse("11111111-2222-4333-8444-555555555555");

// The command over a scripted program: each request is recorded and answered
// with the next scripted result (done when the script has run out).
struct ShortcutsCommandTest : ::testing::Test {
    std::vector<InstanceClient::Result> script;
    std::vector<InstanceRequest> asked;
    std::ostringstream out;
    std::ostringstream err;

    int run(const std::vector<std::string>& arguments) {
        out.str({});
        err.str({});
        asked.clear();
        std::size_t next = 0;
        ShortcutsCommand command(
            [&](const InstanceRequest& request) -> InstanceClient::Result {
                asked.push_back(request);
                return next < script.size() ? script[next++] : InstanceClient::Result(InstanceReply::done());
            },
            out, err);
        return command.run(arguments);
    }
    static InstanceReply listed(std::vector<ProfileEntity> profiles, std::optional<Uuid> active = {}) {
        InstanceReply reply;
        reply.profiles = std::move(profiles);
        reply.activeProfile = active;
        return reply;
    }
};

TEST_F(ShortcutsCommandTest, UsageErrorsAskNothingAndEndWithTwo) {
    std::vector<std::string> manyIDs{"profiles"};
    for (int i = 0; i < 2000; ++i) {
        manyIDs.insert(manyIDs.end(), {"--id", work.uuidString()});
    }
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"explode"},
        {"phrases", "extra"},
        {"run"},
        {"run", "reveal", "--everything"},
        {"run", "collapse", "now"},
        {"run", "switch-profile"},
        {"run", "switch-profile", "--previous"},
        {"profiles", "--id"},
        {"profiles", "--id", "not-an-id"},
        {"profiles", "a", "b"},
        // More than one request can carry: refused here, not cut off by the program.
        {"profiles", std::string(70000, 'a')},
        {"run", "switch-profile", std::string(70000, 'a')},
        manyIDs,
    };
    for (const auto& arguments : wrong) {
        EXPECT_EQ(run(arguments), ShortcutsCommand::usageError) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(asked.empty());
        EXPECT_NE(err.str().find("使い方: pellacor-shortcuts"), std::string::npos);
    }
    EXPECT_EQ(run({"--help"}), ShortcutsCommand::succeeded);
    EXPECT_NE(out.str().find("使い方: pellacor-shortcuts"), std::string::npos);
}

// Whether the line says something in Japanese: it holds kana or kanji.
bool isJapanese(const std::string& line) {
    for (const char32_t c : core::Text::codePoints(line)) {
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ShortcutsCommandTest, WhatAPersonReadsIsInJapanese) {
    // Every reason of a usage error, and every line of the usage but the
    // commands themselves.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"explode"},
                                               {"phrases", "extra"},
                                               {"run"},
                                               {"run", "explode"},
                                               {"run", "reveal", "--everything"},
                                               {"run", "pause", "now"},
                                               {"run", "switch-profile"},
                                               {"run", "switch-profile", "--previous"},
                                               {"profiles", "--id"},
                                               {"profiles", "--id", "x"},
                                               {"profiles", "a", "b"},
                                               {"profiles", "--all"},
                                               {"profiles", std::string(70000, 'a')}}) {
        EXPECT_EQ(run(arguments), ShortcutsCommand::usageError);
        const auto lines = linesOf(err.str());
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(isJapanese(lines.front())) << lines.front();
    }
    EXPECT_EQ(run({"--help"}), ShortcutsCommand::succeeded);
    for (const auto& line : linesOf(out.str())) {
        const bool command = line.find("pellacor-shortcuts ") != std::string::npos && !isJapanese(line);
        EXPECT_TRUE(isJapanese(line) || command) << line;
    }
    // What it says when the action was not done.
    const std::vector<InstanceClient::Result> failures = {
        InstanceClient::Failure::noInstance,
        InstanceClient::Failure::stranger,
        InstanceClient::Failure::busy,
        InstanceClient::Failure::timedOut,
        InstanceClient::Failure::broken,
        InstanceReply::refusal(),
        InstanceReply::failed(IntentProblem::Case::unknownProfile)};
    for (const auto& failure : failures) {
        script = {failure};
        EXPECT_EQ(run({"run", "collapse"}), ShortcutsCommand::failed);
        EXPECT_TRUE(isJapanese(err.str())) << err.str();
    }
    script = {listed({{work, "Work"}, {workshop, "Workshop"}})};
    EXPECT_EQ(run({"run", "switch-profile", "work"}), ShortcutsCommand::usageError);
    EXPECT_TRUE(isJapanese(linesOf(err.str()).front())) << err.str();
}

TEST_F(ShortcutsCommandTest, TheListsNeedNoProgram) {
    EXPECT_EQ(run({"phrases"}), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "Pellacor でアイコンを出す\tアイコンを出す\teye\treveal");
    EXPECT_EQ(run({"intents"}), 0);
    EXPECT_NE(
        out.str().find("switchProfile\tプロファイルを切り替える\tprofile: ProfileEntity \"プロファイル\"\t"
                       "${profile} に切り替える\n"),
        std::string::npos)
        << out.str();
}

TEST_F(ShortcutsCommandTest, EachActionIsOneRequestAndItsProblemIsTold) {
    struct Case {
        std::vector<std::string> arguments;
        InstanceRequest request;
    };
    const std::vector<Case> cases = {
        {{"run", "reveal"}, InstanceRequest::run(ExternalCommand::Case::reveal, false)},
        {{"run", "reveal", "--all"}, InstanceRequest::run(ExternalCommand::Case::reveal, true)},
        {{"run", "collapse"}, InstanceRequest::run(ExternalCommand::Case::collapse)},
        {{"run", "pause"}, InstanceRequest::run(ExternalCommand::Case::pause)},
        {{"run", "resume"}, InstanceRequest::run(ExternalCommand::Case::resume)},
        {{"run", "switch-profile", work.uuidString()},
         InstanceRequest::run(ExternalCommand::Case::switchProfile, false, work)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments), ShortcutsCommand::succeeded);
        EXPECT_EQ(asked, std::vector<InstanceRequest>{c.request});
        EXPECT_EQ(err.str(), "");
    }

    script = {InstanceReply::failed(IntentProblem::Case::resumeNeedsUser)};
    EXPECT_EQ(run({"run", "resume"}), ShortcutsCommand::failed);
    EXPECT_EQ(err.str(), std::string(IntentProblem::message(IntentProblem::Case::resumeNeedsUser)) + "\n");

    // No program within the wait, or none that answers, is told as not ready.
    for (const auto failure : {InstanceClient::Failure::noInstance, InstanceClient::Failure::timedOut}) {
        script = {failure};
        EXPECT_EQ(run({"run", "collapse"}), ShortcutsCommand::failed);
        EXPECT_EQ(err.str(), std::string(IntentProblem::message(IntentProblem::Case::notReady)) + "\n");
    }
    script = {InstanceReply::refusal()};
    EXPECT_EQ(run({"run", "pause"}), ShortcutsCommand::failed);

    // Another user's listener, and a program that stayed busy, are told as such.
    script = {InstanceClient::Failure::stranger};
    EXPECT_EQ(run({"run", "pause"}), ShortcutsCommand::failed);
    EXPECT_NE(err.str().find("はほかの利用者のものなので、何も送りませんでした"), std::string::npos)
        << err.str();
    script = {InstanceClient::Failure::busy};
    EXPECT_EQ(run({"profiles"}), ShortcutsCommand::failed);
    EXPECT_NE(err.str().find("Pellacor がほかのつなぎでふさがっていて"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

TEST_F(ShortcutsCommandTest, AnAddressThatIsNotTheUsersIsRefusedBeforeAnythingIsAsked) {
    std::vector<InstanceRequest> sent;
    ShortcutsCommand command(
        [&](const InstanceRequest& request) -> InstanceClient::Result {
            sent.push_back(request);
            return InstanceReply::done();
        },
        out, err, "/run/user/1/pellacor/instance.sock",
        [] {
            return std::optional<std::string>("/run/user/1/pellacor はほかの利用者（uid 65534）のものです");
        });
    EXPECT_EQ(command.run({"run", "collapse"}), ShortcutsCommand::failed);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(err.str(), "pellacor-shortcuts: /run/user/1/pellacor はほかの利用者（uid 65534）のものです\n");
    // The lists need no program, so they need no address either.
    EXPECT_EQ(command.run({"phrases"}), ShortcutsCommand::succeeded);
}

TEST_F(ShortcutsCommandTest, ProfilesAreListedAndChosenByNameOrAsTheNextOne) {
    const std::vector<ProfileEntity> all = {{work, "Work"}, {workshop, "Workshop"}, {home, "自宅"}};

    script = {listed(all, home)};
    EXPECT_EQ(run({"profiles"}), 0);
    EXPECT_EQ(asked, std::vector<InstanceRequest>{*InstanceRequest::profiles({Mode::matching, "", {}})});
    EXPECT_EQ(out.str(), work.uuidString() + "\tWork\n" + workshop.uuidString() + "\tWorkshop\n" +
                             home.uuidString() + "\t自宅\n");
    script = {listed({{home, "自宅"}})};
    EXPECT_EQ(run({"profiles", "--id", home.uuidString(), "--id", work.uuidString()}), 0);
    EXPECT_EQ(asked, std::vector<InstanceRequest>{
                         *InstanceRequest::profiles({Mode::identifiers, {}, {home, work}})});

    // A name that one profile matches switches to it.
    script = {listed({{home, "自宅"}})};
    EXPECT_EQ(run({"run", "switch-profile", "自宅"}), 0);
    EXPECT_EQ(asked.back(), InstanceRequest::run(ExternalCommand::Case::switchProfile, false, home));
    // Several: none is guessed.
    script = {listed({{work, "Work"}, {workshop, "Workshop"}})};
    EXPECT_EQ(run({"run", "switch-profile", "work"}), ShortcutsCommand::usageError);
    EXPECT_EQ(asked.size(), 1U);
    // None: the profile is unknown.
    script = {listed({})};
    EXPECT_EQ(run({"run", "switch-profile", "office"}), ShortcutsCommand::failed);
    EXPECT_EQ(err.str(), std::string(IntentProblem::message(IntentProblem::Case::unknownProfile)) + "\n");

    // The next after the active one, round to the first.
    script = {listed(all, workshop)};
    EXPECT_EQ(run({"run", "switch-profile", "--next"}), 0);
    EXPECT_EQ(asked.back(), InstanceRequest::run(ExternalCommand::Case::switchProfile, false, home));
    script = {listed(all, home)};
    EXPECT_EQ(run({"run", "switch-profile", "--next"}), 0);
    EXPECT_EQ(asked.back(), InstanceRequest::run(ExternalCommand::Case::switchProfile, false, work));
}

// "--" ends the options, as everywhere: a profile's name or a text after it
// is what is asked for, even when it begins with a dash, and no word after
// it is ever taken for an option.
TEST_F(ShortcutsCommandTest, WhatFollowsTwoDashesIsNeverAnOption) {
    const Uuid draft = *Uuid::parse("22222222-3333-4444-8555-666666666666");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<InstanceClient::Result> script;
        std::vector<InstanceRequest> asked;
    };
    const auto matching = [](std::string text) {
        return *InstanceRequest::profiles({Mode::matching, std::move(text), {}});
    };
    const std::vector<Case> cases = {
        {"a profile named with a dash",
         {"run", "switch-profile", "--", "-Draft"},
         {listed({{draft, "-Draft"}})},
         {matching("-Draft"), InstanceRequest::run(ExternalCommand::Case::switchProfile, false, draft)}},
        {"a profile named like the option for the next one",
         {"run", "switch-profile", "--", "--next"},
         {listed({{draft, "--next"}}, work)},
         {matching("--next"), InstanceRequest::run(ExternalCommand::Case::switchProfile, false, draft)}},
        {"a text with a dash", {"profiles", "--", "-x"}, {listed({})}, {matching("-x")}},
        {"a text like the option for ids", {"profiles", "--", "--id"}, {listed({})}, {matching("--id")}},
        {"-- before the command",
         {"--", "run", "collapse"},
         {},
         {InstanceRequest::run(ExternalCommand::Case::collapse)}},
        {"-- with nothing after it",
         {"run", "reveal", "--"},
         {},
         {InstanceRequest::run(ExternalCommand::Case::reveal)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = c.script;
        EXPECT_EQ(run(c.arguments), ShortcutsCommand::succeeded) << err.str();
        EXPECT_EQ(asked, c.asked);
    }

    // An option's word after "--" is no option: refused as the word it is.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"run", "reveal", "--", "--all"}, "run reveal に付けられるのは --all だけです"},
        {{"--", "--help"}, "知らないコマンドです: --help"},
        {{"profiles", "--", "--id", work.uuidString()},
         "profiles に付けられる文字は一つです（空白があるときは引用符で囲んでください）"},
    };
    for (const auto& [arguments, reason] : refused) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_EQ(run(arguments), ShortcutsCommand::usageError);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(linesOf(err.str()).front(), "pellacor-shortcuts: " + reason);
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
