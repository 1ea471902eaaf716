#include "MenuBarCore/Planning/VisibilityInput.h"
#include "MenuBarCore/Planning/VisibilityPlanner.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>

namespace pellacor::coordinator {

using core::AppKey;
using core::VisibilityPlan;

// What may be shown, and the requests that restrict the bar to it.
struct Coordinator::Visibility {
    // Running applications and every owner seen so far.
    static std::set<AppKey> currentOwners(const Coordinator& self);
    // The same, as an ordered list.
    static std::vector<AppKey> currentOwnerList(const Coordinator& self);
    // What `allowedOnBar` tells, as an allow plan, or no restriction for everything.
    static VisibilityPlan allowedPlan(const Coordinator& self);
    // What may be shown, planned from the model now.
    static VisibilityPlan planNow(const Coordinator& self);
    // Keeps what the bar is let show now, before the restriction changes.
    static void noteAllowanceChange(Coordinator& self);
    static concurrency::Task<void> applyPlan(std::weak_ptr<Coordinator> weak, Generation generation,
                                             VisibilityPlan plan);
    static void restrictionFinished(Coordinator& self, const system::SystemResult<VisibilityPlan>& result);
};

std::set<AppKey> Coordinator::Visibility::currentOwners(const Coordinator& self) {
    std::set<AppKey> owners = self.reading->knownOwners();
    for (const auto& bundleID : self.services.appWatcher->runningBundleIDs()) {
        owners.insert(AppKey(bundleID));
    }
    return owners;
}

std::vector<AppKey> Coordinator::Visibility::currentOwnerList(const Coordinator& self) {
    // Both sides are ordered by the identifier, so one merge gives the union in
    // order without building a set on every plan.
    const auto& knownOwners = self.reading->knownOwners();
    const auto& running = self.services.appWatcher->runningBundleIDs();
    std::vector<AppKey> owners;
    owners.reserve(knownOwners.size() + running.size());
    auto known = knownOwners.begin();
    auto runningID = running.begin();
    while (known != knownOwners.end() || runningID != running.end()) {
        if (runningID == running.end() || (known != knownOwners.end() && known->bundleID() < *runningID)) {
            owners.push_back(*known++);
        } else if (known == knownOwners.end() || *runningID < known->bundleID()) {
            owners.emplace_back(*runningID++);
        } else {
            owners.push_back(*known++);
            ++runningID;
        }
    }
    return owners;
}

std::set<AppKey> Coordinator::notchPlanOverflow() const {
    if (!isNotchHandlingActive()) {
        return {};
    }
    std::set<AppKey> overflow = notch->keptOff();
    if (overflow.empty()) {
        return overflow;
    }
    const auto& shown = temporary->shown();
    const bool revealedInOverflow = std::any_of(
        shown.begin(), shown.end(), [&](const auto& reveal) { return overflow.contains(reveal.second); });
    if (!revealedInOverflow) {
        return overflow;
    }
    // An overflowed application is shown for a press: every shown application
    // leaves the bar meanwhile, which makes room for it left of the notch.
    for (const auto& owner : Visibility::currentOwners(*this)) {
        if (!owner.isApple() && owner.bundleID() != timings.selfBundleID &&
            profile().section(owner) == core::Section::shown) {
            overflow.insert(owner);
        }
    }
    return overflow;
}

namespace {

// What two allowances both let show, each an allow plan or everything (no
// restriction). Plans are shared, not copied: a plan narrowed by itself, or by
// everything, is the same plan, which is what a settled bar gives on every toggle.
VisibilityPlan narrowed(const VisibilityPlan& allowed, const VisibilityPlan& by) {
    if (by.isNoRestriction() || allowed == by) {
        return allowed;
    }
    if (allowed.isNoRestriction()) {
        return by;
    }
    auto sortedList = [](const VisibilityPlan& plan) {
        std::vector<std::string> list = *plan.allowedBundleIDs();
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    };
    const auto* first = allowed.allowedBundleIDs();
    const auto* second = by.allowedBundleIDs();
    std::vector<std::string> both;
    if (std::is_sorted(first->begin(), first->end()) && std::is_sorted(second->begin(), second->end())) {
        std::set_intersection(first->begin(), first->end(), second->begin(), second->end(),
                              std::back_inserter(both));
    } else {
        const auto a = sortedList(allowed);
        const auto b = sortedList(by);
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    }
    return VisibilityPlan::allow(std::move(both));
}

} // namespace

VisibilityPlan Coordinator::Visibility::allowedPlan(const Coordinator& self) {
    auto allowed = self.services.visibility->currentPlan();
    if (self.requestedPlan) {
        allowed = narrowed(allowed, *self.requestedPlan);
    }
    // An application newly let show puts its items back in its own time.
    if (self.allowanceChange && self.clocks.now() - self.allowanceChange->at < restrictionSettle) {
        allowed = narrowed(allowed, self.allowanceChange->before);
    }
    return allowed;
}

std::optional<std::set<std::string>> Coordinator::allowedOnBar() const {
    const auto allowed = Visibility::allowedPlan(*this);
    const auto* list = allowed.allowedBundleIDs();
    if (list == nullptr) {
        return std::nullopt;
    }
    return std::set<std::string>(list->begin(), list->end());
}

void Coordinator::Visibility::noteAllowanceChange(Coordinator& self) {
    self.allowanceChange = AllowanceChange{allowedPlan(self), self.clocks.now()};
}

VisibilityPlan Coordinator::Visibility::planNow(const Coordinator& self) {
    auto owners = currentOwnerList(self);
    auto overflow = self.notchPlanOverflow();
    std::set<AppKey> shownForNow;
    for (const auto& [serial, app] : self.temporary->shown()) {
        shownForNow.insert(app);
    }
    // Room is made only where the state allows it (a pause may have come
    // meanwhile). The person's pause shows everything, as revealing
    // everything does, and room is made the same way.
    const bool makeRoom = self.temporary->makesRoom() && self.mayMakeRoom();
    core::MenuBarState state = self.effectiveState();
    if (makeRoom && state == core::MenuBarState::paused) {
        state = core::MenuBarState::revealedAll;
    }
    core::VisibilityInput input{
        .state = state,
        .currentOwners = std::move(owners),
        .notchOverflow = std::move(overflow),
        .temporarilyShown = std::move(shownForNow),
        .temporarilyUnrestricted = !self.temporary->lifts().empty(),
        .selfBundleID = self.timings.selfBundleID,
        .makeRoom = makeRoom,
    };
    return core::VisibilityPlanner::plan(input, self.profile());
}

void Coordinator::enforce() {
    if (isShutDown) {
        return;
    }
    auto plan = Visibility::planNow(*this);
    // What would come onto a full bar waits until room is made for it, so
    // that it pushes nothing, the control item least of all, behind the notch.
    const bool held = holdForRoom(plan);
    if (held) {
        plan = Visibility::planNow(*this);
    }
    restrict(std::move(plan));
    if (held && callbacks.onNotchOverflowChange) {
        callbacks.onNotchOverflowChange(notch->keptOff());
    }
}

void Coordinator::restrict(VisibilityPlan plan) {
    if (plan.isNoRestriction()) {
        // A repeated removal keeps the instant of the first.
        if (requestedPlan != plan) {
            unrestrictedSince = clocks.now();
            Visibility::noteAllowanceChange(*this);
        }
        applyTask.makeStale();
        requestedPlan = VisibilityPlan::noRestriction();
        applyTask.cancel();
        // Unlike an allow plan, a removal is sent every time: it must hold even if
        // something else put a restriction in force meanwhile.
        services.visibility->removeRestriction();
        return;
    }

    if (requestedPlan == plan) {
        return;
    }
    Visibility::noteAllowanceChange(*this);
    hasRequestedRestriction = true;
    requestedPlan = plan;
    // An earlier apply is left to run: its generation makes its answer stale.
    applyTask.replace([this, &plan](Generation generation) {
        return Visibility::applyPlan(weak_from_this(), generation, std::move(plan));
    });
}

concurrency::Task<void> Coordinator::Visibility::applyPlan(std::weak_ptr<Coordinator> weak,
                                                           Generation generation, VisibilityPlan plan) {
    std::shared_ptr<system::VisibilityControlling> visibility;
    {
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::applyTask, generation);
        if (!self || self->isShutDown) {
            co_return;
        }
        visibility = self->services.visibility;
    }
    auto result = co_await visibility->apply(std::move(plan));
    auto self = concurrency::lockIfCurrent(weak, &Coordinator::applyTask, generation);
    if (!self || self->isShutDown) {
        co_return;
    }
    restrictionFinished(*self, result);
}

