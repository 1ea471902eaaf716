#pragma once

#include "Trayvane/App/ProgramEnvironment.h"
#include "Trayvane/Composition/CoordinatorComposition.h"
#include "Trayvane/Coordinator/PauseReason.h"

#include <memory>
#include <optional>

namespace pellacor::coordinator {
class Coordinator;
} // namespace pellacor::coordinator

namespace pellacor::app {

class ControlItem;
class EngineEvents;
class SettingsStore;
struct SharedServices;

// The engine: the services the coordinator runs on (composed by `compose`,
// the program's own way: the hang watchdog started at once and pinging the
// executor through a relay cut when this goes) and the coordinator over them, starting
// from the state document's active profile. It reads the control item's
// frame, place and presence on the bar, weakly. The coordinator's callbacks
// are given once, here: its edits of the profile to the document's store
// (weakly), the one writer of the document; the rest to the engine's events,
// where every other component follows what it needs of them (subscribing
// before `start`). `takeDown` shuts the coordinator down, which lifts the
// restriction. Main thread.
class EngineComponent {
public:
    EngineComponent(const ProgramEnvironment& environment, const SharedServices& services,
                    const std::shared_ptr<SettingsStore>& store, const std::weak_ptr<ControlItem>& control,
                    const CoordinatorComposition::Compose& compose);
    ~EngineComponent();
    EngineComponent(const EngineComponent&) = delete;
    EngineComponent& operator=(const EngineComponent&) = delete;

    // Nothing when the coordinator refused its values: the program then hides nothing.
    const std::shared_ptr<coordinator::Coordinator>& coordinator() const { return coordinator_; }
    const CoordinatorComposition& composition() const { return *composition_; }
    // What the coordinator tells, for whoever follows it; there also without a coordinator.
    EngineEvents& events() const { return *events_; }

    void start(std::optional<coordinator::PauseReason> reason);
    void takeDown();

private:
    std::shared_ptr<EngineEvents> events_;
    std::unique_ptr<CoordinatorComposition> composition_;
    std::shared_ptr<coordinator::Coordinator> coordinator_;
};

} // namespace pellacor::app
