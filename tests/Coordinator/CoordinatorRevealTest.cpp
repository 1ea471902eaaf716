/*
 * Drives a Coordinator through virtual time on the fixture's executor and checks the state
 * changes, panel changes and log lines it emits for toggle, reveal and collapse. The Moves suite
 * builds its cases from per-state tables: every base state, both flag values and both panel modes,
 * each with and without a camera in use. Later tests cover three other behaviours. The
 * auto-collapse loop samples the pointer every tick and collapses after a run of samples away. The
 * hover loop reveals after a dwell, asking the hover sensor whether the right-hand band is empty.
 * A panel closed behind the coordinator's back is reconciled by the next move. Each test reads and
 * clears the recorded events with take() or logLines(), so expectations cover only what happened
 * since the last read.
 */
#include "Support/CoordinatorFixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using State = core::MenuBarState;
using core::HoverZone;

// A capture use with only the camera on. Feeding it to capture->change puts the coordinator under
// a privacy override, with effectiveState privacyOverride, while baseState is kept.
system::CaptureUse camera() {
    return {.camera = true, .microphone = false};
}

// A coordinator whose trust checks are off, so that only the reveal loops
// sample, sleep and log while virtual time runs.
class RevealFixture : public CoordinatorFixture {
protected:
    // With no interval, no trust-check work is scheduled. The exact sample counts and the
    // all-500ms sleeps asserted in the auto-collapse tests rely on this.
    RevealFixture() { timings.trustCheckInterval = std::nullopt; }

    // Started, then set to `state` with the panel mode and the camera as given;
    // the events so far are taken.
    Coordinator& startIn(State state, bool panelMode = false, bool cameraOn = false) {
        // The panel-mode switch is set before the camera so the camera cases start from the same
        // switches as their camera-free twins.
        Coordinator& c = givenState(state);
        c.setSwitch(core::FeatureSwitch::belowBar, panelMode);
        if (cameraOn) {
            capture->change(camera());
        }
        // Queued work is allowed to settle before take() discards the setup events, so a test's
        // first take() sees only its own move.
        executor.runUntilIdle();
        take();
        return c;
    }

    // A sample away advances the auto-collapse count; a sample in the bar or over an open menu
    // starts the count again.
    static system::PointerSample away() { return {.inMenuBar = false, .menuOpen = false}; }
    static system::PointerSample inBar() { return {.inMenuBar = true, .menuOpen = false}; }
    static system::PointerSample menuOpen() { return {.inMenuBar = false, .menuOpen = true}; }

    // The pointer rests in `zone` at `where` from the next hover sample on.
    void pointAt(HoverZone zone, core::Point where = {900, 1110}) {
        // Stays the sample returned on every later hover tick until replaced, so a test can hold
        // the pointer still for any stretch of virtual time.
        hover->samples.next = {.zone = zone, .buttonsPressed = false, .location = where};
    }
    // Counts the empty-space probes the hover sensor received since its log was last cleared;
    // hoverReady clears it, so counts start at zero.
    std::size_t spaceChecks() const {
        return std::ranges::count_if(
            hover->log.calls(), [](const std::string& call) { return call.starts_with("checkEmptySpace"); });
    }

    // Collapsed with hover reveal on; the hover loop has seen the pointer away.
    Coordinator& hoverReady(bool panelMode = false) {
        // The pointer is put away before the bar collapses because a pointer already resting when
        // the watch begins never reveals; the first sample must see it away.
        Coordinator& c = start();
        c.setSwitch(core::FeatureSwitch::hoverReveal, true);
        c.setSwitch(core::FeatureSwitch::belowBar, panelMode);
        pointAt(HoverZone::away);
        givenCollapsed();
        executor.advanceBy(150ms); // the first sample: away
        take();
        // Clears the setup's hover calls so spaceChecks and callCount reflect only the test's own
        // samples.
        hover->log.clearCalls();
        return c;
    }
};

// -- Toggle, reveal and collapse over every base state ---------------------------

enum class Op { toggle, reveal, collapse };

// One parameterised case for the Moves suite; name doubles as the test name, so it must stay a
// valid identifier.
struct MoveCase {
    std::string name;
    Op op;
    bool flag; // toggle's option, reveal's all
    State base;
    bool panelMode;
    // Only the hand-written openPanel cases set this; every case produced by movesOf starts with
    // the panel closed.
    bool panelOpen; // before the move
    bool cameraOn;
    State expected; // base state afterwards
    // Whether the below-bar panel is expected on screen after the move.
    bool panelShown;
};
// Lets gtest print a failing case by its name instead of a raw byte dump of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// The state's raw value, used both in case names and in the expected "state(...)" event text, so
// the two stay in step.
std::string nameOf(State state) {
    return std::string(core::rawValue(state));
}

