#include "Support/CoordinatorFixture.h"
#include "Support/PartReads.h"
#include "Support/PressPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using concurrency::Duration;
using concurrency::TaskHandle;
using coordinator::Coordinator;
using coordinator::NoRoom;
using coordinator::PartReads;
using coordinator::PauseReason;
using coordinator::PressSource;
using core::AppKey;
using core::BelowBarEntry;
using core::Section;
using core::VisibilityPlan;
using system::PressOutcome;
using system::RevealPurpose;
using system::RevealTicket;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Result = system::SystemResult<VisibilityPlan>;
using Ticket = std::optional<RevealTicket>;

// The collapsed coordinator with the calls a press test makes of it.
class Pressing : public CollapsedCoordinatorFixture {
protected:
    template <typename T> TaskHandle<T> spawn(concurrency::Task<T> task) {
        auto handle = concurrency::spawn(executor, std::move(task));
        executor.runUntilIdle();
        return handle;
    }
    TaskHandle<std::optional<PressOutcome>> press(const std::string& bundleID, int index,
                                                  PressSource source = PressSource::belowBar) {
        return spawn(coordinator->pressItem(BelowBarEntry{bundleID, index, 41, std::nullopt}, source));
    }
};

// -- pressItem ------------------------------------------------------------------

TEST_F(Pressing, APressClosesThePanelAndLogsItsSourceBeforeAndItsOutcomeAndTimeAfter) {
    Coordinator& c = collapsed();
    c.setBelowBar(true);
    take();
    presser->presses.dueAt(executor.now() + 1234ms, PressOutcome::opened(core::PressMethod::revealPress));

    auto first = press(hidden, 2);
    EXPECT_EQ(presser->log.calls(), (std::vector<std::string>{"press(com.example.hidden#2)"}));
    EXPECT_TRUE(Probe::isPressingItem(c));
    EXPECT_THAT(take(), ElementsAre("log(info) 下の段を閉じます", "belowBar(false)",
                                    "log(info) 下の段から押します（com.example.hidden・2 番目）"));

    // A second press meanwhile is refused at once, from either panel, and the panel
    // is left as it is.
    c.setBelowBar(true);
    take();
    auto second = press(shown, 0, PressSource::search);
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(*second.result(), std::nullopt);
    EXPECT_THAT(
        take(),
        ElementsAre("log(default) 前に押したのを待っているので、押しません（com.example.shown・検索の窓）"));
    EXPECT_TRUE(Probe::isBelowBarShown(c));
    EXPECT_EQ(presser->log.callCount(), 1u);

    executor.advanceBy(1234ms);
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(*first.result(), PressOutcome::opened(core::PressMethod::revealPress));
    EXPECT_THAT(
        take(),
        ElementsAre("log(info) 下の段から押した結果（com.example.hidden・opened(revealPress)・1234 ms）"));
    EXPECT_FALSE(Probe::isPressingItem(c));

    // The next press goes through.
    auto third = press(shown, 1, PressSource::search);
    ASSERT_TRUE(third.isFinished());
    EXPECT_EQ(*third.result(), PressOutcome::notFound());
    EXPECT_THAT(logLines(),
                ElementsAre("log(info) 下の段を閉じます",
                            "log(info) 検索の窓から押します（com.example.shown・1 番目）",
                            "log(info) 検索の窓から押した結果（com.example.shown・notFound・0 ms）"));
}

// A wait in its lines is rounded to the nearest millisecond, as in every other.
TEST_F(Pressing, ThePressLineRoundsItsWaitToTheNearestMillisecond) {
    collapsed();
    take();
    presser->presses.dueAt(executor.now() + 1600us, PressOutcome::notOpened());
    auto pressing = press(hidden, 2);
    executor.advanceBy(2ms);
    ASSERT_TRUE(pressing.isFinished());
    EXPECT_EQ(logLines().back(), "log(info) 下の段から押した結果（com.example.hidden・notOpened・2 ms）");
}

