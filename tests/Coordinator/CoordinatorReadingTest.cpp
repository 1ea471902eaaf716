/*
 * Tests how the coordinator reads menu bar items on a virtual clock. It covers the reread cycles a
 * launch schedules, the quick per-owner reads, how an answer is absorbed into items, known owners
 * and the profile, how read failures change the state, and the refresh and read-mark rules. Each
 * test starts from the Reading fixture's collapsed coordinator, then drives it by launching
 * applications, calling refreshItems, and scripting, holding or releasing the fake reader's
 * answers while advancing the executor. The fake reader records the virtual time of each call, so
 * fullReads and quickReads turn a schedule into a list of durations. Probe and PartReads look into
 * the reading part's state, and take() hands back the events gathered so far, leaving events
 * empty.
 */
#include "Support/CoordinatorFixture.h"
#include "Support/PartReads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using concurrency::Duration;
using coordinator::PartReads;
using core::AppKey;
using core::ItemSnapshot;
using core::Rect;
using core::Section;
using system::UnavailableReason;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Result = system::ItemReading::Result;
using State = core::MenuBarState;
using Durations = std::vector<Duration>;

// A coordinator started and collapsed at virtual time 0 by its start attempt's
// one read, with the events so far taken. The reader answers `reader->items` unless a test scripts it.
class Reading : public CoordinatorFixture {
protected:
    static constexpr const char* alpha = "com.example.alpha";
    static constexpr const char* beta = "com.example.beta";
    static constexpr const char* other = "com.example.other";

    // The start attempt reads once, finds the bar healthy and collapses.
    Coordinator& collapsed() {
        // Clearing holdStartRead lets the start attempt's read answer at once, so givenCollapsed
        // reaches collapsed; take() then discards the start-up events so each test sees only its
        // own.
        holdStartRead = false;
        Coordinator& c = givenCollapsed();
        take();
        return c;
    }

    // The model and the bar both hold these items already: a refresh read them.
    void alreadyRead(Coordinator& c, std::vector<ItemSnapshot> snapshots) {
        // The refresh reads reader->items, and running until idle lets its answer land before
        // returning. setUpReads grows so that fullReads skips this read as well.
        reader->items = std::move(snapshots);
        c.refreshItems();
        executor.runUntilIdle();
        ++setUpReads;
        take();
    }

    // The full reads after the start attempt's and those of `alreadyRead`.
    Durations fullReads() const {
        // Times come in call order, so the first setUpReads entries are the set-up reads; the min
        // keeps the erase in range when fewer reads were recorded.
        auto times = reader->timesOf("readItems");
        times.erase(times.begin(),
                    times.begin() + static_cast<std::ptrdiff_t>(std::min(setUpReads, times.size())));
        return times;
    }

    // One for the start attempt's read, plus one per alreadyRead call.
    std::size_t setUpReads = 1;
    // Quick reads are recorded under readItems(owner), apart from full reads, so each owner's
    // schedule can be checked alone.
    Durations quickReads(const std::string& owner) const {
        return reader->timesOf("readItems(" + owner + ")");
    }
};

// -- Reread -------------------------------------------------------------------------

