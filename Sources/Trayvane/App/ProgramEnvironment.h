#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/OffMain.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "MenuBarCore/Geometry/Geometry.h"
#include "MenuBarCore/Storage/StoreFileSystem.h"
#include "MenuBarCore/Support/UpdateCheck.h"
#include "MenuBarSystem/Safety/HealthCheck.h"
#include "Platform/PlatformServices.h"
#include "Trayvane/App/LayoutFolderPanel.h"
#include "Trayvane/Common/UrlOpener.h"
#include "Trayvane/Integrations/RuleApps.h"
#include "Trayvane/Support/UpdateTransport.h"

#include <QPoint>
#include <QRect>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellacor::app {

// What the process hands the program: the main executor, the platform's
// interfaces and the facts of the main bundle. Whoever runs the program
// fills it; nothing else in the program learns which platform lies below.
// Every component is made from it.
struct ProgramEnvironment {
    concurrency::MainExecutor* executor = nullptr;
    platform::PlatformServices platform;
    // The identifier the main bundle reports; nothing when it reports none.
    std::optional<std::string> bundleIdentifier;
    // Where the main bundle lies, and the folder that stands for "/Applications".
    std::filesystem::path bundleURL;
    std::filesystem::path applicationsFolder = system::HealthCheck::applicationsFolderPath;
    // Where a point of the screens, top-down (origin at the first screen's
    // top left, y down), lies on the real screen: the program's menus,
    // panels and windows go there. The identity unless given.
    std::function<QPoint(core::Point)> place;
    // The usable area of the real screen that holds a real point, which the
    // program's windows and panels keep within, however large the screens
    // they are placed on are. Unset: the screens are the real ones.
    std::function<std::optional<QRect>(const QPoint&)> usableArea = {};
    // The state document; the default file when empty. The file system it is
    // read and written through; the machine's own unless given.
    std::filesystem::path stateFile;
    std::shared_ptr<core::StoreFileSystem> stateFileSystem;
    // Ends the application through its normal termination; the application's own quit unless given.
    std::function<void()> terminate;

    // Where icons are rendered; unset: the icon store's utility queue.
    concurrency::OffMain iconRuns;
    // The panel that asks for the layout folder; unset: the real file dialog.
    LayoutFolderPanel::Runner layoutFolderPanel;
    // The sleep of the timed waits (the permission guide's grace delay, the
    // rules' quiet time after application events); the runtime's unless given.
    concurrency::Sleep sleep;
    // The open panel that picks an application for a new rule; unset: the real file dialog.
    RuleApps::Panel applicationPanel;
    // Hands a URL (a mail draft, the download page) to the desktop's
    // handler and says whether it opened it. Unset: the desktop's own.
    UrlOpener openURL;
    // Puts plain text on the clipboard in place of what was there; unset: Qt's clipboard.
    std::function<void(const std::string& text)> copyText;
    // How the update check reaches its host; the system's way unless given.
    UpdateTransport updateTransport;
    // The update check's fetch; unset: one request to the update host over `updateTransport`.
    std::function<concurrency::Task<core::UpdateCheck::FetchOutcome>()> updateFetch;

    // `given` with the program's own `place`, sleep, file dialogs, URL
    // handler and clipboard wherever it leaves them unset. The update fetch
    // is completed by the support windows, which own what it holds. How the
    // engine's services are composed is not part of it: the delegate takes
    // that apart (`AppDelegate::create`).
    static ProgramEnvironment completed(ProgramEnvironment given);
};

} // namespace pellacor::app
