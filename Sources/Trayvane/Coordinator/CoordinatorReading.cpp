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
    } else if (changed) {
        enforce();
    }
}

void Coordinator::absorbQuickFind(const std::string& bundleID, std::vector<ItemSnapshot> merged) {
    const bool changed = absorbItems(std::move(merged));
    reading->noteQuickFind(bundleID);
    if (changed) {
        enforce();
    }
}

std::map<core::AppKey, core::Section> Coordinator::newcomersIn(const std::vector<ItemSnapshot>& read) const {
    std::set<core::AppKey> placed;
    for (const auto& [app, section] : profile().sections) {
        placed.insert(app);
    }
    // The profile is copied only when the read brings an application it does not place.
    if (core::IdentityMatcher::newApps(read, placed).empty()) {
        return {};
    }
    core::Profile adopting = profile();
    return core::IdentityMatcher::adoptNewApps(adopting, read, timings.selfBundleID);
}

bool Coordinator::absorbItems(std::vector<ItemSnapshot> read) {
    const bool ownersAdded = reading->noteOwners(read);
    const auto newcomers = newcomersIn(read);
    // The read is in place before anyone hears of it, so whoever follows the
    // profile's change below builds from the new items.
    const bool itemsChanged = reading->keep(std::move(read));

    const bool added = !newcomers.empty();
    if (added) {
        std::vector<std::string> names;
        names.reserve(newcomers.size());
        for (const auto& [app, section] : newcomers) {
            names.push_back(app.bundleID());
        }
        const core::Section section = profile().newItemSection;
        core::Log::app().info("初めて見るアプリを「{}」に入れました（{}）", core::rawValue(section),
                              fmt::join(names, ","));
        services.profiles->edit(
            core::ProfileEdit::adopting(profile().id(), newcomers, core::EditOrigin::engine));
        if (section == core::Section::shown) {
            schedulePlaceShown(0s);
        }
    }

    if (itemsChanged && callbacks.onItemsChange) {
        const std::vector<ItemSnapshot> changed = reading->items();
        callbacks.onItemsChange(changed);
    }
    return added || ownersAdded;
}

} // namespace pellacor::coordinator
