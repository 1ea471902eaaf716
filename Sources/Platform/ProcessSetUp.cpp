#include "Platform/ProcessSetUp.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace pellacor::platform {

namespace {

// Written once at start, before any thread; read in children.
rlimit found{};
bool raised = false;

} // namespace

int ProcessSetUp::ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ::sigaction(SIGPIPE, &ignore, nullptr) == 0 ? 0 : errno;
}

int ProcessSetUp::raiseDescriptorLimit() {
    rlimit current{};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0) {
        return errno;
    }
    if (!raised) {
        found = current;
        raised = true;
    }
    if (current.rlim_cur == current.rlim_max) {
        return 0;
    }
    const rlimit wanted{current.rlim_max, current.rlim_max};
    return ::setrlimit(RLIMIT_NOFILE, &wanted) == 0 ? 0 : errno;
}

void ProcessSetUp::restoreDescriptorLimit() noexcept {
    if (!raised) {
        return;
    }
    rlimit current{};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0 || current.rlim_cur <= found.rlim_cur) {
        return;
    }
    const rlimit restored{found.rlim_cur, current.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &restored);
}

} // namespace pellacor::platform
