#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/TimerQueue.h"
#include "MenuBarSystem/Safety/HangWatchdog.h"
#include "Support/TrackedServices.h"
#include "Trayvane/Composition/CoordinatorComposition.h"

#include <memory>

namespace pellacor::testing {

// The engine's services composed as the program composes them, for a test
// that runs the program in virtual time and must follow every blocking call:
// the reader, the reorderer, the hover sensor and the presser are counted in
// `calls`, the Command-drag watcher ticks on `clock`, and the hang watchdog
// stays stopped unless asked (its thread outlives a test). A
// `CoordinatorComposition::Compose`, for the delegate or called directly.
struct TrackedComposition {
    std::shared_ptr<OffMainCalls> calls;
    std::shared_ptr<concurrency::TimerQueue> clock;
    bool startWatchdog = false;
    system::HangWatchdog::Environment watchdog{};

    std::unique_ptr<app::CoordinatorComposition> operator()(concurrency::MainExecutor& executor,
                                                            app::CoordinatorComposition::Inputs inputs) const;
};

} // namespace pellacor::testing
