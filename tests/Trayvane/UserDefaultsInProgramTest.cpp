#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/SimulatedPreferencesDomain.h"
#include "ProgramRun.h"
#include "Support/FileFaults.h"
#include "Support/PlistlibFile.h"
#include "Trayvane/Common/DefaultsKey.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using core::FeatureSwitch;
using core::MenuBarState;
using pellacor::testing::Computer;
using pellacor::testing::ProgramRun;
using platform::PropertyListFile;
using platform::PropertyListValue;
using Key = app::DefaultsKey;

namespace {

// The program's user defaults file on the computer.
std::filesystem::path defaultsFile(const Computer& computer) {
    return app::UserDefaults::domainFile(computer.folder / "home", core::bundleIdentifier);
}

std::optional<PropertyListValue> inFile(const std::filesystem::path& file, const std::string& key) {
    const auto read = PropertyListFile::read(file);
    const auto value = read.dictionary.find(key);
    return value == read.dictionary.end() ? std::nullopt : std::optional(value->second);
}

} // namespace

// Another program left the defaults just under the size a read takes, the
// five switches set in them. The program's own writes that would take the
// file past it are not made, and say why; the next launch reads every switch.
TEST(UserDefaultsInProgramTest, DefaultsNearTheReadBoundKeepEverySwitchForTheNextLaunch) {
    const Computer computer;
    const auto file = defaultsFile(computer);
    std::filesystem::create_directories(file.parent_path());
    if (!pellacor::testing::writeWithPlistlib(file, PropertyListFile::maximumFileBytes - 40)) {
        GTEST_SKIP() << "python3 with plistlib is needed to write the file";
    }
    const auto expectSwitches = [](const app::GeneralModel& general, const coordinator::Coordinator& engine) {
        for (const auto& [which, on] : {std::pair{FeatureSwitch::hoverReveal, true},
                                        {FeatureSwitch::belowBar, true},
                                        {FeatureSwitch::userSwitcherStandIn, false},
                                        {FeatureSwitch::dragSort, false},
                                        {FeatureSwitch::notchOverflow, false}}) {
            EXPECT_EQ(general.switchOn(which), on) << core::indexOf(which);
            EXPECT_EQ(engine.switchOn(which), on) << core::indexOf(which);
        }
    };
    {
        ProgramRun first(computer, computer.scenario());
        auto& delegate = first.launch();
        first.time->runFor(2s);
        auto& general = *delegate.settings().general();
        expectSwitches(general, first.coordinator());
        first.events().onUserSwitcherWidth.notify(31.5);
        general.actions().onSetSwitch(FeatureSwitch::dragSort, true);
        first.time->settle();
        EXPECT_TRUE(first.coordinator().switchOn(FeatureSwitch::dragSort)) << "in effect for this run";
        const auto warning = general.saveWarning();
        ASSERT_TRUE(warning.has_value());
        EXPECT_TRUE(warning->starts_with("「⌘ドラッグで置き場所を変える」を保存できませんでした（書くと "))
            << *warning;
        EXPECT_TRUE(warning->ends_with(" バイトになり、読める上限の 16777216 バイトを超えます）。"
                                       "今は効いていますが、アプリを終了すると元に戻ります。"))
            << *warning;
        EXPECT_LE(std::filesystem::file_size(file), PropertyListFile::maximumFileBytes);
        EXPECT_EQ(inFile(file, Key::featureSwitch(FeatureSwitch::dragSort)),
                  PropertyListValue::boolean(false))
            << "the switch waits";
    }
    ProgramRun second(computer, computer.scenario());
    auto& delegate = second.launch();
    second.time->runFor(2s);
    expectSwitches(*delegate.settings().general(), second.coordinator());
}

// The page's warning follows what waits in the defaults: once any later write
// stores the switch (the user switcher's width the coordinator measured,
// say), the warning goes.
TEST(UserDefaultsInProgramTest, TheSwitchWarningGoesOnceAnyWriteStoresTheSwitch) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& general = *delegate.settings().general();
    {
        const pellacor::testing::FileWritesFail diskFull;
        ASSERT_TRUE(diskFull.holds());
        general.actions().onSetSwitch(FeatureSwitch::hoverReveal, true);
    }
    EXPECT_EQ(general.saveWarning(),
              "「マウスを乗せて出す」を保存できませんでした（ファイルに書き込めません。ディスクが"
              "いっぱいかもしれません）。今は効いていますが、アプリを終了すると元に戻ります。");

    run.events().onUserSwitcherWidth.notify(31.5);
    run.time->settle();
    EXPECT_EQ(inFile(defaultsFile(computer), Key::featureSwitch(FeatureSwitch::hoverReveal)),
              PropertyListValue::boolean(true))
        << "stored along with the width";
    EXPECT_EQ(general.saveWarning(), std::nullopt);
    EXPECT_TRUE(general.unsavedSwitches().empty());
}

