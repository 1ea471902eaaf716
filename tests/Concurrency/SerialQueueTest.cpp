#include "Concurrency/SerialQueue.h"

#include "Concurrency/ManualExecutor.h"
#include "Concurrency/OffMain.h"
#include "Concurrency/TaskHandle.h"
#include "Support/Eventually.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::concurrency;
using pellacor::testing::eventually;

namespace {

std::string currentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Threads of this process with the given name.
std::size_t threadsNamed(const std::string& name) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            ++count;
        }
    }
    return count;
}

TEST(SerialQueueTest, ThreadNamesKeepTheEndOfLongLabels) {
    struct Case {
        std::string label;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"short", "short"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"app.trayvane.pellacor.item-reader", "cor.item-reader"},
        {"app.trayvane.pellacor.item-reader-owner", "em-reader-owner"},
        {"app.trayvane.pellacor.watchdog", "llacor.watchdog"},
        // "ö" is two bytes; a cut through it moves past the whole character.
        {"prefix.ölabel-12345678", "label-12345678"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialQueue::threadName(c.label), c.name) << c.label;
        EXPECT_LE(SerialQueue::threadName(c.label).size(), 15U);
    }
}

struct Step {
    std::thread::id thread;
    std::string threadName;
    int value;
};
using Steps = std::shared_ptr<std::vector<Step>>;

Step here(int value) {
    return Step{std::this_thread::get_id(), currentThreadName(), value};
}

Task<int> offMainAndBack(SerialQueue* queue, Steps steps) {
    for (int i = 0; i < 3; ++i) {
        auto offMain = co_await queue->run([i] { return here(i); });
        steps->push_back(offMain);
        steps->push_back(here(-1)); // where the task resumed
    }
    co_await queue->run([] {});
    co_return static_cast<int>(steps->size());
}

TEST(SerialQueueTest, RunsWorkOffMainOnItsNamedThreadAndResumesOnTheExecutor) {
    ManualExecutor executor;
    SerialQueue queue("app.trayvane.pellacor.item-reader");
    auto steps = std::make_shared<std::vector<Step>>();
    auto task = spawn(executor, offMainAndBack(&queue, steps));
    ASSERT_TRUE(executor.runUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(task.result(), 6);

    const auto mainThread = std::this_thread::get_id();
    ASSERT_EQ(steps->size(), 6U);
    for (std::size_t i = 0; i < steps->size(); i += 2) {
        const Step& offMain = (*steps)[i];
        const Step& resumed = (*steps)[i + 1];
        EXPECT_EQ(offMain.value, static_cast<int>(i / 2));
        EXPECT_NE(offMain.thread, mainThread);
        EXPECT_EQ(offMain.thread, (*steps)[0].thread) << "one worker thread";
        EXPECT_EQ(offMain.threadName, "cor.item-reader");
        EXPECT_EQ(resumed.thread, mainThread);
    }
}

TEST(SerialQueueTest, StartsItsThreadOnFirstUseRunsInOrderAndDrainsOnDestruction) {
    std::vector<int> order;
    std::mutex mutex;
    {
        SerialQueue queue("lazy-order");
        EXPECT_EQ(threadsNamed("lazy-order"), 0U);
        std::atomic<bool> release{false};
        queue.async([&] {
            while (!release.load()) {
                std::this_thread::yield();
            }
        });
        EXPECT_EQ(threadsNamed("lazy-order"), 1U);
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
            });
        }
        release = true;
    }
    ASSERT_EQ(order.size(), 100U);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

Task<void> runInline(std::function<void()> job) {
    job();
    co_return;
}

Task<std::vector<int>> throughRunner(OffMain runner, std::shared_ptr<std::vector<int>> order) {
    std::vector<int> values;
    for (int i = 0; i < 3; ++i) {
        auto work = [order, i] {
            order->push_back(i);
            return i * 10;
        };
        auto value = co_await offMain(runner, std::move(work));
        values.push_back(value);
    }
    auto last = [order] { order->push_back(99); };
    co_await offMain(runner, std::move(last));
    co_return values;
}

TEST(SerialQueueTest, OffMainRunsEachCallThroughItsRunnerAndGivesItsValueBack) {
    ManualExecutor executor;
    auto order = std::make_shared<std::vector<int>>();
    // The program's runner: the calls go to the queue it was given.
    auto queue = std::make_shared<SerialQueue>("off-main");
    auto task = spawn(executor, throughRunner(offMainOn(queue), order));
    ASSERT_TRUE(executor.runUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(task.result(), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 99}));
    EXPECT_EQ(threadsNamed("off-main"), 1U);

    // A test's runner: the calls run inline on the executor.
    order->clear();
    OffMain inlineRunner = [](std::function<void()> job) { return runInline(std::move(job)); };
    auto inlineTask = spawn(executor, throughRunner(inlineRunner, order));
    executor.runUntilIdle();
    EXPECT_EQ(inlineTask.result(), (std::vector<int>{0, 10, 20}));
}

TEST(SerialQueueTest, RunQueuesItsJobAtOnceWhetherOrNotTheTaskIsAwaited) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue("eager");
        Task<void> unawaited = queue.run([&ran] { ++ran; });
        auto value = queue.run([&ran] { return ++ran; });
    }
    EXPECT_EQ(ran.load(), 2) << "both ran before the queue was gone";
}

