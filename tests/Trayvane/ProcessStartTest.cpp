#include "Trayvane/App/ProcessStart.h"

#include "Concurrency/ManualExecutor.h"
#include "Concurrency/SerialQueue.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskHandle.h"
#include "Support/ForkedChild.h"
#include "Support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using pellacor::testing::ForkedChild;
using pellacor::testing::TempDir;

namespace {

// The process as it starts: its standard error into `errors`, nothing else
// open but `inherited` descriptors, numbered from `numberedFrom` (the lowest
// free numbers when 0), and a descriptor limit of `limit`, soft and hard.
// False when it could not be made so.
bool startLike(const std::filesystem::path& errors, rlim_t limit, int inherited, int numberedFrom) {
    const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, STDERR_FILENO) < 0) {
        return false;
    }
    ::close_range(3, ~0U, 0);
    for (int i = 0; i < inherited; ++i) {
        const int descriptor = ::open("/dev/null", O_RDONLY);
        if (descriptor < 0) {
            return false;
        }
        if (numberedFrom > 0) {
            if (::dup2(descriptor, numberedFrom + i) < 0) {
                return false;
            }
            ::close(descriptor);
        }
    }
    const rlimit fixed{limit, limit};
    return ::setrlimit(RLIMIT_NOFILE, &fixed) == 0;
}

// Standard error into `errors`, then an address space of `limit`.
bool boundLike(const std::filesystem::path& errors, rlim_t limit) {
    const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, STDERR_FILENO) < 0) {
        return false;
    }
    const rlimit bound{limit, limit};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
}

// The address space the process has mapped now.
// Threads that keep every thread stack the C library has cached from this
// process's earlier threads (a test run that started and joined some before
// this forked), so that a thread started later needs memory of its own.
void holdCachedStacks() {
    for (int i = 0; i < 16; ++i) {
        std::thread([] {
            for (;;) {
                pause();
            }
        }).detach();
    }
}

rlim_t mappedNow() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

concurrency::Task<int> askQueue(concurrency::SerialQueue* queue) {
    const int answer = co_await queue->run([] { return 1; });
    co_return answer;
}

concurrency::Task<void> fail() {
    throw std::runtime_error("a fault");
    co_return;
}

// Runs a task named "start" to its end.
template <typename T> void runTask(concurrency::Task<T> task) {
    concurrency::ManualExecutor executor;
    concurrency::spawn(executor, std::move(task), "start");
    executor.runUntilIdle();
}

} // namespace

// The descriptor floor in a child process made as the program starts: under
// a real limit, with real descriptors it was handed. The limit less what the
// process started with beyond its standard streams must reach 64; a limit of
// exactly 64 is enough, and a descriptor numbered above the limit takes
// nothing from it. Below the floor the process is told to end, with one line
// on standard error and the same in the log saying why.
TEST(ProcessStartTest, TheDescriptorFloorCountsWhatTheProcessWasHandedAtStart) {
    struct Case {
        const char* name;
        rlim_t limit;
        int inherited;
        int numberedFrom;
        std::string line; // empty: it goes on
    };
    std::vector<Case> cases = {
        {"a limit of 16", 16, 0, 0,
         "開けるファイルの数の上限が 16 しかなく、動くのに要る 64 に足りないので終わります"},
        {"a limit of 63", 63, 0, 0,
         "開けるファイルの数の上限が 63 しかなく、動くのに要る 64 に足りないので終わります"},
        {"a limit of exactly 64", 64, 0, 0, ""},
        {"50 handed over under 64", 64, 50, 0,
         "開けるファイルの数の上限 64 のうち、起動したときから 50 個が開いたままで、"
         "残る 14 では動くのに要る 64 に足りないので終わります"},
        {"50 handed over under 113", 113, 50, 0,
         "開けるファイルの数の上限 113 のうち、起動したときから 50 個が開いたままで、"
         "残る 63 では動くのに要る 64 に足りないので終わります"},
        {"50 handed over under 114", 114, 50, 0, ""},
        {"50 numbered above a limit of 64", 64, 50, 100, ""},
    };
#ifndef __SANITIZE_ADDRESS__
    // UBSan cannot check the log's virtual calls without a descriptor.
    cases.push_back({"every number taken, none left to list them with", 64, 61, 0,
                     "開けるファイルの数の上限 64 のうち、起動したときから 61 個が開いたままで、"
                     "残る 3 では動くのに要る 64 に足りないので終わります"});
#endif
    const TempDir dir;
    const auto errors = dir / "errors";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = ForkedChild::run([&] {
            if (!startLike(errors, c.limit, c.inherited, c.numberedFrom)) {
                return 3;
            }
            return app::setUpProcess() ? 0 : 1;
        });
        ASSERT_NE(status, 3) << "the child could not be started as the program is";
        const std::string said = TempDir::read(errors);
        if (c.line.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(said.starts_with("pellacor: " + c.line + "\n")) << said;
        EXPECT_NE(said.find("] error: " + c.line), std::string::npos) << said;
    }
}

