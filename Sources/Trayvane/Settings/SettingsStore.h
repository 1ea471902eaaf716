#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/ProfileEdit.h"
#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Storage/StoredState.h"
#include "MenuBarCore/Support/Observers.h"
#include "Trayvane/Common/DocumentNotice.h"
#include "Trayvane/Common/RereadPolicy.h"
#include "Trayvane/StatusItem/ProfileChoice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::app {

// The state document's one owner in memory and its one writer. It loads the
// document once, runs on a safe content when the file is missing, unreadable
// or written by a newer version, and guards every save: a file it could not
// read, or that a newer version wrote, is never overwritten in this run,
// while edits still take effect in memory; a version another program put
// there since the program last read or wrote the file is kept beside it as
// it is replaced (the ten newest such copies stay), or, when it cannot be
// kept, not replaced. An empty file holds nothing to lose and counts as no
// file. A read that fails for a passing reason (descriptors or memory ran
// short, a signal came) is no verdict on the file: it is tried again at once
// a few times, and when it still fails the store runs on the show-everything
// content, saving nothing, and reads again on later turns (given an
// executor), after `firstRereadDelay`, then twice as long each time up to
// `longestRereadDelay`; what it then reads is taken as at start, in place of
// that content, and told. A change the person makes to
// that content first ends the reading again, so that no change of theirs is
// ever taken away: the run goes on with it, saving nothing, and the file
// stays as it is. A change the engine makes on its own (taking in what it
// sees on the bar) does not: it makes it again on the document once read.
// Each change says who made it (`core::EditOrigin`), and only that decides.
// Three kinds of change come in: the profile editor's edits, made on a copy
// and put in place with `replace`; the sections page's changes of the active
// profile, through `updateActive`; and the engine's changes of a profile, as
// edits made here on the stored profile (`apply`). Each is in
// effect at once, and the store then tells its observers what changed, so
// everything that shows or runs on the document follows it from one place.
// Given the main executor, the store saves the changes of one turn of the
// event loop together on the next turn (`saveNow` runs that save at once, as
// termination does); without one it saves each change as it is made. Made
// shared when given an executor. Main thread.
class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
public:
    // What the observers are told, in this order, after every change.
    enum class Change {
        // The document changed in memory (and, without an executor, a save
        // was tried): the profiles offered and the notice may read
        // differently now.
        document,
        // The active profile changed: another one is active, or the same one
        // with other content.
        activeProfile,
        // A save made on a turn after the changes it saves was tried: the
        // notice may read differently now.
        saved,
        // The document that could not be read at start was read on a later
        // turn and taken in place of the content run on meanwhile (told after
        // `document` and `activeProfile`): what shows where the document lies,
        // and its rules, may read differently now.
        read,
    };

    // Why saving is forbidden: for the whole run, or, `notYetRead`, until the
    // document is read.
    class SaveBlock {
    public:
        using Kind = DocumentNotice::Block;

        static SaveBlock newerVersion(std::int64_t version) { return SaveBlock(Kind::newerVersion, version); }
        static SaveBlock unreadable() { return SaveBlock(Kind::unreadable, 0); }
        // The file could not be read for a passing reason; it may read later.
        static SaveBlock notYetRead() { return SaveBlock(Kind::notYetRead, 0); }

        Kind kind() const { return kind_; }

        bool operator==(const SaveBlock&) const = default;

    private:
        SaveBlock(Kind kind, std::int64_t version) : kind_(kind), version_(version) {}
        Kind kind_;
        std::int64_t version_;
    };

    // The wall clock, which names a version kept beside the document.
    using Clock = concurrency::WallClock;

    // Reads at start before a failure for a passing reason is run with, and
    // the waits of the reads on later turns, as for the user defaults.
    static constexpr int immediateReads = RereadPolicy::immediateReads;
    static constexpr concurrency::Duration firstRereadDelay = RereadPolicy::firstDelay;
    static constexpr concurrency::Duration longestRereadDelay = RereadPolicy::longestDelay;

    // Loads the document; never saves (what loading adds reaches the file with
    // the first saved edit). With `executor`, saves wait for its next turn,
    // and a document not yet read is read again on later turns.
    explicit SettingsStore(const core::Store& store, Clock now = std::chrono::system_clock::now,
                           concurrency::MainExecutor* executor = nullptr);
    // A save still due is made first; no read is tried any more.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The document in memory, the only copy the program edits.
    const core::StoredState& state() const { return state_; }
    const std::optional<SaveBlock>& saveBlock() const { return saveBlock_; }
    bool lastSaveFailed() const { return lastSaveFailed_; }

    // The document's active profile; a fresh fallback profile (new items
    // hidden, a new id on every call) when the document has none.
    core::Profile activeProfile() const;
    // Stores the profile in place of the stored one with its id and saves;
    // refused (and logged) for a profile the document does not hold, which
    // leaves everything as it was. True when the document was saved, or,
    // with an executor, when a save is due (never while saving is blocked).
    bool updateActive(const core::Profile& profile, core::EditOrigin origin);
    // Puts an edited document in place of the one in memory and saves it (a
    // failed save shows in `notice`), logging the change under `label`.
    // True as for `updateActive`.
    bool replace(core::StoredState state, std::string_view label, core::EditOrigin origin);
    // Makes the engine's change on the stored profile it names and saves;
    // refused (and logged) for a profile the document does not hold. A
    // change that changes nothing is not saved and not told. True when the
    // document changed.
    bool apply(const core::ProfileEdit& edit);
    // Makes the save that waits for the next turn at once, then tells
    // `saved`: at termination, before anything that reads the file. False
    // when no save was due, or it failed.
    bool saveNow();
    // A change waits for its save.
    bool isSaveDue() const { return saveDue_; }
    // Every stored profile in stored order, named as the menus show it, the
    // active one marked; nothing for a document without profiles.
    std::vector<ProfileChoice> choices() const;
    // What the person is to be told about the document; the views that show
    // it word it.
    DocumentNotice notice() const;

    // The content used after an unreadable or newer file: one fallback
    // profile whose new items are shown, active, no rules, so nothing is hidden.
    static core::StoredState showEverything();
    // A profile made when the document gives none: a new id, the everyday
    // name, nothing assigned, no order.
    static core::Profile fallbackProfile(core::Section newItemSection);

    // Told after `updateActive`, `replace` and `apply` (not after a refused
    // or empty one), after a save made on a later turn, and after the
    // document was read on a later turn.
    core::Observers<Change> observers;

