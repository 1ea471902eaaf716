/*
 * Builds the real coordinator composition for a test with fresh queues, the test's clock for the
 * drag watcher, its watchdog and start hook, and tracked presser runs, then wraps the reader,
 * reorderer, hover sensor and visibility services in tracked ones that log into the shared calls
 * record.
 */
#include "Support/TrackedComposition.h"

#include <utility>

namespace pellacor::testing {

std::unique_ptr<app::CoordinatorComposition>
TrackedComposition::operator()(concurrency::MainExecutor& executor,
                               app::CoordinatorComposition::Inputs inputs) const {
    inputs.queues = app::CoordinatorComposition::Queues::make();
    inputs.queues.dragWatcher = clock;
    inputs.presserRuns = trackedRuns(inputs.queues.presser, calls);
    inputs.watchdog = watchdog;
    inputs.startWatchdog = startWatchdog;
    auto composition = std::make_unique<app::CoordinatorComposition>(executor, std::move(inputs));
    // Each tracked service wraps the one the composition built.
    auto& services = composition->services;
    services.reader = std::make_shared<TrackedItemReader>(services.reader, calls);
    services.reorderer = std::make_shared<TrackedItemReorderer>(services.reorderer, calls);
    services.hover = std::make_shared<TrackedHoverSensor>(services.hover, calls);
    services.visibility = std::make_shared<TrackedVisibility>(services.visibility, calls);
    return composition;
}

} // namespace pellacor::testing
