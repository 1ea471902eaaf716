/*
 * Tests the notch watch on a manual executor over a fake screen sensor, with a 2500 ms check
 * interval. Storing a planner state counts and logs a change only when the hidden set changes. A
 * plain screen is believed only from its second sighting in a row. Screen notices within a second
 * of the last one acted on are dropped. The periodic check loop ends once either its checker or
 * the watch itself is released.
 */
#include "Trayvane/Coordinator/NotchWatch.h"

#include "Concurrency/ManualExecutor.h"
#include "Support/FakeWatchers.h"
#include "Support/LogCapture.h"
#include "Support/PartReads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using coordinator::NotchWatch;
using coordinator::PartReads;
using core::AppKey;
using core::NotchPlanner;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Sighting = NotchWatch::Sighting;

// What the watch asks for: counts the checks, each telling `changes`.
class CountingChecker final : public NotchWatch::Checker {
public:
    // `++checks` is evaluated before the coroutine starts, so `checks` counts the checks the watch
    // began, and the answer is the `changes` value copied at that moment.
    concurrency::Task<bool> checkNotch() override { return answer(++checks, changes); }
    // Counts the screen-change notices forwarded from the sensor, which are separate from the
    // periodic checks.
    void screenMayHaveChanged() override { ++notices; }

    int checks = 0;
    int notices = 0;
    bool changes = false;

private:
    // The check number is ignored, so the task yields only the flag it was given.
    static concurrency::Task<bool> answer(int /*check*/, bool changed) { co_return changed; }
};

// The notch handling's own part: its memory and its watch, over a screen
// sensor's fake, on a manual executor.
class NotchWatchTest : public ::testing::Test {
protected:
    // Every given app is put in `overflow`, in the given order, with a width of 40. `changedAt` is
    // left at its default so a test can set it on its own.
    static NotchPlanner::State hiding(std::vector<AppKey> apps) {
        NotchPlanner::State state;
        for (const auto& app : apps) {
            state.widths[app] = 40;
        }
        state.overflow = std::move(apps);
        return state;
    }
    // Only messages under the "app" category are returned, in order; the watch's change lines and
    // screen lines are read from there.
    std::vector<std::string> lines() const { return log.messages("app"); }

    concurrency::ManualExecutor executor;
    LogCapture log;
    std::shared_ptr<FakeScreenSensor> screens = std::make_shared<FakeScreenSensor>();
    std::shared_ptr<CountingChecker> checker = std::make_shared<CountingChecker>();
    // The checker is not passed here; tests set it separately, so the lifetime test can release
    // the checker and the watch independently.
    std::shared_ptr<NotchWatch> watch =
        NotchWatch::create(executor, screens, 2500ms, concurrency::defaultSleep());
};

TEST_F(NotchWatchTest, OnlyAChangeOfWhatIsHiddenIsCountedAndLogged) {
    const AppKey a("com.example.a");
    const AppKey b("com.example.b");
    // The first store into an empty memory is a change: both apps become hidden, so the count
    // reaches 1 and one line lists them.
    EXPECT_TRUE(watch->store(hiding({a, b})));
    EXPECT_EQ(watch->changeCount(), 1);

    // The same hidden set with another date: stored, silently, and no change.
    auto later = hiding({a, b});
    // Only the timestamp differs, so the hidden set is unchanged. `store` returns false but still
    // replaces the kept state, as the next check shows.
    later.changedAt = executor.wallNow();
    EXPECT_FALSE(watch->store(later));
    EXPECT_EQ(watch->state(), later);
    EXPECT_EQ(watch->changeCount(), 1);
    // The very same state again.
    EXPECT_FALSE(watch->store(later));

    // Dropping `a` leaves {b}. This is the second change, and it is logged with `a` on the
    // returned side and 1 app still hidden.
    EXPECT_TRUE(watch->store(hiding({b})));
    EXPECT_EQ(watch->changeCount(), 2);
    EXPECT_EQ(watch->hidden(), std::set<AppKey>{b});
    EXPECT_THAT(
        lines(),
        ElementsAre(
            "ノッチで一時的に隠すアプリを変えました（隠す：com.example.a,com.example.b・戻す：・いま 2 個）",
            "ノッチで一時的に隠すアプリを変えました（隠す：・戻す：com.example.a・いま 1 個）"));
}

