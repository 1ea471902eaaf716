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

// The trust ticks and what they check.
struct Coordinator::Trust {
    static concurrency::Task<void> loop(std::weak_ptr<Coordinator> weak, Generation generation,
                                        Duration interval);
    // Asks for the trust, stores it and tells a change; the answer.
    static bool refresh(Coordinator& self);
    // One tick: the permission, then the control item.
    static void checkPermission(Coordinator& self);
    // True when the control item has been off the bar for two ticks while
    // hiding: a read of the bar then tells whether it folded (`ownItemLeftBar`).
    static bool checkOwnItemOnBar(Coordinator& self);
    // Given that read: a fold rescue for a control item folded behind the
    // chevron, else a pause, since the system took the item off the bar.
    static void ownItemLeftBar(Coordinator& self, const Result& read);
    // A fold rescue is watching for the control item.
    static bool isFoldRescueRunning(const Coordinator& self);
};

void Coordinator::startTrustChecks() {
    if (!services.trust || !timings.trustCheckInterval || trustTask.holdsTask()) {
        return;
    }
    trustTask.start([this](Generation generation) {
        return Trust::loop(weak_from_this(), generation, *timings.trustCheckInterval);
    });
}

concurrency::Task<void> Coordinator::Trust::loop(std::weak_ptr<Coordinator> weak, Generation generation,
                                                 Duration interval) {
    while (true) {
        concurrency::Sleep sleep;
        std::shared_ptr<system::ItemReading> reader;
        std::set<std::string> ownAndChevron;
        {
            auto self = concurrency::lockIfCurrent(weak, &Coordinator::trustTask, generation);
            if (!self || self->isShutDown) {
                co_return;
            }
            checkPermission(*self);
            if (checkOwnItemOnBar(*self)) {
                reader = self->services.reader;
                ownAndChevron = {self->timings.selfBundleID, std::string(core::NotchPlanner::chevronOwner)};
            }
            sleep = self->clocks.sleep;
        }
        if (reader) {
            // Off the bar for two ticks: the bar tells whether the item is folded or gone.
            auto read = co_await reader->readItems(ownAndChevron);
            auto self = concurrency::lockIfCurrent(weak, &Coordinator::trustTask, generation);
            if (!self || self->isShutDown) {
                co_return;
            }
            ownItemLeftBar(*self, read);
        }
        co_await sleep(interval);
    }
}

bool Coordinator::Trust::refresh(Coordinator& self) {
    const bool trusted = self.services.trust->isTrusted();
    if (trusted && self.accessibilityTrusted != true) {
        self.grantRetriesLeft = grantRetries;
    }
    if (self.accessibilityTrusted != trusted) {
        self.accessibilityTrusted = trusted;
        if (self.callbacks.onTrustChange) {
            self.callbacks.onTrustChange(trusted);
        }
    }
    return trusted;
}

void Coordinator::Trust::checkPermission(Coordinator& self) {
    if (self.isShutDown || !self.services.trust) {
        return;
    }
    const bool trusted = refresh(self);
    if (!trusted) {
        if (isShowingState(self.base)) {
            core::Log::app().error("アクセシビリティの許可が外れました。何も隠しません");
            self.setBase(MenuBarState::needsPermission, std::nullopt);
        }
        return;
    }
    if (self.base == MenuBarState::needsPermission && self.grantRetriesLeft > 0) {
        --self.grantRetriesLeft;
        core::Log::app().notice("アクセシビリティの許可が付いています。点検からやり直します");
        if (!self.isShutDown && self.base == MenuBarState::needsPermission) {
            self.beginStarting();
        }
    }
}

bool Coordinator::knownUntrusted() {
    if (!services.trust) {
        return false;
    }
    return !Trust::refresh(*this);
}

bool Coordinator::Trust::checkOwnItemOnBar(Coordinator& self) {
    if (self.isShutDown || !self.services.ownItemOnBar) {
        return false;
    }
    const std::optional<bool> onBar = self.services.ownItemOnBar();
    if (!onBar) {
        return false;
    }
    if (*onBar) {
        self.offBarStreak = 0;
        if (self.base == MenuBarState::paused && self.pauseReason == PauseReason::controlRemoved()) {
            core::Log::app().notice("操作口がメニューバーに戻りました。点検からやり直します");
            self.beginStarting();
        }
        return false;
    }
    // A fold rescue under way watches for the control item itself.
    if (!isShowingState(self.base) || isFoldRescueRunning(self)) {
        self.offBarStreak = 0;
        return false;
    }
    if (++self.offBarStreak < offBarTicksToPause) {
        return false;
    }
    self.offBarStreak = 0;
    return true;
}

void Coordinator::Trust::ownItemLeftBar(Coordinator& self, const Result& read) {
    // The read took its time: the state, the item or a rescue may have moved on.
    if (!isShowingState(self.base) || isFoldRescueRunning(self) || self.services.ownItemOnBar() != false) {
        return;
    }
    // A bar too full for the control item folds it behind the system's chevron:
    // hiding makes room, as at start-up, where stopping would fill the bar further.
    if (const auto items = read.value(); items && core::NotchPlanner::chevron(*items)) {
        core::Log::app().notice(
            "操作口がメニューバーから消え、「≪」が出ています（その後ろに畳まれたようです）。"
            "隠して空きを作り、操作口が出るかを見ます");
        self.setFoldRescue(true);
        self.checkOwnItemAppears();
        return;
    }
    core::Log::app().error("操作口がメニューバーから外されました（システム設定の「メニューバーに追加すること"
                           "を許可」が切かもしれません）。"
                           "何も隠しません");
    self.setBase(MenuBarState::paused, PauseReason::controlRemoved());
}

bool Coordinator::Trust::isFoldRescueRunning(const Coordinator& self) {
    // In a hiding state the start slot holds no start attempt, only a rescue.
    return self.foldRescue && isShowingState(self.base) && self.startTask.isRunning();
}

} // namespace pellacor::coordinator
