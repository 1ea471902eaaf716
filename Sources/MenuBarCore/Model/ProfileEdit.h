#pragma once

#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/Section.h"
#include "MenuBarCore/Support/Uuid.h"

#include <map>
#include <vector>

namespace pellacor::core {

// Who made a change of the profiles: the person (on a page, in a menu, by a
// Command-drag in the bar, by a command from outside), or the program on its
// own (the engine taking in applications it sees for the first time or the
// bar's order, a rule switching profiles). The state document's owner
// decides from it what may take a change away: the program makes its own
// again on whatever document it later runs on, the person's it cannot.
enum class EditOrigin { person, engine };

// A change the engine made to one stored profile, handed to the state
// document's owner, which makes it on its own copy of that profile: so the
// document has one writer, and a change made on a copy that is no longer the
// latest cannot undo another one. Three kinds: applications seen for the
// first time, each put into a section unless the profile places it already;
// applications moved into other sections (a Command-drag); the bar's order,
// taken as the profile's for the applications the bar has a place for. Each
// carries who made it.
class ProfileEdit {
public:
    enum class Kind { adopt, assign, order };

    static ProfileEdit adopting(Uuid profileID, std::map<AppKey, Section> newcomers, EditOrigin origin) {
        return ProfileEdit(Kind::adopt, origin, profileID, std::move(newcomers), {});
    }
    static ProfileEdit assigning(Uuid profileID, std::map<AppKey, Section> moves, EditOrigin origin) {
        return ProfileEdit(Kind::assign, origin, profileID, std::move(moves), {});
    }
    static ProfileEdit ordering(Uuid profileID, std::vector<AppKey> order, EditOrigin origin) {
        return ProfileEdit(Kind::order, origin, profileID, {}, std::move(order));
    }

    Kind kind() const { return kind_; }
    EditOrigin origin() const { return origin_; }
    const Uuid& profileID() const { return profileID_; }
    // The applications and their sections; empty for an order.
    const std::map<AppKey, Section>& sections() const { return sections_; }
    // The order; empty for the other kinds.
    const std::vector<AppKey>& order() const { return order_; }

    // Makes the change on `profile`, whatever its id: a newcomer keeps a
    // section the profile already gives it, a move follows `Profile::assign`
    // (an Apple application stays where it is), the bar's order replaces the
    // profile's, whose applications the bar has no place for keep theirs
    // (`Profile::orderFollowingBar`). True when anything changed.
    bool applyTo(Profile& profile) const;

    bool operator==(const ProfileEdit&) const = default;

private:
    ProfileEdit(Kind kind, EditOrigin origin, Uuid profileID, std::map<AppKey, Section> sections,
                std::vector<AppKey> order)
        : kind_(kind), origin_(origin), profileID_(profileID), sections_(std::move(sections)),
          order_(std::move(order)) {}

    Kind kind_;
    EditOrigin origin_;
    Uuid profileID_;
    std::map<AppKey, Section> sections_;
    std::vector<AppKey> order_;
};

} // namespace pellacor::core
