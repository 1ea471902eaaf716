/*
 * Opens the folder as a read-only directory descriptor and tries a non-blocking exclusive `flock`
 * on it. The descriptor stays open for the hold's life, because closing it gives up the lock. A
 * move hands over the descriptor and leaves the source at -1 and `none`, so only one object closes
 * it.
 */
#include "Trayvane/Integrations/DocumentHold.h"

#include "Trayvane/Integrations/InstanceSystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace pellacor::app {

DocumentHold DocumentHold::take(const std::filesystem::path& folder) {
    DocumentHold hold;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return hold;
    }
    int taken = 0;
    // Retries only when a signal interrupts the call; any other failure leaves the loop.
    while ((taken = InstanceSystemCalls::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (taken == 0) {
        hold.fd_ = fd;
        hold.state_ = State::held;
        return hold;
    }
    // `EWOULDBLOCK` means another holder has the lock; any other error reads as `none`. With no
    // lock taken, the descriptor is closed.
    hold.state_ = errno == EWOULDBLOCK ? State::elsewhere : State::none;
    ::close(fd);
    return hold;
}

DocumentHold::~DocumentHold() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DocumentHold::DocumentHold(DocumentHold&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, State::none)) {}

DocumentHold& DocumentHold::operator=(DocumentHold&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor releases this object's own lock before it takes the other's.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::none);
    }
    return *this;
}

} // namespace pellacor::app
