/*
 * Reads and saves the state document through `core::Store`, and chooses what content runs when the
 * file cannot be used. `load` reads at start and retries a read that gives no verdict a few times.
 * `take` then turns each verdict into content plus an optional `SaveBlock`. While the block is
 * "not yet read", `rereading_` calls `reread` on later turns, which hands the content it reads to
 * `events_.read`. `saveChange` either saves at once (no executor) or marks a save as due, which
 * the holder makes through `saveDueNow`. `persist` writes through the store, keeps `seen_` current
 * from every read and save, and starts or stops `savingAgain_` after a failure depending on
 * whether that failure is passing.
 */
#include "Trayvane/Settings/StateDocumentFile.h"

#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarCore/Support/Uuid.h"

#include <utility>

namespace pellacor::app {

namespace {

// What a save did with a version another program wrote: kept it, removed
// old kept ones, or left it in place for want of room or of a way to keep it.
void logKeeping(const core::Store::Saving& saving, const std::filesystem::path& file) {
    const core::Log log = core::Log::app();
    // One notice for each version found left behind by an interrupted save and moved to where kept
    // versions go.
    for (const auto& recovered : saving.recovered) {
        log.notice(
            "前の保存が途中で終わり、ほかで書き換えられた保存のファイルが {} に置かれたままだったので、{} "
            "に移して残しました",
            recovered.from.string(), recovered.kept.string());
    }
    if (saving.kept) {
        log.notice("保存のファイルがほかで書き換えられていたので、上書きする前のものを {} に残しました",
                   saving.kept->string());
    }
    // One notice for each old kept version removed to stay within `mostKept`.
    for (const auto& removed : saving.removed) {
        log.notice(
            "ほかで書き換えられた保存のファイルは新しい {} 個まで残すので、いちばん古い {} を消しました",
            core::Store::mostKept, removed.string());
    }
    // The two refusals to overwrite are told apart by comparing the result's reason with the
    // store's error names.
    const std::string& reason = saving.result.reason();
    if (reason == core::Store::errorName(core::Store::Error::room)) {
        // The reserve is shown in MiB, so a `keptReserveBytes` of 104857600 reads as 100.
        constexpr std::uint64_t mebibyte = std::uint64_t{1024} * 1024;
        log.error("保存のファイル（{}）がほかで書き換えられていましたが、それを残すとディスクの空きが {} MiB "
                  "を切るので、残さず、上書きもしません",
                  file.string(), core::Store::keptReserveBytes / mebibyte);
    } else if (reason == core::Store::errorName(core::Store::Error::keep)) {
        log.error("保存のファイル（{}）がほかで書き換えられていましたが、それを残せないので、上書きしません",
                  file.string());
    }
}

} // namespace

StateDocumentFile::Loaded StateDocumentFile::load(const core::Store& store) {
    using Kind = core::Store::LoadResult::Kind;
    core::Store::Reading reading = store.read();
    // Any verdict (missing, loaded, newer version, unreadable) goes straight to `take`; only
    // "unavailable" is retried.
    if (reading.result.kind() != Kind::unavailable) {
        return take(store, std::move(reading));
    }
    // No verdict on the file: a signal, or a shortage of a moment, is over
    // by the next attempt.
    const std::string reason = reading.result.reason();
    // `attempt` starts at 1 because the first read already counts; with `immediateReads` of 3, the
    // file is read at most three times in all.
    for (int attempt = 1;
         attempt < RereadPolicy::immediateReads && reading.result.kind() == Kind::unavailable; ++attempt) {
        reading = store.read();
    }
    const core::Log log = core::Log::app();
    if (reading.result.kind() != Kind::unavailable) {
        log.notice("保存のファイル（{}）は一時的な理由で読めませんでした（{}）が、読み直して読めました",
                   store.fileURL().string(), reason);
        return take(store, std::move(reading));
    }
    log.error("保存のファイル（{}）を一時的な理由で読めません（{}"
              "）。ファイルのせいではないので、全部見せる中身で動き、"
              "あとで読み直します（読めるまで保存しません）",
              store.fileURL().string(), reading.result.reason());
    // Runs with everything shown and saving blocked as "not yet read"; the constructor then starts
    // rereading on later turns.
    return {showEverything(), SaveBlock::notYetRead(), std::move(reading.seen)};
}

StateDocumentFile::Loaded StateDocumentFile::take(const core::Store& store, core::Store::Reading reading) {
    const core::Log log = core::Log::app();
    const core::Store::LoadResult& result = reading.result;
    core::Store::Seen& seen = reading.seen;
    // A file of no bytes at all (a save cut short, a placeholder) holds
    // nothing to lose: it is taken as no file, and the first save fills it.
    if (result.kind() == core::Store::LoadResult::Kind::unreadable && seen.bytes && seen.bytes->empty()) {
        log.notice("保存のファイル（{}）は空でした。初めの中身で動き、次の保存で書き込みます",
                   store.fileURL().string());
        return {core::StoredState::initial(), std::nullopt, std::move(seen)};
    }
    switch (result.kind()) {
    case core::Store::LoadResult::Kind::missing:
        log.info("保存がまだありません。初めの中身で動きます");
        return {core::StoredState::initial(), std::nullopt, std::move(seen)};
    case core::Store::LoadResult::Kind::loaded: {
        core::StoredState state = *result.state();
        // A document with no profiles gets a fallback with new items hidden; no block is set, so
        // the next save writes it.
        if (state.profiles.empty()) {
            log.error("保存にプロファイルがありません。初めの中身を足します");
            state.replaceActive(fallbackProfile(core::Section::hidden));
        }
        return {std::move(state), std::nullopt, std::move(seen)};
    }
    case core::Store::LoadResult::Kind::newerVersion:
        log.error("保存のファイル（{}）は新しいバージョン（{}"
                  "）の形です。全部見せる中身で動きます（上書きしません）",
                  store.fileURL().string(), result.version());
        return {showEverything(), SaveBlock::newerVersion(result.version()), std::move(seen)};
    case core::Store::LoadResult::Kind::unreadable:
        log.error("保存のファイル（{}）が読めません（{}）。全部見せる中身で動きます（保存は上書きしません）",
                  store.fileURL().string(), result.reason());
        return {showEverything(), SaveBlock::unreadable(), std::move(seen)};
    case core::Store::LoadResult::Kind::unavailable:
        // Never handed here: no verdict to take.
        break;
    }
    // Reached only for a kind the switch does not return on; it is treated like a document not yet
    // read.
    return {showEverything(), SaveBlock::notYetRead(), std::move(seen)};
}

StateDocumentFile::StateDocumentFile(const core::Store& store, Clock now, concurrency::MainExecutor* executor,
                                     Events events)
    : StateDocumentFile(store, std::move(now), executor, std::move(events), load(store)) {}

StateDocumentFile::StateDocumentFile(const core::Store& store, Clock now, concurrency::MainExecutor* executor,
                                     Events events, Loaded loaded)
    : store_(store), now_(std::move(now)), executor_(executor), events_(std::move(events)),
      startContent_(std::move(loaded.state)), block_(loaded.block), seen_(std::move(loaded.seen)),
      rereading_(executor, [this] { return reread(); }),
      savingAgain_(executor, [this] { return saveAgain(); }) {
    // Rereading runs only for the "not yet read" block; the newer-version and unreadable blocks
    // are never retried.
    if (block_ == SaveBlock::notYetRead()) {
        rereading_.start();
    }
}

bool StateDocumentFile::reread() {
    core::Store::Reading reading = store_.read();
    // Returning false keeps the rereading going; true ends it once a verdict has been taken.
    if (reading.result.kind() == core::Store::LoadResult::Kind::unavailable) {
        // Still no verdict: said once as the reading began, not at every attempt.
        return false;
    }
    core::Log::app().notice("保存のファイル（{}）を読み直せたので、読めたとおりに動きます",
                            store_.fileURL().string());
    Loaded loaded = take(store_, std::move(reading));
    // The new read may still set a block (newer version or unreadable), and saves stay refused if
    // it does.
    block_ = loaded.block;
    seen_ = std::move(loaded.seen);
    // The content goes to the holder; this object keeps only the content it started with.
    if (events_.read) {
        events_.read(std::move(loaded.state));
    }
    return true;
}

void StateDocumentFile::keepUnread() {
    // This acts only while a reread is waiting, so later calls do nothing.
    if (!rereading_.isWaiting()) {
        return;
    }
    // `block_` stays "not yet read", so `persist` refuses every save for the rest of the run.
    rereading_.stop();
    core::Log::app().notice("保存のファイル（{}）を読めないうちに設定が変わったので、その変更を残すため、"
                            "この実行では読み直しません（保存もしません）",
                            store_.fileURL().string());
}

core::Profile StateDocumentFile::fallbackProfile(core::Section newItemSection) {
    // Each call draws a new random id, so no two fallback profiles share one.
    return core::Profile(core::Uuid::random(), core::localized("ふだん"), {}, {}, newItemSection);
}

core::StoredState StateDocumentFile::showEverything() {
    // The shown fallback becomes the document's only profile and its active one.
    core::Profile profile = fallbackProfile(core::Section::shown);
    const core::Uuid id = profile.id();
    return core::StoredState(core::StoredState::currentVersion, {std::move(profile)}, {}, id, std::nullopt);
}

DocumentNotice StateDocumentFile::notice() const {
    return DocumentNotice{
        .block = block_ ? std::optional(block_->kind()) : std::nullopt,
        .saveFailed = lastSaveFailed_,
        .file = store_.fileURL(),
    };
}

bool StateDocumentFile::saveChange(const core::StoredState& state) {
    // Without an executor, each change is written at once; with one, a blocked document refuses it
    // and returns false.
    if (executor_ == nullptr) {
        return persist(state);
    }
    if (block_) {
        return false;
    }
    // The holder makes it on a turn of its choosing (`saveDueNow`).
    saveDue_ = true;
    return true;
}

bool StateDocumentFile::saveDueNow(const core::StoredState& state) {
    if (!saveDue_) {
        return false;
    }
    return persist(state);
}

bool StateDocumentFile::saveAgain() {
    // Returning true ends the retrying: there is nothing due, or saving is blocked.
    if (!saveDue_ || block_) {
        return true;
    }
    // This flag lets `persist` recognise its own retry, so it neither repeats the log nor restarts
    // `savingAgain_`.
    savingAgainNow_ = true;
    if (events_.saveDue) {
        events_.saveDue();
    }
    savingAgainNow_ = false;
    // Still due for a passing reason (or held by the holder): later, less often.
    return !saveDue_ || !lastFailurePassing_;
}

bool StateDocumentFile::persist(const core::StoredState& state) {
    if (block_) {
        return false;
    }
    // Falls back to the system clock when none was given.
    const auto clock = now_ ? now_ : Clock(std::chrono::system_clock::now);
    auto saving = store_.save(state, seen_, clock());
    // `seen_` takes what the save saw even when the save fails, so the next save compares against
    // it.
    seen_ = std::move(saving.seen);
    logKeeping(saving, store_.fileURL());
    const core::Log log = core::Log::app();
    if (saving.result.kind() == core::Store::SaveResult::Kind::failed) {
        // The change stays due: the next change, a try on a later turn or
        // termination saves it.
        saveDue_ = true;
        const bool passing = saving.result.isPassing();
        // A try again that fails as the save before it did says nothing new.
        if (!(savingAgainNow_ && passing && lastFailurePassing_)) {
            log.error("保存できませんでした（{}）", saving.result.reason());
        }
        lastSaveFailed_ = true;
        lastFailurePassing_ = passing;
        if (!passing) {
            // It would only fail again; the next change or termination tries.
            savingAgain_.stop();
        } else if (executor_ != nullptr && !savingAgainNow_ && !savingAgain_.isWaiting()) {
            log.notice(
                "保存のファイル（{}）に一時的な理由で保存できませんでした。ファイルのせいではないので、"
                "あとで保存し直します",
                store_.fileURL().string());
            savingAgain_.start();
        }
        return false;
    }
    // The recovery notice is logged only after an earlier failure.
    if (lastSaveFailed_) {
        log.notice("保存のファイル（{}）に保存し直せました", store_.fileURL().string());
    }
    // Success clears the due save and both failure flags, and ends any retrying.
    saveDue_ = false;
    lastSaveFailed_ = false;
    lastFailurePassing_ = false;
    savingAgain_.stop();
    return true;
}

} // namespace pellacor::app
