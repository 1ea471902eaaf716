#pragma once

#include "Trayvane/Settings/RevealPreferences.h"

#include <memory>

namespace pellacor::coordinator {
class Coordinator;
} // namespace pellacor::coordinator

namespace pellacor::app {

class GeneralModel;

// The feature switches, one for each row of the table of switches: read once
// at launch from the user defaults into the coordinator and the General page,
// and live from then on through the page. The page's model gets one closure,
// `onSetSwitch`, which in this order writes the value into the defaults, sets
// the model and tells it whether the value was stored (a switch that could
// not be stored works for this run, and the page warns that it will not
// last), sets the coordinator's switch (which reacts only when the value
// changed), and logs the row's line ("…を入/切にしました"). The closure holds
// the page and the coordinator weakly.
class FeatureSwitches {
public:
    static void connect(const std::shared_ptr<coordinator::Coordinator>& coordinator,
                        const std::shared_ptr<GeneralModel>& general, const RevealPreferences& preferences);
};

} // namespace pellacor::app
