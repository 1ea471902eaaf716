#include "Trayvane/Integrations/InstanceServer.h"

#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Support/ForkedChild.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "Trayvane/Integrations/InstanceAddress.h"
#include "Trayvane/Integrations/InstanceClient.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::InstanceAddress;
using app::InstanceClient;
using app::InstanceServer;
using core::ExternalCommand;
using core::InstanceReply;
using core::InstanceRequest;
using core::IntentProblem;
using Mode = InstanceRequest::Profiles::Mode;

namespace {

// The address of the socket file at `path`. Takes the bare characters, so a
// child forked from this process with threads can use it: it allocates nothing.
sockaddr_un addressAt(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    return address;
}

bool bindAt(int fd, const char* path) {
    const sockaddr_un address = addressAt(path);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// A socket file at `path` that nobody listens at, as a program that ended
// without removing it leaves one.
bool leaveSocketAt(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = bindAt(fd, path.c_str());
    ::close(fd);
    return bound;
}

// Whether a case of a table may run here: one that gives a file to uid 65534
// needs root, and without it is said to be skipped.
bool runsHere(const char* name, bool needsRoot) {
    if (needsRoot && ::geteuid() != 0) {
        std::cout << "skipped the case \"" << name << "\": it needs root to give a file to uid 65534\n";
        return false;
    }
    return true;
}

// Another process's end of the socket, driven by hand and never blocking, so
// the test's own thread can serve it: whatever it waits for, the server's
// event loop turns meanwhile.
class RawClient {
public:
    explicit RawClient(const std::filesystem::path& socket) {
        const sockaddr_un address = addressAt(socket.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // Sends what the socket takes now; false once the server has hung up.
    bool send(std::string_view bytes, std::size_t* sent = nullptr) {
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            return errno == EAGAIN;
        }
        if (sent != nullptr) {
            *sent = static_cast<std::size_t>(n);
        }
        return true;
    }
    // Reads what has come; false once the server has closed its end.
    bool receive() {
        char buffer[4096];
        while (true) {
            const auto n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n > 0) {
                received_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                return true;
            }
            closed_ = true;
            return false;
        }
    }
    std::optional<InstanceReply> reply() const {
        const auto newline = received_.find('\n');
        if (newline == std::string::npos) {
            return std::nullopt;
        }
        return InstanceReply::decode(std::string_view(received_).substr(0, newline));
    }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

// A listener of another user (uid 65534) at the socket's path, holding a
// lock file next to it, as one could leave them while the folder was open. It
// answers "done" to whatever comes and tells, when stopped, how many bytes it
// was sent. The child does nothing but system calls: it is forked from a
// process with threads.
class Stranger {
public:
    static constexpr uid_t uid = 65534;

    explicit Stranger(const std::filesystem::path& folder)
        : socket_(InstanceAddress::socketPath(folder).string()),
          lock_(InstanceAddress::lockPath(folder).string()) {
        int ready[2];
        int stop[2];
        int report[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0 ||
            ::pipe2(report, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child's copy of the test's end would keep "stop" from ever coming.
            ::close(ready[0]);
            ::close(stop[1]);
            ::close(report[0]);
            serve(ready[1], stop[0], report[1]);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        ::close(report[1]);
        stop_ = stop[1];
        report_ = report[0];
        char byte = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Stranger() { stop(); }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    bool ready() const { return ready_; }
    // Ends it; the bytes it was sent (or SIZE_MAX when it did not tell).
    std::size_t stop() {
        if (pid_ <= 0) {
            return SIZE_MAX;
        }
        ::close(stop_);
        std::size_t received = SIZE_MAX;
        if (::read(report_, &received, sizeof(received)) != sizeof(received)) {
            received = SIZE_MAX;
        }
        ::close(report_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return received;
    }

private:
    [[noreturn]] void serve(int ready, int stop, int report) const {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0 ||
            !bindAt(listener, socket_.c_str()) || ::listen(listener, 16) != 0) {
            ::_exit(2);
        }
        const int lock = ::open(lock_.c_str(), O_RDWR | O_CREAT, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
            ::_exit(3);
        }
        (void)!::write(ready, "1", 1);
        std::size_t received = 0;
        while (true) {
            pollfd watched[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0 || watched[1].revents != 0) {
                break;
            }
            const int caller = ::accept(listener, nullptr, nullptr);
            if (caller < 0) {
                continue;
            }
            char buffer[4096];
            pollfd incoming{caller, POLLIN, 0};
            while (::poll(&incoming, 1, 200) > 0) {
                const auto n = ::recv(caller, buffer, sizeof(buffer), 0);
                if (n <= 0) {
                    break;
                }
                received += static_cast<std::size_t>(n);
            }
            const char done[] = "{\"ok\": true}\n";
            (void)!::send(caller, done, sizeof(done) - 1, MSG_NOSIGNAL);
            ::close(caller);
        }
        (void)!::write(report, &received, sizeof(received));
        ::_exit(0);
    }

    std::string socket_;
    std::string lock_;
    pid_t pid_ = -1;
    int stop_ = -1;
    int report_ = -1;
    bool ready_ = false;
};

struct InstanceServerTest : ::testing::Test {
    pellacor::testing::TempDir dir;
    pellacor::testing::LogCapture log;
    concurrency::ManualExecutor executor;
    std::filesystem::path folder = dir / "run/pellacor";
    std::vector<InstanceRequest> handled;
    std::vector<InstanceServer::Respond> held;
    std::shared_ptr<InstanceServer> server;

    void SetUp() override {
        pellacor::testing::offscreenApplication();
        ASSERT_EQ(InstanceAddress::prepare(folder), std::nullopt);
    }

    void serve(InstanceServer::Options options = {}) {
        options.folder = folder;
        auto claim = InstanceServer::claim(std::move(options));
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<InstanceServer>>(claim));
        server = std::get<std::shared_ptr<InstanceServer>>(claim);
        // A pause is held unanswered (as a run waits for the program), a
        // reveal's answer let go of (as a task that ends without one).
        server->start(executor, [this](InstanceRequest request, const InstanceServer::Respond& respond) {
            handled.push_back(request);
            const auto* run = std::get_if<InstanceRequest::Run>(&request.value());
            if (run && run->action == ExternalCommand::Case::pause) {
                held.push_back(respond);
                return;
            }
            if (run && run->action == ExternalCommand::Case::reveal) {
                return;
            }
            respond(run && run->action == ExternalCommand::Case::resume
                        ? InstanceReply::failed(IntentProblem::Case::resumeNeedsUser)
                        : InstanceReply::done());
        });
    }

    // Turns the event loop (in real time, briefly) until the condition holds.
    bool pump(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            executor.runUntilIdle();
            if (condition()) {
                return true;
            }
        }
        return false;
    }
    // One whole exchange from a fresh client.
    std::optional<InstanceReply> exchange(const InstanceRequest& request) {
        RawClient client(server->socketPath());
        EXPECT_TRUE(client.connected());
        client.send(request.encoded() + "\n");
        pump([&] { return !client.receive(); });
        return client.reply();
    }
    bool logged(const std::string& fragment) const { return !log.matching(fragment).empty(); }
    // The blocking client on a thread of its own, while this one serves.
    InstanceClient::Result askFromAnotherThread(const std::function<InstanceClient::Result()>& ask) {
        std::atomic<bool> done = false;
        InstanceClient::Result result = InstanceClient::Failure::broken;
        std::thread other([&] {
            result = ask();
            done = true;
        });
        pump([&] { return done.load(); }, 20s);
        other.join();
        return result;
    }
};

// A clock and a sleep for the waiting client: the sleep only moves the clock,
// so a wait of seconds passes at once. With `stepped`, each sleep also waits
// until the test's thread has let that many go (`released`), so the test
// decides what the server does between two tries.
struct VirtualWaits {
    std::atomic<std::int64_t> elapsedMs = 0;
    std::atomic<int> sleeps = 0;
    std::atomic<int> released = 0;
    bool stepped = false;

    InstanceClient::Patience patience(std::chrono::milliseconds limit, std::chrono::milliseconds interval,
                                      bool waitForListener = true) {
        InstanceClient::Patience patience;
        patience.limit = limit;
        patience.interval = interval;
        patience.waitForListener = waitForListener;
        patience.now = [this] {
            return InstanceClient::Patience::Clock::time_point(std::chrono::milliseconds(elapsedMs.load()));
        };
        patience.sleep = [this](std::chrono::milliseconds pause) {
            elapsedMs += pause.count();
            const int count = ++sleeps;
            while (stepped && released < count) {
                std::this_thread::sleep_for(1ms);
            }
        };
        return patience;
    }
};

TEST_F(InstanceServerTest, OneMessagePerConnectionForTheSameUserOnly) {
    serve();
    struct stat facts {};
    ASSERT_EQ(::stat(server->socketPath().c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700U);

    {
        // A second message on the same connection is never read.
        RawClient client(server->socketPath());
        const auto collapse = InstanceRequest::run(ExternalCommand::Case::collapse);
        client.send(collapse.encoded() + "\n" + InstanceRequest::run(ExternalCommand::Case::pause).encoded() +
                    "\n");
        ASSERT_TRUE(pump([&] { return !client.receive(); }));
        EXPECT_EQ(client.reply(), InstanceReply::done());
        EXPECT_EQ(handled, std::vector<InstanceRequest>{collapse});
    }
    EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::resume)),
              InstanceReply::failed(IntentProblem::Case::resumeNeedsUser));
    EXPECT_EQ(exchange(InstanceRequest::open({"pellacor://reveal"})), InstanceReply::done());
    EXPECT_EQ(handled.size(), 3U);
}

TEST_F(InstanceServerTest, AnotherUserIsTurnedAwayBeforeAnythingIsRead) {
    InstanceServer::Options options;
    options.user = ::geteuid() + 1;
    serve(options);
    RawClient client(server->socketPath());
    client.send(InstanceRequest::run(ExternalCommand::Case::collapse).encoded() + "\n");
    ASSERT_TRUE(pump([&] { return !client.receive(); }));
    EXPECT_FALSE(client.reply());
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(logged("ほかの利用者"));
}

TEST_F(InstanceServerTest, HostileClientsAreDroppedAndTheNextIsServed) {
    serve();
    const auto next = InstanceRequest::run(ExternalCommand::Case::collapse);

    {
        // Ten megabytes without a newline: cut off at the limit.
        RawClient flood(server->socketPath());
        const std::string chunk(std::size_t{64} * 1024, 'x');
        std::size_t total = 0;
        bool open = true;
        pump([&] {
            std::size_t sent = 0;
            open = open && flood.send(chunk, &sent);
            total += sent;
            return !open || total >= std::size_t{10} * 1024 * 1024;
        });
        EXPECT_FALSE(open);
        EXPECT_LT(total, std::size_t{10} * 1024 * 1024);
        EXPECT_TRUE(logged("65536 バイトを超えた"));
        EXPECT_EQ(exchange(next), InstanceReply::done());
    }
    {
        // Never finishing: cut off once the read limit has passed, not before.
        RawClient slow(server->socketPath());
        slow.send(R"({"run": "coll)");
        pump([&] { return server->openConnections() == 1; });
        executor.advanceBy(1999ms);
        EXPECT_FALSE(pump([&] { return !slow.receive(); }, 20ms));
        executor.advanceBy(1ms);
        EXPECT_TRUE(pump([&] { return !slow.receive(); }));
        EXPECT_TRUE(logged("2 秒のうちに届かなかった"));
        EXPECT_EQ(exchange(next), InstanceReply::done());
    }
    {
        // Nonsense is answered as refused; a hang-up halfway is only logged.
        RawClient nonsense(server->socketPath());
        nonsense.send("{\"run\": 42}\n");
        pump([&] { return !nonsense.receive(); });
        EXPECT_EQ(nonsense.reply(), InstanceReply::refusal());
        EXPECT_TRUE(logged("読めませんでした"));
        {
            RawClient gone(server->socketPath());
            gone.send("{\"run\"");
        }
        EXPECT_TRUE(pump([&] { return logged("途中で切れました"); }));
    }
    EXPECT_EQ(handled, (std::vector<InstanceRequest>{next, next}));
    EXPECT_EQ(exchange(next), InstanceReply::done());
}

TEST_F(InstanceServerTest, OnlySoManyConnectionsAreOpenAtOnce) {
    InstanceServer::Options options;
    options.connectionLimit = 2;
    serve(options);
    RawClient first(server->socketPath());
    RawClient second(server->socketPath());
    pump([&] { return server->openConnections() == 2; });
    RawClient third(server->socketPath());
    EXPECT_TRUE(pump([&] { return !third.receive(); }));
    EXPECT_EQ(third.reply(), InstanceReply::turnedAway());
    EXPECT_TRUE(logged("同時に 2 本まで"));
    EXPECT_EQ(server->openConnections(), 2U);
}

TEST_F(InstanceServerTest, ACallerTurnedAwayTriesAgainWithinItsTimeAndIsToldWhenItStaysBusy) {
    InstanceServer::Options options;
    options.connectionLimit = 1;
    serve(options);
    const auto socket = server->socketPath();
    const auto collapse = InstanceRequest::run(ExternalCommand::Case::collapse);
    // The one slot is taken by a run that waits for the program.
    RawClient waiting(socket);
    waiting.send(InstanceRequest::run(ExternalCommand::Case::pause).encoded() + "\n");
    ASSERT_TRUE(pump([&] { return held.size() == 1; }));

    // Turned away three times, then the slot is free: the fourth try is served.
    VirtualWaits waits;
    waits.stepped = true;
    std::atomic<bool> done = false;
    InstanceClient::Result result = InstanceClient::Failure::broken;
    std::thread caller([&] {
        result = InstanceClient::askWaiting(socket, collapse, 5s, waits.patience(10s, 100ms, false));
        done = true;
    });
    for (int turn = 1; turn <= 3; ++turn) {
        pump([&] { return waits.sleeps >= turn || done; }, 20s);
        if (turn == 3) {
            held.front()(InstanceReply::done());
        }
        waits.released = turn;
    }
    pump([&] { return done.load(); }, 20s);
    waits.released = INT_MAX;
    caller.join();
    EXPECT_EQ(waits.sleeps, 3);
    EXPECT_EQ(result, InstanceClient::Result(InstanceReply::done()));
    EXPECT_EQ(handled.back(), collapse);
    // A burst of turned-away callers is one line.
    EXPECT_EQ(log.matching("同時に 1 本まで").size(), 1U);

    // Busy for the whole wait: the caller says so, and is never cut short.
    RawClient again(socket);
    again.send(InstanceRequest::run(ExternalCommand::Case::pause).encoded() + "\n");
    ASSERT_TRUE(pump([&] { return held.size() == 2; }));
    VirtualWaits longer;
    EXPECT_EQ(askFromAnotherThread([&] {
                  return InstanceClient::askWaiting(socket, collapse, 5s, longer.patience(2s, 500ms, false));
              }),
              InstanceClient::Result(InstanceClient::Failure::busy));
    EXPECT_EQ(longer.elapsedMs, 2000);
    // The burst went on without a pause of the read limit: still one line.
    EXPECT_EQ(log.matching("同時に 1 本まで").size(), 1U);
    executor.advanceBy(2s);
    RawClient later(socket);
    EXPECT_TRUE(pump([&] { return !later.receive(); }));
    EXPECT_EQ(log.matching("同時に 1 本まで").size(), 2U);
}

TEST_F(InstanceServerTest, PeersThatHungUpGiveTheirSlotsToTheCallersAfterThem) {
    InstanceServer::Options options;
    options.connectionLimit = 2;
    serve(options);
    const auto pause = InstanceRequest::run(ExternalCommand::Case::pause);
    {
        // Two runs waiting for the program, whose callers gave up.
        RawClient first(server->socketPath());
        RawClient second(server->socketPath());
        first.send(pause.encoded() + "\n");
        second.send(pause.encoded() + "\n");
        ASSERT_TRUE(pump([&] { return held.size() == 2; }));
    }
    // A burst of callers that connect and go before the program's next turn,
    // one of them leaving a whole request behind.
    const auto collapse = InstanceRequest::run(ExternalCommand::Case::collapse);
    for (int i = 0; i < 10; ++i) {
        RawClient quick(server->socketPath());
        if (i == 5) {
            quick.send(collapse.encoded() + "\n");
        }
    }
    EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::resume)),
              InstanceReply::failed(IntentProblem::Case::resumeNeedsUser));
    EXPECT_EQ(std::count(handled.begin(), handled.end(), collapse), 1);
    EXPECT_FALSE(logged("同時に"));
    // Going without a word is no fault to log.
    EXPECT_FALSE(logged("途中で切れました"));
    EXPECT_TRUE(pump([&] { return server->openConnections() == 0; }));
}

