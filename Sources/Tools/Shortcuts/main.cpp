// pellacor-shortcuts: the stand-in for the system's shortcuts. It reaches the
// running program over its local socket; see ShortcutsCommand for what it does.
#include "Trayvane/Integrations/InstanceAddress.h"
#include "Trayvane/Integrations/InstanceClient.h"
#include "Trayvane/Integrations/IntentGate.h"
#include "Trayvane/Integrations/ShortcutsCommand.h"

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

using namespace pellacor;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The program listens beside its state document, or, where that folder
    // could not hold its socket, in the runtime folder for the document.
    // Each folder is judged as the program judges it, before anything is
    // sent, and only one fit to use is asked; making it anew is the program's.
    std::vector<std::filesystem::path> sockets;
    std::vector<std::string> problems;
    for (const auto& folder : {app::InstanceAddress::folder(), app::InstanceAddress::runtimeFolder()}) {
        if (!folder) {
            continue;
        }
        if (auto problem = app::InstanceAddress::judge(*folder)) {
            problems.push_back(std::move(*problem));
        } else {
            sockets.push_back(app::InstanceAddress::socketPath(*folder));
        }
    }
    const auto ask = [&](const core::InstanceRequest& request) -> app::InstanceClient::Result {
        if (sockets.empty()) {
            return app::InstanceClient::Failure::noInstance;
        }
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        app::InstanceClient::Patience patience;
        patience.limit = duration_cast<milliseconds>(app::IntentGate::waitLimit);
        patience.interval = duration_cast<milliseconds>(app::IntentGate::pollInterval);
        // The program may itself wait that long for its external control.
        const auto reply = patience.limit + std::chrono::seconds(5);
        return app::InstanceClient::askWaiting(sockets, request, reply, patience);
    };
    const auto problem = [&]() -> std::optional<std::string> {
        if (!sockets.empty() || problems.empty()) {
            return std::nullopt;
        }
        std::string told = problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) {
            told += "。" + problems[i];
        }
        return told;
    };
    // Another user can have left a listener only beside the document: the
    // runtime folder is the user's alone.
    const std::string socketName = sockets.empty() ? std::string() : sockets.front().string();
    app::ShortcutsCommand command(ask, std::cout, std::cerr, socketName, problem);
    return command.run(arguments);
}
