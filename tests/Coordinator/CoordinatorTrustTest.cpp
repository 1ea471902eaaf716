#include "Support/CoordinatorFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = core::MenuBarState;
using PauseReason = coordinator::PauseReason;

// The first tick runs as the coordinator starts; each `tick()` runs the next.
class Trust : public CoordinatorFixture {
protected:
    void tick() { executor.advanceBy(2s); }

    Coordinator& startedIn(State state) {
        Coordinator& c = givenState(state);
        take();
        return c;
    }

    // The system's chevron, as a read finds it on a bar too full for every item.
    static core::ItemSnapshot chevronItem() {
        return item(std::string(core::NotchPlanner::chevronOwner), 0, core::Rect(900, 0, 18, 24));
    }
    // The control item folded behind it, read at a place off the bar.
    static core::ItemSnapshot foldedOwnItem() { return item(selfID, 0, core::Rect(-20000, -20000, 24, 24)); }
    static std::set<std::string> ownAndChevron() {
        return {selfID, std::string(core::NotchPlanner::chevronOwner)};
    }
    static constexpr const char* lookCall = "readItems(app.trayvane.pellacor, com.apple.MenuBarAgent)";
};

TEST_F(Trust, TheFirstTickMakesTheTrustKnownOnce) {
    Coordinator& c = start();
    EXPECT_EQ(Probe::accessibilityTrusted(c), true);
    EXPECT_EQ(Probe::grantRetriesLeft(c), 3);
    EXPECT_THAT(take(), ElementsAre("trust(true)"));
    tick();
    tick();
    EXPECT_EQ(trust->log.count("isTrusted"), 3U);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(c.effectiveState(), State::starting);
}

TEST_F(Trust, WithdrawnWhilePausedOnlyTells) {
    Coordinator& c = start(PauseReason::manual());
    take();
    trust->trusted = false;
    tick();
    EXPECT_THAT(take(), ElementsAre("trust(false)"));
    EXPECT_EQ(c.effectiveState(), State::paused);
}

TEST_F(Trust, WithdrawnWhileShowingStopsHiding) {
    for (State state : {State::collapsed, State::revealed, State::revealedAll}) {
        SCOPED_TRACE(core::rawValue(state));
        build();
        trust->trusted = true;
        Coordinator& c = startedIn(state);
        trust->trusted = false;
        tick();
        EXPECT_EQ(c.effectiveState(), State::needsPermission);
        EXPECT_THAT(
            take(),
            ElementsAre("trust(false)", "log(error) アクセシビリティの許可が外れました。何も隠しません",
                        "log(default) 状態 " + std::string(core::rawValue(state)) + " → needsPermission",
                        "state(needsPermission)", "permissionWait(true)"));
        EXPECT_EQ(visibility->currentPlan(), core::VisibilityPlan::noRestriction());
        c.shutdown();
    }
}

TEST_F(Trust, AGrantGivesThreeFreshStartsUntilTheNextGrant) {
    trust->trusted = false;
    Coordinator& c = startedIn(State::needsPermission);
    trust->trusted = true;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const int generation = Probe::startGeneration(c);
        // The fresh attempt's read waits, so the attempt stays under way.
        reader->allReads.hold();
        tick();
        EXPECT_EQ(c.effectiveState(), State::starting);
        EXPECT_GT(Probe::startGeneration(c), generation);
        EXPECT_EQ(logLines().front(),
                  "log(default) アクセシビリティの許可が付いています。点検からやり直します");
        // The attempt found no permission again.
        givenNeedsPermission();
        take();
    }
    tick();
    tick();
    EXPECT_EQ(c.effectiveState(), State::needsPermission);
    EXPECT_THAT(logLines(), IsEmpty());

    // Withdrawn and granted again: three more.
    trust->trusted = false;
    tick();
    trust->trusted = true;
    reader->allReads.hold();
    tick();
    EXPECT_EQ(c.effectiveState(), State::starting);
    EXPECT_EQ(Probe::grantRetriesLeft(c), 2);
}

TEST_F(Trust, ATrustedProcessOutsideThePermissionWaitIsLeftAlone) {
    for (State state : {State::starting, State::paused, State::collapsed}) {
        SCOPED_TRACE(core::rawValue(state));
        build();
        Coordinator& c = startedIn(state);
        tick();
        EXPECT_EQ(c.effectiveState(), state);
        EXPECT_THAT(take(), IsEmpty());
        c.shutdown();
    }
}

// Whether the control item is on the bar, tick by tick.
struct OwnItemCase {
    const char* name;
    State state;
    std::vector<std::optional<bool>> ticks;
    State then;
    int streak;
};
void PrintTo(const OwnItemCase& c, std::ostream* os) {
    *os << c.name;
}

class OwnItemOnBar : public Trust, public ::testing::WithParamInterface<OwnItemCase> {};

