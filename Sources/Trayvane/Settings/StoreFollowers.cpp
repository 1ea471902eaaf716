#include "Trayvane/Settings/StoreFollowers.h"

#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/SectionsDocumentText.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsStore.h"

namespace pellacor::app {

namespace {

// One turn's news, each follower in its turn.
void followNews(const SettingsStore& store, const SettingsStore::News& news,
                const StoreFollowers& followers) {
    const auto profiles = followers.profiles.lock();
    const auto sections = followers.sections.lock();
    if (profiles && news.document) {
        profiles->setChoices(store.choices());
    }
    if (sections && (news.document || news.saved)) {
        sections->setSaveWarning(sectionsSaveWarning(store.notice()));
    }
    if (const auto& change = news.activeProfile) {
        if (sections && sections->profile() != store.activeProfile()) {
            sections->setProfile(store.activeProfile());
        }
        if (const auto coordinator = followers.coordinator.lock(); coordinator && !change->engineOwn) {
            coordinator->profileChanged(*change);
        }
        // The panels list by section and in the profile's order. The
        // engine's own change that keeps both (taking in a newcomer it has
        // just read, which refreshed them already) lists nothing anew.
        const bool listsAlike =
            change->after.placesAlike(change->before) && change->after.order == change->before.order;
        if (followers.afterActiveProfile && !(change->engineOwn && listsAlike)) {
            followers.afterActiveProfile();
        }
    }
    if (news.read) {
        if (sections) {
            sections->setDocumentPlace(documentPlaceLine(store.notice()));
        }
        if (followers.afterRead) {
            followers.afterRead();
        }
    }
}

} // namespace

core::Subscription StoreFollowers::follow(const std::shared_ptr<SettingsStore>& store) const {
    return store->observers.observe([weakStore = std::weak_ptr<SettingsStore>(store),
                                     followers = *this](const SettingsStore::News& news) {
        if (const auto store = weakStore.lock()) {
            followNews(*store, news, followers);
        }
    });
}

} // namespace pellacor::app
