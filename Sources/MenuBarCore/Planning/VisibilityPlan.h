#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pellacor::core {

// What the menu bar may show: only the applications of a list (plus the system's
// own items), or everything.
class VisibilityPlan {
public:
    static VisibilityPlan allow(std::vector<std::string> bundleIDs) {
        return VisibilityPlan(std::make_shared<const std::vector<std::string>>(std::move(bundleIDs)));
    }
    static VisibilityPlan noRestriction() { return VisibilityPlan(nullptr); }

    bool isNoRestriction() const { return bundleIDs_ == nullptr; }
    // The allowed bundle identifiers of an allow plan; null for no restriction.
    const std::vector<std::string>* allowedBundleIDs() const { return bundleIDs_.get(); }

    // Same case; allow lists equal element by element. An allow plan never equals
    // no restriction, even with an empty list.
    bool operator==(const VisibilityPlan& other) const {
        if (bundleIDs_ == other.bundleIDs_) {
            return true;
        }
        return bundleIDs_ != nullptr && other.bundleIDs_ != nullptr && *bundleIDs_ == *other.bundleIDs_;
    }

    // "noRestriction" or "allow(a.one, b.two)".
    std::string description() const;

private:
    // A plan is a value, but its list is never changed once made: copies share
    // it, since the engine copies the plan it asks for into the request, the
    // answer and what the bar was let show, on every toggle.
    explicit VisibilityPlan(std::shared_ptr<const std::vector<std::string>> bundleIDs)
        : bundleIDs_(std::move(bundleIDs)) {}

    std::shared_ptr<const std::vector<std::string>> bundleIDs_;
};

} // namespace pellacor::core