TEST_P(OwnItemOnBar, PausesOnlyAfterTwoTicksOffWhileHiding) {
    const auto& param = GetParam();
    // Waiting for the permission means the permission is missing.
    trust->trusted = param.state != State::needsPermission;
    Coordinator& c = startedIn(param.state);
    for (const auto& onBar : param.ticks) {
        ownItemOnBar = onBar;
        tick();
    }
    EXPECT_EQ(c.effectiveState(), param.then);
    EXPECT_EQ(Probe::offBarStreak(c), param.streak);
    if (param.then == State::paused && param.state != State::paused) {
        EXPECT_EQ(c.currentPauseReason(), PauseReason::controlRemoved());
        EXPECT_EQ(logLines().front(),
                  "log(error) 操作口がメニューバーから外されました（システム設定の"
                  "「メニューバーに追加することを許可」が切かもしれません）。何も隠しません");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, OwnItemOnBar,
    ::testing::Values(
        OwnItemCase{"oneTickOff", State::collapsed, {false}, State::collapsed, 1},
        OwnItemCase{"offThenBack", State::collapsed, {false, true}, State::collapsed, 0},
        OwnItemCase{"twoTicksOffCollapsed", State::collapsed, {false, false}, State::paused, 0},
        OwnItemCase{"twoTicksOffRevealed", State::revealed, {false, false}, State::paused, 0},
        OwnItemCase{"twoTicksOffRevealedAll", State::revealedAll, {false, false}, State::paused, 0},
        OwnItemCase{"offWhilePaused", State::paused, {false, false, false}, State::paused, 0},
        OwnItemCase{"unknownKeepsTheStreak", State::collapsed, {false, std::nullopt}, State::collapsed, 1},
        OwnItemCase{"unknownBetween", State::collapsed, {false, std::nullopt, false}, State::paused, 0},
        OwnItemCase{"offWhileStarting", State::starting, {false, false, false}, State::starting, 0},
        OwnItemCase{"offWhileWaiting", State::needsPermission, {false, false}, State::needsPermission, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The read after two ticks off the bar tells a folded control item from one
// the system took away: the chevron standing on the bar means the bar is too
// full, and hiding goes on to make room.
const std::string systemSettingLine =
    "log(error) 操作口がメニューバーから外されました（システム設定の"
    "「メニューバーに追加することを許可」が切かもしれません）。何も隠しません";
const std::string foldedLine = "log(default) 操作口がメニューバーから消え、「≪」が出ています（その後ろに"
                               "畳まれたようです）。隠して空きを作り、操作口が出るかを見ます";
const std::string rescueSwitchLine = "log(default) 操作口が畳まれているので、下の段が切でも、ノッチ対策で"
                                     "「表示」のアプリを一時的に隠して空きを作ります";

TEST_F(Trust, AControlItemOffTheBarBesideTheChevronIsRescuedAndOtherwiseHidingStops) {
    using Result = system::ItemReading::Result;
    struct Row {
        const char* name;
        Result read;
        // What changes while the read is on its way.
        std::function<void(Coordinator&)> meanwhile;
        State then;
        bool rescue;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"folded, not read",
         readOf({chevronItem()}),
         nullptr,
         State::collapsed,
         true,
         {foldedLine, rescueSwitchLine}},
        {"folded, read off the bar",
         readOf({foldedOwnItem(), chevronItem()}),
         nullptr,
         State::collapsed,
         true,
         {foldedLine, rescueSwitchLine}},
        {"gone, no chevron",
         readOf({item("com.apple.controlcenter")}),
         nullptr,
         State::paused,
         false,
         {systemSettingLine}},
        {"unreadable", Result::timeout(), nullptr, State::paused, false, {systemSettingLine}},
        {"back meanwhile",
         readOf({chevronItem()}),
         [this](Coordinator&) { ownItemOnBar = true; },
         State::collapsed,
         false,
         {}},
        {"paused meanwhile",
         readOf({chevronItem()}),
         [](Coordinator& c) { c.pause(); },
         State::paused,
         false,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        build();
        Coordinator& c = startedIn(State::collapsed);
        auto& looks = reader->ownerReads(ownAndChevron());
        looks.hold();
        ownItemOnBar = false;
        tick();
        EXPECT_EQ(looks.waitingCount(), 0U) << "one tick off proves nothing";
        tick();
        ASSERT_EQ(looks.waitingCount(), 1U);
        EXPECT_EQ(c.effectiveState(), State::collapsed) << "nothing is decided before the read";
        if (row.meanwhile) {
            row.meanwhile(c);
        }
        take();
        looks.release(row.read);
        executor.runUntilIdle();
        EXPECT_EQ(c.baseState(), row.then);
        EXPECT_EQ(c.foldRescueActive(), row.rescue);
        EXPECT_EQ(!Probe::startTask(c).isFinished(), row.rescue) << "the rescue watches for the item";
        std::vector<std::string> lines;
        for (const auto& line : logLines()) {
            if (line.find("操作口") != std::string::npos) {
                lines.push_back(line);
            }
        }
        EXPECT_EQ(lines, row.lines);
        if (row.then == State::paused && row.meanwhile == nullptr) {
            EXPECT_EQ(c.currentPauseReason(), PauseReason::controlRemoved());
        }
        c.shutdown();
        ownItemOnBar = true;
    }
}

TEST_F(Trust, AFoldRescueBegunOffTheBarWatchesUntilTheControlItemIsBackOnIt) {
    Coordinator& c = startedIn(State::collapsed);
    // Folded, yet still read, at a place off the bar.
    reader->items = {foldedOwnItem(), chevronItem()};
    ownItemOnBar = false;
    tick();
    tick();
    ASSERT_TRUE(c.foldRescueActive());
    ASSERT_EQ(reader->log.count(lookCall), 1U);

    // Ticks off the bar while the rescue watches neither pause nor look again;
    // reading the item does not end the rescue while the bar does not show it.
    executor.advanceBy(1s + 2s + 3s);
    const auto looks = reader->log.count(lookCall);
    executor.advanceBy(60s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_FALSE(Probe::startTask(c).isFinished());
    EXPECT_EQ(Probe::offBarStreak(c), 0);
    // The rescue's own polls, one every 2 s.
    EXPECT_EQ(reader->log.count(lookCall) - looks, 30U);
    EXPECT_THAT(logLines(), ::testing::Contains("log(default) 操作口は「≪」の後ろに畳まれたままです。止めずに"
                                                "隠したまま、操作口が出るのを待ちます"));
    EXPECT_THAT(logLines(), ::testing::Not(::testing::Contains(systemSettingLine)));

    ownItemOnBar = true;
    executor.advanceBy(2s);
    EXPECT_TRUE(Probe::startTask(c).isFinished());
    EXPECT_EQ(logLines().back(), "log(default) 畳まれていた操作口が出ました");
    EXPECT_EQ(c.baseState(), State::collapsed);

    // Off the bar again without the chevron: the system took it.
    reader->items = {item("com.apple.controlcenter")};
    ownItemOnBar = false;
    tick();
    tick();
    EXPECT_EQ(c.currentPauseReason(), PauseReason::controlRemoved());
    EXPECT_EQ(logLines().back(), "log(default) 状態 collapsed → paused");
}

TEST_F(Trust, TheControlItemBackEndsOnlyItsOwnPause) {
    Coordinator& c = startedIn(State::collapsed);
    ownItemOnBar = false;
    tick();
    tick();
    ASSERT_EQ(c.currentPauseReason(), PauseReason::controlRemoved());
    take();
    ownItemOnBar = true;
    reader->allReads.hold();
    tick();
    EXPECT_EQ(c.effectiveState(), State::starting);
    EXPECT_EQ(logLines().front(), "log(default) 操作口がメニューバーに戻りました。点検からやり直します");

    c.pause();
    take();
    tick();
    EXPECT_EQ(c.effectiveState(), State::paused);
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Trust, LosingTrustInATickResetsTheOffBarStreakOfTheSameTick) {
    Coordinator& c = startedIn(State::collapsed);
    ownItemOnBar = false;
    tick();
    ASSERT_EQ(Probe::offBarStreak(c), 1);
    trust->trusted = false;
    tick();
    EXPECT_EQ(c.effectiveState(), State::needsPermission);
    EXPECT_EQ(Probe::offBarStreak(c), 0);
}

TEST_F(Trust, WithoutTheServiceNothingIsChecked) {
    auto without = services();
    without.trust = nullptr;
    coordinator = Coordinator::create(without, timings, clocks());
    coordinator->start(std::nullopt);
    executor.advanceBy(10s);
    EXPECT_FALSE(Probe::trustTask(*coordinator));
    EXPECT_FALSE(Probe::knownUntrusted(*coordinator));
    EXPECT_EQ(trust->log.callCount(), 0U);
}

TEST_F(Trust, WithoutAnIntervalThereIsNoTask) {
    timings.trustCheckInterval = std::nullopt;
    Coordinator& c = start();
    executor.advanceBy(10s);
    EXPECT_FALSE(Probe::trustTask(c));
    EXPECT_EQ(trust->log.callCount(), 0U);
}

TEST_F(Trust, KnownUntrustedRefreshesTheTrustWithoutChangingTheState) {
    Coordinator& c = startedIn(State::collapsed);
    trust->trusted = false;
    EXPECT_TRUE(Probe::knownUntrusted(c));
    EXPECT_THAT(take(), ElementsAre("trust(false)"));
    EXPECT_EQ(c.effectiveState(), State::collapsed);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