TEST_F(Pressing, NothingIsPressedWithoutAPresserOrAfterShutdown) {
    // A coordinator made without a presser.
    makePresser = [](std::weak_ptr<system::PressRevealing>) -> std::shared_ptr<system::ItemPressing> {
        return nullptr;
    };
    collapsed();
    auto without = press(hidden, 0);
    ASSERT_TRUE(without.isFinished());
    EXPECT_EQ(*without.result(), std::nullopt);

    // One made with the presser, shut down.
    makePresser = {};
    coordinator.reset();
    Coordinator& c = collapsed();
    c.shutdown();
    take();
    auto after = press(hidden, 0);
    ASSERT_TRUE(after.isFinished());
    EXPECT_EQ(*after.result(), std::nullopt);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(presser->log.callCount(), 0u);
}

// What a press or a reveal waits for keeps the coordinator only weakly: it
// may go meanwhile (the engine, at termination), and what was under way then
// ends with nothing once its answer comes.
TEST_F(Pressing, NoPressOrRevealUnderWayKeepsTheCoordinator) {
    struct Row {
        const char* name;
        // Begins it, its answer held; what says that it has ended with nothing.
        std::function<std::function<bool()>(Coordinator&)> begin;
        std::function<void()> answer;
    };
    const auto endedEmpty = [](auto handle) {
        return std::function<bool()>(
            [handle] { return handle.isFinished() && !handle.result()->has_value(); });
    };
    const Row rows[] = {
        {"a panel's press",
         [&](Coordinator& c) {
             presser->presses.hold();
             return endedEmpty(
                 spawn(c.pressItem(BelowBarEntry{hidden, 0, 41, std::nullopt}, PressSource::search)));
         },
         [this] { presser->presses.release(PressOutcome::notOpened()); }},
        {"the stand-in's press",
         [&](Coordinator& c) {
             presser->systemPresses.hold();
             return endedEmpty(spawn(c.pressUserSwitcher()));
         },
         [this] { presser->systemPresses.release(PressOutcome::notOpened()); }},
        {"a reveal waiting for the restriction",
         [&](Coordinator& c) {
             visibility->replies.hold();
             return endedEmpty(spawn(c.beginReveal(hidden, RevealPurpose::press)));
         },
         [this] { visibility->replies.release(Result::ok(revealedPlan())); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        coordinator.reset();
        const auto ended = row.begin(collapsed());
        ASSERT_FALSE(ended());

        const std::weak_ptr<Coordinator> held = coordinator;
        coordinator.reset();
        EXPECT_TRUE(held.expired()) << "kept while it waited";
        row.answer();
        executor.runUntilIdle();
        EXPECT_TRUE(ended());
    }
}

TEST_F(Pressing, APressThatNeverEndsIsGivenUpAfterItsLimitSoThatLaterPressesWork) {
    Coordinator& c = collapsed();
    presser->presses.hold();
    auto stuck = press(hidden, 0);
    executor.advanceBy(30s - 1ms);
    EXPECT_FALSE(stuck.isFinished());
    EXPECT_TRUE(Probe::isPressingItem(c));
    take();

    executor.advanceBy(1ms);
    ASSERT_TRUE(stuck.isFinished());
    EXPECT_EQ(*stuck.result(), std::nullopt);
    EXPECT_FALSE(Probe::isPressingItem(c));
    EXPECT_THAT(take(), ElementsAre("log(default) 下の段から押したのが 30 "
                                    "秒で終わらないので、待つのをやめます（com.example.hidden）"));

    // A later answer of the abandoned press changes nothing; the next press runs.
    presser->presses.release(PressOutcome::notOpened());
    executor.runUntilIdle();
    EXPECT_THAT(take(), IsEmpty());
    auto next = press(shown, 0);
    ASSERT_TRUE(next.isFinished());
    EXPECT_EQ(*next.result(), PressOutcome::notFound());
}

// -- isHidden -------------------------------------------------------------------

TEST_F(Pressing, AnApplicationIsHiddenWhenThePlanInForceLeavesItOut) {
    Coordinator& c = collapsed();
    EXPECT_TRUE(c.isHidden(hidden));
    EXPECT_FALSE(c.isHidden(shown));
    EXPECT_TRUE(c.isHidden("com.example.unknown"));
    c.pause();
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    EXPECT_FALSE(c.isHidden(hidden));
}

// -- beginReveal / endReveal ------------------------------------------------------

TEST_F(Pressing, ARevealLetsTheApplicationThroughUntilItsTicketEnds) {
    Coordinator& c = collapsed();
    const Ticket ticket = revealForPress(hidden);
    ASSERT_EQ(ticket, (RevealTicket{1, hidden}));
    EXPECT_EQ(visibility->applied, (std::vector<VisibilityPlan>{revealedPlan()}));
    EXPECT_FALSE(c.isHidden(hidden));
    EXPECT_THAT(logLines(),
                ElementsAre("log(info) 押すために一時的に見せます（com.example.hidden）",
                            "log(default) 制限が効きました（許す 4 個・Apple 以外：app.trayvane.pellacor,"
                            "com.example.hidden,com.example.shown）",
                            "log(info) 一時的に見せました（com.example.hidden・待ち 0 ms）"));
    take();

    c.endReveal(*ticket);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->applied.back(), collapsedPlan());
    EXPECT_TRUE(c.isHidden(hidden));
    EXPECT_EQ(logLines().front(), "log(info) 一時的に見せたのを戻します（com.example.hidden）");
    EXPECT_THAT(PartReads::deadlines(Probe::temporary(c)), IsEmpty());

    // Again: nothing happens, nothing is enforced.
    take();
    const auto calls = visibility->log.callCount();
    c.endReveal(*ticket);
    c.endReveal(RevealTicket{99, hidden});
    executor.runUntilIdle();
    EXPECT_EQ(visibility->log.callCount(), calls);
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Pressing, AnEmptyBundleIdentifierGetsNoTicketAndNoLine) {
    Coordinator& c = collapsed();
    EXPECT_EQ(revealForPress(""), std::nullopt);
    EXPECT_EQ(PartReads::serial(Probe::temporary(c)), 0);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(visibility->log.callCount(), 0u);
}

TEST_F(Pressing, TwoTicketsForOneApplicationKeepItShownUntilBothEnd) {
    Coordinator& c = collapsed();
    const Ticket first = revealForPress(hidden);
    const Ticket second = revealForPress(hidden, RevealPurpose::leaveShown);
    ASSERT_EQ(first, (RevealTicket{1, hidden}));
    ASSERT_EQ(second, (RevealTicket{2, hidden}));

    c.endReveal(*first);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), revealedPlan());
    c.endReveal(*second);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), collapsedPlan());
}

