#pragma once

#include "MenuBarCore/Storage/StoredState.h"
#include "Trayvane/Common/HandedOnce.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/SettingsStore.h"
#include "Trayvane/StatusItem/ProfileChoice.h"

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace pellacor::app {

// The one write path of every profile and rule command: switching, adding,
// renaming and removing profiles, changing, moving and removing rules, and
// applying the rules, whoever asks. Each command is a transaction over a copy
// of the document (see `edit`). What shows or runs on the document follows
// the store, not the editor (`StoreFollowers`). Main thread.
class ProfileEditor {
public:
    // One operation on the document; true when it changed anything.
    using Body = std::function<bool(core::StoredState&)>;

    // The coordinator is held weakly.
    ProfileEditor(std::shared_ptr<SettingsStore> store, std::weak_ptr<coordinator::Coordinator> coordinator);

    // Every stored profile in stored order, named as the menus show it, the
    // active one marked.
    std::vector<ProfileChoice> choices() const { return store_->choices(); }

    // Runs `body` on a copy of the document. A body that changes nothing
    // leaves everything as it was (no save, no log, no callback). Otherwise
    // the store takes the copy: it logs it under `label`, and on the turn
    // after saves it (a failed save shows as its warning) and tells its
    // followers, which bring the profile bar, the sections page, the
    // coordinator and the panels up to date. A profile that becomes active takes in the same change the
    // applications the coordinator has already read on the bar and it does
    // not place yet, as the coordinator's next read would put them (so the
    // switch and that adoption are one change, saved and told once); the
    // coordinator, following the store, then writes its order. A user's
    // switch away from a rule's profile marks that rule as overridden
    // (`byUser` is false only for the rules' own switching, which the store
    // takes as the program's own change, not the person's). Answers the
    // body's answer.
    bool edit(bool byUser, std::string_view label, const Body& body);

    // What the editor reports, handed over once by `connect`.
    struct Actions {
        // An edit changed the document (in place; the store's followers
        // hear of it on the turn after).
        std::function<void()> onEdited{};
    };
    void connect(Actions actions) { actions_.take(std::move(actions)); }
    const Actions& actions() const { return actions_.get(); }

private:
    // Puts the applications the coordinator has read, and the newly active
    // profile does not place, into its section for new ones, as the
    // coordinator takes them in (`Coordinator::adoptionInto`).
    void adoptSeen(core::StoredState& state) const;

    std::shared_ptr<SettingsStore> store_;
    std::weak_ptr<coordinator::Coordinator> coordinator_;
    HandedOnce<Actions> actions_{"ProfileEditor"};
};

} // namespace pellacor::app
