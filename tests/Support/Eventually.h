#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pellacor::testing {

// Waits, by the wall clock, for what another thread does and posts nothing
// about: true once the condition holds, false when the deadline passes first.
// The deadline is generous, so that a busy machine never fails a test that
// would pass; a test that passes returns as soon as the condition holds.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace pellacor::testing
