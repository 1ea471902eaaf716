#include "Trayvane/App/ProgramEnvironment.h"

#include "Trayvane/App/ApplicationPanel.h"
#include "Trayvane/App/DesktopUrlOpener.h"
#include "Trayvane/App/FileDialogFolders.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>
#include <utility>

namespace pellacor::app {

namespace {

QPoint identityPlace(core::Point point) {
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
}

} // namespace

ProgramEnvironment ProgramEnvironment::completed(ProgramEnvironment given) {
    if (!given.place) {
        given.place = identityPlace;
    }
    // The panels name the folders as the system does: the one holding the
    // Applications folder is "/", the home folder bears the account's name.
    const auto& platform = given.platform;
    const FileDialogFolders folders{
        .root = given.applicationsFolder.parent_path(),
        .home = platform.fileManager ? platform.fileManager->homeDirectory() : std::filesystem::path(),
        .homeName = platform.userAccount ? platform.userAccount->userName() : std::string(),
    };
    if (!given.layoutFolderPanel) {
        given.layoutFolderPanel = LayoutFolderPanel::fileDialog(platform.fileManager, folders);
    }
    if (!given.applicationPanel) {
        given.applicationPanel = ApplicationPanel::fileDialog(folders);
    }
    if (!given.sleep) {
        given.sleep = concurrency::defaultSleep();
    }
    if (!given.openURL) {
        given.openURL = DesktopUrlOpener::desktop(given.executor, given.sleep);
    }
    if (!given.copyText) {
        given.copyText = [](const std::string& text) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        };
    }
    return given;
}

} // namespace pellacor::app
