#include "Trayvane/Settings/ProfileEditor.h"

namespace pellacor::app {

ProfileEditor::ProfileEditor(std::shared_ptr<SettingsStore> store,
                             std::weak_ptr<coordinator::Coordinator> coordinator)
    : store_(std::move(store)), coordinator_(std::move(coordinator)) {}

bool ProfileEditor::edit(bool byUser, std::string_view label, const Body& body) {
    core::StoredState copy = store_->state();
    const std::optional<core::Uuid> activeID = copy.activeProfileIDResolved();
    const bool changed = body(copy);
    if (!changed) {
        return false;
    }
    if (copy.activeProfileIDResolved() != activeID) {
        if (byUser) {
            copy.noteUserSwitch(); // a rule in force now stands overridden by the user
        }
        adoptSeen(copy);
    }
    // A failed save shows as the store's warning. The coordinator follows
    // the store, and writes the order another profile brings.
    store_->replace(std::move(copy), label, byUser ? core::EditOrigin::person : core::EditOrigin::engine);
    if (actions_->onEdited) {
        actions_->onEdited();
    }
    return true;
}

void ProfileEditor::adoptSeen(core::StoredState& state) const {
    const auto coordinator = coordinator_.lock();
    const std::optional<core::Uuid> activeID = state.activeProfileIDResolved();
    if (!coordinator || coordinator->hasShutDown() || !activeID) {
        return;
    }
    for (auto& profile : state.profiles) {
        if (profile.id() == *activeID) {
            if (const auto adoption = coordinator->adoptionInto(profile)) {
                adoption->applyTo(profile);
            }
            return;
        }
    }
}

} // namespace pellacor::app
