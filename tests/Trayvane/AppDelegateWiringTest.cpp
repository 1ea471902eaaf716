#include "MenuBarCore/Planning/OrderPlanner.h"
#include "Platform/Simulated/SimulatedPreferencesDomain.h"
#include "ProgramRun.h"
#include "Support/CoordinatorProbe.h"
#include "Support/FileFaults.h"
#include "Support/ForwardingFileSystem.h"
#include "Support/LogCapture.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Help/AboutWindow.h"
#include "Trayvane/Help/HelpWindow.h"
#include "Trayvane/MainMenu/MainMenuActions.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsWindowController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::AppDelegate;
using app::SettingsStore;
using coordinator::Coordinator;
using coordinator::CoordinatorProbe;
using core::AppKey;
using core::MenuBarState;
using pellacor::testing::Computer;
using pellacor::testing::hiddenApp;
using pellacor::testing::ProgramRun;
using pellacor::testing::searchKey;
using Outcome = pellacor::testing::DesktopTime::Outcome;

namespace {

constexpr const char* shownLeft = "com.example.zephyrin";
constexpr const char* shownRight = "com.example.lanternmeter";

bool guideShown(const AppDelegate& delegate) {
    return delegate.panels().permissionGuide().window() != nullptr &&
           delegate.panels().permissionGuide().window()->isVisible();
}

// The latest press the desktop saw of an application's item, with its menu.
std::optional<platform::SimulatedDesktop::Press> lastPressOf(const ProgramRun& run,
                                                             const std::string& bundleID) {
    const auto desktop = run.simulated->desktop();
    std::optional<platform::SimulatedDesktop::Press> found;
    for (const auto& press : desktop->presses()) {
        const auto app = desktop->application(press.processIdentifier);
        if (app && app->bundleIdentifier == bundleID) {
            found = press;
        }
    }
    return found;
}

// The sections page's reorder: two applications shown, the one the bar has
// second put first; the bar can follow it only through the layout folder.
void reorderTwoShown(const AppDelegate& delegate) {
    core::Profile profile = delegate.settings().sectionsModel()->profile();
    profile.assign(AppKey(shownLeft), core::Section::shown);
    profile.assign(AppKey(shownRight), core::Section::shown);
    profile.order = {AppKey(shownLeft), AppKey(shownRight)};
    delegate.settings().sectionsModel()->actions().onReorder(profile);
}

// A launch with the below-bar switch on, collapsed.
struct BelowBarRun {
    Computer computer;
    ProgramRun run{computer, computer.scenario()};

    BelowBarRun() {
        computer.defaults(*run.simulated)
            .setBool(app::DefaultsKey::featureSwitch(core::FeatureSwitch::belowBar), true);
        run.launch();
        EXPECT_TRUE(run.reaches(MenuBarState::collapsed));
    }
    AppDelegate& delegate() const { return *run.delegate; }
};

} // namespace

// -- Feature switches ----------------------------------------------------------------

TEST(AppDelegateWiringTest, EverySwitchIsWrittenShownAndLoggedAndReachesTheCoordinator) {
    using core::FeatureSwitch;
    const struct {
        const char* name;
        FeatureSwitch which;
        const char* key;
        const char* line;
    } cases[] = {
        {"hover", FeatureSwitch::hoverReveal, "hoverRevealEnabled", "マウスを乗せて出すを{}にしました"},
        {"below bar", FeatureSwitch::belowBar, "belowBarEnabled", "下の段を{}にしました"},
        {"stand-in", FeatureSwitch::userSwitcherStandIn, "userSwitcherStandInEnabled",
         "利用者の切り替えの代わりのアイコンを{}にしました"},
        {"drag sort", FeatureSwitch::dragSort, "dragSortEnabled", "⌘ドラッグで区画を変えるを{}にしました"},
        {"notch", FeatureSwitch::notchOverflow, "notchOverflowEnabled",
         "入りきらないアプリを下の段へを{}にしました"},
    };
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& general = *delegate.settings().general();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool on : {true, false, false}) {
            const pellacor::testing::LogCapture log;
            int told = 0;
            auto subscription = general.observers.observe([&](app::GeneralModel::Property) { ++told; });
            const bool before = general.switchOn(c.which);
            general.actions().onSetSwitch(c.which, on);
            subscription.reset();
            EXPECT_EQ(computer.defaults(*run.simulated).boolValue(c.key), std::optional(on)) << "written";
            EXPECT_EQ(general.switchOn(c.which), on);
            EXPECT_EQ(told, before != on ? 1 : 0) << "the page is told only of a change";
            EXPECT_EQ(run.coordinator().switchOn(c.which), on);
            EXPECT_TRUE(log.contains("app", fmt::format(fmt::runtime(c.line), on ? "入" : "切")))
                << "logged, changed or not";
        }
    }
}

// A switch whose value cannot be stored works for this run, but would be back
// to its old value at the next launch: the page says so, naming the switches
// concerned, until a store succeeds (which writes the values still pending).
// The disk refuses the writes: the fault lies in the file write itself.
TEST(AppDelegateWiringTest, ASwitchThatCannotBeStoredWorksForNowAndThePageSaysItWillNotLast) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& general = *delegate.settings().general();
    ASSERT_EQ(general.saveWarning(), std::nullopt);

    using core::FeatureSwitch;
    {
        const pellacor::testing::FileWritesFail diskFull;
        ASSERT_TRUE(diskFull.holds());
        general.actions().onSetSwitch(FeatureSwitch::hoverReveal, true);
        general.actions().onSetSwitch(FeatureSwitch::dragSort, false);
    }
    EXPECT_TRUE(general.switchOn(FeatureSwitch::hoverReveal));
    EXPECT_TRUE(run.coordinator().switchOn(FeatureSwitch::hoverReveal)) << "it works for this run";
    EXPECT_FALSE(general.switchOn(FeatureSwitch::dragSort));
    EXPECT_FALSE(run.coordinator().switchOn(FeatureSwitch::dragSort));
    EXPECT_EQ(general.saveWarning(),
              "「マウスを乗せて出す」、「⌘ドラッグで置き場所を変える」を保存できませんでした"
              "（ファイルに書き込めません。ディスクがいっぱいかもしれません）。"
              "今は効いていますが、アプリを終了すると元に戻ります。");

    // The file as the next launch reads it.
    const auto stored = [&](const char* key) {
        auto desktop = std::make_shared<platform::SimulatedDesktop>();
        desktop->setHomeFolder(computer.folder / "home");
        const app::UserDefaults file(std::make_shared<platform::SimulatedPreferencesDomain>(desktop),
                                     computer.defaults(*run.simulated).file());
        return file.boolValue(key);
    };
    EXPECT_EQ(stored(app::DefaultsKey::featureSwitch(core::FeatureSwitch::hoverReveal)), std::nullopt)
        << "not in the file";

    // The next store that succeeds writes both.
    general.actions().onSetSwitch(FeatureSwitch::notchOverflow, true);
    EXPECT_EQ(general.saveWarning(), std::nullopt);
    EXPECT_EQ(stored(app::DefaultsKey::featureSwitch(core::FeatureSwitch::hoverReveal)), std::optional(true));
    EXPECT_EQ(stored(app::DefaultsKey::featureSwitch(core::FeatureSwitch::dragSort)), std::optional(false));
}

