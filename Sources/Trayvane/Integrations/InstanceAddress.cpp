#include "Trayvane/Integrations/InstanceAddress.h"

#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Support/HashCombine.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Integrations/InstanceClient.h"
#include "Trayvane/Integrations/InstanceSystemCalls.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <system_error>
#include <unistd.h>

namespace pellacor::app {

namespace {

// Renames `from` to `to` unless something is at `to` already.
bool renamedAside(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL) {
        return false;
    }
    // A file system that cannot promise it: the folder is this user's alone
    // and this process holds the path (the lock, or the folder's own lock
    // while it clears the lock's path), so nobody makes `to` in between.
    struct stat facts {};
    if (::lstat(to.c_str(), &facts) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// A name nobody could have guessed, and made, beforehand.
std::string unguessable() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof(bits), 0) != static_cast<ssize_t>(sizeof(bits))) {
        // No chance to draw from: the name is still new, and taken exclusively.
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<std::uint64_t>(::getpid()) << 40U);
    }
    return fmt::format("{:016x}", bits);
}

// Whether anything in the open folder belongs to another user: then it was
// open to others once, whatever its mode says now.
std::optional<uid_t> strangerInside(int folder) {
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (entries == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        return std::nullopt;
    }
    std::optional<uid_t> stranger;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        struct stat facts {};
        if (name == "." || name == ".." ||
            ::fstatat(::dirfd(entries), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (facts.st_uid != ::geteuid()) {
            stranger = facts.st_uid;
            break;
        }
    }
    ::closedir(entries);
    return stranger;
}

// What stands at the lock's path in the open folder when it is not what the
// program leaves there, a plain file of the user's alone.
std::optional<std::string> strangeLock(int folder) {
    struct stat facts {};
    if (::fstatat(folder, InstanceAddress::lockName, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    if (S_ISREG(facts.st_mode) && facts.st_uid == ::geteuid() && (facts.st_mode & 077) == 0) {
        return std::nullopt;
    }
    if (S_ISREG(facts.st_mode) && facts.st_uid == ::geteuid()) {
        return fmt::format("ほかの利用者にも開いているファイル（モード {:04o}）", facts.st_mode & 07777);
    }
    return InstanceAddress::described(facts);
}

// What stands at the folder's path, judged.
struct Verdict {
    // The folder, open; -1 when none is there, or what is there is no folder.
    int fd = -1;
    bool missing = false;
    // What was judged, to tell it from what may stand there later.
    dev_t device = 0;
    ino_t inode = 0;
    // Another user's, whatever it is.
    std::optional<uid_t> stranger;
    // Why it cannot be trusted and goes aside: what stands there, as a line names it.
    std::optional<std::string> distrusted;
    // Why it is refused.
    std::optional<std::string> problem;
};

Verdict look(const std::filesystem::path& folder) {
    Verdict verdict;
    struct stat facts {};
    verdict.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (verdict.fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            verdict.missing = true;
            return verdict;
        }
        if ((error == ELOOP || error == ENOTDIR || error == EACCES) && ::lstat(folder.c_str(), &facts) == 0 &&
            facts.st_uid != ::geteuid()) {
            verdict.device = facts.st_dev;
            verdict.inode = facts.st_ino;
            verdict.stranger = facts.st_uid;
            verdict.distrusted = InstanceAddress::described(facts);
        } else if (error == ELOOP) {
            verdict.problem = folder.string() + " はリンクで、フォルダではありません";
        } else if (error == ENOTDIR) {
            verdict.problem = folder.string() + " はフォルダではありません";
        } else {
            errno = error;
            verdict.problem = InstanceAddress::failure(folder.string() + " を開けません");
        }
        return verdict;
    }
    if (::fstat(verdict.fd, &facts) != 0) {
        verdict.problem = InstanceAddress::failure(folder.string() + " を調べられません");
        return verdict;
    }
    verdict.device = facts.st_dev;
    verdict.inode = facts.st_ino;
    if (facts.st_uid != ::geteuid()) {
        verdict.stranger = facts.st_uid;
        verdict.distrusted = InstanceAddress::described(facts);
    } else if ((facts.st_mode & 077) != 0) {
        verdict.distrusted =
            fmt::format("ほかの利用者にも開いているフォルダ（モード {:04o}）", facts.st_mode & 07777);
    } else if (const auto stranger = strangerInside(verdict.fd)) {
        verdict.distrusted = fmt::format("ほかの利用者（uid {}）のものが入ったフォルダ", *stranger);
    } else if (const auto lock = strangeLock(verdict.fd)) {
        verdict.distrusted = fmt::format("{} に{}があるフォルダ", InstanceAddress::lockName, *lock);
    }
    return verdict;
}

// Closes a folder of this user's that has just gone aside to `aside` to
// everyone else; a folder of another user's, or anything else, stays as it is.
void closeMovedFolder(const std::filesystem::path& aside) {
    const int fd = ::open(aside.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat facts {};
    if (::fstat(fd, &facts) == 0 && facts.st_uid == ::geteuid() && (facts.st_mode & 077) != 0 &&
        ::fchmod(fd, 0700) != 0) {
        core::Log::app().error("{}",
                               InstanceAddress::failure(aside.string() + " をほかの利用者に閉じられません"));
    }
    ::close(fd);
}

bool isAt(const std::filesystem::path& path, const Verdict& verdict) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 && facts.st_dev == verdict.device &&
           facts.st_ino == verdict.inode;
}

} // namespace

std::optional<std::filesystem::path> InstanceAddress::folder(const std::filesystem::path& document) {
    if (!document.is_absolute()) {
        return std::nullopt;
    }
    return document.parent_path() / folderName;
}

std::optional<std::filesystem::path> InstanceAddress::folder() {
    return folder(core::Store::defaultFileURL());
}

std::optional<std::filesystem::path>
InstanceAddress::runtimeFolder(const std::filesystem::path& document,
                               const std::optional<std::string>& runtime) {
    if (!runtime || !std::filesystem::path(*runtime).is_absolute() || !document.is_absolute()) {
        return std::nullopt;
    }
    // Two ways of writing one document's path name one folder.
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(document, error);
    if (error) {
        resolved = document.lexically_normal();
    }
    return std::filesystem::path(*runtime) / runtimeFolderName /
           fmt::format("{}-{:016x}", folderName, core::fnv1a64(resolved.string()));
}

std::optional<std::filesystem::path> InstanceAddress::runtimeFolder() {
    return runtimeFolder(core::Store::defaultFileURL(), runtimeDirectory());
}

std::optional<std::string> InstanceAddress::runtimeDirectory() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> InstanceAddress::prepare(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    // Another program starting now may make the folder anew at the same time:
    // a few turns, each judging what stands there then.
    for (int turn = 0; turn < 4; ++turn) {
        if (InstanceSystemCalls::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return InstanceAddress::failure(folder.string() + " を作れません");
        }
        auto verdict = look(folder);
        // The program of this user that runs there, opened to others since,
        // keeps its folder (closed again): moved, it would go on unreached,
        // and the next start would make a second program on the document.
        const bool inUse = verdict.fd >= 0 && verdict.distrusted && !verdict.stranger &&
                           InstanceClient::isListening(socketPath(folder));
        const int notClosed = !inUse || ::fchmod(verdict.fd, 0700) == 0 ? 0 : errno;
        if (verdict.fd >= 0) {
            ::close(verdict.fd);
        }
        if (verdict.missing) {
            continue;
        }
        if (verdict.problem) {
            return verdict.problem;
        }
        if (notClosed != 0) {
            errno = notClosed;
            return InstanceAddress::failure(folder.string() + " をほかの利用者に閉じられません");
        }
        if (inUse) {
            return std::nullopt;
        }
        if (!verdict.distrusted) {
            return std::nullopt;
        }
        // Another user may hold a descriptor of it, opened while it was open,
        // and with it the folder's lock or anything in it, for ever; a
        // folder of theirs cannot even be emptied. It goes aside as it is.
        auto moved = moveAside(folder, *verdict.distrusted, "ソケットのフォルダ");
        if (auto* problem = std::get_if<std::string>(&moved)) {
            return std::move(*problem);
        }
        // What went aside was made anew by another program just now: back it goes.
        if (const auto& aside = std::get<std::filesystem::path>(moved); !isAt(aside, verdict)) {
            ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE);
        }
    }
    return folder.string() + " を、ほかの利用者の手の届かないフォルダにできません";
}

