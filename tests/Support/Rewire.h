#pragma once

#include "Trayvane/Common/HandedOnce.h"

#include <utility>

namespace pellacor::app {

// The test seam of `HandedOnce`: while one lasts, a hand-over on this thread
// replaces the actions an object took before instead of being refused. Only
// tests make one, to change an action of an object already wired.
class ActionsRewiring {
public:
    ActionsRewiring() : previous_(detail::HandOverGate::rewiring_) { detail::HandOverGate::rewiring_ = true; }
    ~ActionsRewiring() { detail::HandOverGate::rewiring_ = previous_; }
    ActionsRewiring(const ActionsRewiring&) = delete;
    ActionsRewiring& operator=(const ActionsRewiring&) = delete;

private:
    bool previous_;
};

// Connects a shell object again with its actions as they are, changed by
// `change`: a test swaps one action and keeps the others. The program hands
// an object its actions once; this goes through the seam above. Beside the
// components, so that a test finds it by the argument's type.
template <typename Target, typename Change> void rewire(Target& target, Change change) {
    auto actions = target.actions();
    change(actions);
    const ActionsRewiring again;
    target.connect(std::move(actions));
}

} // namespace pellacor::app
