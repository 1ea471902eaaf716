#include "Trayvane/Integrations/InstanceServer.h"

#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Integrations/InstanceAddress.h"
#include "Trayvane/Integrations/InstanceSystemCalls.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace pellacor::app {

using core::MessageFrame;

struct InstanceServer::Connection {
    int fd = -1;
    MessageFrame frame;
    std::unique_ptr<QSocketNotifier> notifier;
    concurrency::TimerId deadline = concurrency::TimerId::none;
    // The message came whole and waits for its reply.
    bool answering = false;

    Connection(int socket, std::size_t limit) : fd(socket), frame(limit) {}
    ~Connection() {
        notifier.reset();
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

namespace {

std::string described(const struct stat& facts) {
    return InstanceAddress::described(facts);
}

// Moves `found` at `path` aside (InstanceAddress::moveAside); why not, when it cannot.
std::optional<std::string> moveAside(const std::filesystem::path& path, const std::string& found,
                                     std::string_view what) {
    auto moved = InstanceAddress::moveAside(path, found, what);
    if (auto* problem = std::get_if<std::string>(&moved)) {
        return std::move(*problem);
    }
    return std::nullopt;
}

// Clears the socket's path for a new socket (see `claim`); the reason when it
// cannot.
std::optional<std::string> clearSocketPath(const std::filesystem::path& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0) {
        return errno == ENOENT ? std::nullopt
                               : std::optional(InstanceAddress::failure(path.string() + " を調べられません"));
    }
    if (S_ISSOCK(facts.st_mode) && facts.st_uid == ::geteuid()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return InstanceAddress::failure(path.string() + " を消せません");
        }
        return std::nullopt;
    }
    // Not the program's to remove, and a folder of another user cannot be
    // emptied: it goes aside, where it stays as it was.
    return moveAside(path, described(facts), "ソケット");
}

// What stands at the lock's path: the lock file, opened (made when missing);
// else what stands there instead, as a line names it; else why it could not
// be looked at.
struct LockLook {
    int fd = -1;
    std::optional<std::string> standing;
    std::optional<std::string> problem;
};

LockLook lookAtLock(const std::filesystem::path& path) {
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat facts {};
    if (fd < 0) {
        // A link, a folder, a socket, another user's file closed to this one.
        const int error = errno;
        const bool inTheWay = error == ELOOP || error == EISDIR || error == ENXIO || error == EACCES ||
                              error == EPERM || error == ENODEV || error == ETXTBSY || error == EOPNOTSUPP;
        if (inTheWay && ::lstat(path.c_str(), &facts) == 0) {
            return {-1, described(facts), std::nullopt};
        }
        errno = error;
        return {-1, std::nullopt, InstanceAddress::failure(path.string() + " を開けません")};
    }
    std::optional<std::string> standing;
    if (::fstat(fd, &facts) != 0) {
        const auto problem = InstanceAddress::failure(path.string() + " を調べられません");
        ::close(fd);
        return {-1, std::nullopt, problem};
    }
    // Anyone who could open it may have, and may hold its lock for ever.
    if (!S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid()) {
        standing = described(facts);
    } else if ((facts.st_mode & 077) != 0) {
        standing = fmt::format("ほかの利用者にも開いているファイル（モード {:04o}）", facts.st_mode & 07777);
    }
    if (standing) {
        ::close(fd);
        return {-1, standing, std::nullopt};
    }
    return {fd, std::nullopt, std::nullopt};
}

using LockFile = std::variant<int, InstanceServer::Taken, std::string>;

LockFile lockFileOf(LockLook look, const std::filesystem::path& path) {
    if (look.problem) {
        return std::move(*look.problem);
    }
    if (look.standing) {
        return path.string() + " にロックのファイルを置けません（" + *look.standing + "があります）";
    }
    return look.fd;
}

// The lock file in `folder`, opened. Whatever else stands at its path (left
// while the folder was open to others, a lock another user may hold for ever
// among them) goes aside, as at the socket's path. Only one process at a time
// may do that, holding the folder's own lock, and it looks again under it:
// two that found the same thing could otherwise each move aside the lock the
// other had just made, and each hold one. `Taken` while another holds it.
LockFile takeLockFile(const std::filesystem::path& folder) {
    const auto path = InstanceAddress::lockPath(folder);
    auto look = lookAtLock(path);
    if (!look.standing) {
        return lockFileOf(std::move(look), path);
    }
    const int guard = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (guard < 0) {
        return InstanceAddress::failure(folder.string() + " を開けません");
    }
    LockFile taken = InstanceServer::Taken{};
    if (InstanceSystemCalls::flock(guard, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            taken = InstanceAddress::failure(folder.string() + " をロックできません");
        }
    } else if (look = lookAtLock(path); !look.standing) {
        taken = lockFileOf(std::move(look), path);
    } else if (auto problem = moveAside(path, *look.standing, "ロック")) {
        taken = std::move(*problem);
    } else {
        taken = lockFileOf(lookAtLock(path), path);
    }
    ::close(guard);
    return taken;
}

std::variant<uid_t, std::error_code> peerCredentials(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return std::error_code(errno, std::generic_category());
    }
    return peer.uid;
}