// Descriptors ran out at the very read of the defaults at start (the limit
// lowered around that read), after a system update: the start knows neither
// the switches nor the confirmed version, and takes neither for a first run:
// it pauses as after a system update. Once the file reads, the switches come
// into effect, the pause stands for the update it was, and the old version
// stays confirmed until the person resumes under the new one.
TEST(UserDefaultsInProgramTest, DefaultsNotReadAtStartForAPassingReasonAreTakenOnceTheyRead) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    const Computer computer;
    const auto file = defaultsFile(computer);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(PropertyListFile::write(
        file, {{Key::confirmedOSVersion, PropertyListValue("15.1.0")},
               {Key::loginItemDefaultApplied, PropertyListValue::boolean(true)},
               {Key::featureSwitch(FeatureSwitch::hoverReveal), PropertyListValue::boolean(true)},
               {Key::featureSwitch(FeatureSwitch::dragSort), PropertyListValue::boolean(false)}}));

    ProgramRun run(computer, computer.scenario("15.2"));
    bool held = true;
    int shortReads = 0;
    const auto domain = std::make_shared<platform::SimulatedPreferencesDomain>(
        run.simulated->desktop(), [&](const std::filesystem::path& read) {
            if (held && read == file) {
                const pellacor::testing::DescriptorsRunOut exhausted;
                ++shortReads;
                return PropertyListFile::read(read);
            }
            return PropertyListFile::read(read);
        });
    run.environment.platform.preferencesDomain = domain;
    run.environment.platform.preferencesObserving = domain;
    auto& delegate = run.launch();
    auto& general = *delegate.settings().general();
    run.time->runFor(2s);
    EXPECT_EQ(run.state(), MenuBarState::paused) << "paused for a version not read";
    EXPECT_EQ(run.coordinator().currentPauseReason(), coordinator::PauseReason::osVersionChanged());
    EXPECT_TRUE(run.onBar(pellacor::testing::hiddenApp)) << "nothing hidden";
    EXPECT_GE(shortReads, 3);
    EXPECT_FALSE(run.coordinator().switchOn(FeatureSwitch::hoverReveal));
    EXPECT_EQ(inFile(file, Key::confirmedOSVersion), PropertyListValue("15.1.0")) << "nothing confirmed";

    held = false;
    run.time->runFor(2s);
    EXPECT_TRUE(run.coordinator().switchOn(FeatureSwitch::hoverReveal));
    EXPECT_TRUE(general.switchOn(FeatureSwitch::hoverReveal));
    EXPECT_FALSE(run.coordinator().switchOn(FeatureSwitch::dragSort));
    EXPECT_FALSE(general.switchOn(FeatureSwitch::dragSort));
    EXPECT_EQ(run.state(), MenuBarState::paused);
    EXPECT_EQ(run.coordinator().currentPauseReason(), coordinator::PauseReason::osVersionChanged());
    EXPECT_EQ(inFile(file, Key::confirmedOSVersion), PropertyListValue("15.1.0"));
    EXPECT_EQ(inFile(file, Key::loginItemDefaultApplied), PropertyListValue::boolean(true))
        << "the mark of the login item's default stays";

    // The person resumes under the new version: it is confirmed then.
    run.coordinator().resume();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    run.time->settle();
    EXPECT_EQ(inFile(file, Key::confirmedOSVersion), PropertyListValue("15.2.0"));
}

// Defaults that cannot be read at start say nothing of whether hiding worked
// before: once the person resumes from the start's pause, a run that waits
// for the permission gives the system its moment, as after a run that
// worked, rather than taking itself for a first run.
TEST(UserDefaultsInProgramTest, UnreadDefaultsAreNoFirstRunForThePermissionGuide) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    const Computer computer;
    const auto file = defaultsFile(computer);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(PropertyListFile::write(file, {{Key::confirmedOSVersion, PropertyListValue("15.1.0")}}));
    platform::Scenario scenario = computer.scenario();
    scenario.accessibilityTrusted = false;
    ProgramRun run(computer, scenario);
    const auto domain = std::make_shared<platform::SimulatedPreferencesDomain>(
        run.simulated->desktop(), [&file](const std::filesystem::path& read) {
            if (read == file) {
                const pellacor::testing::DescriptorsRunOut exhausted;
                return PropertyListFile::read(read);
            }
            return PropertyListFile::read(read);
        });
    run.environment.platform.preferencesDomain = domain;
    run.environment.platform.preferencesObserving = domain;
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::paused));
    run.coordinator().resume();
    ASSERT_TRUE(run.reaches(MenuBarState::needsPermission, 5s));
    EXPECT_TRUE(delegate.panels().isPermissionGuidePending()) << "the system's moment, early in the run";
}

namespace {

// What the person does while the defaults cannot be read.
enum class Meanwhile { nothing, resumes, resumesThenPauses };

std::string describe(const std::optional<coordinator::PauseReason>& reason) {
    return reason ? coordinator::toString(*reason) : "none";
}

} // namespace

