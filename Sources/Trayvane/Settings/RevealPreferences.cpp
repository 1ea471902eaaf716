#include "Trayvane/Settings/RevealPreferences.h"

#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Common/FeatureSwitchTable.h"

namespace pellacor::app {

std::optional<double> RevealPreferences::realUserSwitcherWidth() const {
    return defaults.number(DefaultsKey::realUserSwitcherWidth);
}

std::optional<bool> RevealPreferences::realUserSwitcherInBar() const {
    return defaults.boolValue(DefaultsKey::realUserSwitcherInBar);
}

bool RevealPreferences::switchOn(core::FeatureSwitch which) const {
    return FeatureSwitchTable::stored(defaults, which);
}

} // namespace pellacor::app
