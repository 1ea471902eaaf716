#pragma once

#include "Trayvane/Integrations/DocumentHold.h"
#include "Trayvane/Integrations/InstanceServer.h"
#include "Trayvane/Launch/OrStatus.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::app {

// What makes this process the program on its state document.
struct ClaimedInstance {
    // Where the user's other processes reach it; none when no place could
    // hold a socket, and it runs unreachable.
    std::shared_ptr<InstanceServer> server;
    // Its hold on the document's folder, which tells a process that reaches
    // it over no socket that it runs.
    std::shared_ptr<DocumentHold> hold;

    // Lets both go, for a new process to become the program.
    void release() {
        server.reset();
        hold.reset();
    }
};

// One program per user and state document: the one that runs already on the
// document takes the URLs (and this process ends with what became of them,
// see HandOver), else this process becomes the program. Its address is the
// folder beside the document, or, where that folder cannot hold it, the one
// under the runtime folder for the document (InstanceAddress); a program may
// listen at either, and a process asks both before it becomes one. Where
// neither can hold it, the program runs unreachable and says so once in its
// log, unless another holds the document's folder: this process then says
// why it cannot hand its URLs over and ends with status 1. Says on standard
// error why it could do none of it.
OrStatus<ClaimedInstance> claimInstance(const std::vector<std::string>& urls);
// The same for the state document at `document` and the runtime folder
// `runtime` ($XDG_RUNTIME_DIR, when set).
OrStatus<ClaimedInstance> claimInstance(const std::vector<std::string>& urls,
                                        const std::filesystem::path& document,
                                        const std::optional<std::string>& runtime);

} // namespace pellacor::app
