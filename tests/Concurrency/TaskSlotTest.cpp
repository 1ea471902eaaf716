#include "Concurrency/TaskSlot.h"

#include "Concurrency/MainExecutor.h"
#include "Concurrency/ManualExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskHandle.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace std::chrono_literals;
using namespace pellacor::concurrency;

namespace {

// The slot pattern of docs/concurrency.md, verbatim.
class Refresher : public std::enable_shared_from_this<Refresher> {
public:
    Refresher(MainExecutor& executor, Sleep sleep, std::function<int()> read)
        : sleep_(std::move(sleep)), read_(std::move(read)), refresh_(executor, "refresh") {}

    // Reads again after a short delay; a newer call replaces an older one.
    void refreshSoon() {
        refresh_.start(
            [this](Generation generation) { return refreshLater(weak_from_this(), generation, sleep_); });
    }
    void shutdown() { refresh_.stop(); }

    // Runs inside the caller's task, which keeps the refresher for the call.
    Task<int> settledValue() { return settledValueBody(shared_from_this()); }

    int value() const { return value_; }
    const TaskSlot<>& refresh() const { return refresh_; }

private:
    static Task<void> refreshLater(std::weak_ptr<Refresher> weak, Generation generation, Sleep sleep) {
        co_await sleep(200ms);
        std::shared_ptr<Refresher> self = lockIfCurrent(weak, &Refresher::refresh_, generation);
        if (!self) {
            co_return; // gone, cancelled, restarted or shut down
        }
        self->value_ = self->read_();
    }

    static Task<int> settledValueBody(std::shared_ptr<Refresher> self) {
        while (self->refresh_.isRunning()) {
            co_await self->sleep_(50ms);
        }
        co_return self->value_;
    }

    Sleep sleep_;
    std::function<int()> read_;
    int value_ = 0;
    TaskSlot<> refresh_;
};

class TaskSlotTest : public ::testing::Test {
protected:
    ManualExecutor executor;
    int reads = 0;
    std::shared_ptr<Refresher> refresher =
        std::make_shared<Refresher>(executor, defaultSleep(), [this] { return ++reads * 10; });
};

TEST_F(TaskSlotTest, StartReplacesAndCancelsTheHeldTaskUnderANewGeneration) {
    refresher->refreshSoon();
    const Generation first = refresher->refresh().generation();
    const TaskHandle<void> older = refresher->refresh().handle();
    executor.advanceBy(100ms);
    refresher->refreshSoon();
    EXPECT_EQ(refresher->refresh().generation(), first + 1);
    EXPECT_FALSE(refresher->refresh().isCurrent(first));
    EXPECT_TRUE(older.isCancelled());
    EXPECT_FALSE(refresher->refresh().handle() == older);

    executor.runUntilIdle();
    EXPECT_TRUE(older.isFinished()) << "woken by the cancel, it found its generation stale";
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(refresher->refresh().isRunning());
    executor.advanceBy(200ms);
    EXPECT_EQ(reads, 1) << "only the newer task read, 200 ms after it started";
    EXPECT_EQ(refresher->value(), 10);
    EXPECT_FALSE(refresher->refresh().isRunning());
}

TEST_F(TaskSlotTest, StopBumpsTheGenerationCancelsAndHoldsNothing) {
    refresher->refreshSoon();
    const Generation started = refresher->refresh().generation();
    const TaskHandle<void> task = refresher->refresh().handle();
    refresher->shutdown();
    EXPECT_EQ(refresher->refresh().generation(), started + 1);
    EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(refresher->refresh().isRunning());
    EXPECT_FALSE(refresher->refresh().handle());
    executor.advanceBy(1s);
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(executor.pendingTimerCount(), 0U);

    refresher->shutdown(); // stopping an empty slot only bumps
    EXPECT_EQ(refresher->refresh().generation(), started + 2);
}

TEST_F(TaskSlotTest, ATaskWhoseOwnerIsGoneEndsWithoutTouchingIt) {
    refresher->refreshSoon();
    const TaskHandle<void> task = refresher->refresh().handle();
    executor.advanceBy(100ms);
    refresher.reset();
    executor.advanceBy(200ms);
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(reads, 0);
}

Task<int> askThenForget(std::shared_ptr<Refresher> refresher) {
    Task<int> call = refresher->settledValue();
    refresher.reset(); // the caller lets go; the call keeps its owner
    auto value = co_await std::move(call);
    co_return value;
}

TEST_F(TaskSlotTest, AMemberCoroutineKeepsItsOwnerForTheCall) {
    refresher->refreshSoon();
    std::weak_ptr<Refresher> weak = refresher;
    auto asked = spawn(executor, askThenForget(std::exchange(refresher, nullptr)));
    executor.advanceBy(100ms);
    EXPECT_FALSE(weak.expired()) << "held by the call";
    executor.advanceBy(200ms);
    EXPECT_EQ(asked.result(), 10);
    EXPECT_TRUE(weak.expired()) << "released when the call ended";
}

// An owner whose older task is left to run on: it waits, then acts only when
// its generation is still the slot's, and counts every task that woke up.
struct Watch : std::enable_shared_from_this<Watch> {
    explicit Watch(MainExecutor& executor) : slot(executor, "watch") {}

    static Task<void> wait(std::weak_ptr<Watch> weak, Generation generation) {
        co_await sleep(100ms);
        const auto self = weak.lock();
        if (!self) {
            co_return;
        }
        ++self->woken;
        if (self->slot.isCurrent(generation) && !isCancelled()) {
            self->acted.push_back(generation);
        }
    }
    auto make() {
        return [weak = weak_from_this()](Generation generation) { return wait(weak, generation); };
    }