TEST_F(Reading, ALaunchDuringARereadCycleBuysOneMoreCycleOfTheSameTask) {
    // Launching alpha at 0 s starts a reread task whose cycle reads 1.5 s after it begins and
    // again 5 s later.
    Coordinator& c = collapsed();
    launch(alpha);
    executor.runUntilIdle();
    const auto task = PartReads::rereadTask(Probe::reading(c));
    ASSERT_TRUE(task);
    // beta's launch at 1 s, mid-cycle, keeps the same task and only adds a request.
    executor.advanceBy(1s);
    launch(beta);
    EXPECT_EQ(PartReads::rereadTask(Probe::reading(c)), task);

    executor.advanceBy(30s);
    // Trace: the first cycle reads at 1.5 s and 6.5 s; the extra cycle follows it, reading at 6.5
    // + 1.5 = 8 s and 8 + 5 = 13 s, and then the task ends with two requests counted.
    EXPECT_EQ(fullReads(), (Durations{1500ms, 6500ms, 8000ms, 13000ms}));
    EXPECT_FALSE(PartReads::rereadTask(Probe::reading(c)));
    EXPECT_EQ(PartReads::rereadRequests(Probe::reading(c)), 2);

    // Once the task has ended, a launch starts a new one with a single cycle.
    launch("com.example.gamma");
    // gamma was launched at 31 s, so its single cycle reads at 31 + 1.5 = 32.5 s and 32.5 + 5 =
    // 37.5 s.
    executor.advanceBy(30s);
    EXPECT_EQ(fullReads(), (Durations{1500ms, 6500ms, 8000ms, 13000ms, 32500ms, 37500ms}));
}

TEST_F(Reading, TheNextRereadWaitsForTheReadBefore) {
    collapsed();
    // Held full reads never answer on their own, so at 4 s the 1.5 s reread is still waiting.
    reader->allReads.hold();
    launch(alpha);
    executor.advanceBy(4s);
    ASSERT_EQ(reader->allReads.waitingCount(), 1U);
    reader->allReads.release(readOf({}));
    // The 5 s wait counts from the answer at 4 s, not from the read's start at 1.5 s: there is no
    // read at 9 s minus 1 ns, and the next one comes exactly at 9 s.
    executor.advanceBy(5s - 1ns);
    EXPECT_EQ(fullReads(), (Durations{1500ms}));
    executor.advanceBy(1ns);
    EXPECT_EQ(fullReads(), (Durations{1500ms, 9000ms}));
}

// -- Quick read ----------------------------------------------------------------------

TEST_F(Reading, AQuickFindSurvivesAFullReadThatBeganBeforeIt) {
    Coordinator& c = collapsed();
    alreadyRead(c, {item(other)});
    launch(beta); // at 0 s: its reread reads at 1.5 s
    executor.advanceBy(1s);
    reader->allReads.hold();
    // alpha's quick reads answer first empty, then with its item, while the full read stays held.
    reader->ownerReads(alpha).immediate(readOf({}));
    reader->ownerReads(alpha).immediate(readOf({item(alpha)}));
    launch(alpha); // at 1 s: quick reads at 1.3 s and 1.7 s

    // Quick reads come 300 ms and then 400 ms more after the launch at 1 s, at 1.3 s and 1.7 s.
    // The find at 1.7 s ends alpha's quick read, appends its item after the known one and records
    // the generation it produced, while beta's quick read still runs.
    executor.advanceBy(700ms);
    EXPECT_EQ(quickReads(alpha), (Durations{1300ms, 1700ms}));
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(other), item(alpha)));
    EXPECT_EQ(PartReads::quickFound(Probe::reading(c)).at(alpha), Probe::reading(c).generation());
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)), ElementsAre(beta));
    ASSERT_EQ(reader->allReads.waitingCount(), 1U);
    take();

    // The reread began at 1.5 s, before the find, and returns at 2.6 s without it.
    executor.advanceBy(900ms);
    reader->allReads.release(readOf({item(other)}));
    executor.runUntilIdle();
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(other), item(alpha)));
    EXPECT_THAT(events, IsEmpty());

    // A read that began after the find and lacks the application drops it.
    executor.advanceBy(5s);
    // The next full read is 5 s after the answer at 2.6 s, at 7.6 s; it began after the find and
    // reads reader->items, which lacks alpha, so one item remains.
    EXPECT_EQ(fullReads(), (Durations{1500ms, 7600ms}));
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(other)));
    EXPECT_THAT(take(), ElementsAre("items(1)"));
}

