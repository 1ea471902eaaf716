#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/TaskSlot.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarCore/Planning/NotchPlanner.h"

#include <optional>
#include <set>

namespace pellacor::coordinator {

// The notch handling's own memory, a part of the coordinator: the planner's
// state (its hidden set is the overflow) and how often what it hides changed,
// the backing-off watch task and the screen notices, and what the checks
// learnt of the screen in use. Its small rules live here; the coordinator
// (CoordinatorNotch.cpp) decides when to check, reads the bar and applies
// the outcome. Main thread only.
class NotchWatch {
public:
    using State = core::NotchPlanner::State;

    explicit NotchWatch(concurrency::MainExecutor& executor);

    // Stores the planner's state. True when what it hides changed: the change
    // is counted and logged with what is hidden and restored. A new state
    // that hides the same stays stored, silently.
    bool store(State state);
    // What is hidden now.
    std::set<core::AppKey> hidden() const { return notchState.hidden(); }
    // A screen notice at `at` is acted on at most once a second; true when
    // this one is (it is remembered).
    bool takeNotice(concurrency::Instant at);
    // A check found the screen in use notched or plain (an unknown one tells
    // nothing): logged when that changed.
    void noteActiveScreen(const core::NotchPlanner::ActiveScreen& active);
    // One more check found the screen in use plain: true from the second in a
    // row on, as one plain sighting is not trusted.
    bool plainSighting();
    // A check found it notched: the plain sightings start again.
    void notchSighting() { notchPlainStreak = 0; }

    State notchState;
    // Changes of the hidden set; the fold rescue waits while it moves.
    int notchChangeCount = 0;
    std::optional<concurrency::Instant> lastNotchNotice;
    std::optional<bool> lastActiveNotched;
    int notchPlainStreak = 0;
    // A check is under way (it spans two reads).
    bool isCheckingNotch = false;
    // The screen sensor's notices are subscribed.
    bool isScreenWatchRunning = false;
    // The watch task; its generation is the notch generation.
    concurrency::TaskSlot<> notchTask;
};

} // namespace pellacor::coordinator
