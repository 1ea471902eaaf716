/*
 * Tests the coordinator's start attempt against fake services on a virtual-time executor. Each
 * test sets up the fixture's fakes: the reader's items or scripted reads, the health report, and
 * whether the control item was seen on the bar or has a place. It then calls start(), advances the
 * clock, and checks the base state, the pause reason, the reader's call times, the recorded sleeps
 * and the logged events. The groups cover the static judgements reached through Probe, the read,
 * retry and decision of the start task, the hidden-bar wait that polls only the own item, and the
 * fold rescue when the control item sits behind the chevron.
 */
#include "Support/CoordinatorFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using State = core::MenuBarState;
using PauseReason = coordinator::PauseReason;
using system::HealthProblem;
using system::HealthReport;
using system::UnavailableReason;
using Result = system::ItemReading::Result;

// A non-Apple owner. The start treats it as a first-seen app, and a read holding it does not look
// like a hidden bar.
constexpr const char* otherApp = "com.example.weather";
// An Apple-owned item. A read made only of such items, with no own item, is what the start takes
// for a hidden bar.
constexpr const char* appleApp = "com.apple.clock";
// The reader's call text for a read of the own owner alone. The hidden-bar wait and the first
// phase of the rescue poll with it.
const std::string ownReadCall = "readItems(app.trayvane.pellacor)";
// The call text for a read of the own owner together with the chevron owner. Only the second phase
// of the rescue reads this way.
const std::string foldedReadCall = "readItems(app.trayvane.pellacor, com.apple.MenuBarAgent)";

// Expected exactly once per rescue, however many second-phase reads find the item still folded.
const std::string foldedLine = "log(default) 操作口は「≪」の後ろに畳まれたままです。止めずに隠したまま、"
                               "操作口が出るのを待ちます";
// Logged when a read looks hidden. The attempt then polls the own item instead of judging health.
const std::string hiddenBarLine =
    "log(default) メニューバーが隠れているようです（Apple 以外のアイコンが読めません）。"
    "出るまで待ちます（何も隠しません）";

// A coordinator whose start attempt runs against the fakes (its reads are not
// held). The periodic trust checks and the automatic collapse are off, so that
// `sleeps` holds only the start-up's waits.
class Starting : public CoordinatorFixture {
protected:
    // The start read answers at once unless a test scripts it.
    Starting() {
        holdStartRead = false;
        // With these two off, no trust check or collapse timer adds its own sleeps or events.
        timings.trustCheckInterval = std::nullopt;
        timings.autoCollapseAfter = std::nullopt;
    }

    // The chevron is identified by its owner, chevronOwner. Its presence flips describe's flag and
    // keeps the rescue's second phase waiting.
    static core::ItemSnapshot chevronItem() {
        return item(std::string(core::NotchPlanner::chevronOwner), 0, core::Rect(900, 0, 18, 24));
    }
    static HealthReport reportOf(std::vector<HealthProblem> problems) {
        return HealthReport{std::move(problems)};
    }

