#pragma once

#include "Platform/Simulated/Scenario.h"
#include "Trayvane/Launch/OrStatus.h"

#include <optional>
#include <string>

namespace pellacor::app {

// The scenario the demo desktop starts with: the built-in one, or the one in
// `file`. A file it refuses ends the process with the usage status and the
// reason on standard error; one without the program's own application gets
// it, and says so. It comes first, so a bad file is refused before anything
// is made.
OrStatus<platform::Scenario> loadScenario(const std::optional<std::string>& file);

} // namespace pellacor::app
