#pragma once

#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/ProfileEdit.h"

#include <optional>

namespace pellacor::coordinator {

// What a change of the profiles did to the active profile: what an edit
// answers, and what the owner tells its followers once the changes of a turn
// are in place.
struct ProfileChange {
    // The active profile before the change, and after it.
    core::Profile before;
    core::Profile after;
    // The person made it (or, told for a turn, one of its changes), or the
    // program on its own.
    core::EditOrigin origin = core::EditOrigin::engine;
    // The person changed the profile where only a write of the layout order
    // puts the change on the bar (the sections page), not on the bar itself
    // (a Command-drag).
    bool changedOffBar = false;
    // Every change was one the engine asked for itself (`ProfileSource::edit`),
    // which it acted on as it made it: it is not told of it again.
    bool engineOwn = false;

    // Another profile became active.
    bool switched() const { return after.id() != before.id(); }
};

// The active profile's one owner, as the engine sees it. The engine keeps no
// copy: it reads the profile where the owner holds it, and asks the owner for
// every change it makes itself (taking in new applications, a Command-drag,
// the bar's order), each change carrying who made it. The answer says what
// the change did, and the engine acts on it from that value; the owner tells
// its followers (the engine among them, `Coordinator::profileChanged`) of
// every other change once the turn that made it is over, and decides by
// itself when it saves. Main thread.
class ProfileSource {
public:
    virtual ~ProfileSource() = default;

    // The active profile now; valid until the next change of the profiles.
    virtual const core::Profile& activeProfile() const = 0;
    // Makes the change on the profile it names and answers what it did to
    // the active profile; nothing when it changed nothing there (a change
    // that changes nothing, or names a profile the owner does not hold, is
    // dropped).
    virtual std::optional<ProfileChange> edit(const core::ProfileEdit& edit) = 0;
};

} // namespace pellacor::coordinator
