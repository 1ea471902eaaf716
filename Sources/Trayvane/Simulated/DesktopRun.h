#pragma once

#include "DemoDesktop/DesktopStateFolder.h"
#include "Platform/Simulated/Scenario.h"
#include "Trayvane/App/InstanceClaim.h"
#include "Trayvane/Launch/LaunchOptions.h"

#include <memory>

namespace pellacor::app {

// The program on the simulated desktop, from the application object to the
// end of its event loop: the simulated computer of `scenario`, kept in
// `state`, the window that shows it, the signals, the other processes'
// requests through `instance` (none reach a program that runs unreachable),
// and the program through its entry point. Answers the process's status.
int runOnDesktop(int argc, char** argv, const LaunchOptions& options, const platform::Scenario& scenario,
                 demo::DesktopStateFolder& state, ClaimedInstance instance);

} // namespace pellacor::app