    // The events that are log lines containing the fragment.
    std::vector<std::string> linesWith(const std::string& fragment) const {
        // Filters by substring and keeps the order. The ElementsAre checks that use it therefore
        // ignore unrelated events such as state or profile updates.
        std::vector<std::string> lines;
        for (const auto& line : logLines()) {
            if (line.find(fragment) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Virtual times of the reader's calls with this text, from the start.
    std::vector<concurrency::Duration> readTimes(const std::string& call) const {
        // Times are measured from the start, so a read made at once is 0s and the first retry is
        // 1s.
        return reader->timesOf(call);
    }

    // Starts into the fold rescue: the read lacks the own item, which has a place on screen.
    Coordinator& startFoldRescue() {
        // Read times trace as 0s, 1s and 3s. The first two reads lack the own item and are
        // retried, since ownItemMissing is worth retrying. The third is still missing, but
        // ownItemPlaced is true, so the attempt collapses and enters the rescue instead of
        // pausing.
        reader->items = {item(otherApp)};
        health->report = reportOf({HealthProblem::ownItemMissing});
        ownItemPlaced = true;
        Coordinator& c = start();
        executor.advanceBy(1s + 2s);
        EXPECT_EQ(c.baseState(), State::collapsed);
        EXPECT_TRUE(Probe::foldRescue(c));
        // Clearing sleeps here means each caller's sleep checks see only the rescue's own waits,
        // not the start's 1s and 2s.
        sleeps.clear();
        return c;
    }
};

// -- The static judgements --------------------------------------------------------

TEST_F(Starting, ReadSummariesCountItemsOwnersAndTheChevron) {
    // Traced: four items, but the owners are selfID, otherApp (at indices 0 and 1) and the chevron
    // owner, so there are three apps, and the chevron makes the flag 「≪」あり.
    EXPECT_EQ(Probe::describe(readOf({item(selfID), item(otherApp, 0), item(otherApp, 1), chevronItem()})),
              "4 個・3 アプリ・「≪」あり");
    EXPECT_EQ(Probe::describe(readOf({item(selfID)})), "1 個・1 アプリ・「≪」なし");
    EXPECT_EQ(Probe::describe(readOf({})), "0 個・0 アプリ・「≪」なし");
    EXPECT_EQ(Probe::describe(Result::unavailable(UnavailableReason::noAccessibilityPermission)),
              "使えない（noAccessibilityPermission）");
    EXPECT_EQ(Probe::describe(Result::timeout()), "時間切れ");
}

// The Apple-only row includes the chevron, so the chevron does not break an Apple-only read. An
// empty read, a refused read and a timeout are never taken for a hidden bar.
TEST_F(Starting, OnlyANonEmptyAllAppleReadWithoutTheOwnItemLooksHidden) {
    struct Case {
        const char* name;
        Result read;
        bool hidden;
    };
    const std::vector<Case> cases{
        {"Apple only", readOf({item(appleApp), chevronItem()}), true},
        {"empty", readOf({}), false},
        {"unavailable", Result::unavailable(UnavailableReason::noAccessibilityPermission), false},
        {"timeout", Result::timeout(), false},
        {"Apple and another", readOf({item(appleApp), item(otherApp)}), false},
        {"Apple and the own", readOf({item(appleApp), item(selfID)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Probe::menuBarLooksHidden(c.read, selfID), c.hidden);
    }
}

// Only readTimedOut, noItems and ownItemMissing count as passing. A lasting problem beside a
// passing one makes the whole report not worth retrying, as the last two rows show. An empty
// report is not worth retrying either.
TEST_F(Starting, OnlyPassingProblemsAreWorthRetrying) {
    struct Case {
        std::vector<HealthProblem> problems;
        bool worth;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{HealthProblem::readTimedOut}, true},
        {{HealthProblem::noItems}, true},
        {{HealthProblem::ownItemMissing}, true},
        {{HealthProblem::cannotRead(UnavailableReason::noAccessibilityPermission)}, false},
        {{HealthProblem::hidingComponentMissing, HealthProblem::ownItemMissing}, false},
        {{HealthProblem::notInApplicationsFolder, HealthProblem::readTimedOut}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(system::toString(HealthReport{c.problems}));
        EXPECT_EQ(Probe::isWorthRetrying(HealthReport{c.problems}), c.worth);
    }
}

// With no delays, the hidden-bar wait would have nothing to sleep by, so create refuses and
// returns nullptr rather than a coordinator.
TEST_F(Starting, AnEmptyHiddenBarDelayListIsRefused) {
    timings.hiddenBarPollDelays.clear();
    EXPECT_EQ(Coordinator::create(services(), timings, clocks()), nullptr);
}

// -- The start task -----------------------------------------------------------------

TEST_F(Starting, GoesFromStartThroughTheReadToAConfirmedRestriction) {
    reader->items = {item(selfID), item(otherApp)};
    // The start read is scheduled for 250ms. Until then the state stays starting, and the read log
    // line reports that 250 ms duration.
    reader->allReads.dueAt(concurrency::Instant{} + 250ms, readOf(reader->items));
    Coordinator& c = start();
    EXPECT_EQ(c.baseState(), State::starting);
    executor.advanceBy(250ms);

    EXPECT_EQ(c.baseState(), State::collapsed);
    // The health judgement receives exactly the one start read.
    EXPECT_EQ(health->judged, std::vector{readOf({item(selfID), item(otherApp)})});
    EXPECT_EQ(Probe::reading(c).items().size(), 2U);
    // The order matters: the read is logged first, then the first-seen app is put into hidden,
    // then profile, items and trust are published, and only then does the state change and the
    // restriction get confirmed.
    EXPECT_THAT(events,
                ElementsAre("log(default) 起動の読み（1 回目）2 個・2 アプリ・「≪」なし・250 ms",
                            "log(info) 初めて見るアプリを「hidden」に入れました（com.example.weather）",
                            "profile", "items(2)", "trust(true)", "log(default) 状態 starting → collapsed",
                            "state(collapsed)",
                            "log(default) 制限が効きました（許す 1 個・Apple 以外：app.trayvane.pellacor）",
                            "restrictionConfirmed"));
    EXPECT_FALSE(Probe::foldRescue(c));
}

TEST_F(Starting, ATimedOutFirstReadIsRetriedAfterASecond) {
    reader->items = {item(selfID)};
    // Only the first read times out. Later reads fall back to reader->items.
    reader->allReads.immediate(Result::timeout());
    // The queued reports are used first, so only the first judgement sees the timeout.
    health->reports = {reportOf({HealthProblem::readTimedOut})};
    Coordinator& c = start();
    EXPECT_EQ(c.baseState(), State::starting);
    EXPECT_THAT(logLines(), ElementsAre("log(default) 起動の読み（1 回目）時間切れ・0 ms",
                                        "log(default) 点検をやり直します（[readTimedOut]）"));
    // Drains the events so far, which is why lines[0] below is the second read's line.
    take();

    executor.advanceBy(1s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    // One retry, after the first delay of 1s.
    EXPECT_THAT(readTimes("readItems"), ElementsAre(0s, 1s));
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0], "log(default) 起動の読み（2 回目）1 個・1 アプリ・「≪」なし・0 ms");
    EXPECT_EQ(lines[1], "log(default) 状態 starting → collapsed");
}

TEST_F(Starting, ThreeReadsWithoutTheOwnItemPauseAfterTheirWaits) {
    // Both a control item seen on the bar and an unknown place lead to the same pause. Only
    // ownItemPlaced=false keeps the rescue away.
    for (std::optional<bool> onBar : {std::optional<bool>(true), std::optional<bool>()}) {
        SCOPED_TRACE(onBar ? "on the bar" : "unknown");
        events.clear();
        sleeps.clear();
        // A fresh reader and coordinator per row keep one row's call log and times out of the
        // next.
        reader = std::make_shared<FakeItemReader>(executor);
        reader->items = {item(otherApp)};
        health->report = reportOf({HealthProblem::ownItemMissing});
        ownItemOnBar = onBar;
        ownItemPlaced = false;
        coordinator.reset();
        Coordinator& c = start();

        executor.advanceBy(1s);
        EXPECT_EQ(c.baseState(), State::starting);
        executor.advanceBy(2s);
        EXPECT_EQ(c.baseState(), State::paused);
        EXPECT_EQ(c.currentPauseReason(), PauseReason::healthProblems({HealthProblem::ownItemMissing}));
        EXPECT_EQ(readTimes("readItems").size(), 3U);
        // Reads at 0s, 1s and 3s: the retry waits are 1s then 2s, and the third missing read
        // pauses instead of waiting 3s.
        EXPECT_EQ(readTimes("readItems").back() - readTimes("readItems").front(), 3s);
        EXPECT_THAT(sleeps, ElementsAre(1s, 2s));
        EXPECT_EQ(linesWith("点検をやり直します").size(), 2U);
        EXPECT_THAT(linesWith("起動の読み"),
                    ElementsAre("log(default) 起動の読み（1 回目）1 個・1 アプリ・「≪」なし・0 ms",
                                "log(default) 起動の読み（2 回目）1 個・1 アプリ・「≪」なし・0 ms",
                                "log(default) 起動の読み（3 回目）1 個・1 アプリ・「≪」なし・0 ms"));
        // The error is logged once, at the pause, not once per read.
        EXPECT_THAT(linesWith("点検の問題"), ElementsAre("log(error) 点検の問題 [ownItemMissing]"));
        EXPECT_FALSE(Probe::foldRescue(c));
        EXPECT_TRUE(Probe::startTask(c).isFinished());
        // The items were taken in all the same.
        EXPECT_EQ(Probe::reading(c).items().size(), 1U);
        c.shutdown();
    }
}

// notInApplicationsFolder is lasting, so the report is not worth retrying. The start pauses on its
// single read with both problems and starts no rescue, even though the item has a place.
TEST_F(Starting, AWrongFolderWithAMissingOwnItemPausesAtOnceWithBoth) {
    reader->items = {item(otherApp)};
    health->report = reportOf({HealthProblem::notInApplicationsFolder, HealthProblem::ownItemMissing});
    ownItemPlaced = true;
    Coordinator& c = start();
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(c.currentPauseReason(), PauseReason::healthProblems({HealthProblem::notInApplicationsFolder,
                                                                   HealthProblem::ownItemMissing}));
    EXPECT_EQ(reader->log.count("readItems"), 1U);
    EXPECT_THAT(sleeps, IsEmpty());
    EXPECT_FALSE(Probe::foldRescue(c));
    EXPECT_THAT(linesWith("点検"),
                ElementsAre("log(error) 点検の問題 [notInApplicationsFolder, ownItemMissing]"));
}

TEST_F(Starting, AnEmptyReadIsNoItemsAndNotAHiddenBar) {
    // reader->items is left empty, so every read is empty.
    health->report = reportOf({HealthProblem::noItems});
    Coordinator& c = start();
    executor.advanceBy(3s);
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(c.currentPauseReason(), PauseReason::healthProblems({HealthProblem::noItems}));
    // Three reads, as with any passing problem. Since an empty read does not look hidden, no
    // own-only poll is ever made.
    EXPECT_EQ(reader->log.count("readItems"), 3U);
    EXPECT_EQ(reader->log.count(ownReadCall), 0U);
    EXPECT_THAT(linesWith("メニューバーが隠れて"), IsEmpty());
}

// Each row runs one attempt whose single read ends in the decision.
TEST_F(Starting, TheDecisionTakesTheFirstRowThatApplies) {
    const auto noPermission = HealthProblem::cannotRead(UnavailableReason::noAccessibilityPermission);
    struct Case {
        const char* name;
        std::vector<HealthProblem> problems;
        bool trusted;
        std::optional<bool> onBar;
        State state;
        std::optional<PauseReason> reason;
    };
    // Rows are ordered by precedence. A refused read or missing trust gives needsPermission ahead
    // of an item seen off the bar. An off-bar item pauses only an otherwise healthy start. An
    // unknown place (nullopt) is not evidence either way.
    const std::vector<Case> cases{
        {"no permission wins over an item off the bar",
         {noPermission},
         true,
         false,
         State::needsPermission,
         {}},
        {"untrusted wins over an item off the bar", {}, false, false, State::needsPermission, {}},
        {"an item off the bar pauses a healthy start",
         {},
         true,
         false,
         State::paused,
         PauseReason::controlRemoved()},
        {"an unknown place on the bar is no finding", {}, true, std::nullopt, State::collapsed, {}},
        {"healthy", {}, true, true, State::collapsed, {}},
        {"another refusal is not retried",
         {HealthProblem::cannotRead(UnavailableReason::hidingComponentMissing)},
         true,
         true,
         State::paused,
         PauseReason::healthProblems({HealthProblem::cannotRead(UnavailableReason::hidingComponentMissing)})},
        {"a missing hiding component",
         {HealthProblem::hidingComponentMissing},
         true,
         true,
         State::paused,
         PauseReason::healthProblems({HealthProblem::hidingComponentMissing})},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Rebuilt per row so the single-readItems count holds for each row alone.
        reader = std::make_shared<FakeItemReader>(executor);
        reader->items = {item(selfID)};
        health->report = reportOf(row.problems);
        trust->trusted = row.trusted;
        ownItemOnBar = row.onBar;
        coordinator.reset();
        events.clear();
        Coordinator& c = start();
        EXPECT_EQ(c.baseState(), row.state);
        EXPECT_EQ(c.currentPauseReason(), row.reason);
        EXPECT_EQ(reader->log.count("readItems"), 1U);
        EXPECT_FALSE(Probe::foldRescue(c));
        // Only the controlRemoved row must log the switched-off hint. The other rows are not
        // checked for it here.
        if (row.reason == PauseReason::controlRemoved()) {
            EXPECT_THAT(
                linesWith("操作口がメニューバーにありません"),
                ElementsAre("log(error) 操作口がメニューバーにありません（システム設定の「メニューバーに"
                            "追加することを許可」が切かもしれません）。何も隠しません"));
        }
        c.shutdown();
    }
}

// The control item folded behind the chevron by a full bar is not on it,
// whichever way the start learns so: the shell has seen it drawn and sees it
// off now (a resume, a permission regained), or has never seen it drawn (a
// launch) while the read leaves it out or finds it only off the screen.
// Every such start rescues it, as a running bar does; only an item off the
// bar without the chevron is one the system setting keeps away.
TEST_F(Starting, AControlItemFoldedBehindTheChevronIsRescuedAndNeverTakenForSwitchedOff) {
    // The off-screen frame lies far outside the one attached screen, so a read that finds the item
    // there counts as not shown.
    const core::Rect onScreen(1300, 0, 28, 24);
    const core::Rect offScreen(-20000, -20000, 28, 24);
    const auto missing = HealthProblem::ownItemMissing;
    const auto wrongFolder = HealthProblem::notInApplicationsFolder;
    struct Case {
        const char* name;
        // Where the read has the control item; nothing: it leaves it out.
        std::optional<core::Rect> own;
        bool chevron;
        std::optional<bool> onBar;
        std::vector<HealthProblem> problems;
        State state;
        std::optional<PauseReason> reason;
        bool rescued;
    };
    // Rows with the chevron and the item off the bar or missing are rescued. Without the chevron,
    // an item seen off the bar means switched off. An item seen on the bar (onBar true) outweighs
    // an off-screen frame. A lasting problem pauses and wins over the rescue.
    const std::vector<Case> cases{
        {"never drawn, read off the screen", offScreen, true, std::nullopt, {}, State::collapsed, {}, true},
        {"never drawn, left out of the read", {}, true, std::nullopt, {missing}, State::collapsed, {}, true},
        {"seen off the bar, read off the screen", offScreen, true, false, {}, State::collapsed, {}, true},
        {"seen off the bar, left out of the read", {}, true, false, {missing}, State::collapsed, {}, true},
        {"seen off the bar without the chevron is switched off",
         offScreen,
         false,
         false,
         {},
         State::paused,
         PauseReason::controlRemoved(),
         false},
        {"read off the screen without the chevron",
         offScreen,
         false,
         std::nullopt,
         {},
         State::collapsed,
         {},
         false},
        {"read on the screen beside the chevron",
         onScreen,
         true,
         std::nullopt,
         {},
         State::collapsed,
         {},
         false},
        {"seen on the bar beside the chevron", offScreen, true, true, {}, State::collapsed, {}, false},
        {"folded with another problem pauses for that problem",
         offScreen,
         true,
         false,
         {wrongFolder},
         State::paused,
         PauseReason::healthProblems({wrongFolder}),
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        reader = std::make_shared<FakeItemReader>(executor);
        // The other app's frame lies on the screen, so the read is never Apple-only and the
        // hidden-bar wait stays out of every row.
        reader->items = {item(otherApp, 0, core::Rect(1000, 0, 40, 24))};
        if (row.own) {
            reader->items.push_back(item(selfID, 0, *row.own));
        }
        if (row.chevron) {
            reader->items.push_back(chevronItem());
        }
        screens->attached = {{core::Rect(0, 0, 1512, 982), 846}};
        health->report = reportOf(row.problems);
        ownItemOnBar = row.onBar;
        ownItemPlaced = true;
        coordinator.reset();
        events.clear();
        Coordinator& c = start();
        // The retries of a read that leaves the control item out.
        executor.advanceBy(1s + 2s);
        EXPECT_EQ(c.baseState(), row.state);
        EXPECT_EQ(c.currentPauseReason(), row.reason);
        EXPECT_EQ(Probe::foldRescue(c), row.rescued);
        // The chevron message appears once if the row is rescued and never otherwise.
        EXPECT_EQ(linesWith("「≪」が出ています（その後ろに畳まれたようです）").size(), row.rescued ? 1U : 0U);
        EXPECT_EQ(linesWith("メニューバーに追加することを許可").size(),
                  row.reason == PauseReason::controlRemoved() ? 1U : 0U);
        c.shutdown();
    }
}

// While the shell has never seen the control item drawn, the rescue goes by
// the place its reads give: an item read off the screen is still folded, and
// the rescue waits on until one is read on it.
TEST_F(Starting, TheRescueTakesAControlItemReadOffTheScreenForStillFolded) {
    // Builds a read with only the own item at the given frame.
    const auto own = [](core::Rect frame) { return readOf({item(selfID, 0, frame)}); };
    screens->attached = {{core::Rect(0, 0, 1512, 982), 846}};
    reader->items = {item(otherApp, 0, core::Rect(1000, 0, 40, 24)),
                     item(selfID, 0, core::Rect(-20000, -20000, 28, 24)), chevronItem()};
    // With no knowledge of the bar, the rescue has only the frames that reads return to go by.
    ownItemOnBar = std::nullopt;
    Coordinator& c = start();
    ASSERT_TRUE(Probe::foldRescue(c));
    // The first poll, at 1s, still finds the item off the screen, so the rescue keeps waiting with
    // its next delay of 2s.
    reader->ownerReads(selfID).immediate(own(core::Rect(-20000, -20000, 28, 24)));
    // The second poll, at 3s, finds the item on the screen and ends the rescue.
    reader->ownerReads(selfID).immediate(own(core::Rect(1300, 0, 28, 24)));
    take();
    executor.advanceBy(1s);
    EXPECT_THAT(linesWith("操作口"), IsEmpty());
    EXPECT_FALSE(Probe::startTask(c).isFinished());
    executor.advanceBy(2s);
    // The poll times are 1s and then 1s+2s: the second delay follows a still-folded result.
    EXPECT_THAT(readTimes(ownReadCall), ElementsAre(1s, 3s));
    EXPECT_THAT(linesWith("操作口"), ElementsAre("log(default) 隠して空きができ、操作口が出ました"));
    EXPECT_TRUE(Probe::startTask(c).isFinished());
    EXPECT_EQ(c.baseState(), State::collapsed);
}

TEST_F(Starting, AStaleAttemptLogsItsReadAndDecidesNothing) {
    // The start read is held so that the pause can come while it is still outstanding.
    reader->allReads.hold();
    Coordinator& c = start();
    c.pause();
    executor.runUntilIdle();
    take();
    // The release reaches the attempt the pause made stale. It logs the read but makes no health
    // call and no state change.
    ASSERT_TRUE(reader->allReads.release(readOf({item(selfID)})));
    executor.runUntilIdle();
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(health->log.callCount(), 0U);
    EXPECT_THAT(events, ElementsAre("log(default) 起動の読み（1 回目）1 個・1 アプリ・「≪」なし・0 ms"));
}

TEST_F(Starting, ShutdownDuringTheRetryWaitEndsTheAttempt) {
    // A timed-out report means a retry after 1s. Shutdown comes during that wait.
    health->report = reportOf({HealthProblem::readTimedOut});
    Coordinator& c = start();
    c.shutdown();
    // Ten seconds is well past the 1s retry, yet no second read happens and the state stays
    // starting.
    executor.advanceBy(10s);
    EXPECT_EQ(reader->log.count("readItems"), 1U);
    EXPECT_EQ(health->log.callCount(), 1U);
    EXPECT_EQ(c.baseState(), State::starting);
}

// -- The hidden-bar wait ------------------------------------------------------------

TEST_F(Starting, AnAppleOnlyReadWaitsForTheBarWithoutLimitAndRestartsTheCount) {
    // The first read times out and is retried after 1s. The second read, from reader->items, is
    // Apple-only and starts the hidden-bar wait.
    reader->allReads.immediate(Result::timeout());
    reader->items = {item(appleApp)};
    health->reports = {reportOf({HealthProblem::readTimedOut})};
    // After the queued timeout report, every judgement reports ownItemMissing. Unlike the rows
    // that pause after three reads, the wait has no limit.
    health->report = reportOf({HealthProblem::ownItemMissing});
    Coordinator& c = start();
    executor.advanceBy(1s);
    EXPECT_THAT(linesWith("起動の読み"),
                ElementsAre("log(default) 起動の読み（1 回目）時間切れ・0 ms",
                            "log(default) 起動の読み（2 回目）1 個・1 アプリ・「≪」なし・0 ms"));
    EXPECT_THAT(linesWith("メニューバーが隠れて"), ElementsAre(hiddenBarLine));

    // Polls of the own item only: 1, 1, 2, 2, 3 s, then 3 s over and over.
    executor.advanceBy(60s);
    EXPECT_EQ(c.baseState(), State::starting);
    EXPECT_EQ(reader->log.count("readItems"), 2U);
    const auto polls = readTimes(ownReadCall);
    // Sixty seconds of polls must yield at least eight, enough for the seven gaps checked below.
    ASSERT_GE(polls.size(), 8U);
    std::vector<concurrency::Duration> gaps;
    for (std::size_t i = 1; i < polls.size(); ++i) {
        gaps.push_back(polls[i] - polls[i - 1]);
    }
    // The first poll is 1s after the second read at 1s. The gaps that follow walk the delay list
    // and then repeat its last entry.
    EXPECT_EQ(polls[0], 2s);
    EXPECT_THAT(std::vector(gaps.begin(), gaps.begin() + 7), ElementsAre(1s, 2s, 2s, 3s, 3s, 3s, 3s));
    // Nothing is hidden while the bar looks hidden.
    EXPECT_EQ(visibility->currentPlan(), core::VisibilityPlan::noRestriction());

    // The bar shows: the attempt reads again, counting from the first.
    reader->items = {item(appleApp), item(selfID)};
    // The restarted attempt judges a healthy read, so it collapses instead of waiting again.
    health->report = {};
    take();
    executor.advanceBy(3s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0], "log(default) メニューバーが出て、操作口が読めました。点検を続けます");
    EXPECT_EQ(lines[1], "log(default) 起動の読み（1 回目）2 個・2 アプリ・「≪」なし・0 ms");
}

TEST_F(Starting, AnUnavailablePollHandsTheJudgementBackToTheAttempt) {
    reader->items = {item(appleApp)};
    // The own-only poll made by the hidden-bar wait is refused.
    reader->ownerReads(selfID).immediate(Result::unavailable(UnavailableReason::noAccessibilityPermission));
    // The first start read is Apple-only, so it starts the wait. The attempt's next read is then
    // refused.
    reader->allReads.immediate(readOf({item(appleApp)}));
    reader->allReads.immediate(Result::unavailable(UnavailableReason::noAccessibilityPermission));
    // The first report is empty, so the hidden bar rather than a problem decides the first read.
    // The refusal report then sends the start to needsPermission.
    health->reports = {{},
                       reportOf({HealthProblem::cannotRead(UnavailableReason::noAccessibilityPermission)})};
    Coordinator& c = start();
    executor.advanceBy(1s);
    EXPECT_EQ(c.baseState(), State::needsPermission);
    // The refused poll does not decide anything by itself. It makes the attempt read again, which
    // is the second readItems.
    EXPECT_EQ(reader->log.count("readItems"), 2U);
    // The attempt's count restarts at one after the wait, so this read is logged as the first.
    EXPECT_THAT(linesWith("起動の読み（1 回目）"),
                Contains("log(default) 起動の読み（1 回目）使えない（noAccessibilityPermission）・0 ms"));
}

TEST_F(Starting, APauseDuringTheHiddenBarWaitEndsItSilently) {
    reader->items = {item(appleApp)};
    Coordinator& c = start();
    // The pause comes before the first poll's 1s delay has passed.
    c.pause();
    executor.runUntilIdle();
    take();
    executor.advanceBy(30s);
    // Thirty seconds after the pause, no poll was made and nothing was logged.
    EXPECT_EQ(reader->log.count(ownReadCall), 0U);
    EXPECT_THAT(events, IsEmpty());

    // A poll in flight when the pause comes is dropped with it.
    c.resume();
    reader->ownerReads(selfID).hold();
    executor.advanceBy(1s);
    ASSERT_EQ(reader->ownerReads(selfID).waitingCount(), 1U);
    c.pause();
    executor.runUntilIdle();
    take();
    reader->items = {item(selfID)};
    // A poll that finds the own item, released after the pause, must neither collapse nor log.
    reader->ownerReads(selfID).release(readOf({item(selfID)}));
    executor.advanceBy(30s);
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(reader->log.count("readItems"), 2U);
    EXPECT_THAT(events, IsEmpty());
}

// -- The fold rescue ----------------------------------------------------------------

TEST_F(Starting, AMissingButPlacedOwnItemCollapsesAndEndsTheRescueWhenItAppears) {
    // The rescue polls the own item after its delays. The first poll comes 1s after the collapse
    // at 3s.
    Coordinator& c = startFoldRescue();
    EXPECT_FALSE(Probe::startTask(c).isFinished());
    EXPECT_THAT(
        linesWith("操作口"),
        ElementsAre("log(default) 操作口が一覧にありません（「≪」の後ろに畳まれたかもしれません）。"
                    "隠して空きを作り、操作口が出るかを見ます",
                    "log(default) 操作口が畳まれているので、下の段が切でも、ノッチ対策で「表示」のアプリを"
                    "一時的に隠して空きを作ります"));
    take();

    // At 4s the first poll is still empty, so the next delay of 2s applies. At 6s the item is
    // found.
    reader->ownerReads(selfID).immediate(readOf({}));
    reader->ownerReads(selfID).immediate(readOf({item(selfID)}));
    executor.advanceBy(1s + 2s);
    EXPECT_THAT(readTimes(ownReadCall), ElementsAre(4s, 6s));
    EXPECT_THAT(linesWith("操作口"), ElementsAre("log(default) 隠して空きができ、操作口が出ました"));
    EXPECT_TRUE(Probe::startTask(c).isFinished());
    // Cleared only by the next attempt.
    EXPECT_TRUE(Probe::foldRescue(c));
    EXPECT_EQ(c.baseState(), State::collapsed);
    c.pause();
    c.resume();
    EXPECT_FALSE(Probe::foldRescue(c));
}

TEST_F(Starting, RevealsAndACameraDoNotUseUpTheFirstDelays) {
    Coordinator& c = startFoldRescue();
    // During a reveal of some or all items, or while the camera is in use, the rescue only waits.
    // It makes no own reads, and those waits do not move it along its delay list.
    for (const char* cause : {"revealed", "revealedAll", "camera"}) {
        SCOPED_TRACE(cause);
        if (std::string(cause) == "camera") {
            capture->change({.camera = true, .microphone = false});
        } else {
            givenRevealed(std::string(cause) == "revealedAll");
        }
        executor.advanceBy(10s);
        EXPECT_EQ(reader->log.count(ownReadCall), 0U);
        if (std::string(cause) == "camera") {
            capture->change({});
        } else {
            givenCollapsed();
        }
    }
    // Every wait so far is the first delay, so none of them used up the 1s step.
    EXPECT_TRUE(std::ranges::all_of(sleeps, [](auto d) { return d == 1s; }));
    sleeps.clear();
    // The chevron keeps the second phase waiting.
    reader->items = {item(otherApp), chevronItem()};
    executor.advanceBy(1s + 2s + 3s);
    EXPECT_EQ(reader->log.count(ownReadCall), 3U);
    EXPECT_EQ(reader->log.count(foldedReadCall), 1U);
    // The recorded waits begin at 2s, so the first phase resumes where it was instead of starting
    // over.
    EXPECT_THAT(sleeps, ElementsAre(2s, 3s, 2s));
    EXPECT_EQ(c.baseState(), State::collapsed);
}

TEST_F(Starting, NotchChangesExtendTheFirstPhaseEightTimesAtMost) {
    // Only the test's own notch checks, of a shown application that runs.
    timings.notchTick = std::nullopt;
    startProfile = makeProfile({{core::AppKey(otherApp), core::Section::shown}});
    apps->running.insert(otherApp);
    Coordinator& c = startFoldRescue();
    // Nine rounds: in each, an own poll is held in flight while one notch change lands, and the
    // poll then returns empty.
    for (int i = 0; i < 9; ++i) {
        reader->ownerReads(selfID).hold();
        executor.advanceBy(1s);
        ASSERT_EQ(reader->ownerReads(selfID).waitingCount(), 1U) << i;
        // While the rescue's read is on its way, the notch handling changes what it hides: past its
        // hold after the last change, a crowded bar overflows the application, a plain screen brings
        // it back.
        executor.advanceBy(3s);
        const int changes = Probe::notch(c).changeCount();
        // Even rounds overflow the shown app on a crowded bar. Odd rounds switch to a plain screen
        // without a notch height, which brings the app back.
        if (i % 2 == 0) {
            givenOverflow(otherApp);
        } else {
            screens->attached = {{core::Rect(0, 0, 1440, 900), std::nullopt}};
            concurrency::spawn(executor, c.checkNotch());
            executor.runUntilIdle();
        }
        ASSERT_EQ(Probe::notch(c).changeCount(), changes + 1) << i;
        reader->ownerReads(selfID).release(readOf({}));
        executor.runUntilIdle();
    }
    // Only eight of the nine changes extend the first phase, so the line is logged eight times.
    EXPECT_EQ(linesWith("ノッチ対策が空きを作っている途中です").size(), 8U);
    EXPECT_THAT(linesWith("ノッチ対策が空き"), Contains("log(default) ノッチ対策が空きを作っている途中です。"
                                                        "操作口が出るのを待ち続けます"));
    // Eight waits of the first delay again, then the second delay.
    std::vector<concurrency::Duration> expected(8, 1s);
    expected.push_back(2s);
    EXPECT_EQ(sleeps, expected);
}

TEST_F(Starting, TheFoldedMessageIsLoggedOnceAndAVanishedChevronPauses) {
    Coordinator& c = startFoldRescue();
    // The chevron stays present and the own item stays missing, so the second phase keeps reading.
    reader->items = {item(otherApp), chevronItem()};
    executor.advanceBy(1s + 2s + 3s);
    executor.advanceBy(120s);
    EXPECT_EQ(c.baseState(), State::collapsed);
    // Over 120s the folded reads repeat many times, but the folded line is logged just once.
    EXPECT_GE(reader->log.count(foldedReadCall), 60U);
    EXPECT_THAT(linesWith("畳まれたまま"), ElementsAre(foldedLine));
    EXPECT_TRUE(Probe::foldRescue(c));

    // With the chevron gone and the own item still missing, the next check pauses and ends the
    // rescue.
    reader->items = {item(otherApp)};
    take();
    executor.advanceBy(2s);
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(c.currentPauseReason(), PauseReason::healthProblems({HealthProblem::ownItemMissing}));
    EXPECT_FALSE(Probe::foldRescue(c));
    EXPECT_THAT(linesWith("操作口"), ElementsAre("log(error) 隠しても操作口が出ません。一時停止します"));
    // After the pause no more folded reads are made.
    const auto polls = reader->log.count(foldedReadCall);
    executor.advanceBy(10s);
    EXPECT_EQ(reader->log.count(foldedReadCall), polls);
}

TEST_F(Starting, TheSecondPhaseFindsTheFoldedItemAndWaitsOutFailedReads) {
    Coordinator& c = startFoldRescue();
    // The reader script for the combined own-and-chevron read, keyed by the set of both owners.
    auto& folded =
        reader->ownerReads(std::set<std::string>{selfID, std::string(core::NotchPlanner::chevronOwner)});
    // A timed-out folded read neither ends nor pauses the rescue. The next read, 2s later, finds
    // the item.
    folded.immediate(Result::timeout());
    folded.immediate(readOf({item(selfID)}));
    take();
    executor.advanceBy(1s + 2s + 3s);
    // The first folded read comes after the first phase's delays have run out.
    EXPECT_EQ(reader->log.count(foldedReadCall), 1U);
    executor.advanceBy(2s);
    EXPECT_EQ(reader->log.count(foldedReadCall), 2U);
    EXPECT_EQ(c.baseState(), State::collapsed);
    EXPECT_THAT(linesWith("操作口"), ElementsAre("log(default) 畳まれていた操作口が出ました"));
    EXPECT_TRUE(Probe::startTask(c).isFinished());
}

// After the pause the rescue makes no reads of either kind. It also logs no pause message of its
// own, because the pause came from outside it.
TEST_F(Starting, APauseEndsTheRescueAtItsNextCheck) {
    Coordinator& c = startFoldRescue();
    c.pause();
    executor.advanceBy(30s);
    EXPECT_EQ(reader->log.count(ownReadCall), 0U);
    EXPECT_EQ(reader->log.count(foldedReadCall), 0U);
    EXPECT_THAT(linesWith("操作口"), Not(Contains(::testing::HasSubstr("一時停止"))));
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
