#pragma once

#include <variant>

namespace pellacor::app {

// Either what a step of the program's start made, or the status the process
// ends with at once.
template <typename T> using OrStatus = std::variant<T, int>;

} // namespace pellacor::app
