#include "Trayvane/App/FeatureSwitches.h"

#include "Concurrency/MainExecutor.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Common/FeatureSwitchTable.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/GeneralModel.h"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>
#include <vector>

namespace pellacor::app {

using coordinator::Coordinator;
using core::FeatureSwitch;

namespace {

// The switches whose values wait in the defaults, and why, as the page shows them.
void showPending(GeneralModel& page, const UserDefaults& defaults) {
    const auto pending = defaults.pending();
    std::vector<FeatureSwitch> unsaved;
    for (const FeatureSwitchInfo& row : FeatureSwitchTable::all()) {
        if (std::find(pending.keys.begin(), pending.keys.end(), row.key) != pending.keys.end()) {
            unsaved.push_back(row.which);
        }
    }
    std::sort(unsaved.begin(), unsaved.end());
    page.setUnsavedReason(unsaved.empty() ? std::string() : pending.reason);
    page.setUnsavedSwitches(std::move(unsaved));
}

} // namespace

FeatureSwitches::FeatureSwitches(const std::shared_ptr<Coordinator>& coordinator,
                                 const std::shared_ptr<GeneralModel>& general, RevealPreferences preferences)
    : coordinator_(coordinator), general_(general), preferences_(std::move(preferences)) {}

FeatureSwitches::~FeatureSwitches() = default;

std::unique_ptr<FeatureSwitches> FeatureSwitches::connect(const std::shared_ptr<Coordinator>& coordinator,
                                                          const std::shared_ptr<GeneralModel>& general,
                                                          const RevealPreferences& preferences,
                                                          concurrency::MainExecutor& executor) {
    std::unique_ptr<FeatureSwitches> switches(new FeatureSwitches(coordinator, general, preferences));
    switches->reread();
    showPending(*general, preferences.defaults);
    // Any write to the defaults may store the switches that waited, or leave
    // one waiting; told on the thread that wrote, shown on the main thread.
    switches->pendingWatch_ = preferences.defaults.observePending(
        [&executor, weakGeneral = std::weak_ptr<GeneralModel>(general), defaults = preferences.defaults] {
            executor.postFromAnyThread([weakGeneral, defaults] {
                if (const auto page = weakGeneral.lock()) {
                    showPending(*page, defaults);
                }
            });
        });
    return switches;
}

std::function<void(FeatureSwitch, bool)> FeatureSwitches::switchAction() const {
    return [weakCoordinator = coordinator_, weakGeneral = general_,
            defaults = preferences_.defaults](FeatureSwitch which, bool on) mutable {
        const auto page = weakGeneral.lock();
        if (!page) {
            return;
        }
        const FeatureSwitchInfo& row = FeatureSwitchTable::of(which);
        // Written and logged even when it holds that value already; the
        // coordinator reacts only to a change. A value that could not be
        // stored still works for this run, and the page says it will not
        // last until a write to the defaults stores it.
        defaults.setBool(row.key, on);
        page->setSwitch(which, on);
        showPending(*page, defaults);
        if (const auto engine = weakCoordinator.lock()) {
            engine->setSwitch(which, on);
        }
        core::Log::app().info(fmt::runtime(row.logLine), std::string_view(on ? "入" : "切"));
    };
}

void FeatureSwitches::reread() {
    const auto coordinator = coordinator_.lock();
    const auto general = general_.lock();
    for (const FeatureSwitchInfo& row : FeatureSwitchTable::all()) {
        const bool stored = preferences_.switchOn(row.which);
        if (coordinator) {
            coordinator->setSwitch(row.which, stored);
        }
        if (general) {
            general->setSwitch(row.which, stored);
        }
    }
}

} // namespace pellacor::app
