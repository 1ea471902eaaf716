/*
 * Makes one profile edit on the given profile, chosen by the edit's kind, and reports whether
 * anything changed.
 */
#include "MenuBarCore/Model/ProfileEdit.h"

namespace pellacor::core {

bool ProfileEdit::applyTo(Profile& profile) const {
    bool changed = false;
    switch (kind_) {
    case Kind::adopt:
        for (const auto& [app, section] : sections_) {
            // try_emplace keeps a section the profile already gives, and it does not go through
            // Profile::assign's Apple check.
            changed |= profile.sections.try_emplace(app, section).second;
        }
        break;
    case Kind::assign:
        for (const auto& [app, section] : sections_) {
            changed |= profile.assign(app, section);
        }
        break;
    case Kind::order: {
        std::vector<AppKey> order = profile.orderFollowingBar(order_);
        // Compared before the move, which leaves `order` emptied.
        changed = profile.order != order;
        profile.order = std::move(order);
        break;
    }
    }
    return changed;
}

} // namespace pellacor::core