    TaskSlot<> slot;
    int woken = 0;
    std::vector<Generation> acted;
};

TEST_F(TaskSlotTest, ReplaceAndMakeStaleLeaveTheOlderTaskToRunOnAsAStaleOne) {
    const auto watch = std::make_shared<Watch>(executor);
    const Generation first = watch->slot.start(watch->make());
    const TaskHandle<void> older = watch->slot.handle();
    executor.advanceBy(50ms);
    const Generation second = watch->slot.replace(watch->make());
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(older.isCancelled()) << "not cut short";
    EXPECT_FALSE(watch->slot.handle() == older);
    executor.advanceBy(50ms);
    EXPECT_TRUE(older.isFinished());
    EXPECT_EQ(watch->woken, 1) << "it ran to its check after its full wait";
    EXPECT_TRUE(watch->acted.empty()) << "and found itself stale";
    executor.advanceBy(50ms);
    EXPECT_EQ(watch->acted, std::vector<Generation>{second});

    watch->slot.replace(watch->make());
    EXPECT_EQ(watch->slot.makeStale(), second + 2);
    EXPECT_TRUE(watch->slot.holdsTask()) << "the stale task is still held";
    EXPECT_FALSE(watch->slot.handle().isCancelled());
    executor.advanceBy(100ms);
    EXPECT_EQ(watch->woken, 3);
    EXPECT_EQ(watch->acted.size(), 1U);
}

TEST_F(TaskSlotTest, CancelKeepsTheTaskAndItsGenerationAndReleaseForgetsItUntouched) {
    const auto watch = std::make_shared<Watch>(executor);
    const Generation started = watch->slot.start(watch->make());
    watch->slot.cancel();
    EXPECT_TRUE(watch->slot.handle().isCancelled());
    EXPECT_TRUE(watch->slot.holdsTask());
    EXPECT_TRUE(watch->slot.isCurrent(started));
    executor.runUntilIdle();
    EXPECT_EQ(watch->woken, 1) << "woken early by the cancel";
    EXPECT_TRUE(watch->acted.empty());
    EXPECT_TRUE(watch->slot.holdsTask()) << "finished, and still held";
    EXPECT_FALSE(watch->slot.isRunning());

    const Generation next = watch->slot.start(watch->make());
    const TaskHandle<void> task = watch->slot.handle();
    watch->slot.release();
    EXPECT_FALSE(watch->slot.holdsTask());
    EXPECT_FALSE(watch->slot.isRunning());
    EXPECT_TRUE(watch->slot.isCurrent(next));
    executor.advanceBy(100ms);
    EXPECT_FALSE(task.isCancelled());
    EXPECT_EQ(watch->acted, std::vector<Generation>{next})
        << "the released task still ran as the current one";
}

// A task its owner keeps elsewhere than in a slot (one of several of a kind)
// checks the owner and its own cancellation with the same helper.
Task<void> countAfter(std::weak_ptr<int> weak, Sleep sleep, int* counted) {
    co_await sleep(100ms);
    const std::shared_ptr<int> owner = lockIfCurrent(weak);
    if (!owner) {
        co_return;
    }
    ++*owner;
    ++*counted;
}

TEST_F(TaskSlotTest, WithoutASlotTheCheckIsTheOwnerAndTheCancellation) {
    struct Row {
        const char* name;
        bool ownerGone;
        bool cancelled;
        bool acts;
    };
    const Row rows[] = {
        {"current", false, false, true},
        {"owner gone", true, false, false},
        {"cancelled", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = std::make_shared<int>(0);
        int counted = 0;
        const TaskHandle<void> task = spawn(executor, countAfter(owner, defaultSleep(), &counted));
        executor.advanceBy(50ms);
        if (row.ownerGone) {
            owner.reset();
        }
        if (row.cancelled) {
            task.cancel();
        }
        executor.advanceBy(100ms);
        EXPECT_TRUE(task.isFinished());
        EXPECT_EQ(counted, row.acts ? 1 : 0);
    }
}

// A task that acts only while its owner is open, as well as current.
struct Gate : std::enable_shared_from_this<Gate> {
    explicit Gate(MainExecutor& executor) : slot(executor, "gate") {}

    static Task<void> actLater(std::weak_ptr<Gate> weak, Generation generation) {
        co_await sleep(100ms);
        const auto self =
            lockIfCurrent(weak, &Gate::slot, generation, [](const Gate& gate) { return gate.open; });
        if (self) {
            ++self->acted;
        }
    }

    TaskSlot<> slot;
    bool open = true;
    int acted = 0;
};

TEST_F(TaskSlotTest, TheOwnersConditionIsCheckedOnTopOfTheGeneration) {
    struct Row {
        const char* name;
        bool closed;
        bool stale;
        bool acts;
    };
    const Row rows[] = {
        {"current and open", false, false, true},
        {"closed", true, false, false},
        {"stale though open", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto gate = std::make_shared<Gate>(executor);
        gate->slot.start([weak = gate->weak_from_this()](Generation generation) {
            return Gate::actLater(weak, generation);
        });
        executor.advanceBy(50ms);
        gate->open = !row.closed;
        if (row.stale) {
            gate->slot.makeStale();
        }
        executor.advanceBy(100ms);
        EXPECT_EQ(gate->acted, row.acts ? 1 : 0);
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
