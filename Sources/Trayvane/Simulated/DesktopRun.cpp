#include "Trayvane/Simulated/DesktopRun.h"

#include "Concurrency/Qt/QtExecutor.h"
#include "DemoDesktop/DesktopReport.h"
#include "DemoDesktop/DesktopWindow.h"
#include "DemoDesktop/HotKeyRelay.h"
#include "DemoDesktop/KeyCodes.h"
#include "MenuBarCore/Integrations/InstanceRequest.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Trayvane/App/EntryPoint.h"
#include "Trayvane/App/PaintingThreads.h"
#include "Trayvane/App/QtTranslations.h"
#include "Trayvane/App/SignalPipe.h"
#include "Trayvane/App/SignalWatch.h"
#include "Trayvane/App/StylePixmaps.h"
#include "Trayvane/Integrations/InstanceRequests.h"
#include "Trayvane/MainMenu/MainMenuActions.h"
#include "Trayvane/SimulatedEnvironment.h"
#include "Trayvane/Windows/AuxiliaryWindowServices.h"
#include "Trayvane/Windows/KeyboardReturn.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::app {

namespace {

void saveDesktop(const demo::DesktopStateFolder& state, const platform::SimulatedPlatform& platform) {
    if (!state.save(platform)) {
        std::fprintf(stderr, "pellacor: デスクトップの許可とログイン項目を %s に保存できません\n",
                     state.settingsFile().c_str());
    }
}

// This executable again, with the arguments a relaunch starts with.
platform::ProcessLauncher relaunchOf(const LaunchOptions& options) {
    std::vector<const char*> kept;
    kept.reserve(options.kept.size());
    for (const auto& argument : options.kept) {
        kept.push_back(argument.c_str());
    }
    return platform::ProcessLauncher::ownProgram(static_cast<int>(kept.size()), kept.data());
}

// The program's own bundle starts anew as a new process of this executable.
// The grants given meanwhile are kept first, so the new process finds them.
void installProgramStarter(const std::shared_ptr<platform::SimulatedPlatform>& platform,
                           const platform::ProcessLauncher& launcher, const demo::DesktopStateFolder& state,
                           ClaimedInstance& instance) {
    platform->workspaceOpener()->setProgramStarter(
        [&launcher, &state, &instance,
         weak = std::weak_ptr<platform::SimulatedPlatform>(platform)]() -> std::optional<std::int64_t> {
            if (const auto strong = weak.lock()) {
                saveDesktop(state, *strong);
            }
            // The new process becomes the program: this one stops listening,
            // and lets the document go, first.
            instance.release();
            const auto started = launcher.start();
            if (!started.started()) {
                return started.error;
            }
            return std::nullopt;
        });
}

// The window that shows the simulated desktop, and what the desktop relays
// to the program: its hot keys, its appearance, its wish for the next launch.
void setUpDesktopWindow(QApplication& application, demo::DesktopWindow& window, demo::HotKeyRelay& hotKeys,
                        demo::DesktopStateFolder& state) {
    // The desktop around the program is none of the program's windows.
    window.setProperty(MainMenuActions::outsideProgramProperty, true);
    // Where the keyboard goes once the last of the program's windows closes.
    KeyboardReturn::setDesktop(&window);
    window.setWindowTitle(QStringLiteral("Pellacor — demo desktop"));
    QObject::connect(&window, &demo::DesktopWindow::closed, &application, [] { QApplication::quit(); });
    // The program's hot keys work whichever window has the keyboard.
    application.installEventFilter(&hotKeys);
    window.keepSettingsIn(state, [](const std::string& what) {
        std::fprintf(stderr, "pellacor: %sを保存できません\n", what.c_str());
    });
}

// The process's end, as on the real system, ends every restriction it held:
// one still activating when the run loop stopped could not be ended a second
// time. One it never ended at all is a fault of its termination, and said.
void reportEnd(const platform::SimulatedPlatform& platform, const std::function<void()>& report) {
    if (const int left = platform.restrictionService()->holderEnded(); left > 0) {
        std::fprintf(stderr, "pellacor: プログラムは、制限を %d 個かけたまま終わりました\n", left);
    }
    report();
}

// Qt's drawing, set up once the application exists: the painting threads are
// made now, while descriptors are there for their wake-ups.
void setUpPainting() {
    PaintingThreads::keep();
    StylePixmaps::keepNone();
}

// Whoever reaches the program from now on is served; none reach one that
// runs unreachable.
void serveOtherProcesses(const ClaimedInstance& instance, concurrency::MainExecutor& executor,
                         const InstanceRequests& requests) {
    if (instance.server) {
        instance.server->start(executor, requests.handler());
    }
}

// The simulated computer. Its menu bar is a process of its own on the real
// system: a layout table that answers slowly holds up the bar's work, never
// the program's main thread, which drives the desktop's time and its drags.
std::shared_ptr<platform::SimulatedPlatform> makePlatform(const platform::Scenario& scenario) {
    auto made = std::make_shared<platform::SimulatedPlatform>(scenario);
    made->desktop()->workApart();
    return made;
}

} // namespace

