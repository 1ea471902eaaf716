// The coordinator as the program composes it, over the real services and the
// simulated desktop of the default scenario, in virtual time: what the user and
// the outside world do, and what the menu bar then shows.

#include "Concurrency/TaskHandle.h"
#include "MenuBarCore/Planning/SearchList.h"
#include "MenuBarSystem/Pressing/PressOutcome.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Support/ComposedDesktop.h"
#include "Support/CoordinatorFixture.h"
#include "Support/DescriptorSink.h"
#include "Support/LogCapture.h"
#include "Support/PressPrinters.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using core::AppKey;
using core::Section;
using platform::MenuBarLayoutFile;
using Outcome = ComposedDesktop::Outcome;
using Owners = std::set<std::string>;

constexpr const char* selfID = "app.trayvane.pellacor";
constexpr const char* controlCenter = "com.apple.controlcenter";
constexpr const char* cobaltide = "com.example.cobaltide";
constexpr const char* pebblemail = "com.example.pebblemail";
constexpr std::int32_t cobaltidePid = 533;

// The user's sections for the default desktop's applications.
const Owners shownApps{"com.example.fernlight", "com.example.murmurtask", "com.example.zephyrin"};
const Owners hiddenApps{cobaltide, "com.example.vellumpad", "com.example.brambleclip"};
const Owners alwaysHiddenApps{"com.example.lanternmeter",  "com.example.driftkey",
                              "com.example.quillowsync",   "com.example.orbitab",
                              "com.example.saffrontunnel", "com.example.tinderbell"};

Owners names(const std::set<AppKey>& apps) {
    Owners named;
    for (const auto& app : apps) {
        named.insert(app.bundleID());
    }
    return named;
}

