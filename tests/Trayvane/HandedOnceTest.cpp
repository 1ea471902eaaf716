#include "Trayvane/Common/HandedOnce.h"

#include "MenuBarCore/Support/Log.h"
#include "Support/LogCapture.h"
#include "Support/Rewire.h"
#include "Trayvane/Onboarding/PermissionGuideModel.h"
#include "Trayvane/Panels/SearchModel.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesModel.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::ActionsRewiring;
using app::HandedOnce;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

struct Actions {
    std::function<std::string()> name{};
};

Actions named(std::string name) {
    return {.name = [name] { return name; }};
}

// What the holder answers: its action's answer, or "unset".
std::string answer(const HandedOnce<Actions>& held) {
    return held->name ? held->name() : "unset";
}

// The ways a hand-over comes a second time, each from a holder as the
// program would have left it, ending with that refused hand-over.
struct SecondHandOver {
    const char* what;
    std::string kept; // what the holder still answers afterwards
    std::function<bool(HandedOnce<Actions>&)> run;
};

std::vector<SecondHandOver> secondHandOvers() {
    return {
        {"after a first one", "first",
         [](HandedOnce<Actions>& held) {
             held.take(named("first"));
             return held.take(named("second"));
         }},
        {"after the owner cut them", "unset",
         [](HandedOnce<Actions>& held) {
             held.take(named("first"));
             held.cut();
             return held.take(named("second"));
         }},
        {"after a test's rewiring ended", "rewired",
         [](HandedOnce<Actions>& held) {
             held.take(named("first"));
             {
                 const ActionsRewiring again;
                 held.take(named("rewired"));
             }
             return held.take(named("second"));
         }},
    };
}

constexpr const char* faultLine =
    "Probe の知らせ先はもう渡されています。二度目は受け付けず、最初のものを使います";

TEST(HandedOnceTest, EveryActionIsUnsetUntilTheHandOverThenTheHandedOnes) {
    HandedOnce<Actions> held("Probe");
    EXPECT_EQ(answer(held), "unset");
    EXPECT_TRUE(held.take(named("first")));
    EXPECT_EQ(answer(held), "first");
    EXPECT_EQ(held.get().name(), "first");
}

TEST(HandedOnceTest, CutLetsGoOfTheActions) {
    HandedOnce<Actions> held("Probe");
    held.take(named("first"));
    held.cut();
    EXPECT_EQ(answer(held), "unset");
}

TEST(HandedOnceTest, ATestsRewiringReplacesTheActionsWithoutAFault) {
    pellacor::testing::LogCapture log;
    HandedOnce<Actions> held("Probe");
    held.take(named("first"));
    {
        const ActionsRewiring again;
        EXPECT_TRUE(held.take(named("rewired")));
        { const ActionsRewiring nested; }
        EXPECT_TRUE(held.take(named("again"))) << "a nested rewiring leaves the outer one in force";
    }
    EXPECT_EQ(answer(held), "again");
    EXPECT_TRUE(log.matching("知らせ先").empty());
}

TEST(HandedOnceTest, RewireChangesOneActionOfAWiredObjectAndKeepsTheOthers) {
    app::SearchModel model([](const std::string& id) { return id; });
    int cancels = 0;
    model.connect({.onCancel = [&cancels] { ++cancels; }});
    bool pressed = false;
    app::rewire(model, [&pressed](auto& actions) {
        actions.onPress = [&pressed](const core::BelowBarEntry&) { pressed = true; };
    });
    model.actions().onPress(core::BelowBarEntry{"com.example.notes", 0, 500, std::nullopt});
    model.actions().onCancel();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(cancels, 1);
}

#ifdef NDEBUG
TEST(HandedOnceTest, ASecondHandOverKeepsTheActionsAsTheyWereAndWritesAFaultLine) {
    for (const auto& second : secondHandOvers()) {
        SCOPED_TRACE(second.what);
        pellacor::testing::LogCapture log;
        HandedOnce<Actions> held("Probe");
        EXPECT_FALSE(second.run(held));
        EXPECT_EQ(answer(held), second.kept);
        const auto faults = log.matching(faultLine);
        ASSERT_EQ(faults.size(), 1U);
        EXPECT_EQ(faults[0].level, core::LogLevel::fault);
    }
}
#else
TEST(HandedOnceDeathTest, ASecondHandOverWritesAFaultLineAndStopsADebugBuild) {
    for (const auto& second : secondHandOvers()) {
        SCOPED_TRACE(second.what);
        EXPECT_DEATH(
            {
                core::Log::setSinks({std::make_shared<core::StandardErrorSink>()});
                HandedOnce<Actions> held("Probe");
                second.run(held);
            },
            AllOf(HasSubstr(faultLine), HasSubstr("actions handed over a second time")));
    }
}

// The components hand their `connect` to the one type: a second call is the
// same stop, naming the component.
TEST(HandedOnceDeathTest, AComponentConnectedTwiceStopsADebugBuild) {
    const std::vector<std::pair<std::string, std::function<void()>>> components{
        {"SearchModel",
         [] {
             app::SearchModel model([](const std::string& id) { return id; });
             model.connect({});
             model.connect({});
         }},
        {"GeneralModel",
         [] {
             app::GeneralModel model;
             model.connect({});
             model.connect({});
         }},
        {"ProfilesModel",
         [] {
             app::ProfilesModel model;
             model.connect({});
             model.connect({});
         }},
        {"RulesModel",
         [] {
             app::RulesModel model;
             model.connect({});
             model.connect({});
         }},
        {"PermissionGuideModel",
         [] {
             app::PermissionGuideModel model;
             model.connect({});
             model.connect({});
         }},
    };
    for (const auto& [owner, twice] : components) {
        SCOPED_TRACE(owner);
        EXPECT_DEATH(
            {
                core::Log::setSinks({std::make_shared<core::StandardErrorSink>()});
                twice();
            },
            HasSubstr(owner + " の知らせ先はもう渡されています"));
    }
}
#endif

} // namespace
} // namespace PELLACOR_TEST_FILE
