#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/ProfileEdit.h"
#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Storage/StoredState.h"
#include "MenuBarCore/Support/Observers.h"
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
// file. Three kinds of change come in: the profile editor's edits, made on a
// copy and put in place with `replace`; the sections page's changes of the
// active profile, through `updateActive`; and the engine's own changes of a
// profile, as edits made here on the stored profile (`apply`). Each is in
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
        // was tried): the profiles offered and the warning may read
        // differently now.
        document,
        // The active profile changed: another one is active, or the same one
        // with other content.
        activeProfile,
        // A save made on a turn after the changes it saves was tried: the
        // warning may read differently now.
        saved,
    };

    // Why saving is forbidden for the whole run.
    class SaveBlock {
    public:
        enum class Kind { newerVersion, unreadable };

        static SaveBlock newerVersion(std::int64_t version) { return SaveBlock(Kind::newerVersion, version); }
        static SaveBlock unreadable() { return SaveBlock(Kind::unreadable, 0); }

        Kind kind() const { return kind_; }

        bool operator==(const SaveBlock&) const = default;

    private:
        SaveBlock(Kind kind, std::int64_t version) : kind_(kind), version_(version) {}
        Kind kind_;
        std::int64_t version_;
    };

    // The wall clock, which names a version kept beside the document.
    using Clock = concurrency::WallClock;

    // Loads the document; never saves (what loading adds reaches the file with
    // the first saved edit). With `executor`, saves wait for its next turn.
    explicit SettingsStore(const core::Store& store, Clock now = std::chrono::system_clock::now,
                           concurrency::MainExecutor* executor = nullptr);
    // A save still due is made first.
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
    bool updateActive(const core::Profile& profile);
    // Puts an edited document in place of the one in memory and saves it (a
    // failed save shows as `warning`), logging the change under `label`.
    // True as for `updateActive`.
    bool replace(core::StoredState state, std::string_view label);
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
    // What the sections page says about saving; nothing when all is well.
    std::optional<std::string> warning() const;
    // While saving is blocked, the notice at the top of the control item's
    // menu; nothing otherwise.
    std::optional<std::string> menuNotice() const;
    // While saving is blocked, the line that says where the document the
    // program could not take lies; nothing otherwise.
    std::optional<std::string> documentPlace() const;
    // While saving is blocked, what the rules page says in place of the
    // rules it could not read, with the document's place; nothing otherwise.
    std::optional<std::string> rulesWarning() const;

    // The content used after an unreadable or newer file: one fallback
    // profile whose new items are shown, active, no rules, so nothing is hidden.
    static core::StoredState showEverything();
    // A profile made when the document gives none: a new id, the everyday
    // name, nothing assigned, no order.
    static core::Profile fallbackProfile(core::Section newItemSection);

    // Told after `updateActive`, `replace` and `apply` (not after a refused
    // or empty one), and after a save made on a later turn.
    core::Observers<Change> observers;

private:
    struct Loaded {
        core::StoredState state;
        std::optional<SaveBlock> block;
        core::Store::Seen seen;
    };
    static Loaded load(const core::Store& store);
    SettingsStore(const core::Store& store, Clock now, concurrency::MainExecutor* executor, Loaded loaded);

    // After a change in memory: saves at once without an executor, else
    // makes the save due on the next turn. What `updateActive` answers.
    bool save();
    // The guarded save: false without writing while a block stands, or when
    // the save failed (logged; `warning` then says so until a save succeeds).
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
};

} // namespace pellacor::app