TEST_F(Pressing, ARevealWaitsForThePendingApplyAndChecksThePlanItPutInForce) {
    Coordinator& c = collapsed();
    visibility->replies.hold();
    auto pending = spawn(c.beginReveal(hidden, RevealPurpose::press));
    EXPECT_FALSE(pending.isFinished());
    executor.advanceBy(250ms);
    visibility->replies.release(Result::ok(revealedPlan()));
    executor.runUntilIdle();
    ASSERT_TRUE(pending.isFinished());
    EXPECT_EQ(*pending.result(), (RevealTicket{1, hidden}));
    EXPECT_EQ(logLines().back(), "log(info) 一時的に見せました（com.example.hidden・待ち 250 ms）");
    EXPECT_EQ(revealSleeps, (std::vector<Duration>{15s}));

    // The plan already asked for: the finished apply is joined at once.
    take();
    EXPECT_EQ(revealForPress(hidden), (RevealTicket{2, hidden}));
    EXPECT_EQ(visibility->applied.size(), 1u);

    // While a lift is open the apply is cancelled and the plan is no restriction.
    const Ticket lifted = liftForPress();
    ASSERT_TRUE(lifted.has_value());
    EXPECT_EQ(revealForPress(shown), (RevealTicket{4, shown}));
}

// Why a reveal fails: its line, its ticket ended at once, no ticket.
struct FailureCase {
    const char* name;
    std::function<void(Coordinator&, const RevealTicket& pending)> meanwhile;
    std::optional<VisibilityPlan> answer;
};

