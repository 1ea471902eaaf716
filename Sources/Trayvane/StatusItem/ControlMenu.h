#pragma once

#include "MenuBarCore/Model/MenuBarState.h"
#include "Trayvane/Coordinator/PauseReason.h"
#include "Trayvane/StatusItem/ControlMenuEntry.h"
#include "Trayvane/StatusItem/ProfileChoice.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::app {

// The control item's menu as data, built anew for every opening from what the
// item knows at that moment.
struct ControlMenu {
    struct Facts {
        core::MenuBarState state = core::MenuBarState::starting;
        std::optional<coordinator::PauseReason> pauseReason;
        std::optional<std::string> hotkeyNote;
        // Why changes are not saved: the state document could not be taken.
        std::optional<std::string> documentNotice;
        // The names of the shown applications kept off the bar for want of
        // room beside the notch.
        std::vector<std::string> keptOffForRoom;
        // The names of the revealed applications folded behind the chevron
        // because the bar had no room for them beside the notch.
        std::vector<std::string> foldedWhileRevealed;
        bool userSwitchAvailable = false;
        std::vector<ProfileChoice> profiles;
        bool profileIsAutomatic = false;
        bool isCheckingForUpdate = false;
    };

    static std::vector<ControlMenuEntry> build(const Facts& facts);
    // The notice naming the applications kept off the bar for want of room.
    static std::string keptOffForRoomText(const std::vector<std::string>& names);
    // The notice naming the revealed applications the bar had no room for.
    static std::string foldedWhileRevealedText(const std::vector<std::string>& names);
    // Names listed in a notice, and that `more` are left out; the names alone
    // when none is.
    static std::string namesAndMore(const std::string& names, std::size_t more);
    // The help topic the state's notice opens.
    static HelpTopic noticeTopic(core::MenuBarState state,
                                 const std::optional<coordinator::PauseReason>& reason);
    // The profile submenu's parent entry; nothing when there are no profiles.
    static std::optional<ControlMenuEntry> profileMenu(const std::vector<ProfileChoice>& profiles,
                                                       bool profileIsAutomatic);
};

} // namespace pellacor::app
