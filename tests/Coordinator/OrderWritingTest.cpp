#include "Trayvane/Coordinator/OrderWriting.h"

#include "Concurrency/ManualExecutor.h"
#include "Support/PartReads.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using coordinator::OrderOutcome;
using coordinator::OrderWriting;
using coordinator::PartReads;

// What a placement runs: counts the placements, and notes the requests
// made again.
class CountingPlacer final : public OrderWriting::Placer {
public:
    concurrency::Task<OrderOutcome> placeMissingShown() override { return place(&placements); }
    concurrency::Task<OrderOutcome> applyOrder(bool reordered) override {
        requests.push_back(reordered);
        return place(&placements);
    }

    int placements = 0;
    std::vector<bool> requests;

private:
    static concurrency::Task<OrderOutcome> place(int* placements) {
        ++*placements;
        co_return OrderOutcome::unchanged();
    }
};

class OrderWritingTest : public ::testing::Test {
protected:
    concurrency::ManualExecutor executor;
    std::shared_ptr<CountingPlacer> placer = std::make_shared<CountingPlacer>();
    std::shared_ptr<OrderWriting> writing = OrderWriting::create(executor, concurrency::defaultSleep());
};

TEST_F(OrderWritingTest, RequestsThatWaitForARunAreMergedAndThenWaitForAWritableState) {
    EXPECT_TRUE(writing->beginRun(false));
    EXPECT_FALSE(writing->beginRun(false)) << "one run at a time";
    EXPECT_FALSE(writing->beginRun(true));
    EXPECT_EQ(writing->takePending(), std::optional(true)) << "a reorder if any of them was";
    EXPECT_FALSE(writing->hasPending());

    EXPECT_FALSE(writing->beginRun(false));
    writing->defer(true);
    writing->endRun();
    EXPECT_FALSE(writing->isRunning());
    EXPECT_FALSE(writing->hasPending());
    EXPECT_EQ(writing->takeDeferred(), std::optional(true)) << "the left-over request merged in";
    EXPECT_EQ(writing->takeDeferred(), std::nullopt);
}

// What a waiting step of the placement is answered: the outcome, or
// "broken" when nothing will answer it any more.
concurrency::Task<std::string> answerOf(concurrency::Future<OrderOutcome> future) {
    auto outcome = co_await std::move(future);
    co_return outcome ? toString(*outcome) : "broken";
}

// The stand-in's placement writes through the one run: a step begins a run
// only when none is under way, and otherwise waits for it; a newer step
// takes the place of an older one, and the run's end lets go of one it did
// not carry out, so that no step waits for ever.
TEST_F(OrderWritingTest, AStepOfThePlacementWaitsForTheRunUnderWay) {
    EXPECT_TRUE(writing->beginRunToPlace());
    EXPECT_FALSE(writing->beginRunToPlace()) << "one run at a time";
    EXPECT_FALSE(writing->beginRun(true)) << "an order waits for it too";
    EXPECT_EQ(writing->takePending(), std::optional(true));

    auto older = concurrency::spawn(executor, answerOf(writing->waitToPlace()));
    auto newer = concurrency::spawn(executor, answerOf(writing->waitToPlace()));
    auto taken = writing->takePlacement();
    ASSERT_TRUE(taken);
    EXPECT_EQ(writing->takePlacement(), std::nullopt) << "one step waits at a time";
    taken->setValue(OrderOutcome::written(1));
    auto left = concurrency::spawn(executor, answerOf(writing->waitToPlace()));
    writing->endRun();
    EXPECT_FALSE(writing->isRunning());
    executor.runUntilIdle();
    EXPECT_EQ(older.result(), "broken") << "replaced by the newer step";
    EXPECT_EQ(newer.result(), "written(1)");
    EXPECT_EQ(left.result(), "broken") << "the run ended without it";
    EXPECT_TRUE(writing->beginRunToPlace()) << "the next step begins a run of its own";
}

// Requests refused before the bar recorded the control item's key are made
// again once, as one, when the first of them said the bar has had its time.
TEST_F(OrderWritingTest, RequestsThatWaitForTheControlKeyAreMergedAndMadeAgainOnce) {
    writing->setPlacer(placer);
    writing->waitForControlKey(false, 8s);
    executor.advanceBy(3s);
    writing->waitForControlKey(true, 5s);
    writing->waitForControlKey(false, 5s);
    EXPECT_EQ(PartReads::waitingForControlKey(*writing), std::optional(true));
    executor.advanceBy(5s - 1ms);
    EXPECT_TRUE(placer->requests.empty()) << "not before the bar has had its time";
    executor.advanceBy(1ms);
    EXPECT_EQ(placer->requests, std::vector<bool>{true}) << "a reorder if any of them was";
    EXPECT_EQ(PartReads::waitingForControlKey(*writing), std::nullopt);
    executor.advanceBy(1min);
    EXPECT_EQ(placer->requests.size(), 1U);
}

// The fault of a table without a single control key is said once until a
// plan is made again.
TEST_F(OrderWritingTest, ARefusedPlanIsNewOnlyAfterAPlanWasMade) {
    EXPECT_TRUE(writing->noteRefusal());
    EXPECT_FALSE(writing->noteRefusal());
    writing->planMade();
    EXPECT_TRUE(writing->noteRefusal());
}

TEST_F(OrderWritingTest, APlacementIsReplacedByANewerOneAndLetsGoOfItselfOnceOver) {
    writing->setPlacer(placer);
    writing->schedulePlacement(2s);
    const auto first = writing->placementTask().generation();
    executor.advanceBy(1s);
    writing->schedulePlacement(2s);
    executor.advanceBy(1500ms);
    EXPECT_EQ(placer->placements, 0) << "the first one was replaced before its time";
    executor.advanceBy(500ms);
    EXPECT_EQ(placer->placements, 1);
    EXPECT_EQ(writing->placementTask().generation(), first + 1);
    EXPECT_FALSE(writing->placementTask().holdsTask());
}

TEST_F(OrderWritingTest, APlacementHoldsNeitherItsPlacerNorTheWriting) {
    writing->setPlacer(placer);
    writing->schedulePlacement(2s);
    const std::weak_ptr<CountingPlacer> heldPlacer = placer;
    placer.reset();
    EXPECT_TRUE(heldPlacer.expired());
    executor.advanceBy(2s);
    EXPECT_FALSE(writing->placementTask().holdsTask()) << "over, with nothing to place";

    placer = std::make_shared<CountingPlacer>();
    writing->setPlacer(placer);
    writing->schedulePlacement(2s);
    const auto task = writing->placementTask().handle();
    const std::weak_ptr<OrderWriting> heldWriting = writing;
    writing.reset();
    EXPECT_TRUE(heldWriting.expired());
    executor.advanceBy(2s);
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(placer->placements, 0);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
