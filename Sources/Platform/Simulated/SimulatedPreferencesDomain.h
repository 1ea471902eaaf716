#pragma once

#include "Platform/PreferencesDomain.h"
#include "Platform/PreferencesObserving.h"
#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>

namespace pellacor::platform {

// The preferences of the simulated desktop, kept in real property-list files: a
// domain is the absolute path of its file (other names are not supported: they
// read nothing and never synchronise). A read sees the values set and not yet
// stored, then the file.
//
// What a file holds is kept with the file's identity (device, inode, size,
// modification and change times, mode) and used again while the file stays
// the same, whether it read or was refused: every read of every key comes
// here, on the main thread too, so an unchanged file costs one look at its
// identity, not a parse. A read that failed for a passing reason (descriptors
// or memory ran out, a signal came) is no verdict on the file: it is read
// again at the next access. A file that exists but cannot be read is logged as
// an error with its path and the reason, and again whenever it is refused for
// another reason (it became a FIFO, a link to a folder, …), until it reads.
// Files the program has no access to (see SimulatedDesktop::isAccessible)
// read nothing and do not synchronise.
//
// No lock of the domain is held while a file is read or written (or a line
// logged): a file that answers slowly (a stalled disk, a network home) holds
// up the call that reads or writes it, never a call for another file, so the
// program's own preferences read at once on the main thread while the menu
// bar's file waits on another. Writes of one file take turns (see
// SimulatedDesktop::writingTurn), so a synchronise waits only for another
// write of the same file.
//
// Synchronising merges the values set into the file's current contents and
// replaces the file atomically in the binary form, creating its folders; a
// file that cannot be read is never overwritten, and none is written that a
// read would refuse (larger than a read takes). On a file system of
// whole-second times (ext2, FAT) a rewrite of as many bytes within the second
// of a read leaves the identity as it was, so what was kept of such a file
// is merged into only when that second had passed when it was read; else the
// file is read again first. When synchronising fails (the file cannot be read or
// written now, is out of reach, or would grow past the bound) the values stay
// pending, are read back as set, and are stored by the next synchronise that
// succeeds; `pending` says which, and why. Only values that no file could
// hold even on their own (a key with a NUL, a value past the bound) are
// dropped at once, as they would fail every synchronise after. A value set
// again while its synchronise was writing stays pending for the next one.
//
// After every successful synchronise the desktop re-reads its layout table, so
// a layout written through the menu bar's domain shows on the simulated bar.
//
// Observations see what reads see: after each set and each synchronise of a
// domain, every observer of one of its keys whose value now reads differently
// hears of it, and every observer of its pending values when they or their
// reason changed, on the thread that made the change.
class SimulatedPreferencesDomain final : public PreferencesDomain, public PreferencesObserving {
public:
    // How a file is read and parsed: `PropertyListFile::readRetrying` (a read
    // that fails for a passing reason is tried again at the next one),
    // unless a test counts the parses.
    using ReadFile = std::function<PropertyListFile::ReadResult(const std::filesystem::path&)>;
    // How a file's identity is taken: stat(2), unless a test gives the times
    // of another kind of file system.
    using StatFile = std::function<int(const char* path, struct stat* info)>;

    explicit SimulatedPreferencesDomain(std::shared_ptr<SimulatedDesktop> desktop,
                                        ReadFile readFile = &PropertyListFile::readRetrying,
                                        StatFile statFile = {});
    ~SimulatedPreferencesDomain() override;

    std::optional<PropertyListValue> copyValue(const std::string& key, const std::string& domain) override;
    void setValue(const std::string& key, std::optional<PropertyListValue> value,
                  const std::string& domain) override;
    bool synchronize(const std::string& domain) override;
    void discardPending(const std::string& domain) override;
    Pending pending(const std::string& domain) override;
    std::unique_ptr<Observation> observePending(const std::string& domain,
                                                std::function<void()> onChange) override;
    bool isKnown(const std::string& domain) override;

    std::unique_ptr<Observation> observeValue(const std::string& key, const std::string& domain,
                                              Handler onChange) override;

private:
    using Changes = std::map<std::string, std::optional<PropertyListValue>>;
    class ValueObservation;
    struct Observer;

    // What a file is, as far as telling a changed file from the same one goes.
    // Unlike the store's stamp it holds the mode (a file refused for its
    // permissions reads again once they are granted, which changes nothing
    // else) and the change time, which no writer can set back: a copy that
    // keeps the old modification time still counts as a change.
    struct FileVersion {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        std::uint32_t mode = 0;
        bool operator==(const FileVersion&) const = default;
    };
    using Contents = std::shared_ptr<const PropertyListFile::ReadResult>;
    // What one version of a file held: its dictionary, or why it was refused.
    struct Verdict {
        FileVersion version;
        Contents contents;
        // Any change since the read moves the file's identity: its times are
        // finer than seconds, or their second had passed at the read.
        bool settled = false;
    };
    enum class Stored { written, failed, refused };
    struct Outcome {
        Stored stored = Stored::written;
        // Why it was not stored, in words for the person.
        std::string reason;
    };

    // The file's contents, from the file or as kept for this version of it;
    // logs a refused file. Takes mutex_ only around what it keeps.
    Contents read(const std::filesystem::path& file);
    // `refused` when the changes could not be stored in any file. Called with
    // the file's writing turn held and mutex_ not.
    Outcome store(const std::filesystem::path& file, const Changes& changes);
    Pending pendingLocked(const std::string& domain) const;
    void tellObservers(const std::string& domain);

    std::shared_ptr<SimulatedDesktop> desktop_;
    ReadFile readFile_;
    StatFile statFile_;
    std::mutex mutex_; // held for a copy or a store of the maps below, never across file access
    std::map<std::string, Changes> pending_;
    std::map<std::string, std::string> failures_; // by domain: why its pending values were not stored
    std::map<std::string, Verdict> verdicts_;     // by path: what each file held when last read
    std::map<std::string, std::string> refusals_; // by path: the reason last logged, until the file reads
    std::set<std::string> unreadableForNow_;      // by path: a passing failure said, until it ends
    std::mutex observersMutex_;                   // never held while a handler runs or mutex_ is taken
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers_;
    std::uint64_t nextObserver_ = 1;
};

} // namespace pellacor::platform
