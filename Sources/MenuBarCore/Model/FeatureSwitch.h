#pragma once

#include <array>
#include <cstddef>

namespace pellacor::core {

// The user's feature switches, which the General page of the settings sets
// and the engine acts on. What each one is called, where it is kept and what
// it reads as when absent is the shell's table of switches; here they only
// have a name both sides share.
enum class FeatureSwitch {
    hoverReveal,         // resting the pointer on the bar reveals
    belowBar,            // a reveal of the hidden section opens the below-bar panel
    userSwitcherStandIn, // the stand-in for the system's user switcher
    dragSort,            // Command-dragging an item across the control item changes its section
    notchOverflow,       // what does not fit beside the notch goes to the below-bar panel
};

// Every switch, in the order the General page lists them.
inline constexpr std::array<FeatureSwitch, 5> allFeatureSwitches{
    FeatureSwitch::hoverReveal, FeatureSwitch::belowBar, FeatureSwitch::userSwitcherStandIn,
    FeatureSwitch::dragSort, FeatureSwitch::notchOverflow};

inline constexpr std::size_t featureSwitchCount = allFeatureSwitches.size();

// The switch's place in `allFeatureSwitches`.
constexpr std::size_t indexOf(FeatureSwitch which) {
    return static_cast<std::size_t>(which);
}

static_assert(
    [] {
        for (std::size_t index = 0; index < featureSwitchCount; ++index) {
            if (indexOf(allFeatureSwitches[index]) != index) {
                return false;
            }
        }
        return true;
    }(),
    "every switch stands at its own place");

} // namespace pellacor::core