private:
    struct Loaded {
        core::StoredState state;
        std::optional<SaveBlock> block;
        core::Store::Seen seen;
    };
    // The read at start, with its attempts at once.
    static Loaded load(const core::Store& store);
    // What a read that gave a verdict on the file is run with, logged.
    static Loaded take(const core::Store& store, core::Store::Reading reading);
    SettingsStore(const core::Store& store, Clock now, concurrency::MainExecutor* executor, Loaded loaded);

    // The next read of a document not yet read, `delay` from now.
    void scheduleReread(concurrency::Duration delay);
    // Reads it: what it gives in place of the content run on meanwhile, or
    // else another read, after `delay` twice over.
    void reread(concurrency::Duration delay);
    // Before a change to the content run on while the document is not read:
    // the person's change stays, so the document is not read in its place
    // any more; the engine's own is made again on the document once read.
    void keepChangesUnread(core::EditOrigin origin);

    // After a change in memory: saves at once without an executor, else
    // makes the save due on the next turn. What `updateActive` answers.
    bool save();
    // The guarded save: false without writing while a block stands, or when
    // the save failed (logged; `notice` then says so until a save succeeds).
    bool persist();
    // Tells the observers of a change, the active profile's when it differs
    // from the one that was active before.
    void tell(const std::optional<core::Profile>& activeBefore);

    core::Store store_;
    Clock now_;
    concurrency::MainExecutor* executor_;
    core::StoredState state_;
    std::optional<SaveBlock> saveBlock_;
    // The version of the file the program last read or wrote.
    core::Store::Seen seen_;
    bool lastSaveFailed_ = false;
    bool saveDue_ = false;
    // The timer of the next read of a document not yet read, while one is to come.
    std::optional<concurrency::TimerId> reread_;
};

} // namespace pellacor::app