// How many descriptors this process has open.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(InstanceServerTest, AClosedConnectionGivesItsDescriptorBackAtOnce) {
    serve();
    const auto before = openDescriptors();
    // Answered, gone without a word, refused as no request: each closed by the
    // server within the turns of the event loop alone, before the executor
    // runs anything posted meanwhile.
    {
        RawClient answered(server->socketPath());
        RawClient silent(server->socketPath());
        RawClient junk(server->socketPath());
        answered.send(InstanceRequest::run(ExternalCommand::Case::collapse).encoded() + "\n");
        junk.send("no request\n");
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end && (answered.receive() || junk.receive())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_EQ(answered.reply(), InstanceReply::done());
        ASSERT_EQ(junk.reply(), InstanceReply::refusal());
    }
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end && server->openConnections() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(server->openConnections(), 0U);
    EXPECT_EQ(openDescriptors(), before);
    executor.runUntilIdle();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(InstanceServerTest, ARequestBeingAnsweredHasADeadlineAndAnAnswerEvenWhenItsTaskEnds) {
    serve();
    // A run the program never answers: "not ready" once the answer limit has passed.
    RawClient waiting(server->socketPath());
    waiting.send(InstanceRequest::run(ExternalCommand::Case::pause).encoded() + "\n");
    ASSERT_TRUE(pump([&] { return held.size() == 1; }));
    executor.advanceBy(32s - 1ms);
    EXPECT_FALSE(pump([&] { return !waiting.receive(); }, 20ms));
    executor.advanceBy(1ms);
    EXPECT_TRUE(pump([&] { return !waiting.receive(); }));
    EXPECT_EQ(waiting.reply(), InstanceReply::failed(IntentProblem::Case::notReady));
    EXPECT_TRUE(logged("32 秒のうちに答えが出なかった"));
    // Answering later does nothing.
    held.front()(InstanceReply::done());

    // A handler that lets go of its answer: the caller is told at once.
    EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::reveal)),
              InstanceReply::failed(IntentProblem::Case::notReady));
    EXPECT_TRUE(logged("答えないまま終わった"));
    EXPECT_TRUE(pump([&] { return server->openConnections() == 0; }));
}

