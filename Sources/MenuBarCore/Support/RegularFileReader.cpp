/*
 * Reads one file into memory with a size bound. It opens the file without blocking, checks the
 * opened descriptor with fstat, then reads 16 KiB chunks into a string whose size never passes the
 * caller's bound. Descriptor closes the file on every return path. refuse builds an unreadable
 * result and logs it by default. failed turns an error number into such a result: it marks the
 * numbers listed in isPassing as passing and logs those only when the caller asked for logging.
 */
#include "MenuBarCore/Support/RegularFileReader.h"

#include "MenuBarCore/Support/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellacor::core {

namespace {

// Owns one file descriptor and closes it when it goes out of scope; a negative value, as from a
// failed open, is left alone.
class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) {
            ::close(value_);
        }
    }
    // Copying is deleted so that exactly one object closes a given descriptor.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }

private:
    int value_;
};

// Every refusal comes out with status unreadable and the reason text; logged is false only when
// failed is handling a passing error for a caller that chose quiet.
RegularFileReader::Result refuse(const std::filesystem::path& file, std::string reason, bool logged = true) {
    if (logged) {
        Log::app().error("{} を読めません（{}）", file.string(), reason);
    }
    RegularFileReader::Result result;
    result.status = RegularFileReader::Result::Status::unreadable;
    result.reason = std::move(reason);
    return result;
}

// True for error numbers that describe the process or the system rather than the file, which is
// what makes a result passing.
bool isPassing(int error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
        return true;
    default:
        return false;
    }
}

// A failed call, by its error number.
RegularFileReader::Result failed(const std::filesystem::path& file, int error,
                                 RegularFileReader::PassingFailures passingFailures) {
    const bool passing = isPassing(error);
    // The log line is skipped only when the error is passing and the caller chose quiet; an error
    // about the file itself is always logged.
    auto result = refuse(file, std::strerror(error),
                         !passing || passingFailures == RegularFileReader::PassingFailures::logged);
    result.passing = passing;
    return result;
}

} // namespace

RegularFileReader::Result RegularFileReader::read(const std::filesystem::path& file, std::size_t maximumBytes,
                                                  PassingFailures passing) {
    // O_NONBLOCK keeps a FIFO without a writer (or a device) from holding the
    // open; O_NOCTTY keeps a terminal from becoming ours.
    Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor.get() < 0) {
        // A missing file returns the default Result, whose status is missing, with no log line;
        // every other open error goes through failed.
        if (errno == ENOENT) {
            return {};
        }
        return failed(file, errno, passing);
    }
    struct stat info {};
    // fstat on the open descriptor, not stat on the path, so the type and size checks apply to the
    // very file that will be read.
    if (::fstat(descriptor.get(), &info) != 0) {
        return failed(file, errno, passing);
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(file, "通常のファイルではありません");
    }
    // Example: with maximumBytes 4096, a 5000-byte file is refused here before any byte is read or
    // any memory reserved.
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maximumBytes) {
        return refuse(file, fmt::format("{} バイトを超えています", maximumBytes));
    }
    Result result;
    // Reserves the stated size up front; the check above keeps this at most maximumBytes.
    result.content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
        if (count < 0) {
            // A signal during read is retried here, whereas EINTR from open is reported as a
            // passing failure.
            if (errno == EINTR) {
                continue;
            }
            return failed(file, errno, passing);
        }
        // Zero bytes means end of file, and only reaching it makes the result ok.
        if (count == 0) {
            break;
        }
        // A file still growing while it is read is held to the same bound.
        if (result.content.size() + static_cast<std::size_t>(count) > maximumBytes) {
            return refuse(file, fmt::format("{} バイトを超えています", maximumBytes));
        }
        result.content.append(buffer, static_cast<std::size_t>(count));
    }
    result.status = Result::Status::ok;
    return result;
}

} // namespace pellacor::core
