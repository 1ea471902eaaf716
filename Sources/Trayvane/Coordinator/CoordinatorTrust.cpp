#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

namespace pellacor::coordinator {

using core::MenuBarState;
using Result = system::ItemReading::Result;

namespace {

// Two ticks in a row must see the control item off the bar before hiding stops.
constexpr int offBarTicksToPause = 2;
// Fresh start attempts a trusted process gets while it still waits for the permission.
constexpr int grantRetries = 3;

} // namespace

void Coordinator::startTrustChecks() {
    if (!services.trust || !timings.trustCheckInterval || trustTask.holdsTask()) {
        return;
    }
    trustTask.start([this](Generation) { return trustLoop(weak_from_this(), *timings.trustCheckInterval); });
}

concurrency::Task<void> Coordinator::trustLoop(std::weak_ptr<Coordinator> weak, Duration interval) {
    while (true) {
        concurrency::Sleep sleep;
        std::shared_ptr<system::ItemReading> reader;
        std::set<std::string> ownAndChevron;
        {
            auto self = weak.lock();
            if (isGoneOrStopped(self)) {
                co_return;
            }
            self->checkPermission();
            if (self->checkOwnItemOnBar()) {
                reader = self->services.reader;
                ownAndChevron = {self->timings.selfBundleID, std::string(core::NotchPlanner::chevronOwner)};
            }
            sleep = self->clocks.sleep;
        }
        if (reader) {
            // Off the bar for two ticks: the bar tells whether the item is folded or gone.
            auto read = co_await reader->readItems(ownAndChevron);
            auto self = weak.lock();
            if (isGoneOrStopped(self)) {
                co_return;
            }
            self->ownItemLeftBar(read);
        }
        co_await sleep(interval);
    }
}

bool Coordinator::refreshTrust() {
    const bool trusted = services.trust->isTrusted();
    if (trusted && accessibilityTrusted != true) {
        grantRetriesLeft = grantRetries;
    }
    if (accessibilityTrusted != trusted) {
        accessibilityTrusted = trusted;
        if (callbacks.onTrustChange) {
            callbacks.onTrustChange(trusted);
        }
    }
    return trusted;
}

void Coordinator::checkPermission() {
    if (isShutDown || !services.trust) {
        return;
    }
    const bool trusted = refreshTrust();
    if (!trusted) {
        if (isShowingState(base)) {
            core::Log::app().error("アクセシビリティの許可が外れました。何も隠しません");
            setBase(MenuBarState::needsPermission, std::nullopt);
        }
        return;
    }
    if (base == MenuBarState::needsPermission && grantRetriesLeft > 0) {
        --grantRetriesLeft;
        core::Log::app().notice("アクセシビリティの許可が付いています。点検からやり直します");
        if (!isShutDown && base == MenuBarState::needsPermission) {
            beginStarting();
        }
    }
}

bool Coordinator::knownUntrusted() {
    if (!services.trust) {
        return false;
    }
    return !refreshTrust();
}

bool Coordinator::checkOwnItemOnBar() {
    if (isShutDown || !services.ownItemOnBar) {
        return false;
    }
    const std::optional<bool> onBar = services.ownItemOnBar();
    if (!onBar) {
        return false;
    }
    if (*onBar) {
        offBarStreak = 0;
        if (base == MenuBarState::paused && pauseReason == PauseReason::controlRemoved()) {
            core::Log::app().notice("操作口がメニューバーに戻りました。点検からやり直します");
            beginStarting();
        }
        return false;
    }
    // A fold rescue under way watches for the control item itself.
    if (!isShowingState(base) || isFoldRescueRunning()) {
        offBarStreak = 0;
        return false;
    }
    if (++offBarStreak < offBarTicksToPause) {
        return false;
    }
    offBarStreak = 0;
    return true;
}

void Coordinator::ownItemLeftBar(const Result& read) {
    // The read took its time: the state, the item or a rescue may have moved on.
    if (!isShowingState(base) || isFoldRescueRunning() || services.ownItemOnBar() != false) {
        return;
    }
    // A bar too full for the control item folds it behind the system's chevron:
    // hiding makes room, as at start-up, where stopping would fill the bar further.
    if (const auto items = read.value(); items && core::NotchPlanner::chevron(*items)) {
        core::Log::app().notice(
            "操作口がメニューバーから消え、「≪」が出ています（その後ろに畳まれたようです）。"
            "隠して空きを作り、操作口が出るかを見ます");
        setFoldRescue(true);
        checkOwnItemAppears();
        return;
    }
    core::Log::app().error("操作口がメニューバーから外されました（システム設定の「メニューバーに追加すること"
                           "を許可」が切かもしれません）。"
                           "何も隠しません");
    setBase(MenuBarState::paused, PauseReason::controlRemoved());
}

bool Coordinator::isFoldRescueRunning() const {
    // In a hiding state the start slot holds no start attempt, only a rescue.
    return foldRescue && isShowingState(base) && startTask.isRunning();
}

} // namespace pellacor::coordinator