TEST_F(InstanceServerTest, ListeningLeavesTheProcesssUmaskAlone) {
    // The umask is the whole process's: another thread making a file while a
    // socket is bound must find it as it was. Read without changing it.
    const auto umaskNow = []() -> std::optional<unsigned> {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Umask:")) {
                return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
            }
        }
        return std::nullopt;
    };
    const auto before = umaskNow();
    if (!before) {
        GTEST_SKIP() << "skipped: this kernel does not show the umask in /proc/self/status";
    }
    std::atomic<bool> stop = false;
    std::atomic<bool> changed = false;
    std::thread watcher([&] {
        while (!stop && !changed) {
            if (umaskNow() != before) {
                changed = true;
            }
        }
    });
    InstanceServer::Options options;
    options.folder = folder;
    for (int i = 0; i < 500 && !changed; ++i) {
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<InstanceServer>>(InstanceServer::claim(options)));
    }
    stop = true;
    watcher.join();
    EXPECT_FALSE(changed) << "the umask changed while the socket was bound";
}

TEST_F(InstanceServerTest, WhateverElseStandsAtTheLocksPathIsMovedAsideAndNamed) {
    const auto lock = InstanceAddress::lockPath(folder);
    const auto aside = folder / "instance.lock.moved-1";
    const auto giveAway = [](const std::filesystem::path& path) {
        [[maybe_unused]] const int changed = ::lchown(path.c_str(), 65534, 65534);
    };
    // Whoever opened a lock file open to others may hold its lock for ever.
    int heldByAnother = -1;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string found;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"open to others and locked by another",
         [&] {
             ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0644));
             ::chmod(lock.c_str(), 0644);
             heldByAnother = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
             ::flock(heldByAnother, LOCK_EX);
         },
         "ほかの利用者にも開いているファイル（モード 0644）"},
        {"a link", [&] { std::filesystem::create_symlink(dir / "elsewhere", lock); }, "リンク"},
        {"a pipe", [&] { ::mkfifo(lock.c_str(), 0600); }, "名前付きパイプ"},
        {"a folder with something in it", [&] { dir.write("run/pellacor/instance.lock/mine", "kept"); },
         "フォルダ"},
        {"a socket", [&] { EXPECT_TRUE(leaveSocketAt(lock)); }, "ソケット"},
        {"another user's file",
         [&] {
             ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
             giveAway(lock);
         },
         "ほかの利用者（uid 65534）のファイル", true},
        {"another user's folder with something in it",
         [&] {
             dir.write("run/pellacor/instance.lock/theirs", "kept");
             giveAway(lock / "theirs");
             giveAway(lock);
         },
         "ほかの利用者（uid 65534）のフォルダ", true},
    };
    for (const auto& c : cases) {
        if (!runsHere(c.name, c.needsRoot)) {
            continue;
        }
        log.clear();
        // The lock file the case before left.
        std::filesystem::remove(lock);
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0) << c.name;
        serve();
        ASSERT_TRUE(server) << c.name << ": the program could not start";
        EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::collapse)), InstanceReply::done())
            << c.name;
        EXPECT_EQ(log.matching("どけました").size(), 1U) << c.name;
        EXPECT_TRUE(logged("ロックを置く " + lock.string() + " に" + c.found +
                           "があったので、instance.lock.moved-1 にどけました"))
            << c.name;
        // Moved as it was; the lock in its place is the user's alone.
        struct stat after {};
        ASSERT_EQ(::lstat(aside.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        struct stat made {};
        ASSERT_EQ(::lstat(lock.c_str(), &made), 0) << c.name;
        EXPECT_TRUE(S_ISREG(made.st_mode) && made.st_uid == ::geteuid() && (made.st_mode & 0777) == 0600)
            << c.name;
        // A second program finds the lock taken.
        InstanceServer::Options options;
        options.folder = folder;
        EXPECT_TRUE(std::holds_alternative<InstanceServer::Taken>(InstanceServer::claim(options))) << c.name;
        server.reset();
        if (heldByAnother >= 0) {
            ::close(heldByAnother);
            heldByAnother = -1;
        }
        std::filesystem::remove_all(aside);
        handled.clear();
    }
    // The user's own, left by a program that ended: taken again, as it is.
    log.clear();
    serve();
    EXPECT_FALSE(logged("どけました"));
}

