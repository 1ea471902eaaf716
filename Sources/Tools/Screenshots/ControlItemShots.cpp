// The program's control item and its menu over the right-hand part of the desktop.
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopView.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/HelpShots.h"
#include "Tools/Screenshots/MenuShot.h"
#include "Tools/Screenshots/Names.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/SettingsWindowScene.h"
#include "Trayvane/Coordinator/PauseReason.h"
#include "Trayvane/Settings/SettingsStore.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/StatusItem/DocumentMenuNotice.h"

#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The program's control item in a state, in the light or the dark appearance,
// its menu open when asked: the right-hand part of the desktop where it stands.
struct ControlState {
    const char* name;
    core::MenuBarState state;
    std::optional<coordinator::PauseReason> reason;
    bool dark;
    bool menuOpen;
};

QImage renderControlWith(const ControlState& shot, const std::vector<app::ProfileChoice>& profiles,
                         bool withProfiles) {
    demo::DesktopAppearance::apply(shot.dark);
    auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);
    view.setDarkAppearance(shot.dark);
    MenuShot menu;
    menu.withProfiles = withProfiles;
    app::ControlItem item(platform->statusBar(), platform->input(), menu.runner(view, *platform));
    item.userSwitchAvailable = true;
    // Every entry handled, as in the finished program: an entry nobody handles shows greyed.
    app::ControlItem::Actions actions{
        .onToggle = [](bool) {},
        .onOpenHelp = [](std::optional<app::HelpTopic>) {},
        .profileChoices = [profiles] { return profiles; },
        .onSwitchProfile = [](core::Uuid) {},
    };
    if (withProfiles) {
        // Chosen by a rule: the entry's title is at its longest.
        actions.profileIsAutomatic = [] { return true; };
    }
    for (auto* callback : {&actions.onPause, &actions.onResume, &actions.onOpenSettings,
                           &actions.onOpenPermissionGuide, &actions.onOpenAbout, &actions.onSendFeedback,
                           &actions.onCheckForUpdate, &actions.onSwitchUser, &actions.onManageProfiles}) {
        *callback = [] {};
    }
    item.connect(std::move(actions));
    item.show(shot.state, shot.reason);
    if (shot.menuOpen) {
        item.buttonPressed(
            platform::StatusItem::ClickEvent{platform::StatusItem::ClickEvent::Kind::rightMouseUp, 0});
    }
    // A menu with its profiles open beside it reaches further left.
    return menu.rightHandPart(view, 460, withProfiles ? 1100 : 720);
}

QImage renderControl(const ControlState& shot) {
    return renderControlWith(
        shot, {{core::Uuid::random(), "仕事", true}, {core::Uuid::random(), "家", false}}, false);
}

} // namespace

// The control item's menu with its profiles open, the active one named with
// the longest name allowed, chosen by a rule, light and dark.
int saveControlMenusWithLongProfileName(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        const char* name =
            dark ? "control-menu-long-profile-name-dark" : "control-menu-long-profile-name-light";
        const ControlState shot{name, core::MenuBarState::collapsed, std::nullopt, dark, true};
        const QImage image = renderControlWith(
            shot, {{core::Uuid::random(), longestProfileName, true}, {core::Uuid::random(), "家", false}},
            true);
        failures += save(image, folder, name) ? 0 : 1;
    }
    return failures;
}

int saveControls(const QString& folder) {
    using coordinator::PauseReason;
    using core::MenuBarState;
    const std::vector<ControlState> controls{
        {"control-collapsed-light", MenuBarState::collapsed, std::nullopt, false, false},
        {"control-revealed-light", MenuBarState::revealed, std::nullopt, false, false},
        {"control-paused-light", MenuBarState::paused, PauseReason::manual(), false, false},
        {"control-menu-light", MenuBarState::collapsed, std::nullopt, false, true},
        {"control-collapsed-dark", MenuBarState::collapsed, std::nullopt, true, false},
        {"control-revealed-dark", MenuBarState::revealed, std::nullopt, true, false},
        {"control-paused-dark", MenuBarState::paused, PauseReason::manual(), true, false},
        {"control-menu-dark", MenuBarState::collapsed, std::nullopt, true, true},
        {"control-menu-paused-light", MenuBarState::paused, PauseReason::optionKeyAtLaunch(), false, true},
    };
    return saveEach(controls, folder, renderControl);
}

