#include "Concurrency/TaskContext.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <utility>

namespace pellacor::coordinator {

using core::AppKey;
using core::NotchPlanner;

// One check of the bar for the notch handling, and what it applies. The watch
// and the memory of what is hidden are the NotchWatch's.
struct Coordinator::Notch {
    static concurrency::Task<bool> check(std::weak_ptr<Coordinator> weak);
    // The coordinator after one of the check's reads, the reading mark cleared;
    // nothing when it is gone, the read failed, or the check no longer holds
    // for `plan`.
    static std::shared_ptr<Coordinator> afterRead(const std::weak_ptr<Coordinator>& weak,
                                                  const core::VisibilityPlan& plan,
                                                  const system::ItemReading::Result& result);
    // Steps the planner as for a screen without a notch; what waits for room comes.
    static bool applyPlainScreen(Coordinator& self);
    // The owners the check's second read asks for: `owners`, and the allowed
    // applications seen or running in the shown section, those overflowed
    // now and those waiting for room.
    static std::set<std::string> secondReadOwners(const Coordinator& self, const core::VisibilityPlan& plan,
                                                  std::set<std::string> owners);
    // Stores the planner's state, letting what waits for room go with
    // `letGo`; true, with a log line, an enforce and the callback, when what
    // the bar is kept without changed.
    static bool apply(Coordinator& self, NotchPlanner::State state, bool letGo = false);
};

bool Coordinator::canCheckNotch() const {
    return !isShutDown && isNotchHandlingActive() && !captureInUse && base == core::MenuBarState::collapsed &&
           temporary->isEmpty() && !isPressingItem && !isBelowBarShown;
}

void Coordinator::notchSettingChanged() {
    if (!isNotchHandlingActive()) {
        // Every overflowed application comes back at once, and so does what waits for room.
        Notch::apply(*this, NotchPlanner::State{}, true);
    }
    updateNotchWatch();
}

bool Coordinator::holdForRoom(const core::VisibilityPlan& plan) {
    // Let go for the room made: they come now.
    const std::set<AppKey> letGo = notch->takeLetGo();
    const auto* allowed = plan.allowedBundleIDs();
    if (allowed == nullptr || !canCheckNotch()) {
        return false;
    }
    const auto allowedBefore = notch->rest(*allowed);
    if (!allowedBefore || (notch->state().overflow.empty() && !foldRescue)) {
        return false;
    }
    std::set<AppKey> coming;
    for (const auto& bundleID : *allowed) {
        const AppKey app(bundleID);
        if (!allowedBefore->contains(bundleID) && !app.isApple() && bundleID != timings.selfBundleID &&
            !letGo.contains(app) && profile().section(app) == core::Section::shown) {
            coming.insert(app);
        }
    }
    if (coming.empty() || !notch->hold(coming)) {
        return false;
    }
    concurrency::spawn(*clocks.executor, Notch::check(weak_from_this()));
    return true;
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
    if (!isShutDown && isNotchHandlingActive() && !captureInUse && base == core::MenuBarState::collapsed) {
        notch->run();
    } else {
        notch->stop();
    }
}

void Coordinator::screenMayHaveChanged() {
    if (!canCheckNotch() || !notch->takeNotice(clocks.now())) {
        return;
    }
    concurrency::spawn(*clocks.executor, Notch::check(weak_from_this()));
}

concurrency::Task<bool> Coordinator::checkNotch() {
    // The check starts on a later turn, when its caller may have let go of
    // the coordinator: it holds it weakly from the start.
    return Notch::check(weak_from_this());
}

concurrency::Task<bool> Coordinator::Notch::check(std::weak_ptr<Coordinator> weak) {
    auto self = weak.lock();
    if (!self || !self->canCheckNotch() || self->notch->isChecking()) {
        co_return false;
    }
    auto screens = self->notch->screens();
    if (!screens) {
        co_return false;
    }
    const std::vector<NotchPlanner::Screen> attached = std::move(*screens);
    const bool anyNotch = std::any_of(attached.begin(), attached.end(),
                                      [](const NotchPlanner::Screen& s) { return s.notchRight.has_value(); });
    if (!anyNotch) {
        self->notch->noteActiveScreen(NotchPlanner::ActiveScreen::plain());
        co_return applyPlainScreen(*self);
    }

    const auto& requested = self->requestedPlan;
    if (!requested || requested->isNoRestriction() ||
        self->services.visibility->currentPlan() != *requested) {
        co_return false;
    }
    const core::VisibilityPlan plan = *requested;
    // The coordinator may go away during a read; the check then ends unnoticed.
    const std::shared_ptr<system::ItemReading> itemReader = self->services.reader;
    self->notch->beginRead();
    const std::set<std::string> ownAndChevron{self->timings.selfBundleID,
                                              std::string(NotchPlanner::chevronOwner)};
    self.reset();
    const auto first = co_await itemReader->readItems(ownAndChevron);
    self = afterRead(weak, plan, first);
    if (!self) {
        co_return false;
    }
    const std::vector<core::ItemSnapshot> firstItems = *first.value();
    const auto active = NotchPlanner::activeScreen(firstItems, attached, self->timings.selfBundleID);
    switch (self->notch->sighted(active)) {
    case NotchWatch::Sighting::ends:
        co_return false;
    case NotchWatch::Sighting::plain:
        co_return applyPlainScreen(*self);
    case NotchWatch::Sighting::notched:
        break;
    }
    if (!NotchPlanner::chevron(firstItems) && self->notch->state().overflow.empty() &&
        self->notch->waiting().empty()) {
        co_return false;
    }

    std::set<std::string> owners = secondReadOwners(*self, plan, ownAndChevron);
    self->notch->beginRead();
    self.reset();
    const auto second = co_await itemReader->readItems(std::move(owners));
    self = afterRead(weak, plan, second);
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
    auto input = self->notchInput(std::move(secondItems), std::move(visible), active.notchRight());
    if (const auto& waiting = self->notch->waiting(); !waiting.empty()) {
        // Room for what waits, made before it comes; it comes with the plan
        // that keeps off what makes the room.
        co_return apply(*self, NotchPlanner::makeRoom(self->notch->state(), input, waiting), true);
    }
    co_return apply(*self, NotchPlanner::step(self->notch->state(), input));
}

std::shared_ptr<Coordinator> Coordinator::Notch::afterRead(const std::weak_ptr<Coordinator>& weak,
                                                           const core::VisibilityPlan& plan,
                                                           const system::ItemReading::Result& result) {
    auto self = weak.lock();
    if (!self) {
        return nullptr;
    }
    self->notch->endRead();
    if (!result.isOk() || !self->canCheckNotch() || self->requestedPlan != plan ||
        self->services.visibility->currentPlan() != plan) {
        return nullptr;
    }
    return self;
}

bool Coordinator::Notch::applyPlainScreen(Coordinator& self) {
    return apply(self, NotchPlanner::step(self.notch->state(), self.notchInput({}, {}, std::nullopt)), true);
}

std::set<std::string> Coordinator::Notch::secondReadOwners(const Coordinator& self,
                                                           const core::VisibilityPlan& plan,
                                                           std::set<std::string> owners) {
    const auto& allowed = *plan.allowedBundleIDs();
    const std::set<std::string> allowedSet(allowed.begin(), allowed.end());
    for (const auto& snapshot : self.reading->items()) {
        if (allowedSet.contains(snapshot.ownerBundleID())) {
            owners.insert(snapshot.ownerBundleID());
        }
    }
    for (const auto& bundleID : self.services.appWatcher->runningBundleIDs()) {
        if (allowedSet.contains(bundleID) &&
            self.profile().section(AppKey(bundleID)) == core::Section::shown) {
            owners.insert(bundleID);
        }
    }
    for (const auto& app : self.notch->keptOff()) {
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
        .profile = profile(),
        .visible = std::move(visible),
        .selfBundleID = timings.selfBundleID,
        .notchRight = notchRight,
        .collapsed = !captureInUse && base == core::MenuBarState::collapsed,
        .enabled = isNotchHandlingActive(),
        .now = clocks.wallClock(),
        .running = std::move(running),
    };
}

bool Coordinator::Notch::apply(Coordinator& self, NotchPlanner::State state, bool letGo) {
    const bool released = letGo && self.notch->release();
    if (!self.notch->store(std::move(state)) && !released) {
        return false;
    }
    const std::set<AppKey> keptOff = self.notch->keptOff();
    self.enforce();
    // Whether revealing everything restricts the bar may have changed with it.
    self.updateStandIn();
    if (self.callbacks.onNotchOverflowChange) {
        self.callbacks.onNotchOverflowChange(keptOff);
    }
    return true;
}

} // namespace pellacor::coordinator
