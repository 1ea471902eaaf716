#pragma once

#include "MenuBarCore/Planning/VisibilityInput.h"
#include "MenuBarCore/Planning/VisibilityPlan.h"

namespace pellacor::core {

// Decides which applications may show status items right now. Pure: the same
// input always gives the same plan.
class VisibilityPlanner {
public:
    VisibilityPlanner() = delete;

    // No restriction while starting, waiting for permission, paused, revealing
    // everything (unless the notch keeps something off), under the privacy
    // override, during a lift or without an own identifier. Otherwise an allow
    // list, sorted by code point and without repeats, of: Apple applications;
    // the applications whose section the state shows, less the notch overflow;
    // the temporarily shown applications; and the program itself. While room is made for a
    // temporarily shown application, in `collapsed`, `revealed` and
    // `revealedAll` alike, no section is shown.
    static VisibilityPlan plan(const VisibilityInput& input);
    // The same plan for `profile`, read where it lies instead of copied into
    // the input (whose own profile is not read): a copy of its sections costs
    // as much as the rest of a toggle.
    static VisibilityPlan plan(const VisibilityInput& input, const Profile& profile);
};

} // namespace pellacor::core