TEST_F(Reading, AQuickReadThatNeverFindsReadsSixTimesAndLeavesTheItemsAlone) {
    Coordinator& c = collapsed();
    alreadyRead(c, {item(other)});
    // Kept to show that six failed tries leave the generation untouched.
    const int generation = Probe::reading(c).generation();
    // Every answer but a non-empty list means: try again after the next delay.
    reader->ownerReads(alpha).immediate(readOf({}));
    reader->ownerReads(alpha).immediate(Result::unavailable(UnavailableReason::noAccessibilityPermission));
    reader->ownerReads(alpha).immediate(Result::timeout());
    reader->ownerReads(alpha).immediate(Result::unavailable(UnavailableReason::systemError(-25204)));
    launch(alpha);

    executor.advanceBy(20s);
    // The delays grow as 300, 400, 500, 800, 1000 and 1500 ms, giving reads at 0.3, 0.7, 1.2, 2.0,
    // 3.0 and 4.5 s. Then the quick read ends unfound, and even a permission answer leaves the
    // state collapsed.
    EXPECT_EQ(quickReads(alpha), (Durations{300ms, 700ms, 1200ms, 2000ms, 3000ms, 4500ms}));
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(other)));
    EXPECT_EQ(Probe::reading(c).generation(), generation);
    EXPECT_FALSE(PartReads::quickFound(Probe::reading(c)).contains(alpha));
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)), IsEmpty());
    EXPECT_EQ(c.effectiveState(), State::collapsed);
}

TEST_F(Reading, AtMostFourQuickReadsRunAtOnce) {
    Coordinator& c = collapsed();
    const std::vector<std::string> launched{"com.example.one", "com.example.two", "com.example.three",
                                            "com.example.four", "com.example.five"};
    for (const auto& app : launched) {
        launch(app);
    }
    // A second launch of a running quick read's application adds none.
    launch("com.example.one");
    // Only four quick reads run, listed in name order; the fifth launch gets none.
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)),
                ElementsAre("com.example.four", "com.example.one", "com.example.three", "com.example.two"));

    executor.advanceBy(20s);
    EXPECT_EQ(quickReads("com.example.one").size(), 6U);
    // five never gets a quick read, even after the others end and free their places.
    EXPECT_THAT(quickReads("com.example.five"), IsEmpty());
    // All four ended after their six tries each, while the reread counts one request per launch,
    // the repeat included, giving six.
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)), IsEmpty());
    // It still gets the reread, which the others share.
    EXPECT_EQ(PartReads::rereadRequests(Probe::reading(c)), 6);

    // Their entries are gone with them, so the next launch gets a quick read again.
    launch("com.example.six");
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)), ElementsAre("com.example.six"));
}

TEST_F(Reading, NoQuickReadWhileStarting) {
    Coordinator& c = start();
    ASSERT_EQ(c.effectiveState(), State::starting);
    launch(alpha);
    executor.advanceBy(20s);
    EXPECT_THAT(quickReads(alpha), IsEmpty());
    // While starting, the launch still schedules the reread at 1.5 s and 6.5 s, but no quick read.
    EXPECT_EQ(fullReads(), (Durations{1500ms, 6500ms}));
}

