#include "Trayvane/Settings/StoreFollowers.h"

#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/SectionsDocumentText.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsStore.h"

namespace pellacor::app {

namespace {

void followDocument(const SettingsStore& store, const StoreFollowers& followers) {
    if (const auto profiles = followers.profiles.lock()) {
        profiles->setChoices(store.choices());
    }
    if (const auto sections = followers.sections.lock()) {
        sections->setSaveWarning(sectionsSaveWarning(store.notice()));
    }
}

void followSave(const SettingsStore& store, const StoreFollowers& followers) {
    if (const auto sections = followers.sections.lock()) {
        sections->setSaveWarning(sectionsSaveWarning(store.notice()));
    }
}

void followActiveProfile(const SettingsStore& store, const StoreFollowers& followers) {
    // Copied: what follows may change the profile again.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const coordinator::ProfileChange change = store.lastActiveChange();
    if (const auto sections = followers.sections.lock();
        sections && sections->profile() != store.activeProfile()) {
        sections->setProfile(store.activeProfile());
    }
    if (const auto coordinator = followers.coordinator.lock()) {
        coordinator->profileChanged(change);
    }
    if (followers.afterActiveProfile) {
        followers.afterActiveProfile();
    }
}

void followRead(const SettingsStore& store, const StoreFollowers& followers) {
    if (const auto sections = followers.sections.lock()) {
        sections->setDocumentPlace(documentPlaceLine(store.notice()));
    }
    if (followers.afterRead) {
        followers.afterRead();
    }
}

} // namespace

core::Subscription StoreFollowers::follow(const std::shared_ptr<SettingsStore>& store) const {
    return store->observers.observe(
        [weakStore = std::weak_ptr<SettingsStore>(store), followers = *this](SettingsStore::Change change) {
            const auto store = weakStore.lock();
            if (!store) {
                return;
            }
            switch (change) {
            case SettingsStore::Change::document:
                followDocument(*store, followers);
                break;
            case SettingsStore::Change::activeProfile:
                followActiveProfile(*store, followers);
                break;
            case SettingsStore::Change::saved:
                followSave(*store, followers);
                break;
            case SettingsStore::Change::read:
                followRead(*store, followers);
                break;
            }
        });
}

} // namespace pellacor::app