// Too few descriptors, or too little memory, to take a waiting connection:
// it stays waiting, and asking again at once would only fail again.
bool isShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

InstanceServer::InstanceServer(Options options)
    : options_(std::move(options)), socketPath_(InstanceAddress::socketPath(options_.folder)) {}

InstanceServer::Claim InstanceServer::claim(Options options) {
    std::shared_ptr<InstanceServer> server(new InstanceServer(std::move(options)));
    const auto lockPath = InstanceAddress::lockPath(server->options_.folder);
    // The lock decides between two processes that start together: only its
    // holder may remove an old socket and listen.
    auto lock = takeLockFile(server->options_.folder);
    if (std::holds_alternative<Taken>(lock)) {
        return Taken{};
    }
    if (auto* problem = std::get_if<std::string>(&lock)) {
        return std::move(*problem);
    }
    server->lockFd_ = std::get<int>(lock);
    if (InstanceSystemCalls::flock(server->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return Taken{};
        }
        return InstanceAddress::failure(lockPath.string() + " をロックできません");
    }
    const InstanceAddress::SocketAddress address(server->socketPath_);
    if (!address.valid()) {
        return InstanceAddress::failure(server->options_.folder.string() + " を開けません");
    }
    // Left by an instance that ended without removing it, or by another user
    // while the folder was open: out of the way either way.
    if (auto problem = clearSocketPath(server->socketPath_)) {
        return std::move(*problem);
    }
    server->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->listenFd_ < 0) {
        return InstanceAddress::failure("ソケットを作れません");
    }
    // The socket's file takes the mode of the socket (less the umask) when it
    // is bound, so it is never open to others; the umask is the whole
    // process's and stays as it is. The folder keeps everyone else out as well.
    if (::fchmod(server->listenFd_, 0600) != 0 ||
        InstanceSystemCalls::bind(server->listenFd_, address.get(), InstanceAddress::SocketAddress::size()) !=
            0) {
        return InstanceAddress::failure(server->socketPath_.string() + " にソケットを置けません");
    }
    if (::chmod(server->socketPath_.c_str(), 0600) != 0 || ::listen(server->listenFd_, 16) != 0) {
        return InstanceAddress::failure(server->socketPath_.string() + " で待ち受けられません");
    }
    return server;
}

void InstanceServer::start(concurrency::MainExecutor& executor, Handler handler) {
    if (executor_ != nullptr) {
        return;
    }
    executor_ = &executor;
    handler_ = std::move(handler);
    listening_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    const std::weak_ptr<InstanceServer> weak = weak_from_this();
    QObject::connect(listening_.get(), &QSocketNotifier::activated, [weak] {
        if (const auto self = weak.lock()) {
            self->accept();
        }
    });
    // Whoever connected before the event loop ran is waiting already.
    accept();
}

