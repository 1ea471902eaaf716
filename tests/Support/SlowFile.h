#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <utility>

namespace pellacor::testing {

// A file that answers slowly, as one on a stalled disk or a network home
// does: a read of it made through `wrap` takes as long as the test wants. The
// real read runs first, so what comes back is what the file held when the
// read began; then the reader waits until the test calls `release`. Reads of
// other files pass at once. The first `held` reads are held; later ones pass.
class SlowFile {
public:
    explicit SlowFile(std::filesystem::path file, std::size_t held = std::numeric_limits<std::size_t>::max())
        : file_(std::move(file)), toHold_(held) {}
    SlowFile(const SlowFile&) = delete;
    SlowFile& operator=(const SlowFile&) = delete;
    // Lets every reader go, so that no thread waits for ever on a failed test.
    ~SlowFile() { release(); }

    // The read function `read`, with reads of the slow file held.
    template <typename Read> auto wrap(Read read) {
        return [this, read](const std::filesystem::path& file) {
            auto result = read(file);
            if (file.lexically_normal() == file_.lexically_normal()) {
                hold();
            }
            return result;
        };
    }

    // Waits (at most `deadline`) until `count` reads are held at once.
    bool waitUntilHolding(std::size_t count, std::chrono::seconds deadline = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return holding_ >= count; });
    }

    // Lets the held reads go, and every later one pass.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    void hold() {
        std::unique_lock lock(mutex_);
        if (released_ || toHold_ == 0) {
            return;
        }
        --toHold_;
        ++holding_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        --holding_;
    }

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t toHold_;
    std::size_t holding_ = 0;
    bool released_ = false;
};

// Runs `work` on a thread of its own and tells whether it finished within
// `deadline` (generous: it only has to tell a call that waits for a slow file
// from one that does not). `then` runs after that either way, before the
// thread is joined: the test lets the slow file go there, so that work that
// did wait ends too.
inline bool finishesWithin(std::chrono::seconds deadline, const std::function<void()>& work,
                           const std::function<void()>& then) {
    auto running = std::async(std::launch::async, work);
    const bool finished = running.wait_for(deadline) == std::future_status::ready;
    then();
    running.get();
    return finished;
}

} // namespace pellacor::testing
