#include "Trayvane/Settings/SettingsStore.h"

#include "MenuBarCore/Support/Log.h"

#include <utility>

namespace pellacor::app {

SettingsStore::SettingsStore(const core::Store& store, Clock now, concurrency::MainExecutor* executor)
    : file_(store, std::move(now), executor,
            StateDocumentFile::Events{
                .read = [this](core::StoredState state) { takeRead(std::move(state)); },
                .saveDue = [this] { saveNow(); },
            }),
      state_(file_.takeContentAtStart()) {}

SettingsStore::~SettingsStore() {
    // Whoever lets the store go before its save ran (the program ending
    // without termination) still finds the change on disk.
    file_.saveDueNow(state_);
}

void SettingsStore::takeRead(core::StoredState state) {
    const std::optional<core::Profile> before = state_.activeProfile();
    state_ = std::move(state);
    tell(before);
    observers.notify(Change::read);
}

void SettingsStore::keepChangesUnread(core::EditOrigin origin) {
    if (origin == core::EditOrigin::person) {
        file_.keepUnread();
    }
}

core::Profile SettingsStore::activeProfile() const {
    if (auto active = state_.activeProfile()) {
        return *std::move(active);
    }
    return StateDocumentFile::fallbackProfile(core::Section::hidden);
}

bool SettingsStore::updateActive(const core::Profile& profile, core::EditOrigin origin) {
    for (auto& stored : state_.profiles) {
        if (stored.id() == profile.id()) {
            keepChangesUnread(origin);
            const std::optional<core::Profile> before = state_.activeProfile();
            stored = profile;
            const bool saved = save();
            tell(before);
            return saved;
        }
    }
    core::Log::app().error("保存に無いプロファイルの変更が届きました（足しません）");
    return false;
}

bool SettingsStore::replace(core::StoredState state, std::string_view label, core::EditOrigin origin) {
    keepChangesUnread(origin);
    const std::optional<core::Profile> before = state_.activeProfile();
    state_ = std::move(state);
    const bool saved = save();
    core::Log::app().info("プロファイルの{}：{} 個", label, state_.profiles.size());
    tell(before);
    return saved;
}

bool SettingsStore::apply(const core::ProfileEdit& edit) {
    for (auto& stored : state_.profiles) {
        if (stored.id() == edit.profileID()) {
            const std::optional<core::Profile> before = state_.activeProfile();
            if (!edit.applyTo(stored)) {
                return false;
            }
            keepChangesUnread(edit.origin());
            save();
            tell(before);
            return true;
        }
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

void SettingsStore::tell(const std::optional<core::Profile>& activeBefore) {
    // Decided before anyone is told: an observer may change the document again.
    const bool activeChanged = state_.activeProfile() != activeBefore;
    observers.notify(Change::document);
    if (activeChanged) {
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
