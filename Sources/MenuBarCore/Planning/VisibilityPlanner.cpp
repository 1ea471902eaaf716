#include "MenuBarCore/Planning/VisibilityPlanner.h"

#include "MenuBarCore/Text/Text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace pellacor::core {

namespace {

struct AllowedSections {
    bool shown = false;
    bool hidden = false;
    bool alwaysHidden = false;

    bool contains(Section section) const {
        switch (section) {
        case Section::shown:
            return shown;
        case Section::hidden:
            return hidden;
        case Section::alwaysHidden:
            return alwaysHidden;
        }
        return false;
    }
};

// An application with its identifier's first 16 bytes read as two numbers,
// most significant byte first and zeros past its end: the numbers compare as
// the bytes do, so most comparisons of the sort and the walks below end there
// without a call, and only identifiers alike in all 16 bytes compare their
// texts. (A shorter text padded with zeros ties only with one that holds
// zeros there too, and the texts decide.)
class Keyed {
public:
    // Inline: made out of line, its two numbers went back through memory to
    // be read as one, which stalls the walk at every entry.
    [[gnu::always_inline]] explicit Keyed(const AppKey& app) : app_(&app) {
        const std::string& text = app.bundleID();
        if (text.size() >= 16) {
            high_ = load(text.data());
            low_ = load(text.data() + 8);
            return;
        }
        char bytes[16] = {};
        std::copy_n(text.data(), text.size(), bytes);
        high_ = load(bytes);
        low_ = load(bytes + 8);
    }

    const AppKey& app() const { return *app_; }
    const std::string& text() const { return app_->bundleID(); }

    friend bool operator<(const Keyed& a, const Keyed& b) {
        if (a.high_ != b.high_) {
            return a.high_ < b.high_;
        }
        if (a.low_ != b.low_) {
            return a.low_ < b.low_;
        }
        return textLess(a, b);
    }
    friend bool operator==(const Keyed& a, const Keyed& b) {
        return a.high_ == b.high_ && a.low_ == b.low_ && textEqual(a, b);
    }

private:
    // Out of line, so that the comparisons above stay small enough for the
    // sort and the walks to take in.
    [[gnu::noinline]] static bool textLess(const Keyed& a, const Keyed& b) { return a.text() < b.text(); }
    [[gnu::noinline]] static bool textEqual(const Keyed& a, const Keyed& b) { return a.text() == b.text(); }

    static std::uint64_t load(const char* bytes) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        if constexpr (std::endian::native == std::endian::little) {
            value = __builtin_bswap64(value);
        }
        return value;
    }

    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
    const AppKey* app_;
};

// The owners in order. The engine hands them over in order; any other order is sorted.
std::vector<Keyed> orderedOwners(const std::vector<AppKey>& currentOwners) {
    std::vector<Keyed> owners;
    owners.reserve(currentOwners.size());
    for (const auto& owner : currentOwners) {
        owners.emplace_back(owner);
    }
    if (!std::is_sorted(owners.begin(), owners.end())) {
        std::sort(owners.begin(), owners.end());
    }
    return owners;
}

// The allow list as it is gathered: candidates arrive in order, the few
// extra applications (the temporarily shown ones and the program itself,
// themselves in order) are let in at their places, and each identifier is
// copied once.
class AllowList {
public:
    AllowList(std::vector<Keyed> extra, std::size_t most) : extra_(std::move(extra)), next_(extra_.begin()) {
        bundleIDs_.reserve(most + extra_.size());
    }

    void add(const Keyed& candidate) {
        while (next_ != extra_.end() && *next_ < candidate) {
            append(*next_++);
        }
        append(candidate);
    }

    std::vector<std::string> finished() && {
        while (next_ != extra_.end()) {
            append(*next_++);
        }
        return std::move(bundleIDs_);
    }

private:
    void append(const Keyed& next) {
        if (!last_ || !(*last_ == next)) {
            bundleIDs_.push_back(next.text());
            last_ = next;
        }
    }

    std::vector<Keyed> extra_;
    std::vector<Keyed>::const_iterator next_;
    std::optional<Keyed> last_;
    std::vector<std::string> bundleIDs_;
};

} // namespace

VisibilityPlan VisibilityPlanner::plan(const VisibilityInput& input) {
    return plan(input, input.profile);
}

VisibilityPlan VisibilityPlanner::plan(const VisibilityInput& input, const Profile& profile) {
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
        // Everything may show, but not everything fits: the room is made by
        // restricting, and what the notch keeps off stays off.
        if (!input.makeRoom && input.notchOverflow.empty()) {
            return VisibilityPlan::noRestriction();
        }
        allowedSections = {.shown = true, .hidden = true, .alwaysHidden = true};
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

    // What the notch keeps off stays off in every state that hides: a reveal
    // that brought it back would push the control item behind the notch. The
    // candidates come in the set's own order, so a cursor that only moves
    // forward answers each with a comparison instead of a search, which a
    // reveal, judging nearly every application, would pay for each.
    auto keptOff = input.notchOverflow.begin();
    const auto keptOffEnd = input.notchOverflow.end();
    auto isAllowed = [&](const AppKey& app, Section section) {
        if (app.isApple()) {
            return true;
        }
        if (!allowedSections.contains(section)) {
            return false;
        }
        while (keptOff != keptOffEnd && *keptOff < app) {
            ++keptOff;
        }
        return keptOff == keptOffEnd || !(*keptOff == app);
    };

    std::vector<Keyed> extra;
    extra.reserve(input.temporarilyShown.size() + 1);
    for (const auto& app : input.temporarilyShown) {
        if (!app.bundleID().empty()) {
            extra.emplace_back(app);
        }
    }
    const AppKey ownApp(std::move(self));
    const Keyed own(ownApp);
    extra.insert(std::upper_bound(extra.begin(), extra.end(), own), own);

    // The profile's sections are a map in the owners' order, so one walk over
    // both judges every candidate with its section, in order.
    const auto& sections = profile.sections;
    const std::vector<Keyed> owners = orderedOwners(input.currentOwners);
    AllowList allowed(std::move(extra), owners.size() + sections.size());
    auto owner = owners.begin();
    auto entry = sections.begin();
    std::optional<Keyed> named; // the entry's application
    const auto nextEntry = [&] {
        named = entry != sections.end() ? std::optional<Keyed>(Keyed(entry->first)) : std::nullopt;
    };
    nextEntry();
    while (owner != owners.end() || named) {
        if (!named || (owner != owners.end() && *owner < *named)) {
            // An owner the profile does not name yet falls in its new-item section.
            if (isAllowed(owner->app(), profile.newItemSection)) {
                allowed.add(*owner);
            }
            ++owner;
            continue;
        }
        while (owner != owners.end() && *owner == *named) {
            ++owner;
        }
        if (isAllowed(entry->first, entry->second)) {
            allowed.add(*named);
        }
        ++entry;
        nextEntry();
    }
    return VisibilityPlan::allow(std::move(allowed).finished());
}

} // namespace pellacor::core
