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
#include "Trayvane/Coordinator/ProfileSource.h"
#include "Trayvane/Settings/StateDocumentFile.h"
#include "Trayvane/StatusItem/ProfileChoice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::app {

// The state document's one owner in memory: the profiles and rules the
// program runs on, and the only code that changes them. The engine keeps no
// profile of its own: it reads the active one here and sends its changes as
// edits (`coordinator::ProfileSource`). Its file
// (`StateDocumentFile`) reads it at start and saves it behind a guard; the
// store decides from each change's origin (`core::EditOrigin`) whether it may
// still be replaced by a file read on a later turn: a change the person makes
// to the content run on meanwhile is never taken away (the run goes on with
// it, saving nothing), while one the engine makes on its own (taking in what
// it sees on the bar) is made again on the document once read. Three kinds
// of change come in: the profile editor's edits, made on a copy and put in
// place with `replace`; the sections page's changes of the active profile,
// through `updateActive`; and the engine's changes of a profile, as edits
// made here on the stored profile (`edit`). Each is in effect at once, and
// the store then tells its observers what changed, so everything that shows
// or runs on the document follows it from one place: the engine among them,
// told after its own state is updated. Given the main
// executor, the changes of one turn are saved together on the next turn
// (`saveNow` makes that save at once, as termination does); without one,
// each as it is made. Main thread.
class SettingsStore final : public coordinator::ProfileSource {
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

    using SaveBlock = StateDocumentFile::SaveBlock;
    using Clock = StateDocumentFile::Clock;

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
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The document in memory, the only copy the program edits.
    const core::StoredState& state() const { return state_; }
    const std::optional<SaveBlock>& saveBlock() const { return file_.saveBlock(); }
    bool lastSaveFailed() const { return file_.lastSaveFailed(); }

    // The document's active profile, valid until the next change; a fallback
    // profile (new items hidden, made once) when the document has none.
    const core::Profile& activeProfile() const override;
    // Stores the profile in place of the stored one with its id and saves;
    // refused (and logged) for a profile the document does not hold, which
    // leaves everything as it was. `onPage`: the person changed it where
    // only a write of the layout order puts it on the bar (the sections
    // page). True when the document was saved, or, with an executor, when a
    // save is due (never while saving is blocked).
    bool updateActive(const core::Profile& profile, core::EditOrigin origin, bool onPage = false);
    // Puts an edited document in place of the one in memory and saves it (a
    // failed save shows in `notice`), logging the change under `label`.
    // True as for `updateActive`.
    bool replace(core::StoredState state, std::string_view label, core::EditOrigin origin);
    // Makes the engine's change on the stored profile it names and saves;
    // refused (and logged) for a profile the document does not hold. A
    // change that changes nothing is not saved and not told. True when the
    // document changed.
    bool apply(const core::ProfileEdit& edit);
    // The same for the engine, which does not ask for the answer.
    void edit(const core::ProfileEdit& edit) override { apply(edit); }
    // A due save waits while a hold is kept; see `coordinator::ProfileSource`.
    std::shared_ptr<void> holdSave() override;
    // Makes the save that waits for the next turn at once, then tells
    // `saved`: at termination, before anything that reads the file. False
    // when no save was due, or it failed.
    bool saveNow();
    // A change waits for its save.
    bool isSaveDue() const { return file_.isSaveDue(); }
    // Every stored profile in stored order, named as the menus show it, the
    // active one marked; nothing for a document without profiles.
    std::vector<ProfileChoice> choices() const;
    // What the person is to be told about the document; the views that show
    // it word it.
    DocumentNotice notice() const { return file_.notice(); }

    // Told after `updateActive`, `replace` and `apply` (not after a refused
    // or empty one), after a save made on a later turn, and after the
    // document was read on a later turn.
    core::Observers<Change> observers;
    // How the active profile last changed: what its followers hand the
    // engine with `activeProfile`.
    const coordinator::ProfileChange& lastActiveChange() const { return lastActiveChange_; }

private:
    // The document read on a later turn, in place of the content run on meanwhile.
    void takeRead(core::StoredState state);
    // Before a change: the person's change to the content run on while the
    // document is not read stays, so the document is not read in its place
    // any more; the engine's own is made again on the document once read.
    void keepChangesUnread(core::EditOrigin origin);
    // After a change in memory: what `updateActive` answers.
    bool save() { return file_.saveChange(state_); }
    // Tells the observers of a change, the active profile's when it differs
    // from the one that was active before.
    void tell(core::Profile activeBefore, core::EditOrigin origin, bool onPage = false);
    // The save that came due while held is made on the next turn.
    void releaseSave();

    StateDocumentFile file_;
    // The document in memory, the only copy the program edits.
    core::StoredState state_;
    // The active profile of a document without profiles.
    core::Profile fallback_ = StateDocumentFile::fallbackProfile(core::Section::hidden);
    concurrency::MainExecutor* executor_;
    int saveHolds_ = 0;
    coordinator::ProfileChange lastActiveChange_{.before = fallback_};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace pellacor::app
