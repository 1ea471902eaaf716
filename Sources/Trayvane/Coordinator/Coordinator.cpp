#include "Trayvane/Coordinator/Coordinator.h"

#include "Concurrency/TaskContext.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/Log.h"

#include <utility>

namespace pellacor::coordinator {

using core::MenuBarState;
using namespace std::chrono_literals;

namespace {

// Lines written in the first minutes of a run are progress; later ones are routine.
constexpr concurrency::Duration startUpPeriod = 300s;

} // namespace

// The lifecycle's own steps: what the watchers it starts tell.
struct Coordinator::Lifecycle {
    static void captureUseChanged(Coordinator& self, const system::CaptureUse& use);
    static void appActivity(Coordinator& self, const system::AppActivity& event);
};

bool Coordinator::isWritableState(MenuBarState state) {
    return state == MenuBarState::collapsed || state == MenuBarState::revealed ||
           state == MenuBarState::revealedAll || state == MenuBarState::privacyOverride;
}

bool Coordinator::isShowingState(MenuBarState state) {
    return state == MenuBarState::collapsed || state == MenuBarState::revealed ||
           state == MenuBarState::revealedAll;
}

std::vector<concurrency::Duration> Coordinator::quickReadDelays() {
    return {300ms, 400ms, 500ms, 800ms, 1000ms, 1500ms};
}

std::vector<concurrency::Duration> Coordinator::standInPlacementDelays() {
    return {0s, 1s, 2s, 3s};
}

std::shared_ptr<Coordinator> Coordinator::create(Services services, Timings timings, Clocks clocks) {
    if (!services.reader || !services.visibility || !services.appWatcher || !services.captureWatcher ||
        !services.health || !services.profiles) {
        return nullptr;
    }
    if (clocks.executor == nullptr || !clocks.now || !clocks.sleep || !clocks.revealSleep ||
        !clocks.wallClock) {
        return nullptr;
    }
    // The hidden-bar wait repeats its last delay; without one it would poll without pause.
    if (timings.hiddenBarPollDelays.empty()) {
        return nullptr;
    }
    // The auto-collapse, hover and folded-reveal loops step by these; a step
    // of no time would spin on the main executor and never count any time away.
    if (timings.autoCollapseTick <= Duration::zero() || timings.hoverTick <= Duration::zero() ||
        timings.hoverIdleTick <= Duration::zero() || timings.foldedRevealRecheck <= Duration::zero()) {
        return nullptr;
    }
    // The factory is called once, here, and not kept: what it captures goes with it.
    const auto makePresser = std::move(services.makePresser);
    services.makePresser = nullptr;
    auto made = std::shared_ptr<Coordinator>(
        new Coordinator(std::move(services), std::move(timings), std::move(clocks)));
    made->notch->setChecker(made);
    made->orderWriting->setPlacer(made);
    made->temporary->setRevealer(made);
    made->reading->setAbsorber(made);
    if (makePresser) {
        made->presser = makePresser(made);
    }
    return made;
}

Coordinator::Coordinator(Services givenServices, Timings givenTimings, Clocks givenClocks)
    : services(std::move(givenServices)), clocks(std::move(givenClocks)), timings(std::move(givenTimings)),
      notch(NotchWatch::create(*clocks.executor, services.screens, timings.notchTick, clocks.sleep)),
      orderWriting(OrderWriting::create(*clocks.executor, clocks.sleep)),
      temporary(TemporaryReveals::create(*clocks.executor, clocks.revealSleep)),
      reading(BarReading::create(
          *clocks.executor, services.reader,
          {.rereadDelays = timings.rereadDelays, .quickReadDelays = timings.quickReadDelays}, clocks.sleep)),
      startTask(*clocks.executor, "start"), applyTask(*clocks.executor, "apply"),
      collapseTask(*clocks.executor, "autoCollapse"), hoverTask(*clocks.executor, "hoverWatch"),
      foldedRevealTask(*clocks.executor, "folded reveal"), trustTask(*clocks.executor, "trust"),
      dragTask(*clocks.executor, "drag read"), standInPlacement(*clocks.executor, "stand-in placement") {}

bool Coordinator::connect(Callbacks given) {
    if (isConnected) {
        core::Log::app().fault("司令塔の知らせ先はもう渡されています。二度目は受け付けません");
        return false;
    }
    isConnected = true;
    callbacks = std::move(given);
    return true;
}

// Only releases the fields: the tasks hold the coordinator weakly and end on their own.
Coordinator::~Coordinator() = default;

MenuBarState Coordinator::effectiveState() const {
    if (captureInUse && base != MenuBarState::paused) {
        return MenuBarState::privacyOverride;
    }
    return base;
}

core::LogLevel Coordinator::progressLevel() const {
    const bool early = startedAt && clocks.now() - *startedAt < startUpPeriod;
    return early ? core::LogLevel::defaultLevel : core::LogLevel::info;
}

void Coordinator::start(std::optional<PauseReason> pauseAtLaunch) {
    if (hasStarted || isShutDown) {
        return;
    }
    hasStarted = true;
    startedAt = clocks.now();

    services.captureWatcher->start(
        concurrency::whileAlive(weak_from_this(), [](Coordinator& self, const system::CaptureUse& use) {
            Lifecycle::captureUseChanged(self, use);
        }));
    // The first reading is only stored: the hub runs below through the first state change.
    captureInUse = services.captureWatcher->current().revealsAll();

    services.appWatcher->start(
        concurrency::whileAlive(weak_from_this(), [](Coordinator& self, const system::AppActivity& event) {
            Lifecycle::appActivity(self, event);
        }));

    startTrustChecks();

    if (pauseAtLaunch) {
        setBase(MenuBarState::paused, std::move(pauseAtLaunch));
    } else {
        beginStarting();
    }
}

void Coordinator::pause() {
    if (isShutDown) {
        return;
    }
    setBase(MenuBarState::paused, PauseReason::manual());
}

void Coordinator::pause(PauseReason reason) {
    if (isShutDown || base == MenuBarState::paused) {
        return;
    }
    setBase(MenuBarState::paused, std::move(reason));
}

void Coordinator::resume() {
    if (isShutDown || base != MenuBarState::paused) {
        return;
    }
    beginStarting();
}

void Coordinator::Lifecycle::captureUseChanged(Coordinator& self, const system::CaptureUse& use) {
    if (self.isShutDown) {
        return;
    }
    const bool inUse = use.revealsAll();
    if (inUse == self.captureInUse) {
        return;
    }
    const MenuBarState previous = self.effectiveState();
    self.captureInUse = inUse;
    self.stateDidChange(previous);
}

void Coordinator::Lifecycle::appActivity(Coordinator& self, const system::AppActivity& event) {
    if (self.isShutDown || event.kind() != system::AppActivity::Kind::launched) {
        return;
    }
    self.enforce();
    // Copied: the calls below may reach back into the model.
    const std::string bundleID = event.bundleID(); // NOLINT(performance-unnecessary-copy-initialization)
    const core::AppKey app(bundleID);
    if (bundleID != self.timings.selfBundleID &&
        (app.isApple() || self.profile().section(app) == core::Section::shown)) {
        self.schedulePlaceShown(2s);
    }
    if (self.reading->knownOwners().contains(app)) {
        return;
    }
    if (self.base != MenuBarState::starting) {
        self.reading->quickRead(bundleID);
    }
    self.reading->reread();
}

void Coordinator::setBase(MenuBarState state, std::optional<PauseReason> reason) {
    const MenuBarState previous = effectiveState();
    const MenuBarState oldBase = base;

    if (state == MenuBarState::paused) {
        // A start attempt or fold rescue under way becomes stale; what it awaits is not cut short.
        startTask.makeStale();
        if (base != MenuBarState::paused || !pauseReason) {
            pauseReason = reason ? std::move(*reason) : PauseReason::manual();
        }
    } else {
        pauseReason.reset();
    }
    base = state;

    stateDidChange(previous);

    if ((oldBase == MenuBarState::needsPermission) != (state == MenuBarState::needsPermission)) {
        if (callbacks.onPermissionWaitChange) {
            callbacks.onPermissionWaitChange(state == MenuBarState::needsPermission);
        }
    }
}

void Coordinator::stateDidChange(MenuBarState previous) {
    const MenuBarState current = effectiveState();

    if (current != previous) {
        core::Log::app().write(
            progressLevel(), fmt::format("状態 {} → {}", core::rawValue(previous), core::rawValue(current)));
    }

    enforce();

    if (current != MenuBarState::collapsed) {
        setBelowBar(false);
    }

    updateAutoCollapse();
    updateFoldedRevealWatch();
    updateHoverWatch();
    updateStandIn();
    updateDragWatch();
    updateNotchWatch();

    if (!isShutDown && services.reorderer && isWritableState(current)) {
        if (const auto reordered = orderWriting->takeDeferred()) {
            // Replayed on its own; the task yields nothing once the coordinator is gone.
            auto replay = [reordered = *reordered](Coordinator& self) { return self.applyOrder(reordered); };
            concurrency::spawn(*clocks.executor, concurrency::awaitWhileAlive(weak_from_this(), replay));
        }
    }

    if (current == MenuBarState::collapsed && !isShowingState(previous)) {
        schedulePlaceShown(0s);
    }

    if (current != previous && callbacks.onStateChange) {
        callbacks.onStateChange(current);
    }

    if (previous == MenuBarState::starting && current != MenuBarState::starting && revealAfterStart) {
        const bool all = *revealAfterStart;
        revealAfterStart.reset();
        if (current == MenuBarState::collapsed) {
            reveal(all);
        }
    }
}

void Coordinator::shutdown() {
    if (isShutDown) {
        return;
    }
    restrict(core::VisibilityPlan::noRestriction());
    setBelowBar(false);
    isShutDown = true;

    startTask.cancel();
    reading->stop();
    standInPlacement.cancel();

    collapseTask.stop();
    hoverTask.stop();
    updateFoldedRevealWatch();

    updateDragWatch();
    dragTask.cancel();

    updateNotchWatch();

    temporary->clear();

    updateStandIn();

    trustTask.stop();

    services.appWatcher->stop();
    services.captureWatcher->stop();
}

} // namespace pellacor::coordinator
