#include "Trayvane/Launch/LaunchPreferences.h"

#include "Support/DefaultsHome.h"
#include "Support/FakeLoginItem.h"
#include "Support/FileFaults.h"
#include "Support/LogCapture.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Common/FeatureSwitchTable.h"
#include "Trayvane/Settings/RevealPreferences.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::DefaultsKey;
using coordinator::PauseReason;
using platform::PropertyListValue;
using system::LoginItemStatus;
using system::UnavailableReason;

namespace {

std::string describe(const std::optional<PauseReason>& reason) {
    return reason ? toString(*reason) : "not paused";
}

struct LaunchPreferencesTest : ::testing::Test {
    pellacor::testing::DefaultsHome home;
    app::LaunchPreferences launch{home.defaults};
    pellacor::testing::LogCapture log;
    pellacor::testing::FakeLoginItem loginItem;

    std::vector<std::string> lines() const { return log.lines("app"); }
    std::optional<PropertyListValue> applied() const {
        return home.reopened().object(DefaultsKey::loginItemDefaultApplied);
    }
};

} // namespace

TEST_F(LaunchPreferencesTest, PausesForAChangedSystemVersionFirstThenForAHeldKey) {
    struct Case {
        const char* name;
        std::optional<PropertyListValue> confirmed;
        bool modifierHeld;
        std::optional<PauseReason> expected;
    };
    const Case cases[] = {
        {"first run, no key", std::nullopt, false, std::nullopt},
        {"first run, key held", std::nullopt, true, PauseReason::optionKeyAtLaunch()},
        {"an empty version counts as none", PropertyListValue(""), false, std::nullopt},
        {"same version, no key", PropertyListValue("27.1.0"), false, std::nullopt},
        {"same version, key held", PropertyListValue("27.1.0"), true, PauseReason::optionKeyAtLaunch()},
        {"changed version, no key", PropertyListValue("27.0.2"), false, PauseReason::osVersionChanged()},
        {"changed version wins over the key", PropertyListValue("27.0.2"), true,
         PauseReason::osVersionChanged()},
        {"an older version is a change too", PropertyListValue("28.0.0"), false,
         PauseReason::osVersionChanged()},
        {"a number is not a version", PropertyListValue::integer(27), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.confirmed) {
            ASSERT_TRUE(home.defaults.set(DefaultsKey::confirmedOSVersion, *c.confirmed));
        } else {
            ASSERT_TRUE(home.defaults.remove(DefaultsKey::confirmedOSVersion));
        }
        EXPECT_EQ(describe(launch.pauseReasonAtLaunch(c.modifierHeld, "27.1.0")), describe(c.expected));
        EXPECT_EQ(home.defaults.object(DefaultsKey::confirmedOSVersion), c.confirmed)
            << "the decision confirms nothing";
    }
}

TEST_F(LaunchPreferencesTest, AChangedVersionIsLoggedWithTheOldAndTheNew) {
    ASSERT_TRUE(home.defaults.setString(DefaultsKey::confirmedOSVersion, "27.0.2"));
    launch.pauseReasonAtLaunch(true, "27.1.0");
    launch.pauseReasonAtLaunch(true, "27.0.2");
    EXPECT_EQ(lines(),
              std::vector<std::string>{
                  "info: macOS のバージョンが変わりました（27.0.2 → 27.1.0）。一時停止で起動します"});
}

TEST_F(LaunchPreferencesTest, ConfirmingRemembersANewVersionOnceAndLogsIt) {
    launch.confirmOSVersion("27.1.0");
    launch.confirmOSVersion("27.1.0");
    launch.confirmOSVersion("27.2.0");
    EXPECT_EQ(home.reopened().string(DefaultsKey::confirmedOSVersion), "27.2.0");
    EXPECT_EQ(lines(), (std::vector<std::string>{"info: macOS 27.1.0 を確かめたバージョンとして覚えました",
                                                 "info: macOS 27.2.0 を確かめたバージョンとして覚えました"}));
    EXPECT_EQ(describe(launch.pauseReasonAtLaunch(false, "27.2.0")), "not paused");
}

