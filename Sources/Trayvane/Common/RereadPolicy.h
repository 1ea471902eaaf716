#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Time.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace pellacor::app {

// How a file that could not be read at start for a passing reason (descriptors
// or memory ran short, a signal came) is read again, the same for every file
// the program reads at start: at once a few times, then on later turns after
// a second, twice as long each time, up to a minute. A save that failed for
// such a reason is tried again on the same later turns.
struct RereadPolicy {
    // Reads at start before a failure for a passing reason is run with.
    static constexpr int immediateReads = 3;
    // The wait before the first read on a later turn, and the longest one.
    static constexpr concurrency::Duration firstDelay = std::chrono::seconds(1);
    static constexpr concurrency::Duration longestDelay = std::chrono::seconds(60);

    // The wait after a read on a later turn that failed after `delay`.
    static constexpr concurrency::Duration after(concurrency::Duration delay) {
        return std::min(delay * 2, longestDelay);
    }
};

// The reads on later turns of one such file, as `RereadPolicy` times them,
// until one gives a verdict on the file or they are stopped (or the tries
// again of such a save, until one is made). Without an executor there are
// none. The timer is this object's own and goes with it. Main thread.
class Rereading {
public:
    // `read` reads the file once and answers whether that was the last read.
    Rereading(concurrency::MainExecutor* executor, std::function<bool()> read);
    ~Rereading();
    Rereading(const Rereading&) = delete;
    Rereading& operator=(const Rereading&) = delete;

    // The first read, `RereadPolicy::firstDelay` from now.
    void start();
    // No read is tried any more.
    void stop();
    // A read is to come.
    bool isWaiting() const { return timer_.has_value(); }

private:
    void schedule(concurrency::Duration delay);

    concurrency::MainExecutor* executor_;
    std::function<bool()> read_;
    std::optional<concurrency::TimerId> timer_;
};

} // namespace pellacor::app
