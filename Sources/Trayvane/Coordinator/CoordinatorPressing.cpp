#include "Concurrency/Promise.h"
#include "MenuBarCore/Planning/BelowBarList.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

namespace pellacor::coordinator {

// The panels' presses and the reveals a press asks for.
struct Coordinator::Pressing {
    static concurrency::Task<std::optional<system::PressOutcome>>
    press(std::weak_ptr<Coordinator> weak, core::BelowBarEntry entry, PressSource source);
    static concurrency::Task<std::optional<system::RevealTicket>>
    beginReveal(std::weak_ptr<Coordinator> weak, std::string bundleID, system::RevealPurpose purpose);
    static concurrency::Task<std::optional<system::RevealTicket>> beginLift(std::weak_ptr<Coordinator> weak);
};

void Coordinator::setBelowBar(bool show) {
    if (show == isBelowBarShown || (show && isShutDown)) {
        return;
    }
    isBelowBarShown = show;
    core::Log::app().info("下の段を{}ます", show ? "出し" : "閉じ");
    if (callbacks.onBelowBar) {
        callbacks.onBelowBar(show);
    }
    // The panel soon gets a fresh read.
    if (show) {
        refreshItems();
    }
    updateHoverWatch();
}

void Coordinator::syncBelowBar() {
    if (isBelowBarShown && callbacks.belowBarVisible && !callbacks.belowBarVisible()) {
        core::Log::app().notice("下の段の窓が見えていないので、閉じたことにします");
        belowBarDidClose();
    }
}

void Coordinator::belowBarDidClose() {
    if (!isBelowBarShown) {
        return;
    }
    isBelowBarShown = false;
    core::Log::app().info("下の段が閉じました");
    updateHoverWatch();
}

// -- Pressing ------------------------------------------------------------------

namespace {

// Runs the press as a task of its own, so that its caller can stop waiting for
// it; the outcome goes to whoever still waits.
concurrency::Task<void> runPress(concurrency::Task<system::PressOutcome> press,
                                 concurrency::Promise<system::PressOutcome> promise) {
    auto outcome = co_await std::move(press);
    promise.setValue(outcome);
}

} // namespace

concurrency::Task<concurrency::FutureResult<system::PressOutcome>>
Coordinator::pressWithinLimit(concurrency::MainExecutor* executor, Duration limit,
                              concurrency::Task<system::PressOutcome> press) {
    // The presser bounds its own waits, but not a blocking call that never
    // returns nor a restriction that never answers, and a flag left set would
    // refuse every later press.
    concurrency::Promise<system::PressOutcome> promise;
    auto future = promise.future();
    auto pressing = concurrency::spawn(*executor, runPress(std::move(press), std::move(promise)), "press");
    auto result = co_await std::move(future).waitFor(limit);
    if (!result) {
        // Stops the presser from trying further ways.
        pressing.cancel();
    }
    co_return result;
}

concurrency::Task<std::optional<system::PressOutcome>> Coordinator::pressItem(core::BelowBarEntry entry,
                                                                              PressSource source) {
    return Pressing::press(weak_from_this(), std::move(entry), source);
}

concurrency::Task<std::optional<system::PressOutcome>>
Coordinator::Pressing::press(std::weak_ptr<Coordinator> weak, core::BelowBarEntry entry, PressSource source) {
    auto self = weak.lock();
    if (!self || self->isShutDown || !self->presser) {
        co_return std::nullopt;
    }
    const auto& log = core::Log::app();
    if (self->isPressingItem) {
        log.notice("前に押したのを待っているので、押しません（{}・{}）", entry.bundleID, logWord(source));
        co_return std::nullopt;
    }
    self->isPressingItem = true;
    self->pressNoRoom.reset();
    self->setBelowBar(false);
    log.info("{}から押します（{}・{} 番目）", logWord(source), entry.bundleID, entry.index);
    const concurrency::Now now = self->clocks.now;
    const Instant start = now();
    const Duration limit = self->timings.pressLimit;
    concurrency::MainExecutor* const executor = self->clocks.executor;

    auto press = self->presser->press(system::PressTarget(entry.bundleID, entry.index, entry.pid));
    self.reset();
    auto result = co_await pressWithinLimit(executor, limit, std::move(press));
    self = weak.lock();
    if (!self) {
        co_return std::nullopt;
    }
    self->isPressingItem = false;
    if (!result) {
        if (!result.isTimedOut()) {
            // The press went away without an outcome: nothing was pressed.
            co_return std::nullopt;
        }
        log.notice("{}から押したのが {} 秒で終わらないので、待つのをやめます（{}）", logWord(source),
                   std::chrono::duration_cast<std::chrono::seconds>(limit).count(), entry.bundleID);
        co_return std::nullopt;
    }
    const system::PressOutcome outcome = *result;
    if (outcome.kind() == system::PressOutcome::Kind::opened) {
        // Opened some other way: there is nothing to explain.
        self->pressNoRoom.reset();
    }
    log.info("{}から押した結果（{}・{}・{}）", logWord(source), entry.bundleID, system::toString(outcome),
             concurrency::millisecondsText(now() - start));
    co_return outcome;
}

std::set<core::AppKey> Coordinator::keptOffForRoom() const {
    return isNotchHandlingActive() ? notch->keptOff() : std::set<core::AppKey>{};
}

bool Coordinator::barIsFull() const {
    return foldRescue || !keptOffForRoom().empty() ||
           core::NotchPlanner::chevron(reading->items()).has_value();
}

bool Coordinator::mayMakeRoom() const {
    const core::MenuBarState state = effectiveState();
    if (isShowingState(state)) {
        return true;
    }
    // The person's own pause shows everything, as revealing everything does,
    // and a press makes room the same way, for as long as its menu is open.
    return state == core::MenuBarState::paused &&
           (!pauseReason || pauseReason->kind() == PauseReason::Kind::manual);
}

std::vector<core::ItemSnapshot> Coordinator::pressableItems() const {
    std::set<core::AppKey> tableApps;
    for (const auto& [app, section] : profile().sections) {
        tableApps.insert(app);
    }
    const auto listed = core::BelowBarList::withRemembered(
        reading->items(), reading->rememberedItems(), tableApps, services.appWatcher->runningBundleIDs());
    return core::BelowBarList::stableOrder(listed, profile().order, reading->firstSeenRank());
}

bool Coordinator::isHidden(const std::string& bundleID) {
    const core::VisibilityPlan plan = services.visibility->currentPlan();
    const auto* allowed = plan.allowedBundleIDs();
    return allowed != nullptr && std::find(allowed->begin(), allowed->end(), bundleID) == allowed->end();
}

concurrency::Task<std::optional<system::RevealTicket>>
Coordinator::beginReveal(std::string bundleID, system::RevealPurpose purpose) {
    return Pressing::beginReveal(weak_from_this(), std::move(bundleID), purpose);
}

concurrency::Task<std::optional<system::RevealTicket>>
Coordinator::Pressing::beginReveal(std::weak_ptr<Coordinator> weak, std::string bundleID,
                                   system::RevealPurpose purpose) {
    auto self = weak.lock();
    if (!self || self->isShutDown || bundleID.empty()) {
        co_return std::nullopt;
    }
    const auto& log = core::Log::app();
    // The presser shows for a press an application the bar already lets show
    // only when the bar did not draw its item, for want of room (beside the
    // notch, what does not fit is folded away): the others leave the bar while
    // it is pressed. So do they for a hidden one on a bar that has no room to
    // spare, where it would fold away as it came. One shown by another reveal
    // already is the other's affair.
    const core::AppKey app(bundleID);
    const bool revealedAlready = self->temporary->isShown(app);
    const bool needsRoom = purpose == system::RevealPurpose::press && !revealedAlready &&
                           (!self->isHidden(bundleID) || self->barIsFull());
    const bool makeRoom = needsRoom && self->mayMakeRoom();
    if (needsRoom && !makeRoom && self->base == core::MenuBarState::paused && self->pauseReason) {
        // A pause for a warning or a precaution keeps the bar whole.
        log.notice("一時停止（{}）のあいだはほかのアプリをどかさないので、場所を空けられません（{}）",
                   toString(*self->pauseReason), bundleID);
        self->pressNoRoom = NoRoom{self->pauseReason};
        co_return std::nullopt;
    }
    const system::RevealTicket ticket = self->temporary->reveal(bundleID, makeRoom);
    log.info("押すために一時的に見せます（{}）", bundleID);
    if (makeRoom) {
        log.info("メニューバーに置く場所が無いので、ほかのアプリを一時的にどかします（{}）", bundleID);
    }
    const Instant start = self->clocks.now();
    self->enforce();

    // The application of the plan that now lets it through, whose answer says
    // whether it took. Joined also when it has finished or was cancelled.
    if (self->applyTask.holdsTask() && !self->isShutDown) {
        const auto applying = self->applyTask.handle();
        self.reset();
        co_await applying;
        // Gone meanwhile: its reveals went with it.
        self = weak.lock();
        if (!self) {
            co_return std::nullopt;
        }
    }

    // Room is made by restricting: with nothing restricted although nothing
    // lifts the restriction (it failed, say), the item is still where the bar
    // could not draw it.
    const bool noRoom = makeRoom && !self->isShutDown && self->temporary->shown().contains(ticket.id) &&
                        self->temporary->lifts().empty() &&
                        self->services.visibility->currentPlan().isNoRestriction();
    if (noRoom) {
        self->pressNoRoom = NoRoom{};
    }
    if (self->isShutDown || !self->temporary->shown().contains(ticket.id) || self->isHidden(bundleID) ||
        noRoom) {
        log.notice("一時的に見せられませんでした（{}）", bundleID);
        self->endReveal(ticket);
        co_return std::nullopt;
    }
    log.info("一時的に見せました（{}・待ち {}）", bundleID,
             concurrency::millisecondsText(self->clocks.now() - start));
    self->temporary->endAfter(ticket, purpose == system::RevealPurpose::leaveShown
                                          ? self->timings.temporaryLeaveLimit
                                          : self->timings.temporaryRevealLimit);
    co_return ticket;
}

concurrency::Task<std::optional<system::RevealTicket>> Coordinator::beginLift() {
    return Pressing::beginLift(weak_from_this());
}

concurrency::Task<std::optional<system::RevealTicket>>
Coordinator::Pressing::beginLift(std::weak_ptr<Coordinator> weak) {
    // Nothing to wait for: a removal is sent at once.
    auto self = weak.lock();
    if (!self || self->isShutDown) {
        co_return std::nullopt;
    }
    const system::RevealTicket ticket = self->temporary->lift();
    core::Log::app().info("本物を押すために、一時的に制限を外します");
    // A removal is sent at once: nothing to wait for.
    self->enforce();
    if (self->isShutDown || !self->services.visibility->currentPlan().isNoRestriction()) {
        core::Log::app().notice("一時的に制限を外せませんでした");
        self->endReveal(ticket);
        co_return std::nullopt;
    }
    self->temporary->endAfter(ticket, self->timings.temporaryLiftLimit);
    co_return ticket;
}

void Coordinator::endReveal(const system::RevealTicket& ticket) {
    // Never issued, or ended already (by its deadline, say): nothing to undo.
    if (temporary->end(ticket)) {
        enforce();
    }
}

} // namespace pellacor::coordinator