// The Part's tables, one row per base state; each row gives the base state after
// the move for (flag false, panel mode off), (flag false, on), (flag true, off),
// (flag true, on). A move that leaves the bar collapsed in panel mode without the
// flag has opened the panel (or, for a toggle, flipped it). With a camera in use
// nothing changes the state and the panel ends closed.
struct Row {
    State base;
    State plain, plainPanel, flagged, flaggedPanel;
};

// Expands each row into eight cases: the four flag and panel-mode combinations, each with and
// without a camera. Index i picks the column: i = 0 is plain, 1 is plainPanel, 2 is flagged, 3 is
// flaggedPanel. For example, the toggle row for collapsed at i = 1 has flag false and panel mode
// on, expects results[1] = collapsed, and expects the panel shown.
std::vector<MoveCase> movesOf(Op op, const char* opName, std::initializer_list<Row> rows) {
    std::vector<MoveCase> cases;
    for (const Row& row : rows) {
        const State results[] = {row.plain, row.plainPanel, row.flagged, row.flaggedPanel};
        for (int i = 0; i < 4; ++i) {
            const bool flag = i >= 2;
            const bool panelMode = i % 2 == 1;
            const std::string suffix = std::string(flag ? "_flag" : "") + (panelMode ? "_panelMode" : "");
            // The panel opens only for a toggle or reveal from collapsed, in panel mode, without
            // the flag; a collapse or a flagged move never opens it.
            const bool opensPanel = op != Op::collapse && panelMode && !flag && row.base == State::collapsed;
            cases.push_back({std::string(opName) + "_" + nameOf(row.base) + suffix, op, flag, row.base,
                             panelMode, false, false, results[i], opensPanel});
            // The camera twin expects the base state unchanged and the panel hidden, whatever the
            // row says.
            cases.push_back({std::string(opName) + "_" + nameOf(row.base) + suffix + "_camera", op, flag,
                             row.base, panelMode, false, true, row.base, false});
        }
    }
    // Six rows per operation give 48 cases each, so allMoves holds 144 table cases plus the five
    // openPanel cases.
    return cases;
}

std::vector<MoveCase> allMoves() {
    using S = State;
    std::vector<MoveCase> cases;
    // Takes each batch by value and appends it, so the three tables land in toggle, reveal,
    // collapse order.
    auto add = [&cases](std::vector<MoveCase> more) { cases.insert(cases.end(), more.begin(), more.end()); };
    // Toggle changes only collapsed, revealed and revealedAll. From collapsed, the flag goes to
    // revealedAll even in panel mode, while a plain toggle in panel mode stays collapsed because
    // it opens the panel instead. Both revealed states toggle back to collapsed in every column.
    add(movesOf(Op::toggle, "toggle",
                {
                    {S::starting, S::starting, S::starting, S::starting, S::starting},
                    {S::needsPermission, S::needsPermission, S::needsPermission, S::needsPermission,
                     S::needsPermission},
                    {S::paused, S::paused, S::paused, S::paused, S::paused},
                    {S::collapsed, S::revealed, S::collapsed, S::revealedAll, S::revealedAll},
                    {S::revealed, S::collapsed, S::collapsed, S::collapsed, S::collapsed},
                    {S::revealedAll, S::collapsed, S::collapsed, S::collapsed, S::collapsed},
                }));
    // Reveal never lowers the state: revealed rises to revealedAll only with the flag, and
    // revealedAll stays put in every column.
    add(movesOf(Op::reveal, "reveal",
                {
                    {S::starting, S::starting, S::starting, S::starting, S::starting},
                    {S::needsPermission, S::needsPermission, S::needsPermission, S::needsPermission,
                     S::needsPermission},
                    {S::paused, S::paused, S::paused, S::paused, S::paused},
                    {S::collapsed, S::revealed, S::collapsed, S::revealedAll, S::revealedAll},
                    {S::revealed, S::revealed, S::revealed, S::revealedAll, S::revealedAll},
                    {S::revealedAll, S::revealedAll, S::revealedAll, S::revealedAll, S::revealedAll},
                }));
    // Collapse sends both revealed states to collapsed in every column and leaves starting,
    // needsPermission, paused and collapsed as they were.
    add(movesOf(Op::collapse, "collapse",
                {
                    {S::starting, S::starting, S::starting, S::starting, S::starting},
                    {S::needsPermission, S::needsPermission, S::needsPermission, S::needsPermission,
                     S::needsPermission},
                    {S::paused, S::paused, S::paused, S::paused, S::paused},
                    {S::collapsed, S::collapsed, S::collapsed, S::collapsed, S::collapsed},
                    {S::revealed, S::collapsed, S::collapsed, S::collapsed, S::collapsed},
                    {S::revealedAll, S::collapsed, S::collapsed, S::collapsed, S::collapsed},
                }));
    // An open panel while collapsed in panel mode: a plain toggle closes it, a
    // plain reveal keeps it, a collapse closes it, and a move to every item closes it.
    cases.push_back(
        {"toggle_openPanel", Op::toggle, false, S::collapsed, true, true, false, S::collapsed, false});
    cases.push_back(
        {"reveal_openPanel", Op::reveal, false, S::collapsed, true, true, false, S::collapsed, true});
    cases.push_back(
        {"collapse_openPanel", Op::collapse, false, S::collapsed, true, true, false, S::collapsed, false});
    // With the flag the bar itself moves to revealedAll, and the panel opened beforehand ends
    // closed.
    cases.push_back(
        {"toggle_flag_openPanel", Op::toggle, true, S::collapsed, true, true, false, S::revealedAll, false});
    cases.push_back(
        {"reveal_flag_openPanel", Op::reveal, true, S::collapsed, true, true, false, S::revealedAll, false});
    return cases;
}

