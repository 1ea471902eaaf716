#pragma once

#include "MenuBarCore/Storage/StoreFileSystem.h"
#include "MenuBarCore/Storage/StoredState.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::core {

// Reads and writes the state document. Outcomes are values: it never throws,
// never repairs a file and never migrates one.
class Store {
public:
    class LoadResult {
    public:
        // `unavailable` is no verdict on the file: it could not be read for
        // a passing reason (descriptors or memory ran short, a signal came),
        // and the same file may well read at the next attempt.
        enum class Kind { loaded, unreadable, newerVersion, missing, unavailable };

        static LoadResult loaded(StoredState state) {
            return LoadResult(Kind::loaded, std::move(state), {}, 0);
        }
        static LoadResult unreadable(std::string reason) {
            return LoadResult(Kind::unreadable, std::nullopt, std::move(reason), 0);
        }
        static LoadResult newerVersion(std::int64_t version) {
            return LoadResult(Kind::newerVersion, std::nullopt, {}, version);
        }
        static LoadResult missing() { return LoadResult(Kind::missing, std::nullopt, {}, 0); }
        static LoadResult unavailable(std::string reason) {
            return LoadResult(Kind::unavailable, std::nullopt, std::move(reason), 0);
        }

        Kind kind() const { return kind_; }
        // The document of a `loaded` result.
        const std::optional<StoredState>& state() const { return state_; }
        // Why an `unreadable` file cannot be used, or why an `unavailable`
        // one could not be read now (the system's words); empty otherwise.
        const std::string& reason() const { return reason_; }
        // The version a `newerVersion` file declares; 0 otherwise.
        std::int64_t version() const { return version_; }

        bool operator==(const LoadResult&) const = default;

    private:
        LoadResult(Kind kind, std::optional<StoredState> state, std::string reason, std::int64_t version)
            : kind_(kind), state_(std::move(state)), reason_(std::move(reason)), version_(version) {}
        Kind kind_;
        std::optional<StoredState> state_;
        std::string reason_;
        std::int64_t version_;
    };

    class SaveResult {
    public:
        enum class Kind { failed, saved };

        static SaveResult failed(std::string reason, bool passing = false) {
            return SaveResult(Kind::failed, std::move(reason), passing);
        }
        static SaveResult saved() { return SaveResult(Kind::saved, {}, false); }

        Kind kind() const { return kind_; }
        // The name of the error kind that stopped a `failed` save; empty otherwise.
        const std::string& reason() const { return reason_; }
        // A `failed` save stopped where the system refused a step for a reason
        // that says nothing about the document or its file (see
        // `isPassingError`): the same save may well succeed later. Any other
        // failure stands until something changes.
        bool isPassing() const { return passing_; }

        bool operator==(const SaveResult&) const = default;

    private:
        SaveResult(Kind kind, std::string reason, bool passing)
            : kind_(kind), reason_(std::move(reason)), passing_(passing) {}
        Kind kind_;
        std::string reason_;
        bool passing_;
    };

    // The kinds of failure the store reports; `errorName` gives the name a
    // reason text carries.
    enum class Error {
        read,           // "ReadError": the file exists but could not be read
        encoding,       // "EncodingError": the document holds text that is not UTF-8
        folderCreation, // "FolderCreationError": the containing folder could not be made
        temporaryFile,  // "TemporaryFileError": no temporary file next to the document
        write,          // "WriteError": writing the temporary file failed
        sync,           // "SyncError": the temporary file could not be flushed to the disk
        rename,         // "RenameError": the temporary file could not replace the document
        keep,           // "KeepError": a version written elsewhere could not be kept before the replace
        room,           // "NoRoomError": keeping a version written elsewhere would leave its disk too full
    };
    static std::string errorName(Error error);
    // Whether a step of a save that the system refused with this error
    // number may well succeed later: descriptors (EMFILE, ENFILE), memory
    // (ENOMEM) or room on the disk (ENOSPC, EDQUOT) ran short, a signal came
    // (EINTR), the call would have had to wait (EAGAIN), or the device did not
    // answer (EIO). None of them says anything about the document or its file.
    static bool isPassingError(int error);

    explicit Store(std::filesystem::path fileURL,
                   std::shared_ptr<StoreFileSystem> fileSystem = StoreFileSystem::standard());

    // "Trayvane/state.json" under the user's data folder: $XDG_DATA_HOME when it
    // is set to an absolute path, else ~/.local/share.
    static std::filesystem::path defaultFileURL();
    // The same rule with the two environment values given.
    static std::filesystem::path defaultFileURL(const std::optional<std::string>& xdgDataHome,
                                                const std::optional<std::string>& home);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The version of the file on disk that the program last read or wrote.
    struct Seen {
        // Nothing when there was no file.
        std::optional<StoreFileSystem::Stamp> stamp;
        // Its content; nothing when there was no file or it could not be read.
        std::optional<std::string> bytes;
        bool operator==(const Seen&) const = default;
    };
    // What `load` answers, and the version of the file it answered from.
    struct Reading {
        LoadResult result;
        Seen seen;
    };
    // A version an earlier save left under its exchange name (it was cut
    // short, or could neither keep the version nor put it back), kept now.
    struct Recovered {
        std::filesystem::path from;
        std::filesystem::path kept;
        bool operator==(const Recovered&) const = default;
    };
    // What a save that guards another program's version did.
    struct Saving {
        SaveResult result;
        // Where the version found on disk was kept before it was replaced:
        // a kept version's name, or, when none could be given and the version
        // could not go back in place either, the exchange name it came out
        // under (the next save keeps it from there).
        std::optional<std::filesystem::path> kept;
        // Versions that earlier saves left under exchange names, kept by this one.
        std::vector<Recovered> recovered;
        // Versions earlier saves kept that this one removed, oldest first, so
        // that no more than `mostKept` stay.
        std::vector<std::filesystem::path> removed;
        // The version on disk the program knows of now: the one it wrote, the
        // one it kept, or still the one it was given.
        Seen seen;
    };

