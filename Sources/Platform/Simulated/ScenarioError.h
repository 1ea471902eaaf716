#pragma once

#include <string>

namespace pellacor::platform {

// Why a scenario could not be read, in Japanese as the program's other
// messages: the offending place and what it should be, such as
// "applications[2].statusItems[0].width：0 以上の数にしてください".
struct ScenarioError {
    std::string message;
    bool operator==(const ScenarioError&) const = default;
};

} // namespace pellacor::platform
