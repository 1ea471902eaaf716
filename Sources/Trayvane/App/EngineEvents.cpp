/*
 * Routes the coordinator's callbacks into the event lists and keeps the one answerer of the
 * below-bar question. Every callback holds the events weakly, so a coordinator that outlives them
 * reaches nothing and is told false. The answerer is tracked by a rising serial number, so only
 * the subscription that set it can clear it.
 */
#include "Trayvane/App/EngineEvents.h"

#include "MenuBarCore/Support/Log.h"

#include <utility>

namespace pellacor::app {

namespace {

// The callback that tells one list of the events while they live.
template <typename... Args>
std::function<void(const Args&...)> teller(std::weak_ptr<EngineEvents> weak,
                                           core::Observers<Args...> EngineEvents::*list) {
    // The member pointer picks the list; the lock is taken on each call, so a call after the
    // events are released does nothing. For example, `teller(weak, &EngineEvents::onTrustChange)`
    // called with true tells the trust list's observers true.
    return [weak = std::move(weak), list](const Args&... arguments) {
        if (const auto events = weak.lock()) {
            ((*events).*list).notify(arguments...);
        }
    };
}

} // namespace

std::shared_ptr<EngineEvents> EngineEvents::create() {
    // The constructor is private, so `make_shared` cannot reach it; ownership by a `shared_ptr` is
    // what lets `weak_from_this` work in the callbacks.
    return std::shared_ptr<EngineEvents>(new EngineEvents());
}

core::Subscription EngineEvents::answerBelowBarVisible(std::function<bool()> answer) {
    // A second answerer gets an empty subscription and the first one stays.
    if (answerer_ != 0) {
        core::Log::app().fault("下の段が見えているかを答える先はもう決まっています。二度目は受け付けません");
        return {};
    }
    // Serials start at 1 and never repeat: the first answerer gets 1, and after it ends the next
    // gets 2, so a late release of subscription 1 leaves answerer 2 in place.
    answerer_ = ++lastAnswerer_;
    belowBarVisible_ = std::move(answer);
    return core::Subscription([weak = weak_from_this(), id = answerer_] {
        const auto self = weak.lock();
        if (self && self->answerer_ == id) {
            self->answerer_ = 0;
            self->belowBarVisible_ = nullptr;
        }
    });
}

bool EngineEvents::belowBarVisible() const {
    // False both when no answerer is set and when it answers false.
    return belowBarVisible_ && belowBarVisible_();
}

coordinator::Coordinator::Callbacks EngineEvents::callbacks() {
    const std::weak_ptr<EngineEvents> weak = weak_from_this();
    return {
        .belowBarVisible =
            [weak] {
                const auto self = weak.lock();
                return self && self->belowBarVisible();
            },
        .onStateChange = teller(weak, &EngineEvents::onStateChange),
        .onItemsChange = teller(weak, &EngineEvents::onItemsChange),
        .onOrderNeedsFolder = teller(weak, &EngineEvents::onOrderNeedsFolder),
        .onTrustChange = teller(weak, &EngineEvents::onTrustChange),
        .onPermissionWaitChange = teller(weak, &EngineEvents::onPermissionWaitChange),
        .onRestrictionConfirmed = teller(weak, &EngineEvents::onRestrictionConfirmed),
        .onBelowBar = teller(weak, &EngineEvents::onBelowBar),
        .onUserSwitcherStandIn = teller(weak, &EngineEvents::onUserSwitcherStandIn),
        .onNotchOverflowChange = teller(weak, &EngineEvents::onNotchOverflowChange),
        .onLayoutOrder = teller(weak, &EngineEvents::onLayoutOrder),
        .onUserSwitcherAnswer = teller(weak, &EngineEvents::onUserSwitcherAnswer),
        .onUserSwitcherWidth = teller(weak, &EngineEvents::onUserSwitcherWidth),
    };
}

} // namespace pellacor::app
