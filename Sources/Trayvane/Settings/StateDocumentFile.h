#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Storage/StoredState.h"
#include "Trayvane/Common/DocumentNotice.h"
#include "Trayvane/Common/RereadPolicy.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellacor::app {

// The state document's file: read once at start, saved behind a guard when
// its holder says (with an executor; at once without one). A file missing, unreadable or written by a newer
// version gives a safe content to run on; one it could not read, or that a
// newer version wrote, is never overwritten in this run; a version another
// program put there since the program last read or wrote the file is kept
// beside it as it is replaced (the ten newest such copies stay), or, when it
// cannot be kept, not replaced. An empty file holds nothing to lose and
// counts as no file. A read that fails for a passing reason (descriptors or
// memory ran short, a signal came) is no verdict on the file: it is tried
// again at once, and then, saving nothing, on later turns (`Rereading`);
// what such a read gives is handed to the holder in place of the
// show-everything content, unless the holder kept its own changes to that
// content first (`keepUnread`). A save that fails leaves its change due: the
// next change, and termination, save it; one that failed for a passing
// reason (descriptors, memory or disk space ran short, a signal came, the
// device did not answer) is also tried again on later turns, on the same
// rhythm as a read, until it is made or fails for another reason; any other
// failure (the folder cannot be made or written, another program's version
// cannot be kept) is not tried again by itself, since it would only fail
// again. Main thread.
class StateDocumentFile {
public:
    // Why saving is forbidden: for the whole run, or, `notYetRead`, until the
    // file is read.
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

    // What the file tells its holder, given once.
    struct Events {
        // The file not read at start was read on a later turn: the content to
        // run on in place of the one run on meanwhile (`saveBlock` says
        // already what the read found).
        std::function<void(core::StoredState)> read;
        // A save that failed for a passing reason is to be tried again: the
        // holder makes it with `saveDueNow`.
        std::function<void()> saveDue;
    };

    // Reads the file; never writes it. With `executor`, saves wait for the
    // holder, and a file not yet read is read again on later turns.
    StateDocumentFile(const core::Store& store, Clock now, concurrency::MainExecutor* executor,
                      Events events);
    StateDocumentFile(const StateDocumentFile&) = delete;
    StateDocumentFile& operator=(const StateDocumentFile&) = delete;

    // The content read at start, for the holder to take once.
    core::StoredState takeContentAtStart() { return std::move(startContent_); }

    const std::optional<SaveBlock>& saveBlock() const { return block_; }
    bool lastSaveFailed() const { return lastSaveFailed_; }
    // Why nothing is saved, whether the last save failed, and where the file lies.
    DocumentNotice notice() const;

    // A read on a later turn is to come.
    bool isRereading() const { return rereading_.isWaiting(); }
    // The holder changed the content it runs on while the file is not read
    // in a way it keeps: the file is not read in its place any more (so no
    // change is taken away), and nothing is saved.
    void keepUnread();

    // After a change to `state` in memory: saves it at once without an
    // executor; with one, makes a save due, which the holder makes with
    // `saveDueNow` when it decides (the store: on the turn after, the changes
    // of one turn together). True when saved, or when a save is due; never
    // while saving is blocked.
    bool saveChange(const core::StoredState& state);
    // A change waits for its save: not saved yet, or its save failed.
    bool isSaveDue() const { return saveDue_; }
    // Makes the due save of `state` at once: false when none was due, or it
    // failed (the change then stays due).
    bool saveDueNow(const core::StoredState& state);
    // A save that failed for a passing reason is to be tried again on a later turn.
    bool isSavingAgain() const { return savingAgain_.isWaiting(); }

    // The content used after an unreadable or newer file: one fallback
    // profile whose new items are shown, active, no rules, so nothing is hidden.
    static core::StoredState showEverything();
    // A profile made when the document gives none: a new id, the everyday
    // name, nothing assigned, no order.
    static core::Profile fallbackProfile(core::Section newItemSection);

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
    StateDocumentFile(const core::Store& store, Clock now, concurrency::MainExecutor* executor, Events events,
                      Loaded loaded);

    // A read on a later turn: true once it gave a verdict.
    bool reread();
    // The guarded save: false without writing while a block stands, or when
    // the save failed (logged; `notice` then says so until a save succeeds).
    bool persist(const core::StoredState& state);
    // A save tried again on a later turn: true when nothing is left to try
    // (it was made, nothing is due, or it failed for a reason that stays).
    bool saveAgain();

    core::Store store_;
    Clock now_;
    concurrency::MainExecutor* executor_;
    Events events_;
    core::StoredState startContent_;
    std::optional<SaveBlock> block_;
    // The version of the file the program last read or wrote.
    core::Store::Seen seen_;
    bool lastSaveFailed_ = false;
    // The last failed save failed for a passing reason.
    bool lastFailurePassing_ = false;
    bool saveDue_ = false;
    // The save tried again now is one of `savingAgain_`'s: it says nothing
    // of a failure that goes on as before.
    bool savingAgainNow_ = false;
    // Last, so that they go first: no read or save is tried any more.
    Rereading rereading_;
    // The tries again of a save that failed for a passing reason, timed as reads are.
    Rereading savingAgain_;
};

} // namespace pellacor::app
