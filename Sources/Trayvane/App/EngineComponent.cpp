/*
 * Builds the engine in one pass. It fills the composition's inputs from the environment, the
 * shared services, the profile store and three weak lookups of the control item, composes the
 * services on the main executor, and asks the composition for a coordinator. Only a coordinator
 * that was made gets wired to the engine's events. `start` and `takeDown` pass through to it and
 * do nothing without one.
 */
#include "Trayvane/App/EngineComponent.h"

#include "MenuBarCore/Support/Log.h"
#include "Trayvane/App/EngineEvents.h"
#include "Trayvane/App/SharedServices.h"
#include "Trayvane/Composition/CoordinatorComposition.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/SettingsStore.h"
#include "Trayvane/StatusItem/ControlItem.h"

#include <utility>

namespace pellacor::app {

using coordinator::Coordinator;

EngineComponent::EngineComponent(const ProgramEnvironment& environment, const SharedServices& services,
                                 const std::shared_ptr<SettingsStore>& store,
                                 const std::weak_ptr<ControlItem>& control,
                                 const CoordinatorComposition::Compose& compose)
    : events_(EngineEvents::create()) {
    // Each lookup locks the control item again on every call, so once the item is gone the three
    // answer nothing, false and nothing, and never keep it alive.
    CoordinatorComposition::Inputs inputs{
        .platform = environment.platform,
        .selfBundleID = services.selfBundleID,
        .profiles = store,
        .bundleURL = environment.bundleURL,
        .applicationsFolder = environment.applicationsFolder,
        // Screen coordinates, y up, as the button's window has them.
        .controlFrame =
            [control] {
                const auto item = control.lock();
                return item ? item->buttonFrame() : std::nullopt;
            },
        .ownItemPlaced =
            [control] {
                const auto item = control.lock();
                return item && item->buttonFrame().has_value();
            },
        .ownItemOnBar = [control]() -> std::optional<bool> {
            const auto item = control.lock();
            return item ? item->isShownInMenuBar() : std::nullopt;
        },
    };
    // The composition must exist before `makeCoordinator`, and it is kept for the engine's life.
    composition_ = compose(*environment.executor, std::move(inputs));
    // The presser comes with it, holding the coordinator weakly as its revealer.
    coordinator_ = composition_->makeCoordinator();
    // Without a coordinator the events stay unconnected but still usable, so components that
    // subscribe behave the same, only hearing nothing.
    if (!coordinator_) {
        core::Log::app().error("司令塔を作れませんでした（隠しません）");
        return;
    }
    // Connected only after the coordinator exists, and before `start`, so its first callbacks
    // reach the lists.
    coordinator_->connect(events_->callbacks());
}

EngineComponent::~EngineComponent() = default;

void EngineComponent::start(std::optional<coordinator::PauseReason> reason) {
    if (coordinator_) {
        coordinator_->start(std::move(reason));
    }
}

void EngineComponent::takeDown() {
    if (coordinator_) {
        coordinator_->shutdown();
    }
}

} // namespace pellacor::app
