#pragma once

#include "Trayvane/Integrations/InstanceServer.h"
#include "Trayvane/Launch/OrStatus.h"

#include <memory>
#include <string>
#include <vector>

namespace pellacor::app {

// One program per user and state document: the one that runs already on the
// document takes the URLs (and this process ends with what became of them,
// see HandOver), else this process claims the socket and becomes the program.
// Says on standard error why it could do neither.
OrStatus<std::shared_ptr<InstanceServer>> claimInstance(const std::vector<std::string>& urls);

} // namespace pellacor::app
