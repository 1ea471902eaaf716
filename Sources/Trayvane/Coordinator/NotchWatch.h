#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskSlot.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarCore/Planning/NotchPlanner.h"
#include "MenuBarSystem/Watching/ScreenSensing.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellacor::coordinator {

// The notch handling's own part of the coordinator: what the planner hides
// and how often that changed, what waits off a full bar for room and what the
// bar held when it last rested, the screen notices and the backing-off watch
// that asks for checks, and what the checks learnt of the screen in use.
// The coordinator decides whether the watch runs and makes each check (it
// reads the bar and steps the planner); this keeps the rules of the watch
// and of its memory. Held by the coordinator alone, through a shared
// pointer, so that the watch task can hold it weakly. Main thread only.
class NotchWatch : public std::enable_shared_from_this<NotchWatch> {
public:
    using State = core::NotchPlanner::State;
    using ActiveScreen = core::NotchPlanner::ActiveScreen;

    // What the watch runs (the coordinator): the check of the bar, true when
    // what is hidden changed, and what a screen's change notice sets off.
    class Checker {
    public:
        virtual ~Checker() = default;
        virtual concurrency::Task<bool> checkNotch() = 0;
        virtual void screenMayHaveChanged() = 0;
    };

    // What a check does once it has seen the screen in use.
    enum class Sighting {
        // Unknown, or seen plain for the first time in a row: nothing changes.
        ends,
        // Seen plain from the second time in a row on: everything comes back.
        plain,
        // Notched: the check goes on.
        notched,
    };

    // Without `screens` the handling never runs; without `tick` the watch
    // only follows the screen notices.
    static std::shared_ptr<NotchWatch> create(concurrency::MainExecutor& executor,
                                              std::shared_ptr<system::ScreenSensing> screens,
                                              std::optional<concurrency::Duration> tick,
                                              concurrency::Sleep sleep);
    NotchWatch(const NotchWatch&) = delete;
    NotchWatch& operator=(const NotchWatch&) = delete;

    // What the watch runs, held weakly; given once, before it first runs.
    void setChecker(std::weak_ptr<Checker> checker) { checker_ = std::move(checker); }

    // -- The watch ----------------------------------------------------------------

    // Follows the screen notices and starts the watch, which asks the checker
    // for a check after the tick, then twice as long and so on up to 10 s
    // while nothing changes, and after the tick again once something did.
    // Nothing when both run already or there is no screen sensor.
    void run();
    // Stops both.
    void stop();
    // The screens attached now; nothing without a screen sensor.
    std::optional<std::vector<core::NotchPlanner::Screen>> screens() const;
    // A screen notice at `at` is acted on at most once a second; true when
    // this one is (it is remembered).
    bool takeNotice(concurrency::Instant at);

    // -- One check -----------------------------------------------------------------

    // A check's read of the bar begins or has ended; a check spans two reads,
    // and another does not begin while one is under way.
    void beginRead() { isChecking_ = true; }
    void endRead() { isChecking_ = false; }
    bool isChecking() const { return isChecking_; }
    // A check found the screen in use notched, plain or unknown (a change of
    // the first two is logged): what it does next. One plain sighting is not
    // trusted; a notched one starts the count of plain ones again.
    Sighting sighted(const ActiveScreen& active);
    // The same note without the count, for a check that found no notched
    // screen attached at all.
    void noteActiveScreen(const ActiveScreen& active);

    // -- What is hidden --------------------------------------------------------------

    // Stores the planner's state. True when what it hides changed: the change
    // is counted and logged with what is hidden and restored. A new state
    // that hides the same stays stored, silently.
    bool store(State state);
    const State& state() const { return state_; }
    // What is hidden now.
    std::set<core::AppKey> hidden() const { return state_.hidden(); }
    // Changes of the hidden set; the fold rescue waits while it moves.
    int changeCount() const { return changeCount_; }

    // -- What waits for room ---------------------------------------------------------

    // Shown applications newly let onto a bar that has no room to spare: kept
    // off, as what is hidden is, until a check has made room for them.
    const std::set<core::AppKey>& waiting() const { return waiting_; }
    // Adds these to the waiting ones (logged); true when one of them is new.
    bool hold(const std::set<core::AppKey>& apps);
    // Lets the waiting ones go, room made for them or the handling off: they
    // come at the next plan, which does not hold them again (`takeLetGo`).
    // True when there were any.
    bool release();
    // The applications let go since it was last asked, and forgets them.
    std::set<core::AppKey> takeLetGo() { return std::exchange(letGo_, {}); }
    // What the bar is kept without for room: what is hidden and what waits.
    std::set<core::AppKey> keptOff() const;
    // Notes what the bar holds while it rests collapsed (nothing revealed,
    // pressed or open): what a plan lets show, with what is kept off for
    // room, which belongs to the bar though it waits off it; and answers
    // what it held at rest before, nothing the first time. What comes onto
    // the bar is told by these two, not by the plans made between them, so
    // that what a press's reveal moved aside, what the handling puts back
    // and what it keeps off again after a start come back as they were.
    std::optional<std::set<std::string>> rest(const std::vector<std::string>& allowed);

private:
    friend class PartReads; // the tests' reads

    NotchWatch(concurrency::MainExecutor& executor, std::shared_ptr<system::ScreenSensing> screens,
               std::optional<concurrency::Duration> tick, concurrency::Sleep sleep);

    static concurrency::Task<void> watch(std::weak_ptr<NotchWatch> weak, concurrency::Generation generation,
                                         std::weak_ptr<Checker> checker, concurrency::Duration tick,
                                         concurrency::Sleep sleep);

    const std::shared_ptr<system::ScreenSensing> screens_;
    const std::optional<concurrency::Duration> tick_;
    const concurrency::Sleep sleep_;
    std::weak_ptr<Checker> checker_;

    State state_;
    int changeCount_ = 0;
    std::set<core::AppKey> waiting_;
    std::set<core::AppKey> letGo_;
    std::optional<std::set<std::string>> resting_;
    std::optional<concurrency::Instant> lastNotice_;
    std::optional<bool> lastActiveNotched_;
    int plainStreak_ = 0;
    bool isChecking_ = false;
    bool isScreenWatchRunning_ = false;
    // Its generation is the notch generation.
    concurrency::TaskSlot<> watch_;
};

} // namespace pellacor::coordinator
