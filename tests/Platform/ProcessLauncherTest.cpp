#include "Platform/ProcessLauncher.h"

#include "Platform/ProcessSetUp.h"
#include "Support/ForkedChild.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PELLACOR_TEST_FILE {

using pellacor::platform::ProcessLauncher;
using pellacor::platform::ProcessSetUp;
using pellacor::testing::TempDir;

namespace {

// Waits for a started process and answers its exit status (-1 when it did not exit normally).
int exitStatus(const ProcessLauncher::Result& result) {
    int status = 0;
    if (waitpid(result.processIdentifier, &status, 0) != result.processIdentifier || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Whether SIGPIPE is among the ignored signals of a "SigIgn:" line of /proc/…/status.
bool ignoresBrokenPipes(const std::string& statusLine) {
    const auto mask = std::stoull(statusLine.substr(statusLine.find(':') + 1), nullptr, 16);
    return (mask & (1ULL << (SIGPIPE - 1))) != 0;
}

std::string ownIgnoredSignals() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line) && !line.starts_with("SigIgn:")) {
    }
    return line;
}

} // namespace

TEST(ProcessLauncherTest, StartsANewProcessWithTheArgumentsEachTime) {
    TempDir folder;
    const auto out = folder / "arguments";
    const ProcessLauncher launcher("/bin/sh", {"sh", "-c", R"(printf '%s|' "$0" "$@" >>"$1"; exit 3)",
                                               "named", out.string(), "two words"});
    for (int run = 0; run < 2; ++run) {
        const auto result = launcher.start();
        ASSERT_TRUE(result.started()) << result.error;
        EXPECT_GT(result.processIdentifier, 0);
        EXPECT_EQ(exitStatus(result), 3);
    }
    const std::string expected = "named|" + out.string() + "|two words|";
    EXPECT_EQ(TempDir::read(out), expected + expected);
}

TEST(ProcessLauncherTest, AMissingExecutableIsAnErrorValue) {
    TempDir folder;
    const auto result = ProcessLauncher(folder / "missing", {"missing"}).start();
    EXPECT_FALSE(result.started());
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.processIdentifier, 0);
}

TEST(ProcessLauncherTest, TheOwnProgramIsThisExecutableWithItsArguments) {
    const char* argv[] = {"tests/PlatformTests", "--gtest_filter=-*", nullptr};
    const auto own = ProcessLauncher::ownProgram(2, argv);
    EXPECT_EQ(own.arguments(), (std::vector<std::string>{"tests/PlatformTests", "--gtest_filter=-*"}));
    EXPECT_TRUE(std::filesystem::equivalent(own.executable(), "/proc/self/exe"));
    // It really starts: this test program, running none of its tests.
    const auto result = own.start();
    ASSERT_TRUE(result.started()) << result.error;
    EXPECT_EQ(exitStatus(result), 0);
}

// The process ignores SIGPIPE and raises its descriptor limit for itself; a
// program it starts gets both back as they were, and a write to a pipe nobody
// reads fails without ending the process.
TEST(ProcessLauncherTest, TheNewProcessGetsBackWhatThisOneSetForItself) {
    TempDir folder;
    const auto out = folder / "seen";
    const int status = pellacor::testing::ForkedChild::run([&] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_max < 512) {
            return 10;
        }
        // As a session commonly starts programs: the soft limit below the hard one.
        const rlimit usual{256, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &usual) != 0 || ProcessSetUp::raiseDescriptorLimit() != 0 ||
            ProcessSetUp::ignoreBrokenPipes() != 0) {
            return 11;
        }
        ::getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur != limit.rlim_max || !ignoresBrokenPipes(ownIgnoredSignals())) {
            return 12;
        }
        int ends[2];
        if (::pipe(ends) != 0) {
            return 13;
        }
        ::close(ends[0]);
        const char byte = 'x';
        if (::write(ends[1], &byte, 1) != -1 || errno != EPIPE) {
            return 14;
        }
        const ProcessLauncher launcher(
            "/bin/sh",
            {"sh", "-c", R"(ulimit -Sn >"$0"; grep "^SigIgn:" /proc/self/status >>"$0")", out.string()});
        const auto started = launcher.start();
        return started.started() && exitStatus(started) == 0 ? 0 : 15;
    });
    ASSERT_EQ(status, 0) << "10: hard limit too low, 11: not set up, 12: not raised or not ignored, "
                            "13/14: the write to a closed pipe, 15: not started";
    std::istringstream seen(TempDir::read(out));
    std::string limit;
    std::string ignored;
    std::getline(seen, limit);
    std::getline(seen, ignored);
    EXPECT_EQ(limit, "256");
    ASSERT_TRUE(ignored.starts_with("SigIgn:")) << ignored;
    EXPECT_FALSE(ignoresBrokenPipes(ignored)) << ignored;
}

} // namespace PELLACOR_TEST_FILE
