// The settings' General page in each login state, paused, and with switches not saved.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Model/FeatureSwitch.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Coordinator/PauseReason.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/GeneralSettingsView.h"

#include <QCoreApplication>
#include <QLayout>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The settings' General page in one login state, or paused, at the width the
// settings window gives it and as tall as its content.
struct GeneralPageState {
    const char* name;
    system::LoginItemStatus login;
    bool inApplicationsFolder;
    core::MenuBarState state;
    bool dark;
    // Switches whose last change could not be stored.
    std::vector<core::FeatureSwitch> unsaved = {};
};

QImage renderGeneralPage(const GeneralPageState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    app::GeneralModel model;
    model.setLoginStatus(shot.login);
    model.setInApplicationsFolder(shot.inApplicationsFolder);
    model.setTrusted(true);
    model.setState(shot.state);
    if (shot.state == core::MenuBarState::paused) {
        model.setPauseReason(coordinator::PauseReason::manual());
    }
    model.setSwitch(core::FeatureSwitch::belowBar, true);
    for (const auto which : shot.unsaved) {
        model.markUnsaved(which);
    }
    app::GeneralSettingsView page(model);
    constexpr int width = 640;
    page.resize(width, 400);
    page.show();
    QWidget* content = page.widget();
    content->layout()->activate();
    const int height =
        content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    page.resize(width, height);
    QCoreApplication::processEvents();
    QImage image = page.grab().toImage();
    page.close();
    return image;
}

} // namespace

int saveGeneralPages(const QString& folder) {
    using Login = system::LoginItemStatus;
    using core::MenuBarState;
    const std::vector<core::FeatureSwitch> unsaved{core::FeatureSwitch::userSwitcherStandIn,
                                                   core::FeatureSwitch::notchOverflow};
    const std::vector<GeneralPageState> generalPages{
        {"general-login-enabled-light", Login::enabled, true, MenuBarState::collapsed, false},
        {"general-login-enabled-dark", Login::enabled, true, MenuBarState::collapsed, true},
        {"general-login-approval-light", Login::requiresApproval, true, MenuBarState::collapsed, false},
        {"general-login-approval-dark", Login::requiresApproval, true, MenuBarState::collapsed, true},
        {"general-login-off-outside-light", Login::notRegistered, false, MenuBarState::collapsed, false},
        {"general-login-off-outside-dark", Login::notRegistered, false, MenuBarState::collapsed, true},
        {"general-login-not-found-light", Login::notFound, true, MenuBarState::collapsed, false},
        {"general-login-not-found-dark", Login::notFound, true, MenuBarState::collapsed, true},
        {"general-paused-light", Login::notRegistered, true, MenuBarState::paused, false},
        {"general-paused-dark", Login::notRegistered, true, MenuBarState::paused, true},
        {"general-switches-not-saved-light", Login::enabled, true, MenuBarState::collapsed, false, unsaved},
        {"general-switches-not-saved-dark", Login::enabled, true, MenuBarState::collapsed, true, unsaved},
    };
    return saveEach(generalPages, folder, renderGeneralPage);
}

} // namespace pellacor::screenshots