TEST_F(Reading, ShutdownEndsTheReadsAndDropsAnAnswerInFlight) {
    Coordinator& c = collapsed();
    // alpha's quick read at 300 ms is held, so an answer is in flight when shutdown comes.
    reader->ownerReads(alpha).hold();
    launch(alpha);
    executor.advanceBy(300ms);
    ASSERT_EQ(reader->ownerReads(alpha).waitingCount(), 1U);
    // Shutdown at 300 ms clears the running quick reads and comes before the reread due at 1.5 s.
    c.shutdown();
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)), IsEmpty());
    take();

    // The late answer carries alpha's item, yet the items stay empty, no further quick or full
    // read runs and no event fires.
    reader->ownerReads(alpha).release(readOf({item(alpha)}));
    executor.advanceBy(20s);
    EXPECT_THAT(Probe::reading(c).items(), IsEmpty());
    EXPECT_EQ(quickReads(alpha), (Durations{300ms}));
    EXPECT_THAT(fullReads(), IsEmpty());
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(Reading, QuickReadsOfTwoApplicationsAnsweredInEitherOrderKeepBoth) {
    Coordinator& c = collapsed();
    alreadyRead(c, {item(other)});
    // Both quick reads are held at 300 ms so the test chooses the answer order.
    reader->ownerReads(alpha).hold();
    reader->ownerReads(beta).hold();
    launch(alpha);
    launch(beta);
    executor.advanceBy(300ms);

    // beta answers first, so its two items land before alpha's: found items are appended in answer
    // order after the known ones.
    reader->ownerReads(beta).release(readOf({item(beta, 0), item(beta, 1)}));
    executor.runUntilIdle();
    reader->ownerReads(alpha).release(readOf({item(alpha)}));
    executor.runUntilIdle();
    EXPECT_THAT(Probe::reading(c).items(),
                ElementsAre(item(other), item(beta, 0), item(beta, 1), item(alpha)));
    EXPECT_THAT(PartReads::quickReads(Probe::reading(c)), IsEmpty());
}

// -- Absorbing ------------------------------------------------------------------------

TEST_F(Reading, ANewOwnerReadIsEnforcedAtOnce) {
    // New applications are shown; these two are not among the running ones the
    // watcher lists, so only a read makes them current owners.
    startProfile = makeProfile({}, Section::shown);
    // The watcher lists neither alpha nor beta as running, so only a read can add them to the
    // allow plan.
    collapsed();
    visibility->applied.clear();
    reader->ownerReads(alpha).immediate(readOf({item(alpha)}));
    apps->emit(system::AppActivity::launched(alpha));
    // The quick read at 300 ms finds alpha, and a plan allowing selfID and alpha is applied before
    // any full read.
    executor.advanceBy(300ms);
    EXPECT_THAT(visibility->applied, ElementsAre(core::VisibilityPlan::allow({selfID, alpha})));

    // A full read adding beta enforces a widened plan after the first one.
    reader->items = {item(alpha), item(beta)};
    coordinator->refreshItems();
    executor.runUntilIdle();
    EXPECT_THAT(visibility->applied, ElementsAre(core::VisibilityPlan::allow({selfID, alpha}),
                                                 core::VisibilityPlan::allow({selfID, alpha, beta})));
}

TEST_F(Reading, EqualReadsFireNothingAndAMovedFrameFiresItemsChange) {
    Coordinator& c = collapsed();
    // alpha's item has an explicit frame so that later only its x position changes.
    const std::vector<ItemSnapshot> first{item(alpha, 0, Rect(100, 0, 22, 24)), item(beta)};
    alreadyRead(c, first);
    const int generation = Probe::reading(c).generation();
    visibility->log.clearCalls();

    // Rereading identical items raises no generation, fires no event and makes no visibility call.
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(Probe::reading(c).generation(), generation);
    EXPECT_THAT(visibility->log.calls(), IsEmpty());

    // Moving x from 100 to 130 counts as a change: one items(2) event, and the generation rises by
    // one.
    reader->items = {item(alpha, 0, Rect(130, 0, 22, 24)), item(beta)};
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_THAT(take(), ElementsAre("items(2)"));
    EXPECT_EQ(Probe::reading(c).generation(), generation + 1);
    EXPECT_EQ(Probe::reading(c).items(), reader->items);
    // The same owners: nothing to enforce.
    EXPECT_THAT(visibility->log.calls(), IsEmpty());
}

// One adoption scenario: the owners read, repeats allowed; the profile's section for new items;
// which owners should land there; the events expected first; and whether a placement of shown
// applications starts.
struct AdoptCase {
    const char* name;
    std::vector<std::string> owners;
    Section newItemSection;
    std::vector<std::string> adopted; // into the profile
    std::vector<std::string> events;
    bool placed; // a placement of shown applications at once
};
// Names each case by its name in test output instead of printing its fields.
void PrintTo(const AdoptCase& c, std::ostream* os) {
    *os << c.name;
}

