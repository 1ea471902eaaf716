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
// made here on the stored profile (`edit`, which answers what it did). Each
// is in effect at once. Given the main executor, the store owns when it
// saves and tells: on the turn after the changes of a turn, it saves them
// together, then tells its observers once what they did (`News`), so no
// follower is told from inside the operation that made a change, and
// nothing it saves waits for anything else (`saveNow` makes a due save at
// once, as termination does). Without an executor, each change is saved and
// told as it is made. Main thread.
class SettingsStore final : public coordinator::ProfileSource {
public:
    // What the changes of one turn did, told once when they are all in
    // place and saved.
    struct News {
        // The document changed in memory: the profiles offered and the
        // notice may read differently now.
        bool document = false;
        // How the active profile changed over the turn (another one is
        // active, or the same one with other content); nothing when it is as
        // it was.
        std::optional<coordinator::ProfileChange> activeProfile;
        // A save was tried: the notice may read differently now.
        bool saved = false;
        // The document that could not be read at start was read on a later
        // turn and taken in place of the content run on meanwhile: what
        // shows where the document lies, and its rules, may read differently
        // now.
        bool read = false;
    };

    using SaveBlock = StateDocumentFile::SaveBlock;
    using Clock = StateDocumentFile::Clock;

    // Reads at start before a failure for a passing reason is run with, and
    // the waits of the reads on later turns, as for the user defaults.
    static constexpr int immediateReads = RereadPolicy::immediateReads;
    static constexpr concurrency::Duration firstRereadDelay = RereadPolicy::firstDelay;
    static constexpr concurrency::Duration longestRereadDelay = RereadPolicy::longestDelay;

    // Loads the document; never saves (what loading adds reaches the file with
    // the first saved edit). With `executor`, changes are saved and told on
    // the turn after, and a document not yet read is read again on later turns.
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
    // Stores the profile in place of the stored one with its id; refused (and
    // logged) for a profile the document does not hold, which leaves
    // everything as it was. `onPage`: the person changed it where only a
    // write of the layout order puts it on the bar (the sections page). True
    // when the document was saved, or, with an executor, when a save is due
    // (never while saving is blocked).
    bool updateActive(const core::Profile& profile, core::EditOrigin origin, bool onPage = false);
    // Puts an edited document in place of the one in memory (a failed save
    // shows in `notice`), logging the change under `label`. True as for
    // `updateActive`.
    bool replace(core::StoredState state, std::string_view label, core::EditOrigin origin);
    // Makes the engine's change on the stored profile it names; refused (and
    // logged) for a profile the document does not hold. A change that
    // changes nothing is neither saved nor told. What it did to the active
    // profile; its followers other than the engine are told of it with the
    // turn's other changes.
    std::optional<coordinator::ProfileChange> edit(const core::ProfileEdit& edit) override;
    // Makes the save that waits for the turn after at once and tells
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

    // Told once for the changes of a turn (after `updateActive`, `replace`
    // and `edit`, not after a refused or empty one), for a save made on a
    // later turn than its changes, and for the document read on a later turn.
    core::Observers<News> observers;

private:
    // One change of the turn: who made it, and how.
    struct Made {
        core::EditOrigin origin;
        bool onPage = false;
        bool byEngine = false;
        // The document is to be saved with it (not what was read from the
        // file, nor the fallback profile of a document without any).
        bool saves = true;
        // It is the document read on a later turn.
        bool read = false;
    };

    // The document read on a later turn, in place of the content run on meanwhile.
    void takeRead(core::StoredState state);
    // Before a change: the person's change to the content run on while the
    // document is not read stays, so the document is not read in its place
    // any more; the engine's own is made again on the document once read.
    void keepChangesUnread(core::EditOrigin origin);
    // After a change in memory made with the active profile `before` in
    // place: the save is due and the change joins the turn's news, told on
    // the turn after (at once without an executor). What it did to the
    // active profile, and what `updateActive` answers.
    struct Done {
        std::optional<coordinator::ProfileChange> active;
        bool saved = false;
    };
    Done changed(const core::Profile& before, Made made);
    // The same without telling yet, for a caller that logs the change first.
    Done record(const core::Profile& before, Made made);
    // The turn after the changes: their save, then the news.
    void endTurn();
    // Tells the observers `news`, with `saved` when a save was tried.
    void tell(const News& news);

    StateDocumentFile file_;
    // The document in memory, the only copy the program edits.
    core::StoredState state_;
    // The active profile of a document without profiles.
    core::Profile fallback_ = StateDocumentFile::fallbackProfile(core::Section::hidden);
    concurrency::MainExecutor* executor_;
    // The news of the changes not told yet, and the active profile before
    // the first of them; a turn to tell them is posted while there are some.
    std::optional<News> pending_;
    std::optional<core::Profile> pendingBefore_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace pellacor::app