TEST_F(NotchWatchTest, APlainScreenIsBelievedFromItsSecondSightingInARow) {
    struct Step {
        NotchPlanner::ActiveScreen seen;
        Sighting next;
        int streak;
    };
    // The streak runs as follows. A notch resets it to 0. The first plain gives 1 but only ends
    // the notched belief. Unknown leaves it at 1 rather than resetting it. The next plain reaches
    // 2 and is believed. A further plain gives 3. A new notch resets it to 0.
    const Step steps[] = {
        {NotchPlanner::ActiveScreen::notch(850), Sighting::notched, 0},
        {NotchPlanner::ActiveScreen::plain(), Sighting::ends, 1},
        {NotchPlanner::ActiveScreen::unknown(), Sighting::ends, 1},
        {NotchPlanner::ActiveScreen::plain(), Sighting::plain, 2},
        {NotchPlanner::ActiveScreen::plain(), Sighting::plain, 3},
        {NotchPlanner::ActiveScreen::notch(850), Sighting::notched, 0},
        {NotchPlanner::ActiveScreen::plain(), Sighting::ends, 1},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(watch->sighted(step.seen), step.next);
        EXPECT_EQ(PartReads::plainStreak(*watch), step.streak);
    }
    // Each change between notched and plain is told once; unknown tells nothing.
    EXPECT_THAT(lines(), ElementsAre("いま使っている画面は、ノッチのある画面です",
                                     "いま使っている画面は、ノッチの無い画面です",
                                     "いま使っている画面は、ノッチのある画面です",
                                     "いま使っている画面は、ノッチの無い画面です"));
}

TEST_F(NotchWatchTest, ScreenNoticesCloserThanASecondToTheLastOneActedOnAreDropped) {
    const concurrency::Instant start = executor.now();
    // The first notice is acted on. The ones at 500 ms and 999 ms fall inside the one-second gap
    // and are dropped. The notice at exactly 1 s is accepted, so the gap ends inclusively at 1 s.
    EXPECT_TRUE(watch->takeNotice(start));
    EXPECT_FALSE(watch->takeNotice(start + 500ms));
    EXPECT_FALSE(watch->takeNotice(start + 999ms));
    EXPECT_TRUE(watch->takeNotice(start + 1s));
    // 1900 ms is only 900 ms after the notice accepted at 1 s, so it is dropped even though it is
    // well past 1 s from the start.
    EXPECT_FALSE(watch->takeNotice(start + 1900ms)) << "counted from the last notice acted on";
}

TEST_F(NotchWatchTest, TheWatchAsksItsCheckerAndHoldsNeitherItNorItself) {
    watch->setChecker(checker);
    watch->run();
    watch->run(); // running already: nothing more
    EXPECT_TRUE(screens->isWatching());
    EXPECT_EQ(screens->log.count("start"), 1U);
    // A sensor change reaches the checker as a notice immediately, without waiting for the
    // interval.
    EXPECT_TRUE(screens->change());
    EXPECT_EQ(checker->notices, 1);
    // One full interval after `run`, the loop makes its first periodic check.
    executor.advanceBy(2500ms);
    EXPECT_EQ(checker->checks, 1);

    // The checker goes: the watch ends at its next check, and keeps nothing.
    const std::weak_ptr<CountingChecker> held = checker;
    checker.reset();
    EXPECT_TRUE(held.expired());
    // The handle is taken before time advances, so the loop's end can be seen after the checker is
    // gone.
    const auto task = PartReads::watchTask(*watch).handle();
    executor.advanceBy(10s);
    EXPECT_TRUE(task.isFinished());

    // So does the watch itself.
    checker = std::make_shared<CountingChecker>();
    watch->setChecker(checker);
    // Stopping releases the sensor watch, and `run` then starts a fresh loop, whose task is read
    // next.
    watch->stop();
    EXPECT_FALSE(screens->isWatching());
    watch->run();
    const auto running = PartReads::watchTask(*watch).handle();
    const std::weak_ptr<NotchWatch> owner = watch;
    watch.reset();
    EXPECT_TRUE(owner.expired());
    executor.advanceBy(10s);
    EXPECT_TRUE(running.isFinished());
    // When the loop woke it found no watch and ended without asking the new checker.
    EXPECT_EQ(checker->checks, 0);
}

TEST_F(NotchWatchTest, WithoutAScreenSensorNothingRuns) {
    // With no sensor, `run` starts neither the screen watch nor a loop task, and `screens()` has
    // no value.
    auto blind = NotchWatch::create(executor, nullptr, 2500ms, concurrency::defaultSleep());
    blind->setChecker(checker);
    blind->run();
    EXPECT_FALSE(PartReads::isScreenWatchRunning(*blind));
    EXPECT_FALSE(PartReads::watchTask(*blind).holdsTask());
    EXPECT_EQ(blind->screens(), std::nullopt);
    executor.advanceBy(10s);
    EXPECT_EQ(checker->checks, 0);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