// While another program that is starting clears the lock's path (holding
// the folder's own lock), this one leaves the path alone and counts the
// address as taken; a lock file fit to use needs no such turn.
TEST_F(InstanceServerTest, OneProgramAtATimeClearsTheLocksPath) {
    const auto lock = InstanceAddress::lockPath(folder);
    InstanceServer::Options options;
    options.folder = folder;
    const int clearing = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(clearing, LOCK_EX), 0);
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_TRUE(std::holds_alternative<InstanceServer::Taken>(InstanceServer::claim(options)));
    struct stat facts {};
    ASSERT_EQ(::lstat(lock.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISFIFO(facts.st_mode)) << "moved while another was clearing the path";
    EXPECT_FALSE(std::filesystem::exists(folder / "instance.lock.moved-1"));
    ::close(clearing);
    serve();
    EXPECT_TRUE(logged("instance.lock.moved-1 にどけました"));
    server.reset();

    const int clearingAgain = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(clearingAgain, LOCK_EX), 0);
    serve();
    EXPECT_TRUE(server);
    ::close(clearingAgain);
}

// Several programs starting at once, with something at the lock's path that
// each must move aside: exactly one of them becomes the instance, every time.
TEST_F(InstanceServerTest, ProgramsStartingTogetherOverAStrangeLockMakeOneInstance) {
    constexpr int starters = 6;
    const auto lock = InstanceAddress::lockPath(folder);
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0) << round;
        int go[2];
        int results[2];
        int done[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < starters; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                ::close(results[0]);
                ::close(done[1]);
                char byte = 0;
                // All at once: "go" closes for every one of them together.
                (void)!::read(go[0], &byte, 1);
                InstanceServer::Options options;
                options.folder = folder;
                const auto claim = InstanceServer::claim(options);
                const char result = std::holds_alternative<std::shared_ptr<InstanceServer>>(claim) ? 'W'
                                    : std::holds_alternative<InstanceServer::Taken>(claim)         ? 'T'
                                                                                                   : 'E';
                (void)!::write(results[1], &result, 1);
                // The winner holds the lock until every one has answered.
                (void)!::read(done[0], &byte, 1);
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(results[1]);
        ::close(done[0]);
        ::close(go[0]);
        ::close(go[1]);
        std::string answers;
        char result = 0;
        while (answers.size() < children.size() && ::read(results[0], &result, 1) == 1) {
            answers += result;
        }
        ::close(results[0]);
        ::close(done[1]);
        for (const pid_t child : children) {
            ::waitpid(child, nullptr, 0);
        }
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'W'), 1) << "round " << round << ": " << answers;
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'E'), 0) << "round " << round << ": " << answers;
        std::filesystem::remove(lock);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove_all(entry.path());
        }
    }
}

