#pragma once

#include <functional>
#include <sys/socket.h>
#include <sys/types.h>

namespace pellacor::app {

// The system calls on which where the program can be reached depends: making
// the socket's folder, taking a lock, binding the socket. The instance's code
// makes them through here, so that a test can have the system answer as a
// place that cannot hold the socket answers (a network home whose lock
// service is gone answers flock with ENOLCK, a mount without sockets answers
// bind with EPERM, a full disk answers mkdir with ENOSPC), below that code
// and with everything else real. Each is the system's own unless replaced;
// a replacement holds for the whole process, so a test sets it before it
// starts another thread and puts the system's back after.
class InstanceSystemCalls {
public:
    using Mkdir = std::function<int(const char* path, mode_t mode)>;
    using Flock = std::function<int(int fd, int operation)>;
    using Bind = std::function<int(int fd, const sockaddr* address, socklen_t size)>;

    InstanceSystemCalls() = delete;

    static int mkdir(const char* path, mode_t mode) { return mkdirCall()(path, mode); }
    static int flock(int fd, int operation) { return flockCall()(fd, operation); }
    static int bind(int fd, const sockaddr* address, socklen_t size) { return bindCall()(fd, address, size); }

    static Mkdir& mkdirCall();
    static Flock& flockCall();
    static Bind& bindCall();
    // Puts the system's own calls back.
    static void restore();
};

} // namespace pellacor::app
