#include "Trayvane/App/InstanceClaim.h"

#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "Trayvane/Integrations/InstanceAddress.h"
#include "Trayvane/Integrations/InstanceClient.h"
#include "Trayvane/Integrations/InstanceSystemCalls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::ClaimedInstance;
using app::InstanceAddress;
using app::InstanceClient;
using app::InstanceServer;
using app::InstanceSystemCalls;
using core::InstanceReply;
using core::InstanceRequest;
using core::UrlVerdict;
using Path = std::filesystem::path;

namespace {

bool isBelow(const std::string& path, const Path& folder) {
    const std::string root = folder.string();
    return path == root || path.starts_with(root + "/");
}

// The path an open descriptor names.
std::string pathOf(int fd) {
    char target[PATH_MAX] = {};
    const auto length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// One system call of the instance's answering `error` for whatever lies
// below a folder, as the system answers there, until it goes; every other
// call is the system's own.
class FailsBelow {
public:
    enum class Call { mkdir, flock, bind };

    FailsBelow(Call call, const Path& folder, int error) {
        switch (call) {
        case Call::mkdir:
            InstanceSystemCalls::mkdirCall() = [folder, error](const char* path, mode_t mode) {
                return isBelow(path, folder) ? (errno = error, -1) : ::mkdir(path, mode);
            };
            break;
        case Call::flock:
            InstanceSystemCalls::flockCall() = [folder, error](int fd, int operation) {
                return isBelow(pathOf(fd), folder) ? (errno = error, -1) : ::flock(fd, operation);
            };
            break;
        case Call::bind:
            InstanceSystemCalls::bindCall() = [folder, error](int fd, const sockaddr* address,
                                                              socklen_t size) {
                const auto* local = reinterpret_cast<const sockaddr_un*>(address);
                return isBelow(local->sun_path, folder) ? (errno = error, -1) : ::bind(fd, address, size);
            };
            break;
        }
    }
    ~FailsBelow() { InstanceSystemCalls::restore(); }
    FailsBelow(const FailsBelow&) = delete;
    FailsBelow& operator=(const FailsBelow&) = delete;
};

// A folder made read-only for real while it lives. A user other than root
// is kept out by its mode (0555); root writes through any mode, so for root
// the folder is mounted again over itself, read-only, in a mount namespace
// of the test's thread alone (threads it starts later share it), which the
// rest of the system never sees and which the thread leaves again after.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(Path folder) : folder_(std::move(folder)) {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
            chmodded_ = true;
        } else if (!mountReadOnly()) {
            return;
        }
        holds_ = ::access(folder_.c_str(), W_OK) != 0;
    }
    ~ReadOnlyFolder() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
        if (ownNamespace_ >= 0) {
            ::setns(ownNamespace_, CLONE_NEWNS);
            ::close(ownNamespace_);
        }
        if (chmodded_) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a write into it fails now; when not, why.
    bool holds() const { return holds_; }
    const std::string& why() const { return why_; }