TEST(AppDelegateWiringTest, ASwitchSetToTheValueItHoldsCallsNoReaction) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& coordinator = run.coordinator();
    ASSERT_TRUE(CoordinatorProbe::isDragWatchRunning(coordinator));

    const auto stored = [&] {
        return computer.defaults(*run.simulated)
            .boolValue(app::DefaultsKey::featureSwitch(core::FeatureSwitch::dragSort));
    };

    // Set on while on: the watch runs on, and the choice is stored.
    auto& general = *delegate.settings().general();
    general.actions().onSetSwitch(core::FeatureSwitch::dragSort, true);
    run.time->settle();
    EXPECT_TRUE(CoordinatorProbe::isDragWatchRunning(coordinator)) << "no reaction for an unchanged field";
    EXPECT_EQ(stored(), std::optional(true));
    // Off stops it, off again leaves it stopped; on and off again starts and stops it.
    general.actions().onSetSwitch(core::FeatureSwitch::dragSort, false);
    general.actions().onSetSwitch(core::FeatureSwitch::dragSort, false);
    run.time->settle();
    EXPECT_FALSE(CoordinatorProbe::isDragWatchRunning(coordinator));
    EXPECT_EQ(stored(), std::optional(false));
    general.actions().onSetSwitch(core::FeatureSwitch::dragSort, true);
    EXPECT_TRUE(CoordinatorProbe::isDragWatchRunning(coordinator));
    general.actions().onSetSwitch(core::FeatureSwitch::dragSort, false);
    run.time->settle();
    EXPECT_FALSE(CoordinatorProbe::isDragWatchRunning(coordinator));
}

TEST(AppDelegateWiringTest, SwitchingTheBelowBarOffWhileShownClosesThePanelBeforeTheNotchIsJudged) {
    BelowBarRun launched;
    auto& run = launched.run;
    auto& delegate = launched.delegate();
    // Every application shown, more than fit right of the laptop's camera
    // housing: the notch handling holds some off the bar.
    core::Profile crowded = run.coordinator().currentProfile();
    for (const auto& bundleID : run.coordinator().runningBundleIDs()) {
        if (!AppKey(bundleID).isApple() && bundleID != run.coordinator().ownBundleID()) {
            crowded.assign(AppKey(bundleID), core::Section::shown);
        }
    }
    parts(delegate).settingsStore()->updateActive(crowded, core::EditOrigin::person);
    ASSERT_EQ(
        run.time->runUntil([&] { return !run.coordinator().currentNotchState().overflow.empty(); }, 60s),
        pellacor::testing::DesktopTime::Outcome::done);
    run.clickControl();
    ASSERT_TRUE(delegate.panels().belowBar().isOpen()) << "a click opens the panel";
    ASSERT_TRUE(run.coordinator().belowBarShown());

    // With the panel off the notch handling ends and brings them back, which
    // the hook sees.
    std::vector<std::string> seen;
    const auto following = run.events().onNotchOverflowChange.observe([&](const std::set<AppKey>&) {
        seen.emplace_back(delegate.panels().belowBar().isOpen() ? "open" : "closed");
        seen.emplace_back(run.coordinator().belowBarShown() ? "shown" : "not shown");
    });
    const pellacor::testing::LogCapture log;
    delegate.settings().general()->actions().onSetSwitch(core::FeatureSwitch::belowBar, false);
    run.time->settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"closed", "not shown"}))
        << "the panel closed before the notch handling was judged again";
    EXPECT_FALSE(delegate.panels().belowBar().panel()->isVisible());
    // Logged, then followed only by what the applications coming back change.
    const auto lines = log.messages("app");
    const auto switched = std::find(lines.begin(), lines.end(), "下の段を切にしました");
    ASSERT_NE(switched, lines.end());
    for (auto later = std::next(switched); later != lines.end(); ++later) {
        EXPECT_TRUE(later->starts_with("ノッチで一時的に隠すアプリを変えました") ||
                    later->starts_with("制限が効きました"))
            << *later;
    }

    // Switching it on again does not open it.
    delegate.settings().general()->actions().onSetSwitch(core::FeatureSwitch::belowBar, true);
    run.time->settle();
    EXPECT_FALSE(delegate.panels().belowBar().isOpen());
}

// -- The panels ----------------------------------------------------------------------

TEST(AppDelegateWiringTest, ACellOfTheBelowBarPanelOpensThatHiddenItemsMenu) {
    BelowBarRun launched;
    auto& run = launched.run;
    auto& delegate = launched.delegate();
    run.clickControl();
    ASSERT_TRUE(delegate.panels().belowBar().isOpen());
    EXPECT_EQ(run.state(), MenuBarState::collapsed) << "the panel instead of a reveal";
    const auto& entries = delegate.panels().belowBar().entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const core::BelowBarEntry& e) { return e.bundleID == hiddenApp; });
    ASSERT_NE(entry, entries.end());
    EXPECT_FALSE(run.onBar(hiddenApp));

    delegate.panels().belowBar().actions().onPress(*entry);
    ASSERT_EQ(run.time->runUntil(
                  [&] {
                      const auto press = lastPressOf(run, hiddenApp);
                      return press && press->menu;
                  },
                  10s),
              Outcome::done)
        << "the item's menu opened";
    EXPECT_FALSE(delegate.panels().belowBar().isOpen()) << "closed for the press";
}

TEST(AppDelegateWiringTest, TheSearchPanelPressesTheItemItFinds) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    run.pressKey(searchKey);
    ASSERT_TRUE(delegate.panels().search().isOpen());
    const auto& candidates = delegate.panels().search().model().candidates();
    const auto found = std::find_if(candidates.begin(), candidates.end(), [](const core::SearchCandidate& c) {
        return c.entry.bundleID == hiddenApp;
    });
    ASSERT_NE(found, candidates.end());
    delegate.panels().search().actions().onPress(found->entry);
    EXPECT_EQ(run.time->runUntil(
                  [&] {
                      const auto press = lastPressOf(run, hiddenApp);
                      return press && press->menu;
                  },
                  10s),
              Outcome::done);
}

