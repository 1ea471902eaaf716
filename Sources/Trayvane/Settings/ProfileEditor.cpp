#include "Trayvane/Settings/ProfileEditor.h"

#include "Concurrency/TaskHandle.h"
#include "Concurrency/WhileAlive.h"

namespace pellacor::app {

ProfileEditor::ProfileEditor(std::shared_ptr<SettingsStore> store,
                             std::weak_ptr<coordinator::Coordinator> coordinator,
                             concurrency::MainExecutor& executor)
    : store_(std::move(store)), coordinator_(std::move(coordinator)), executor_(executor) {}

bool ProfileEditor::edit(bool byUser, std::string_view label, const Body& body) {
    const core::Profile before = store_->activeProfile();

    core::StoredState copy = store_->state();
    const std::optional<core::Uuid> activeID = copy.activeProfileIDResolved();
    const bool changed = body(copy);
    if (!changed) {
        return false;
    }
    if (byUser && copy.activeProfileIDResolved() != activeID) {
        copy.noteUserSwitch(); // a rule in force now stands overridden by the user
    }
    store_->replace(std::move(copy), label); // a failed save shows as the store's warning

    const core::Profile after = store_->activeProfile();
    if (after.id() != before.id()) {
        const bool reordered = !after.order.empty() && after.order != before.order;
        concurrency::spawn(executor_, applyOrder(coordinator_, reordered), "profile order");
    }
    if (onEdited) {
        onEdited();
    }
    return true;
}

concurrency::Task<void> ProfileEditor::applyOrder(std::weak_ptr<coordinator::Coordinator> weak,
                                                  bool reordered) {
    // The coordinator's own task holds it weakly, so this one lets it go.
    auto apply = [reordered](coordinator::Coordinator& coordinator) {
        return coordinator.applyOrder(reordered);
    };
    [[maybe_unused]] auto outcome = co_await concurrency::awaitWhileAlive(std::move(weak), apply);
}

} // namespace pellacor::app
