#include "Trayvane/App/ProcessStart.h"

#include "MenuBarCore/Support/Log.h"
#include "Platform/ProcessSetUp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fmt/format.h>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace pellacor::app {

namespace {

constexpr rlim_t mebibyte = rlim_t{1024} * 1024;

// What the process ended on before it was set up: the runtime's own, which
// names the exception and aborts.
std::terminate_handler endedOtherwise = nullptr;

// Says on standard error and in the log why the program ends.
void sayWhyItEnds(const std::string& line) {
    std::fprintf(stderr, "pellacor: %s\n", line.c_str());
    core::Log::app().error("{}", line);
}

// What memory that could not be had looks like when it ends the process: an
// allocation refused, or a thread the system would not start (its stack
// could not be mapped). Its words go in `what`, kept alive by `exception`.
bool isWantOfMemory(const std::exception_ptr& exception, const char** what, bool* thread) noexcept {
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc& error) {
        *what = error.what();
        return true;
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::resource_unavailable_try_again ||
            error.code() == std::errc::not_enough_memory) {
            *what = error.what();
            *thread = true;
            return true;
        }
    } catch (...) {
    }
    return false;
}

// The process ends on an exception nothing caught, on whatever thread. When
// it is memory that ran out (a start under too tight a bound, say), the
// program says so in a line of its own and ends with status 1; anything
// else ends as before, as the fault it is.
[[noreturn]] void endForWantOfMemory() noexcept {
    const char* what = "";
    bool thread = false;
    const auto exception = std::current_exception();
    if (!exception || !isWantOfMemory(exception, &what, &thread)) {
        if (endedOtherwise != nullptr) {
            endedOtherwise();
        }
        std::abort();
    }
    // The line first, and as it is: the log's may need memory that is not there.
    const char* line = "メモリが足りず、続けられないので終わります";
    const char* cause = thread ? "スレッドを作れません：" : "";
    std::fprintf(stderr, "pellacor: %s（%s%s）\n", line, cause, what);
    std::fflush(stderr);
    try {
        core::Log::app().error("{}（{}{}）", line, cause, what);
    } catch (...) {
    }
    std::_Exit(1);
}

// Started anyway, the program would wait for the display, or for a signal it
// has no descriptor left to hear, for ever; or GLib would end it, saying
// only that it could not make a pipe.
std::optional<std::string> descriptorShortfall() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return std::nullopt;
    }
    if (limit.rlim_cur < workableDescriptorLimit) {
        return fmt::format("開けるファイルの数の上限が {} しかなく、動くのに要る {} に足りないので終わります",
                           static_cast<unsigned long long>(limit.rlim_cur),
                           static_cast<unsigned long long>(workableDescriptorLimit));
    }
    // What the program started with beyond its standard streams takes
    // numbers it would otherwise have.
    const std::size_t inherited = platform::ProcessSetUp::descriptorsOpenBelow(limit.rlim_cur);
    if (limit.rlim_cur - inherited < workableDescriptorLimit) {
        return fmt::format("開けるファイルの数の上限 {} のうち、起動したときから {} 個が開いたままで、"
                           "残る {} では動くのに要る {} に足りないので終わります",
                           static_cast<unsigned long long>(limit.rlim_cur), inherited,
                           static_cast<unsigned long long>(limit.rlim_cur - inherited),
                           static_cast<unsigned long long>(workableDescriptorLimit));
    }
    return std::nullopt;
}

// Started anyway, the program would end wherever a thread or a mapping is
// first refused, or wait for ever for a thread of the toolkit's that never
// started.
std::optional<std::string> addressSpaceShortfall() {
    const auto limit = platform::ProcessSetUp::addressSpaceLimit();
    if (!limit) {
        return std::nullopt;
    }
    if (*limit < workableAddressSpace) {
        return fmt::format("使えるメモリ（アドレス空間）の上限が {} MiB しかなく、動くのに要る {} MiB "
                           "に足りないので終わります",
                           static_cast<unsigned long long>(*limit / mebibyte),
                           static_cast<unsigned long long>(workableAddressSpace / mebibyte));
    }
    // Within the bound, what the program holds is what counts.
    platform::ProcessSetUp::shareAllocatorArena();
    return std::nullopt;
}

} // namespace

bool setUpProcess() {
    if (const auto current = std::get_terminate(); current != endForWantOfMemory) {
        endedOtherwise = current;
        std::set_terminate(endForWantOfMemory);
    }
    if (const int error = platform::ProcessSetUp::ignoreBrokenPipes(); error != 0) {
        std::fprintf(stderr, "pellacor: SIGPIPE を無視できません（%s）\n", std::strerror(error));
    }
    if (const int error = platform::ProcessSetUp::raiseDescriptorLimit(); error != 0) {
        std::fprintf(stderr, "pellacor: 開けるファイルの数の上限を上げられません（%s）\n",
                     std::strerror(error));
    }
    for (const auto& shortfall : {addressSpaceShortfall, descriptorShortfall}) {
        if (const auto line = shortfall()) {
            sayWhyItEnds(*line);
            return false;
        }
    }
    return true;
}

} // namespace pellacor::app