namespace {

// The control item's menu while the state document could not be read: its
// notice at the top, as the store words it, light and dark.
QImage renderControlMenuOverUnreadDocument(bool dark) {
    demo::DesktopAppearance::apply(dark);
    const QTemporaryDir scratch;
    const app::SettingsStore store{
        core::Store(writeUnreadableDocument(std::filesystem::path(scratch.path().toStdString())))};

    auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);
    view.setDarkAppearance(dark);
    MenuShot menu;
    app::ControlItem item(platform->statusBar(), platform->input(), menu.runner(view, *platform));
    // Every entry handled, as in the finished program.
    app::ControlItem::Actions actions{
        .onToggle = [](bool) {},
        .onOpenHelp = [](std::optional<app::HelpTopic>) {},
        .profileChoices = [choices = store.choices()] { return choices; },
        .onSwitchProfile = [](core::Uuid) {},
        .documentNotice = [notice = app::documentMenuNotice(store.notice())] { return notice; },
    };
    for (auto* callback : {&actions.onPause, &actions.onOpenSettings, &actions.onOpenAbout,
                           &actions.onSendFeedback, &actions.onCheckForUpdate, &actions.onManageProfiles}) {
        *callback = [] {};
    }
    item.connect(std::move(actions));
    item.show(core::MenuBarState::collapsed, std::nullopt);
    item.buttonPressed(
        platform::StatusItem::ClickEvent{platform::StatusItem::ClickEvent::Kind::rightMouseUp, 0});
    return menu.rightHandPart(view, 460);
}

// The control item's menu, revealed beside the notch, over applications the
// bar had no room for: two shown ones kept off and seven revealed ones folded
// behind the chevron.
QImage renderControlMenuWithNotchNames(bool dark) {
    demo::DesktopAppearance::apply(dark);
    auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);
    view.setDarkAppearance(dark);
    MenuShot menu;
    app::ControlItem item(platform->statusBar(), platform->input(), menu.runner(view, *platform));
    app::ControlItem::Actions actions{
        .onToggle = [](bool) {},
        .onOpenHelp = [](std::optional<app::HelpTopic>) {},
        .profileChoices =
            [] {
                return std::vector<app::ProfileChoice>{{core::Uuid::random(), "仕事", true}};
            },
        .onSwitchProfile = [](core::Uuid) {},
        .keptOffForRoom =
            [] {
                return std::vector<std::string>{"Lanternmeter", "Quillow Sync"};
            },
        .foldedWhileRevealed =
            [] {
                return std::vector<std::string>{"Brambleclip", "Driftkey",       "Fernlight", "Orbitab",
                                                "Quartzpen",   "Saffron Tunnel", "Tinderbell"};
            },
    };
    for (auto* callback : {&actions.onPause, &actions.onOpenSettings, &actions.onOpenAbout,
                           &actions.onSendFeedback, &actions.onCheckForUpdate, &actions.onManageProfiles}) {
        *callback = [] {};
    }
    item.connect(std::move(actions));
    item.show(core::MenuBarState::revealed, std::nullopt);
    item.buttonPressed(
        platform::StatusItem::ClickEvent{platform::StatusItem::ClickEvent::Kind::rightMouseUp, 0});
    return menu.rightHandPart(view, 460);
}

} // namespace

// The notices naming the applications the bar had no room for: the names
// that fit, and how many more, light and dark.
int saveControlMenusWithNotchNames(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        const char* name = dark ? "control-menu-notch-names-dark" : "control-menu-notch-names-light";
        failures += save(renderControlMenuWithNotchNames(dark), folder, name) ? 0 : 1;
    }
    return failures;
}

// The menu, and the help its notice opens, at the item that explains it.
int saveControlMenusOverUnreadDocument(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        const char* name =
            dark ? "control-menu-unreadable-document-dark" : "control-menu-unreadable-document-light";
        failures += save(renderControlMenuOverUnreadDocument(dark), folder, name) ? 0 : 1;
        const HelpState help{dark ? "help-not-saved-ja-dark" : "help-not-saved-ja-light", "ja",
                             app::HelpTopic::notSaved, dark};
        failures += save(renderHelp(help), folder, help.name) ? 0 : 1;
    }
    return failures;
}

} // namespace pellacor::screenshots