// Combines the reveal fixture with gtest's parameter access so each MoveCase runs on a fresh
// coordinator.
class Moves : public RevealFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, FollowTheTables) {
    const MoveCase& param = GetParam();
    Coordinator& c = startIn(param.base, param.panelMode, param.cameraOn);
    // The panel is opened directly and its events are taken, so the assertions below see only the
    // move's own events.
    if (param.panelOpen) {
        c.setBelowBar(true);
        take();
    }
    switch (param.op) {
    case Op::toggle:
        c.toggle(param.flag);
        break;
    case Op::reveal:
        c.reveal(param.flag);
        break;
    case Op::collapse:
        c.collapse();
        break;
    }
    // Lets any work queued by the move finish before the state and panel are read.
    executor.runUntilIdle();

    EXPECT_EQ(c.baseState(), param.expected);
    EXPECT_EQ(Probe::isBelowBarShown(c), param.panelShown);
    const auto seen = take();
    // A change is judged by the base state alone; a move that only opens or closes the panel must
    // emit no state event.
    const bool changed = param.expected != param.base;
    EXPECT_EQ(std::ranges::count_if(seen, [](const std::string& e) { return e.starts_with("state("); }),
              changed ? 1 : 0);
    if (changed) {
        EXPECT_THAT(seen, Contains("state(" + nameOf(param.expected) + ")"));
    }
    // Only a wish while starting (and not under a camera) is remembered.
    const bool remembers = param.op == Op::reveal && param.base == State::starting && !param.cameraOn;
    // revealAfterStart holds the wished flag only in the starting, camera-free reveal cases, and
    // is empty in every other case.
    EXPECT_EQ(Probe::revealAfterStart(c).has_value(), remembers);
    if (remembers) {
        EXPECT_EQ(Probe::revealAfterStart(c), param.flag);
        // A remembered wish emits this single log line and no state event, since the state is
        // still starting.
        EXPECT_THAT(seen, ElementsAre("log(info) 起動の点検が済んだら出します"));
    }
}

// Case names become test names through this lambda, which is why movesOf builds them from raw
// state values and fixed suffixes.
INSTANTIATE_TEST_SUITE_P(EveryBase, Moves, ::testing::ValuesIn(allMoves()),
                         [](const auto& info) { return info.param.name; });

// Two plain toggles in panel mode open and then close the panel, each with a log line and a
// belowBar event, while the base state never leaves collapsed.
TEST_F(RevealFixture, APlainToggleInPanelModeOpensAndClosesThePanel) {
    Coordinator& c = startIn(State::collapsed, true);
    c.toggle(false);
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段を出します", "belowBar(true)"));
    c.toggle(false);
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段を閉じます", "belowBar(false)"));
    EXPECT_EQ(c.baseState(), State::collapsed);
}