Owners operator+(Owners a, const Owners& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// What the bar shows while collapsed: the shown section, the system's clock and
// other items, and the program's control item.
const Owners collapsedBar = shownApps + Owners{controlCenter, selfID};

// A desktop (the default one unless given), its menu bar's layout table
// recording the program's control item, as an earlier run left it.
platform::Scenario defaultDesktop(platform::Scenario scenario = platform::Scenario::defaultScenario()) {
    scenario.home.layoutTable[MenuBarLayoutFile::key(selfID, "Item-0")] = 10;
    return scenario;
}

class Timeline : public CoordinatorFixture {
protected:
    ~Timeline() override {
        if (coordinator && desktop) {
            coordinator->shutdown();
            desktop->settle();
        }
        coordinator.reset();
        desktop.reset();
    }

    static core::Profile usersProfile(Section newItems = Section::hidden) {
        std::map<AppKey, Section> sections;
        for (const auto& [apps, section] :
             {std::pair{&shownApps, Section::shown}, std::pair{&hiddenApps, Section::hidden},
              std::pair{&alwaysHiddenApps, Section::alwaysHidden}}) {
            for (const auto& app : *apps) {
                sections[AppKey(app)] = section;
            }
        }
        return makeProfile(std::move(sections), newItems);
    }

    // Every application of the desktop in the hidden section, as a first run
    // leaves them: revealed, more of them than fit right of the camera housing.
    static core::Profile everythingHidden() {
        std::map<AppKey, Section> sections;
        for (const auto& app : shownApps + hiddenApps + alwaysHiddenApps) {
            sections[AppKey(app)] = Section::hidden;
        }
        return makeProfile(std::move(sections), Section::hidden);
    }

    // The program starts on the desktop (the default one unless the options
    // hold another) and its first restriction is in force.
    Coordinator& collapsed(Section newItems = Section::hidden, ComposedDesktop::Options options = {}) {
        options.scenario = defaultDesktop(std::move(options.scenario));
        if (!options.profile) {
            options.profile = usersProfile(newItems);
        }
        desktop = std::make_unique<ComposedDesktop>(executor, std::move(options));
        Coordinator& c = adopt(desktop->makeCoordinator(), desktop->profiles);
        c.start(std::nullopt);
        runUntil([&] { return isSettledIn(State::collapsed); });
        return c;
    }

    // The coordinator is in `state` and the plan it asked for is the one in force.
    bool isSettledIn(State state) const {
        return coordinator->effectiveState() == state && Probe::applyTask(*coordinator).isFinished() &&
               Probe::requestedPlan(*coordinator) == desktop->composition->visibility->currentPlan();
    }

    void runUntil(const std::function<bool()>& done, concurrency::Duration limit = 30s) {
        ASSERT_EQ(desktop->runUntil(done, limit), Outcome::done) << "at " << seconds();
    }
    void runFor(concurrency::Duration duration) { ASSERT_EQ(desktop->runFor(duration), Outcome::done); }
    double seconds() const {
        return std::chrono::duration<double>(executor.now().time_since_epoch()).count();
    }

    // The owners of the items on the bar.
    Owners ownersOnBar() const {
        Owners owners;
        for (const auto& placed : desktop->bar()) {
            owners.insert(placed.ownerBundleIdentifier.value_or(""));
        }
        return owners;
    }
    bool chevronOnBar() const {
        const auto placed = desktop->bar();
        return std::any_of(placed.begin(), placed.end(), [](const platform::PlacedStatusItem& item) {
            return item.item.isOverflowChevron;
        });
    }
    // Nothing keeps any application off the bar: no restriction is in force, and
    // what does not fit right of the camera housing folds behind the chevron.
    void expectNothingHidden() const {
        EXPECT_FALSE(desktop->desktop->restriction().has_value());
        EXPECT_FALSE(desktop->composition->visibility->isRestricting());
        const Owners owners = ownersOnBar();
        for (const auto& app : shownApps + hiddenApps + alwaysHiddenApps) {
            EXPECT_TRUE(owners.contains(app) || chevronOnBar()) << app;
        }
        EXPECT_TRUE(owners.contains("com.apple.MenuBarAgent"))
            << "the user switcher shows without restriction";
    }

    LogCapture logs;
    std::unique_ptr<ComposedDesktop> desktop;
};

TEST_F(Timeline, StartingCollapsesToTheShownSectionTheSystemItemsAndTheControlItem) {
    collapsed();

    EXPECT_EQ(ownersOnBar(), collapsedBar);
    EXPECT_FALSE(chevronOnBar());
    EXPECT_TRUE(desktop->composition->visibility->isRestricting());
    EXPECT_THAT(logLines(), ::testing::Contains("log(default) 状態 starting → collapsed"));
    EXPECT_THAT(logLines(), ::testing::Contains(::testing::StartsWith("log(default) 制限が効きました（")));
    EXPECT_THAT(events, ::testing::Contains("restrictionConfirmed"));
    EXPECT_LT(seconds(), 1.0) << "a healthy desktop needs no retry";
}

TEST_F(Timeline, TogglingRevealsTheHiddenSectionShiftShowsAllAndThePointerAwayCollapsesAgain) {
    Coordinator& c = collapsed();

    c.toggle(false);
    runUntil([&] { return isSettledIn(State::revealed); });
    EXPECT_EQ(ownersOnBar(), collapsedBar + hiddenApps);

    c.toggle(false);
    runUntil([&] { return isSettledIn(State::collapsed); });
    EXPECT_EQ(ownersOnBar(), collapsedBar);

    // With Shift: every section, the always-hidden one too.
    c.toggle(true);
    runUntil([&] { return isSettledIn(State::revealedAll); });
    const auto revealedAt = executor.now();
    for (const auto& app : shownApps + hiddenApps + alwaysHiddenApps) {
        EXPECT_TRUE(ownersOnBar().contains(app) || chevronOnBar()) << app;
    }
    EXPECT_TRUE(ownersOnBar().contains(*alwaysHiddenApps.begin()) || chevronOnBar());

    // The pointer rests below the menu bar (it starts at the screen's bottom
    // left): ten seconds later the bar collapses by itself, not before.
    runUntil([&] { return c.effectiveState() != State::revealedAll; }, 11s);
    EXPECT_EQ(c.effectiveState(), State::collapsed);
    EXPECT_GE(executor.now() - revealedAt, 10s);
    EXPECT_LE(executor.now() - revealedAt, 10500ms);
    runUntil([&] { return isSettledIn(State::collapsed); });
    EXPECT_EQ(ownersOnBar(), collapsedBar);
    EXPECT_TRUE(logs.contains("app", "マウスが離れて 10 秒。自動でしまいます"));
}

TEST_F(Timeline, APointerRestingInTheMenuBarKeepsTheBarRevealed) {
    Coordinator& c = collapsed();
    const auto top = desktop->desktop->mainScreen().frame.maxY();
    desktop->simulated->input()->moveMouse({300, top - 5});
    c.toggle(false);
    runUntil([&] { return isSettledIn(State::revealed); });
    runFor(30s);
    EXPECT_EQ(c.effectiveState(), State::revealed);
    EXPECT_EQ(ownersOnBar(), collapsedBar + hiddenApps);
}

struct LaunchCase {
    Section newItems;
    bool shownOnBar;
};
void PrintTo(const LaunchCase& launch, std::ostream* out) {
    *out << "new items " << core::rawValue(launch.newItems);
}

class LaunchTimeline : public Timeline, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTimeline, ANewApplicationIsAdoptedIntoTheNewItemSectionAndPlacedByTheLayoutTable) {
    const auto [newItems, shownOnBar] = GetParam();
    Coordinator& c = collapsed(newItems);
    const std::string key = MenuBarLayoutFile::key(pebblemail, "Item-0");
    ASSERT_FALSE(desktop->desktop->layoutTable().contains(key));
    const int writesBefore = desktop->calls->tableWrites;
    take();

    ASSERT_TRUE(desktop->simulated->workspace()->launch(pebblemail).has_value());
    const auto launchedAt = executor.now();
    runUntil([&] { return Probe::profile(c).sections.contains(AppKey(pebblemail)); }, 10s);
    EXPECT_EQ(Probe::profile(c).section(AppKey(pebblemail)), newItems);
    EXPECT_THAT(events, ::testing::Contains(std::string("log(info) 初めて見るアプリを「") +
                                            std::string(core::rawValue(newItems)) + "」に入れました（" +
                                            pebblemail + "）"));
    EXPECT_THAT(events, ::testing::Contains("profile"));

