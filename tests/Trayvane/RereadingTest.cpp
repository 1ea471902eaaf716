#include "Concurrency/ManualExecutor.h"
#include "Trayvane/Common/RereadPolicy.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::Rereading;
using concurrency::Duration;

namespace {

// Reads that fail a given number of times, noting when each came.
struct Reads {
    concurrency::ManualExecutor& executor;
    int failures;
    std::vector<Duration> at;

    bool operator()() {
        at.push_back(executor.now() - concurrency::Instant{});
        return static_cast<int>(at.size()) > failures;
    }
};

} // namespace

// The waits double from a second and stay at a minute once they reach it;
// the read that gives a verdict is the last.
TEST(RereadingTest, ReadsAfterASecondThenTwiceAsLongUpToAMinuteUntilAVerdict) {
    concurrency::ManualExecutor executor;
    Reads reads{executor, 7, {}};
    Rereading rereading(&executor, [&] { return reads(); });
    EXPECT_FALSE(rereading.isWaiting()) << "nothing before it is started";
    rereading.start();
    EXPECT_TRUE(rereading.isWaiting());
    executor.advanceBy(1h);
    EXPECT_EQ(reads.at, (std::vector<Duration>{1s, 3s, 7s, 15s, 31s, 63s, 123s, 183s}));
    EXPECT_FALSE(rereading.isWaiting());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

// Stopped, let go, or without an executor: no read comes, and no timer is
// left behind to call into what is gone.
TEST(RereadingTest, NoReadComesOnceStoppedOrLetGoOrWithoutAnExecutor) {
    for (const char* how : {"stopped", "let go", "no executor"}) {
        SCOPED_TRACE(how);
        concurrency::ManualExecutor executor;
        Reads reads{executor, 100, {}};
        const std::string_view way = how;
        std::optional<Rereading> rereading;
        rereading.emplace(way == "no executor" ? nullptr : &executor, [&] { return reads(); });
        rereading->start();
        executor.advanceBy(3s);
        if (way == "stopped") {
            rereading->stop();
            EXPECT_FALSE(rereading->isWaiting());
        } else if (way == "let go") {
            rereading.reset();
        }
        const std::size_t before = reads.at.size();
        EXPECT_EQ(executor.pendingTimerCount(), 0u);
        executor.advanceBy(1h);
        EXPECT_EQ(reads.at.size(), before);
    }
}

} // namespace PELLACOR_TEST_FILE