TEST_F(InstanceServerTest, AnotherUsersListenerHearsNothingAndTheProgramTakesTheSocket) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: a listener of another user needs root to switch to uid 65534";
    }
    // The folder was open once, and another user left a listener and a held
    // lock file in it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    Stranger stranger(folder);
    ASSERT_TRUE(stranger.ready()) << "the listener of uid 65534 did not start";
    const auto socket = InstanceAddress::socketPath(folder);

    // What a hand-over or a shortcut would say goes nowhere.
    EXPECT_EQ(InstanceClient::ask(socket, InstanceRequest::open({"pellacor://profile?name=Work"}), 2s),
              InstanceClient::Result(InstanceClient::Failure::stranger));
    EXPECT_EQ(InstanceClient::ask(socket, *InstanceRequest::profiles({Mode::suggested, {}, {}}), 2s),
              InstanceClient::Result(InstanceClient::Failure::stranger));
    EXPECT_FALSE(InstanceClient::isListening(socket));

    // The once-open folder goes aside whole, with the other user's lock,
    // which they hold, and their socket in it as they were; the program
    // listens in a folder of its own.
    ASSERT_EQ(InstanceAddress::prepare(folder), std::nullopt);
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700U);
    serve();
    ASSERT_TRUE(server) << "the program could not start";
    EXPECT_TRUE(logged(
        "ソケットのフォルダを置く " + folder.string() +
        " にほかの利用者にも開いているフォルダ（モード 0777）があったので、pellacor.moved-1 にどけました"));
    const auto aside = std::filesystem::path(folder.string() + ".moved-1");
    EXPECT_TRUE(std::filesystem::is_socket(aside / "instance.sock"));
    EXPECT_TRUE(std::filesystem::is_regular_file(aside / "instance.lock"));
    EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::collapse)), InstanceReply::done());
    EXPECT_EQ(stranger.stop(), 0U) << "the other user was sent something";
}

// Another user, while the folder was open, left a file at the lock's path and
// kept a descriptor of the folder, whose lock they hold for ever; closing the
// folder again takes neither away. The folder goes aside as it is, and the
// program starts in a new one of its own at once.
TEST_F(InstanceServerTest, AnotherUsersHoldOnAOnceOpenFolderDoesNotStopTheStart) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: a holder of another user needs root to switch to uid 65534";
    }
    struct Case {
        const char* name;
        std::filesystem::perms modeAtStart;
    };
    const std::vector<Case> cases{
        {"still open", std::filesystem::perms::all},
        {"closed again by hand", std::filesystem::perms::owner_all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        std::filesystem::remove_all(folder);
        ASSERT_EQ(InstanceAddress::prepare(folder), std::nullopt);
        std::filesystem::permissions(folder, std::filesystem::perms::all);
        const auto theirs = InstanceAddress::lockPath(folder);
        dir.write(theirs.lexically_relative(dir.path()).string(), "theirs");
        ASSERT_EQ(::chown(theirs.c_str(), Stranger::uid, Stranger::uid), 0);
        // Another user's process holding the folder's lock.
        int ready[2];
        int stop[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
        const std::string path = folder.string();
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            const int held = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
            if (::setgroups(0, nullptr) != 0 || ::setgid(Stranger::uid) != 0 ||
                ::setuid(Stranger::uid) != 0 || held < 0 || ::flock(held, LOCK_EX) != 0) {
                ::_exit(2);
            }
            (void)!::write(ready[1], "1", 1);
            char byte = 0;
            (void)!::read(stop[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the holder of uid 65534 did not start";
        ::close(ready[0]);
        std::filesystem::permissions(folder, c.modeAtStart);
        struct stat before {};
        ASSERT_EQ(::stat(folder.c_str(), &before), 0);

        EXPECT_EQ(InstanceAddress::prepare(folder), std::nullopt);
        serve();
        ASSERT_TRUE(server) << "the program could not start";
        EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::collapse)), InstanceReply::done());
        EXPECT_EQ(log.matching("どけました").size(), 1U);
        EXPECT_EQ(log.matching("ソケットのフォルダを置く " + folder.string() + " に").size(), 1U);
        const auto aside = std::filesystem::path(folder.string() + ".moved-1");
        struct stat after {};
        ASSERT_EQ(::stat(aside.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not the folder they hold";
        EXPECT_EQ(pellacor::testing::TempDir::read(aside / "instance.lock"), "theirs");

        ::close(stop[1]);
        ::waitpid(holder, nullptr, 0);
        server.reset();
        std::filesystem::remove_all(aside);
    }
}

// The running program's folder, opened to others since, is closed again and
// kept: moved aside, the program would run on where nobody reaches it.
TEST_F(InstanceServerTest, AFolderTheProgramListensInIsClosedAgainAndKept) {
    serve();
    struct stat before {};
    ASSERT_EQ(::stat(folder.c_str(), &before), 0);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    EXPECT_EQ(InstanceAddress::prepare(folder), std::nullopt);
    struct stat after {};
    ASSERT_EQ(::stat(folder.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0700U);
    EXPECT_FALSE(logged("どけました"));
    EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::collapse)), InstanceReply::done());
}

// Beside a document deep in the user's folders, the socket's path is longer
// than a socket's address holds: the program listens all the same, and a
// caller reaches it.
TEST_F(InstanceServerTest, ASocketPathLongerThanAnAddressHoldsStillServes) {
    folder = dir / std::string(60, 'd') / std::string(60, 'e') / "Trayvane/instance";
    ASSERT_GE(InstanceAddress::socketPath(folder).string().size(), sizeof(sockaddr_un::sun_path));
    ASSERT_EQ(InstanceAddress::prepare(folder), std::nullopt);
    serve();
    ASSERT_TRUE(server) << "the program could not start";
    EXPECT_TRUE(std::filesystem::is_socket(InstanceAddress::socketPath(folder)));
    EXPECT_TRUE(InstanceClient::isListening(InstanceAddress::socketPath(folder)));
    const auto collapse = InstanceRequest::run(ExternalCommand::Case::collapse);
    EXPECT_EQ(askFromAnotherThread([&] { return InstanceClient::ask(server->socketPath(), collapse, 5s); }),
              InstanceClient::Result(InstanceReply::done()));
}