    // Two seconds after the launch, a shown application has its place in the
    // layout table, right of the control item; a hidden one stays off the bar.
    runUntil([&] { return executor.now() - launchedAt >= 2s && isSettledIn(State::collapsed); }, 10s);
    const auto table = desktop->desktop->layoutTable();
    EXPECT_EQ(table.contains(key), shownOnBar);
    EXPECT_EQ(ownersOnBar().contains(pebblemail), shownOnBar);
    if (shownOnBar) {
        EXPECT_LT(table.at(key), table.at(MenuBarLayoutFile::key(selfID, "Item-0")));
        EXPECT_EQ(ownersOnBar(), collapsedBar + Owners{pebblemail});
    } else {
        EXPECT_EQ(ownersOnBar(), collapsedBar);
        EXPECT_EQ(desktop->calls->tableWrites, writesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, LaunchTimeline,
                         ::testing::Values(LaunchCase{Section::shown, true},
                                           LaunchCase{Section::hidden, false}),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) {
                             return std::string(core::rawValue(info.param.newItems));
                         });

TEST_F(Timeline, TheCameraShowsEverythingUntilItIsTurnedOff) {
    Coordinator& c = collapsed();
    take();

    ASSERT_TRUE(desktop->simulated->captureDevices()->setCameraRunning(true));
    runUntil([&] { return isSettledIn(State::privacyOverride); });
    expectNothingHidden();
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_THAT(events, ::testing::Contains("log(default) 状態 collapsed → privacyOverride"));

    ASSERT_TRUE(desktop->simulated->captureDevices()->setCameraRunning(false));
    runUntil([&] { return isSettledIn(State::collapsed); });
    EXPECT_EQ(ownersOnBar(), collapsedBar);
    EXPECT_THAT(events, ::testing::Contains("log(default) 状態 privacyOverride → collapsed"));
}

TEST_F(Timeline, AHiddenItemPressedFromThePanelOpensItsMenuAndIsHiddenAgainWhenTheMenuCloses) {
    Coordinator& c = collapsed();
    ASSERT_FALSE(desktop->onBar(cobaltide));

    auto press = concurrency::spawn(executor,
                                    c.pressItem(core::BelowBarEntry{cobaltide, 0, cobaltidePid, std::nullopt},
                                                coordinator::PressSource::belowBar));
    runUntil([&] { return press.isFinished(); });
    ASSERT_TRUE(press.result().has_value() && press.result()->has_value());
    EXPECT_EQ(**press.result(), system::PressOutcome::opened(core::PressMethod::revealPress));

    // Revealed for the press: on the bar, pressed there, its menu open.
    EXPECT_TRUE(desktop->onBar(cobaltide));
    EXPECT_EQ(c.effectiveState(), State::collapsed);
    const auto presses = desktop->desktop->presses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].processIdentifier, cobaltidePid);
    ASSERT_TRUE(presses[0].menu.has_value());
    const auto menuOpen = [&] {
        const auto windows = desktop->desktop->windows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const platform::SimulatedDesktop::Window& window) {
                               return window.number == *presses[0].menu;
                           });
    };
    EXPECT_TRUE(menuOpen());

    // The menu stays open until the user clicks elsewhere; the reveal ends with
    // it, long before its own 15 s deadline, and the application leaves the bar again.
    desktop->desktop->closeMenus();
    runUntil([&] { return Probe::temporary(c).shown().empty() && isSettledIn(State::collapsed); });
    EXPECT_FALSE(menuOpen());
    EXPECT_LT(executor.now() - (concurrency::Instant{} + presses[0].at), 15s);
    EXPECT_EQ(ownersOnBar(), collapsedBar);
    EXPECT_TRUE(logs.contains("app", "一時的に見せたのを戻します（com.example.cobaltide）"));
}

class FoldedPressTimeline : public Timeline, public ::testing::WithParamInterface<bool> {};

// Revealed on the notched screen, the bar lets every hidden application show
// but draws only those that fit right of the housing. An item it left off is
// pressed from search: it comes onto the bar and its menu opens there, as from
// the collapsed bar, and the bar is as revealed as before once the menu closes.
TEST_P(FoldedPressTimeline, AnItemTheNotchLeftOffTheRevealedBarOpensItsMenuWhenPressedFromSearch) {
    const bool all = GetParam();
    const State revealed = all ? State::revealedAll : State::revealed;
    ComposedDesktop::Options options;
    options.profile = everythingHidden();
    Coordinator& c = collapsed(Section::hidden, std::move(options));
    // The pointer rests in the menu bar: the bar stays revealed.
    const auto top = desktop->desktop->mainScreen().frame.maxY();
    desktop->simulated->input()->moveMouse({300, top - 5});
    c.reveal(all);
    runUntil([&] { return isSettledIn(revealed); });
    // The reread after a reveal has the items where the bar now draws them.
    runFor(6s);
    ASSERT_TRUE(chevronOnBar());
    const std::string folded = "com.example.brambleclip";
    ASSERT_FALSE(desktop->onBar(folded)) << "the housing leaves no room for it";
    const Owners before = ownersOnBar();

    std::optional<core::BelowBarEntry> entry;
    for (const auto& candidate :
         core::SearchList::candidates(c.pressableItems(), c.currentProfile(), selfID)) {
        if (candidate.entry.bundleID == folded) {
            entry = candidate.entry;
        }
    }
    ASSERT_TRUE(entry.has_value()) << "search lists it";
    auto press = concurrency::spawn(executor, c.pressItem(*entry, coordinator::PressSource::search));
    runUntil([&] { return press.isFinished(); });
    ASSERT_TRUE(press.result().has_value() && press.result()->has_value());
    EXPECT_EQ(**press.result(), system::PressOutcome::opened(core::PressMethod::revealPress));

    // On the bar while its menu is open, pressed there.
    EXPECT_TRUE(desktop->onBar(folded));
    EXPECT_EQ(c.effectiveState(), revealed);
    const auto presses = desktop->desktop->presses();
    ASSERT_FALSE(presses.empty());
    ASSERT_TRUE(presses.back().menu.has_value());
    const auto menuOpen = [&] {
        const auto windows = desktop->desktop->windows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const platform::SimulatedDesktop::Window& window) {
                               return window.number == *presses.back().menu;
                           });
    };
    EXPECT_TRUE(menuOpen());
    EXPECT_FALSE(logs.contains("press", "押しても開きませんでした（com.example.brambleclip・0 番目）"));

    // The menu closes: the reveal ends with it and the bar is revealed as before.
    desktop->desktop->closeMenus();
    runUntil([&] { return Probe::temporary(c).shown().empty() && isSettledIn(revealed); });
    EXPECT_EQ(ownersOnBar(), before);
    EXPECT_FALSE(desktop->onBar(folded));
}