    // The most versions kept beside one document; a save that keeps one more
    // removes the oldest.
    static constexpr std::size_t mostKept = 10;
    // The space a kept version must leave free on its disk: a disk nearly
    // full is left to what its owner needs it for.
    static constexpr std::uint64_t keptReserveBytes = std::uint64_t{16} * 1024 * 1024;

    // Reads only; never writes, renames or deletes anything.
    LoadResult load() const;
    Reading read() const;
    // What `load` makes of a document's bytes once they are read.
    static LoadResult decode(std::string_view bytes);
    // Replaces the document as a whole: a reader, or a crash at any moment,
    // sees either the old document or the new one, never a mix.
    SaveResult save(const StoredState& state) const;
    // `save`, except that a document on disk that is not the version `seen`
    // (another program replaced or rewrote it, or made it where there was
    // none, however shortly before the replace) is kept beside it, under its
    // own name followed by "." and `keptSuffix(now)` (and "-2", "-3"… after
    // versions kept in the same second), never over another file. A file
    // holding nothing, or what `seen` holds, needs no keeping.
    //
    // The new document changes places with the old one in one step, so the
    // version that comes out is exactly the one that was replaced, whenever
    // it arrived. Where the file system cannot exchange two files, the
    // version found at a last look is kept and then replaced; one put there
    // between that look and the replace is lost.
    //
    // A version that cannot be kept is never replaced: the save fails with
    // `room` when keeping it would leave less than `keptReserveBytes` free,
    // with `keep` when it fails otherwise, unless the version, once out, can
    // be put back neither: the save is then made, and `kept` says where the
    // version lies. Keeping one removes the oldest kept versions beyond
    // `mostKept`.
    //
    // The new document changes places from a name that records which file
    // it is (the temporary's name, ".exchange-" and its inode number), so a
    // file under such a name that is another file is a version that came
    // out of the document's place: a save cut short before keeping it leaves
    // it there, and the next save keeps it (`recovered`) rather than
    // removing it. One still holding its own save's document is removed.
    Saving save(const StoredState& state, const Seen& seen, std::chrono::system_clock::time_point now) const;
    // "changed-elsewhere-" and the local time, as in "changed-elsewhere-20250601-093005".
    static std::string keptSuffix(const std::tm& local);

private:
    // What is at a path, looked at against the version the program knows.
    struct Look {
        std::optional<StoreFileSystem::Stamp> stamp;
        // Read only when the stamp is not the one known.
        std::optional<std::string> bytes;
        // A version of its own: not the one known. An empty file that is not
        // the one known is one: another program may be writing it in place
        // (truncated, not yet written), and its bytes land wherever the file goes.
        bool foreign = false;
    };
    // Where the versions of one document are kept, and under which names.
    struct Keeping {
        std::filesystem::path target;
        std::string base; // the document's name, "." and the suffix of the moment
    };

    // Where a save stopped: the step, and the error number the system refused
    // it with (0 when the system refused nothing: the store itself stopped).
    struct Failure {
        Error error;
        int code = 0;
    };

    // Encodes `state`, makes its folder and replaces the document; with
    // `guarded`, a version on disk it does not know is kept, and what was
    // kept and written is noted there (see the guarded `save`). Where it
    // stopped, when it did.
    std::optional<Failure> replaceDocument(const StoredState& state, Saving* guarded,
                                           std::chrono::system_clock::time_point now) const;
    std::optional<Failure> replaceGuarded(const std::string& bytes, Saving& saving,
                                          std::chrono::system_clock::time_point now) const;
    // The exchange has happened: the version it replaced lies at the
    // temporary's name. Keeps it, or puts it back when it cannot be kept.
    std::optional<Failure> settleExchanged(const Keeping& keeping, const StoreFileSystem::Prepared& made,
                                           const std::string& bytes, Saving& saving) const;
    // For a file system that cannot exchange: the old look, keep, then rename.
    std::optional<Failure> replaceWithoutExchange(const Keeping& keeping,
                                                  const StoreFileSystem::Prepared& made,
                                                  const std::string& bytes, Saving& saving) const;
    // Keeps the versions earlier saves left under exchange names; removes the
    // exchange names that still hold their own save's document.
    void keepInterruptedExchanges(const Keeping& keeping, Saving& saving) const;
    Look look(const std::filesystem::path& file, const Seen& seen) const;
    // Whether the folder can spare `adding` more bytes and still keep
    // `keptReserveBytes` free; yes when its free space cannot be told.
    bool roomToKeep(const std::filesystem::path& folder, std::uint64_t adding) const;
    // Removes the oldest kept versions beyond `mostKept`, never `newest`.
    void removeOldestKept(const Keeping& keeping, const std::filesystem::path& newest, Saving& saving) const;
    std::filesystem::path fileURL_;
    std::shared_ptr<StoreFileSystem> fileSystem_;
};

std::ostream& operator<<(std::ostream& out, const Store::LoadResult& result);
std::ostream& operator<<(std::ostream& out, const Store::SaveResult& result);

} // namespace pellacor::core
