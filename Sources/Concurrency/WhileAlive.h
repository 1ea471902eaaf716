#pragma once

#include "Concurrency/Task.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace pellacor::concurrency {

// A callback that hands its arguments to `act` together with the object while
// the object lives, and does nothing once it is gone. Objects that hold one
// another's callbacks (the shell's components, the engine and the watchers
// it starts) hold them through this, so that none keeps another alive.
template <typename T, typename Act> auto whileAlive(std::weak_ptr<T> weak, Act act) {
    return [weak = std::move(weak), act = std::move(act)](auto&&... arguments) {
        if (const auto object = weak.lock()) {
            act(*object, std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

namespace detail {

template <typename T> struct TaskValue;
template <typename T> struct TaskValue<Task<T>> { using type = T; };

} // namespace detail

// What `awaitWhileAlive` gives for a task of value `T`: the value, or nothing;
// for a task without a value, whether it ran.
template <typename T> using AwaitedWhileAlive = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Awaits a task of an object that a caller holds only weakly, without keeping
// the object alive meanwhile: locks `weak`, asks `start(object)` for the task,
// lets the object go and awaits the task. Nothing (false) when the object was
// gone already, and then `start` is not called. Whoever needs the object
// after the await locks `weak` again: it may have gone meanwhile.
//
// `start` is a plain function or lambda, not a coroutine; give it by name
// (`auto apply = [reordered](Coordinator& c) { return c.applyOrder(reordered); };`
// then `co_await awaitWhileAlive(weak, std::move(apply))`), as every lambda
// with captures that a task awaits through is given.
template <typename T, typename Start,
          typename R = typename detail::TaskValue<std::invoke_result_t<Start&, T&>>::type>
Task<AwaitedWhileAlive<R>> awaitWhileAlive(std::weak_ptr<T> weak, Start start) {
    std::optional<Task<R>> task;
    if (const std::shared_ptr<T> object = weak.lock()) {
        task.emplace(start(*object));
    } // the object is let go here, before the await
    if constexpr (std::is_void_v<R>) {
        if (!task) {
            co_return false;
        }
        co_await std::move(*task);
        co_return true;
    } else {
        if (!task) {
            co_return std::nullopt;
        }
        auto value = co_await std::move(*task);
        co_return std::optional<R>(std::move(value));
    }
}

} // namespace pellacor::concurrency
