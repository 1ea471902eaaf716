// A file that answers slowly, for a process test: put in LD_PRELOAD, this
// makes every open of a file named PELLACOR_SLOW_NAME (its last path
// component) wait while the file PELLACOR_SLOW_WHILE exists, as an open on a
// stalled disk or a network home waits. The first open that waits makes the
// folder PELLACOR_SLOW_WHILE + ".held", so the test knows one is under way.
// Every other call passes straight to the C library.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void waitWhileSlow(const char* path) {
    const char* name = std::getenv("PELLACOR_SLOW_NAME");
    const char* flag = std::getenv("PELLACOR_SLOW_WHILE");
    if (path == nullptr || name == nullptr || flag == nullptr) {
        return;
    }
    const char* last = std::strrchr(path, '/');
    if (std::strcmp(last != nullptr ? last + 1 : path, name) != 0 || ::access(flag, F_OK) != 0) {
        return;
    }
    const int saved = errno;
    ::mkdir((std::string(flag) + ".held").c_str(), 0700);
    const timespec step{0, 20'000'000};
    while (::access(flag, F_OK) == 0) {
        ::nanosleep(&step, nullptr);
    }
    errno = saved;
}

template <typename Function> Function next(const char* symbol) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

// The mode an open passes on: there only when the flags create a file.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using OpenChecked = int (*)(const char*, int);
using OpenAtChecked = int (*)(int, const char*, int);

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitWhileSlow(path);
    return next<Open>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitWhileSlow(path);
    return next<Open>("open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitWhileSlow(path);
    return next<OpenAt>("openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitWhileSlow(path);
    return next<OpenAt>("openat64")(folder, path, flags, mode);
}

// The checked forms a fortified build calls.
int __open_2(const char* path, int flags) {
    waitWhileSlow(path);
    return next<OpenChecked>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
    waitWhileSlow(path);
    return next<OpenChecked>("__open64_2")(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
    waitWhileSlow(path);
    return next<OpenAtChecked>("__openat_2")(folder, path, flags);
}

int __openat64_2(int folder, const char* path, int flags) {
    waitWhileSlow(path);
    return next<OpenAtChecked>("__openat64_2")(folder, path, flags);
}

} // extern "C"
