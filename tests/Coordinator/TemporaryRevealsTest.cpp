/*
 * Tests the registry of temporary reveals. Reveal tickets and lift tickets draw their ids from one
 * shared counter, and each ticket can be ended once. A reveal asked for with `true` makes the
 * registry report making room until that ticket ends or the room is forgotten. Deadlines set
 * through `endAfter` end a still-open ticket by calling the revealer, which here calls back into
 * the reveals and records every id it was handed.
 */
#include "Trayvane/Coordinator/TemporaryReveals.h"

#include "Concurrency/ManualExecutor.h"
#include "Support/PartReads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using coordinator::PartReads;
using coordinator::TemporaryReveals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a deadline ends its ticket through: ends it on the reveals, as the
// coordinator does, and notes every ticket it was given.
class EndingRevealer final : public system::PressRevealing {
public:
    // The fixture declares `reveals` before `revealer`, so the registry already exists when this
    // pointer is taken and is destroyed after the revealer.
    explicit EndingRevealer(TemporaryReveals& reveals) : reveals(&reveals) {}

    bool isHidden(const std::string& /*bundleID*/) override { return true; }
    // Never issues a ticket; the tests take tickets straight from the reveals, so only `endReveal`
    // is exercised.
    concurrency::Task<std::optional<system::RevealTicket>>
    beginReveal(std::string /*bundleID*/, system::RevealPurpose /*purpose*/) override {
        co_return std::nullopt;
    }
    concurrency::Task<std::optional<system::RevealTicket>> beginLift() override { co_return std::nullopt; }
    // The id is recorded before the ticket is ended on the reveals, so `ended` keeps the order in
    // which deadlines fired.
    void endReveal(const system::RevealTicket& ticket) override {
        ended.push_back(ticket.id);
        reveals->end(ticket);
    }

    TemporaryReveals* reveals;
    std::vector<int> ended;
};

class TemporaryRevealsTest : public ::testing::Test {
protected:
    concurrency::ManualExecutor executor;
    std::shared_ptr<TemporaryReveals> reveals =
        TemporaryReveals::create(executor, concurrency::defaultSleep());
    std::shared_ptr<EndingRevealer> revealer = std::make_shared<EndingRevealer>(*reveals);

    void SetUp() override { reveals->setRevealer(revealer); }
};

TEST_F(TemporaryRevealsTest, TicketsShareOneSerialAndEachEndsOnce) {
    const auto first = reveals->reveal("com.example.a", false);
    const auto lift = reveals->lift();
    const auto second = reveals->reveal("com.example.a", true);
    // Numbering starts at 1 and runs through reveals and lifts alike: 1 for the reveal, 2 for the
    // lift, 3 for the second reveal.
    EXPECT_EQ(first.id, 1);
    // A lift carries its number but no bundle id.
    EXPECT_EQ(lift, (system::RevealTicket{2, {}}));
    EXPECT_EQ(second.id, 3);
    EXPECT_TRUE(reveals->isShown(core::AppKey("com.example.a")));
    EXPECT_FALSE(reveals->isShown(core::AppKey("com.example.b")));
    EXPECT_TRUE(reveals->makesRoom());

    // `end` returns true only for a ticket that is still open.
    EXPECT_TRUE(reveals->end(second));
    EXPECT_FALSE(reveals->end(second)) << "ended already: nothing to undo";
    EXPECT_FALSE(reveals->makesRoom()) << "the one that made room has ended";
    // Being shown is tracked per app across tickets, so `a` stays shown while ticket 1 is open.
    EXPECT_TRUE(reveals->isShown(core::AppKey("com.example.a"))) << "the first still shows it";
    EXPECT_TRUE(reveals->end(lift));
    EXPECT_THAT(reveals->lifts(), IsEmpty());
    EXPECT_TRUE(reveals->end(first));
    EXPECT_TRUE(reveals->isEmpty());
    // An id that was never issued is refused even though its bundle id is known.
    EXPECT_FALSE(reveals->end(system::RevealTicket{9, "com.example.a"})) << "never issued";
    // After all three tickets have ended, the counter continues at 4 rather than reusing a freed
    // number.
    EXPECT_EQ(reveals->lift().id, 4) << "no number is given twice";
}