InstanceServer::~InstanceServer() {
    for (auto& [id, connection] : connections_) {
        executor_->cancelTimer(connection->deadline);
    }
    if (executor_ != nullptr) {
        executor_->cancelTimer(resumeAccepting_);
    }
    connections_.clear();
    listening_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

void InstanceServer::accept() {
    // Every waiting connection at once: one turn of the loop may bring several.
    while (true) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            // A caller that went before it was taken leaves the next one waiting.
            if (error == EINTR || error == ECONNABORTED) {
                continue;
            }
            if (isShortage(error)) {
                pauseAccepting(error);
            }
            return;
        }
        if (shortOfDescriptors_) {
            shortOfDescriptors_ = false;
            core::Log::app().notice("外からのつなぎを、また受けられるようになりました");
        }
        if (!isServed(fd)) {
            ::close(fd);
            continue;
        }
        if (connections_.size() >= options_.connectionLimit) {
            freeHungUp();
        }
        if (connections_.size() >= options_.connectionLimit) {
            turnAway(fd);
            continue;
        }
        const std::uint64_t id = nextID_++;
        auto connection = std::make_unique<Connection>(fd, options_.sizeLimit);
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        const std::weak_ptr<InstanceServer> weak = weak_from_this();
        QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, [weak, id] {
            if (const auto self = weak.lock()) {
                self->read(id);
            }
        });
        connection->deadline = executor_->postAt(executor_->now() + options_.readLimit, [weak, id] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            const auto found = self->connections_.find(id);
            if (found == self->connections_.end() || found->second->answering) {
                return;
            }
            found->second->deadline = concurrency::TimerId::none;
            core::Log::app().error("外からの知らせが {} 秒のうちに届かなかったので、つなぎを切りました",
                                   std::chrono::duration<double>(self->options_.readLimit).count());
            self->drop(id);
        });
        connections_.emplace(id, std::move(connection));
    }
}

bool InstanceServer::isServed(int fd) const {
    const auto peer = options_.peerUser ? options_.peerUser(fd) : peerCredentials(fd);
    if (const auto* error = std::get_if<std::error_code>(&peer)) {
        core::Log::app().error("外からのつなぎを切りました（相手の利用者を確かめられませんでした: {}）",
                               error->message());
        return false;
    }
    const uid_t uid = std::get<uid_t>(peer);
    if (uid != options_.user.value_or(::geteuid())) {
        core::Log::app().error("外からのつなぎを切りました（ほかの利用者 uid {} から）", uid);
        return false;
    }
    return true;
}

void InstanceServer::pauseAccepting(int error) {
    // The connection stays queued, so the listening socket stays readable:
    // watched as it is, it would wake the event loop again at once, for ever,
    // and the loop would spin while looking alive to the hang watchdog.
    if (!shortOfDescriptors_) {
        shortOfDescriptors_ = true;
        core::Log::app().error("外からのつなぎを受けられません（{}）。{} 秒おきに受け直します",
                               std::strerror(error),
                               std::chrono::duration<double>(options_.acceptPause).count());
    }
    listening_->setEnabled(false);
    executor_->cancelTimer(resumeAccepting_);
    const std::weak_ptr<InstanceServer> weak = weak_from_this();
    resumeAccepting_ = executor_->postAt(executor_->now() + options_.acceptPause, [weak] {
        if (const auto self = weak.lock()) {
            self->resumeAccepting_ = concurrency::TimerId::none;
            self->listening_->setEnabled(true);
            self->accept();
        }
    });
}

void InstanceServer::turnAway(int fd) {
    // Told so, that its caller may try again shortly; the line is short and
    // the new socket's buffer empty, so this does not wait.
    const std::string busy = core::InstanceReply::turnedAway().encoded() + "\n";
    [[maybe_unused]] const auto sent = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
    ::close(fd);
    // A burst of callers is one line: until the turning away has paused for
    // as long as the read limit, the next ones are not logged again.
    const auto now = executor_->now();
    if (!lastTurnedAway_ || now - *lastTurnedAway_ >= options_.readLimit) {
        core::Log::app().error("外からのつなぎを断りました（同時に {} 本まで）", options_.connectionLimit);
    }
    lastTurnedAway_ = now;
}

void InstanceServer::freeHungUp() {
    // Peers that connected and went, before the event loop could tell us: a
    // burst of them must not keep the callers after them out.
    std::vector<std::uint64_t> gone;
    for (const auto& [id, connection] : connections_) {
        pollfd watched{connection->fd, POLLIN, 0};
        if (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLHUP) != 0) {
            gone.push_back(id);
        }
    }
    for (const auto id : gone) {
        const auto found = connections_.find(id);
        if (found != connections_.end() && !found->second->answering) {
            // What it sent before it went is read (and answered) all the same.
            read(id);
        }
        drop(id);
    }
}

