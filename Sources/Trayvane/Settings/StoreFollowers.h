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

// What follows the state document's store, all from one subscription: told
// once for each turn's changes, when they are in place and saved, each
// follower in the order `follow` takes them. The profile bar's choices, then
// the sections page's warning (after every change and every save); when the
// active profile changed, the sections page's profile (its rows follow; it
// is handed the profile only when its own differs, so a change it made comes
// back as nothing to do), then the coordinator (unless the change was all
// its own, which it acted on as it made it), then `afterActiveProfile` (the
// panels' refresh; for the engine's own change only when it places or orders
// an application otherwise); when the document was read on a later turn than
// the start (it could not be read then), the sections page's line on where it
// lies, then `afterRead` (the rules page and the rules). Every target is
// held weakly and skipped once gone. Main thread.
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