class RevealFailure : public Pressing, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RevealFailure, EndsTheTicketAndGivesNone) {
    Coordinator& c = collapsed();
    visibility->replies.hold();
    auto pending = spawn(c.beginReveal(hidden, RevealPurpose::press));
    GetParam().meanwhile(c, RevealTicket{1, hidden});
    executor.runUntilIdle();
    visibility->replies.release(Result::ok(GetParam().answer.value_or(revealedPlan())));
    executor.runUntilIdle();
    ASSERT_TRUE(pending.isFinished());
    EXPECT_EQ(*pending.result(), std::nullopt);
    EXPECT_THAT(logLines(),
                ::testing::Contains("log(default) 一時的に見せられませんでした（com.example.hidden）"));
    EXPECT_THAT(Probe::temporary(c).shown(), IsEmpty());
    EXPECT_THAT(PartReads::deadlines(Probe::temporary(c)), IsEmpty());
    EXPECT_THAT(revealSleeps, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RevealFailure,
    ::testing::Values(
        FailureCase{"planLacksTheApplication", [](Coordinator&, const RevealTicket&) {},
                    VisibilityPlan::allow({"app.trayvane.pellacor", "com.apple.Music", "com.example.shown"})},
        FailureCase{"ticketEndedMeanwhile",
                    [](Coordinator& c, const RevealTicket& ticket) { c.endReveal(ticket); }, std::nullopt},
        FailureCase{"shutDownMeanwhile", [](Coordinator& c, const RevealTicket&) { c.shutdown(); },
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pressing, ARevealOfAnOverflowedApplicationTakesTheShownOnesIntoTheOverflowWhileItLasts) {
    Coordinator& c = collapsed();
    // Overflowed while the user had it shown, then moved to hidden.
    setSection(hidden, Section::shown);
    givenOverflow(hidden);
    setSection(hidden, Section::hidden);
    const Ticket ticket = revealForPress(hidden);
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(visibility->currentPlan(),
              VisibilityPlan::allow({"app.trayvane.pellacor", "com.apple.Music", hidden}));

    c.endReveal(*ticket);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), collapsedPlan());
}

// The presser asks to show, for a press, an application the bar already lets
// show only when the bar did not draw its item for want of room: while it is
// shown for the press the others leave the bar, revealed or revealed all. A
// reveal to leave it shown, or of an application another reveal shows
// already, moves nothing.
TEST_F(Pressing, ARevealForAPressOfAnApplicationTheBarLetsShowMakesRoomForIt) {
    Coordinator& c = collapsed();
    const auto roomFor = [](const char* app) {
        return VisibilityPlan::allow({"app.trayvane.pellacor", "com.apple.Music", app});
    };
    c.reveal(false);
    executor.runUntilIdle();
    ASSERT_EQ(visibility->currentPlan(), revealedPlan());
    take();

    const Ticket ticket = revealForPress(hidden);
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(visibility->currentPlan(), roomFor(hidden));
    EXPECT_THAT(
        logLines(),
        ::testing::IsSupersetOf(
            {"log(info) 押すために一時的に見せます（com.example.hidden）",
             "log(info) メニューバーに置く場所が無いので、ほかのアプリを一時的にどかします（com.example."
             "hidden）",
             "log(info) 一時的に見せました（com.example.hidden・待ち 0 ms）"}));
    const Ticket again = revealForPress(hidden);
    const Ticket left = revealForPress(shown, RevealPurpose::leaveShown);
    EXPECT_EQ(visibility->currentPlan(),
              VisibilityPlan::allow({"app.trayvane.pellacor", "com.apple.Music", hidden, shown}))
        << "the room stays while its reveal lasts";
    c.endReveal(*ticket);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), revealedPlan()) << "the others are back";
    c.endReveal(*again);
    c.endReveal(*left);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), revealedPlan());

    // Revealing everything restricts nothing, but room is made the same way.
    c.reveal(true);
    executor.runUntilIdle();
    ASSERT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    const Ticket everything = revealForPress(shown);
    ASSERT_TRUE(everything.has_value());
    EXPECT_EQ(visibility->currentPlan(), roomFor(shown));
    c.endReveal(*everything);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    EXPECT_THAT(Probe::temporary(c).shown(), IsEmpty());
}

