/*
 * Builds the section board's rows, one per application, from item snapshots and the profile. A
 * first pass groups items by owner bundle identifier, counting icons and on-bar icons and noting
 * each owner's first index and leftmost finite x. The applications are sorted left to right by
 * that x; the profile's other applications are appended; and, given an `order`, everything is
 * re-sorted stably by its rank there. Self and Apple rows are always shown and running, while
 * movable rows take their section from the profile.
 */
#include "MenuBarCore/Planning/SectionBoard.h"

#include "MenuBarCore/Planning/MenuBarPresence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace pellacor::core {

namespace {

// Per-owner totals from the first pass; `leftmostX` stays empty when no item of the owner has a
// frame with a non-NaN minX.
struct OwnerFacts {
    int icons = 0;
    int onBarIcons = 0;
    std::size_t firstSeen = 0;
    std::optional<double> leftmostX;
};

// The self check comes first, so the program's own row is `selfItem` even if its key would count
// as Apple.
SectionRow::Kind kindOf(const AppKey& app, const std::string& selfBundleID) {
    if (app.bundleID() == selfBundleID) {
        return SectionRow::Kind::selfItem;
    }
    return app.isApple() ? SectionRow::Kind::apple : SectionRow::Kind::movable;
}

} // namespace

std::vector<SectionRow> SectionBoard::rows(const std::vector<ItemSnapshot>& items, const Profile& profile,
                                           const std::set<std::string>& running,
                                           const std::string& selfBundleID, const std::vector<AppKey>& order,
                                           const std::vector<Rect>& screens) {
    std::unordered_map<std::string, OwnerFacts> facts;
    std::vector<AppKey> apps;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // Keyed by bundle identifier, so `apps` gets each bundle once, in first-seen order, taking
        // the owner of its first item.
        auto [entry, isNew] = facts.try_emplace(item.ownerBundleID());
        OwnerFacts& owner = entry->second;
        if (isNew) {
            owner.firstSeen = i;
            apps.push_back(item.owner());
        }
        ++owner.icons;
        // `onBarIcons` feeds `hiddenByMacOS` below: an owner with icons but none on the bar is
        // flagged.
        if (!MenuBarPresence::isOffMenuBar(item.frame(), screens)) {
            ++owner.onBarIcons;
        }
        if (const auto& frame = item.frame()) {
            const double x = frame->minX();
            // A NaN position cannot be ordered; such an item counts as one without a frame,
            // which keeps the sort below well defined.
            if (!std::isnan(x) && (!owner.leftmostX || x < *owner.leftmostX)) {
                owner.leftmostX = x;
            }
        }
    }

    // Owners with a leftmost x come first, ascending; ties and frameless owners fall back to
    // first-seen index. Example: A at x=40, B frameless, C at x=10 gives C, A, B.
    std::stable_sort(apps.begin(), apps.end(), [&](const AppKey& a, const AppKey& b) {
        const OwnerFacts& fa = facts.at(a.bundleID());
        const OwnerFacts& fb = facts.at(b.bundleID());
        if (fa.leftmostX.has_value() != fb.leftmostX.has_value()) {
            return fa.leftmostX.has_value();
        }
        if (fa.leftmostX && *fa.leftmostX != *fb.leftmostX) {
            return *fa.leftmostX < *fb.leftmostX;
        }
        return fa.firstSeen < fb.firstSeen;
    });

    // The profile's keys are already in bundle-identifier order.
    for (const auto& [app, section] : profile.sections) {
        // These applications have no items, so their rows get an icon count of 0, and they sit
        // after every application seen in `items`.
        if (!facts.contains(app.bundleID()) && !app.isApple() && app.bundleID() != selfBundleID) {
            apps.push_back(app);
        }
    }

    if (!order.empty()) {
        std::unordered_map<std::string, std::int64_t> firstPosition;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // try_emplace keeps the first index, so for order [X, Y, X], X ranks 0 and Y ranks 1.
            firstPosition.try_emplace(order[i].bundleID(), static_cast<std::int64_t>(i));
        }
        auto rank = [&](const AppKey& app) -> std::int64_t {
            if (auto it = firstPosition.find(app.bundleID()); it != firstPosition.end()) {
                return it->second;
            }
            // The program itself ranks -1 when `order` lacks it, placing it first; any other
            // missing application ranks last and, by the stable sort, keeps its earlier relative
            // place.
            return app.bundleID() == selfBundleID ? -1 : std::numeric_limits<std::int64_t>::max();
        };
        std::stable_sort(apps.begin(), apps.end(),
                         [&](const AppKey& a, const AppKey& b) { return rank(a) < rank(b); });
    }

    std::vector<SectionRow> rows;
    rows.reserve(apps.size());
    for (auto& app : apps) {
        const auto kind = kindOf(app, selfBundleID);
        const auto found = facts.find(app.bundleID());
        const OwnerFacts* owner = found != facts.end() ? &found->second : nullptr;
        const int icons = owner != nullptr ? owner->icons : 0;
        // Self and Apple rows are fixed to shown and running, whatever `running` holds.
        if (kind != SectionRow::Kind::movable) {
            rows.push_back(SectionRow{.app = std::move(app),
                                      .section = Section::shown,
                                      .kind = kind,
                                      .iconCount = icons,
                                      .isRunning = true,
                                      .hiddenByMacOS = false,
                                      .keptOffForRoom = false});
            continue;
        }
        const Section section = profile.section(app);
        const bool hasIcons = icons > 0;
        // An application counts as running when it has icons, even if `running` lacks it.
        const bool isRunning = hasIcons || running.contains(app.bundleID());
        const bool hiddenByMacOS = hasIcons && owner->onBarIcons == 0;
        // `keptOffForRoom` always starts false here.
        rows.push_back(SectionRow{.app = std::move(app),
                                  .section = section,
                                  .kind = kind,
                                  .iconCount = icons,
                                  .isRunning = isRunning,
                                  .hiddenByMacOS = hiddenByMacOS,
                                  .keptOffForRoom = false});
    }
    return rows;
}

} // namespace pellacor::core