// An application running with items of which the bar, with nothing
// restricted, draws none: beside the camera housing they did not fit.
std::string behindTheHousing(const ProgramRun& run) {
    for (const auto& app : run.simulated->desktop()->applications()) {
        const std::string id = app.bundleIdentifier.value_or("");
        if (app.isRunning && !app.statusItems.empty() && !AppKey(id).isApple() &&
            id != core::bundleIdentifier && !run.onBar(id)) {
            return id;
        }
    }
    return {};
}

// The search panel's press of the first item of `bundleID`.
void pressFromSearch(ProgramRun& run, const std::string& bundleID) {
    run.pressKey(searchKey);
    auto& search = run.delegate->panels().search();
    ASSERT_TRUE(search.isOpen());
    // The panel lists what a read finds, as when it has become key.
    run.coordinator().refreshItems();
    const auto& candidates = search.model().candidates();
    auto found = candidates.end();
    ASSERT_EQ(run.time->runUntil(
                  [&] {
                      found = std::find_if(
                          candidates.begin(), candidates.end(),
                          [&](const core::SearchCandidate& c) { return c.entry.bundleID == bundleID; });
                      return found != candidates.end();
                  },
                  10s),
              Outcome::done)
        << bundleID;
    search.model().actions().onPress(found->entry);
    EXPECT_FALSE(search.isOpen()) << "closed for the press";
}

// Paused by the person, beside the camera housing: the item the bar could
// not draw gets room while its menu is open, and the bar is whole again after.
TEST(AppDelegateWiringTest, PausedByThePersonASearchPressOfAnItemBehindTheHousingOpensItsMenu) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    run.coordinator().pause();
    ASSERT_EQ(run.time->runUntil([&] { return !run.simulated->desktop()->restriction(); }, 10s),
              Outcome::done);
    const std::string folded = behindTheHousing(run);
    ASSERT_FALSE(folded.empty()) << "the default desktop draws every item beside its housing";

    pressFromSearch(run, folded);
    ASSERT_EQ(run.time->runUntil(
                  [&] {
                      const auto press = lastPressOf(run, folded);
                      return press && press->menu;
                  },
                  10s),
              Outcome::done)
        << "the item's menu opened";
    EXPECT_TRUE(run.onBar(folded));
    EXPECT_FALSE(run.delegate->panels().search().isOpen()) << "nothing to explain";

    // Its room lasts while the menu is open, and not beyond the hold.
    EXPECT_EQ(run.time->runUntil([&] { return !run.simulated->desktop()->restriction(); }, 20s),
              Outcome::done);
    EXPECT_EQ(run.state(), MenuBarState::paused);
    EXPECT_EQ(run.coordinator().currentPauseReason(), coordinator::PauseReason::manual());
}

// Paused at launch with Shift held, the bar is kept whole: the press opens
// nothing, and the search panel comes back to say why.
TEST(AppDelegateWiringTest, PausedAtLaunchASearchPressOfAnItemBehindTheHousingSaysWhyInThePanel) {
    const Computer computer;
    platform::Scenario scenario = computer.scenario();
    scenario.launchModifierFlags = platform::InputState::shiftFlag;
    ProgramRun run(computer, scenario);
    run.launch();
    ASSERT_EQ(run.state(), MenuBarState::paused);
    ASSERT_EQ(run.time->runFor(3s), Outcome::done);
    const std::string folded = behindTheHousing(run);
    ASSERT_FALSE(folded.empty()) << "the default desktop draws every item beside its housing";

    pressFromSearch(run, folded);
    auto& search = run.delegate->panels().search();
    ASSERT_EQ(run.time->runUntil([&] { return search.isOpen(); }, 10s), Outcome::done) << "the panel is back";
    const std::string& notice = search.model().notice();
    EXPECT_NE(notice.find("開けませんでした"), std::string::npos) << notice;
    EXPECT_NE(notice.find("⇧ か ⌥ を押して起動した一時停止"), std::string::npos) << notice;
    EXPECT_EQ(notice.find(folded), std::string::npos) << "named as the person knows it: " << notice;
    EXPECT_FALSE(run.simulated->desktop()->restriction().has_value()) << "nothing was hidden for it";
    const auto press = lastPressOf(run, folded);
    EXPECT_FALSE(press && press->menu);
    EXPECT_EQ(run.state(), MenuBarState::paused);
}

TEST(AppDelegateWiringTest, TheOverflowChangeRefreshesThePanelOnlyWhileItIsShown) {
    BelowBarRun launched;
    auto& run = launched.run;
    auto& delegate = launched.delegate();
    run.clickControl();
    ASSERT_TRUE(delegate.panels().belowBar().isOpen());
    const auto listed = [&] {
        const auto& entries = delegate.panels().belowBar().entries();
        return std::any_of(entries.begin(), entries.end(),
                           [](const core::BelowBarEntry& e) { return e.bundleID == hiddenApp; });
    };
    ASSERT_TRUE(listed());

    // The application is shown now, as far as the coordinator's profile goes.
    core::Profile profile = run.coordinator().currentProfile();
    profile.assign(AppKey(hiddenApp), core::Section::shown);
    parts(delegate).settingsStore()->updateActive(profile, core::EditOrigin::person);
    run.events().onNotchOverflowChange.notify({});
    EXPECT_FALSE(listed()) << "refreshed while shown";

    // Closed behind the coordinator's back, which then hears of it as from the window.
    delegate.panels().belowBar().close();
    run.coordinator().belowBarDidClose();
    ASSERT_FALSE(run.coordinator().belowBarShown());
    profile.assign(AppKey(hiddenApp), core::Section::hidden);
    parts(delegate).settingsStore()->updateActive(profile, core::EditOrigin::person);
    run.events().onNotchOverflowChange.notify({AppKey("com.example.anything")});
    EXPECT_FALSE(listed()) << "not refreshed while closed";
}

TEST(AppDelegateWiringTest, ItemsReadPrefetchOnlyTheIconsOfApplicationsNotApple) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    const auto& icons = parts(delegate).services().icons->images();
    EXPECT_TRUE(icons.contains(hiddenApp));
    for (const auto& [bundleID, image] : icons) {
        EXPECT_FALSE(bundleID.starts_with("com.apple.")) << bundleID;
    }
}

// -- Profiles ----------------------------------------------------------------------

TEST(AppDelegateWiringTest, WhatTheCoordinatorAdoptsIsSavedAndShownOnTheSectionsPage) {
    const Computer computer;
    {
        ProgramRun run(computer, computer.scenario());
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        const auto adopted = parts(delegate).settingsStore()->activeProfile();
        EXPECT_TRUE(adopted.sections.contains(AppKey(hiddenApp))) << "new owners saved through the store";
        EXPECT_EQ(delegate.settings().sectionsModel()->profile(), run.coordinator().currentProfile());
        EXPECT_FALSE(delegate.settings().sectionsModel()->items().empty()) << "the page is fed every read";
    }
    ProgramRun again(computer, computer.scenario());
    again.launch();
    EXPECT_TRUE(again.coordinator().currentProfile().sections.contains(AppKey(hiddenApp)))
        << "the next launch starts from the saved profile";
}

