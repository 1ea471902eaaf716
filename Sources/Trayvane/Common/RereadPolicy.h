#pragma once

#include "Concurrency/Time.h"

#include <algorithm>
#include <chrono>

namespace pellacor::app {

// How a file that could not be read at start for a passing reason (descriptors
// or memory ran short, a signal came) is read again, the same for every file
// the program reads at start: at once a few times, then on later turns after
// a second, twice as long each time, up to a minute.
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

} // namespace pellacor::app
