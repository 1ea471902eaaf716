#pragma once

#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/ProfileEdit.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Coordinator/ProfileSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pellacor::testing {

// The active profile's owner for a coordinator under test, standing for the
// state document's store: it makes each edit the coordinator sends and
// answers what it did, and tells the coordinator of changes made outside it,
// as the store's followers do. Nothing is saved.
class HeldProfile final : public coordinator::ProfileSource {
public:
    explicit HeldProfile(core::Profile profile) : profile_(std::move(profile)) {}

    const core::Profile& activeProfile() const override { return profile_; }
    std::optional<coordinator::ProfileChange> edit(const core::ProfileEdit& edit) override {
        if (onEdit) {
            onEdit(edit);
        }
        core::Profile before = profile_;
        if (!edit.applyTo(profile_)) {
            return std::nullopt;
        }
        return coordinator::ProfileChange{
            .before = std::move(before), .after = profile_, .origin = edit.origin(), .engineOwn = true};
    }

    // Puts `next` in place as a change made outside the coordinator (a
    // switch, another profile's content; `onPage`: the person's change on
    // the sections page) and tells the coordinator.
    void put(core::Profile next, bool onPage = false) {
        core::Profile before = std::exchange(profile_, std::move(next));
        if (profile_ != before) {
            tell({.before = std::move(before),
                  .after = profile_,
                  .origin = core::EditOrigin::person,
                  .changedOffBar = onPage});
        }
    }

    // Told of every edit the coordinator sends, before it is made.
    std::function<void(const core::ProfileEdit&)> onEdit;
    std::weak_ptr<coordinator::Coordinator> follower;

private:
    void tell(const coordinator::ProfileChange& change) const {
        if (const auto coordinator = follower.lock()) {
            coordinator->profileChanged(change);
        }
    }

    core::Profile profile_;
};

// Another owner's profile for a coordinator under test (the program's own
// store, say), every edit the coordinator sends told first.
class ToldProfile final : public coordinator::ProfileSource {
public:
    ToldProfile(std::shared_ptr<coordinator::ProfileSource> owner,
                std::function<void(const core::ProfileEdit&)> onEdit)
        : owner_(std::move(owner)), onEdit_(std::move(onEdit)) {}

    const core::Profile& activeProfile() const override { return owner_->activeProfile(); }
    std::optional<coordinator::ProfileChange> edit(const core::ProfileEdit& edit) override {
        onEdit_(edit);
        return owner_->edit(edit);
    }

private:
    std::shared_ptr<coordinator::ProfileSource> owner_;
    std::function<void(const core::ProfileEdit&)> onEdit_;
};

} // namespace pellacor::testing
