#pragma once

#include "Concurrency/Time.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace pellacor::concurrency {

namespace detail {
class TaskContext;
}

// A unit of work for the executor.
using Job = std::function<void()>;

// Names a pending timer so that it can be cancelled. TimerId::none is never
// handed out.
enum class TimerId : std::uint64_t { none = 0 };

// The one thread on which all program logic runs (the application's main
// thread). Everything but postFromAnyThread must be called on that thread.
//
// Lifetime: the executor is created first and destroyed last. Whatever may
// still post to it (serial queues, promises, other threads) must be gone or
// joined before it is destroyed. Tasks still suspended when it is destroyed are
// destroyed with it, frames and all.
class MainExecutor {
public:
    MainExecutor(const MainExecutor&) = delete;
    MainExecutor& operator=(const MainExecutor&) = delete;
    virtual ~MainExecutor();

    // Runs job on a later turn; jobs posted from this thread run in the order
    // they were posted. Never runs it inline.
    virtual void post(Job job) = 0;
    // Runs job once now() has reached deadline. Timers due together run in
    // deadline order, and in the order they were set when deadlines tie.
    virtual TimerId postAt(Instant deadline, Job job) = 0;
    // Forgets a pending timer; unknown, fired or cancelled ids are ignored.
    virtual void cancelTimer(TimerId id) = 0;
    // The monotonic time of this executor.
    virtual Instant now() const = 0;
    // The calendar time.
    virtual WallTime wallNow() const = 0;
    // Thread-safe: callable from any thread; the job runs on the executor's
    // thread, posts from one thread in order.
    virtual void postFromAnyThread(Job job) = 0;
    // Thread-safe, like postFromAnyThread, but the job does not wake the
    // executor's thread: it runs after the next turn that runs anything else,
    // before the thread waits again. For work that may wait for whatever wakes
    // the thread next (an idle program should not wake for it alone); whoever
    // needs it run by a time posts something that wakes the thread by then.
    virtual void postFromAnyThreadQuietly(Job job) = 0;

    // Whether the caller runs on the executor's thread (the one that created it).
    bool isOnExecutorThread() const noexcept { return std::this_thread::get_id() == thread_; }
    // Debug builds stop at a call meant for the executor's thread that comes
    // from another one (a service calling back on its own thread, say); such a
    // call races with everything the executor runs.
    void assertOnExecutorThread() const noexcept;

protected:
    MainExecutor() = default;
    // Destroys the frames of every task that has not finished. A concrete
    // executor calls this first in its destructor, while it is still whole,
    // because the destructors of a frame's locals may still reach it.
    void destroyUnfinishedTasks() noexcept;

private:
    friend class detail::TaskContext;
    // Unfinished tasks spawned on this executor (an intrusive list, main
    // thread only). Suspended tasks can keep each other alive (one awaits
    // another's handle); this list lets the executor end them all.
    detail::TaskContext* tasks_ = nullptr;
    const std::thread::id thread_ = std::this_thread::get_id();
};

// The injected clocks of the given executor. The executor must outlive them.
inline Now nowOf(const MainExecutor& executor) {
    return [&executor] { return executor.now(); };
}
inline WallClock wallClockOf(const MainExecutor& executor) {
    return [&executor] { return executor.wallNow(); };
}

} // namespace pellacor::concurrency
