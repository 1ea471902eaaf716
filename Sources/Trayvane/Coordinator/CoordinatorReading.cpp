#include "MenuBarCore/Matching/IdentityMatcher.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>

namespace pellacor::coordinator {

using core::AppKey;
using core::ItemSnapshot;
using core::MenuBarState;
using namespace std::chrono_literals;

std::optional<Coordinator::Generation> Coordinator::readMark() const {
    const auto unrestricted = core::VisibilityPlan::noRestriction();
    if (requestedPlan != unrestricted || services.visibility->currentPlan() != unrestricted ||
        !unrestrictedSince || clocks.now() - *unrestrictedSince < restrictionSettle) {
        return std::nullopt;
    }
    return applyTask.generation();
}

void Coordinator::refreshItems() {
    if (isShutDown) {
        return;
    }
    reading->refresh(readMark());
}

void Coordinator::absorbFullRead(const system::ItemReading::Result& result, std::optional<Generation> mark,
                                 int startedAt) {
    noteUserSwitcher(result, mark);
    if (result.isUnavailable()) {
        if (*result.reason() == system::UnavailableReason::noAccessibilityPermission &&
            isShowingState(base)) {
            setBase(MenuBarState::needsPermission, std::nullopt);
        }
        return;
    }
    auto read = result.value();
    if (!read) {
        return;
    }
    const bool changed = absorbItems(reading->withLaterFinds(std::move(*read), startedAt));
    if (base == MenuBarState::needsPermission) {
        // A read that succeeds while waiting for the permission means it is back.
        if (!knownUntrusted()) {
            beginStarting();
        }
    } else if (changed && planFollowsProfile()) {
        enforce();
    }
}

void Coordinator::absorbQuickFind(const std::string& bundleID, std::vector<ItemSnapshot> merged) {
    const bool changed = absorbItems(std::move(merged));
    reading->noteQuickFind(bundleID);
    if (changed && planFollowsProfile()) {
        enforce();
    }
}

bool Coordinator::planFollowsProfile() const {
    // Paused (unless a press makes room), starting or waiting for the
    // permission, nothing is hidden whatever the profile holds.
    return !isShutDown && (isShowingState(base) || (temporary->makesRoom() && mayMakeRoom()));
}

std::optional<core::ProfileEdit> Coordinator::adoptionInto(const core::Profile& into) const {
    return adoption(into, reading->items());
}

std::optional<core::ProfileEdit> Coordinator::adoption(const core::Profile& into,
                                                       const std::vector<ItemSnapshot>& read) const {
    std::set<core::AppKey> placed;
    for (const auto& [app, section] : into.sections) {
        placed.insert(app);
    }
    // The profile is copied only when the read brings an application it does not place.
    if (core::IdentityMatcher::newApps(read, placed).empty()) {
        return std::nullopt;
    }
    core::Profile adopting = into;
    const auto newcomers = core::IdentityMatcher::adoptNewApps(adopting, read, timings.selfBundleID);
    if (newcomers.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    names.reserve(newcomers.size());
    for (const auto& [app, section] : newcomers) {
        names.push_back(app.bundleID());
    }
    core::Log::app().info("初めて見るアプリを「{}」に入れました（{}）", core::rawValue(into.newItemSection),
                          fmt::join(names, ","));
    return core::ProfileEdit::adopting(into.id(), newcomers, core::EditOrigin::engine);
}

bool Coordinator::absorbItems(std::vector<ItemSnapshot> read) {
    const bool ownersAdded = reading->noteOwners(read);
    const auto adopting = adoption(profile(), read);
    // The read is in place before the profile changes, so that whoever
    // follows the profile builds from the new items.
    const bool itemsChanged = reading->keep(std::move(read));

    if (adopting) {
        // What it did is known here: the callers enforce it, and what the
        // adoption shows is placed.
        services.profiles->edit(*adopting);
        if (profile().newItemSection == core::Section::shown) {
            schedulePlaceShown(0s);
        }
    }

    if (itemsChanged && callbacks.onItemsChange) {
        const std::vector<ItemSnapshot> changed = reading->items();
        callbacks.onItemsChange(changed);
    }
    return adopting.has_value() || ownersAdded;
}

} // namespace pellacor::coordinator
