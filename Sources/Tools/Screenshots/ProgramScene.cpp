#include "Tools/Screenshots/ProgramScene.h"

#include "MenuBarCore/Support/AppIdentity.h"

#include <map>

namespace pellacor::screenshots {

std::vector<core::ItemSnapshot> runningItems(const platform::SimulatedDesktop& desktop) {
    std::vector<core::ItemSnapshot> items;
    for (const auto& app : desktop.runningApplications()) {
        for (std::size_t i = 0; i < app.statusItems.size() && app.bundleIdentifier; ++i) {
            const auto& item = app.statusItems[i];
            items.emplace_back(*app.bundleIdentifier, app.processIdentifier, item.identifier,
                               item.description, item.title, static_cast<int>(i), std::nullopt);
        }
    }
    return items;
}

core::Profile everydayProfile(bool oneAlwaysHidden) {
    std::map<core::AppKey, core::Section> sections{
        {core::AppKey("com.example.zephyrin"), core::Section::shown},
        {core::AppKey("com.example.lanternmeter"), core::Section::shown}};
    if (oneAlwaysHidden) {
        sections.emplace(core::AppKey("com.example.driftkey"), core::Section::alwaysHidden);
    }
    return core::Profile(core::Uuid::random(), "ふだん", sections, {}, core::Section::hidden);
}

std::shared_ptr<platform::SimulatedPlatform> collapsedDesktop() {
    auto platform = std::make_shared<platform::SimulatedPlatform>();
    platform::MenuBarRestriction collapsed;
    for (int number = 0; number < 8; ++number) {
        collapsed.allowedSystemItems.insert(number);
    }
    collapsed.allowedBundleIdentifiers = {"com.example.zephyrin", "com.example.lanternmeter",
                                          std::string(core::bundleIdentifier)};
    platform->desktop()->setRestriction(collapsed);
    return platform;
}

} // namespace pellacor::screenshots