// A document the program could not take is said to be so, with its place, on
// both pages that show what it holds; the rules page never calls its rules
// none. The General page shows nothing of the document and says nothing.
TEST(AppDelegateWiringTest, ADocumentThatCouldNotBeTakenIsSaidOnThePagesThatShowItsContent) {
    const std::vector<std::pair<const char*, std::string>> documents{
        {"garbage", "{\"profiles\": [{\"id\": \"nope\"}], \"version\": 1, \"rules\": [{}]}"},
        {"newer", R"({"version": 99, "profiles": [], "rules": [{"what": "a rule of the future"}]})"},
    };
    for (const auto& [name, bytes] : documents) {
        SCOPED_TRACE(name);
        const Computer computer;
        const auto file = computer.folder / "data/Trayvane/state.json";
        computer.folder.write("data/Trayvane/state.json", bytes);
        ProgramRun run(computer, computer.scenario());
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));

        const std::string place = "保存のファイルの場所：" + file.string();
        const auto& sections = *delegate.settings().sectionsModel();
        EXPECT_NE(sections.saveWarning(), std::nullopt);
        EXPECT_EQ(sections.documentPlace(), place);
        const auto& warning = delegate.settings().rulesModel()->documentWarning();
        ASSERT_NE(warning, std::nullopt);
        EXPECT_TRUE(warning->ends_with("\n" + place)) << *warning;

        delegate.settings().settingsWindow()->show(app::SettingsPage::rules);
        QWidget* window = delegate.settings().settingsWindow()->window();
        auto* shown = window->findChild<QLabel*>("rules:documentWarning");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->text().toStdString(), *warning);
        auto* empty = window->findChild<QLabel*>("rules:empty");
        ASSERT_NE(empty, nullptr);
        EXPECT_FALSE(empty->isVisible()) << "the rules were not read, not absent";
        delegate.settings().settingsWindow()->close();
        EXPECT_EQ(pellacor::testing::TempDir::read(file), bytes);
    }
}

// The same document is a notice at the top of the control item's menu, as a
// pause is, which opens the help where it explains what happened.
TEST(AppDelegateWiringTest, ADocumentThatCouldNotBeTakenIsANoticeAtTheTopOfTheMenuThatOpensItsHelp) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"garbage", "{\"version\": 1, \"profiles\": 5",
         "⚠ 保存のファイルが読めません（変えた設定は保存しません）"},
        {"newer", R"({"version": 3, "profiles": [], "rules": []})",
         "⚠ 保存のファイルは新しいバージョンのものです（変えた設定は保存しません）"},
        {"readable", R"({"version": 1, "profiles": [], "rules": []})", std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        if (c.bytes) {
            computer.folder.write("data/Trayvane/state.json", *c.bytes);
        }
        ProgramRun run(computer, computer.scenario());
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        const auto entries = parts(delegate).statusItems().controlItem()->menuModel();
        ASSERT_FALSE(entries.empty());
        if (!c.notice) {
            EXPECT_EQ(entries[0].action, app::ControlAction::revealAll);
            continue;
        }
        EXPECT_EQ(entries[0].title, *c.notice);
        EXPECT_EQ(entries[0].action, app::ControlAction::notice);
        EXPECT_TRUE(entries[1].isSeparator);

        parts(delegate).statusItems().controlItem()->choose(entries[0]);
        auto& help = parts(delegate).support().help();
        ASSERT_NE(help.window(), nullptr);
        EXPECT_TRUE(help.window()->isVisible());
        const int row = help.contents()->currentRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(help.page().rows[static_cast<std::size_t>(row)].title, "変えた設定が保存されない");
        help.close();
    }
}

namespace {

// A disk on which the state document cannot be read while descriptors are
// held elsewhere: each read fails as the system's reader fails for want of them.
class DescriptorsHeld final : public pellacor::testing::ForwardingFileSystem {
public:
    bool held = true;
    Contents readFile(const path& file) override {
        if (held) {
            return {std::nullopt, std::strerror(EMFILE), true};
        }
        return ForwardingFileSystem::readFile(file);
    }
};

} // namespace

// A document that cannot be read at start for a passing reason is no verdict
// on it: the program shows everything meanwhile and says why, saving nothing,
// then takes the document once it reads, everywhere it shows: the notice
// goes, the pages show its profiles and rules, the bar hides what it hides.
// With the layout folder granted, the engine takes the bar's order into the
// content it shows meanwhile: its own change, which keeps nothing from being
// read.
TEST(AppDelegateWiringTest, ADocumentNotReadAtStartForAPassingReasonIsTakenOnceItReads) {
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "the layout folder granted" : "the layout folder not granted");
        const Computer computer;
        const auto scenario = [&] {
            platform::Scenario made = computer.scenario();
            made.home.menuBarContainerGranted = granted;
            return made;
        };
        const auto file = computer.folder / "data/Trayvane/state.json";
        core::Uuid writing;
        {
            ProgramRun first(computer, scenario());
            auto& delegate = first.launch();
            ASSERT_TRUE(first.reaches(MenuBarState::collapsed));
            ASSERT_TRUE(delegate.settings().profilesModel()->actions().onAdd("Writing"));
            writing = *parts(delegate).settingsStore()->state().activeProfileIDResolved();
            ASSERT_TRUE(delegate.settings().rulesModel()->actions().onAdd(
                "com.example.pebblemail", core::AppRule::Condition::running, writing));
            first.time->runFor(1s);
            ASSERT_FALSE(first.onBar(hiddenApp));
        }
        const std::string bytes = pellacor::testing::TempDir::read(file);

        const auto disk = std::make_shared<DescriptorsHeld>();
        const pellacor::testing::LogCapture log;
        ProgramRun run(computer, scenario(),
                       [&](AppDelegate::Environment& environment) { environment.stateFileSystem = disk; });
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        const auto& store = *parts(delegate).settingsStore();
        const auto& sections = *delegate.settings().sectionsModel();
        const auto& rules = *delegate.settings().rulesModel();
        auto entries = parts(delegate).statusItems().controlItem()->menuModel();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].title, "⚠ 保存のファイルをまだ読めていません（変えた設定は保存しません）");
        EXPECT_TRUE(run.onBar(hiddenApp)) << "everything shown meanwhile";
        EXPECT_NE(sections.documentPlace(), std::nullopt);
        EXPECT_NE(rules.documentWarning(), std::nullopt);
        EXPECT_EQ(delegate.settings().profilesModel()->choices().size(), 1U);
        run.time->runFor(2min);
        EXPECT_EQ(pellacor::testing::TempDir::read(file), bytes) << "never saved over while not read";
        if (granted) {
            const auto shown = store.state().activeProfile();
            ASSERT_TRUE(shown.has_value());
            EXPECT_FALSE(shown->order.empty()) << "the engine took in the bar's order";
        }
        EXPECT_TRUE(log.matching("この実行では読み直しません").empty());

        disk->held = false;
        run.time->runFor(SettingsStore::longestRereadDelay);
        EXPECT_EQ(store.saveBlock(), std::nullopt);
        EXPECT_EQ(store.state().activeProfileIDResolved(), writing);
        EXPECT_EQ(run.coordinator().currentProfile().id(), writing);
        EXPECT_EQ(sections.profile().id(), writing);
        EXPECT_EQ(delegate.settings().profilesModel()->choices().size(), 2U);
        EXPECT_EQ(sections.documentPlace(), std::nullopt);
        EXPECT_EQ(sections.saveWarning(), std::nullopt);
        EXPECT_EQ(rules.documentWarning(), std::nullopt);
        ASSERT_EQ(rules.rows().size(), 1U);
        EXPECT_EQ(rules.rows()[0].profileID, writing);
        entries = parts(delegate).statusItems().controlItem()->menuModel();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].action, app::ControlAction::revealAll) << "no notice any more";
        EXPECT_FALSE(run.onBar(hiddenApp));
    }
}

