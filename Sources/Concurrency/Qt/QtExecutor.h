#pragma once

#include "Concurrency/DeadlineQueue.h"
#include "Concurrency/MainExecutor.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QObject;
class QTimer;

namespace pellacor::concurrency {

// The program's executor: the Qt event loop of the main thread. Jobs are
// queued invocations on one QObject (FIFO per posting thread, from any
// thread); timers are kept here and one precise QTimer is armed at the
// earliest deadline. now() is the continuous clock (CLOCK_BOOTTIME, which
// goes on while the machine sleeps) measured from the executor's creation, so
// waits and elapsed times include a sleep of the machine. A deadline that
// passed during such a sleep runs when the Qt timer (which counts without the
// sleep) next fires, or at once when a timer is set or cancelled, which
// re-arms it. wallNow() is the system clock.
//
// A timer may run a little after its deadline (a twentieth of the time it was
// set for, at most `maximumSlack`), never before it: timers due close
// together (the periodic checks of an idle program, say) then run in one
// wake-up of the thread instead of one each. Jobs posted quietly wait in a
// list of their own, run after the executor's next job or timer, or when the
// event loop is about to wait again (Qt's aboutToBlock), so they ride on
// whatever woke the thread.
//
// Create and destroy it on the thread that runs the event loop, after the
// QCoreApplication exists and before it goes.
class QtExecutor final : public MainExecutor {
public:
    // The most a timer is delayed to share a wake-up with another.
    static constexpr std::chrono::milliseconds maximumSlack{100};

    QtExecutor();
    ~QtExecutor() override;

    void post(Job job) override;
    TimerId postAt(Instant deadline, Job job) override;
    void cancelTimer(TimerId id) override;
    Instant now() const override;
    WallTime wallNow() const override;
    void postFromAnyThread(Job job) override;
    void postFromAnyThreadQuietly(Job job) override;

private:
    void timerFired();
    void arm();
    // How late a timer set `delay` ahead may run.
    static Duration slackFor(Duration delay);
    // Runs the jobs posted quietly so far (main thread, before the loop waits).
    void runQuiet();

    Duration origin_;
    std::unique_ptr<QObject> receiver_;
    QTimer* timer_ = nullptr; // owned by receiver_
    DeadlineQueue timers_;
    std::mutex quietMutex_;
    std::vector<Job> quiet_;
};

} // namespace pellacor::concurrency
