#pragma once

#include "MenuBarCore/Support/Subscription.h"

#include <functional>
#include <memory>

namespace pellacor::coordinator {
class Coordinator;
} // namespace pellacor::coordinator

namespace pellacor::app {

class ProfilesModel;
class SectionsModel;
class SettingsStore;

// What follows the state document's store, all from one subscription and so
// in one order. After every change: the profile bar's choices, then the
// sections page's warning. After a change of the active profile, whoever made
// it (the profile editor, the sections page, the coordinator itself): the
// sections page's profile (its rows follow), then the coordinator, which
// reads the profile from the store and decides whether to write the layout
// order, then `afterActiveProfile` (the panels' refresh). The page is handed
// the profile only when its own differs, so a change it made comes back as
// nothing to do. After a save made on a later
// turn than its changes, the sections page's warning again. After the
// document was read on a later turn than the start (it could not be read
// then), the sections page's line on where it lies, then `afterRead` (the
// rules page and the rules). Every target is held weakly and skipped once
// gone. Main thread.
struct StoreFollowers {
    std::weak_ptr<ProfilesModel> profiles;
    std::weak_ptr<SectionsModel> sections;
    std::weak_ptr<coordinator::Coordinator> coordinator;
    std::function<void()> afterActiveProfile;
    std::function<void()> afterRead;

    // They follow the store for as long as the subscription is kept; it
    // holds the store weakly.
    [[nodiscard]] core::Subscription follow(const std::shared_ptr<SettingsStore>& store) const;
};

} // namespace pellacor::app
