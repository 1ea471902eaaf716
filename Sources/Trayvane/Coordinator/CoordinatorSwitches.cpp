#include "Trayvane/Coordinator/Coordinator.h"

namespace pellacor::coordinator {

using core::FeatureSwitch;

bool Coordinator::switchOn(FeatureSwitch which) const {
    switch (which) {
    case FeatureSwitch::hoverReveal:
        return hoverRevealEnabled;
    case FeatureSwitch::belowBar:
        return belowBarEnabled;
    case FeatureSwitch::userSwitcherStandIn:
        return userSwitcherStandInEnabled;
    case FeatureSwitch::dragSort:
        return dragSortEnabled;
    case FeatureSwitch::notchOverflow:
        return notchOverflowEnabled;
    }
    return false;
}

void Coordinator::setSwitch(FeatureSwitch which, bool on) {
    if (switchOn(which) == on) {
        return;
    }
    // Before the start nothing runs that a switch governs, and the start's
    // first run of the hub starts what the switches ask for.
    const bool reacts = hasStarted;
    switch (which) {
    case FeatureSwitch::hoverReveal:
        hoverRevealEnabled = on;
        if (reacts) {
            updateHoverWatch();
        }
        break;
    case FeatureSwitch::belowBar:
        belowBarEnabled = on;
        if (reacts) {
            // Switched off, an open panel closes before the notch handling,
            // which may have needed it, is judged again.
            if (!on) {
                setBelowBar(false);
            }
            notchSettingChanged();
        }
        break;
    case FeatureSwitch::userSwitcherStandIn:
        userSwitcherStandInEnabled = on;
        if (reacts) {
            updateStandIn();
        }
        break;
    case FeatureSwitch::dragSort:
        dragSortEnabled = on;
        if (reacts) {
            updateDragWatch();
        }
        break;
    case FeatureSwitch::notchOverflow:
        notchOverflowEnabled = on;
        if (reacts) {
            notchSettingChanged();
        }
        break;
    }
}

} // namespace pellacor::coordinator