INSTANTIATE_TEST_SUITE_P(Reveals, FoldedPressTimeline, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "revealedAll" : "revealed");
                         });

TEST_F(Timeline, WithdrawingAccessibilityHidesNothingUntilItIsGrantedAgain) {
    Coordinator& c = collapsed();
    take();

    desktop->simulated->accessibility()->setTrusted(false);
    runUntil([&] { return isSettledIn(State::needsPermission); }, 3s);
    expectNothingHidden();
    EXPECT_THAT(events,
                ::testing::IsSupersetOf({"trust(false)", "permissionWait(true)",
                                         "log(error) アクセシビリティの許可が外れました。何も隠しません"}));

    // Nothing is hidden while the permission stays away.
    runFor(20s);
    EXPECT_EQ(c.effectiveState(), State::needsPermission);
    expectNothingHidden();

    desktop->simulated->accessibility()->setTrusted(true);
    runUntil([&] { return isSettledIn(State::collapsed); }, 5s);
    EXPECT_EQ(ownersOnBar(), collapsedBar);
    EXPECT_THAT(events, ::testing::IsSupersetOf(
                            {"trust(true)", "permissionWait(false)",
                             "log(default) アクセシビリティの許可が付いています。点検からやり直します"}));
}

// Beside the camera housing, five applications in the shown section still leave
// room; the user moves a sixth there, as the sections page does, and the bar no
// longer fits: the control item, leftmost of the program's and the shown ones,
// folds behind the system's chevron. Hiding goes on and makes room, and the
// control item comes back; the program does not take the fold for a control
// item the system switched off.
TEST_F(Timeline, AControlItemFoldedByASixthShownApplicationComesBackWhileHidingGoesOn) {
    const std::string lanternmeter = "com.example.lanternmeter";
    ComposedDesktop::Options options;
    options.profile = usersProfile();
    for (const std::string app : {"com.example.orbitab", "com.example.quillowsync"}) {
        options.profile->sections[AppKey(app)] = Section::shown;
    }
    // A laptop screen a little narrower than the default one: 600 points right of the housing.
    options.scenario.screens = {platform::SimulatedScreen{core::Rect(0, 0, 1380, 900), 24, 180}};
    Coordinator& c = collapsed(Section::hidden, std::move(options));
    // The first reads and placements settle.
    runFor(10s);
    ASSERT_TRUE(desktop->onBar(selfID));
    ASSERT_FALSE(chevronOnBar()) << "five shown applications fit right of the housing";

    core::Profile moved = c.currentProfile();
    moved.sections[AppKey(lanternmeter)] = Section::shown;
    profiles->put(moved);
    auto order = concurrency::spawn(executor, c.applyOrder(false));
    runUntil([&] { return !desktop->onBar(selfID) && chevronOnBar(); }, 10s);

    // Every trust tick meanwhile sees the control item off the bar.
    runUntil([&] { return desktop->onBar(selfID); }, 30s);
    runFor(20s);
    EXPECT_TRUE(desktop->onBar(selfID));
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_FALSE(c.currentPauseReason().has_value());
    EXPECT_TRUE(desktop->composition->visibility->isRestricting());
    EXPECT_FALSE(Probe::notch(c).state().overflow.empty()) << "room was made by keeping shown ones off";
    EXPECT_TRUE(c.foldRescueActive());
    EXPECT_TRUE(logs.matching("メニューバーに追加することを許可").empty());
    EXPECT_TRUE(logs.contains("app", "操作口がメニューバーから消え、「≪」が出ています（その後ろに畳まれたよう"
                                     "です）。隠して空きを作り、操作口が出るかを見ます"));
    EXPECT_TRUE(order.isFinished());
}

// The bar of the test above once the control item is back: six shown
// applications beside the housing, the panel below the bar switched off, and
// the notch handling keeping the latest shown ones off to make room.
class FullNotchedBar : public Timeline {
protected:
    static constexpr const char* brambleclip = "com.example.brambleclip";