void InstanceServer::read(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) {
        return;
    }
    Connection& connection = *found->second;
    char buffer[16384];
    while (connection.frame.state() == MessageFrame::State::incomplete) {
        const auto n = ::recv(connection.fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n <= 0) {
            // One that goes without a word (asking whether anyone listens) is no fault.
            if (!connection.frame.message().empty()) {
                core::Log::app().error("外からの知らせが途中で切れました");
            }
            drop(id);
            return;
        }
        connection.frame.append(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (connection.frame.state() == MessageFrame::State::tooLarge) {
        core::Log::app().error("外からの知らせが {} バイトを超えたので、つなぎを切りました",
                               options_.sizeLimit);
        drop(id);
        return;
    }
    // One message per connection: nothing after it is read.
    connection.notifier->setEnabled(false);
    connection.answering = true;
    executor_->cancelTimer(connection.deadline);
    connection.deadline = concurrency::TimerId::none;
    auto request = core::InstanceRequest::decode(connection.frame.message());
    if (!request) {
        core::Log::app().error("外からの知らせが読めませんでした（{} バイト）",
                               connection.frame.message().size());
        respond(id, core::InstanceReply::refusal());
        return;
    }
    answer(id, std::move(*request));
}

// The one answer of a request: given by the handler, or "not ready" when the
// handler lets go of it unanswered (a task that ended without replying).
struct InstanceServer::PendingAnswer {
    std::weak_ptr<InstanceServer> server;
    std::uint64_t id = 0;
    bool given = false;

    void give(const core::InstanceReply& reply) {
        if (given) {
            return;
        }
        given = true;
        if (const auto self = server.lock()) {
            self->respond(id, reply);
        }
    }
    ~PendingAnswer() {
        const auto self = server.lock();
        if (given || !self || !self->connections_.contains(id)) {
            return;
        }
        core::Log::app().error("外からの知らせに答えないまま終わったので、できなかったと返しました");
        give(core::InstanceReply::failed(core::IntentProblem::Case::notReady));
    }
};

void InstanceServer::answer(std::uint64_t id, core::InstanceRequest request) {
    const std::weak_ptr<InstanceServer> weak = weak_from_this();
    // Answered in time or closed: a request whose answer never comes must
    // not keep its slot.
    connections_.at(id)->deadline = executor_->postAt(executor_->now() + options_.answerLimit, [weak, id] {
        const auto self = weak.lock();
        if (!self || !self->connections_.contains(id)) {
            return;
        }
        self->connections_.at(id)->deadline = concurrency::TimerId::none;
        core::Log::app().error("外からの知らせに {} 秒のうちに答えが出なかったので、つなぎを切りました",
                               std::chrono::duration<double>(self->options_.answerLimit).count());
        self->respond(id, core::InstanceReply::failed(core::IntentProblem::Case::notReady));
    });
    // Made in place: a moved-from copy would answer on its way out.
    const auto pending = std::make_shared<PendingAnswer>();
    pending->server = weak;
    pending->id = id;
    handler_(std::move(request), [pending](const core::InstanceReply& reply) { pending->give(reply); });
}

void InstanceServer::respond(std::uint64_t id, const core::InstanceReply& reply) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) {
        return;
    }
    const std::string message = reply.encoded() + "\n";
    std::size_t sent = 0;
    // A reply is small and the socket's buffer empty, so this does not wait;
    // a peer that reads nothing is given a moment, then left.
    while (sent < message.size()) {
        const auto n = ::send(found->second->fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd watched{found->second->fd, POLLOUT, 0};
            if (::poll(&watched, 1, 100) > 0) {
                continue;
            }
        }
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    drop(id);
}

void InstanceServer::drop(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) {
        return;
    }
    executor_->cancelTimer(found->second->deadline);
    auto connection = std::move(found->second);
    connections_.erase(found);
    // The descriptor goes back at once: a churn of callers faster than the
    // event loop turns would otherwise run the process out of descriptors.
    // Only the notifier waits for a later turn, as this may run inside its
    // own signal; switched off, it watches nothing meanwhile.
    connection->notifier->setEnabled(false);
    ::shutdown(connection->fd, SHUT_RDWR);
    ::close(connection->fd);
    connection->fd = -1;
    executor_->post([gone = std::shared_ptr<Connection>(std::move(connection))] {});
}

} // namespace pellacor::app
