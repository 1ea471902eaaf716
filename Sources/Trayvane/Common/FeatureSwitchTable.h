#pragma once

#include "MenuBarCore/Model/FeatureSwitch.h"
#include "Trayvane/Common/UserDefaults.h"

#include <array>
#include <string_view>

namespace pellacor::app {

// Everything the shell says about one feature switch. The defaults, the
// launch, the General model and page, the wiring into the coordinator and
// the feedback facts all read it from here, so a new switch is one more row
// and the code that acts on it.
struct FeatureSwitchInfo {
    core::FeatureSwitch which;
    // The General page's name for its box ("general:<name>").
    std::string_view name;
    // Its key in the program's user defaults.
    const char* key;
    // What it reads as when the key is absent.
    bool whenAbsent;
    // Whether a stored number or text counts as well, through the converting
    // Bool accessor (then the switch is off when absent), or only a Boolean
    // does, anything else reading as absent. The two switches that are off
    // when absent were meant to be set by hand and convert.
    bool converts;
    // The General page's label and the help text under it (the Japanese
    // texts, which are their localisation keys).
    std::string_view label;
    std::string_view help;
    // The line logged at info level when the page sets it; "{}" takes "入"
    // or "切".
    std::string_view logLine;
};

// The one table of the feature switches, in the order of
// `core::allFeatureSwitches` (the General page's).
class FeatureSwitchTable {
public:
    FeatureSwitchTable() = delete;

    static const std::array<FeatureSwitchInfo, core::featureSwitchCount>& all();
    static const FeatureSwitchInfo& of(core::FeatureSwitch which);
    // The switch as the user defaults hold it, read as its row says.
    static bool stored(const UserDefaults& defaults, core::FeatureSwitch which);
};

} // namespace pellacor::app