    Coordinator& rescued(ComposedDesktop::Options options = {}) {
        options.profile = usersProfile();
        for (const std::string app : {"com.example.orbitab", "com.example.quillowsync"}) {
            options.profile->sections[AppKey(app)] = Section::shown;
        }
        options.scenario.screens = {platform::SimulatedScreen{core::Rect(0, 0, 1380, 900), 24, 180}};
        Coordinator& c = collapsed(Section::hidden, std::move(options));
        runFor(10s);
        core::Profile moved = c.currentProfile();
        moved.sections[AppKey("com.example.lanternmeter")] = Section::shown;
        profiles->put(moved);
        orderRun = concurrency::spawn(executor, c.applyOrder(false));
        runUntil([&] { return !desktop->onBar(selfID) && chevronOnBar(); }, 10s);
        runUntil([&] { return desktop->onBar(selfID); }, 30s);
        runUntil([&] { return isSettledIn(State::collapsed) && !c.keptOffForRoom().empty(); }, 30s);
        runFor(10s);
        return c;
    }

    std::optional<core::BelowBarEntry> searchEntry(Coordinator& c, const std::string& bundleID) const {
        for (const auto& candidate :
             core::SearchList::candidates(c.pressableItems(), c.currentProfile(), selfID)) {
            if (candidate.entry.bundleID == bundleID) {
                return candidate.entry;
            }
        }
        return std::nullopt;
    }

    bool menuOpen(std::uint32_t menu) const {
        const auto windows = desktop->desktop->windows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const platform::SimulatedDesktop::Window& w) { return w.number == menu; });
    }

    concurrency::TaskHandle<coordinator::OrderOutcome> orderRun;
};

// Every start on the rescued bar finds the control item folded again, as
// the bar it starts from shows everything: after the person's pause (from the
// General page or a URL, where the control item cannot be reached), and when
// the permission comes back after it was withdrawn. The shell has seen the
// control item on the bar and now sees it off; with the chevron standing the
// start rescues it as the run did, and never pauses for the system setting
// that keeps it off the bar.
class StartOnTheRescuedBar : public FullNotchedBar, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartOnTheRescuedBar, BringsTheFoldedControlItemBackAndNeverTakesItForSwitchedOff) {
    const std::string how = GetParam();
    Coordinator& c = rescued();
    ASSERT_TRUE(desktop->onBar(selfID));
    const auto linesBefore = logLines().size();
    const Owners keptOff = names(c.keptOffForRoom());

    // Nothing hidden: everything comes onto the bar and the control item folds.
    if (how == "resume") {
        c.pause();
        runUntil([&] { return isSettledIn(State::paused); });
    } else {
        desktop->simulated->accessibility()->setTrusted(false);
        runUntil([&] { return isSettledIn(State::needsPermission); }, 5s);
    }
    runUntil([&] { return !desktop->onBar(selfID) && chevronOnBar(); }, 5s);
    runFor(10s);
    ASSERT_FALSE(desktop->onBar(selfID));

    if (how == "resume") {
        c.resume();
    } else {
        desktop->simulated->accessibility()->setTrusted(true);
    }
    // The trust ticks find the permission within one interval; the rescue's
    // first checks then have it back.
    const auto deadline = std::chrono::seconds(how == "resume" ? 0 : 2) + std::chrono::seconds(1 + 2 + 3);
    runUntil([&] { return desktop->onBar(selfID); }, deadline);
    runUntil([&] { return isSettledIn(State::collapsed); });
    for (int second = 0; second < 20; ++second) {
        runFor(1s);
        ASSERT_TRUE(desktop->onBar(selfID)) << second + 1 << " s after it came";
    }
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_FALSE(c.currentPauseReason().has_value());
    EXPECT_EQ(names(c.keptOffForRoom()), keptOff) << "the same room made again, no more";
    const auto lines = logLines();
    EXPECT_TRUE(std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(),
                             [](const std::string& line) {
                                 return line.find("メニューバーに追加することを許可") != std::string::npos;
                             }));
}

