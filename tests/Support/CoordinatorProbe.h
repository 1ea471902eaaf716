#pragma once

#include "Trayvane/Coordinator/Coordinator.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellacor::coordinator {

// The tests' window onto the coordinator's private model, to read what a step
// changed. It writes nothing: a test reaches a state the way the program does,
// through the coordinator's entry points and the fakes (the fixture's `given…`
// helpers). Besides the pure judgements it runs two private operations the
// real path cannot reach on its own terms: the hover reveal meeting a panel
// closed behind the coordinator's back (the watch does not run while the panel
// is open), and the trust query of the start's decision.
class CoordinatorProbe {
public:
    using State = core::MenuBarState;

    // A task slot's generation, as the counts the tests compare.
    template <typename T> static int generation(const concurrency::TaskSlot<T>& slot) {
        return static_cast<int>(slot.generation());
    }

    static State base(const Coordinator& c) { return c.base; }
    static bool captureInUse(Coordinator& c) { return c.captureInUse; }
    static const std::optional<PauseReason>& pauseReason(Coordinator& c) { return c.pauseReason; }
    static int startGeneration(Coordinator& c) { return generation(c.startTask); }
    static const concurrency::TaskHandle<void>& startTask(Coordinator& c) { return c.startTask.handle(); }
    static std::optional<concurrency::Instant> startedAt(Coordinator& c) { return c.startedAt; }
    static bool isShutDown(Coordinator& c) { return c.isShutDown; }
    static bool hasStarted(Coordinator& c) { return c.hasStarted; }

    static int grantRetriesLeft(Coordinator& c) { return c.grantRetriesLeft; }
    static int offBarStreak(Coordinator& c) { return c.offBarStreak; }
    static std::optional<bool> accessibilityTrusted(Coordinator& c) { return c.accessibilityTrusted; }
    static const concurrency::TaskHandle<void>& trustTask(Coordinator& c) { return c.trustTask.handle(); }
    static bool knownUntrusted(Coordinator& c) { return c.knownUntrusted(); }

    static const core::Profile& profile(const Coordinator& c) { return c.profile(); }
    // The items read, the owners seen and the reads, through their own reads.
    static const BarReading& reading(const Coordinator& c) { return *c.reading; }

    static std::optional<int> readMark(Coordinator& c) {
        const auto mark = c.readMark();
        return mark ? std::optional(static_cast<int>(*mark)) : std::nullopt;
    }
    // The reveals and lifts for presses, through their own reads.
    static const TemporaryReveals& temporary(const Coordinator& c) { return *c.temporary; }
    static bool isPressingItem(Coordinator& c) { return c.isPressingItem; }
    static const std::shared_ptr<system::ItemPressing>& presser(const Coordinator& c) { return c.presser; }
    static bool foldRescue(const Coordinator& c) { return c.foldRescue; }
    // The notch handling's and the order writing's parts, through their own reads.
    static const NotchWatch& notch(const Coordinator& c) { return *c.notch; }
    static const OrderWriting& orderWriting(const Coordinator& c) { return *c.orderWriting; }
    static core::NotchPlanner::Input notchInput(const Coordinator& c, std::vector<core::ItemSnapshot> items,
                                                std::set<core::AppKey> visible, std::optional<double> right) {
        return c.notchInput(std::move(items), std::move(visible), right);
    }

    static std::string describe(const system::ItemReading::Result& result) {
        return Coordinator::describe(result);
    }
    static bool menuBarLooksHidden(const system::ItemReading::Result& result,
                                   const std::string& selfBundleID) {
        return Coordinator::menuBarLooksHidden(result, selfBundleID);
    }
    static bool isWorthRetrying(const system::HealthReport& report) {
        return Coordinator::isWorthRetrying(report);
    }
    static const std::optional<bool>& revealAfterStart(const Coordinator& c) { return c.revealAfterStart; }
    static bool isBelowBarShown(Coordinator& c) { return c.isBelowBarShown; }
    // The hover watch's reveal, for a panel closed behind the coordinator's
    // back while the watch could not run.
    static void hoverReveal(Coordinator& c) { c.hoverReveal(); }
    static const concurrency::TaskHandle<void>& collapseTask(Coordinator& c) {
        return c.collapseTask.handle();
    }
    static int collapseGeneration(Coordinator& c) { return generation(c.collapseTask); }
    static const concurrency::TaskHandle<void>& hoverTask(Coordinator& c) { return c.hoverTask.handle(); }
    static int hoverGeneration(Coordinator& c) { return generation(c.hoverTask); }

    static const std::optional<core::VisibilityPlan>& requestedPlan(Coordinator& c) {
        return c.requestedPlan;
    }
    static int restrictGeneration(Coordinator& c) { return generation(c.applyTask); }
    static const concurrency::TaskHandle<void>& applyTask(Coordinator& c) { return c.applyTask.handle(); }
    static std::optional<concurrency::Instant> unrestrictedSince(Coordinator& c) {
        return c.unrestrictedSince;
    }
    static bool hasRequestedRestriction(Coordinator& c) { return c.hasRequestedRestriction; }
    static std::set<core::AppKey> notchPlanOverflow(Coordinator& c) { return c.notchPlanOverflow(); }

    static std::map<core::AppKey, int> shownIconCounts(Coordinator& c) { return c.shownIconCounts(); }

    static bool isDragWatchRunning(Coordinator& c) { return c.isDragWatchRunning; }
    static int dragGeneration(Coordinator& c) { return generation(c.dragTask); }
    static const concurrency::TaskHandle<void>& dragTask(Coordinator& c) { return c.dragTask.handle(); }

    static const std::optional<bool>& realUserSwitcherInBar(const Coordinator& c) {
        return c.realUserSwitcherInBar;
    }
    static bool userSwitcherUnreachable(const Coordinator& c) { return c.userSwitcherUnreachable; }
    static bool isUserSwitcherStandInShown(Coordinator& c) { return c.isUserSwitcherStandInShown; }
    static const concurrency::TaskHandle<OrderOutcome>& standInPlacement(Coordinator& c) {
        return c.standInPlacement.handle();
    }
};

} // namespace pellacor::coordinator