std::optional<std::string> InstanceAddress::judge(const std::filesystem::path& folder) {
    const auto verdict = look(folder);
    if (verdict.fd >= 0) {
        ::close(verdict.fd);
    }
    if (verdict.problem) {
        return verdict.problem;
    }
    if (verdict.stranger) {
        return fmt::format("{} はほかの利用者（uid {}）のものです", folder.string(), *verdict.stranger);
    }
    return std::nullopt;
}

InstanceAddress::SocketAddress::SocketAddress(const std::filesystem::path& socket) {
    address_.sun_family = AF_UNIX;
    std::string text = socket.string();
    if (text.size() >= sizeof(address_.sun_path)) {
        folder_ = ::open(socket.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) {
            return;
        }
        text = fmt::format("/proc/self/fd/{}/{}", folder_, socket.filename().string());
        if (text.size() >= sizeof(address_.sun_path)) {
            return;
        }
    }
    std::memcpy(address_.sun_path, text.c_str(), text.size() + 1);
    valid_ = true;
}

InstanceAddress::SocketAddress::~SocketAddress() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

std::string InstanceAddress::failure(const std::string& what) {
    return what + "（" + std::strerror(errno) + "）";
}

std::string InstanceAddress::described(const struct stat& facts) {
    const char* kind = S_ISDIR(facts.st_mode)    ? "フォルダ"
                       : S_ISLNK(facts.st_mode)  ? "リンク"
                       : S_ISSOCK(facts.st_mode) ? "ソケット"
                       : S_ISREG(facts.st_mode)  ? "ファイル"
                       : S_ISFIFO(facts.st_mode) ? "名前付きパイプ"
                                                 : "特殊ファイル";
    if (facts.st_uid != ::geteuid()) {
        return fmt::format("ほかの利用者（uid {}）の{}", facts.st_uid, kind);
    }
    return kind;
}

std::variant<std::filesystem::path, std::string> InstanceAddress::moveAside(const std::filesystem::path& path,
                                                                            const std::string& found,
                                                                            std::string_view what) {
    const auto movedTo = [&](const std::string& suffix) -> std::optional<std::filesystem::path> {
        auto aside = path;
        aside += ".moved-" + suffix;
        if (!renamedAside(path, aside)) {
            return std::nullopt;
        }
        core::Log::app().notice("{}を置く {} に{}があったので、{} にどけました", what, path.string(), found,
                                aside.filename().string());
        closeMovedFolder(aside);
        return aside;
    };
    for (int n = 1; n <= 100; ++n) {
        if (auto aside = movedTo(std::to_string(n))) {
            return std::move(*aside);
        }
        if (errno != EEXIST) {
            return InstanceAddress::failure(path.string() + " にある" + found + "をどけられません");
        }
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (auto aside = movedTo(unguessable())) {
            return std::move(*aside);
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return InstanceAddress::failure(path.string() + " にある" + found + "をどけられません");
}

} // namespace pellacor::app