INSTANTIATE_TEST_SUITE_P(Starts, StartOnTheRescuedBar, ::testing::Values("resume", "permissionRegained"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

class RevealOnAFullNotchedBar : public FullNotchedBar, public ::testing::WithParamInterface<bool> {};

// A click on the control item reveals: what the notch keeps off stays off, so
// the control item keeps its place and the next click collapses again; the
// hidden applications come left of it as far as there is room, and the rest
// fold behind the chevron there.
TEST_P(RevealOnAFullNotchedBar, TheControlItemStaysOnTheBarAndTheNextClickCollapses) {
    const bool all = GetParam();
    const State revealed = all ? State::revealedAll : State::revealed;
    Coordinator& c = rescued();
    const std::set<AppKey> keptOff = c.keptOffForRoom();
    ASSERT_TRUE(desktop->onBar(selfID));
    const auto linesBefore = logLines().size();

    // The pointer rests in the menu bar: the bar stays revealed.
    const auto top = desktop->desktop->mainScreen().frame.maxY();
    desktop->simulated->input()->moveMouse({1200, top - 5});
    c.toggle(all);
    runUntil([&] { return isSettledIn(revealed); });
    // Long enough for the trust ticks to see a control item gone from the bar.
    for (int second = 0; second < 8; ++second) {
        runFor(1s);
        EXPECT_TRUE(desktop->onBar(selfID)) << "revealed for " << second + 1 << " s";
    }
    EXPECT_EQ(c.effectiveState(), revealed);
    // The bar stays restricted, so the real user switcher stays away: the stand-in stays.
    EXPECT_TRUE(desktop->composition->visibility->isRestricting());
    EXPECT_TRUE(Probe::isUserSwitcherStandInShown(c));
    for (const auto& app : keptOff) {
        EXPECT_FALSE(desktop->onBar(app.bundleID())) << app.bundleID() << " stays off while revealed";
    }
    // Left of the control item, as many as there is room for; the rest fold
    // behind the chevron there.
    EXPECT_TRUE(desktop->onBar(cobaltide));
    double controlX = 0;
    for (const auto& placed : desktop->bar()) {
        if (placed.ownerBundleIdentifier == std::string(selfID)) {
            controlX = placed.frame.minX();
        }
    }
    for (const auto& placed : desktop->bar()) {
        if (hiddenApps.contains(placed.ownerBundleIdentifier.value_or("")) || placed.item.isOverflowChevron) {
            EXPECT_LT(placed.frame.minX(), controlX) << placed.ownerBundleIdentifier.value_or("chevron");
        }
    }
    const auto lines = logLines();
    EXPECT_TRUE(std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(),
                             [](const std::string& line) {
                                 return line.find("操作口がメニューバーから消え") != std::string::npos;
                             }));

    // The control item is there to be clicked again.
    c.toggle(false);
    runUntil([&] { return isSettledIn(State::collapsed); });
    runFor(5s);
    EXPECT_TRUE(desktop->onBar(selfID));
    EXPECT_EQ(c.keptOffForRoom(), keptOff);
}

// The reveal of the test above stops short: what did not fit left of the
// control item folded behind the chevron. Once the bar has settled, the
// coordinator names the revealed applications with an item behind it, as
// the bar holds them then (a read from before the reveal knows nothing of
// where they went), and none once the bar collapses.
TEST_P(RevealOnAFullNotchedBar, TheRevealedApplicationsFoldedBehindTheChevronAreNamedUntilTheBarCollapses) {
    const bool all = GetParam();
    const State revealed = all ? State::revealedAll : State::revealed;
    const Owners revealedApps = all ? hiddenApps + alwaysHiddenApps : hiddenApps;
    Coordinator& c = rescued();
    ASSERT_TRUE(c.foldedWhileRevealed().empty());

    const auto top = desktop->desktop->mainScreen().frame.maxY();
    desktop->simulated->input()->moveMouse({1200, top - 5});
    c.toggle(all);
    runUntil([&] { return isSettledIn(revealed); });
    runFor(8s);
    ASSERT_TRUE(chevronOnBar());

    // The revealed applications (Lanternmeter has moved to the shown section)
    // with fewer items on the bar than they have.
    std::map<std::string, int> placed;
    for (const auto& item : desktop->bar()) {
        ++placed[item.ownerBundleIdentifier.value_or("")];
    }
    Owners folded;
    for (const auto& app : desktop->desktop->runningApplications()) {
        const std::string id = app.bundleIdentifier.value_or("");
        const auto items =
            std::count_if(app.statusItems.begin(), app.statusItems.end(), [](const auto& item) {
                return !item.isOverflowChevron && !item.hiddenWhileRestricted;
            });
        if (revealedApps.contains(id) && c.currentProfile().section(AppKey(id)) != Section::shown &&
            placed[id] < items) {
            folded.insert(id);
        }
    }
    ASSERT_FALSE(folded.empty()) << "the reveal stops short";
    Owners named;
    for (const auto& app : c.foldedWhileRevealed()) {
        named.insert(app.bundleID());
    }
    EXPECT_EQ(named, folded);
    EXPECT_FALSE(logs.matching("出したアプリがノッチの横に入りきらず").empty());

    // Moved to a wide screen without a housing, the revealed bar has room for
    // every one: the next read names none.
    desktop->desktop->setScreens({platform::SimulatedScreen{core::Rect(0, 0, 2560, 900), 24, std::nullopt}});
    desktop->simulated->input()->moveMouse({2400, top - 5});
    runUntil([&] { return !chevronOnBar(); }, 5s);
    runUntil([&] { return c.foldedWhileRevealed().empty(); }, 15s);
    EXPECT_EQ(c.effectiveState(), revealed);
    desktop->desktop->setScreens({platform::SimulatedScreen{core::Rect(0, 0, 1380, 900), 24, 180}});
    desktop->simulated->input()->moveMouse({1200, top - 5});
    runUntil([&] { return !c.foldedWhileRevealed().empty(); }, 15s);

    c.toggle(false);
    runUntil([&] { return isSettledIn(State::collapsed); });
    EXPECT_TRUE(c.foldedWhileRevealed().empty());
    runFor(10s);
    EXPECT_TRUE(c.foldedWhileRevealed().empty());
}

INSTANTIATE_TEST_SUITE_P(Reveals, RevealOnAFullNotchedBar, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "revealedAll" : "revealed");
                         });

