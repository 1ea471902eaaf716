#pragma once

#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarCore/Model/ItemSnapshot.h"
#include "MenuBarCore/Model/MenuBarState.h"
#include "MenuBarCore/Support/Observers.h"
#include "MenuBarCore/Support/Subscription.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellacor::app {

// The engine's news for the shell, and the one way the shell hears it: the
// only receiver of the coordinator's callbacks (`callbacks()`, which the
// engine component gives the coordinator once) but its edits of the profile,
// which go straight to the state document's store, and the one place where a
// component follows them. Each list is named after the callback it receives
// and tells its observers in the order they subscribed; a component keeps
// the `Subscription` that `observe` hands back for as long as it follows,
// and a list may be followed by several. Where the order of the steps
// matters (the control item before the General page, the below-bar panel
// before the search panel), one observer takes them in that order. The
// coordinator's one question, whether the below-bar panel is on screen, has
// one answerer. Main thread only.
class EngineEvents : public std::enable_shared_from_this<EngineEvents> {
public:
    static std::shared_ptr<EngineEvents> create();
    EngineEvents(const EngineEvents&) = delete;
    EngineEvents& operator=(const EngineEvents&) = delete;

    core::Observers<core::MenuBarState> onStateChange;
    core::Observers<std::vector<core::ItemSnapshot>> onItemsChange;
    core::Observers<bool> onTrustChange;
    core::Observers<bool> onPermissionWaitChange;
    core::Observers<> onRestrictionConfirmed;
    core::Observers<bool> onBelowBar;
    core::Observers<bool> onUserSwitcherStandIn;
    core::Observers<std::set<core::AppKey>> onNotchOverflowChange;
    core::Observers<std::optional<std::vector<core::AppKey>>> onLayoutOrder;
    core::Observers<> onOrderNeedsFolder;
    core::Observers<bool> onUserSwitcherAnswer;
    core::Observers<double> onUserSwitcherWidth;

    // `answer` tells whether the below-bar panel is on screen, while the
    // subscription lasts. One answerer at a time: another one, while the
    // first lasts, is refused (logged as a fault; the subscription it gets
    // does nothing).
    core::Subscription answerBelowBarVisible(std::function<bool()> answer);
    // The answerer's answer; false without one.
    bool belowBarVisible() const;

    // The coordinator's callbacks and query: each tells its list, or asks the
    // answerer, while the events live (afterwards, nothing and false).
    coordinator::Coordinator::Callbacks callbacks();

private:
    EngineEvents() = default;

    std::function<bool()> belowBarVisible_;
    std::uint64_t answerer_ = 0;
    std::uint64_t lastAnswerer_ = 0;
};

} // namespace pellacor::app
