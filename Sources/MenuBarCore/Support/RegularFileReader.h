#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace pellacor::core {

// Reads a file the program did not necessarily write itself (its state
// document, preference files, a scenario, an icon), so that nothing put in
// its place can stall or exhaust the program: the file is opened without
// blocking (a FIFO with no writer answers at once), only a regular file is
// read (a link is followed to its target, and a device, FIFO or folder is
// refused), and a file larger than the caller's bound is refused before any
// byte is read. Each refusal and read error is logged as an error naming
// the file and why; an absent file is not.
//
// Some failures say nothing about the file: the process ran out of
// descriptors (EMFILE), the system did (ENFILE), memory ran short (ENOMEM), a
// signal came (EINTR) or the call would have had to wait (EAGAIN). Such a
// result is `passing`: the same file may well read at the next attempt, so
// a caller must not take it as the file's verdict. A caller that tries again
// reads `quiet` and says itself, once, that the file cannot be read for now.
class RegularFileReader {
public:
    // Whether a failure for a passing reason is logged here.
    enum class PassingFailures { logged, quiet };

    struct Result {
        enum class Status { ok, missing, unreadable };
        Status status = Status::missing;
        std::string content; // the whole file when `ok`
        std::string reason;  // why it is unreadable
        // Unreadable for a reason that says nothing about the file (see above).
        bool passing = false;
    };

    static Result read(const std::filesystem::path& file, std::size_t maximumBytes,
                       PassingFailures passing = PassingFailures::logged);
};

} // namespace pellacor::core
