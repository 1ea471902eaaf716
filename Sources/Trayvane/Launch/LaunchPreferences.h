#pragma once

#include "MenuBarSystem/Login/LoginItemControlling.h"
#include "Trayvane/Common/UserDefaults.h"
#include "Trayvane/Coordinator/PauseReason.h"

#include <optional>
#include <string>

namespace pellacor::app {

// What the launch decides from the user defaults: whether hiding starts
// paused, which system version hiding was last confirmed under, and the
// login item turned on once by default. Main thread.
class LaunchPreferences {
public:
    explicit LaunchPreferences(UserDefaults defaults) : defaults(std::move(defaults)) {}

    // `osVersionChanged` when the system version differs from the confirmed
    // one (whatever the keys); otherwise `optionKeyAtLaunch` when Shift or
    // Option is held, else nothing. A first run (nothing confirmed yet) is
    // never paused for the version. While the defaults cannot be read for a
    // passing reason the confirmed version is unknown, and the start is
    // paused as a precaution: `optionKeyAtLaunch` when a key is held, else
    // `osVersionChanged`, as after a system update. Confirms nothing.
    std::optional<coordinator::PauseReason> pauseReasonAtLaunch(bool modifierHeld,
                                                                const std::string& currentOS) const;
    // A restriction took effect under this version: it becomes the confirmed
    // one. One that could not be stored waits in the defaults, is stored
    // again at the next confirmation, and is logged once stored. Nothing is
    // confirmed while the defaults cannot be read for a passing reason: the
    // version they hold may be the one that should pause the next start.
    void confirmOSVersion(const std::string& version);
    // Once per installation in the Applications folder: turns the login item
    // on, unless the user already has it on or waiting for approval. The mark
    // that the default was applied is stored first, and the default is applied
    // only when it was: one applied without its mark would come back at every
    // launch, over the user's own choice. Only a login item that ends up on or
    // waiting keeps the mark, so a failure is tried again at the next launch.
    // Nothing happens while the defaults cannot be read for a passing reason:
    // an unread mark is no first run.
    void applyLoginItemDefault(system::LoginItemControlling& loginItem, bool inApplicationsFolder);

    UserDefaults defaults;

private:
    void forgetLoginItemDefault();
};

} // namespace pellacor::app
