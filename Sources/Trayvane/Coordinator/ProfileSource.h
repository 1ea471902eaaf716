#pragma once

#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/ProfileEdit.h"

#include <memory>

namespace pellacor::coordinator {

// How the active profile changed, as its owner tells the engine.
struct ProfileChange {
    // The active profile before the change.
    core::Profile before;
    core::EditOrigin origin = core::EditOrigin::engine;
    // The person changed the profile where only a write of the layout order
    // puts the change on the bar (the sections page), not on the bar itself
    // (a Command-drag).
    bool changedOffBar = false;
};

// The active profile's one owner, as the engine sees it. The engine keeps no
// copy: it reads the profile where the owner holds it, and asks the owner for
// every change it makes itself (taking in new applications, a Command-drag,
// the bar's order), each change carrying who made it. The owner makes the
// change, then tells its followers, the engine among them
// (`Coordinator::profileChanged`), so that what the engine does next follows
// the profile as stored. Main thread.
class ProfileSource {
public:
    virtual ~ProfileSource() = default;

    // The active profile now; valid until the next change of the profiles.
    virtual const core::Profile& activeProfile() const = 0;
    // Makes the change on the profile it names; a change that changes
    // nothing, or names a profile the owner does not hold, is dropped.
    virtual void edit(const core::ProfileEdit& edit) = 0;
    // While the hold is kept, a save of the changes made so far waits (but
    // never past the program's end): a change the engine puts on the bar by
    // writing the layout order is saved together with the order it then
    // takes in from the bar. The save is made on the turn after the last
    // hold goes.
    [[nodiscard]] virtual std::shared_ptr<void> holdSave() = 0;
};

} // namespace pellacor::coordinator
