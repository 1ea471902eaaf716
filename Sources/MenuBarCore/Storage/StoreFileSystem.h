#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellacor::core {

// The few file operations the store needs, one call per step of a safe
// replace, so that tests can make any single step fail and check that the
// previous document survives. Every operation reports failure as a value.
class StoreFileSystem {
public:
    // A freshly created, still open file that nobody else knows about yet.
    struct TemporaryFile {
        std::filesystem::path path;
        int descriptor = -1;
    };

    // The step at which a replace stopped.
    enum class ReplaceFailure { temporaryFile, write, sync, rename };

    // What tells one version of a file from another without reading it: the
    // file itself (a replace gives the name another one), its size and its
    // last modification (which a write in place moves on).
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    virtual ~StoreFileSystem() = default;

    // Replaces `file` with `bytes` so that a reader, or a crash at any moment,
    // sees the old content or the new one, never a mix: the bytes go to a
    // temporary file in the same folder (so the rename stays on one file
    // system), named `temporaryPrefix` and six random letters or digits, with
    // the mode of the file it replaces; they reach the disk, and only then the
    // temporary replaces the file. When `file` is a symbolic link, the link
    // stays and its target is replaced (the temporary lies in the target's
    // folder); a target that exists and is not a regular file (a device, a
    // FIFO, a folder) is never replaced (`temporaryFile`). On any failure the
    // temporary is removed and the file is untouched. Temporaries of the same prefix that earlier saves
    // left behind (a process killed mid-save) are removed first. Creates no
    // folders. When it succeeds and `written` is given, that is the stamp of
    // the file as this replace made it (taken before the rename, so that a
    // later replace by someone else never passes for this one). When it
    // fails, `errno` is what the system refused the failed step with (0 when
    // the step failed without the system refusing anything); `prepare` too.
    std::optional<ReplaceFailure> replace(const std::filesystem::path& file, std::string_view bytes,
                                          std::string_view temporaryPrefix, Stamp* written = nullptr);

    // The bytes written as `replace` writes them, on the disk, in a
    // temporary beside `target` (a file `saveTarget` answered), not yet in
    // its place; `written` is its stamp.
    struct Prepared {
        std::filesystem::path temporary;
        Stamp written;
    };
    // The first half of `replace`: everything but the rename. On failure the
    // temporary is already removed.
    std::variant<Prepared, ReplaceFailure> prepare(const std::filesystem::path& target,
                                                   std::string_view bytes, std::string_view temporaryPrefix);

    // How an exchange of two names ended.
    enum class Exchange {
        done,        // each name now leads to the file the other one led to
        missing,     // one of them leads to nothing
        unsupported, // the file system cannot exchange in one step
        failed,      // any other refusal
    };
    // How a move to a name that must stay free of other files ended.
    enum class Placing {
        done,  // the file is at its new name, no longer at its old one
        taken, // something is at the new name; nothing moved
        failed,
    };

    // What a read of a whole file gave.
    struct Contents {
        // The whole content; nothing when the file could not be read.
        std::optional<std::string> bytes;
        // Why it could not be read, in the system's words; empty when it was.
        std::string reason;
        // It could not be read for a reason that says nothing about the file
        // (descriptors or memory ran short, a signal came): the same file may
        // well read at the next attempt.
        bool passing = false;
    };

    // False only when nothing is at the path (a dangling link counts as nothing).
    virtual bool fileExists(const std::filesystem::path& file) = 0;
    // The whole content, or why the file cannot be read. Only a regular file
    // of at most `maximumFileBytes` is read (see RegularFileReader); a
    // passing failure is not logged here (whoever reads again says it).
    virtual Contents readFile(const std::filesystem::path& file) = 0;
    // Creates the folder and every missing parent; an existing folder is fine.
    virtual bool createDirectories(const std::filesystem::path& folder) = 0;
    // A new file inside `folder` named `prefix` and six random letters or
    // digits, readable and writable by the user only. While it is open, no
    // `removeStaleTemporaries` (of this process or another) removes it.
    virtual std::optional<TemporaryFile> createTemporary(const std::filesystem::path& folder,
                                                         std::string_view prefix) = 0;
    // The file a save of `file` replaces: `file` itself, or the final target
    // when it is a symbolic link (also a target that does not exist yet);
    // nothing when that target exists and is not a regular file, or the
    // links cannot be followed.
    virtual std::optional<std::filesystem::path> saveTarget(const std::filesystem::path& file) = 0;
    // Gives the open file the permission bits of the regular file `file`, so
    // that replacing it never widens who may read or write it; with no such
    // file the temporary keeps its own 0600.
    virtual bool copyMode(int descriptor, const std::filesystem::path& file) = 0;
    // Removes the regular files in `folder` named as `createTemporary` names
    // them with this prefix that no open temporary holds: leftovers of saves
    // whose process died. Best effort.
    virtual void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix) = 0;
    // Writes every byte (retrying short writes).
    virtual bool write(int descriptor, std::string_view bytes) = 0;
    // Forces the written bytes to the disk.
    virtual bool sync(int descriptor) = 0;
    virtual bool close(int descriptor) = 0;
    // Replaces `to` with `from` in one step.
    virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removes a file; a missing file is not reported.
    virtual void remove(const std::filesystem::path& file) = 0;
    // The stamp of what is at `file`, a link followed; nothing when nothing
    // is there or it cannot be looked at.
    virtual std::optional<Stamp> stamp(const std::filesystem::path& file) = 0;
    // The stamp of an open file.
    virtual std::optional<Stamp> stamp(int descriptor) = 0;
    // Gives the regular file `existing` the second name `name` (a hard link:
    // the same file, whatever later happens to the first name). False when
    // `name` exists or the file system has no such links.
    virtual bool link(const std::filesystem::path& existing, const std::filesystem::path& name) = 0;
    // A new file at `name`, which must not exist yet, holding `bytes`, on the
    // disk, readable and writable by the user only. False, with nothing left
    // at `name` by this call, when any step fails.
    virtual bool writeNew(const std::filesystem::path& name, std::string_view bytes) = 0;
    // Exchanges the files two names lead to, in one step: no one ever finds
    // either name leading to nothing or to the same file as the other.
    virtual Exchange exchange(const std::filesystem::path& first, const std::filesystem::path& second) = 0;
    // Moves the regular file `from` to `to` unless something is at `to`.
    virtual Placing moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // The bytes a program of this user may still write in the folder's file
    // system; nothing when it cannot be told.
    virtual std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder) = 0;
    // The names of the regular files directly in the folder (links not
    // followed), in no particular order; none when it cannot be listed.
    virtual std::vector<std::string> regularFiles(const std::filesystem::path& folder) = 0;
    // Makes a rename inside the folder durable. Best effort: the rename has
    // already happened, so there is nothing left to undo when this fails.
    virtual void syncFolder(const std::filesystem::path& folder) = 0;

    // The largest state document read: far above any real one.
    static constexpr std::size_t maximumFileBytes = std::size_t{32} * 1024 * 1024;

    // The real file system of this machine (POSIX calls).
    static std::shared_ptr<StoreFileSystem> standard();
};

} // namespace pellacor::core