TEST_F(InstanceServerTest, OneInstanceHoldsTheAddressAndALeftSocketIsReplaced) {
    // A socket file left by an instance that did not end cleanly.
    ASSERT_TRUE(dir.write("run/pellacor/instance.sock", "stale").string().size() > 0);
    serve();
    InstanceServer::Options options;
    options.folder = folder;
    EXPECT_TRUE(std::holds_alternative<InstanceServer::Taken>(InstanceServer::claim(options)));
    EXPECT_TRUE(InstanceClient::isListening(server->socketPath()));

    server.reset();
    EXPECT_FALSE(std::filesystem::exists(InstanceAddress::socketPath(folder)));
    EXPECT_FALSE(InstanceClient::isListening(InstanceAddress::socketPath(folder)));
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<InstanceServer>>(InstanceServer::claim(options)));
}

TEST_F(InstanceServerTest, WhateverElseStandsAtTheSocketsPathIsMovedAsideAndNamed) {
    const auto socket = InstanceAddress::socketPath(folder);
    const auto aside = folder / "instance.sock.moved-1";
    const auto giveAway = [](const std::filesystem::path& path) {
        [[maybe_unused]] const int changed = ::lchown(path.c_str(), 65534, 65534);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string found;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        // Left in the folder while it was open to others: the program cannot
        // empty it, and could not start at all.
        {"another user's folder with something in it",
         [&] {
             dir.write("run/pellacor/instance.sock/theirs", "kept");
             giveAway(socket / "theirs");
             giveAway(socket);
         },
         "ほかの利用者（uid 65534）のフォルダ", true},
        {"another user's socket",
         [&] {
             EXPECT_TRUE(leaveSocketAt(socket));
             giveAway(socket);
         },
         "ほかの利用者（uid 65534）のソケット", true},
        {"a folder", [&] { dir.write("run/pellacor/instance.sock/mine", "kept"); }, "フォルダ"},
        {"a file", [&] { dir.write("run/pellacor/instance.sock", "stale"); }, "ファイル"},
        {"a link", [&] { std::filesystem::create_symlink(dir / "elsewhere", socket); }, "リンク"},
        {"a pipe", [&] { ::mkfifo(socket.c_str(), 0600); }, "名前付きパイプ"},
    };
    for (const auto& c : cases) {
        if (!runsHere(c.name, c.needsRoot)) {
            continue;
        }
        log.clear();
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(socket.c_str(), &before), 0) << c.name;
        serve();
        ASSERT_TRUE(server) << c.name << ": the program could not start";
        EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::collapse)), InstanceReply::done())
            << c.name;
        EXPECT_EQ(log.matching("どけました").size(), 1U) << c.name;
        EXPECT_TRUE(logged("ソケットを置く " + socket.string() + " に" + c.found +
                           "があったので、instance.sock.moved-1 にどけました"))
            << c.name;
        // Moved as it was, not changed or emptied.
        struct stat after {};
        ASSERT_EQ(::lstat(aside.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        server.reset();
        std::filesystem::remove_all(aside);
        handled.clear();
    }

    // A second one finds the first still aside, and goes beside it.
    dir.write("run/pellacor/instance.sock", "first");
    serve();
    server.reset();
    dir.write("run/pellacor/instance.sock", "second");
    serve();
    EXPECT_TRUE(logged("instance.sock.moved-2 にどけました"));
    server.reset();

    // The program's own socket, left by a program that ended without removing
    // it, is only removed.
    log.clear();
    ASSERT_TRUE(leaveSocketAt(socket));
    serve();
    EXPECT_FALSE(logged("どけました"));
    EXPECT_FALSE(std::filesystem::exists(folder / "instance.sock.moved-3"));
}

// Another user took every numbered name beside the socket and the lock while
// the folder was open (empty files will do): what stands at the two paths
// goes aside all the same, under a name nobody could have guessed, new each
// time.
TEST_F(InstanceServerTest, WithTheNumberedNamesTakenThingsGoAsideUnderANameNobodyCouldGuess) {
    const bool root = ::geteuid() == 0;
    const auto socket = InstanceAddress::socketPath(folder);
    const auto lock = InstanceAddress::lockPath(folder);
    for (const char* name : {"instance.sock.moved-", "instance.lock.moved-"}) {
        for (int n = 1; n <= 100; ++n) {
            const auto taken = folder / (name + std::to_string(n));
            ::close(::open(taken.c_str(), O_CREAT | O_WRONLY, 0644));
            if (root) {
                [[maybe_unused]] const int changed = ::chown(taken.c_str(), 65534, 65534);
            }
        }
    }
    const auto unguessed = [&](const std::filesystem::path& path) -> std::vector<std::string> {
        std::vector<std::string> found;
        const std::regex fresh(path.filename().string() + R"(\.moved-[0-9a-f]{16})");
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (std::regex_match(entry.path().filename().string(), fresh)) {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    };
    std::vector<std::string> names;
    for (int run = 0; run < 2; ++run) {
        log.clear();
        dir.write("run/pellacor/instance.sock/kept", "kept");
        ::mkfifo(lock.c_str(), 0600);
        serve();
        ASSERT_TRUE(server) << "run " << run << ": the program could not start";
        EXPECT_EQ(exchange(InstanceRequest::run(ExternalCommand::Case::collapse)), InstanceReply::done());
        const auto socketsAside = unguessed(socket);
        const auto locksAside = unguessed(lock);
        ASSERT_EQ(socketsAside.size(), run + 1U);
        ASSERT_EQ(locksAside.size(), run + 1U);
        for (const auto& aside : socketsAside) {
            if (std::find(names.begin(), names.end(), aside) == names.end()) {
                names.push_back(aside);
                EXPECT_TRUE(logged("ソケットを置く " + socket.string() + " にフォルダがあったので、" + aside +
                                   " にどけました"));
                EXPECT_EQ(pellacor::testing::TempDir::read(folder / aside / "kept"), "kept");
            }
        }
        for (const auto& aside : locksAside) {
            if (std::find(names.begin(), names.end(), aside) == names.end()) {
                names.push_back(aside);
                EXPECT_TRUE(logged("ロックを置く " + lock.string() + " に名前付きパイプがあったので、" +
                                   aside + " にどけました"));
            }
        }
        server.reset();
        std::filesystem::remove(lock);
    }
    EXPECT_EQ(names.size(), 4U) << "a name came twice";
    // The numbered ones are as they were.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "instance.sock.moved-100"));
}

TEST_F(InstanceServerTest, ACallerFindingAnotherUsersFolderAtThePathFindsNoProgramThere) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: a caller of another user needs root to switch uid";
    }
    // The caller is a user of its own (uid 65533, the folder's owner); uid
    // 65534 left a folder at the socket's path, and a socket beside it.
    constexpr uid_t caller = 65533;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    const auto theirs = dir / "theirs";
    std::filesystem::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), caller, caller), 0);
    const auto folderAtPath = theirs / "instance.sock";
    dir.write("theirs/instance.sock/inside", "kept");
    ASSERT_EQ(::chown(folderAtPath.c_str(), 65534, 65534), 0);
    ::chmod(folderAtPath.c_str(), 0755);
    const auto socketAtPath = theirs / "stranger.sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_TRUE(bindAt(fd, socketAtPath.c_str()));
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_EQ(::chown(socketAtPath.c_str(), 65534, 65534), 0);
    ::chmod(socketAtPath.c_str(), 0600);

    // What each path is to the caller: 1 nobody, 2 another user's listener.
    const auto reached = [](const std::filesystem::path& path) {
        return pellacor::testing::ForkedChild::run([&path] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(caller) != 0 || ::setuid(caller) != 0) {
                return 9;
            }
            const auto result =
                InstanceClient::ask(path, InstanceRequest::run(ExternalCommand::Case::collapse), 1s);
            const auto* failure = std::get_if<InstanceClient::Failure>(&result);
            return failure == nullptr                                ? 0
                   : *failure == InstanceClient::Failure::noInstance ? 1
                   : *failure == InstanceClient::Failure::stranger   ? 2
                                                                     : 3;
        });
    };
    EXPECT_EQ(reached(folderAtPath), 1) << "a folder was taken for another user's listener";
    EXPECT_EQ(reached(socketAtPath), 2);
    ::close(fd);
}

