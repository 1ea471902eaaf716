#pragma once

#include <string_view>
#include <utility>

namespace pellacor::app {

// The tests' one way to change an action of an object already wired (defined
// in tests/Support/Rewire.h): while one lasts, a hand-over replaces the
// actions taken before. The program has none.
class ActionsRewiring;

namespace detail {

// Decides whether a hand-over may be taken. A second one is a wiring fault
// (two places each believing they wire the object, the later one silently
// cutting the earlier one off): it writes a fault line naming the owner and
// stops a debug build; a release build goes on with the first actions.
class HandOverGate {
public:
    static bool admits(bool alreadyHandedOver, std::string_view owner);

private:
    friend class pellacor::app::ActionsRewiring;
    static inline thread_local bool rewiring_ = false;
};

} // namespace detail

// The actions a shell object reports and asks through, handed over once by
// the one place that wires it (`connect`, on a widget `setActions`, delegate
// to `take`). Until then every action is unset and does nothing. A second
// hand-over is refused, loudly in a debug build (above). `cut` lets go of the
// actions for good, for an owner whose object outlives it; a hand-over after
// it is refused as a second one. Main thread only.
template <typename Actions> class HandedOnce {
public:
    // `owner` names the object in the fault line; a literal.
    explicit HandedOnce(std::string_view owner) : owner_(owner) {}

    // Takes the actions unless some were handed over before; whether it did.
    bool take(Actions actions) {
        if (!detail::HandOverGate::admits(state_ != State::waiting, owner_)) {
            return false;
        }
        actions_ = std::move(actions);
        state_ = State::taken;
        return true;
    }

    // Drops the actions: from now on none is called.
    void cut() {
        actions_ = Actions{};
        state_ = State::cut;
    }

    const Actions& get() const { return actions_; }
    const Actions* operator->() const { return &actions_; }

private:
    enum class State { waiting, taken, cut };

    std::string_view owner_;
    Actions actions_{};
    State state_ = State::waiting;
};

} // namespace pellacor::app
