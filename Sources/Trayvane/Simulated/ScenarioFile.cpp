#include "Trayvane/Simulated/ScenarioFile.h"

#include "MenuBarCore/Support/AppIdentity.h"
#include "Trayvane/Launch/LaunchOptions.h"

#include <cstdio>

namespace pellacor::app {

OrStatus<platform::Scenario> loadScenario(const std::optional<std::string>& file) {
    if (!file) {
        return platform::Scenario::defaultScenario();
    }
    auto loaded = platform::Scenario::load(*file);
    if (const auto* error = std::get_if<platform::ScenarioError>(&loaded)) {
        std::fprintf(stderr, "pellacor: %s\n", error->message.c_str());
        return LaunchOptions::usageStatus;
    }
    auto scenario = std::get<platform::Scenario>(std::move(loaded));
    // Without it the program would have no application for its items and
    // could show nothing on the bar.
    if (scenario.addProgramWhenMissing()) {
        std::fprintf(
            stderr,
            "pellacor: シナリオにこのプログラムのアプリ %s が無いので、動いているものとして加えました\n",
            std::string(core::bundleIdentifier).c_str());
    }
    return scenario;
}

} // namespace pellacor::app
