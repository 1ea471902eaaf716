// The program on the demo desktop. This file and the steps it takes there
// (Simulated/) are the only places that know the platform is simulated: they
// build the simulated computer (kept between runs under
// $XDG_STATE_HOME/pellacor/desktop) and the window that shows it, and hand
// the program the platform's interfaces through its entry point. This file
// only puts the steps in their order.
//
//   pellacor [--scenario FILE] [--update-connect-to HOST:PORT:ADDRESS:PORT] [--] [URL…]
//
// (read by parseLaunchOptions, Launch/LaunchOptions.h).
//
// One program runs per user and state document. A process started while one
// runs hands its URLs (the desktop's delivery of the program's scheme,
// "pellacor://reveal") to it over the local socket of InstanceServer and ends
// with what became of them (HandOver: 0 when all ran, 1 with the reasons when
// one did not); started with no URL it asks the running one to show itself
// again. Otherwise it becomes that program, and its own URLs run once
// start-up has ended: listening beside its state document, or, where that
// folder cannot hold the socket, in the runtime folder for the document; where
// neither can, it runs all the same, reached by no other process, and says
// so (see InstanceClaim). An unknown option, or a value that is not of its
// option's form, is refused with status 2 before anything else; Qt's own
// options are Qt's. Too low a descriptor limit ends it with status 1 first.
//
// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT end the program
// through its normal termination, as closing the desktop's window does. Two
// signals belong to the demo stand-in:
// SIGUSR1 presses the permission guide's relaunch button from outside (the
// program shuts down in termination's order, a new process of the same
// executable with the same arguments starts, then this one ends normally),
// and SIGUSR2 prints what the desktop stands at (see DesktopReport), as it is
// printed once more at exit.
#include "DemoDesktop/DesktopStateFolder.h"
#include "Trayvane/App/InstanceClaim.h"
#include "Trayvane/App/ProcessStart.h"
#include "Trayvane/Launch/LaunchOptions.h"
#include "Trayvane/Simulated/DesktopRun.h"
#include "Trayvane/Simulated/ScenarioFile.h"
#include "Trayvane/Support/UpdateChecker.h"

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

using namespace pellacor;

// The steps: the process's own set-up, libcurl's, the arguments, the
// instance, the desktop, the program.
int main(int argc, char** argv) {
    if (!app::setUpProcess()) {
        return 1;
    }
    // libcurl's process-wide set-up must come before any thread, the update
    // check's queue among them; without it the check asks nothing.
    if (!app::UpdateChecker::setUpNetworking()) {
        std::fprintf(stderr,
                     "pellacor: libcurl を用意できないので、アップデートの確認は問い合わせ先に届きません\n");
    }
    const auto parsed = app::parseLaunchOptions(std::vector<std::string>(argv, argv + argc));
    if (const auto* refusal = std::get_if<app::LaunchRefusal>(&parsed)) {
        return app::refuseLaunch(*refusal);
    }
    const auto& options = std::get<app::LaunchOptions>(parsed);
    if (options.help) {
        app::printLaunchUsage(stdout);
        return 0;
    }
    auto loaded = app::loadScenario(options.scenarioFile);
    if (const auto* status = std::get_if<int>(&loaded)) {
        return *status;
    }
    const auto location = demo::DesktopStateFolder::location();
    if (!location) {
        std::fprintf(stderr,
                     "pellacor: デスクトップの状態を置くフォルダがありません（XDG_STATE_HOME も HOME も"
                     "絶対パスではありません）\n");
        return 1;
    }
    auto claimed = app::claimInstance(options.urls);
    if (const auto* status = std::get_if<int>(&claimed)) {
        return *status;
    }
    auto& scenario = std::get<platform::Scenario>(loaded);
    demo::DesktopStateFolder state(*location);
    if (std::string problem; !state.prepare(scenario, &problem)) {
        std::fprintf(stderr, "pellacor: デスクトップの状態を %s に用意できません：%s\n", location->c_str(),
                     problem.c_str());
        return 1;
    }
    return app::runOnDesktop(argc, argv, options, scenario, state,
                             std::get<app::ClaimedInstance>(std::move(claimed)));
}
