#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <variant>

namespace pellacor::app {

// Where the one running program on a state document listens for the user's
// other processes: a local socket in a folder only that user may enter,
// beside the document. So the address follows the document alone, whatever
// else the environment says: two programs on one document would overwrite
// each other's saves, and one per document runs. Where the document's folder
// cannot hold the folder, its lock or its socket (read-only, full, a network
// home without locks, a mount without sockets), the address is a folder
// under the runtime folder ($XDG_RUNTIME_DIR) named after the document's
// path, so one program per document still holds there.
class InstanceAddress {
public:
    static constexpr const char* folderName = "instance";
    static constexpr const char* socketName = "instance.sock";
    static constexpr const char* lockName = "instance.lock";
    // The folder under the runtime folder that holds the addresses kept there.
    static constexpr const char* runtimeFolderName = "pellacor";

    // The folder for the state document at `document`; nothing when that is
    // not an absolute path.
    static std::optional<std::filesystem::path> folder(const std::filesystem::path& document);
    // The same for the program's own state document (as the environment
    // places it).
    static std::optional<std::filesystem::path> folder();

    // The other folder for the state document at `document`, under the
    // runtime folder `runtime`: "pellacor/instance-" followed by 16 hex
    // digits of the document's path there (its links resolved). Nothing when
    // either is not an absolute path.
    static std::optional<std::filesystem::path> runtimeFolder(const std::filesystem::path& document,
                                                              const std::optional<std::string>& runtime);
    // The same for the program's own state document and $XDG_RUNTIME_DIR.
    static std::optional<std::filesystem::path> runtimeFolder();
    // The value of $XDG_RUNTIME_DIR; nothing when it is unset.
    static std::optional<std::string> runtimeDirectory();

    // Makes the folder (and its parents) when missing, owned by this user and
    // open to nobody else (0700). A folder that cannot be trusted, because
    // another user may have opened it and may hold its lock or anything in it
    // for ever, is moved aside whole, its contents as they are (a folder of
    // this user's closed to others, see moveAside), and a new one made in its
    // place: one that is or was open to others (anything of another user in
    // it, or at the lock's path something the program never leaves there),
    // one of another user, or anything else of theirs. Only a folder that
    // this user's running program listens in is kept, closed again. A link
    // or a file of this user's is refused. Nothing when the folder is fit to use, else why
    // it is not, with its path.
    static std::optional<std::string> prepare(const std::filesystem::path& folder);
    // The same judgement without changing anything, for a process that only
    // asks the program: why it would not send anything there, or nothing
    // (also when the folder is missing, or would be made anew).
    static std::optional<std::string> judge(const std::filesystem::path& folder);

    static std::filesystem::path socketPath(const std::filesystem::path& folder) {
        return folder / socketName;
    }
    static std::filesystem::path lockPath(const std::filesystem::path& folder) { return folder / lockName; }

    // The address to bind or connect to for the socket at `path`. Beside the
    // document, the path may be longer than an address holds; then it goes
    // through the folder, held open while the address lasts
    // ("/proc/self/fd/N/instance.sock").
    class SocketAddress {
    public:
        explicit SocketAddress(const std::filesystem::path& socket);
        ~SocketAddress();
        SocketAddress(const SocketAddress&) = delete;
        SocketAddress& operator=(const SocketAddress&) = delete;

        // False when there is none (the folder could not be opened).
        bool valid() const { return valid_; }
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
        static socklen_t size() { return sizeof(sockaddr_un); }

    private:
        sockaddr_un address_{};
        int folder_ = -1;
        bool valid_ = false;
    };

    // What stands at a path, as a line names it ("ほかの利用者（uid 65534）のフォルダ").
    static std::string described(const struct stat& facts);
    // "… を開けません（No such file or directory）": what failed, and the
    // system's reason (errno, read at the call).
    static std::string failure(const std::string& what);
    // Moves `path`, where the program places its `what` and `found` stands,
    // aside beside it, unchanged: to "NAME.moved-N", the first N free up to
    // 100, else to a name nobody could have guessed (another user may have
    // taken every numbered one while the folder was open). A folder of this
    // user's that goes aside is closed to everyone else (0700): left as it
    // was found, it would keep another user's way into the user's own
    // folders. What is inside stays as it was. Logs what it was and where it
    // went. Where it went; else why it could not.
    static std::variant<std::filesystem::path, std::string>
    moveAside(const std::filesystem::path& path, const std::string& found, std::string_view what);
};

} // namespace pellacor::app