// -- The layout-folder grant -------------------------------------------------------------

// The bar records the control item's key a moment after the item appears: a
// start with the layout folder granted, on a bar that has not recorded it
// yet, is no fault. The order waits for the bar and is written then.
TEST(AppDelegateWiringTest, AGrantedStartBeforeTheBarRecordsTheControlItemIsNoFault) {
    const Computer computer;
    platform::Scenario scenario = computer.scenario();
    scenario.home.menuBarContainerGranted = true;
    // Every application in the shown section: their keys are to be placed.
    ASSERT_EQ(core::Store(computer.folder / "data/Trayvane/state.json")
                  .save(app::StateDocumentFile::showEverything()),
              core::Store::SaveResult::saved());
    const pellacor::testing::LogCapture log;
    ProgramRun run(computer, scenario);
    run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    run.time->runFor(30s);
    for (const auto& record : log.matching("並べ替え：")) {
        EXPECT_NE(record.level, core::LogLevel::error) << record.message;
    }
    EXPECT_FALSE(log.matching("並べ替え：メニューバーがまだ操作口を配置表に載せていません").empty())
        << "the start came before the bar recorded the control item";
    EXPECT_FALSE(log.matching("並べ替え：配置表を書きました").empty()) << "written once it had";
}

TEST(AppDelegateWiringTest, GrantingTheLayoutFolderWritesTheReorderThatWaitedForIt) {
    const struct {
        const char* name;
        std::function<std::optional<std::filesystem::path>(const Computer&, const std::filesystem::path&)>
            choose;
        bool granted;
        std::optional<std::string> note;
    } cases[] = {
        {"the folder", [](const Computer&, const std::filesystem::path& f) { return std::optional(f); }, true,
         std::nullopt},
        {"with a trailing slash",
         [](const Computer&, const std::filesystem::path& f) { return std::optional(f / ""); }, true,
         std::nullopt},
        {"through a link",
         [](const Computer& computer, const std::filesystem::path& f) {
             const auto link = computer.folder / "menu-bar-link";
             std::filesystem::create_directory_symlink(f, link);
             return std::optional(link);
         },
         true, std::nullopt},
        {"another folder",
         [](const Computer&, const std::filesystem::path& f) { return std::optional(f.parent_path()); },
         false,
         "違うフォルダが選ばれました。窓が開いたときのフォルダ「com.apple."
         "MenuBar」のまま「開く」を押してください。"},
        {"cancelled", [](const Computer&, const std::filesystem::path&) { return std::nullopt; }, false,
         "許可しなかったので、順番はメニューバーに写っていません。もう一度並べ替えると、また窓が出ます。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        std::vector<std::pair<app::LayoutFolderPanel::Request, app::LayoutFolderPanel::Completion>> panels;
        ProgramRun run(computer, computer.scenario(), [&](AppDelegate::Environment& environment) {
            environment.layoutFolderPanel = [&](const app::LayoutFolderPanel::Request& request,
                                                QWidget* parent,
                                                app::LayoutFolderPanel::Completion completion) {
                EXPECT_EQ(parent, nullptr) << "no settings window: modal";
                panels.emplace_back(request, std::move(completion));
                return app::LayoutFolderPanel::Dismiss{};
            };
        });
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        ASSERT_FALSE(run.simulated->desktop()->isMenuBarContainerGranted());

        reorderTwoShown(delegate);
        run.time->settle();
        ASSERT_EQ(panels.size(), 1U) << "the order needs the folder: the panel is up";
        EXPECT_TRUE(
            coordinator::CoordinatorProbe::orderWriting(run.coordinator()).isReorderWaitingForFolder());
        const auto folder = computer.folder / "home/Library/Group Containers/com.apple.MenuBar";
        EXPECT_EQ(panels.front().first.directory, folder);
        EXPECT_EQ(panels.front().first.prompt, "開く");

        const pellacor::testing::LogCapture log;
        delegate.settings().chooseLayoutFolder();
        EXPECT_EQ(panels.size(), 1U) << "one panel at a time";
        EXPECT_TRUE(log.messages("app").empty());
        // The user takes a while to choose; meanwhile the menu bar has recorded
        // the items that showed up without a key (the program's own among them).
        ASSERT_TRUE(run.time->runFor(5s) == Outcome::done);

        // What the system's panel does with the choice: it grants it.
        const auto chosen = c.choose(computer, folder);
        if (chosen) {
            run.simulated->fileManager()->userChoseFolder(*chosen);
        }
        panels.front().second(chosen);
        ASSERT_TRUE(run.time->runFor(3s) == Outcome::done);
        EXPECT_FALSE(delegate.settings().isLayoutFolderPanelUp());
        EXPECT_EQ(delegate.settings().sectionsModel()->layoutFolderNote(), c.note);
        EXPECT_EQ(coordinator::CoordinatorProbe::orderWriting(run.coordinator()).isReorderWaitingForFolder(),
                  !c.granted);
        if (c.granted) {
            EXPECT_TRUE(log.contains("app", "配置表のフォルダが選ばれました"));
            const auto order = core::OrderPlanner::currentOrder(run.simulated->desktop()->layoutTable(),
                                                                std::string(core::bundleIdentifier));
            const auto left = std::find(order.begin(), order.end(), AppKey(shownLeft));
            const auto right = std::find(order.begin(), order.end(), AppKey(shownRight));
            ASSERT_NE(left, order.end());
            ASSERT_NE(right, order.end());
            EXPECT_LT(left, right) << "the bar follows the profile's order";
            EXPECT_EQ(delegate.settings().sectionsModel()->layoutOrder(), std::optional(order))
                << "the page sees the bar";
        }
    }
}

// The real folder dialog while the program is taken down: nothing the panel
// runs keeps the delegate alive, and the panel goes with it.
TEST(AppDelegateWiringTest, TheLayoutFolderPanelKeepsNothingAliveWhileItIsUp) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    const auto findPanel = [] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == app::LayoutFolderPanel::identifier && widget->isVisible()) {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };

    bool panelSeen = false;
    bool goneWhileUp = false;
    bool panelLeft = false;
    const std::weak_ptr<AppDelegate> weak = run.delegate;
    // Runs once the panel is up: inside its own event loop when it blocks,
    // else on the next turn of the application's.
    QTimer::singleShot(0, qApp, [&] {
        if (findPanel() == nullptr) {
            return;
        }
        panelSeen = true;
        run.delegate->applicationWillTerminate();
        run.delegate.reset();
        goneWhileUp = weak.expired();
        if (auto* still = findPanel()) {
            panelLeft = true;
            still->close();
        }
    });
    reorderTwoShown(delegate);
    run.time->settle();
    QCoreApplication::processEvents();
    run.time->settle();

    EXPECT_TRUE(panelSeen) << "the order needs the folder: the real panel came up";
    EXPECT_TRUE(goneWhileUp) << "the delegate went with its last owner, the panel still up";
    EXPECT_FALSE(panelLeft) << "the panel went with the program";
    EXPECT_EQ(findPanel(), nullptr);
}

