#include "Concurrency/ManualExecutor.h"
#include "MenuBarSystem/Safety/HangWatchdog.h"
#include "MenuBarSystem/Visibility/VisibilityController.h"
#include "Support/ComposedDesktop.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using concurrency::Duration;
using concurrency::Instant;
using pellacor::testing::ComposedDesktop;

namespace {

// The watchdog thread's sleep, held by the test: each sleep parks the thread
// until the test lets one more go (or all of them), and then moves the
// virtual clock on by the time slept.
class SleepGate {
public:
    void sleep(Duration duration) {
        std::unique_lock lock(mutex_);
        const int ticket = parked_++;
        changed_.notify_all();
        changed_.wait(lock, [&] { return granted_ > ticket || open_; });
        now_ += duration;
    }
    Instant now() const {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    // Waits (in real time, generously) until the thread has parked `count` times.
    bool waitParked(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return parked_ >= count; });
    }
    void grant() {
        const std::lock_guard lock(mutex_);
        ++granted_;
        changed_.notify_all();
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Instant now_{};
    int parked_ = 0;
    int granted_ = 0;
    bool open_ = false;
};

} // namespace

// The composition goes on the main thread while the watchdog's thread sleeps,
// as when the program ends. The thread then holds the watchdog alone, so
// whatever the watchdog holds is released on that thread: the restriction's
// controller (main thread only) must already be gone with the composition,
// and no ping may reach the executor afterwards.
TEST(CompositionWatchdogTest, TheThreadKeepsNothingOfTheMainThreadsAndPingsNothingOnceTheCompositionIsGone) {
    concurrency::ManualExecutor executor;
    auto gate = std::make_shared<SleepGate>();
    ComposedDesktop::Options options;
    options.startWatchdog = true;
    options.watchdog.now = [gate] { return gate->now(); };
    options.watchdog.sleep = [gate](Duration duration) { gate->sleep(duration); };
    options.watchdog.exit = [] { ADD_FAILURE() << "nothing was restricted"; };
    auto desktop = std::make_unique<ComposedDesktop>(executor, std::move(options));
    const std::weak_ptr<system::VisibilityController> controller = desktop->composition->visibility;
    const std::weak_ptr<system::HangWatchdog> watchdog = desktop->composition->watchdog;
    executor.runUntilIdle();

    // One cycle: its ping reaches the executor through the composition's
    // relay, posted quietly, so it runs with the executor's next turn.
    ASSERT_TRUE(gate->waitParked(1));
    gate->grant();
    ASSERT_TRUE(gate->waitParked(2));
    executor.post([] {});
    EXPECT_GE(executor.runUntilIdle(), 2U);

    // The thread sleeps in its next cycle.
    desktop.reset();
    EXPECT_TRUE(controller.expired()) << "the watchdog's thread holds the restriction's controller";
    EXPECT_FALSE(watchdog.expired()) << "the thread holds the watchdog while it runs";

    gate->open();
    for (int i = 0; i < 30000 && !watchdog.expired(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(watchdog.expired()) << "the watchdog's thread did not end";
    executor.post([] {});
    EXPECT_EQ(executor.runUntilIdle(), 1U) << "a ping was posted after the composition had gone";
}

// A restriction framework that never answers: every start times out and
// pauses the program with nothing restricted. The activations given up on the
// way may still come alive for a while, and the watchdog guards them so long;
// after that nothing is hidden and nothing keeps the watchdog armed, however
// often the person resumes.
TEST(CompositionWatchdogTest,
     AFrameworkThatNeverAnswersLeavesAPausedProgramUnguardedOnceItsAttemptsAreOverdue) {
    concurrency::ManualExecutor executor;
    auto gate = std::make_shared<SleepGate>();
    ComposedDesktop::Options options;
    options.scenario.restriction.completion = platform::SimulatedRestrictionService::CompletionMode::never;
    options.startWatchdog = true;
    options.watchdog.now = [gate] { return gate->now(); };
    options.watchdog.sleep = [gate](Duration duration) { gate->sleep(duration); };
    options.watchdog.exit = [] { ADD_FAILURE() << "the watchdog ended a program that hid nothing"; };
    auto desktop = std::make_unique<ComposedDesktop>(executor, std::move(options));
    const std::shared_ptr<system::VisibilityController> visibility = desktop->composition->visibility;
    std::shared_ptr<system::HangWatchdog> watchdog = desktop->composition->watchdog;
    // One cycle of the watchdog's thread, which then parks again.
    int parked = 1;
    auto cycle = [&] {
        ASSERT_TRUE(gate->waitParked(parked));
        gate->grant();
        ASSERT_TRUE(gate->waitParked(++parked));
    };
    auto coordinator = desktop->makeCoordinator();
    auto paused = [&] { return coordinator->baseState() == core::MenuBarState::paused; };
    coordinator->start(std::nullopt);
    ASSERT_EQ(desktop->runUntil(paused, 30s), ComposedDesktop::Outcome::done);

    for (int resume = 0; resume < 5; ++resume) {
        coordinator->resume();
        ASSERT_EQ(desktop->runUntil([&] { return !paused(); }, 30s), ComposedDesktop::Outcome::done);
        ASSERT_EQ(desktop->runUntil(paused, 30s), ComposedDesktop::Outcome::done);
        EXPECT_LE(visibility->lingeringCount(), system::VisibilityController::lingeringBound);
    }
    EXPECT_FALSE(desktop->desktop->restriction().has_value()) << "nothing was ever restricted";
    EXPECT_TRUE(visibility->isRestricting()) << "the latest activation may still come alive";
    cycle();
    EXPECT_TRUE(watchdog->isArmed());

    ASSERT_EQ(desktop->runFor(system::VisibilityController::lingeringLimit), ComposedDesktop::Outcome::done);
    EXPECT_EQ(visibility->lingeringCount(), 0u);
    EXPECT_FALSE(visibility->isRestricting());
    cycle();
    EXPECT_FALSE(watchdog->isArmed()) << "a paused program with nothing restricted is not guarded";

    coordinator->shutdown();
    coordinator.reset();
    const std::weak_ptr<system::HangWatchdog> thread = watchdog;
    watchdog.reset();
    desktop.reset();
    gate->open();
    for (int i = 0; i < 30000 && !thread.expired(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(thread.expired()) << "the watchdog's thread did not end";
}

} // namespace PELLACOR_TEST_FILE
