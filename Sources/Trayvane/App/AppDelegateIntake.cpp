// The URL intake of the delegate: the URLs the desktop delivers, run through
// the integrations' external control while its entry point is open, queued
// before start-up opens it, and what became of each for whoever handed it over.
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/App/AppDelegate.h"
#include "Trayvane/App/IntegrationsComponent.h"
#include "Trayvane/Integrations/ExternalControl.h"

#include <algorithm>

namespace pellacor::app {

std::vector<core::UrlVerdict> AppDelegate::open(std::vector<std::string> urls) {
    const std::size_t received = urls.size();
    return open(std::move(urls), received);
}

std::vector<core::UrlVerdict> AppDelegate::open(std::vector<std::string> urls, std::size_t received) {
    received = std::max(received, urls.size());
    if (received > urlsPerDelivery) {
        core::Log::app().notice("外から（URL）一度に {} 本届いたので、頭の {} 本だけ動かします", received,
                                urlsPerDelivery);
    }
    if (urls.size() > urlsPerDelivery) {
        urls.resize(urlsPerDelivery);
    }
    std::vector<core::UrlVerdict> verdicts;
    // Open from the end of start-up until termination begins.
    if (integrations_ && integrations_->isEntryPointOpen()) {
        for (const auto& url : urls) {
            verdicts.push_back(integrations_->open(url));
        }
        return verdicts;
    }
    // The queue keeps its oldest: of these, the first that find room.
    const std::size_t room = urlsPerDelivery - std::min(pendingURLs_.size(), urlsPerDelivery);
    if (urls.size() > room) {
        urls.resize(room);
    }
    for (const auto& url : urls) {
        // Once termination has begun, nothing queued runs any more.
        verdicts.push_back(hasLaunched_
                               ? core::UrlVerdict{core::UrlVerdict::Outcome::unavailable, std::nullopt}
                               : ExternalControl::verdictWhileWaiting(url));
    }
    pendingURLs_.insert(pendingURLs_.end(), urls.begin(), urls.end());
    return verdicts;
}

} // namespace pellacor::app