// -- The permission guide -------------------------------------------------------------

TEST(AppDelegateWiringTest, ThePermissionWaitGivesTheSystemAMomentEarlyInARunThatWorkedBefore) {
    const struct {
        const char* name;
        bool confirmedBefore;
        concurrency::Duration enteredAt;
        bool waits;
    } cases[] = {
        {"59 s after launch", true, 59s, true},
        {"60 s after launch", true, 60s, false},
        {"never worked before", false, 5s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        platform::Scenario scenario = computer.scenario();
        scenario.accessibilityTrusted = false;
        ProgramRun run(computer, scenario);
        if (c.confirmedBefore) {
            computer.defaults(*run.simulated).setString(app::DefaultsKey::confirmedOSVersion, "15.1.0");
        }
        const auto launched = run.executor.now();
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::needsPermission, 5s));
        ASSERT_EQ(run.time->runFor(launched + c.enteredAt - run.executor.now()), Outcome::done);
        delegate.panels().permissionGuide().close();
        const pellacor::testing::LogCapture log;
        run.events().onPermissionWaitChange.notify(true);
        if (!c.waits) {
            EXPECT_TRUE(guideShown(delegate)) << "at once";
            continue;
        }
        EXPECT_FALSE(guideShown(delegate));
        EXPECT_TRUE(log.contains(
            "app", "起動の 59 秒後に許可が読めませんでした。少し待ってから案内を出すか決めます"));
        EXPECT_EQ(run.time->runFor(7900ms), Outcome::done);
        EXPECT_FALSE(guideShown(delegate));
        EXPECT_EQ(run.time->runFor(100ms), Outcome::done);
        EXPECT_TRUE(guideShown(delegate)) << "still without the permission after 8 s";
        EXPECT_TRUE(log.contains("app", "待っても許可が読めないので、許可の案内を出します"));
    }
}

TEST(AppDelegateWiringTest, LeavingTheWaitCancelsTheDelayedGuideAndClosesTheWindow) {
    const Computer computer;
    platform::Scenario scenario = computer.scenario();
    scenario.accessibilityTrusted = false;
    ProgramRun run(computer, scenario);
    computer.defaults(*run.simulated).setString(app::DefaultsKey::confirmedOSVersion, "15.1.0");
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::needsPermission, 5s));
    EXPECT_TRUE(delegate.panels().isPermissionGuidePending())
        << "the coordinator's own wait, early in the run";
    EXPECT_FALSE(guideShown(delegate));

    // Granted within the 8 s: the guide never comes.
    run.simulated->accessibility()->setTrusted(true);
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed, 7s));
    EXPECT_FALSE(delegate.panels().isPermissionGuidePending());
    EXPECT_EQ(run.time->runFor(10s), Outcome::done);
    EXPECT_FALSE(guideShown(delegate));

    // Shown, then left: the window closes.
    delegate.showPermissionGuide();
    ASSERT_TRUE(guideShown(delegate));
    EXPECT_EQ(delegate.panels().permissionGuide().model().trusted(), std::optional(true));
    run.events().onPermissionWaitChange.notify(false);
    EXPECT_FALSE(guideShown(delegate));
}

TEST(AppDelegateWiringTest, TerminationClosesTheGuideAndTheGuideThatWasWaitingNeverOpens) {
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "waiting out the grace delay" : "on screen");
        const Computer computer;
        platform::Scenario scenario = computer.scenario();
        scenario.accessibilityTrusted = false;
        ProgramRun run(computer, scenario);
        if (waiting) {
            computer.defaults(*run.simulated).setString(app::DefaultsKey::confirmedOSVersion, "15.1.0");
        }
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::needsPermission, 5s));
        ASSERT_EQ(delegate.panels().isPermissionGuidePending(), waiting);
        ASSERT_EQ(guideShown(delegate), !waiting);

        delegate.applicationWillTerminate();
        EXPECT_FALSE(guideShown(delegate));
        EXPECT_FALSE(delegate.panels().isPermissionGuidePending());
        EXPECT_EQ(run.time->runFor(10s), Outcome::done);
        EXPECT_FALSE(guideShown(delegate)) << "nothing opens once the program is going";
    }
}
// -- The login item, the state, the relaunch, the switch to the login window -------------

