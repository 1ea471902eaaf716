#include "Trayvane/Settings/SettingsStore.h"

#include "MenuBarCore/Support/Log.h"

#include <utility>

namespace pellacor::app {

SettingsStore::SettingsStore(const core::Store& store, Clock now, concurrency::MainExecutor* executor)
    : file_(store, std::move(now), executor,
            StateDocumentFile::Events{
                .read = [this](core::StoredState state) { takeRead(std::move(state)); },
                // A held save waits for the hold to go (`releaseSave`).
                .saveDue =
                    [this] {
                        if (saveHolds_ == 0) {
                            saveNow();
                        }
                    },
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
    tell(std::move(before), core::EditOrigin::engine);
    observers.notify(Change::read);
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

std::shared_ptr<void> SettingsStore::holdSave() {
    ++saveHolds_;
    return {nullptr, [this, alive = std::weak_ptr<bool>(alive_)](void*) {
                if (alive.lock()) {
                    releaseSave();
                }
            }};
}

void SettingsStore::releaseSave() {
    if (--saveHolds_ > 0 || !file_.isSaveDue() || executor_ == nullptr) {
        return;
    }
    executor_->post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && saveHolds_ == 0) {
            saveNow();
        }
    });
}

bool SettingsStore::updateActive(const core::Profile& profile, core::EditOrigin origin, bool onPage) {
    for (auto& stored : state_.profiles) {
        if (stored.id() == profile.id()) {
            keepChangesUnread(origin);
            core::Profile before = activeProfile();
            stored = profile;
            const bool saved = save();
            tell(std::move(before), origin, onPage);
            return saved;
        }
    }
    core::Log::app().error("保存に無いプロファイルの変更が届きました（足しません）");
    return false;
}

bool SettingsStore::replace(core::StoredState state, std::string_view label, core::EditOrigin origin) {
    keepChangesUnread(origin);
    core::Profile before = activeProfile();
    state_ = std::move(state);
    const bool saved = save();
    core::Log::app().info("プロファイルの{}：{} 個", label, state_.profiles.size());
    tell(std::move(before), origin);
    return saved;
}

bool SettingsStore::apply(const core::ProfileEdit& edit) {
    for (auto& stored : state_.profiles) {
        if (stored.id() == edit.profileID()) {
            core::Profile before = activeProfile();
            if (!edit.applyTo(stored)) {
                return false;
            }
            keepChangesUnread(edit.origin());
            save();
            tell(std::move(before), edit.origin());
            return true;
        }
    }
    // Without a stored profile the engine runs on the fallback, which is
    // changed in memory only: there is nothing to save it in.
    if (state_.profiles.empty() && edit.profileID() == fallback_.id()) {
        core::Profile before = fallback_;
        if (edit.applyTo(fallback_)) {
            tell(std::move(before), edit.origin());
            return true;
        }
        return false;
    }
    core::Log::app().error("保存に無いプロファイルの変更が届きました（足しません）");
    return false;
}

bool SettingsStore::saveNow() {
    if (!file_.isSaveDue()) {
        return false;
    }
    const bool saved = file_.saveDueNow(state_);
    observers.notify(Change::saved);
    return saved;
}

void SettingsStore::tell(core::Profile activeBefore, core::EditOrigin origin, bool onPage) {
    // Decided before anyone is told: an observer may change the document again.
    const bool activeChanged = activeProfile() != activeBefore;
    observers.notify(Change::document);
    if (activeChanged) {
        lastActiveChange_ = {.before = std::move(activeBefore), .origin = origin, .changedOffBar = onPage};
        observers.notify(Change::activeProfile);
    }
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
