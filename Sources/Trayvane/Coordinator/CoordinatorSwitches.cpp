#include "Trayvane/Coordinator/Coordinator.h"

namespace pellacor::coordinator {

using core::FeatureSwitch;

void Coordinator::setSwitch(FeatureSwitch which, bool on) {
    bool& stored = switches[core::indexOf(which)];
    if (stored == on) {
        return;
    }
    stored = on;
    // Before the start nothing runs that a switch governs, and the start's
    // first run of the hub starts what the switches ask for.
    if (!hasStarted) {
        return;
    }
    switch (which) {
    case FeatureSwitch::hoverReveal:
        updateHoverWatch();
        break;
    case FeatureSwitch::belowBar:
        // Switched off, an open panel closes before the notch handling, which
        // may have needed it, is judged again.
        if (!on) {
            setBelowBar(false);
        }
        notchSettingChanged();
        break;
    case FeatureSwitch::userSwitcherStandIn:
        updateStandIn();
        break;
    case FeatureSwitch::dragSort:
        updateDragWatch();
        break;
    case FeatureSwitch::notchOverflow:
        notchSettingChanged();
        break;
    }
}

} // namespace pellacor::coordinator