TEST(AppDelegateWiringTest, TheLoginItemSwitchShowsWhatTheSystemAnswered) {
    using Status = system::LoginItemStatus;
    const struct {
        const char* name;
        bool inApplications;
        std::optional<std::int64_t> registerError;
        bool on;
        Status status;
        bool failed;
        std::string line;
    } cases[] = {
        {"on", true, std::nullopt, true, Status::enabled, false,
         "ログイン時に起動を入にしました（状態 enabled）"},
        {"off", true, std::nullopt, false, Status::notRegistered, false,
         "ログイン時に起動を切にしました（状態 notRegistered）"},
        {"refused by the system", true, 22, true, Status::notRegistered, true,
         "ログイン時に起動を入れませんでした（systemError(22)）"},
        {"outside the Applications folder", false, std::nullopt, true, Status::notRegistered, false,
         "アプリケーションフォルダの外なので、ログイン時に起動は入れません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        platform::Scenario scenario = computer.scenario();
        scenario.loginItem.registerError = c.registerError;
        ProgramRun run(computer, scenario, [&](AppDelegate::Environment& environment) {
            if (!c.inApplications) {
                environment.bundleURL = computer.folder / "disk/Users/aoi/Downloads/Pellacor.app";
            }
        });
        // The default of the first launch is not what this looks at.
        computer.defaults(*run.simulated).setBool(app::DefaultsKey::loginItemDefaultApplied, true);
        auto& delegate = run.launch();
        const pellacor::testing::LogCapture log;
        delegate.settings().general()->actions().onSetLoginItem(c.on);
        EXPECT_EQ(delegate.settings().general()->loginStatus(), c.status);
        EXPECT_EQ(delegate.settings().general()->loginChangeFailed(), c.failed);
        EXPECT_TRUE(log.contains("app", c.line)) << fmt::format("{}", fmt::join(log.messages("app"), "\n"));
    }
}

TEST(AppDelegateWiringTest, TheGeneralPageFollowsTheStateAndItsPauseAndResumeButtons) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& general = *delegate.settings().general();
    EXPECT_EQ(general.state(), MenuBarState::collapsed);
    EXPECT_EQ(general.trusted(), std::optional(true));
    EXPECT_TRUE(general.inApplicationsFolder());
    EXPECT_EQ(general.loginStatus(), system::LoginItemStatus::enabled) << "after the first launch's default";

    general.actions().onResume();
    run.time->settle();
    EXPECT_EQ(run.state(), MenuBarState::collapsed) << "resume does nothing unless paused";
    general.actions().onPause();
    run.time->settle();
    EXPECT_EQ(general.state(), MenuBarState::paused);
    EXPECT_EQ(general.pauseReason(), std::optional(coordinator::PauseReason::manual()));
    general.actions().onResume();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    EXPECT_EQ(general.pauseReason(), std::nullopt);
}

// The engine's news that two areas follow reaches them in one order: a state
// the control item before the General page, the trust the permission guide
// before the General page.
TEST(AppDelegateWiringTest, TheControlItemAndTheGuideHearTheEngineBeforeTheGeneralPage) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    const auto& control = *parts(delegate).statusItems().controlItem();
    const auto& guide = delegate.panels().permissionGuide().model();
    std::vector<std::string> seen;
    const auto following =
        delegate.settings().general()->observers.observe([&](app::GeneralModel::Property p) {
            if (p == app::GeneralModel::Property::state) {
                seen.push_back(std::string("control item ") + std::string(core::rawValue(control.state())));
            } else if (p == app::GeneralModel::Property::trusted) {
                seen.push_back(std::string("guide ") +
                               (guide.trusted() == std::optional(false) ? "untrusted" : "?"));
            }
        });
    run.coordinator().pause();
    run.events().onTrustChange.notify(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"control item paused", "guide untrusted"}));
}

TEST(AppDelegateWiringTest, TheRelaunchShutsDownInTerminationsOrderOnceAndThenEnds) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    std::vector<std::string> started;
    run.simulated->workspaceOpener()->setProgramStarter([&]() -> std::optional<std::int64_t> {
        started.push_back(run.simulated->desktop()->restriction() ? "restricted" : "lifted");
        return std::nullopt;
    });
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    run.pressKey(searchKey);
    ASSERT_TRUE(delegate.panels().search().isOpen());

    const pellacor::testing::LogCapture log;
    delegate.panels().permissionGuide().model().relaunch();
    delegate.relaunch();
    run.time->settle();
    EXPECT_TRUE(parts(delegate).isRelaunching());
    EXPECT_EQ(started, std::vector<std::string>{"lifted"}) << "one new instance, after the restriction went";
    EXPECT_FALSE(delegate.panels().search().isOpen());
    EXPECT_TRUE(run.coordinator().hasShutDown());
    EXPECT_TRUE(run.simulated->hotkeyManager()->registeredHotKeys().empty());
    EXPECT_EQ(run.quits, 1) << "then this one ends";
    EXPECT_EQ(log.messages("app").front(), "検索の窓を閉じました（司令塔）");
}

TEST(AppDelegateWiringTest, TheSwitchToTheLoginWindowIsLoggedAsItEnds) {
    const struct {
        const char* name;
        bool available;
        std::int32_t result;
        std::string line;
    } cases[] = {
        {"switched", true, 0, "ログインウインドウへ切り替えました"},
        {"refused", true, 5, "ログインウインドウへ切り替えられませんでした（systemError(5)）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        platform::Scenario scenario = computer.scenario();
        scenario.loginWindow = {c.available, c.result};
        ProgramRun run(computer, scenario);
        auto& delegate = run.launch();
        const pellacor::testing::LogCapture log;
        parts(delegate).statusItems().controlItem()->actions().onSwitchUser();
        // The switch runs on a queue of its own, which settling does not wait
        // for: its answer comes when it comes, late on a busy machine.
        EXPECT_TRUE(
            run.executor.runUntil([&] { return log.contains("app", c.line); }, std::chrono::seconds(10)));
    }
}

TEST(AppDelegateWiringTest, TheControlItemsProfileMenuSwitchesThroughTheEditor) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    ASSERT_TRUE(delegate.settings().profileEditor()->edit(
        true, "追加", [](core::StoredState& state) { return state.addProfile("仕事").has_value(); }));
    const auto choices = parts(delegate).statusItems().controlItem()->actions().profileChoices();
    ASSERT_EQ(choices.size(), 2U);
    EXPECT_FALSE(parts(delegate).statusItems().controlItem()->actions().profileIsAutomatic())
        << "no rule in force";
    const auto other =
        std::find_if(choices.begin(), choices.end(), [](const auto& c) { return !c.isActive; });
    parts(delegate).statusItems().controlItem()->actions().onSwitchProfile(other->id);
    run.time->settle();
    EXPECT_EQ(run.coordinator().currentProfile().id(), other->id);
    EXPECT_EQ(delegate.settings().sectionsModel()->profile().id(), other->id);
}