TEST_F(LaunchPreferencesTest, TheLoginItemDefaultIsAppliedOnceAndOnlyWhenItTakes) {
    using Result = pellacor::testing::FakeLoginItem::Result;
    struct Case {
        const char* name;
        LoginItemStatus status;
        Result answer;
        bool expectRegistration;
        bool expectApplied;
        std::vector<std::string> expectLines;
    };
    const std::vector<Case> cases{
        {"already on by the user",
         LoginItemStatus::enabled,
         Result::ok(LoginItemStatus::enabled),
         false,
         true,
         {}},
        {"waiting for approval",
         LoginItemStatus::requiresApproval,
         Result::ok(LoginItemStatus::enabled),
         false,
         true,
         {}},
        {"turned on",
         LoginItemStatus::notRegistered,
         Result::ok(LoginItemStatus::enabled),
         true,
         true,
         {"default: ログイン時に起動を入れました（既定。状態 enabled）"}},
        {"turned on, approval needed",
         LoginItemStatus::notFound,
         Result::ok(LoginItemStatus::requiresApproval),
         true,
         true,
         {"default: ログイン時に起動を入れました（既定。状態 requiresApproval）"}},
        {"registered but still off",
         LoginItemStatus::notRegistered,
         Result::ok(LoginItemStatus::notRegistered),
         true,
         false,
         {"default: ログイン時に起動を入れました（既定。状態 notRegistered）"}},
        {"not found afterwards",
         LoginItemStatus::notRegistered,
         Result::ok(LoginItemStatus::notFound),
         true,
         false,
         {"default: ログイン時に起動を入れました（既定。状態 notFound）"}},
        {"refused",
         LoginItemStatus::notRegistered,
         Result::unavailable(UnavailableReason::systemError(22)),
         true,
         false,
         {"error: ログイン時に起動を入れられませんでした（systemError(22)）"}},
        {"no answer in time", LoginItemStatus::notRegistered, Result::timeout(), true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(home.defaults.remove(DefaultsKey::loginItemDefaultApplied));
        log.clear();
        loginItem = pellacor::testing::FakeLoginItem{};
        loginItem.currentStatus = c.status;
        loginItem.answer = c.answer;

        launch.applyLoginItemDefault(loginItem, true);

        EXPECT_EQ(loginItem.setEnabledCalls,
                  c.expectRegistration ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(applied(),
                  c.expectApplied ? std::optional(PropertyListValue::boolean(true)) : std::nullopt);
        EXPECT_EQ(lines(), c.expectLines);
    }
}

TEST_F(LaunchPreferencesTest, AFailedDefaultIsTriedAgainAtTheNextLaunchAndAnAppliedOneNever) {
    loginItem.answer =
        pellacor::testing::FakeLoginItem::Result::unavailable(UnavailableReason::systemError(1));
    launch.applyLoginItemDefault(loginItem, true);
    app::LaunchPreferences nextLaunch(home.reopened());
    loginItem.answer = pellacor::testing::FakeLoginItem::Result::ok(LoginItemStatus::enabled);
    nextLaunch.applyLoginItemDefault(loginItem, true);
    EXPECT_EQ(loginItem.setEnabledCalls.size(), 2u);

    // The user turns it off later: the default is not applied again.
    loginItem.currentStatus = LoginItemStatus::notRegistered;
    app::LaunchPreferences(home.reopened()).applyLoginItemDefault(loginItem, true);
    EXPECT_EQ(loginItem.setEnabledCalls.size(), 2u);
}

// Whatever keeps the mark that the login item's default was applied from being
// stored, the default is not applied without it: applied unmarked, it would
// come back at the next launch, over the user's own choice to turn it off.
TEST(LaunchPreferencesMarkTest, TheLoginItemDefaultIsNeverAppliedWithoutItsMarkStored) {
    using pellacor::testing::DefaultsHome;
    struct Fault {
        const char* name;
        // Makes the fault in the home folder, and answers what lifts it.
        std::function<std::function<void()>(const DefaultsHome&)> make;
    };
    const std::vector<Fault> faults{
        {"the disk is full",
         [](const DefaultsHome&) -> std::function<void()> {
             auto diskFull = std::make_shared<pellacor::testing::FileWritesFail>();
             EXPECT_TRUE(diskFull->holds());
             return [diskFull]() mutable { diskFull.reset(); };
         }},
        {"the file cannot be read",
         [](const DefaultsHome& home) -> std::function<void()> {
             const auto file = home.defaults.file();
             std::filesystem::create_directories(file.parent_path());
             std::ofstream(file, std::ios::binary | std::ios::trunc) << "half a file";
             return [file] { std::filesystem::remove(file); };
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        DefaultsHome home;
        pellacor::testing::FakeLoginItem loginItem;
        const auto applied = [&] { return home.reopened().object(DefaultsKey::loginItemDefaultApplied); };

        const auto lift = fault.make(home);
        app::LaunchPreferences(home.defaults).applyLoginItemDefault(loginItem, true);
        lift();
        EXPECT_TRUE(loginItem.setEnabledCalls.empty()) << "not applied unmarked";
        // A later write of the same run that is stored takes no mark along.
        ASSERT_TRUE(
            home.defaults.setBool(DefaultsKey::featureSwitch(core::FeatureSwitch::hoverReveal), true));
        EXPECT_EQ(applied(), std::nullopt);

        // The next launch can store the mark: the default is applied, once.
        app::LaunchPreferences(home.reopened()).applyLoginItemDefault(loginItem, true);
        EXPECT_EQ(loginItem.setEnabledCalls, std::vector<bool>{true});
        EXPECT_EQ(applied(), PropertyListValue::boolean(true));
        // The user turns it off, and a later launch leaves it so.
        loginItem.currentStatus = LoginItemStatus::notRegistered;
        app::LaunchPreferences(home.reopened()).applyLoginItemDefault(loginItem, true);
        EXPECT_EQ(loginItem.setEnabledCalls.size(), 1U);
    }
}

// A confirmed version the disk refused would leave the next launch paused
// for a "changed" version: each confirmation tries again until it is stored,
// and only then is it logged as remembered.
TEST_F(LaunchPreferencesTest, AConfirmedVersionThatCouldNotBeStoredIsStoredAtTheNextConfirmation) {
    {
        const pellacor::testing::FileWritesFail diskFull;
        ASSERT_TRUE(diskFull.holds());
        launch.confirmOSVersion("27.2.0");
    }
    EXPECT_EQ(home.reopened().string(DefaultsKey::confirmedOSVersion), std::nullopt);
    EXPECT_TRUE(log.matching("覚えました").empty());

    launch.confirmOSVersion("27.2.0");
    EXPECT_EQ(home.reopened().string(DefaultsKey::confirmedOSVersion), "27.2.0");
    launch.confirmOSVersion("27.2.0");
    EXPECT_EQ(log.matching("覚えました").size(), 1U);
    EXPECT_EQ(describe(app::LaunchPreferences(home.reopened()).pauseReasonAtLaunch(false, "27.2.0")),
              "not paused");
}

// Defaults that cannot be read for a passing reason (descriptors ran out) are
// no first run: nothing is confirmed over the version they hold, and the login
// item's mark is neither applied nor taken back; a later write stores nothing
// of either.
TEST_F(LaunchPreferencesTest, NothingIsConfirmedOrAppliedWhileTheDefaultsCannotBeReadForNow) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    ASSERT_TRUE(home.defaults.setString(DefaultsKey::confirmedOSVersion, "27.1.0"));
    ASSERT_TRUE(home.defaults.setBool(DefaultsKey::loginItemDefaultApplied, true));
    loginItem.currentStatus = LoginItemStatus::notRegistered;
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        launch.confirmOSVersion("27.2.0");
        launch.applyLoginItemDefault(loginItem, true);
    }
    EXPECT_TRUE(loginItem.setEnabledCalls.empty());
    ASSERT_TRUE(home.defaults.setBool("later", true));
    EXPECT_EQ(home.reopened().string(DefaultsKey::confirmedOSVersion), "27.1.0");
    EXPECT_EQ(home.reopened().boolValue(DefaultsKey::loginItemDefaultApplied), true);
    EXPECT_TRUE(log.matching("覚えました").empty());
}

// The confirmed version cannot be told while the defaults cannot be read
// (descriptors ran out): whatever they hold, the start pauses as after a
// system update, or for the key held, which is known; and says why.
TEST_F(LaunchPreferencesTest, TheStartPausesWhileTheConfirmedVersionCannotBeRead) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    for (const auto& confirmed : {std::optional<std::string>(), std::optional<std::string>("27.1.0")}) {
        SCOPED_TRACE(confirmed.value_or("nothing confirmed"));
        if (confirmed) {
            ASSERT_TRUE(home.defaults.setString(DefaultsKey::confirmedOSVersion, *confirmed));
        }
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        EXPECT_EQ(describe(launch.pauseReasonAtLaunch(false, "27.1.0")),
                  describe(PauseReason::osVersionChanged()));
        EXPECT_EQ(describe(launch.pauseReasonAtLaunch(true, "27.1.0")),
                  describe(PauseReason::optionKeyAtLaunch()));
    }
    EXPECT_EQ(log.matching("念のため一時停止で起動します").size(), 2U);
}

TEST_F(LaunchPreferencesTest, OutsideTheApplicationsFolderNothingHappensUntilTheProgramIsMovedIn) {
    launch.applyLoginItemDefault(loginItem, false);
    EXPECT_TRUE(loginItem.setEnabledCalls.empty());
    EXPECT_EQ(applied(), std::nullopt);
    EXPECT_TRUE(lines().empty());

    launch.applyLoginItemDefault(loginItem, true);
    EXPECT_EQ(loginItem.setEnabledCalls, std::vector<bool>{true});
    EXPECT_EQ(applied(), PropertyListValue::boolean(true));
}

TEST_F(LaunchPreferencesTest, TheAppliedFlagIsReadWithTheConvertingBoolRead) {
    ASSERT_TRUE(home.defaults.setString(DefaultsKey::loginItemDefaultApplied, "YES"));
    launch.applyLoginItemDefault(loginItem, true);
    EXPECT_TRUE(loginItem.setEnabledCalls.empty());
}

TEST(RevealPreferencesTest, EachSwitchTakesOnlyItsTypeElseItsDefault) {
    using Read = std::function<std::string(const app::RevealPreferences&)>;
    const auto flag = [](bool b) { return std::string(b ? "on" : "off"); };
    const auto optionalFlag = [&](std::optional<bool> b) { return b ? flag(*b) : std::string("none"); };
    struct Accessor {
        const char* key;
        Read read;
        // Read when absent, when given its own type, and when given another.
        std::string absent;
        PropertyListValue own;
        std::string ownRead;
    };
    const Accessor accessors[] = {
        {DefaultsKey::featureSwitch(core::FeatureSwitch::userSwitcherStandIn),
         [&](auto& p) { return flag(p.switchOn(core::FeatureSwitch::userSwitcherStandIn)); }, "on",
         PropertyListValue::boolean(false), "off"},
        {DefaultsKey::featureSwitch(core::FeatureSwitch::dragSort),
         [&](auto& p) { return flag(p.switchOn(core::FeatureSwitch::dragSort)); }, "on",
         PropertyListValue::boolean(false), "off"},
        {DefaultsKey::featureSwitch(core::FeatureSwitch::notchOverflow),
         [&](auto& p) { return flag(p.switchOn(core::FeatureSwitch::notchOverflow)); }, "on",
         PropertyListValue::boolean(false), "off"},
        {DefaultsKey::realUserSwitcherInBar, [&](auto& p) { return optionalFlag(p.realUserSwitcherInBar()); },
         "none", PropertyListValue::boolean(false), "off"},
        {DefaultsKey::realUserSwitcherWidth,
         [](auto& p) {
             return p.realUserSwitcherWidth() ? std::to_string(*p.realUserSwitcherWidth()) : "none";
         },
         "none", PropertyListValue::real(30.5), std::to_string(30.5)},
    };
    for (const auto& a : accessors) {
        SCOPED_TRACE(a.key);
        pellacor::testing::DefaultsHome home;
        const app::RevealPreferences preferences(home.defaults);
        EXPECT_EQ(a.read(preferences), a.absent);
        ASSERT_TRUE(home.defaults.set(a.key, a.own));
        EXPECT_EQ(a.read(preferences), a.ownRead);
        for (const auto& other : {PropertyListValue("NO"), PropertyListValue(PropertyListValue::Data{0}),
                                  PropertyListValue(PropertyListValue::Array{})}) {
            ASSERT_TRUE(home.defaults.set(a.key, other));
            EXPECT_EQ(a.read(preferences), a.absent) << "another type reads as absent";
        }
    }
    pellacor::testing::DefaultsHome home;
    ASSERT_TRUE(home.defaults.set(DefaultsKey::realUserSwitcherWidth, PropertyListValue::integer(30)));
    ASSERT_TRUE(home.defaults.set(DefaultsKey::featureSwitch(core::FeatureSwitch::dragSort),
                                  PropertyListValue::integer(0)));
    const app::RevealPreferences preferences(home.defaults);
    EXPECT_EQ(preferences.realUserSwitcherWidth(), 30.0) << "a whole number is a width too";
    EXPECT_TRUE(preferences.switchOn(core::FeatureSwitch::dragSort)) << "a number is not a switch's Boolean";
}

// Every switch is read under its row's key with its row's default, as the
// launch, the General page and the feedback report read it: a Boolean is
// itself, and a text or a number counts only for a row that converts.
TEST(RevealPreferencesTest, EachSwitchReadsAsItsRowOfTheTableSays) {
    const struct {
        const char* key;
        bool whenAbsent;
        bool converts;
    } expected[] = {
        {"hoverRevealEnabled", false, true},         {"belowBarEnabled", false, true},
        {"userSwitcherStandInEnabled", true, false}, {"dragSortEnabled", true, false},
        {"notchOverflowEnabled", true, false},
    };
    ASSERT_EQ(std::size(expected), app::FeatureSwitchTable::all().size());
    for (const core::FeatureSwitch which : core::allFeatureSwitches) {
        const app::FeatureSwitchInfo& row = app::FeatureSwitchTable::of(which);
        const auto& e = expected[core::indexOf(which)];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(row.which, which);
        EXPECT_STREQ(row.key, e.key);
        EXPECT_STREQ(DefaultsKey::featureSwitch(which), e.key);
        EXPECT_EQ(row.whenAbsent, e.whenAbsent);
        pellacor::testing::DefaultsHome home;
        const app::RevealPreferences preferences(home.defaults);
        EXPECT_EQ(preferences.switchOn(which), e.whenAbsent) << "absent";
        for (const bool own : {true, false}) {
            ASSERT_TRUE(home.defaults.set(e.key, PropertyListValue::boolean(own)));
            EXPECT_EQ(preferences.switchOn(which), own);
        }
        for (const auto& [stored, converted] :
             {std::pair{PropertyListValue("YES"), true}, std::pair{PropertyListValue("0"), false},
              std::pair{PropertyListValue::integer(1), true}, std::pair{PropertyListValue::real(0), false}}) {
            ASSERT_TRUE(home.defaults.set(e.key, stored));
            EXPECT_EQ(preferences.switchOn(which), e.converts ? converted : e.whenAbsent);
        }
    }
}

} // namespace PELLACOR_TEST_FILE
