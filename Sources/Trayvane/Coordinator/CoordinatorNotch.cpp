#include "Concurrency/TaskContext.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>

namespace pellacor::coordinator {

using core::AppKey;
using core::NotchPlanner;
using namespace std::chrono_literals;

namespace {

// The longest the watch backs off to while nothing changes.
constexpr concurrency::Duration notchTickCeiling = 10s;

} // namespace

bool Coordinator::canCheckNotch() const {
    return !isShutDown && isNotchHandlingActive() && !captureInUse && base == core::MenuBarState::collapsed &&
           temporaryReveals.empty() && temporaryLifts.empty() && !isPressingItem && !isBelowBarShown;
}

void Coordinator::notchSettingChanged() {
    if (!isNotchHandlingActive()) {
        // Every overflowed application comes back at once.
        applyNotch(NotchPlanner::State{});
    }
    updateNotchWatch();
}

void Coordinator::setFoldRescue(bool on) {
    if (foldRescue == on) {
        return;
    }
    foldRescue = on;
    if (on) {
        core::Log::app().notice(
            "操作口が畳まれているので、下の段が切でも、ノッチ対策で「表示」のアプリを一時的に"
            "隠して空きを作ります");
    }
    notchSettingChanged();
}

void Coordinator::updateNotchWatch() {
    if (!services.screens) {
        return;
    }
    const bool runs =
        !isShutDown && isNotchHandlingActive() && !captureInUse && base == core::MenuBarState::collapsed;
    if (!runs) {
        if (notch.isScreenWatchRunning) {
            notch.isScreenWatchRunning = false;
            services.screens->stop();
        }
        notch.notchTask.stop();
        return;
    }
    if (!notch.isScreenWatchRunning) {
        notch.isScreenWatchRunning = true;
        services.screens->start(concurrency::whileAlive(
            weak_from_this(), [](Coordinator& self) { self.screenMayHaveChanged(); }));
    }
    if (notch.notchTask.holdsTask() || !timings.notchTick) {
        return;
    }
    notch.notchTask.start([this](Generation generation) {
        return notchWatch(weak_from_this(), generation, *timings.notchTick, clocks.sleep);
    });
}

concurrency::Task<void> Coordinator::notchWatch(std::weak_ptr<Coordinator> weak, Generation generation,
                                                Duration tick, concurrency::Sleep sleep) {
    Duration interval = tick;
    while (true) {
        co_await sleep(interval);
        {
            auto self = weak.lock();
            if (isGoneOrStopped(self) || !self->notch.notchTask.isCurrent(generation)) {
                co_return;
            }
        }
        // Only the check's own guards hold the coordinator across its reads.
        auto check = checkNotchBody(weak);
        const bool changed = co_await std::move(check);
        interval = changed ? tick : std::min(interval * 2, notchTickCeiling);
    }
}

void Coordinator::screenMayHaveChanged() {
    if (!canCheckNotch() || !notch.takeNotice(clocks.now())) {
        return;
    }
    concurrency::spawn(*clocks.executor, checkNotchFromNotice(weak_from_this()));
}

concurrency::Task<void> Coordinator::checkNotchFromNotice(std::weak_ptr<Coordinator> weak) {
    auto check = checkNotchBody(std::move(weak));
    co_await std::move(check);
}

concurrency::Task<bool> Coordinator::checkNotch() {
    // The check starts on a later turn, when its caller may have let go of
    // the coordinator: it holds it weakly from the start.
    return checkNotchBody(weak_from_this());
}

concurrency::Task<bool> Coordinator::checkNotchBody(std::weak_ptr<Coordinator> weak) {
    auto self = weak.lock();
    if (!self || !self->canCheckNotch() || self->notch.isCheckingNotch || !self->services.screens) {
        co_return false;
    }
    const std::vector<NotchPlanner::Screen> attached = self->services.screens->screens();
    const bool anyNotch = std::any_of(attached.begin(), attached.end(),
                                      [](const NotchPlanner::Screen& s) { return s.notchRight.has_value(); });
    if (!anyNotch) {
        self->notch.noteActiveScreen(NotchPlanner::ActiveScreen::plain());
        co_return self->applyPlainScreen();
    }

    const auto& requested = self->requestedPlan;
    if (!requested || requested->isNoRestriction() ||
        self->services.visibility->currentPlan() != *requested) {
        co_return false;
    }
    const core::VisibilityPlan plan = *requested;
    // The coordinator may go away during a read; the check then ends unnoticed.
    const std::shared_ptr<system::ItemReading> itemReader = self->services.reader;
    self->notch.isCheckingNotch = true;
    const std::set<std::string> ownAndChevron{self->timings.selfBundleID,
                                              std::string(NotchPlanner::chevronOwner)};
    self.reset();
    const auto first = co_await itemReader->readItems(ownAndChevron);
    self = afterNotchRead(weak, plan, first);
    if (!self) {
        co_return false;
    }
    const std::vector<core::ItemSnapshot> firstItems = *first.value();
    const auto active = NotchPlanner::activeScreen(firstItems, attached, self->timings.selfBundleID);
    if (const auto verdict = self->judgeActiveScreen(active)) {
        co_return *verdict;
    }
    if (!NotchPlanner::chevron(firstItems) && self->notch.notchState.overflow.empty()) {
        co_return false;
    }

    std::set<std::string> owners = self->notchReadOwners(plan, ownAndChevron);
    self->notch.isCheckingNotch = true;
    self.reset();
    const auto second = co_await itemReader->readItems(std::move(owners));
    self = afterNotchRead(weak, plan, second);
    if (!self) {
        co_return false;
    }
    std::vector<core::ItemSnapshot> secondItems = *second.value();
    if (NotchPlanner::activeScreen(secondItems, attached, self->timings.selfBundleID) != active) {
        co_return false;
    }
    const auto& allowed = *plan.allowedBundleIDs();
    std::set<AppKey> visible;
    for (const auto& bundleID : allowed) {
        visible.insert(AppKey(bundleID));
    }
    co_return self->applyNotch(NotchPlanner::step(
        self->notch.notchState,
        self->notchInput(std::move(secondItems), std::move(visible), active.notchRight())));
}

std::shared_ptr<Coordinator> Coordinator::afterNotchRead(const std::weak_ptr<Coordinator>& weak,
                                                         const core::VisibilityPlan& plan,
                                                         const system::ItemReading::Result& result) {
    auto self = weak.lock();
    if (!self) {
        return nullptr;
    }
    self->notch.isCheckingNotch = false;
    if (!result.isOk() || !self->canCheckNotch() || self->requestedPlan != plan ||
        self->services.visibility->currentPlan() != plan) {
        return nullptr;
    }
    return self;
}

std::optional<bool> Coordinator::judgeActiveScreen(const NotchPlanner::ActiveScreen& active) {
    notch.noteActiveScreen(active);
    switch (active.kind()) {
    case NotchPlanner::ActiveScreen::Kind::unknown:
        return false;
    case NotchPlanner::ActiveScreen::Kind::plain:
        if (!notch.plainSighting()) {
            return false;
        }
        return applyPlainScreen();
    case NotchPlanner::ActiveScreen::Kind::notch:
        notch.notchSighting();
        break;
    }
    return std::nullopt;
}

bool Coordinator::applyPlainScreen() {
    return applyNotch(NotchPlanner::step(notch.notchState, notchInput({}, {}, std::nullopt)));
}

std::set<std::string> Coordinator::notchReadOwners(const core::VisibilityPlan& plan,
                                                   std::set<std::string> owners) const {
    const auto& allowed = *plan.allowedBundleIDs();
    const std::set<std::string> allowedSet(allowed.begin(), allowed.end());
    for (const auto& snapshot : items) {
        if (allowedSet.contains(snapshot.ownerBundleID())) {
            owners.insert(snapshot.ownerBundleID());
        }
    }
    for (const auto& bundleID : services.appWatcher->runningBundleIDs()) {
        if (allowedSet.contains(bundleID) && profile.section(AppKey(bundleID)) == core::Section::shown) {
            owners.insert(bundleID);
        }
    }
    for (const auto& app : notch.notchState.overflow) {
        owners.insert(app.bundleID());
    }
    return owners;
}

NotchPlanner::Input Coordinator::notchInput(std::vector<core::ItemSnapshot> readItems,
                                            std::set<AppKey> visible,
                                            std::optional<double> notchRight) const {
    std::set<AppKey> running;
    for (const auto& bundleID : services.appWatcher->runningBundleIDs()) {
        running.insert(AppKey(bundleID));
    }
    return NotchPlanner::Input{
        .items = std::move(readItems),
        .profile = profile,
        .visible = std::move(visible),
        .selfBundleID = timings.selfBundleID,
        .notchRight = notchRight,
        .collapsed = !captureInUse && base == core::MenuBarState::collapsed,
        .enabled = isNotchHandlingActive(),
        .now = clocks.wallClock(),
        .running = std::move(running),
    };
}

bool Coordinator::applyNotch(NotchPlanner::State state) {
    if (!notch.store(std::move(state))) {
        return false;
    }
    const std::set<AppKey> hidden = notch.hidden();
    enforce();
    if (callbacks.onNotchOverflowChange) {
        callbacks.onNotchOverflowChange(hidden);
    }
    return true;
}

} // namespace pellacor::coordinator