// A hidden application whose item is wider than the room left of the control
// item, pressed from search: the others step aside while its menu is open, so
// it comes onto the bar and opens at once, and the bar is as before afterwards.
TEST_F(FullNotchedBar, AHiddenItemWiderThanTheRoomLeftOpensWhenPressedFromSearch) {
    ComposedDesktop::Options options;
    for (auto& app : options.scenario.applications) {
        if (app.bundleIdentifier == brambleclip) {
            app.statusItems.front().width = 150;
        }
    }
    Coordinator& c = rescued(std::move(options));
    ASSERT_TRUE(desktop->onBar(selfID));
    const Owners before = ownersOnBar();
    const auto entry = searchEntry(c, brambleclip);
    ASSERT_TRUE(entry.has_value());

    const auto pressedAt = executor.now();
    auto press = concurrency::spawn(executor, c.pressItem(*entry, coordinator::PressSource::search));
    runUntil([&] { return press.isFinished(); });
    ASSERT_TRUE(press.result().has_value() && press.result()->has_value());
    EXPECT_EQ(**press.result(), system::PressOutcome::opened(core::PressMethod::revealPress));
    EXPECT_LT(executor.now() - pressedAt, 2s) << "it need not wait to be placed";
    EXPECT_TRUE(desktop->onBar(brambleclip));
    EXPECT_TRUE(desktop->onBar(selfID));
    const auto presses = desktop->desktop->presses();
    ASSERT_FALSE(presses.empty());
    ASSERT_TRUE(presses.back().menu.has_value());
    EXPECT_TRUE(menuOpen(*presses.back().menu));

    desktop->desktop->closeMenus();
    runUntil([&] { return Probe::temporary(c).shown().empty() && isSettledIn(State::collapsed); });
    runFor(5s);
    EXPECT_EQ(ownersOnBar(), before);
    EXPECT_FALSE(logs.contains("press", "押しても開かないので"));
}

// Nine applications in the shown section, every one of their items keyed right
// of the control item in the layout table, as the order writing leaves them
// once the person has moved them there: collapsed, the bar beside the camera
// housing has no room for all of them and the control item, which folds
// behind the system's chevron; unrestricted, as at every start, still less.
class StartOnAFullNotchedBar : public Timeline {
protected:
    static const Owners& nineShown() {
        static const Owners apps{
            "com.example.fernlight",   "com.example.murmurtask",    "com.example.zephyrin",
            "com.example.quillowsync", "com.example.orbitab",       "com.example.lanternmeter",
            "com.example.tinderbell",  "com.example.saffrontunnel", "com.example.driftkey"};
        return apps;
    }

    static ComposedDesktop::Options fullBar() {
        ComposedDesktop::Options options;
        std::map<AppKey, Section> sections;
        for (const auto& app : shownApps + hiddenApps + alwaysHiddenApps) {
            sections[AppKey(app)] = nineShown().contains(app) ? Section::shown : Section::hidden;
        }
        options.profile = makeProfile(std::move(sections), Section::hidden);
        auto& table = options.scenario.home.layoutTable;
        table.clear();
        double position = 0;
        for (const auto& app : options.scenario.applications) {
            const std::string id = app.bundleIdentifier.value_or("");
            if (!nineShown().contains(id)) {
                continue;
            }
            for (std::size_t i = 0; i < app.statusItems.size(); ++i) {
                table[MenuBarLayoutFile::key(id, "Item-" + std::to_string(i))] = position;
                position += 0.25;
            }
        }
        return options;
    }

    // The program starts on the full bar; nothing is waited for.
    Coordinator& launched(ComposedDesktop::Options options = fullBar()) {
        options.scenario = defaultDesktop(std::move(options.scenario));
        desktop = std::make_unique<ComposedDesktop>(executor, std::move(options));
        Coordinator& c = adopt(desktop->makeCoordinator(), desktop->profiles);
        c.start(std::nullopt);
        return c;
    }
};

// The control item the program puts on the bar at launch folds at once: the
// bar has never drawn it, so the shell cannot tell where it is, and the read
// finds it only at a place off the screen. The start takes it for folded, not
// for missing or switched off, and hiding makes room for it before the
// rescue's first checks run out, with the panel below the bar switched off.
TEST_F(StartOnAFullNotchedBar, ALaunchBringsTheFoldedControlItemBackBeforeTheRescuesFirstChecksEnd) {
    const auto firstChecks = std::chrono::seconds(1 + 2 + 3);
    Coordinator& c = launched();
    runUntil([&] { return desktop->onBar(selfID); }, firstChecks);
    runUntil([&] { return isSettledIn(State::collapsed); });
    for (int second = 0; second < 30; ++second) {
        runFor(1s);
        ASSERT_TRUE(desktop->onBar(selfID)) << second + 1 << " s after it came";
    }
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_FALSE(c.currentPauseReason().has_value());
    EXPECT_EQ(c.keptOffForRoom(), std::set<AppKey>{AppKey("com.example.lanternmeter")})
        << "one application kept off makes room";
    EXPECT_TRUE(logs.matching("メニューバーに追加することを許可").empty());
    EXPECT_TRUE(logs.contains(
        "app", "操作口がメニューバーに出ておらず、「≪」が出ています（その後ろに畳まれたようです）。"
               "隠して空きを作り、操作口が出るかを見ます"));
    EXPECT_TRUE(logs.contains("app", "隠して空きができ、操作口が出ました"));
}

