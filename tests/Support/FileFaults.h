#pragma once

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pellacor::testing {

// Faults of the system's file calls themselves, below any code of the
// program, for as long as the object lives. Each holds for the whole process,
// so a test uses it only around calls made on its own thread.

// No file grows by a byte: every write to a file fails with EFBIG, as on a
// full disk (the process's file-size limit is 0, and the signal that limit
// sends is ignored). Files are still created, renamed and removed.
class FileWritesFail {
public:
    FileWritesFail() {
        ::getrlimit(RLIMIT_FSIZE, &limit_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &signal_);
        const rlimit none{0, limit_.rlim_max};
        holds_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FileWritesFail() {
        ::setrlimit(RLIMIT_FSIZE, &limit_);
        ::sigaction(SIGXFSZ, &signal_, nullptr);
    }
    FileWritesFail(const FileWritesFail&) = delete;
    FileWritesFail& operator=(const FileWritesFail&) = delete;

    bool holds() const { return holds_; }

private:
    rlimit limit_{};
    struct sigaction signal_ {};
    bool holds_ = false;
};

// The process opens no more files: its descriptor limit is lowered to the
// lowest free descriptor, so an open fails with EMFILE, as when connections
// hold every descriptor the process may have.
class DescriptorsRunOut {
public:
    DescriptorsRunOut() {
        ::getrlimit(RLIMIT_NOFILE, &limit_);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0) {
            return;
        }
        ::close(lowestFree);
        const rlimit lowered{static_cast<rlim_t>(lowestFree), limit_.rlim_max};
        holds_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorsRunOut() { ::setrlimit(RLIMIT_NOFILE, &limit_); }
    DescriptorsRunOut(const DescriptorsRunOut&) = delete;
    DescriptorsRunOut& operator=(const DescriptorsRunOut&) = delete;

    bool holds() const { return holds_; }

private:
    rlimit limit_{};
    bool holds_ = false;
};

} // namespace pellacor::testing