// While the person has paused, everything shows, as when revealing
// everything, and a press of an item the bar did not draw gets room the same
// way for as long as its reveal lasts; the pause stays as it was.
TEST_F(Pressing, PausedByThePersonARevealForAPressMakesRoomAndTheBarIsWholeAgainAfterIt) {
    Coordinator& c = collapsed();
    c.pause();
    executor.runUntilIdle();
    ASSERT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    take();

    const Ticket ticket = revealForPress(hidden);
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(visibility->currentPlan(),
              VisibilityPlan::allow({"app.trayvane.pellacor", "com.apple.Music", hidden}));
    EXPECT_THAT(logLines(),
                ::testing::Contains("log(info) メニューバーに置く場所が無いので、ほかのアプリを一時的にどか"
                                    "します（com.example.hidden）"));
    EXPECT_EQ(c.effectiveState(), State::paused);
    EXPECT_EQ(c.noRoomForPress(), std::nullopt);

    // A reveal that leaves an application shown needs no room: nothing changes.
    const Ticket left = revealForPress(shown, RevealPurpose::leaveShown);
    ASSERT_TRUE(left.has_value());
    c.endReveal(*ticket);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    c.endReveal(*left);
    executor.runUntilIdle();
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(c.currentPauseReason(), PauseReason::manual());
    EXPECT_THAT(events, ::testing::Not(::testing::Contains(::testing::StartsWith("state("))));
}

// The restriction that would make the room does not take: the reveal fails
// and says why, the pause stays the person's, and nothing asks again.
TEST_F(Pressing, PausedByThePersonARoomTheRestrictionDoesNotMakeFailsTheRevealAndIsNotAskedAgain) {
    Coordinator& c = collapsed();
    c.pause();
    executor.runUntilIdle();
    visibility->applied.clear();
    visibility->replies.immediate(Result::timeout());

    EXPECT_EQ(revealForPress(hidden), std::nullopt);
    EXPECT_EQ(visibility->applied.size(), 1u);
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    EXPECT_EQ(c.noRoomForPress(), NoRoom{});
    EXPECT_THAT(logLines(),
                ::testing::Contains("log(default) 一時的に見せられませんでした（com.example.hidden）"));
    EXPECT_THAT(Probe::temporary(c).shown(), IsEmpty());
    EXPECT_EQ(c.baseState(), State::paused);
    EXPECT_EQ(c.currentPauseReason(), PauseReason::manual());
    executor.advanceBy(20s);
    EXPECT_EQ(visibility->applied.size(), 1u);
}

// A pause for a warning or a precaution keeps the bar whole: no room is made,
// the reveal is refused at once, and the press learns why.
class PausedKeepingTheBarWhole : public Pressing, public ::testing::WithParamInterface<PauseReason> {};

