#include "Trayvane/Composition/CoordinatorComposition.h"

#include "Concurrency/Sleep.h"
#include "Concurrency/ThreadTimerQueue.h"
#include "MenuBarSystem/Pressing/SystemPressAccessibility.h"
#include "MenuBarSystem/Reading/SystemAccessibility.h"

#include <utility>

namespace pellacor::app {

using coordinator::Coordinator;

CoordinatorComposition::Queues CoordinatorComposition::Queues::make() {
    return Queues{
        .presser = std::make_shared<concurrency::SerialQueue>(system::ItemPresser::queueLabel()),
        .reorderer = std::make_shared<concurrency::SerialQueue>(system::ItemReorderer::queueLabel()),
        .hoverHitTest = std::make_shared<concurrency::SerialQueue>(system::HoverSensor::queueLabel()),
        .dragWatcher =
            std::make_shared<concurrency::ThreadTimerQueue>(system::MenuBarDragWatcher::queueLabel()),
    };
}

namespace {

system::HangWatchdog::Environment pingingThrough(system::HangWatchdog::Environment environment,
                                                 const std::shared_ptr<system::HangWatchdog::Relay>& relay) {
    if (!environment.post) {
        environment.post = system::HangWatchdog::postThrough(relay);
        // The pings ride on the executor's own wake-ups (the trust checks
        // every 2 s) rather than waking an idle program once more.
        if (!environment.postQuietly) {
            environment.postQuietly = system::HangWatchdog::postQuietlyThrough(relay);
        }
    }
    return environment;
}

// The program runs on the coordinator's own defaults; only what it runs over is its own.
Coordinator::Timings defaultTimings(std::string selfBundleID) {
    return Coordinator::Timings{.selfBundleID = std::move(selfBundleID)};
}

} // namespace

std::unique_ptr<CoordinatorComposition> CoordinatorComposition::compose(concurrency::MainExecutor& executor,
                                                                        Inputs inputs) {
    inputs.queues = Queues::make();
    return std::make_unique<CoordinatorComposition>(executor, std::move(inputs));
}

CoordinatorComposition::CoordinatorComposition(concurrency::MainExecutor& executor, Inputs inputs)
    // The reader and the restriction controller come first; the watchdog watches
    // the controller from its own thread, reading only its atomic flag.
    : reader(std::make_shared<system::ItemReader>(std::make_shared<system::SystemAccessibility>(
          inputs.platform.accessibility, inputs.platform.workspace))),
      visibility(
          system::VisibilityController::create(executor, inputs.platform.runtimeLoader, inputs.selfBundleID)),
      watchdogRelay(std::make_shared<system::HangWatchdog::Relay>(executor)),
      watchdog(system::HangWatchdog::create(visibility->restrictingReader(),
                                            pingingThrough(inputs.watchdog, watchdogRelay))),
      // The health check reads through the same reader (a copy shares its queues).
      health(std::make_shared<system::HealthCheck>(reader, visibility->isHidingAvailable(), inputs.bundleURL,
                                                   inputs.selfBundleID, inputs.applicationsFolder)),
      appWatcher(system::AppActivityWatcher::create(inputs.platform.workspace, executor)),
      captureWatcher(system::CaptureUseWatcher::create(inputs.platform.captureDevices, executor)),
      pointer(std::make_shared<system::PointerSensor>(inputs.platform)),
      trust(std::make_shared<system::AccessibilityTrust>(inputs.platform.accessibility)),
      hover(system::HoverSensor::create(inputs.controlFrame, inputs.platform, inputs.queues.hoverHitTest)),
      dragWatcher(system::MenuBarDragWatcher::create(inputs.platform, executor, inputs.queues.dragWatcher)),
      screens(system::ScreenWatcher::create(inputs.platform.screens,
                                            inputs.platform.workspace->notificationCenter(),
                                            inputs.platform.notificationCenter)),
      reorderer(std::make_shared<system::ItemReorderer>(
          inputs.queues.reorderer, inputs.platform.preferencesDomain, inputs.platform.fileManager)),
      services{
          .reader = reader,
          .visibility = visibility,
          .appWatcher = appWatcher,
          .captureWatcher = captureWatcher,
          .health = health,
          .pointer = pointer,
          .hover = hover,
          .trust = trust,
          .dragWatcher = dragWatcher,
          .screens = screens,
          .reorderer = reorderer,
          .profiles = inputs.profiles,
          .makePresser = [this](std::weak_ptr<system::PressRevealing> revealer)
              -> std::shared_ptr<system::ItemPressing> {
              presser = makePresser(std::move(revealer));
              return presser;
          },
          .ownItemPlaced = inputs.ownItemPlaced,
          .ownItemOnBar = inputs.ownItemOnBar,
      },
      // The coordinator's own defaults are the program's timings.
      timings(defaultTimings(inputs.selfBundleID)),
      // The executor's clock and sleeps; the date for the notch planner.
      clocks(executor), executor_(executor), inputs_(std::move(inputs)) {
    if (inputs_.startWatchdog) {
        watchdog->start();
    }
}

CoordinatorComposition::~CoordinatorComposition() {
    // The watchdog's thread outlives this object: it ends after its sleep, and
    // a ping it may be posting right now goes nowhere once the relay is cut.
    watchdog->stop();
    watchdogRelay->cut();
}

std::shared_ptr<system::ItemPresser>
CoordinatorComposition::makePresser(std::weak_ptr<system::PressRevealing> revealer) {
    concurrency::OffMain runs =
        inputs_.presserRuns ? inputs_.presserRuns : concurrency::offMainOn(inputs_.queues.presser);
    return system::ItemPresser::create(
        executor_, std::make_shared<system::SystemPressAccessibility>(inputs_.platform), std::move(revealer),
        system::ItemPresser::Settings{}, {}, {}, std::move(runs));
}

std::shared_ptr<Coordinator> CoordinatorComposition::makeCoordinator() {
    return Coordinator::create(services, timings, clocks);
}

} // namespace pellacor::app
