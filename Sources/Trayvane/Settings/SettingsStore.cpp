#include "Trayvane/Settings/SettingsStore.h"

#include "MenuBarCore/Support/Log.h"

#include <utility>

namespace pellacor::app {

SettingsStore::SettingsStore(const core::Store& store, Clock now, concurrency::MainExecutor* executor)
    : file_(store, std::move(now), executor,
            StateDocumentFile::Events{
                .read = [this](core::StoredState state) { takeRead(std::move(state)); },
                // A save that failed for a passing reason, tried again.
                .saveDue = [this] { saveNow(); },
            }),
      state_(file_.takeContentAtStart()), executor_(executor) {}

SettingsStore::~SettingsStore() {
    // Whoever lets the store go before its save ran (the program ending
    // without termination) still finds the change on disk.
    file_.saveDueNow(state_);
}

void SettingsStore::takeRead(core::StoredState state) {
    core::Profile before = activeProfile();
    state_ = std::move(state);
    // What was read is what the file holds: nothing to save.
    changed(before, {.origin = core::EditOrigin::engine, .saves = false, .read = true});
}

void SettingsStore::keepChangesUnread(core::EditOrigin origin) {
    if (origin == core::EditOrigin::person) {
        file_.keepUnread();
    }
}

const core::Profile& SettingsStore::activeProfile() const {
    const core::Profile* active = state_.activeProfileInPlace();
    return active != nullptr ? *active : fallback_;
}

bool SettingsStore::updateActive(const core::Profile& profile, core::EditOrigin origin, bool onPage) {
    for (auto& stored : state_.profiles) {
        if (stored.id() == profile.id()) {
            keepChangesUnread(origin);
            core::Profile before = activeProfile();
            stored = profile;
            return changed(before, {.origin = origin, .onPage = onPage}).saved;
        }
    }
    core::Log::app().error("保存に無いプロファイルの変更が届きました（足しません）");
    return false;
}

bool SettingsStore::replace(core::StoredState state, std::string_view label, core::EditOrigin origin) {
    keepChangesUnread(origin);
    core::Profile before = activeProfile();
    state_ = std::move(state);
    const Done done = record(before, {.origin = origin});
    core::Log::app().info("プロファイルの{}：{} 個", label, state_.profiles.size());
    if (executor_ == nullptr) {
        endTurn();
    }
    return done.saved;
}

std::optional<coordinator::ProfileChange> SettingsStore::edit(const core::ProfileEdit& edit) {
    const Made made{.origin = edit.origin(), .byEngine = true};
    for (auto& stored : state_.profiles) {
        if (stored.id() == edit.profileID()) {
            core::Profile before = activeProfile();
            if (!edit.applyTo(stored)) {
                return std::nullopt;
            }
            keepChangesUnread(edit.origin());
            return changed(before, made).active;
        }
    }
    // Without a stored profile the engine runs on the fallback, which is
    // changed in memory only: there is nothing to save it in.
    if (state_.profiles.empty() && edit.profileID() == fallback_.id()) {
        core::Profile before = fallback_;
        if (edit.applyTo(fallback_)) {
            return changed(before, {.origin = edit.origin(), .byEngine = true, .saves = false}).active;
        }
        return std::nullopt;
    }
    core::Log::app().error("保存に無いプロファイルの変更が届きました（足しません）");
    return std::nullopt;
}

SettingsStore::Done SettingsStore::record(const core::Profile& before, Made made) {
    Done done;
    if (activeProfile() != before) {
        done.active = coordinator::ProfileChange{.before = before,
                                                 .after = activeProfile(),
                                                 .origin = made.origin,
                                                 .changedOffBar = made.onPage,
                                                 .engineOwn = made.byEngine};
    }
    // Saved at once without an executor; with one, due on the turn after.
    done.saved = made.saves && file_.saveChange(state_);
    const bool first = !pending_;
    if (first) {
        pending_ = News{};
        pendingBefore_ = before;
    }
    pending_->document = true;
    pending_->read = pending_->read || made.read;
    // Over the turn, of the changes of the active profile: the person's when
    // any was theirs, on the page when any was, the engine's own only when
    // every one was.
    if (done.active) {
        auto& active = pending_->activeProfile;
        if (!active) {
            active = coordinator::ProfileChange{.before = *pendingBefore_,
                                                .after = activeProfile(),
                                                .origin = made.origin,
                                                .changedOffBar = made.onPage,
                                                .engineOwn = made.byEngine};
        } else {
            if (made.origin == core::EditOrigin::person) {
                active->origin = core::EditOrigin::person;
            }
            active->changedOffBar = active->changedOffBar || made.onPage;
            active->engineOwn = active->engineOwn && made.byEngine;
        }
    }
    if (first && executor_ != nullptr) {
        executor_->post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                endTurn();
            }
        });
    }
    return done;
}

SettingsStore::Done SettingsStore::changed(const core::Profile& before, Made made) {
    Done done = record(before, made);
    if (executor_ == nullptr) {
        endTurn();
    }
    return done;
}

void SettingsStore::endTurn() {
    if (!pending_) {
        return;
    }
    News news = *std::exchange(pending_, std::nullopt);
    const core::Profile before = *std::exchange(pendingBefore_, std::nullopt);
    // The changes of the turn are saved before anyone hears of them, so what
    // the notice says is about the document with every one of them.
    if (executor_ != nullptr && file_.isSaveDue()) {
        file_.saveDueNow(state_);
        news.saved = true;
    }
    if (!news.activeProfile || activeProfile() == before) {
        news.activeProfile.reset();
    } else {
        news.activeProfile->after = activeProfile();
    }
    tell(news);
}

bool SettingsStore::saveNow() {
    if (!file_.isSaveDue()) {
        return false;
    }
    const bool saved = file_.saveDueNow(state_);
    tell({.document = false, .activeProfile = std::nullopt, .saved = true, .read = false});
    return saved;
}

void SettingsStore::tell(const News& news) {
    observers.notify(news);
}

std::vector<ProfileChoice> SettingsStore::choices() const {
    const auto& profiles = state_.profiles;
    const std::optional<core::Uuid> activeID = state_.activeProfileIDResolved();
    std::vector<ProfileChoice> choices;
    choices.reserve(profiles.size());
    for (const auto& profile : profiles) {
        choices.push_back(
            ProfileChoice{profile.id(), profile.displayName(profiles), profile.id() == activeID});
    }
    return choices;
}

} // namespace pellacor::app
