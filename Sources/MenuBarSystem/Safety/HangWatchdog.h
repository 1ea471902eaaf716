#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Time.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pellacor::system {

// Ends the process when the main thread hangs while items are hidden, because
// the system lifts the menu-bar restriction only when the process ends.
//
// A thread of its own pings the main executor every `interval`; once a ping
// has stayed unanswered for `limit` while a restriction is active, it logs a
// fault and ends the process with exit status 70, without clean-up. Given a
// quiet way to post, a ping waits for whatever next wakes the main thread (its
// own periodic checks do, every few seconds), and only a ping still
// unanswered a cycle later wakes it: an idle program wakes for its own ticks,
// not for the watchdog's as well. Time
// before the restriction took effect never counts: a ping posted while nothing
// was restricted counts from the first cycle that finds a restriction active.
//
// Created once at launch and started once; the thread holds the watchdog and
// lives as long as the process. It shares only the outstanding ping (under a
// mutex held for a copy or a store) with the main thread, and reads
// `isRestricting` without any lock of the main thread's.
//
// Whatever the watchdog holds may be released last on its thread: its
// `isRestricting` and `post` must hold nothing that has to die on the main
// thread (a shared flag and a `Relay`, not the restriction's controller or the
// executor itself).
class HangWatchdog final : public std::enable_shared_from_this<HangWatchdog> {
public:
    // The main executor must run one ping within this time.
    static constexpr concurrency::Duration limit = std::chrono::seconds(30);
    // Time between two cycles of the watchdog's thread.
    static constexpr concurrency::Duration interval = std::chrono::seconds(2);
    // Exit status of a process the watchdog ended.
    static constexpr int exitStatus = 70;
    // How long ending the process waits for the fault line to be written.
    static constexpr concurrency::Duration faultLogWait = std::chrono::seconds(2);

    // Called from the watchdog's thread; must take no lock the main thread could hold.
    using IsRestricting = std::function<bool()>;
    // Runs a job on the main executor; called from the watchdog's thread.
    using Post = std::function<void(std::function<void()>)>;
    // Ends the process. It never returns in the program; should a test's return,
    // the watchdog's thread ends.
    using Exit = std::function<void()>;
    // Blocks the watchdog's thread for a while.
    using ThreadSleep = std::function<void(concurrency::Duration)>;

    // The ping that has been posted to the main executor and not yet answered.
    struct Sent {
        // On the suspending clock (which stands still while the computer sleeps).
        concurrency::Instant at;
        // Whether a restriction was active when it was posted, or since when it
        // has been found active.
        bool restricting = false;

        bool operator==(const Sent&) const = default;
    };

    // What the watchdog's timing and its effects depend on; tests replace it.
    struct Environment {
        concurrency::Duration limit = HangWatchdog::limit;
        concurrency::Duration interval = HangWatchdog::interval;
        Post post;
        // Posts a job that does not wake the main executor by itself
        // (`MainExecutor::postFromAnyThreadQuietly`). Set, the pings go this
        // way, and a ping still outstanding one cycle later is followed by an
        // empty job through `post`, which wakes the executor to answer it.
        Post postQuietly;
        // Unset: log the fault and end the process (`endProcess`).
        Exit exit;
        concurrency::Now now = suspendingClock();
        ThreadSleep sleep = threadSleep();
    };

    // The way from the watchdog's thread to the main executor: a post reaches
    // the executor until `cut`, and nothing after. The executor's owner cuts
    // it before the executor goes; the thread may hold the relay for as long
    // as it runs, and may be the one that releases it. A post holds the
    // relay's mutex while it hands the job over, so that a cut never returns
    // while a post is still on its way to the executor (handing over never
    // waits for the main thread).
    class Relay {
    public:
        explicit Relay(concurrency::MainExecutor& executor) : executor_(&executor) {}
        Relay(const Relay&) = delete;
        Relay& operator=(const Relay&) = delete;

        // Any thread.
        void post(std::function<void()> job);
        // The same without waking the executor (`postFromAnyThreadQuietly`).
        void postQuietly(std::function<void()> job);
        // Main thread; later posts go nowhere.
        void cut();

    private:
        std::mutex mutex_;
        concurrency::MainExecutor* executor_;
    };

    static std::shared_ptr<HangWatchdog> create(IsRestricting isRestricting, Environment environment);

    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Starts the watchdog's thread, named after the bundle identifier followed
    // by ".watchdog"; later calls do nothing.
    void start();
    // Ends the thread when its sleep returns, before it checks or posts
    // anything more. The program's composition stops it when it goes.
    void stop();

    // Whether the latest cycle found a restriction active, so that a main
    // thread hanging from then on would be ended once the limit has passed.
    // False before the first cycle. Any thread.
    bool isArmed() const noexcept { return armed_.load(); }

    // "<bundle identifier>.watchdog".
    static std::string threadLabel();
    // The fault line: the hang, with the whole seconds of the limit.
    static std::string faultMessage(concurrency::Duration limit);
    // Logs the fault line and ends the process at once with status 70, without
    // running clean-up. The line is written on a thread of its own and waited
    // for at most `logWait`, so that a main thread that hung inside the log
    // cannot keep the process (and the restriction) alive.
    [[noreturn]] static void endProcess(concurrency::Duration limit,
                                        concurrency::Duration logWait = faultLogWait);

    // Readings of the clock that stands still while the computer sleeps.
    static concurrency::Now suspendingClock();
    // The calling thread's own sleep.
    static ThreadSleep threadSleep();
    // Posts through the relay, from any thread.
    static Post postThrough(std::shared_ptr<Relay> relay);
    // Posts quietly through the relay, from any thread.
    static Post postQuietlyThrough(std::shared_ptr<Relay> relay);

private:
    HangWatchdog(IsRestricting isRestricting, Environment environment);

    void loop();
    // One cycle after the sleep; false once the process was to end.
    bool check();

    const IsRestricting isRestricting_;
    const Environment environment_;
    mutable std::mutex sentMutex_;
    std::optional<Sent> sent_;
    // The outstanding ping was posted quietly and the executor has not been
    // woken for it yet. The watchdog's thread only.
    bool awaitingWake_ = false;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> armed_{false};
};

} // namespace pellacor::system
