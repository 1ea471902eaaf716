/*
 * Turns outside requests into coordinator or profile-editor calls. `open` parses a URL and either
 * rejects it or hands the command to `run`. `run` resolves a profile switch by name through the
 * store first, then checks that the coordinator is usable and dispatches. Every path ends in
 * `finish`, which logs one line and returns the outcome. `verdict` and `verdictWhileWaiting` turn
 * outcomes into replies for the sending process. One shared instance is kept in a function-local
 * static, set by `publish` and emptied by `clearShared`.
 */
#include "Trayvane/Integrations/ExternalControl.h"

#include "MenuBarCore/Support/Log.h"

#include <algorithm>

namespace pellacor::app {

using coordinator::PauseReason;
using core::ExternalCommand;

namespace {

// Empty until `publish` is called, and again after `clearShared`.
std::shared_ptr<ExternalControl>& sharedInstance() {
    static std::shared_ptr<ExternalControl> instance;
    return instance;
}

// A pause the user has to end on screen, where the reason is explained.
bool needsUser(const std::optional<PauseReason>& reason) {
    // No pause reason at all never blocks a resume.
    if (!reason) {
        return false;
    }
    switch (reason->kind()) {
    case PauseReason::Kind::optionKeyAtLaunch:
    case PauseReason::Kind::osVersionChanged:
    case PauseReason::Kind::controlRemoved:
        return true;
    case PauseReason::Kind::healthProblems:
    case PauseReason::Kind::manual:
        return false;
    }
    // Reached only by a kind outside the listed cases.
    return false;
}

} // namespace

std::string_view ExternalControl::logWord(Source source) {
    switch (source) {
    case Source::url:
        return "URL";
    case Source::shortcuts:
        return "ショートカット";
    }
    // An empty word for a value outside the enum.
    return {};
}

core::UrlVerdict ExternalControl::verdict(std::string_view url, Outcome outcome) {
    using Verdict = core::UrlVerdict;
    switch (outcome) {
    case Outcome::done:
        return {Verdict::Outcome::done, std::nullopt};
    case Outcome::noProfile:
        return {Verdict::Outcome::noProfile, std::nullopt};
    case Outcome::unavailable:
        return {Verdict::Outcome::unavailable, std::nullopt};
    case Outcome::resumeNeedsUser:
        return {Verdict::Outcome::resumeNeedsUser, std::nullopt};
    // If the second parse unexpectedly yields no rejection, the reply falls back to
    // `unknownCommand`.
    case Outcome::rejected:
        // Parsed again for its reason: pure, and as the grammar said a moment ago.
        return Verdict::refused(
            ExternalCommand::parse(url).rejection().value_or(ExternalCommand::Rejection::unknownCommand));
    }
    // An out-of-range outcome is reported as `unavailable`.
    return {Verdict::Outcome::unavailable, std::nullopt};
}

// An accepted URL is not run here; it only answers that it waits.
core::UrlVerdict ExternalControl::verdictWhileWaiting(std::string_view url) {
    if (const auto rejection = ExternalCommand::parse(url).rejection()) {
        return core::UrlVerdict::refused(*rejection);
    }
    return {core::UrlVerdict::Outcome::waiting, std::nullopt};
}

ExternalControl::ExternalControl(std::shared_ptr<CommandTarget> coordinator,
                                 std::shared_ptr<ProfileEditing> editor, std::shared_ptr<SettingsStore> store)
    : coordinator_(std::move(coordinator)), editor_(std::move(editor)), store_(std::move(store)) {}

std::shared_ptr<ExternalControl> ExternalControl::shared() {
    return sharedInstance();
}

void ExternalControl::publish(std::shared_ptr<ExternalControl> control) {
    sharedInstance() = std::move(control);
}

void ExternalControl::clearShared() {
    sharedInstance().reset();
}

ExternalControl::Outcome ExternalControl::open(std::string_view url) {
    const auto parsed = ExternalCommand::parse(url);
    // A rejection is logged here, with its raw value, because `finish` writes nothing for
    // `rejected`.
    if (const auto rejection = parsed.rejection()) {
        core::Log::app().notice("外から（URL）の命令を受けませんでした（{}）",
                                ExternalCommand::rawValue(*rejection));
        return Outcome::rejected;
    }
    return run(*parsed.command(), Source::url);
}

bool ExternalControl::coordinatorUsable() const {
    return coordinator_ && coordinator_->isAvailable() && !coordinator_->isShutDown();
}

ExternalControl::Outcome ExternalControl::run(const ExternalCommand& command, Source source) {
    const auto kind = command.kind();
    // Handled before `coordinatorUsable`, so an unknown name yields `noProfile` rather than
    // `unavailable`.
    if (command.type() == ExternalCommand::Case::switchProfile) {
        // The name is looked up before anything else is asked, so a name no
        // profile has is reported as such even while shutting down.
        const auto id = store_ ? store_->state().profileID(command.name()) : std::nullopt;
        if (!id) {
            return finish(kind, source, Outcome::noProfile);
        }
        return switchProfile(*id, source);
    }
    if (!coordinatorUsable()) {
        return finish(kind, source, Outcome::unavailable);
    }
    switch (command.type()) {
    case ExternalCommand::Case::reveal:
        // A reveal the state does not allow (paused, say) is the coordinator's
        // to ignore.
        coordinator_->reveal(command.all());
        break;
    case ExternalCommand::Case::collapse:
        coordinator_->collapse();
        break;
    case ExternalCommand::Case::pause:
        coordinator_->pause();
        break;
    case ExternalCommand::Case::resume:
        // Checked before the paused test, so a pause that needs the user is never resumed from
        // outside.
        if (needsUser(coordinator_->pauseReason())) {
            return finish(kind, source, Outcome::resumeNeedsUser);
        }
        // Resuming when not paused is skipped, yet still counts as done.
        if (coordinator_->baseState() == core::MenuBarState::paused) {
            coordinator_->resume();
        }
        break;
    // Never reached, since switches return above; listed so the switch covers every case.
    case ExternalCommand::Case::switchProfile:
        break;
    }
    return finish(kind, source, Outcome::done);
}

ExternalControl::Outcome ExternalControl::switchProfile(const core::Uuid& profileID, Source source) {
    // A command built with an empty name, used only to get the same log word as a named switch.
    const auto kind = ExternalCommand::switchProfile({}).kind();
    // The store is checked too, because the profile list is read from it just below.
    if (!editor_ || !editor_->isAvailable() || !coordinatorUsable() || !store_) {
        return finish(kind, source, Outcome::unavailable);
    }
    const auto& profiles = store_->state().profiles;
    // The id is checked again against the current profiles, because this public method can be
    // called with any id.
    const bool known = std::any_of(profiles.begin(), profiles.end(),
                                   [&](const core::Profile& p) { return p.id() == profileID; });
    if (!known) {
        return finish(kind, source, Outcome::noProfile);
    }
    // As the user's own choice: a rule in force stands overridden. Already
    // active is no change and still done.
    editor_->edit(true, "外からの切り替え",
                  [profileID](core::StoredState& state) { return state.switchProfile(profileID); });
    // Reported as done once the edit is requested, whether or not the profile was already active.
    return finish(kind, source, Outcome::done);
}

ExternalControl::Outcome ExternalControl::finish(std::string_view kind, Source source,
                                                 Outcome outcome) const {
    // Each outcome except `rejected` gets exactly one notice line here.
    const auto log = core::Log::app();
    const auto word = logWord(source);
    switch (outcome) {
    case Outcome::done:
        log.notice("外から（{}）：{}", word, kind);
        break;
    case Outcome::noProfile:
        log.notice("外から（{}）：{}。合うプロファイルがありません（{} 個の中に無い）", word, kind,
                   store_ ? store_->state().profiles.size() : 0);
        break;
    case Outcome::unavailable:
        log.notice("外から（{}）：{}。止める途中なので何もしません", word, kind);
        break;
    case Outcome::resumeNeedsUser:
        log.notice("外から（{}）：{}。画面で確かめるまで止めておく止まり方なので、再開しません", word, kind);
        break;
    case Outcome::rejected:
        break;
    }
    return outcome;
}

} // namespace pellacor::app
