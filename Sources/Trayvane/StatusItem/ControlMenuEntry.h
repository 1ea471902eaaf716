#pragma once

#include "MenuBarCore/Support/Uuid.h"
#include "Trayvane/Help/HelpTopic.h"
#include "Trayvane/StatusItem/ControlAction.h"

#include <optional>
#include <string>
#include <vector>

namespace pellacor::app {

// One entry of the control item's menu as the menu model lays it out; the
// shown menu draws these and reports the chosen one back.
struct ControlMenuEntry {
    bool isSeparator = false;
    std::string title;
    ControlAction action = ControlAction::none;
    // What the entry carries: a notice's help topic, a profile's id.
    std::optional<HelpTopic> topic;
    std::optional<core::Uuid> profileID;
    bool isChecked = false;
    std::string keyEquivalent;
    // The user's text inside the title (a profile's name, a list of
    // applications' names), which the drawn menu may shorten when it is
    // long, showing it whole in the entry's tip; empty for none.
    std::string shortenable;
    // The names a notice lists, and its title's key with "%@" where the list
    // goes: the drawn menu lists the names that fit whole and says how many
    // more there are, rather than cut a name in the middle of the list.
    std::vector<std::string> listed;
    std::string listedTitleKey;
    std::vector<ControlMenuEntry> submenu;

    static ControlMenuEntry separator() {
        ControlMenuEntry entry;
        entry.isSeparator = true;
        return entry;
    }
    static ControlMenuEntry item(std::string title, ControlAction action) {
        ControlMenuEntry entry;
        entry.title = std::move(title);
        entry.action = action;
        return entry;
    }

    // An entry without an action shows disabled, unless it carries a submenu.
    bool isEnabled() const { return action != ControlAction::none || !submenu.empty(); }

    bool operator==(const ControlMenuEntry&) const = default;
};

} // namespace pellacor::app
