#include "Platform/ProcessLauncher.h"

#include "Platform/ProcessSetUp.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): not declared by every libc header

namespace pellacor::platform {

namespace {

// In the new process, before it becomes the program: what this process set
// for itself goes (the signals it catches or ignores, the descriptor limit it
// raised), then the executable replaces it. Only system calls: the parent
// has threads. Tells the parent why through `report` when it cannot.
[[noreturn]] void becomeProgram(const char* executable, char* const* argv, int report) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE}) {
        ::sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ProcessSetUp::restoreDescriptorLimit();
    ::execve(executable, argv, environ);
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(report, &error, sizeof(error));
    ::_exit(127);
}

} // namespace

ProcessLauncher::ProcessLauncher(std::filesystem::path executable, std::vector<std::string> arguments)
    : executable_(std::move(executable)), arguments_(std::move(arguments)) {}

ProcessLauncher ProcessLauncher::ownProgram(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        arguments.emplace_back(argv[i]);
    }
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // Still this process's file, even if it was moved meanwhile.
        executable = "/proc/self/exe";
    }
    return ProcessLauncher(std::move(executable), std::move(arguments));
}

ProcessLauncher::Result ProcessLauncher::start() const {
    std::vector<char*> argv;
    argv.reserve(arguments_.size() + 1);
    for (const auto& argument : arguments_) {
        argv.push_back(const_cast<char*>(argument.c_str())); // NOLINT: execve does not write them
    }
    argv.push_back(nullptr);

    // Closed by the executable's start: nothing to read means it started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {0, errno};
    }
    // No handler of this process may run in the new one before its signals
    // are back to their defaults.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        becomeProgram(executable_.c_str(), argv.data(), report[1]);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return {0, forkError};
    }
    int error = 0;
    ssize_t n = 0;
    do {
        n = ::read(report[0], &error, sizeof(error));
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof(error)) {
        ::waitpid(pid, nullptr, 0);
        return {0, error};
    }
    return {static_cast<std::int32_t>(pid), 0};
}

} // namespace pellacor::platform
