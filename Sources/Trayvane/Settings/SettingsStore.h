#pragma once

#include "Concurrency/Time.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Storage/StoredState.h"
#include "MenuBarCore/Support/Observers.h"
#include "Trayvane/StatusItem/ProfileChoice.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::app {

// The state document's one owner in memory. It loads the document once, runs
// on a safe content when the file is missing, unreadable or written by a newer
// version, and guards every save: a file it could not read, or that a newer
// version wrote, is never overwritten in this run, while edits still take
// effect in memory; a version another program put there since the program
// last read or wrote the file is kept beside it as it is replaced (the ten
// newest such copies stay), or, when it cannot be kept, not replaced. An
// empty file holds nothing to lose and counts as no file. Changes of the
// active profile's own sections and order (the sections page's, the
// coordinator's) are saved through `updateActive`; every other edit is made
// by the profile editor on a copy and put in place with `replace`. After
// either the store tells its observers what changed, so everything that
// shows or runs on the document follows it from one place. Main thread.
class SettingsStore {
public:
    // What the observers are told, in this order, after every change.
    enum class Change {
        // The document changed in memory and a save was tried: the profiles
        // offered and the warning may read differently now.
        document,
        // The active profile changed: another one is active, or the same one
        // with other content.
        activeProfile,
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
    // the first saved edit).
    explicit SettingsStore(const core::Store& store, Clock now = std::chrono::system_clock::now);

    // The document in memory, the only copy the program edits.
    const core::StoredState& state() const { return state_; }
    const std::optional<SaveBlock>& saveBlock() const { return saveBlock_; }
    bool lastSaveFailed() const { return lastSaveFailed_; }

    // The document's active profile; a fresh fallback profile (new items
    // hidden, a new id on every call) when the document has none.
    core::Profile activeProfile() const;
    // Stores the profile in place of the stored one with its id and saves;
    // refused (and logged) for a profile the document does not hold, which
    // leaves everything as it was. True only when the document was saved.
    bool updateActive(const core::Profile& profile);
    // Puts an edited document in place of the one in memory and saves it (a
    // failed save shows as `warning`), logging the change under `label`.
    // True only when the document was saved.
    bool replace(core::StoredState state, std::string_view label);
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

    // Told after `updateActive` and `replace` (not after a refused update).
    core::Observers<Change> observers;

private:
    struct Loaded {
        core::StoredState state;
        std::optional<SaveBlock> block;
        core::Store::Seen seen;
    };
    static Loaded load(const core::Store& store);
    SettingsStore(const core::Store& store, Clock now, Loaded loaded);

    // The guarded save: false without writing while a block stands, or when
    // the save failed (logged; `warning` then says so until a save succeeds).
    bool persist();
    // Tells the observers of a change, the active profile's when it differs
    // from the one that was active before.
    void tell(const std::optional<core::Profile>& activeBefore);

    core::Store store_;
    Clock now_;
    core::StoredState state_;
    std::optional<SaveBlock> saveBlock_;
    // The version of the file the program last read or wrote.
    core::Store::Seen seen_;
    bool lastSaveFailed_ = false;
};

} // namespace pellacor::app
