#include "Concurrency/WhileAlive.h"

#include "Concurrency/ManualExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskHandle.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace std::chrono_literals;
using namespace pellacor::concurrency;

namespace {

// An owner whose tasks hold it weakly, as the coordinator's do: asked for a
// value, it answers after a wait, from its own state if it is still there.
class Counter : public std::enable_shared_from_this<Counter> {
public:
    explicit Counter(int value) : value_(value) {}

    Task<int> valueLater(Duration wait) { return valueLaterBody(weak_from_this(), wait); }
    Task<void> bumpLater(Duration wait) { return bumpLaterBody(weak_from_this(), wait); }

    void add(int amount) { value_ += amount; }
    int value() const { return value_; }

private:
    static Task<int> valueLaterBody(std::weak_ptr<Counter> weak, Duration wait) {
        co_await sleep(wait);
        const auto self = weak.lock();
        co_return self ? self->value_ : -1;
    }
    static Task<void> bumpLaterBody(std::weak_ptr<Counter> weak, Duration wait) {
        co_await sleep(wait);
        if (const auto self = weak.lock()) {
            ++self->value_;
        }
    }

    int value_;
};

// The caller's side: a task that holds the counter weakly and awaits one of its tasks.
Task<void> askFor(std::weak_ptr<Counter> weak, int* calls, std::optional<int>* answer) {
    auto ask = [calls](Counter& counter) {
        ++*calls;
        return counter.valueLater(1s);
    };
    auto value = co_await awaitWhileAlive(std::move(weak), std::move(ask));
    *answer = value;
}

Task<void> bumpThrough(std::weak_ptr<Counter> weak, std::optional<bool>* ran) {
    auto bump = [](Counter& counter) { return counter.bumpLater(1s); };
    auto done = co_await awaitWhileAlive(std::move(weak), bump);
    *ran = done;
}

TEST(WhileAliveTest, ACallbackActsWhileItsObjectLivesAndNeverKeepsItAlive) {
    auto counter = std::make_shared<Counter>(1);
    const std::weak_ptr<Counter> weak = counter;
    std::vector<std::string> seen;
    const auto add = whileAlive(weak, [&seen](Counter& c, int amount, const std::string& why) {
        c.add(amount);
        seen.push_back(why);
    });
    add(2, "first");
    EXPECT_EQ(counter->value(), 3);
    counter.reset();
    EXPECT_TRUE(weak.expired()) << "the callback does not hold it";
    add(5, "after");
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
}

TEST(WhileAliveTest, AwaitingGivesTheTasksValueWithoutHoldingTheObject) {
    ManualExecutor executor;
    auto counter = std::make_shared<Counter>(7);
    int calls = 0;
    std::optional<int> answer;
    auto asking = spawn(executor, askFor(counter, &calls, &answer));
    executor.advanceBy(500ms);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(counter.use_count(), 1) << "nothing holds it while the task waits";
    counter->add(1);
    executor.advanceBy(500ms);
    EXPECT_TRUE(asking.isFinished());
    EXPECT_EQ(answer, std::optional(8)) << "the value as the task found it at its end";
}

TEST(WhileAliveTest, AnObjectGoneDuringTheAwaitEndsItAsTheTaskDecides) {
    ManualExecutor executor;
    auto counter = std::make_shared<Counter>(7);
    const std::weak_ptr<Counter> weak = counter;
    int calls = 0;
    std::optional<int> answer;
    auto asking = spawn(executor, askFor(weak, &calls, &answer));
    executor.advanceBy(500ms);
    counter.reset();
    EXPECT_TRUE(weak.expired()) << "released at once, while the task still waits";
    executor.advanceBy(500ms);
    EXPECT_TRUE(asking.isFinished());
    EXPECT_EQ(answer, std::optional(-1));
}

TEST(WhileAliveTest, AnObjectGoneBeforehandStartsNothing) {
    ManualExecutor executor;
    std::weak_ptr<Counter> weak;
    {
        auto counter = std::make_shared<Counter>(7);
        weak = counter;
    }
    int calls = 0;
    std::optional<int> answer = 0;
    auto asking = spawn(executor, askFor(weak, &calls, &answer));
    executor.runUntilIdle();
    EXPECT_TRUE(asking.isFinished());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(executor.pendingTimerCount(), 0U);

    std::optional<bool> ran;
    auto bumping = spawn(executor, bumpThrough(weak, &ran));
    executor.runUntilIdle();
    EXPECT_EQ(ran, std::optional(false));
}

TEST(WhileAliveTest, ATaskWithoutAValueTellsThatItRan) {
    ManualExecutor executor;
    auto counter = std::make_shared<Counter>(1);
    std::optional<bool> ran;
    auto bumping = spawn(executor, bumpThrough(counter, &ran));
    executor.advanceBy(1s);
    EXPECT_EQ(ran, std::optional(true));
    EXPECT_EQ(counter->value(), 2);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
