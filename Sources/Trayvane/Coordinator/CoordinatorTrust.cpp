#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

namespace pellacor::coordinator {

using core::MenuBarState;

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
        {
            auto self = weak.lock();
            if (isGoneOrStopped(self)) {
                co_return;
            }
            self->checkPermission();
            self->checkOwnItemOnBar();
            sleep = self->clocks.sleep;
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

void Coordinator::checkOwnItemOnBar() {
    if (isShutDown || !services.ownItemOnBar) {
        return;
    }
    const std::optional<bool> onBar = services.ownItemOnBar();
    if (!onBar) {
        return;
    }
    if (*onBar) {
        offBarStreak = 0;
        if (base == MenuBarState::paused && pauseReason == PauseReason::controlRemoved()) {
            core::Log::app().notice("操作口がメニューバーに戻りました。点検からやり直します");
            beginStarting();
        }
        return;
    }
    if (!isShowingState(base)) {
        offBarStreak = 0;
        return;
    }
    if (++offBarStreak < offBarTicksToPause) {
        return;
    }
    offBarStreak = 0;
    core::Log::app().error("操作口がメニューバーから外されました（システム設定の「メニューバーに追加すること"
                           "を許可」が切かもしれません）。"
                           "何も隠しません");
    setBase(MenuBarState::paused, PauseReason::controlRemoved());
}

} // namespace pellacor::coordinator