private:
    bool mountReadOnly() {
        ownNamespace_ = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (ownNamespace_ < 0 || ::unshare(CLONE_NEWNS) != 0) {
            why_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
            return false;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = std::string("no bind mount: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            why_ = std::string("no read-only remount: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    Path folder_;
    int ownNamespace_ = -1;
    bool mounted_ = false;
    bool chmodded_ = false;
    bool holds_ = false;
    std::string why_;
};

// The program's state document in a data folder of its own and a runtime
// folder, as the environment would give them; the first program is claimed
// and served on this thread, a second process's claim runs on another while
// this one serves.
struct InstanceClaimTest : ::testing::Test {
    using OrStatus = app::OrStatus<ClaimedInstance>;

    pellacor::testing::TempDir dir;
    pellacor::testing::LogCapture log;
    concurrency::ManualExecutor executor;
    Path data = dir / "data/Trayvane";
    Path document = data / "state.json";
    std::optional<std::string> runtime = (dir / "run").string();
    std::vector<InstanceRequest> handled;

    void SetUp() override {
        pellacor::testing::offscreenApplication();
        std::filesystem::create_directories(data);
        dir.write("data/Trayvane/state.json", "{}");
        ASSERT_EQ(::mkdir(runtime->c_str(), 0700), 0);
    }

    OrStatus claim(const std::vector<std::string>& urls = {}) {
        return app::claimInstance(urls, document, runtime);
    }

    // The first program: it answers every URL it is handed as done.
    ClaimedInstance first() {
        auto claimed = claim();
        EXPECT_TRUE(std::holds_alternative<ClaimedInstance>(claimed))
            << "ended with " << std::get<int>(claimed);
        if (!std::holds_alternative<ClaimedInstance>(claimed)) {
            return {};
        }
        auto program = std::get<ClaimedInstance>(std::move(claimed));
        if (program.server) {
            program.server->start(executor, [this](InstanceRequest request,
                                                   const InstanceServer::Respond& respond) {
                handled.push_back(request);
                InstanceReply reply;
                if (const auto* open = std::get_if<InstanceRequest::Open>(&request.value())) {
                    reply.urls = std::vector<UrlVerdict>(open->urls.size(), {UrlVerdict::Outcome::done, {}});
                }
                respond(reply);
            });
        }
        return program;
    }

    // What `work` answers on another thread, while this one serves.
    template <typename Result> Result fromAnotherThread(const std::function<Result()>& work) {
        std::atomic<bool> done = false;
        std::optional<Result> result;
        std::thread other([&] {
            result = work();
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!done && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            executor.runUntilIdle();
        }
        other.join();
        return std::move(*result);
    }
    InstanceClient::Result fromAnotherThread(const std::function<InstanceClient::Result()>& work) {
        return fromAnotherThread<InstanceClient::Result>(work);
    }

    // A second process's claim, run on another thread while this one serves;
    // what it said on standard error in `said`.
    OrStatus second(const std::vector<std::string>& urls, std::string* said = nullptr) {
        ::testing::internal::CaptureStderr();
        auto result = fromAnotherThread<OrStatus>([&] { return claim(urls); });
        const std::string text = ::testing::internal::GetCapturedStderr();
        if (said != nullptr) {
            *said = text;
        }
        return result;
    }

    bool logged(const std::string& fragment) const { return !log.matching(fragment).empty(); }
    Path runtimeFolder() const { return *InstanceAddress::runtimeFolder(document, runtime); }
};

// How the folder beside the document can fail to hold the program's address,
// made real or had from the system below the program's code; each also says
// what the program is to tell of it. Nothing is held when the case cannot
// be made here, and `skipped` says why.
struct Unfit {
    const char* name;
    std::function<std::shared_ptr<void>(const Path& data, std::string& expected, std::string& skipped)> make;
};

const Unfit unfitFolders[] = {
    {"a read-only data folder",
     [](const Path& data, std::string& expected, std::string& skipped) -> std::shared_ptr<void> {
         auto readOnly = std::make_shared<ReadOnlyFolder>(data);
         if (!readOnly->holds()) {
             skipped = "the folder could not be made read-only here (" + readOnly->why() + ")";
             return nullptr;
         }
         expected = (data / "instance").string() + " を作れません（" +
                    (::geteuid() == 0 ? "Read-only file system" : "Permission denied") + "）";
         return readOnly;
     }},
    {"a file where the socket's folder goes",
     [](const Path& data, std::string& expected, std::string&) -> std::shared_ptr<void> {
         std::ofstream(data / "instance") << "not a folder";
         expected = (data / "instance").string() + " はフォルダではありません";
         return std::make_shared<int>(0);
     }},
    {"a full data folder, the socket's folder missing",
     [](const Path& data, std::string& expected, std::string&) -> std::shared_ptr<void> {
         expected = (data / "instance").string() + " を作れません（No space left on device）";
         return std::make_shared<FailsBelow>(FailsBelow::Call::mkdir, data, ENOSPC);
     }},
    {"a network home without its lock service",
     [](const Path& data, std::string& expected, std::string&) -> std::shared_ptr<void> {
         expected = (data / "instance/instance.lock").string() + " をロックできません（No locks available）";
         return std::make_shared<FailsBelow>(FailsBelow::Call::flock, data, ENOLCK);
     }},
    {"a mount without sockets",
     [](const Path& data, std::string& expected, std::string&) -> std::shared_ptr<void> {
         expected = (data / "instance/instance.sock").string() +
                    " にソケットを置けません（Operation not permitted）";
         return std::make_shared<FailsBelow>(FailsBelow::Call::bind, data, EPERM);
     }},
};

// The program started over one of them: it listens in the runtime folder and
// says why, and a second process's URL and a shortcut reach it there.
void reachedInTheRuntimeFolder(InstanceClaimTest& test, const std::string& reason) {
    auto program = test.first();
    if (!program.server) {
        ADD_FAILURE() << "the program does not listen anywhere";
        return;
    }
    const auto elsewhere = test.runtimeFolder();
    EXPECT_EQ(program.server->socketPath(), InstanceAddress::socketPath(elsewhere));
    EXPECT_TRUE(test.logged("状態ファイルの横に受け口を置けないので（" + reason + "）、" +
                            elsewhere.string() + " で待ち受けます"))
        << "expected the reason " << reason;

    std::string said;
    const auto status = test.second({"pellacor://collapse"}, &said);
    if (!std::holds_alternative<int>(status)) {
        ADD_FAILURE() << "the second process became a program too";
        return;
    }
    EXPECT_EQ(std::get<int>(status), 0) << said;
    EXPECT_EQ(test.handled, std::vector<InstanceRequest>{InstanceRequest::open({"pellacor://collapse"})});

    // A shortcut asks both places, in their order.
    const std::vector<Path> sockets = {InstanceAddress::socketPath(test.data / "instance"),
                                       InstanceAddress::socketPath(elsewhere)};
    const auto pause = InstanceRequest::run(core::ExternalCommand::Case::pause);
    EXPECT_EQ(test.fromAnotherThread([&] { return InstanceClient::askWaiting(sockets, pause, 5s, {}); }),
              InstanceClient::Result(InstanceReply::done()));
}

TEST_F(InstanceClaimTest, WhereTheDataFolderCannotHoldTheAddressTheRuntimeFolderDoesAndURLsArriveThere) {
    for (const auto& unfit : unfitFolders) {
        SCOPED_TRACE(unfit.name);
        log.clear();
        handled.clear();
        std::string reason;
        std::string skipped;
        if (const auto fault = unfit.make(data, reason, skipped)) {
            reachedInTheRuntimeFolder(*this, reason);
        } else {
            std::cout << "skipped the case \"" << unfit.name << "\": " << skipped << "\n";
        }
        std::filesystem::remove_all(data / "instance");
    }
}

// Started while the folder beside the document could not hold its address,
// the program listens in the runtime folder for its whole run; a process
// that finds the folder beside the document fit again meanwhile hands its
// URLs over there rather than become a second program on the document.
TEST_F(InstanceClaimTest, AProgramInTheRuntimeFolderIsFoundOnceTheDataFolderIsFitAgain) {
    std::ofstream(data / "instance") << "in the way";
    auto program = first();
    ASSERT_TRUE(program.server);
    std::filesystem::remove(data / "instance");

    std::string said;
    const auto status = second({"pellacor://reveal"}, &said);
    ASSERT_TRUE(std::holds_alternative<int>(status)) << "a second program started on the document";
    EXPECT_EQ(std::get<int>(status), 0) << said;
    EXPECT_EQ(handled, std::vector<InstanceRequest>{InstanceRequest::open({"pellacor://reveal"})});
}

// With no place for a socket at all, the program still starts (the document
// can be read) and says once that nothing reaches it; a second process then
// learns from the document's folder that it runs, says why it cannot hand
// its URLs over, and ends with 1 instead of becoming a second program.
TEST_F(InstanceClaimTest, WithNoPlaceForASocketTheProgramRunsUnreachableAndASecondOneSaysWhy) {
    std::ofstream(data / "instance") << "in the way";
    runtime.reset();
    const std::string why = (data / "instance").string() +
                            " はフォルダではありません。XDG_RUNTIME_DIR が絶対パスで与えられていないので、"
                            "代わりの場所もありません";
    {
        auto program = first();
        EXPECT_FALSE(program.server);
        ASSERT_TRUE(program.hold);
        EXPECT_EQ(program.hold->state(), app::DocumentHold::State::held);
        const auto lines = log.matching("ほかのプロセスから届く場所を用意できない");
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines.front().level, core::LogLevel::error);
        EXPECT_EQ(lines.front().message,
                  "ほかのプロセスから届く場所を用意できないので、この Pellacor には URL もショートカットも"
                  "届きません（" +
                      why + "）");

        std::string said;
        const auto status = second({"pellacor://collapse"}, &said);
        ASSERT_TRUE(std::holds_alternative<int>(status)) << "a second program started on the document";
        EXPECT_EQ(std::get<int>(status), 1);
        EXPECT_NE(said.find("pellacor: この状態ファイルでほかの Pellacor が動いていますが、ほかのプロセスから"
                            "届く場所がないので、何も渡せませんでした（" +
                            why + "）\n"),
                  std::string::npos)
            << said;
    }
    // Once it has ended, the next start is the program again.
    log.clear();
    auto next = first();
    ASSERT_TRUE(next.hold);
    EXPECT_EQ(next.hold->state(), app::DocumentHold::State::held);
    EXPECT_EQ(log.matching("ほかのプロセスから届く場所を用意できない").size(), 1U);
}

// Beside the document, where it can: the runtime folder stays untouched.
TEST_F(InstanceClaimTest, WhereTheDataFolderHoldsTheAddressTheRuntimeFolderIsNotMade) {
    auto program = first();
    ASSERT_TRUE(program.server);
    EXPECT_EQ(program.server->socketPath(), InstanceAddress::socketPath(data / "instance"));
    EXPECT_FALSE(std::filesystem::exists(dir / "run" / InstanceAddress::runtimeFolderName));
    EXPECT_FALSE(logged("で待ち受けます"));
    std::string said;
    const auto status = second({"pellacor://collapse"}, &said);
    ASSERT_TRUE(std::holds_alternative<int>(status)) << "a second program started on the document";
    EXPECT_EQ(std::get<int>(status), 0) << said;
}

TEST(InstanceAddressTest, TheRuntimeFolderIsNamedAfterTheDocumentsPath) {
    pellacor::testing::TempDir dir;
    const auto document = dir / "data/Trayvane/state.json";
    const std::optional<std::string> runtime = "/run/user/1000";
    const auto folder = InstanceAddress::runtimeFolder(document, runtime);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), Path("/run/user/1000/pellacor"));
    EXPECT_TRUE(folder->filename().string().starts_with("instance-")) << *folder;
    EXPECT_EQ(folder->filename().string().size(), std::string("instance-").size() + 16);
    // The same document however its path is written, through a link too; another document elsewhere.
    std::filesystem::create_directories(dir / "data/Trayvane");
    std::filesystem::create_directory_symlink(dir / "data", dir / "linked");
    EXPECT_EQ(InstanceAddress::runtimeFolder(dir / "data/./Trayvane/../Trayvane/state.json", runtime),
              folder);
    EXPECT_EQ(InstanceAddress::runtimeFolder(dir / "linked/Trayvane/state.json", runtime), folder);
    EXPECT_NE(InstanceAddress::runtimeFolder(dir / "other/Trayvane/state.json", runtime), folder);
    // None without an absolute runtime folder.
    EXPECT_EQ(InstanceAddress::runtimeFolder(document, std::nullopt), std::nullopt);
    EXPECT_EQ(InstanceAddress::runtimeFolder(document, std::string("run/user")), std::nullopt);
    EXPECT_EQ(InstanceAddress::runtimeFolder(document, std::string()), std::nullopt);
}

} // namespace

} // namespace PELLACOR_TEST_FILE