class Adoption : public Reading, public ::testing::WithParamInterface<AdoptCase> {};

TEST_P(Adoption, PutsNewApplicationsIntoTheNewItemSection) {
    const auto& param = GetParam();
    startProfile = makeProfile({{AppKey(other), Section::shown}}, param.newItemSection);
    Coordinator& c = collapsed();
    // The placement task's generation before the read; a placement raises it by exactly one.
    const int placements = Probe::generation(Probe::orderWriting(c).placementTask());
    std::vector<ItemSnapshot> read;
    for (const auto& owner : param.owners) {
        read.push_back(item(owner));
    }

    // Records each profile edit's origin, to check that adopting is a single engine edit.
    std::vector<core::EditOrigin> origins;
    alsoOnProfileEdit = [&](const core::ProfileEdit& edit) { origins.push_back(edit.origin()); };

    // A read that finds them: the items change ("items(n)").
    reader->items = read;
    c.refreshItems();
    executor.runUntilIdle();
    const auto got = take();
    // Taking them in is the engine's own change.
    EXPECT_EQ(origins,
              std::vector<core::EditOrigin>(param.adopted.empty() ? 0 : 1, core::EditOrigin::engine));
    // Cleared so that later edits no longer write into origins.
    alsoOnProfileEdit = nullptr;
    ASSERT_GE(got.size(), param.events.size());
    // Only a prefix is compared, because the read's enforcement may add events after it.
    EXPECT_EQ(std::vector(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(param.events.size())),
              param.events);
    // Then only the read's enforcement of the plan its new owners change.
    for (auto e = got.begin() + static_cast<std::ptrdiff_t>(param.events.size()); e != got.end(); ++e) {
        // Each trailing event must be that log line or restrictionConfirmed.
        EXPECT_THAT(*e, ::testing::AnyOf(::testing::StartsWith("log(default) 制限が効きました"),
                                         ::testing::Eq("restrictionConfirmed")));
    }
    for (const auto& owner : param.owners) {
        EXPECT_TRUE(Probe::reading(c).knownOwners().contains(AppKey(owner))) << owner;
    }
    // Expected profile: other stays in shown, and each adopted owner goes into the new-item
    // section; owners that are not adopted stay out.
    std::map<AppKey, Section> sections{{AppKey(other), Section::shown}};
    for (const auto& app : param.adopted) {
        sections.emplace(AppKey(app), param.newItemSection);
    }
    EXPECT_EQ(Probe::profile(c).sections, sections);
    EXPECT_EQ(Probe::generation(Probe::orderWriting(c).placementTask()), placements + (param.placed ? 1 : 0));

    // Seen again: nothing new, and the same items.
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_THAT(events, IsEmpty());
}

