#include "Trayvane/App/DesktopUrlOpener.h"

#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/ProcessSetUp.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::DesktopUrlOpener;

namespace {

// A handler the test ends by hand, over a manual executor's virtual time.
struct Handler {
    concurrency::ManualExecutor executor;
    std::vector<std::string> urls;
    std::vector<DesktopUrlOpener::Ended> running;
    std::vector<bool> answers;
    app::UrlOpener opener = DesktopUrlOpener::over(
        [this](const std::string& url, DesktopUrlOpener::Ended ended) {
            urls.push_back(url);
            running.push_back(std::move(ended));
        },
        &executor, concurrency::defaultSleep());

    void open() {
        opener("mailto:feedback@pellacor.app", [this](bool opened) { answers.push_back(opened); });
        executor.runUntilIdle();
    }
};

} // namespace

TEST(DesktopUrlOpenerTest, TheHandlersEndSaysWhetherItOpenedTheUrl) {
    struct Case {
        const char* name;
        std::optional<int> status;
        bool opened;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"status 0", 0, true, {}},
        {"no program for the URL",
         3,
         false,
         {"error: URL を渡したプログラムが開けませんでした（終了コード 3）"}},
        {"not started or crashed",
         std::nullopt,
         false,
         {"error: URL を渡したプログラムが開けませんでした（動かせない）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pellacor::testing::LogCapture log;
        Handler handler;
        handler.open();
        EXPECT_EQ(handler.urls, std::vector<std::string>{"mailto:feedback@pellacor.app"});
        EXPECT_TRUE(handler.answers.empty()) << "no answer before the handler ends";
        handler.executor.advanceBy(1s);
        handler.running.at(0)(c.status);
        handler.executor.advanceBy(DesktopUrlOpener::grace);
        EXPECT_EQ(handler.answers, std::vector<bool>{c.opened}) << "one answer, the handler's";
        EXPECT_EQ(log.lines("app"), c.lines);
    }
}

TEST(DesktopUrlOpenerTest, AHandlerStillRunningAfterItsGraceOpenedTheUrl) {
    pellacor::testing::LogCapture log;
    Handler handler;
    handler.open();
    handler.executor.advanceBy(DesktopUrlOpener::grace - 1ms);
    EXPECT_TRUE(handler.answers.empty());
    handler.executor.advanceBy(1ms);
    EXPECT_EQ(handler.answers, std::vector<bool>{true});
    EXPECT_EQ(log.lines("app"), std::vector<std::string>{
                                    "info: URL を渡したプログラムが動き続けているので、開けたとみなします"});
    // Its end, however late, changes nothing.
    handler.running.at(0)(1);
    handler.executor.runUntilIdle();
    EXPECT_EQ(handler.answers, std::vector<bool>{true});
    EXPECT_EQ(log.lines("app").size(), 1U);
}

// The desktop's own: xdg-open from the PATH, a real process whose status counts.
TEST(DesktopUrlOpenerTest, TheDesktopsHandlerIsXdgOpenAndItsFailureIsAFailure) {
    pellacor::testing::offscreenApplication();
    pellacor::testing::TempDir bin;
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    struct Case {
        const char* name;
        std::string script;
        bool opened;
    };
    const std::vector<Case> cases{
        {"opens", "printf '%s\\n' \"$1\" >\"$(dirname \"$0\")/handed\"\nexit 0\n", true},
        {"finds no program",
         "printf '%s\\n' \"$1\" >\"$(dirname \"$0\")/handed\"\n"
         "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
         false},
        // The program raised its descriptor limit and ignores SIGPIPE (as it
        // does at start): the handler gets both back as the program found them.
        {"gets the program's limits back",
         "printf '%s\\n' \"$1\" >\"$(dirname \"$0\")/handed\"\n"
         "ulimit -Sn >\"$(dirname \"$0\")/limit\"\n"
         "grep '^SigIgn:' /proc/self/status >>\"$(dirname \"$0\")/limit\"\n",
         true},
    };
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    const rlimit usual{std::min<rlim_t>(256, original.rlim_max), original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    ASSERT_EQ(platform::ProcessSetUp::raiseDescriptorLimit(), 0);
    ASSERT_EQ(platform::ProcessSetUp::ignoreBrokenPipes(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = bin.write("xdg-open", "#!/bin/sh\n" + c.script);
        ::chmod(script.c_str(), 0755);
        std::filesystem::remove(bin / "handed");
        concurrency::ManualExecutor executor;
        const app::UrlOpener opener = DesktopUrlOpener::desktop(&executor, concurrency::defaultSleep());
        std::optional<bool> answer;
        opener("mailto:feedback@pellacor.app?subject=Pellacor%201.0", [&](bool opened) { answer = opened; });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            executor.runUntilIdle();
        }
        EXPECT_EQ(answer, c.opened);
        EXPECT_EQ(pellacor::testing::TempDir::read(bin / "handed"),
                  "mailto:feedback@pellacor.app?subject=Pellacor%201.0\n");
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    ::setrlimit(RLIMIT_NOFILE, &original);
    const auto limits = pellacor::testing::TempDir::read(bin / "limit");
    EXPECT_TRUE(limits.starts_with(std::to_string(usual.rlim_cur) + "\n")) << limits;
    ASSERT_NE(limits.find("SigIgn:"), std::string::npos) << limits;
    const auto ignored = std::stoull(limits.substr(limits.find(':') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U) << limits;
}

// Without xdg-open on the PATH a browser opens the URL, started as the
// handler is: with the limits the program found, never its raised ones. With
// neither, nothing is started and the URL is not opened.
TEST(DesktopUrlOpenerTest, WithoutXdgOpenABrowserGetsTheProgramsLimitsBack) {
    pellacor::testing::offscreenApplication();
    pellacor::testing::TempDir bin;
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::unsetenv("DEFAULT_BROWSER");
    ::unsetenv("BROWSER");
    // Only the test's folder: the machine's own xdg-open is not found.
    ::setenv("PATH", bin.path().c_str(), 1);
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    const rlimit usual{std::min<rlim_t>(256, original.rlim_max), original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    ASSERT_EQ(platform::ProcessSetUp::raiseDescriptorLimit(), 0);
    const auto open = [&] {
        concurrency::ManualExecutor executor;
        const app::UrlOpener opener = DesktopUrlOpener::desktop(&executor, concurrency::defaultSleep());
        std::optional<bool> answer;
        opener("https://pellacor.app/feedback", [&](bool opened) { answer = opened; });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            executor.runUntilIdle();
        }
        return answer;
    };
    {
        pellacor::testing::LogCapture log;
        EXPECT_EQ(DesktopUrlOpener::handler(), QString());
        EXPECT_EQ(open(), false) << "nothing to open it with";
        EXPECT_EQ(log.lines("app"),
                  std::vector<std::string>{
                      "error: URL を開くプログラムがありません（xdg-open もブラウザーも見つかりません）"});
    }
    const auto script = bin.write("firefox", "#!/bin/sh\n"
                                             "PATH=/usr/bin:/bin\n"
                                             "printf '%s\\n' \"$1\" >\"$(dirname \"$0\")/handed\"\n"
                                             "ulimit -Sn >\"$(dirname \"$0\")/limit\"\n");
    ::chmod(script.c_str(), 0755);
    EXPECT_EQ(DesktopUrlOpener::handler(), QString::fromStdString(script.string()));
    EXPECT_EQ(open(), true);
    ::setenv("PATH", oldPath.c_str(), 1);
    ::setrlimit(RLIMIT_NOFILE, &original);
    EXPECT_EQ(pellacor::testing::TempDir::read(bin / "handed"), "https://pellacor.app/feedback\n");
    EXPECT_EQ(pellacor::testing::TempDir::read(bin / "limit"), std::to_string(usual.rlim_cur) + "\n");
}

} // namespace PELLACOR_TEST_FILE