// The address-space floor, under a real bound set in a child process: 512
// MiB is enough to go on, a byte less is told to end, with one line on
// standard error and the same in the log saying why.
TEST(ProcessStartTest, TheAddressSpaceFloorIs512MiB) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's own reservations pass any such bound";
#endif
    constexpr rlim_t mebibyte = rlim_t{1024} * 1024;
    const TempDir dir;
    const auto errors = dir / "errors";
    const auto run = [&](rlim_t limit) {
        return ForkedChild::run([&] {
            if (!boundLike(errors, limit)) {
                return 3;
            }
            return app::setUpProcess() ? 0 : 1;
        });
    };
    EXPECT_EQ(run(512 * mebibyte), 0);
    EXPECT_EQ(TempDir::read(errors), "");
    EXPECT_EQ(run(512 * mebibyte - 1), 1);
    const std::string line = "使えるメモリ（アドレス空間）の上限が 511 MiB しかなく、動くのに要る 512 MiB "
                             "に足りないので終わります";
    const std::string said = TempDir::read(errors);
    EXPECT_TRUE(said.starts_with("pellacor: " + line + "\n")) << said;
    EXPECT_NE(said.find("] error: " + line), std::string::npos) << said;
}

// Once set up, a process that meets memory it cannot have, wherever (in a
// task whose queue cannot start its thread, or where an allocation is
// refused), ends with status 1 and a line of its own saying so, on standard
// error and in the log; any other exception nothing caught still ends it as
// the fault it is. The bound is real: the address space the child has
// mapped, and a little for the line.
TEST(ProcessStartTest, MemoryThatCannotBeHadEndsTheProcessWithALineSayingSo) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's own reservations pass any such bound";
#endif
    struct Case {
        const char* name;
        std::function<void()> work;
        std::string line; // empty: the fault, not this program's line
    };
    const Case cases[] = {
        {"a task whose queue cannot start its thread",
         [] {
             concurrency::SerialQueue queue("app.trayvane.pellacor.test");
             runTask(askQueue(&queue));
         },
         "メモリが足りず、続けられないので終わります（スレッドを作れません：Resource temporarily "
         "unavailable）"},
        {"an allocation refused where nothing catches it",
         []() noexcept { std::vector<char> huge(std::size_t{1} << 40); },
         "メモリが足りず、続けられないので終わります（std::bad_alloc）"},
        {"another exception nothing catches", [] { runTask(fail()); }, ""},
    };
    const TempDir dir;
    const auto errors = dir / "errors";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = ForkedChild::run([&] {
            holdCachedStacks();
            if (!app::setUpProcess() || !boundLike(errors, mappedNow() + rlim_t{4} * 1024 * 1024)) {
                return 3;
            }
            c.work();
            return 0;
        });
        const std::string said = TempDir::read(errors);
        if (c.line.empty()) {
            EXPECT_EQ(status, -1) << "ended by a signal: " << said;
            EXPECT_EQ(said.find("pellacor:"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find("pellacor: " + c.line + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("] error: " + c.line), std::string::npos) << said;
    }
}

} // namespace PELLACOR_TEST_FILE
