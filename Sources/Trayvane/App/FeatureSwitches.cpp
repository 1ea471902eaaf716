#include "Trayvane/App/FeatureSwitches.h"

#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Common/FeatureSwitchTable.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/GeneralModel.h"

#include <fmt/format.h>
#include <string_view>

namespace pellacor::app {

using coordinator::Coordinator;
using core::FeatureSwitch;

void FeatureSwitches::connect(const std::shared_ptr<Coordinator>& coordinator,
                              const std::shared_ptr<GeneralModel>& general,
                              const RevealPreferences& preferences) {
    for (const FeatureSwitchInfo& row : FeatureSwitchTable::all()) {
        const bool stored = preferences.switchOn(row.which);
        coordinator->setSwitch(row.which, stored);
        general->setSwitch(row.which, stored);
    }
    general->onSetSwitch = [weakCoordinator = std::weak_ptr<Coordinator>(coordinator),
                            weakGeneral = std::weak_ptr<GeneralModel>(general),
                            defaults = preferences.defaults](FeatureSwitch which, bool on) mutable {
        const auto page = weakGeneral.lock();
        if (!page) {
            return;
        }
        const FeatureSwitchInfo& row = FeatureSwitchTable::of(which);
        // Written and logged even when it holds that value already; the
        // coordinator reacts only to a change. A value that could not be
        // stored still works for this run, and the page says it will not
        // last. A store that succeeds writes what earlier failures left
        // pending in the defaults too.
        const bool saved = defaults.setBool(row.key, on);
        page->setSwitch(which, on);
        if (saved) {
            page->setUnsavedSwitches({});
        } else {
            page->markUnsaved(which);
        }
        if (const auto engine = weakCoordinator.lock()) {
            engine->setSwitch(which, on);
        }
        core::Log::app().info(fmt::runtime(row.logLine), std::string_view(on ? "入" : "切"));
    };
}

} // namespace pellacor::app