// Under a camera the moves change no state. A panel opened again with setBelowBar is still closed
// by collapse or toggle, and no reveal wish is kept.
TEST_F(RevealFixture, ACameraLeavesOnlyTheClosingOfThePanel) {
    Coordinator& c = startIn(State::collapsed, true);
    c.setBelowBar(true);
    capture->change(camera()); // the hub closes the panel itself
    take();
    c.setBelowBar(true);
    take();
    c.collapse();
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段を閉じます", "belowBar(false)"));
    EXPECT_FALSE(Probe::revealAfterStart(c).has_value());
    c.setBelowBar(true);
    take();
    c.toggle(false);
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段を閉じます", "belowBar(false)"));
    // The toggle only closed the panel; the effective state remains the camera's override.
    EXPECT_EQ(c.effectiveState(), State::privacyOverride);
}

// reveal(true) while starting would be remembered. The collapse that follows clears that wish, so
// once the start read is answered the bar settles in collapsed rather than revealedAll.
TEST_F(RevealFixture, ACollapseWhileStartingForgetsTheWishToReveal) {
    Coordinator& c = startIn(State::starting);
    c.reveal(true);
    c.collapse();
    answerStartRead(reader->items);
    EXPECT_EQ(c.baseState(), State::collapsed);
}

// After shutdown, moves, a hover dwell and a direct panel request all leave state, panel and event
// log untouched.
TEST_F(RevealFixture, NothingMovesAfterShutdown) {
    Coordinator& c = startIn(State::collapsed, true);
    c.shutdown();
    take();
    c.toggle(false);
    c.reveal(true);
    c.collapse();
    // Nor does a dwell over the control item.
    c.setSwitch(core::FeatureSwitch::hoverReveal, true);
    pointAt(HoverZone::control);
    executor.advanceBy(1s);
    c.setBelowBar(true);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_FALSE(Probe::isBelowBarShown(c));
    EXPECT_THAT(take(), IsEmpty());
}

// -- Auto-collapse -----------------------------------------------------------------

TEST_F(RevealFixture, ARevealedBarCollapsesAfterExactlyTwentyTicksAway) {
    pointer->samples.next = away();
    Coordinator& c = startIn(State::revealed);
    executor.advanceBy(9500ms);
    EXPECT_EQ(c.baseState(), State::revealed);
    EXPECT_EQ(pointer->log.count("sample"), 19U);
    EXPECT_THAT(logLines(), IsEmpty());

    executor.advanceBy(500ms);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_EQ(pointer->log.count("sample"), 20U);
    EXPECT_THAT(logLines(), ElementsAre("log(info) マウスが離れて 10 秒。自動でしまいます",
                                        "log(default) 状態 revealed → collapsed"));
    EXPECT_THAT(sleeps, ::testing::Each(500ms));
    EXPECT_FALSE(Probe::collapseTask(c));

    // The loop ended with the collapse.
    executor.advanceBy(10s);
    EXPECT_EQ(pointer->log.count("sample"), 20U);
}

// The inBar sample at tick 20 and the menuOpen sample at tick 40 each reset the count. Away
// samples then resume at tick 41, so the 20th of them falls at tick 60, which is 30s. At 29500ms
// the count stands at 19.
TEST_F(RevealFixture, ThePointerInTheBarOrAnOpenMenuStartsTheCountAgain) {
    // 19 ticks away, one in the bar, 19 away, one over an open menu, then away.
    pointer->samples.then(away(), 19);
    pointer->samples.then({inBar()});
    pointer->samples.then(away(), 19);
    pointer->samples.then({menuOpen()});
    pointer->samples.next = away();
    Coordinator& c = startIn(State::revealed);
    // Tick 59 is the 19th away sample after the second reset, one short of collapsing.
    executor.advanceBy(29500ms); // 59 ticks: the last count is at 19
    EXPECT_EQ(c.baseState(), State::revealed);
    executor.advanceBy(500ms);
    EXPECT_EQ(c.baseState(), State::collapsed);
}

// Each pair is one sample away followed by one that resets the count, so the count never passes
// one. 400 samples at two per second span the 200s.
TEST_F(RevealFixture, AlternatingSamplesNeverCollapse) {
    for (int i = 0; i < 200; ++i) {
        pointer->samples.then({away(), i % 2 == 0 ? inBar() : menuOpen()});
    }
    Coordinator& c = startIn(State::revealedAll);
    executor.advanceBy(200s);
    EXPECT_EQ(c.baseState(), State::revealedAll);
    EXPECT_EQ(pointer->log.count("sample"), 400U);
}

// reveal(true) from revealed moves to revealedAll without restarting the collapse loop; the
// generation is unchanged. The 6s already counted plus 4s more reach the 10s limit.
TEST_F(RevealFixture, RevealingEverythingKeepsTheCount) {
    pointer->samples.next = away();
    Coordinator& c = startIn(State::revealed);
    executor.advanceBy(6s);
    const int generation = Probe::collapseGeneration(c);
    c.reveal(true);
    EXPECT_EQ(c.baseState(), State::revealedAll);
    EXPECT_EQ(Probe::collapseGeneration(c), generation);
    executor.advanceBy(4s);
    EXPECT_EQ(c.baseState(), State::collapsed);
}