TEST_F(InstanceServerTest, APeerWhoseUserCannotBeToldIsDroppedAsSuch) {
    InstanceServer::Options options;
    options.peerUser = [](int) -> std::variant<uid_t, std::error_code> {
        return std::error_code(ENOTCONN, std::generic_category());
    };
    serve(options);
    RawClient client(server->socketPath());
    client.send(InstanceRequest::run(ExternalCommand::Case::collapse).encoded() + "\n");
    ASSERT_TRUE(pump([&] { return !client.receive(); }));
    EXPECT_FALSE(client.reply());
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(logged("外からのつなぎを切りました（相手の利用者を確かめられませんでした: " +
                       std::error_code(ENOTCONN, std::generic_category()).message() + "）"));
    EXPECT_FALSE(logged("uid"));
}

// Counts the times the event loop wakes up: a loop woken by a socket that
// stays ready wakes again at once, over and over.
struct Wakeups {
    int count = 0;
    QMetaObject::Connection connection = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [this] { ++count; });
    ~Wakeups() { QObject::disconnect(connection); }
};

// Turns the event loop in real time for `span`.
void turnFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_F(InstanceServerTest, WithNoDescriptorLeftItStopsListeningForAMomentInsteadOfSpinning) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer build checks every virtual call's object with UBSan, which
    // reads the object through a pipe it opens for the check: with no
    // descriptor left it judges every object invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    serve();
    const auto collapse = InstanceRequest::run(ExternalCommand::Case::collapse);
    // In a child, whose descriptors may run out without harm to the test.
    const int status = pellacor::testing::ForkedChild::run([&] {
        turnFor(1ms);
        Wakeups wakeups;
        rlimit original{};
        ::getrlimit(RLIMIT_NOFILE, &original);
        // A caller waits in the queue; then not one more descriptor can be opened.
        RawClient waiting(server->socketPath());
        waiting.send(collapse.encoded() + "\n");
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        const rlimit lowered{static_cast<rlim_t>(lowestFree), original.rlim_max};
        if (!waiting.connected() || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
            return 10;
        }
        // Woken for the waiting caller once, not again and again.
        turnFor(300ms);
        if (wakeups.count > 20) {
            std::cerr << "woken " << wakeups.count << " times in 300 ms\n";
            return 11;
        }
        if (log.matching("外からのつなぎを受けられません").size() != 1 || !handled.empty()) {
            return 12;
        }
        // Still none once the moment has passed: tried again, not logged again.
        executor.advanceBy(1s);
        turnFor(100ms);
        if (wakeups.count > 40 || log.matching("外からのつなぎを受けられません").size() != 1) {
            return 13;
        }
        // Descriptors again: the caller is served after the next moment.
        ::setrlimit(RLIMIT_NOFILE, &original);
        executor.advanceBy(1s);
        if (!pump([&] { return !waiting.receive(); }, 10s) || waiting.reply() != InstanceReply::done()) {
            return 14;
        }
        return handled == std::vector<InstanceRequest>{collapse} && logged("また受けられるようになりました")
                   ? 0
                   : 15;
    });
    EXPECT_EQ(status, 0) << "10: no set-up, 11: it spun, 12: not logged once, 13: logged again, 14: the "
                            "caller was not served, 15: served wrongly or not logged";
}

TEST_F(InstanceServerTest, TheBlockingClientGetsItsReplyOrSaysWhyNot) {
    const auto socket = InstanceAddress::socketPath(folder);
    const auto resume = InstanceRequest::run(ExternalCommand::Case::resume);
    EXPECT_EQ(InstanceClient::ask(socket, resume, 100ms),
              InstanceClient::Result(InstanceClient::Failure::noInstance));

    serve();
    std::atomic<bool> done = false;
    InstanceClient::Result result = InstanceClient::Failure::broken;
    std::thread other([&] {
        result = InstanceClient::ask(socket, resume, 5s);
        done = true;
    });
    pump([&] { return done.load(); });
    other.join();
    EXPECT_EQ(result, InstanceClient::Result(InstanceReply::failed(IntentProblem::Case::resumeNeedsUser)));

    // An instance that takes the message but never answers.
    InstanceServer::Options options;
    options.folder = dir / "silent";
    ASSERT_EQ(InstanceAddress::prepare(options.folder), std::nullopt);
    auto silent = std::get<std::shared_ptr<InstanceServer>>(InstanceServer::claim(options));
    // It keeps the answer, so it is neither given nor let go of.
    silent->start(executor,
                  [this](InstanceRequest, InstanceServer::Respond respond) { held.push_back(respond); });
    done = false;
    std::thread waiting([&] {
        result = InstanceClient::ask(silent->socketPath(), resume, 50ms);
        done = true;
    });
    pump([&] { return done.load(); });
    waiting.join();
    EXPECT_EQ(result, InstanceClient::Result(InstanceClient::Failure::timedOut));
}