TEST_F(TemporaryRevealsTest, ForgettingRoomKeepsTheReveals) {
    const auto ticket = reveals->reveal("com.example.a", true);
    // This clears only the room flag; the ticket stays open and can still be ended.
    reveals->forgetRoom();
    EXPECT_FALSE(reveals->makesRoom());
    EXPECT_EQ(reveals->shown().size(), 1U);
    EXPECT_TRUE(reveals->end(ticket));
}

// A ticket left open is ended by its deadline, through the revealer, at its
// limit and not before; one ended before its deadline is not ended again.
TEST_F(TemporaryRevealsTest, ADeadlineEndsOnlyTheTicketLeftOpenAtItsLimit) {
    const auto left = reveals->reveal("com.example.a", false);
    const auto ended = reveals->reveal("com.example.b", false);
    const auto lift = reveals->lift();
    reveals->endAfter(left, 15s);
    reveals->endAfter(ended, 15s);
    reveals->endAfter(lift, 40s);
    EXPECT_EQ(PartReads::deadlines(*reveals), (std::set<int>{1, 2, 3}));

    executor.advanceBy(5s);
    // Ending the ticket early, at 5 s, removes its deadline, so that deadline never reaches the
    // revealer.
    EXPECT_TRUE(reveals->end(ended));
    EXPECT_EQ(PartReads::deadlines(*reveals), (std::set<int>{1, 3})) << "its deadline goes with it";
    // Ticket 1's deadline falls 15 s after it was set. At 15 s minus 1 ms nothing has fired yet,
    // and the last millisecond ends it.
    executor.advanceBy(10s - 1ms);
    EXPECT_THAT(revealer->ended, IsEmpty());
    executor.advanceBy(1ms);
    EXPECT_THAT(revealer->ended, ElementsAre(left.id));
    EXPECT_EQ(reveals->shown().size(), 0U);
    // At 40 s the lift's deadline fires and ends the last open ticket.
    executor.advanceBy(25s);
    EXPECT_THAT(revealer->ended, ElementsAre(left.id, lift.id));
    EXPECT_TRUE(reveals->isEmpty());
    EXPECT_THAT(PartReads::deadlines(*reveals), IsEmpty());
}

TEST_F(TemporaryRevealsTest, ClearingForgetsEveryTicketAndNoDeadlineFiresAfterIt) {
    reveals->endAfter(reveals->reveal("com.example.a", true), 15s);
    reveals->endAfter(reveals->lift(), 40s);
    // Clearing drops the tickets, the room flag and every pending deadline, so a minute later the
    // revealer has received nothing.
    reveals->clear();
    EXPECT_TRUE(reveals->isEmpty());
    EXPECT_FALSE(reveals->makesRoom());
    EXPECT_THAT(PartReads::deadlines(*reveals), IsEmpty());
    executor.advanceBy(1min);
    EXPECT_THAT(revealer->ended, IsEmpty());
}

// The deadline holds neither the reveals nor the revealer: with either gone,
// it does nothing.
TEST_F(TemporaryRevealsTest, ADeadlineDoesNothingOnceTheRevealerIsGone) {
    reveals->endAfter(reveals->reveal("com.example.a", false), 15s);
    std::weak_ptr<EndingRevealer> gone = revealer;
    // With the revealer released, the deadline has nothing to end the ticket through, so the app
    // is still shown after its 15 s.
    revealer.reset();
    EXPECT_TRUE(gone.expired());
    executor.advanceBy(1min);
    EXPECT_EQ(reveals->shown().size(), 1U);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
