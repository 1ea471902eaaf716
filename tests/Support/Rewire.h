#pragma once

#include <utility>

namespace pellacor::app {

// Connects a shell object again with its actions as they are, changed by
// `change`: a test swaps one action and keeps the others. Beside the
// components, so that a test finds it by the argument's type.
template <typename Target, typename Change> void rewire(Target& target, Change change) {
    auto actions = target.actions();
    change(actions);
    target.connect(std::move(actions));
}

} // namespace pellacor::app
