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

bool Coordinator::absorbItems(std::vector<ItemSnapshot> read) {
    const bool ownersAdded = reading->noteOwners(read);

    const auto newcomers = core::IdentityMatcher::adoptNewApps(profile, read, timings.selfBundleID);
    const bool added = !newcomers.empty();
    if (added) {
        std::vector<std::string> names;
        names.reserve(newcomers.size());
        for (const auto& [app, section] : newcomers) {
            names.push_back(app.bundleID());
        }
        const core::Section section = profile.newItemSection;
        core::Log::app().info("初めて見るアプリを「{}」に入れました（{}）", core::rawValue(section),
                              fmt::join(names, ","));
        // The document's owner makes the same change on its copy.
        if (callbacks.onProfileEdit) {
            callbacks.onProfileEdit(
                core::ProfileEdit::adopting(profile.id(), newcomers, core::EditOrigin::engine));
        }
        if (section == core::Section::shown) {
            schedulePlaceShown(0s);
        }
    }

    if (reading->keep(std::move(read)) && callbacks.onItemsChange) {
        const std::vector<ItemSnapshot> changed = reading->items();
        callbacks.onItemsChange(changed);
    }
    return added || ownersAdded;
}

} // namespace pellacor::coordinator