// A toggle that collapses the bar stops the collapse task, and no samples follow for 20s. The
// second toggle reveals again and counts from zero. A camera at 9s, just short of the limit, stops
// the count, so 20s later the base state is still revealed.
TEST_F(RevealFixture, TheCountStopsWhenTheBarCollapsesOrACameraStarts) {
    pointer->samples.next = away();
    Coordinator& c = startIn(State::revealed);
    executor.advanceBy(5s);
    c.toggle(false);
    EXPECT_FALSE(Probe::collapseTask(c));
    const auto samples = pointer->log.count("sample");
    executor.advanceBy(20s);
    EXPECT_EQ(pointer->log.count("sample"), samples);

    // A fresh reveal counts from zero; a camera stops the count and keeps the state.
    c.toggle(false);
    executor.advanceBy(9s);
    capture->change(camera());
    executor.advanceBy(20s);
    EXPECT_EQ(c.baseState(), State::revealed);
    EXPECT_EQ(c.effectiveState(), State::privacyOverride);
}

// Runs twice on a rebuilt coordinator. With withPointer false there is no pointer service but a
// 10s limit; with withPointer true there is a pointer but no limit. Either gap leaves the bar
// revealed after 60s with no collapse task.
TEST_F(RevealFixture, NoPointerOrNoLimitMeansNoAutoCollapse) {
    for (bool withPointer : {false, true}) {
        SCOPED_TRACE(withPointer ? "no limit" : "no pointer");
        // Drops the fixture's coordinator before a new one is built with the changed services and
        // timings.
        coordinator.reset();
        timings.autoCollapseAfter = withPointer ? std::nullopt : std::optional<concurrency::Duration>(10s);
        auto bare = services();
        if (!withPointer) {
            bare.pointer = nullptr;
        }
        coordinator = Coordinator::create(bare, timings, clocks());
        ASSERT_NE(coordinator, nullptr);
        givenRevealed();
        executor.advanceBy(60s);
        EXPECT_EQ(coordinator->baseState(), State::revealed);
        EXPECT_FALSE(Probe::collapseTask(*coordinator));
    }
}

// create returns null when any one of the three loop ticks is zero. Each tick is restored before
// the next is zeroed, so exactly one is zero per check, and the last check shows the restored
// timings are accepted.
TEST_F(RevealFixture, LoopStepsOfNoTimeAreRefused) {
    for (auto* step : {&timings.autoCollapseTick, &timings.hoverTick, &timings.hoverIdleTick}) {
        const auto kept = *step;
        *step = concurrency::Duration::zero();
        EXPECT_EQ(Coordinator::create(services(), timings, clocks()), nullptr);
        *step = kept;
    }
    EXPECT_NE(Coordinator::create(services(), timings, clocks()), nullptr);
}

// -- Hover reveal ------------------------------------------------------------------

TEST_F(RevealFixture, ADwellOfAThirdOfASecondOverTheControlItemReveals) {
    timings.autoCollapseAfter = std::nullopt; // so that the last sleeps are the hover loop's
    Coordinator& c = hoverReady();
    // The pointer is placed after hoverReady's first sample, so the next sample, 150ms on, is the
    // first to see the control item and the dwell is timed from there.
    const auto restFrom = executor.now() + 150ms; // the next sample sees the control item
    pointAt(HoverZone::control);
    executor.advanceTo(restFrom + 299ms);
    EXPECT_EQ(c.baseState(), State::collapsed);
    // A 300ms dwell: at 299ms it is still collapsed, at 300ms it reveals.
    executor.advanceTo(restFrom + 300ms);
    EXPECT_EQ(c.baseState(), State::revealed);
    EXPECT_THAT(logLines(), ElementsAre("log(info) マウスを乗せたので出します",
                                        "log(default) 状態 collapsed → revealed"));
    // No probe of the bar for the control item, and fast ticks while over it.
    EXPECT_EQ(spaceChecks(), 0U);
    EXPECT_FALSE(Probe::hoverTask(c));
    // Over the control item the loop ticks at 50ms, so the 300ms dwell spans the last six sleeps
    // (6 × 50ms).
    EXPECT_THAT(std::vector(sleeps.end() - 6, sleeps.end()), ::testing::Each(50ms));
}