// On the rescued full bar, the person moves one hidden application after
// another to the shown section, as the sections page does: the order writing
// puts each right of the control item. Room is made before each comes, so the
// control item never leaves the bar, and each moved application shows,
// another shown one kept off in its place where the bar has no room.
TEST_F(StartOnAFullNotchedBar, MovingMoreApplicationsToShownNeverTakesTheControlItemOffTheBar) {
    Coordinator& c = launched();
    runUntil([&] { return desktop->onBar(selfID) && isSettledIn(State::collapsed); }, 10s);
    runFor(20s);
    for (const std::string app :
         {"com.example.cobaltide", "com.example.vellumpad", "com.example.brambleclip"}) {
        SCOPED_TRACE(app);
        const auto keptOffBefore = c.keptOffForRoom().size();
        core::Profile moved = c.currentProfile();
        moved.sections[AppKey(app)] = Section::shown;
        profiles->put(moved, true);
        for (int tenth = 0; tenth < 100; ++tenth) {
            runFor(100ms);
            ASSERT_TRUE(desktop->onBar(selfID))
                << "the control item left the bar " << tenth * 100 + 100 << " ms after the move";
        }
        EXPECT_TRUE(isSettledIn(State::collapsed));
        EXPECT_TRUE(desktop->onBar(app));
        EXPECT_FALSE(c.keptOffForRoom().contains(AppKey(app)));
        EXPECT_GE(c.keptOffForRoom().size(), keptOffBefore);
    }
    EXPECT_TRUE(logs.matching("メニューバーから消え").empty());
}

// Lanternmeter's first two items have a place in the layout table from an
// earlier time, its third none. Moved to the shown section, every one of its
// items ends right of the control item: one without a key would stand left
// of every keyed item, left of the control item, and come back there
// whenever the application returns to the bar (after the notch handling let
// it back, say).
TEST_F(Timeline, EveryItemOfAnApplicationMovedToShownEndsRightOfTheControlItem) {
    const std::string lanternmeter = "com.example.lanternmeter";
    Coordinator& c = collapsed();
    runFor(5s);
    core::Profile moved = c.currentProfile();
    moved.sections[AppKey(lanternmeter)] = Section::shown;
    profiles->put(moved);
    auto order = concurrency::spawn(executor, c.applyOrder(false));
    runUntil([&] { return order.isFinished(); });
    runUntil([&] { return isSettledIn(State::collapsed); });
    runFor(5s);

    const auto table = desktop->desktop->layoutTable();
    const double control = table.at(MenuBarLayoutFile::key(selfID, "Item-0"));
    for (const std::string name : {"Item-0", "Item-1", "Item-2"}) {
        const auto entry = table.find(MenuBarLayoutFile::key(lanternmeter, name));
        ASSERT_NE(entry, table.end()) << name;
        EXPECT_LT(entry->second, control) << name << " stands right of the control item";
    }
    std::optional<double> controlX;
    std::vector<double> lanternX;
    for (const auto& placed : desktop->bar()) {
        if (placed.ownerBundleIdentifier == std::string(selfID)) {
            controlX = placed.frame.minX();
        } else if (placed.ownerBundleIdentifier == lanternmeter) {
            lanternX.push_back(placed.frame.minX());
        }
    }
    ASSERT_TRUE(controlX.has_value());
    EXPECT_EQ(lanternX.size(), 3u);
    for (const double x : lanternX) {
        EXPECT_GT(x, *controlX);
    }
}

TEST(HangTimeline, AMainThreadThatHangsWhileRestrictingIsEndedWithStatus70AndTheRestrictionWithIt) {
    TempDir folder;
    const auto logFile = folder / "log.txt";
    int channel[2] = {-1, -1};
    ASSERT_EQ(pipe(channel), 0);
    constexpr auto limit = 500ms;

    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // Only keeps a child whose watchdog never fires from holding the test
        // for ever: a minute, as long as a busy machine under a sanitizer may
        // need for the set-up alone.
        alarm(60);
        const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            _exit(2);
        }
        core::Log::setSinks({std::make_shared<DescriptorSink>(fd)});
        concurrency::ManualExecutor executor;
        ComposedDesktop::Options options;
        options.scenario = defaultDesktop();
        options.startWatchdog = true;
        options.watchdog.limit = limit;
        options.watchdog.interval = 20ms;
        ComposedDesktop desktop(executor, std::move(options));
        auto c = desktop.makeCoordinator();
        c->start(std::nullopt);
        const auto restricting = [&] {
            return c->effectiveState() == core::MenuBarState::collapsed &&
                   desktop.composition->visibility->isRestricting() &&
                   desktop.desktop->restriction().has_value();
        };
        if (desktop.runUntil(restricting, 30s) != Outcome::done) {
            _exit(3);
        }
        // The restriction is the child's to hold: the parent sees it end when
        // the child's end closes this channel.
        const std::string held = "restricting\n";
        [[maybe_unused]] const auto written = ::write(channel[1], held.data(), held.size());
        // The main thread hangs: the executor never runs again.
        for (;;) {
            pause();
        }
    }
    ASSERT_GT(child, 0);
    close(channel[1]);
    std::string told;
    char buffer[64];
    for (ssize_t got = 0; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        told.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    EXPECT_EQ(told, "restricting\n") << "the child held a restriction when it hung";
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), system::HangWatchdog::exitStatus);
    // The fault is the last line: the process ended there, without clean-up.
    const std::string fault =
        "[app.trayvane.pellacor:watchdog] fault: " + system::HangWatchdog::faultMessage(limit) + "\n";
    EXPECT_THAT(TempDir::read(logFile), ::testing::EndsWith(fault));
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
