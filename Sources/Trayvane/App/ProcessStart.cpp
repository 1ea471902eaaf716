#include "Trayvane/App/ProcessStart.h"

#include "MenuBarCore/Support/Log.h"
#include "Platform/ProcessSetUp.h"

#include <cstdio>
#include <cstring>
#include <fmt/format.h>

namespace pellacor::app {

bool setUpProcess() {
    if (const int error = platform::ProcessSetUp::ignoreBrokenPipes(); error != 0) {
        std::fprintf(stderr, "pellacor: SIGPIPE を無視できません（%s）\n", std::strerror(error));
    }
    if (const int error = platform::ProcessSetUp::raiseDescriptorLimit(); error != 0) {
        std::fprintf(stderr, "pellacor: 開けるファイルの数の上限を上げられません（%s）\n",
                     std::strerror(error));
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= workableDescriptorLimit) {
        return true;
    }
    // Started anyway, it would wait for the display, or for a signal it has no
    // descriptor left to hear, for ever.
    const auto line =
        fmt::format("開けるファイルの数の上限が {} しかなく、動くのに要る {} に足りないので終わります",
                    static_cast<unsigned long long>(limit.rlim_cur),
                    static_cast<unsigned long long>(workableDescriptorLimit));
    std::fprintf(stderr, "pellacor: %s\n", line.c_str());
    core::Log::app().error("{}", line);
    return false;
}

} // namespace pellacor::app