// Descriptors run out at every read of the defaults for the first seconds of
// a run on macOS 15.2: until the confirmed version reads, the start is paused
// as after a system update (for the key, when one is held), whatever that
// version turns out to be. Once it reads, a pause still as the start made it
// stands for a changed version or a held key and is lifted otherwise; what
// the person did meanwhile stands, and a resume that hid the bar confirms
// the running version, as after any update.
TEST(UserDefaultsInProgramTest, TheStartPausesUntilTheConfirmedVersionReads) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    using coordinator::PauseReason;
    struct Case {
        const char* name;
        std::optional<std::string> confirmed;
        bool shiftHeld;
        Meanwhile meanwhile;
        MenuBarState afterRead;
        std::optional<PauseReason> reasonAfterRead;
        std::optional<std::string> confirmedAfterRead;
    };
    const Case cases[] = {
        {"updated since 15.1", "15.1.0", false, Meanwhile::nothing, MenuBarState::paused,
         PauseReason::osVersionChanged(), "15.1.0"},
        {"the confirmed version", "15.2.0", false, Meanwhile::nothing, MenuBarState::collapsed, std::nullopt,
         "15.2.0"},
        {"a first run", std::nullopt, false, Meanwhile::nothing, MenuBarState::collapsed, std::nullopt,
         "15.2.0"},
        {"Shift held, the confirmed version", "15.2.0", true, Meanwhile::nothing, MenuBarState::paused,
         PauseReason::optionKeyAtLaunch(), "15.2.0"},
        {"Shift held, updated", "15.1.0", true, Meanwhile::nothing, MenuBarState::paused,
         PauseReason::optionKeyAtLaunch(), "15.1.0"},
        {"updated, the person resumed", "15.1.0", false, Meanwhile::resumes, MenuBarState::collapsed,
         std::nullopt, "15.2.0"},
        {"the confirmed version, the person resumed and paused", "15.2.0", false,
         Meanwhile::resumesThenPauses, MenuBarState::paused, PauseReason::manual(), "15.2.0"},
        {"updated, the person resumed and paused", "15.1.0", false, Meanwhile::resumesThenPauses,
         MenuBarState::paused, PauseReason::manual(), "15.2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        const auto file = defaultsFile(computer);
        std::filesystem::create_directories(file.parent_path());
        PropertyListValue::Dictionary stored{
            {Key::loginItemDefaultApplied, PropertyListValue::boolean(true)}};
        if (c.confirmed) {
            stored.emplace(Key::confirmedOSVersion, PropertyListValue(*c.confirmed));
        }
        ASSERT_TRUE(PropertyListFile::write(file, stored));

        ProgramRun run(computer, computer.scenario("15.2"));
        bool shortage = true;
        const auto domain = std::make_shared<platform::SimulatedPreferencesDomain>(
            run.simulated->desktop(), [&](const std::filesystem::path& read) {
                if (shortage && read == file) {
                    const pellacor::testing::DescriptorsRunOut exhausted;
                    return PropertyListFile::read(read);
                }
                return PropertyListFile::read(read);
            });
        run.environment.platform.preferencesDomain = domain;
        run.environment.platform.preferencesObserving = domain;
        if (c.shiftHeld) {
            run.simulated->input()->setModifierFlags(0x20000);
        }
        run.launch();
        run.simulated->input()->setModifierFlags(0);
        run.time->runFor(2s);
        ASSERT_EQ(run.state(), MenuBarState::paused) << "the start waits for the confirmed version";
        EXPECT_EQ(describe(run.coordinator().currentPauseReason()),
                  describe(c.shiftHeld ? PauseReason::optionKeyAtLaunch() : PauseReason::osVersionChanged()));
        EXPECT_TRUE(run.onBar(pellacor::testing::hiddenApp)) << "nothing hidden";
        if (c.meanwhile != Meanwhile::nothing) {
            run.coordinator().resume();
            ASSERT_TRUE(run.reaches(MenuBarState::collapsed)) << "the person's resume hides";
        }
        if (c.meanwhile == Meanwhile::resumesThenPauses) {
            run.coordinator().pause();
        }
        EXPECT_EQ(inFile(file, Key::confirmedOSVersion),
                  c.confirmed ? std::optional(PropertyListValue(*c.confirmed)) : std::nullopt)
            << "nothing confirmed while the file cannot be read";

        shortage = false;
        run.time->runFor(20s);
        EXPECT_EQ(run.state(), c.afterRead);
        EXPECT_EQ(describe(run.coordinator().currentPauseReason()), describe(c.reasonAfterRead));
        EXPECT_EQ(run.onBar(pellacor::testing::hiddenApp), c.afterRead != MenuBarState::collapsed);
        EXPECT_EQ(inFile(file, Key::confirmedOSVersion),
                  c.confirmedAfterRead ? std::optional(PropertyListValue(*c.confirmedAfterRead))
                                       : std::nullopt);
    }
}

} // namespace PELLACOR_TEST_FILE