// In severalSortedOnce the owners include a repeat and other, which the profile already holds, so
// only alpha and zeta are adopted, sorted into one log line and one profile event, while items(5)
// still counts all five read items.
INSTANTIATE_TEST_SUITE_P(
    NewApps, Adoption,
    ::testing::Values(
        AdoptCase{
            "hidden",
            {"com.example.new"},
            Section::hidden,
            {"com.example.new"},
            {"log(info) 初めて見るアプリを「hidden」に入れました（com.example.new）", "profile", "items(1)"},
            false},
        AdoptCase{
            "shownIsPlacedAtOnce",
            {"com.example.new"},
            Section::shown,
            {"com.example.new"},
            {"log(info) 初めて見るアプリを「shown」に入れました（com.example.new）", "profile", "items(1)"},
            true},
        AdoptCase{
            "severalSortedOnce",
            {"com.example.zeta", "com.apple.Music", "com.example.alpha", "com.example.zeta",
             "com.example.other"},
            Section::alwaysHidden,
            {"com.example.alpha", "com.example.zeta"},
            {"log(info) 初めて見るアプリを「alwaysHidden」に入れました（com.example.alpha,com.example.zeta）",
             "profile", "items(5)"},
            false},
        // Known from now on, but never in the profile.
        AdoptCase{"appleNever", {"com.apple.Music"}, Section::shown, {}, {"items(1)"}, false},
        AdoptCase{"selfNever", {"app.trayvane.pellacor"}, Section::shown, {}, {"items(1)"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reading, RemembersEachApplicationsLastItemsAndTheOrderOwnersWereFirstSeen) {
    Coordinator& c = collapsed();
    // alpha's two items are not adjacent, and remembering keeps both in read order.
    alreadyRead(c, {item(alpha, 0), item(beta), item(alpha, 1)});
    // This read lacks alpha, yet its remembered items stay, while beta's are replaced by its moved
    // one. Ranks follow first sighting: alpha 0 and beta 1 from the first read, other 2 from this
    // one.
    alreadyRead(c, {item(other), item(beta, 0, Rect(5, 0, 20, 24))});

    const auto& remembered = Probe::reading(c).rememberedItems();
    EXPECT_THAT(remembered.at(AppKey(alpha)), ElementsAre(item(alpha, 0), item(alpha, 1)));
    EXPECT_THAT(remembered.at(AppKey(beta)), ElementsAre(item(beta, 0, Rect(5, 0, 20, 24))));
    EXPECT_THAT(remembered.at(AppKey(other)), ElementsAre(item(other)));
    EXPECT_EQ(Probe::reading(c).firstSeenRank(),
              (std::map<AppKey, int>{{AppKey(alpha), 0}, {AppKey(beta), 1}, {AppKey(other), 2}}));
    // An empty bar replaces the items but forgets nobody.
    alreadyRead(c, {});
    EXPECT_THAT(Probe::reading(c).items(), IsEmpty());
    EXPECT_EQ(Probe::reading(c).rememberedItems().size(), 3U);
    EXPECT_EQ(Probe::reading(c).knownOwners().size(), 3U);
}

// What a full read's failure does, by the state it meets.
struct FailureCase {
    const char* name;
    Result result;
    // The state set before the failing read.
    State state;
    // The effective state expected after it.
    State then;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadFailure : public Reading, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailure, LeavesTheItemsAndStopsHidingOnlyForAMissingPermission) {
    const auto& param = GetParam();
    Coordinator& c = collapsed();
    alreadyRead(c, {item(other)});
    // givenState moves to the case's state, and take drops the events of that move.
    givenState(param.state);
    take();

    // The next full read fails with the case's result; in every case the items read earlier stay.
    reader->allReads.immediate(param.result);
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_EQ(c.effectiveState(), param.then);
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(other)));
}

INSTANTIATE_TEST_SUITE_P(
    Results, ReadFailure,
    ::testing::Values(
        FailureCase{"noPermissionCollapsed",
                    Result::unavailable(UnavailableReason::noAccessibilityPermission), State::collapsed,
                    State::needsPermission},
        FailureCase{"noPermissionRevealed", Result::unavailable(UnavailableReason::noAccessibilityPermission),
                    State::revealed, State::needsPermission},
        FailureCase{"noPermissionRevealedAll",
                    Result::unavailable(UnavailableReason::noAccessibilityPermission), State::revealedAll,
                    State::needsPermission},
        FailureCase{"noPermissionPaused", Result::unavailable(UnavailableReason::noAccessibilityPermission),
                    State::paused, State::paused},
        FailureCase{"noPermissionStarting", Result::unavailable(UnavailableReason::noAccessibilityPermission),
                    State::starting, State::starting},
        FailureCase{"otherReason", Result::unavailable(UnavailableReason::systemError(-25204)),
                    State::collapsed, State::collapsed},
        FailureCase{"timeout", Result::timeout(), State::collapsed, State::collapsed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reading, ASuccessfulReadWhileWaitingForThePermissionRestartsOnlyWhenTrusted) {
    Coordinator& c = collapsed();
    // The next trust check finds the permission gone.
    trust->trusted = false;
    // Within 2 s a trust check notices, and the base state becomes needsPermission.
    executor.advanceBy(2s);
    ASSERT_EQ(c.baseState(), State::needsPermission);
    // A restart raises the start generation, so it is kept for comparison.
    const int generation = Probe::startGeneration(c);
    reader->items = {item(alpha)};
    // While untrusted, a successful read still updates the items but leaves the state.
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_EQ(c.effectiveState(), State::needsPermission);
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(alpha)));

    trust->trusted = true;
    // The refresh answers; the fresh attempt's read waits.
    reader->allReads.immediate(readOf({item(alpha)}));
    reader->allReads.hold();
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_EQ(c.effectiveState(), State::starting);
    EXPECT_EQ(Probe::startGeneration(c), generation + 1);
}

// -- Refresh and the read mark ---------------------------------------------------------

TEST_F(Reading, ARefreshInFlightDropsFurtherRequests) {
    Coordinator& c = collapsed();
    reader->allReads.hold();
    // The first refresh's read is held; the below-bar request and the second refresh find it in
    // flight and start no read.
    c.refreshItems();
    // Opening the below-bar panel asks for one too.
    c.setBelowBar(true);
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_EQ(fullReads().size(), 1U);

    reader->allReads.release(readOf({item(alpha)}));
    executor.runUntilIdle();
    // Once answered, the refresh task is cleared, so the next refresh reads again.
    EXPECT_FALSE(PartReads::refreshTask(Probe::reading(c)));
    EXPECT_THAT(Probe::reading(c).items(), ElementsAre(item(alpha)));
    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_EQ(fullReads().size(), 2U);
}

TEST_F(Reading, ARefreshAnsweredAfterShutdownIsDropped) {
    Coordinator& c = collapsed();
    reader->allReads.hold();
    c.refreshItems();
    executor.runUntilIdle();
    // Shutdown while the refresh is held: its answer changes no items and fires no event, and a
    // refresh after shutdown reads nothing.
    c.shutdown();
    take();
    reader->allReads.release(readOf({item(alpha)}));
    executor.runUntilIdle();
    EXPECT_THAT(Probe::reading(c).items(), IsEmpty());
    EXPECT_THAT(events, IsEmpty());

    c.refreshItems();
    executor.runUntilIdle();
    EXPECT_EQ(fullReads().size(), 1U);
}

TEST_F(Reading, TheMarkIsGivenOnlyAfterThreeSecondsWithoutRestriction) {
    Coordinator& c = collapsed();
    // An allow plan in force.
    EXPECT_EQ(Probe::readMark(c), std::nullopt);
    // Ten seconds under the allow plan still give no mark.
    executor.advanceBy(10s);
    EXPECT_EQ(Probe::readMark(c), std::nullopt);

    // Pausing lifts the restriction; the mark comes only after a full 3 s without it, not at 3 s
    // minus 1 ns, and it equals the restrict generation then.
    c.pause();
    executor.runUntilIdle();
    EXPECT_EQ(Probe::readMark(c), std::nullopt);
    executor.advanceBy(3s - 1ns);
    EXPECT_EQ(Probe::readMark(c), std::nullopt);
    executor.advanceBy(1ns);
    EXPECT_EQ(Probe::readMark(c), Probe::restrictGeneration(c));

    // A restriction asked for again takes the mark away at once.
    visibility->replies.hold();
    // With visibility replies held, the new restriction is asked for but not answered, and the
    // mark is already gone.
    c.resume();
    givenCollapsed();
    EXPECT_EQ(Probe::readMark(c), std::nullopt);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