int runOnDesktop(int argc, char** argv, const LaunchOptions& options, const platform::Scenario& scenario,
                 demo::DesktopStateFolder& state, ClaimedInstance instance) {
    // Taken before Qt removes its own options from the arguments.
    const auto launcher = relaunchOf(options);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pellacor");
    setUpPainting();
    // Qt's own words (the file dialogs', the standard buttons') in the program's language.
    if (!QtTranslations::useProgramLanguage()) {
        std::fprintf(stderr,
                     "pellacor: Qt の日本語の翻訳が %s にありません（Debian の qt6-translations-l10n）。"
                     "Qt 自身の言葉は英語のままです\n",
                     QtTranslations::folder().c_str());
    }
    concurrency::QtExecutor executor;
    auto platform = makePlatform(scenario);
    // The desktop's notifications are the main thread's, whichever thread changed it.
    AppDelegate::Environment environment = simulatedEnvironment(executor, *platform);
    // Keys the person holds as the program starts are the simulated user's.
    platform->input()->setModifierFlags(
        platform->input()->modifierFlags() |
        demo::KeyCodes::modifierFlags(QGuiApplication::queryKeyboardModifiers()));
    installProgramStarter(platform, launcher, state, instance);
    // Written as they change: a process that is killed keeps them too.
    const auto kept = state.keep(*platform, [file = state.settingsFile()] {
        std::fprintf(stderr, "pellacor: デスクトップの許可とログイン項目を %s に保存できません\n",
                     file.c_str());
    });
    if (!SignalPipe::install({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2})) {
        std::fprintf(stderr, "pellacor: 終了のシグナルを見張れません\n");
        return 1;
    }
    demo::DesktopWindow window(platform);
    demo::HotKeyRelay hotKeys(platform);
    setUpDesktopWindow(application, window, hotKeys, state);
    const auto report = [&platform, &window] {
        const std::string text = demo::DesktopReport::of(*platform, window.view());
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
    QSocketNotifier signalNotifier(SignalPipe::readEnd(), QSocketNotifier::Read);
    AppDelegate* program = nullptr;
    watchSignals(application, signalNotifier, program, report);
    // A real screen smaller than the simulated one (or scaled) shows it scrolling.
    window.showWithinScreen();

    // The other processes' requests reach the delegate once it is made; its
    // URL intake queues them until start-up has ended.
    InstanceRequests requests(
        executor,
        [&program](std::vector<std::string> handed,
                   std::size_t received) -> std::optional<std::vector<core::UrlVerdict>> {
            if (program == nullptr) {
                return std::vector<core::UrlVerdict>(
                    handed.size(), core::UrlVerdict{core::UrlVerdict::Outcome::unavailable, std::nullopt});
            }
            if (received == 0) {
                program->applicationShouldHandleReopen(false);
                return std::nullopt;
            }
            return program->open(std::move(handed), received);
        },
        IntentGate::clockOf(executor));
    serveOtherProcesses(instance, executor, requests);

    environment.place = [&window](core::Point topDown) { return window.view().globalPosition(topDown); };
    // The simulated screen is shown on a real one that may be smaller (or scaled).
    environment.usableArea = AuxiliaryWindowServices::realUsableArea;
    environment.updateTransport.connectTo = options.updateConnectTo;
    const int status = EntryPoint::run(std::move(environment), [&program, &options](AppDelegate* made) {
        program = made;
        if (made != nullptr && !options.urls.empty()) {
            made->open(options.urls);
        }
    });
    // Nobody is served once the program has ended.
    instance.release();
    reportEnd(*platform, report);
    saveDesktop(state, *platform);
    return status;
}

} // namespace pellacor::app