void Coordinator::Visibility::restrictionFinished(Coordinator& self,
                                                  const system::SystemResult<VisibilityPlan>& result) {
    // The bar now holds the new restriction (or none, after a failure): what it
    // newly lets show comes back from here on.
    if (self.allowanceChange) {
        self.allowanceChange->at = self.clocks.now();
    }
    const auto plan = result.value();
    if (plan && !plan->isNoRestriction()) {
        const auto& ids = *plan->allowedBundleIDs();
        std::vector<std::string> others;
        std::copy_if(ids.begin(), ids.end(), std::back_inserter(others),
                     [](const std::string& id) { return !AppKey::isAppleBundleID(id); });
        core::Log::app().write(self.progressLevel(),
                               fmt::format("制限が効きました（許す {} 個・Apple 以外：{}）", ids.size(),
                                           fmt::join(others, ",")));
        if (self.callbacks.onRestrictionConfirmed) {
            self.callbacks.onRestrictionConfirmed();
        }
        return;
    }

    const auto reason = result.reason();
    const system::HealthProblem problem =
        reason && *reason == system::UnavailableReason::hidingComponentMissing
            ? system::HealthProblem::hidingComponentMissing
            : system::HealthProblem::hidingDidNotTakeEffect;
    // The next allow plan is sent even when it equals the one that failed.
    self.requestedPlan.reset();
    // A restriction that does not take makes no room: the presses that asked
    // for it learn so, and none is asked for again on their behalf.
    self.temporary->forgetRoom();
    core::Log::app().error("制限が効きませんでした。一時停止します");
    self.setBase(core::MenuBarState::paused, PauseReason::healthProblems({problem}));
}

} // namespace pellacor::coordinator