TEST_F(InstanceServerTest, TheWaitingClientTriesAgainUntilAProgramListens) {
    const auto socket = InstanceAddress::socketPath(folder);
    const auto collapse = InstanceRequest::run(ExternalCommand::Case::collapse);
    VirtualWaits waits;
    EXPECT_EQ(InstanceClient::askWaiting(socket, collapse, 100ms, waits.patience(20ms, 5ms)),
              InstanceClient::Result(InstanceClient::Failure::noInstance));
    EXPECT_EQ(waits.sleeps, 4);

    std::atomic<bool> done = false;
    InstanceClient::Result result = InstanceClient::Failure::broken;
    InstanceClient::Patience patience;
    patience.limit = 5s;
    patience.interval = 5ms;
    std::thread other([&] {
        result = InstanceClient::askWaiting(socket, collapse, 5s, patience);
        done = true;
    });
    // The program starts while the client is waiting.
    std::this_thread::sleep_for(20ms);
    serve();
    pump([&] { return done.load(); });
    other.join();
    EXPECT_EQ(result, InstanceClient::Result(InstanceReply::done()));
    EXPECT_EQ(handled, std::vector<InstanceRequest>{collapse});
}

// Beside the state document, whatever else the environment says: a program
// started without $XDG_RUNTIME_DIR on the same document finds the same one.
TEST(InstanceAddressTest, TheFolderIsBesideTheStateDocument) {
    using Path = std::filesystem::path;
    EXPECT_EQ(InstanceAddress::folder(Path("/home/a/.local/share/Trayvane/state.json")),
              Path("/home/a/.local/share/Trayvane/instance"));
    EXPECT_EQ(InstanceAddress::folder(Path("relative/Trayvane/state.json")), std::nullopt);

    pellacor::testing::TempDir dir;
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto runtime = keep("XDG_RUNTIME_DIR");
    const auto data = keep("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    const auto withRuntime = InstanceAddress::folder();
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto without = InstanceAddress::folder();
    EXPECT_EQ(withRuntime, dir / "data/Trayvane/instance");
    EXPECT_EQ(without, withRuntime);
    for (const auto& [name, value] :
         {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"XDG_DATA_HOME", data}}) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

TEST(InstanceAddressTest, TheFolderIsTheUsersAloneOrRefused) {
    pellacor::testing::TempDir dir;
    const auto fresh = dir / "a/b/pellacor";
    EXPECT_EQ(InstanceAddress::prepare(fresh), std::nullopt);
    struct stat facts {};
    ASSERT_EQ(::stat(fresh.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700U);

    // One left open is new again; the old one is kept aside as it was. A
    // process that only asks leaves it as it is.
    const auto open = dir / "open";
    std::filesystem::create_directories(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    dir.write("open/left", "kept");
    EXPECT_EQ(InstanceAddress::judge(open), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(open / "left"));
    EXPECT_EQ(InstanceAddress::prepare(open), std::nullopt);
    ASSERT_EQ(::stat(open.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700U);
    EXPECT_TRUE(std::filesystem::is_empty(open));
    EXPECT_EQ(pellacor::testing::TempDir::read(dir / "open.moved-1/left"), "kept");

    std::filesystem::create_symlink(fresh, dir / "link");
    EXPECT_NE(InstanceAddress::prepare(dir / "link"), std::nullopt);
    EXPECT_NE(InstanceAddress::judge(dir / "link"), std::nullopt);
    dir.write("file", "x");
    EXPECT_NE(InstanceAddress::prepare(dir / "file"), std::nullopt);
    EXPECT_NE(InstanceAddress::judge(dir / "file"), std::nullopt);
}

// A folder of the user's that goes aside is closed to everyone else, with
// what is inside as it was: left as it was found, it would keep another
// user's way into the user's own data folder.
TEST(InstanceAddressTest, AFolderMovedAsideIsClosedToOthersWithItsContentsAsTheyWere) {
    using std::filesystem::perms;
    struct Case {
        const char* name;
        perms mode;
        bool theirsInside;
    };
    const std::vector<Case> cases{
        {"open to everyone", perms::all, false},
        {"open to its group", perms::owner_all | perms::group_all, false},
        {"open to others to pass through", perms::owner_all | perms::others_exec, false},
        {"closed, with another user's file inside", perms::owner_all, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!runsHere(c.name, c.theirsInside)) {
            continue;
        }
        pellacor::testing::TempDir dir;
        const auto folder = dir / "instance";
        const auto left = dir.write("instance/left", "kept");
        std::filesystem::permissions(left, perms::all & ~perms::owner_exec & ~perms::group_exec &
                                               ~perms::others_exec);
        if (c.theirsInside) {
            ASSERT_EQ(::chown(left.c_str(), Stranger::uid, Stranger::uid), 0);
        }
        std::filesystem::permissions(folder, c.mode);
        struct stat before {};
        ASSERT_EQ(::stat(folder.c_str(), &before), 0);

        ASSERT_EQ(InstanceAddress::prepare(folder), std::nullopt);
        const auto aside = dir / "instance.moved-1";
        struct stat moved {};
        ASSERT_EQ(::stat(aside.c_str(), &moved), 0);
        EXPECT_EQ(moved.st_ino, before.st_ino);
        EXPECT_EQ(moved.st_mode & 07777, 0700U);
        EXPECT_EQ(pellacor::testing::TempDir::read(aside / "left"), "kept");
        struct stat inside {};
        ASSERT_EQ(::stat((aside / "left").c_str(), &inside), 0);
        EXPECT_EQ(inside.st_mode & 07777, 0666U);
        EXPECT_EQ(inside.st_uid, c.theirsInside ? Stranger::uid : ::geteuid());
        struct stat fresh {};
        ASSERT_EQ(::stat(folder.c_str(), &fresh), 0);
        EXPECT_EQ(fresh.st_mode & 07777, 0700U);
    }
}

// What the program moves aside within its folder, a folder of the user's at
// the socket's path among it, is closed to others as well.
TEST_F(InstanceServerTest, AFolderOfTheUsersAtTheSocketsPathGoesAsideClosed) {
    const auto socket = InstanceAddress::socketPath(folder);
    std::filesystem::create_directory(socket);
    std::filesystem::permissions(socket, std::filesystem::perms::all);
    serve();
    ASSERT_TRUE(server);
    struct stat moved {};
    ASSERT_EQ(::stat((socket.string() + ".moved-1").c_str(), &moved), 0);
    EXPECT_TRUE(S_ISDIR(moved.st_mode));
    EXPECT_EQ(moved.st_mode & 07777, 0700U);
}

} // namespace

} // namespace PELLACOR_TEST_FILE
