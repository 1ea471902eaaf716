#include "MenuBarCore/Planning/VisibilityPlanner.h"

#include "MenuBarCore/Text/Text.h"

#include <algorithm>

namespace pellacor::core {

namespace {

struct AllowedSections {
    bool shown = false;
    bool hidden = false;

    bool contains(Section section) const {
        switch (section) {
        case Section::shown:
            return shown;
        case Section::hidden:
            return hidden;
        case Section::alwaysHidden:
            return false;
        }
        return false;
    }
};

} // namespace

VisibilityPlan VisibilityPlanner::plan(const VisibilityInput& input) {
    std::string self = Text::trimmed(input.selfBundleID);
    if (self.empty()) {
        return VisibilityPlan::noRestriction();
    }

    AllowedSections allowedSections;
    switch (input.state) {
    case MenuBarState::starting:
    case MenuBarState::needsPermission:
    case MenuBarState::paused:
    case MenuBarState::privacyOverride:
        return VisibilityPlan::noRestriction();
    case MenuBarState::revealedAll:
        // Everything may show, but not everything fits: the room is made by restricting.
        if (!input.makeRoom) {
            return VisibilityPlan::noRestriction();
        }
        break;
    case MenuBarState::collapsed:
        allowedSections = {.shown = true, .hidden = false};
        break;
    case MenuBarState::revealed:
        allowedSections = {.shown = true, .hidden = true};
        break;
    }
    if (input.temporarilyUnrestricted) {
        return VisibilityPlan::noRestriction();
    }
    if (input.makeRoom) {
        allowedSections = {};
    }

    const bool consultNotch = input.state == MenuBarState::collapsed;
    auto isAllowed = [&](const AppKey& app, Section section) {
        if (app.isApple()) {
            return true;
        }
        if (!allowedSections.contains(section)) {
            return false;
        }
        return !(consultNotch && input.notchOverflow.contains(app));
    };

    // The identifiers are gathered by address, in order and each once, and
    // copied once at the end. The owners come ordered from the engine and the
    // profile's sections are a map of the same order, so one walk over both
    // judges every candidate with its section; any other order of owners is
    // sorted first.
    const auto& sections = input.profile.sections;
    std::vector<const AppKey*> owners;
    owners.reserve(input.currentOwners.size());
    for (const auto& owner : input.currentOwners) {
        owners.push_back(&owner);
    }
    auto byKey = [](const AppKey* a, const AppKey* b) { return *a < *b; };
    if (!std::is_sorted(owners.begin(), owners.end(), byKey)) {
        std::sort(owners.begin(), owners.end(), byKey);
    }

    std::vector<const std::string*> judged;
    judged.reserve(owners.size() + sections.size());
    auto owner = owners.begin();
    auto entry = sections.begin();
    while (owner != owners.end() || entry != sections.end()) {
        if (entry == sections.end() || (owner != owners.end() && **owner < entry->first)) {
            // An owner the profile does not name yet falls in its new-item section.
            const AppKey& app = **owner;
            if (isAllowed(app, input.profile.newItemSection) &&
                (judged.empty() || *judged.back() != app.bundleID())) {
                judged.push_back(&app.bundleID());
            }
            ++owner;
            continue;
        }
        while (owner != owners.end() && **owner == entry->first) {
            ++owner;
        }
        if (isAllowed(entry->first, entry->second)) {
            judged.push_back(&entry->first.bundleID());
        }
        ++entry;
    }

    std::vector<const std::string*> extra;
    extra.reserve(input.temporarilyShown.size() + 1);
    for (const auto& app : input.temporarilyShown) {
        if (!app.bundleID().empty()) {
            extra.push_back(&app.bundleID());
        }
    }
    auto byText = [](const std::string* a, const std::string* b) { return *a < *b; };
    extra.insert(std::upper_bound(extra.begin(), extra.end(), &self, byText), &self);

    std::vector<const std::string*> allowed;
    allowed.reserve(judged.size() + extra.size());
    std::merge(judged.begin(), judged.end(), extra.begin(), extra.end(), std::back_inserter(allowed), byText);
    auto sameText = [](const std::string* a, const std::string* b) { return *a == *b; };
    allowed.erase(std::unique(allowed.begin(), allowed.end(), sameText), allowed.end());

    std::vector<std::string> bundleIDs;
    bundleIDs.reserve(allowed.size());
    for (const auto* bundleID : allowed) {
        bundleIDs.push_back(*bundleID);
    }
    return VisibilityPlan::allow(std::move(bundleIDs));
}

} // namespace pellacor::core
