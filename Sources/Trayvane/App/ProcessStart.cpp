#include "Trayvane/App/ProcessStart.h"

#include "Platform/ProcessSetUp.h"

#include <cstdio>
#include <cstring>

namespace pellacor::app {

void setUpProcess() {
    if (const int error = platform::ProcessSetUp::ignoreBrokenPipes(); error != 0) {
        std::fprintf(stderr, "pellacor: SIGPIPE を無視できません（%s）\n", std::strerror(error));
    }
    if (const int error = platform::ProcessSetUp::raiseDescriptorLimit(); error != 0) {
        std::fprintf(stderr, "pellacor: 開けるファイルの数の上限を上げられません（%s）\n",
                     std::strerror(error));
    }
}

} // namespace pellacor::app
