#include "Concurrency/Time.h"

#include <chrono>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace std::chrono_literals;
using pellacor::concurrency::Duration;
using pellacor::concurrency::millisecondsText;

namespace {

// Every log line that gives a wait in milliseconds rounds it the one way:
// to the nearest whole millisecond, an exact half to the even one.
TEST(TimeTest, MillisecondsAreRoundedToTheNearestWholeOne) {
    struct Row {
        Duration duration;
        const char* text;
    };
    const Row rows[] = {
        {0ns, "0 ms"},    {1400us, "1 ms"},   {1500us, "2 ms"},    {1600us, "2 ms"},    {1999us, "2 ms"},
        {2500us, "2 ms"}, {999999ns, "1 ms"}, {1500ms, "1500 ms"}, {1234ms, "1234 ms"}, {30s, "30000 ms"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(millisecondsText(row.duration), row.text) << row.duration.count() << " ns";
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