// The pointer sits on the control item from the watch's first sample, with no sample away before
// it, so no dwell ever begins.
TEST_F(RevealFixture, ThePointerAlreadyRestingWhenTheWatchBeginsNeverReveals) {
    Coordinator& c = start();
    c.setSwitch(core::FeatureSwitch::hoverReveal, true);
    pointAt(HoverZone::control);
    givenCollapsed();
    executor.advanceBy(5s);
    EXPECT_EQ(c.baseState(), State::collapsed);
}

// While the empty-space check is held the bar waits: a single probe at the pointer's location is
// made in 2s and no reveal happens. Releasing it with an empty answer reveals.
TEST_F(RevealFixture, TheRightHandBandRevealsOnlyOnceTheCheckFindsItEmpty) {
    Coordinator& c = hoverReady();
    hover->spaceChecks.hold();
    pointAt(HoverZone::rightSpace, {1200, 1110});
    executor.advanceBy(2s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_THAT(hover->log.calls(), Contains("checkEmptySpace(1200, 1110)"));
    EXPECT_EQ(spaceChecks(), 1U);

    ASSERT_TRUE(hover->spaceChecks.release({true, ""}));
    executor.runUntilIdle();
    EXPECT_EQ(c.baseState(), State::revealed);
}

// An occupied answer is logged at debug with the answer's text, and the spot is not probed again
// while the pointer stays within eight points of it. The move by (6, −5) is √61 ≈ 7.8 points, so
// no probe follows. The move by (0, 9) is 9 points, which exceeds eight and triggers a second
// probe and a second debug line.
TEST_F(RevealFixture, ARestingPointerOverAnOccupiedSpotIsProbedOnceUntilItMovesMoreThanEightPoints) {
    Coordinator& c = hoverReady();
    hover->space = {false, "AXMenuBarItem・AXMenuBar・AXMenuBar"};
    pointAt(HoverZone::rightSpace, {1200, 1110});
    executor.advanceBy(5s);
    EXPECT_EQ(spaceChecks(), 1U);
    EXPECT_THAT(logLines(),
                ElementsAre("log(debug) 右の帯は空きではありません（AXMenuBarItem・AXMenuBar・AXMenuBar）"));

    pointAt(HoverZone::rightSpace, {1206, 1105}); // 7.8 points away
    executor.advanceBy(5s);
    EXPECT_EQ(spaceChecks(), 1U);

    pointAt(HoverZone::rightSpace, {1200, 1119}); // 9 points from the probed spot
    executor.advanceBy(5s);
    EXPECT_EQ(spaceChecks(), 2U);
    EXPECT_EQ(logLines().size(), 2U);
    EXPECT_EQ(c.baseState(), State::collapsed);

    // The band cleared up: the next probe (after the pointer moved on) reveals.
    hover->space = {true, ""};
    // After the pointer moves on, the next probe gets the empty answer and reveals.
    pointAt(HoverZone::rightSpace, {1300, 1110});
    executor.advanceBy(1s);
    EXPECT_EQ(c.baseState(), State::revealed);
}

// A menu open when the held check returns spends the dwell: the empty answer is ignored, and even
// after the menu closes the resting pointer is not probed again.
TEST_F(RevealFixture, AMenuThatOpensDuringTheCheckSpendsTheDwell) {
    Coordinator& c = hoverReady();
    hover->spaceChecks.hold();
    pointAt(HoverZone::rightSpace);
    executor.advanceBy(1s);
    ASSERT_EQ(hover->spaceChecks.waitingCount(), 1U);
    hover->menuOpen = true;
    hover->spaceChecks.release({true, ""});
    executor.runUntilIdle();
    hover->menuOpen = false;
    executor.advanceBy(5s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_EQ(spaceChecks(), 1U);

    // Only leaving the zone and coming back gives another chance.
    pointAt(HoverZone::away);
    executor.advanceBy(1s);
    pointAt(HoverZone::rightSpace);
    executor.advanceBy(1s);
    EXPECT_EQ(spaceChecks(), 2U);
    EXPECT_EQ(c.baseState(), State::revealed);
}

// The pointer moved 50 points while the check was pending, so its answer is dropped and a new
// 300ms dwell starts at the new spot. At 299ms no new probe has been made; by 399ms the new spot
// has been probed and the bar revealed.
TEST_F(RevealFixture, APointerThatMovedOnDuringTheCheckDwellsAgain) {
    Coordinator& c = hoverReady();
    hover->spaceChecks.hold();
    pointAt(HoverZone::rightSpace, {1200, 1110});
    executor.advanceBy(1s);
    ASSERT_EQ(hover->spaceChecks.waitingCount(), 1U);
    pointAt(HoverZone::rightSpace, {1250, 1110});
    hover->spaceChecks.release({true, ""});
    executor.runUntilIdle();
    EXPECT_EQ(c.baseState(), State::collapsed);

    // The dwell starts again at the new spot, which is probed afresh.
    executor.advanceBy(299ms);
    EXPECT_EQ(spaceChecks(), 1U);
    executor.advanceBy(100ms);
    EXPECT_THAT(hover->log.calls(), Contains("checkEmptySpace(1250, 1110)"));
    EXPECT_EQ(c.baseState(), State::revealed);
}

// Neither a rest over the control item while a menu is open nor one with a button pressed reveals;
// the pointer goes away in between so the second rest counts as fresh.
TEST_F(RevealFixture, AnOpenMenuOrAPressedButtonRevealsNothing) {
    Coordinator& c = hoverReady();
    hover->menuOpen = true;
    pointAt(HoverZone::control);
    executor.advanceBy(2s);
    EXPECT_EQ(c.baseState(), State::collapsed);

    hover->menuOpen = false;
    pointAt(HoverZone::away);
    executor.advanceBy(1s);
    hover->samples.next = {.zone = HoverZone::control, .buttonsPressed = true, .location = {}};
    executor.advanceBy(2s);
    EXPECT_EQ(c.baseState(), State::collapsed);
}

// The state moved to paused while the check was pending, so the late empty answer changes nothing
// and emits nothing.
TEST_F(RevealFixture, ACheckAnsweredAfterTheStateMovedOnChangesNothing) {
    Coordinator& c = hoverReady();
    hover->spaceChecks.hold();
    pointAt(HoverZone::rightSpace);
    executor.advanceBy(1s);
    ASSERT_EQ(hover->spaceChecks.waitingCount(), 1U);
    c.pause();
    take();
    hover->spaceChecks.release({true, ""});
    executor.runUntilIdle();
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_THAT(take(), IsEmpty());
}

// In panel mode a dwell opens the panel and keeps the bar collapsed. The hover task then stops, so
// no sensor calls are made in 5s while the panel is open.
TEST_F(RevealFixture, InPanelModeHoverOpensThePanelAndWaitsWhileItIsOpen) {
    Coordinator& c = hoverReady(true);
    pointAt(HoverZone::control);
    executor.advanceBy(1s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_TRUE(Probe::isBelowBarShown(c));
    EXPECT_THAT(take(), ElementsAre("log(info) マウスを乗せたので、下の段を出します",
                                    "log(info) 下の段を出します", "belowBar(true)"));
    EXPECT_FALSE(Probe::hoverTask(c));
    hover->log.clearCalls();
    executor.advanceBy(5s);
    EXPECT_EQ(hover->log.callCount(), 0U);

    // The user closes it: the watch starts again, and a fresh rest opens it again.
    c.belowBarDidClose();
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段が閉じました"));
    EXPECT_TRUE(Probe::hoverTask(c));
    pointAt(HoverZone::away);
    executor.advanceBy(1s);
    pointAt(HoverZone::control);
    executor.advanceBy(1s);
    EXPECT_TRUE(Probe::isBelowBarShown(c));
}

// The watch runs only while collapsed, with the hover switch on and no camera in use. Each state
// in the loop stops it, and a return to collapsed starts it again.
TEST_F(RevealFixture, TheHoverWatchRunsOnlyWhileCollapsedWithTheSwitchOnAndASensor) {
    Coordinator& c = givenCollapsed();
    EXPECT_FALSE(Probe::hoverTask(c)); // the switch is off
    c.setSwitch(core::FeatureSwitch::hoverReveal, true);
    EXPECT_TRUE(Probe::hoverTask(c));
    const int generation = Probe::hoverGeneration(c);
    // Calling update on a running watch keeps it, as the unchanged generation shows.
    c.updateHoverWatch(); // a running watch continues
    EXPECT_EQ(Probe::hoverGeneration(c), generation);

    for (State state :
         {State::revealed, State::revealedAll, State::paused, State::needsPermission, State::starting}) {
        givenState(state);
        EXPECT_FALSE(Probe::hoverTask(c)) << core::rawValue(state);
        givenCollapsed();
        EXPECT_TRUE(Probe::hoverTask(c)) << core::rawValue(state);
    }
    capture->change(camera());
    EXPECT_FALSE(Probe::hoverTask(c));
    capture->change({});
    EXPECT_TRUE(Probe::hoverTask(c));
    c.setSwitch(core::FeatureSwitch::hoverReveal, false);
    EXPECT_FALSE(Probe::hoverTask(c));
    hover->log.clearCalls();
    // After the switch is turned off, the sensor gets no calls at all.
    executor.advanceBy(5s);
    EXPECT_EQ(hover->log.callCount(), 0U);
}

// -- The below-bar panel closed from outside ------------------------------------------

struct ClosedOutsideCase {
    const char* name;
    Op op;
    bool hover;
    bool panelMode;
    // Events expected after the reconciliation lines; empty for collapse, since the panel is
    // already closed.
    std::vector<std::string> after; // what the move does once the panel is known closed
};
void PrintTo(const ClosedOutsideCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedOutside : public RevealFixture, public ::testing::WithParamInterface<ClosedOutsideCase> {};

// The panel is opened and then its window is marked invisible. The next move first records the
// panel as closed with two log lines, then does its own work, and it never emits belowBar(false)
// for a panel already gone.
TEST_P(ClosedOutside, IsNoticedByTheNextMoveAndPutRightWithoutClosingItAgain) {
    const auto& param = GetParam();
    Coordinator& c = startIn(State::collapsed, param.panelMode);
    c.setBelowBar(true);
    executor.runUntilIdle();
    take();
    belowBarVisible = false; // the user closed the window behind the coordinator's back

    if (param.hover) {
        // The hover cases go through the hover reveal path directly, and their op field is not
        // read.
        Probe::hoverReveal(c);
    } else if (param.op == Op::toggle) {
        c.toggle(false);
    } else if (param.op == Op::reveal) {
        c.reveal(false);
    } else {
        c.collapse();
    }
    auto seen = take();
    std::vector<std::string> expected{"log(default) 下の段の窓が見えていないので、閉じたことにします",
                                      "log(info) 下の段が閉じました"};
    expected.insert(expected.end(), param.after.begin(), param.after.end());
    EXPECT_EQ(seen, expected);
    EXPECT_THAT(seen, Not(Contains("belowBar(false)")));
}

// In panel mode toggle and hover open the panel again. Without panel mode toggle, reveal and hover
// reveal the bar. Collapse adds nothing once the panel is known closed.
INSTANTIATE_TEST_SUITE_P(
    Moves, ClosedOutside,
    ::testing::Values(ClosedOutsideCase{"toggle",
                                        Op::toggle,
                                        false,
                                        false,
                                        {"log(default) 状態 collapsed → revealed", "state(revealed)"}},
                      ClosedOutsideCase{"toggleInPanelModeOpensItAgain",
                                        Op::toggle,
                                        false,
                                        true,
                                        {"log(info) 下の段を出します", "belowBar(true)"}},
                      ClosedOutsideCase{"reveal",
                                        Op::reveal,
                                        false,
                                        false,
                                        {"log(default) 状態 collapsed → revealed", "state(revealed)"}},
                      ClosedOutsideCase{"collapse", Op::collapse, false, false, {}},
                      ClosedOutsideCase{"hoverReveal",
                                        Op::toggle,
                                        true,
                                        false,
                                        {"log(info) マウスを乗せたので出します",
                                         "log(default) 状態 collapsed → revealed", "state(revealed)"}},
                      ClosedOutsideCase{"hoverRevealInPanelMode",
                                        Op::toggle,
                                        true,
                                        true,
                                        {"log(info) マウスを乗せたので、下の段を出します",
                                         "log(info) 下の段を出します", "belowBar(true)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// While the window is still visible, a plain reveal leaves the open panel alone and emits nothing.
// A repeated close report is logged only once.
TEST_F(RevealFixture, APanelStillOnScreenIsNotClosedBySync) {
    Coordinator& c = startIn(State::collapsed, true);
    c.setBelowBar(true);
    take();
    c.reveal(false);
    EXPECT_TRUE(Probe::isBelowBarShown(c));
    EXPECT_THAT(take(), IsEmpty());
    c.belowBarDidClose();
    c.belowBarDidClose();
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段が閉じました"));
}

// A second request for an already open panel emits nothing, and opening it triggers exactly one
// more read once the executor idles.
TEST_F(RevealFixture, OpeningThePanelAsksForAFreshRead) {
    Coordinator& c = startIn(State::collapsed);
    const auto reads = reader->log.callCount();
    c.setBelowBar(true);
    c.setBelowBar(true);
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段を出します", "belowBar(true)"));
    executor.runUntilIdle();
    EXPECT_EQ(reader->log.callCount(), reads + 1);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