// The panels follow the state document's active profile as the page and the
// coordinator do: a switch from the control item's menu re-lists the open
// below-bar panel at once, and back again.
TEST(AppDelegateWiringTest, ASwitchFromTheControlItemsMenuReachesTheOpenBelowBarPanel) {
    BelowBarRun launched;
    auto& run = launched.run;
    auto& delegate = launched.delegate();
    const core::Uuid first = parts(delegate).settingsStore()->activeProfile().id();
    // A second profile in which the hidden application is shown, made active.
    ASSERT_TRUE(delegate.settings().profileEditor()->edit(true, "追加", [](core::StoredState& state) {
        const auto added = state.addProfile("仕事");
        for (auto& profile : state.profiles) {
            if (added && profile.id() == added->id()) {
                profile.assign(AppKey(hiddenApp), core::Section::shown);
            }
        }
        return added.has_value();
    }));
    const core::Uuid second = parts(delegate).settingsStore()->activeProfile().id();
    run.time->settle();
    run.clickControl();
    ASSERT_TRUE(delegate.panels().belowBar().isOpen());
    const auto listed = [&] {
        const auto& entries = delegate.panels().belowBar().entries();
        return std::any_of(entries.begin(), entries.end(),
                           [](const core::BelowBarEntry& e) { return e.bundleID == hiddenApp; });
    };
    ASSERT_FALSE(listed()) << "shown in this profile";

    // The panel follows the store's news of the switch, told on the turn after.
    parts(delegate).statusItems().controlItem()->actions().onSwitchProfile(first);
    run.executor.runUntilIdle();
    EXPECT_TRUE(listed()) << "hidden again in the first profile, at once";
    EXPECT_EQ(run.coordinator().currentProfile().id(), first);
    parts(delegate).statusItems().controlItem()->actions().onSwitchProfile(second);
    run.executor.runUntilIdle();
    EXPECT_FALSE(listed());
}

TEST(AppDelegateWiringTest, TheMainMenuAndTheSettingsHelpButtonOpenTheHelpAtItsTopAndAboutIsNoLongerGreyed) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto* menu = parts(delegate).mainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->action("openHelp:")->isEnabled());
    EXPECT_TRUE(menu->action("openAbout:")->isEnabled());
    EXPECT_EQ(parts(delegate).support().help().window(), nullptr) << "nothing built before it is first shown";

    EXPECT_TRUE(menu->perform("openHelp:"));
    ASSERT_NE(parts(delegate).support().help().window(), nullptr);
    EXPECT_TRUE(parts(delegate).support().help().window()->isVisible());
    EXPECT_EQ(parts(delegate).support().help().contents()->currentRow(), -1) << "at its top";
    parts(delegate).support().help().close();

    delegate.settings().general()->actions().onOpenHelp();
    EXPECT_TRUE(parts(delegate).support().help().window()->isVisible())
        << "the settings window's help button";
    EXPECT_EQ(parts(delegate).support().help().contents()->currentRow(), -1);

    EXPECT_TRUE(menu->perform("openAbout:"));
    ASSERT_NE(parts(delegate).support().about().window(), nullptr);
    EXPECT_TRUE(parts(delegate).support().about().window()->isVisible());

    // Termination takes whatever is open down first.
    delegate.applicationWillTerminate();
    EXPECT_FALSE(parts(delegate).support().help().window()->isVisible());
    EXPECT_FALSE(parts(delegate).support().about().window()->isVisible());
}

// The entries of a menu model that nobody acts on: leaves shown greyed.
void collectGreyed(const std::vector<app::ControlMenuEntry>& entries, std::vector<std::string>& greyed) {
    for (const auto& entry : entries) {
        if (!entry.isSeparator && entry.submenu.empty() && !entry.isEnabled()) {
            greyed.push_back(entry.title);
        }
        collectGreyed(entry.submenu, greyed);
    }
}

TEST(AppDelegateWiringTest, AfterStartUpNoMenuEntryWaitsForAHandler) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    std::vector<std::string> greyed;
    collectGreyed(parts(delegate).statusItems().controlItem()->menuModel(), greyed);
    EXPECT_TRUE(greyed.empty()) << "greyed: " << (greyed.empty() ? "" : greyed.front());
    for (const char* action : {"openSettings:", "openAbout:", "openHelp:", "sendFeedback:", "checkForUpdate:",
                               "terminate:", "performClose:", "copy:"}) {
        ASSERT_NE(parts(delegate).mainMenu()->action(action), nullptr) << action;
        EXPECT_TRUE(parts(delegate).mainMenu()->action(action)->isEnabled()) << action;
    }
}

TEST(AppDelegateWiringTest, TheProfileBarsActionsAreEditsByTheUser) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    app::ProfilesModel& model = *delegate.settings().profilesModel();
    ASSERT_EQ(model.choices().size(), 1U);
    const core::Uuid first = model.choices()[0].id;
    EXPECT_EQ(model.actions().suggestName(model.choices()[0].name), "ふだん 2");
    EXPECT_EQ(model.actions().storedName(first), parts(delegate).settingsStore()->state().profiles[0].name);
    EXPECT_FALSE(model.actions().storedName(core::Uuid::random()));

    // The profile bar follows the store's news of each edit, told on the turn after.
    const auto turn = [&] { run.executor.runUntilIdle(); };
    EXPECT_TRUE(model.actions().onAdd(" Work\n"));
    turn();
    ASSERT_EQ(model.choices().size(), 2U) << "the list follows the edit";
    EXPECT_EQ(model.active()->name, "Work") << "added under the normalized name, and made active";
    EXPECT_FALSE(model.actions().onAdd("ＷＯＲＫ")) << "refused: taken in other letters";
    EXPECT_EQ(model.choices().size(), 2U);
    EXPECT_TRUE(model.actions().isNameTaken("work", std::nullopt));
    EXPECT_FALSE(model.actions().isNameTaken("work", model.active()->id));

    const core::Uuid second = model.active()->id;
    EXPECT_TRUE(model.actions().onRename(second, "出張"));
    EXPECT_FALSE(model.actions().onRename(second, "出張")) << "no change";
    turn();
    EXPECT_EQ(model.active()->name, "出張");
    model.actions().onSwitch(first);
    run.time->settle();
    EXPECT_EQ(model.active()->id, first);
    EXPECT_EQ(run.coordinator().currentProfile().id(), first);
    // The delete sheet counts the rules that go with a profile.
    app::RulesModel& rules = *delegate.settings().rulesModel();
    ASSERT_TRUE(rules.actions().onAdd("com.example.murmurtask", core::AppRule::Condition::running, second));
    ASSERT_TRUE(rules.actions().onAdd("com.example.murmurtask", core::AppRule::Condition::frontmost, second));
    EXPECT_EQ(model.actions().ruleCount(second), 2);
    EXPECT_EQ(model.actions().ruleCount(first), 0);
    model.actions().onDelete(second);
    turn();
    EXPECT_EQ(model.choices().size(), 1U);
    EXPECT_TRUE(parts(delegate).settingsStore()->state().rules.empty()) << "they went with it";
    model.actions().onDelete(first);
    turn();
    EXPECT_EQ(model.choices().size(), 1U) << "the last profile stays";
}

} // namespace PELLACOR_TEST_FILE