TEST_P(PausedKeepingTheBarWhole, RefusesARevealThatNeedsRoomAndSaysWhy) {
    startProfile = makeProfile({{AppKey(shown), Section::shown}, {AppKey(hidden), Section::hidden}});
    apps->running = {shown, hidden, "com.apple.Music"};
    reader->items = {item(selfID)};
    Coordinator& c = givenPaused(GetParam());
    visibility->applied.clear();
    take();

    EXPECT_EQ(revealForPress(hidden), std::nullopt);
    EXPECT_THAT(visibility->applied, IsEmpty());
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    EXPECT_EQ(c.noRoomForPress(), NoRoom{GetParam()});
    EXPECT_THAT(logLines(), ElementsAre("log(default) 一時停止（" + toString(GetParam()) +
                                        "）のあいだはほかのアプリをどかさないので、場所を空けられません（com."
                                        "example.hidden）"));
    EXPECT_EQ(PartReads::serial(Probe::temporary(c)), 0);

    // What needs no room is shown as ever.
    EXPECT_TRUE(revealForPress(shown, RevealPurpose::leaveShown).has_value());
    EXPECT_THAT(visibility->applied, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Reasons, PausedKeepingTheBarWhole,
                         ::testing::Values(PauseReason::optionKeyAtLaunch(), PauseReason::osVersionChanged(),
                                           PauseReason::controlRemoved(),
                                           PauseReason::healthProblems({system::HealthProblem::noItems})),
                         [](const auto& info) {
                             return std::string(info.param.kind() == PauseReason::Kind::healthProblems
                                                    ? "healthProblems"
                                                    : toString(info.param));
                         });

// The press tells why its item got no room until the next press begins, and
// not when its menu opened all the same.
TEST_F(Pressing, APanelPressKeepsWhyItsItemGotNoRoomUntilTheNextPress) {
    startProfile = makeProfile({{AppKey(shown), Section::shown}, {AppKey(hidden), Section::hidden}});
    apps->running = {shown, hidden, "com.apple.Music"};
    reader->items = {item(selfID)};
    Coordinator& c = givenPaused(PauseReason::osVersionChanged());
    const NoRoom why{PauseReason::osVersionChanged()};

    presser->presses.hold();
    auto refused = press(hidden, 0, PressSource::search);
    EXPECT_EQ(revealForPress(hidden), std::nullopt);
    presser->presses.release(PressOutcome::notOpened());
    executor.runUntilIdle();
    ASSERT_TRUE(refused.isFinished());
    EXPECT_EQ(*refused.result(), PressOutcome::notOpened());
    EXPECT_EQ(c.noRoomForPress(), why);

    presser->presses.hold();
    auto next = press(shown, 0, PressSource::search);
    EXPECT_EQ(c.noRoomForPress(), std::nullopt) << "forgotten when the next press begins";
    EXPECT_EQ(revealForPress(shown), std::nullopt);
    EXPECT_EQ(c.noRoomForPress(), why);
    presser->presses.release(PressOutcome::opened(core::PressMethod::hiddenPress));
    executor.runUntilIdle();
    ASSERT_TRUE(next.isFinished());
    EXPECT_EQ(c.noRoomForPress(), std::nullopt) << "its menu opened some other way";
}

// -- Deadlines --------------------------------------------------------------------

struct DeadlineCase {
    const char* name;
    std::optional<RevealPurpose> purpose; // nothing: a lift
    Duration limit;
    const char* line;
};

class RevealDeadline : public Pressing, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(RevealDeadline, EndsTheTicketThroughTheRevealSleepAlone) {
    const auto& param = GetParam();
    Coordinator& c = collapsed();
    sleeps.clear();
    const Ticket ticket = param.purpose ? revealForPress(hidden, *param.purpose) : liftForPress();
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(revealSleeps, (std::vector<Duration>{param.limit}));
    EXPECT_THAT(sleeps, ::testing::Not(::testing::Contains(param.limit)));
    EXPECT_NE(visibility->currentPlan(), collapsedPlan());

    executor.advanceBy(param.limit - 1ms);
    EXPECT_EQ(PartReads::deadlines(Probe::temporary(c)), (std::set<int>{ticket->id}));
    take();
    executor.advanceBy(1ms);
    EXPECT_THAT(PartReads::deadlines(Probe::temporary(c)), IsEmpty());
    EXPECT_THAT(Probe::temporary(c).shown(), IsEmpty());
    EXPECT_THAT(Probe::temporary(c).lifts(), IsEmpty());
    EXPECT_EQ(visibility->currentPlan(), collapsedPlan());
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], param.line);

    // The presser's own end afterwards does nothing.
    take();
    c.endReveal(*ticket);
    EXPECT_THAT(take(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RevealDeadline,
    ::testing::Values(DeadlineCase{"press", RevealPurpose::press, 15s,
                                   "log(default) 一時的に見せたのを、15 秒で戻します（com.example.hidden）"},
                      DeadlineCase{"leaveShown", RevealPurpose::leaveShown, 100s,
                                   "log(default) 一時的に見せたのを、100 秒で戻します（com.example.hidden）"},
                      DeadlineCase{"lift", std::nullopt, 40s,
                                   "log(default) 一時的に外した制限を、40 秒で戻します"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pressing, AnEndedTicketCancelsItsDeadline) {
    // A bar that has recorded the control item: no order request waits for it.
    reorderer->table = {{"status:" + std::string(selfID) + "::Item-0", 100}};
    Coordinator& c = collapsed();
    const Ticket ticket = revealForPress(hidden);
    c.endReveal(*ticket);
    executor.runUntilIdle();
    take();
    executor.advanceBy(20s);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(revealSleeps, (std::vector<Duration>{15s}));
}

// -- beginLift ----------------------------------------------------------------------

TEST_F(Pressing, ALiftRemovesTheRestrictionUntilItsTicketEnds) {
    Coordinator& c = collapsed();
    const Ticket revealed = revealForPress(hidden);
    take();
    const Ticket lifted = liftForPress();
    // Reveals and lifts share the serial numbers.
    ASSERT_EQ(lifted, (RevealTicket{2, ""}));
    EXPECT_EQ(visibility->currentPlan(), VisibilityPlan::noRestriction());
    EXPECT_FALSE(c.isHidden(hidden));
    EXPECT_EQ(logLines().front(), "log(info) 本物を押すために、一時的に制限を外します");

    take();
    c.endReveal(*lifted);
    executor.runUntilIdle();
    EXPECT_EQ(logLines().front(), "log(info) 一時的に外した制限を戻します");
    EXPECT_EQ(visibility->currentPlan(), revealedPlan());

    c.shutdown();
    take();
    EXPECT_EQ(liftForPress(), std::nullopt);
    EXPECT_EQ(revealForPress(hidden), std::nullopt);
    EXPECT_THAT(take(), IsEmpty());
}

// -- pressableItems ------------------------------------------------------------------

TEST_F(Pressing, PressableItemsAddRememberedItemsAndPlaceholdersInTheProfileOrder) {
    const std::string table = "com.example.table";
    startProfile = makeProfile({{AppKey(shown), Section::shown},
                                {AppKey(hidden), Section::hidden},
                                {AppKey(table), Section::hidden},
                                {AppKey("com.example.quit"), Section::hidden}});
    startProfile.order = {AppKey(table), AppKey(hidden), AppKey(shown)};
    apps->running = {shown, hidden, table};
    reader->items = {item(shown, 0), item(hidden, 0), item(hidden, 1)};
    Coordinator& c = givenCollapsed();
    // The hidden application's items are missing from the next read: remembered.
    reader->items = {item(shown, 0), item("com.example.new", 0)};
    c.refreshItems();
    executor.runUntilIdle();

    std::vector<std::string> listed;
    for (const auto& snapshot : c.pressableItems()) {
        listed.push_back(snapshot.description());
    }
    // The table's application that never showed gets a placeholder; the one that
    // does not run, none.
    EXPECT_THAT(listed, ElementsAre(item(table, 0).description(), item(hidden, 0).description(),
                                    item(hidden, 1).description(), item(shown, 0).description(),
                                    item("com.example.new", 0).description()));
    EXPECT_EQ(c.pressableItems().front().ownerPID(), 0);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
