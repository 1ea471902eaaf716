#include "Trayvane/App/ProcessStart.h"

#include "MenuBarCore/Support/Log.h"
#include "Platform/ProcessSetUp.h"

#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <string>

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
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return true;
    }
    // Started anyway, it would wait for the display, or for a signal it has no
    // descriptor left to hear, for ever; or GLib would end it, saying only
    // that it could not make a pipe.
    std::string line;
    if (limit.rlim_cur < workableDescriptorLimit) {
        line = fmt::format("開けるファイルの数の上限が {} しかなく、動くのに要る {} に足りないので終わります",
                           static_cast<unsigned long long>(limit.rlim_cur),
                           static_cast<unsigned long long>(workableDescriptorLimit));
    } else if (const std::size_t inherited = platform::ProcessSetUp::descriptorsOpenBelow(limit.rlim_cur);
               limit.rlim_cur - inherited < workableDescriptorLimit) {
        // What the program started with beyond its standard streams takes
        // numbers it would otherwise have.
        line = fmt::format("開けるファイルの数の上限 {} のうち、起動したときから {} 個が開いたままで、"
                           "残る {} では動くのに要る {} に足りないので終わります",
                           static_cast<unsigned long long>(limit.rlim_cur), inherited,
                           static_cast<unsigned long long>(limit.rlim_cur - inherited),
                           static_cast<unsigned long long>(workableDescriptorLimit));
    } else {
        return true;
    }
    std::fprintf(stderr, "pellacor: %s\n", line.c_str());
    core::Log::app().error("{}", line);
    return false;
}

} // namespace pellacor::app
