// The user-switcher stand-in in each of its looks, beside the system's items.
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopView.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/MenuShot.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/StatusItem/UserSwitcherItem.h"

#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// Every running application and every system item allowed: only the system's
// user-switching item leaves the bar, as it does under any restriction.
platform::MenuBarRestriction everyoneAllowed(const platform::SimulatedDesktop& desktop) {
    platform::MenuBarRestriction restriction;
    for (int number = 0; number < 8; ++number) {
        restriction.allowedSystemItems.insert(number);
    }
    for (const auto& app : desktop.runningApplications()) {
        if (app.bundleIdentifier) {
            restriction.allowedBundleIdentifiers.insert(*app.bundleIdentifier);
        }
    }
    return restriction;
}

// The user-switcher stand-in in one look on a collapsed bar, beside the
// system's items where the real one sat, its fallback menu open when asked:
// the right-hand part of the desktop.
struct StandInState {
    const char* name;
    app::UserSwitcherLook look;
    bool dark;
    bool menuOpen;
};

QImage renderStandIn(const StandInState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    QTemporaryDir home;
    platform::Scenario scenario = platform::Scenario::defaultScenario();
    scenario.home.folder = home.path().toStdString();
    auto platform = std::make_shared<platform::SimulatedPlatform>(scenario);
    platform->desktop()->setRestriction(everyoneAllowed(*platform->desktop()));
    demo::DesktopView view(platform);
    view.setDarkAppearance(shot.dark);
    app::ControlItem control(platform->statusBar(), platform->input(), [](QMenu&, const core::Rect&) {});
    control.show(core::MenuBarState::collapsed, std::nullopt);
    MenuShot menu;
    const app::UserSwitcherItem::Defaults defaults{
        platform->preferencesDomain(),
        platform::SimulatedStatusBar::domainFile(scenario.home.folder, std::string(core::bundleIdentifier))
            .string()};
    app::UserSwitcherItem standIn(
        defaults, [&shot] { return shot.look; },
        // Where the real item sat: right of every application's item.
        [] { return std::optional<double>(-1); }, platform->statusBar(), platform->userAccount(),
        menu.runner(view, *platform));
    standIn.userSwitchAvailable = true;
    standIn.setShown(true);
    if (shot.menuOpen) {
        standIn.showFallbackMenu();
    }
    return menu.rightHandPart(view, 300);
}

} // namespace

int saveStandIns(const QString& folder) {
    using app::UserSwitcherLook;
    const std::vector<StandInState> standIns{
        {"stand-in-full-name-light", UserSwitcherLook::fullName, false, false},
        {"stand-in-account-name-light", UserSwitcherLook::accountName, false, false},
        {"stand-in-icon-light", UserSwitcherLook::icon, false, false},
        {"stand-in-icon-dark", UserSwitcherLook::icon, true, false},
        {"stand-in-fallback-menu-light", UserSwitcherLook::fullName, false, true},
    };
    return saveEach(standIns, folder, renderStandIn);
}

} // namespace pellacor::screenshots