// A job that waits, on its queue's thread, until the test opens it: a call
// that hangs for as long as the test wants.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        wake_.notify_all();
    }
    bool isEntered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    bool isLeft() {
        std::lock_guard lock(mutex_);
        return left_;
    }
    // What the job does: waits for the gate, then gives the thread it ran on.
    std::thread::id pass() {
        std::unique_lock lock(mutex_);
        entered_ = true;
        wake_.wait(lock, [this] { return open_; });
        left_ = true;
        return std::this_thread::get_id();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
    bool entered_ = false;
    bool left_ = false;
};

Task<std::optional<std::thread::id>> throughGate(SerialQueue* queue, std::shared_ptr<Gate> gate) {
    auto job = [gate] { return gate->pass(); };
    auto passed = co_await queue->runUnlessGivenUp(std::move(job));
    co_return passed;
}

// A call given up before it began never runs; one given up while it runs
// holds up none of the calls after it, which go on on a fresh thread of the
// queue while it ends on its own, and its thread ends with it.
TEST(SerialQueueTest, ACallGivenUpNeverRunsOrNoLongerHoldsUpTheCallsAfterIt) {
    ManualExecutor executor;
    const auto queue = std::make_shared<SerialQueue>("giving-up");
    const auto hanging = std::make_shared<Gate>();
    const auto queued = std::make_shared<Gate>();
    const std::shared_ptr<void> openAtEnd(nullptr, [hanging, queued](void*) {
        hanging->open();
        queued->open();
    });

    auto first = spawn(executor, throughGate(queue.get(), hanging));
    auto second = spawn(executor, throughGate(queue.get(), queued));
    executor.runUntilIdle();
    ASSERT_TRUE(eventually([&] { return hanging->isEntered(); }));
    second.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result().value_or(std::this_thread::get_id()), std::nullopt) << "nothing passed";
    EXPECT_EQ(queue->leftBehind(), 0U) << "nothing to leave behind for";

    first.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(first.isFinished()) << "the caller goes on while the call hangs";
    EXPECT_EQ(first.result().value_or(std::this_thread::get_id()), std::nullopt) << "nothing passed";

    auto later = spawn(executor, queue->run([] { return here(1); }));
    ASSERT_TRUE(executor.runUntil([&] { return later.isFinished(); })) << "held up by the hanging call";
    EXPECT_EQ(later.result()->threadName, "giving-up");
    EXPECT_EQ(queue->leftBehind(), 1U);
    EXPECT_EQ(threadsNamed("giving-up"), 2U) << "the hanging call's thread and the fresh one";

    hanging->open();
    EXPECT_TRUE(eventually([&] { return queue->leftBehind() == 0; }));
    EXPECT_TRUE(eventually([] { return threadsNamed("giving-up") == 1; })) << "its thread ends with it";
    queued->open();
    auto last = spawn(executor, queue->run([] { return here(2); }));
    ASSERT_TRUE(executor.runUntil([&] { return last.isFinished(); }));
    EXPECT_FALSE(queued->isEntered()) << "the call given up before it began never ran";
}

// No more than `mostLeftBehind` threads are left to calls that hang: past
// that, the calls after one more wait for it, until one of the others ends.
TEST(SerialQueueTest, AtMostSoManyThreadsAreLeftToCallsThatHang) {
    ManualExecutor executor;
    const auto queue = std::make_shared<SerialQueue>("few-left");
    std::vector<std::shared_ptr<Gate>> gates;
    for (std::size_t i = 0; i <= SerialQueue::mostLeftBehind; ++i) {
        gates.push_back(std::make_shared<Gate>());
    }
    const std::shared_ptr<void> openAtEnd(nullptr, [gates](void*) {
        for (const auto& gate : gates) {
            gate->open();
        }
    });
    for (const auto& gate : gates) {
        auto call = spawn(executor, throughGate(queue.get(), gate));
        executor.runUntilIdle();
        ASSERT_TRUE(eventually([&] { return gate->isEntered(); }));
        call.cancel();
        executor.runUntilIdle();
    }
    std::atomic<bool> ran{false};
    queue->async([&ran] { ran = true; });
    EXPECT_EQ(queue->leftBehind(), SerialQueue::mostLeftBehind);
    EXPECT_FALSE(ran.load()) << "waits behind the last call that hangs";

    gates.front()->open();
    EXPECT_TRUE(eventually([&] { return ran.load(); })) << "runs once a thread left behind has ended";
    for (const auto& gate : gates) {
        gate->open();
    }
    EXPECT_TRUE(eventually([&] { return queue->leftBehind() == 0; }));
}

// A queue that goes while a call given up still hangs does not wait for it,
// and still runs what was queued after it.
TEST(SerialQueueTest, AQueueThatGoesDoesNotWaitForACallGivenUp) {
    ManualExecutor executor;
    const auto hanging = std::make_shared<Gate>();
    const std::shared_ptr<void> openAtEnd(nullptr, [hanging](void*) { hanging->open(); });
    std::atomic<bool> ran{false};
    {
        SerialQueue queue("going");
        auto call = spawn(executor, throughGate(&queue, hanging));
        executor.runUntilIdle();
        ASSERT_TRUE(eventually([&] { return hanging->isEntered(); }));
        call.cancel();
        executor.runUntilIdle();
        queue.async([&ran] { ran = true; });
    }
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(hanging->isLeft());
    hanging->open();
    EXPECT_TRUE(eventually([&] { return hanging->isLeft(); }));
    EXPECT_TRUE(eventually([] { return threadsNamed("going") == 0; }));
}

} // namespace
} // namespace PELLACOR_TEST_FILE
