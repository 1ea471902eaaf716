#include "Platform/ProcessSetUp.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pellacor::platform {

namespace {

constexpr rlim_t firstBeyondStandard = 3;
// Where they cannot be listed, numbers are asked for one by one up to this
// one only: asking for each of a million would slow every start, and no
// process inherits tens of thousands.
constexpr rlim_t probedDescriptors = 65'536;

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

std::size_t ProcessSetUp::descriptorsOpenBelow(rlim_t below) {
    // The folder of the process's descriptors lists them at the cost of one
    // descriptor, which it lists too.
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        std::size_t open = 0;
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const unsigned long number = std::strtoul(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || static_cast<long>(number) == own) {
                continue;
            }
            open += number >= firstBeyondStandard && number < below ? 1 : 0;
        }
        ::closedir(folder);
        return open;
    }
    // None free to list them with (or no such folder): each number is asked
    // for in turn, which takes none.
    std::size_t open = 0;
    const rlim_t last = std::min<rlim_t>(below, probedDescriptors);
    for (rlim_t number = firstBeyondStandard; number < last; ++number) {
        open += ::fcntl(static_cast<int>(number), F_GETFD) != -1 ? 1 : 0;
    }
    return open;
}

std::optional<rlim_t> ProcessSetUp::addressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return limit.rlim_cur;
}

bool ProcessSetUp::shareAllocatorArena() {
#ifdef __GLIBC__
    return ::mallopt(M_ARENA_MAX, 1) == 1;
#else
    return false;
#endif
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
