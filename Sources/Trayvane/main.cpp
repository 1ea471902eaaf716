// The program on the demo desktop. This is the one place that knows the
// platform is simulated: it builds the simulated computer (kept between runs
// under $XDG_STATE_HOME/pellacor/desktop) and the window that shows it, and
// hands the program the platform's interfaces through its entry point.
//
//   pellacor [--scenario FILE] [--update-connect-to HOST:PORT:ADDRESS:PORT] [URL…]
//
// One program runs per user. A process started while one runs hands its URLs
// (the desktop's delivery of the program's scheme, "pellacor://reveal") to
// it over the local socket of InstanceServer and ends with what became of
// them (HandOver: 0 when all ran, 1 with the reasons when one did not);
// started with no URL it asks the running one to show itself again.
// Otherwise it becomes that program, and its own URLs run once start-up has
// ended. An unknown option, or a value that is not of its option's form, is
// refused with status 2 before anything else; Qt's own options are Qt's.
//
// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT end the program
// through its normal termination, as closing the desktop's window does. Two
// signals belong to the demo stand-in:
// SIGUSR1 presses the permission guide's relaunch button from outside (the
// program shuts down in termination's order, a new process of the same
// executable with the same arguments starts, then this one ends normally),
// and SIGUSR2 prints what the desktop stands at (see DesktopReport), as it is
// printed once more at exit.
#include "Concurrency/Qt/QtExecutor.h"
#include "DemoDesktop/DesktopReport.h"
#include "DemoDesktop/DesktopStateFolder.h"
#include "DemoDesktop/DesktopWindow.h"
#include "DemoDesktop/HotKeyRelay.h"
#include "DemoDesktop/KeyCodes.h"
#include "MenuBarCore/Integrations/InstanceRequest.h"
#include "MenuBarCore/Integrations/UrlComponents.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "MenuBarSystem/Support/MainQueue.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/ProcessSetUp.h"
#include "Platform/Simulated/Scenario.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Trayvane/App/EntryPoint.h"
#include "Trayvane/App/PaintingThreads.h"
#include "Trayvane/App/PanelsComponent.h"
#include "Trayvane/App/QtTranslations.h"
#include "Trayvane/App/SignalPipe.h"
#include "Trayvane/Integrations/HandOver.h"
#include "Trayvane/Integrations/InstanceAddress.h"
#include "Trayvane/Integrations/InstanceRequests.h"
#include "Trayvane/Integrations/InstanceServer.h"
#include "Trayvane/MainMenu/MainMenuActions.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"
#include "Trayvane/SimulatedEnvironment.h"
#include "Trayvane/Support/UpdateChecker.h"
#include "Trayvane/Support/UpdateTransport.h"
#include "Trayvane/Windows/AuxiliaryWindowServices.h"

#include <QApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using namespace pellacor;

namespace {

constexpr int usageStatus = 2;

constexpr const char* usageLine =
    "使い方: pellacor [--scenario ファイル] [--update-connect-to ホスト:ポート:アドレス:ポート] [URL…]\n";

void printUsage(std::FILE* to) {
    std::fputs(usageLine, to);
    std::fputs("  --scenario ファイル\n"
               "      デモのデスクトップを、組み込みのものの代わりに、このシナリオ（JSON）で始めます\n"
               "  --update-connect-to ホスト:ポート:アドレス:ポート\n"
               "      アップデートの確認が ホスト:ポート に問い合わせるとき、アドレス:ポート につなぎます\n"
               "      （問い合わせる名前と、確かめる証明書の名前は ホスト のままです）\n"
               "  URL\n"
               "      pellacor://reveal?all=1 のような、このプログラムの URL の命令。動いている Pellacor\n"
               "      に渡します。動いていなければ、このプログラムが起動してから動かします\n"
               "動いている Pellacor に渡したときの終了の状態: 0 すべて動いた（起動の途中なら、動くのを\n"
               "待っている）、1 動かなかった URL がある（理由は標準エラーに）か、渡せなかった。\n"
               "2 は使い方の誤りです\n",
               to);
}

int usageError(const std::string& why) {
    std::fprintf(stderr, "pellacor: %s\n", why.c_str());
    std::fputs(usageLine, stderr);
    return usageStatus;
}

// What the command line asks for. `kept` are the arguments a relaunch
// starts with: the same, less the URLs, which ran once.
struct Arguments {
    std::optional<std::string> scenarioFile;
    std::vector<std::string> updateConnectTo;
    std::vector<std::string> urls;
    std::vector<const char*> kept;
};

// Either what a step made, or the status the process ends with at once.
template <typename T> using OrStatus = std::variant<T, int>;

// How many arguments one of Qt's own options spans (Qt reads them from the
// same command line, one dash or two): 1 or 2; 0 when it is none of them.
int qtOptionSpan(std::string_view argument) {
    static constexpr std::string_view withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
        "display",     "geometry",           "name",          "title"};
    static constexpr std::string_view alone[] = {"reverse", "widgetcount", "nograb", "dograb"};
    static constexpr std::string_view attached[] = {"style=", "stylesheet=", "qmljsdebugger="};
    if (!argument.starts_with("-")) {
        return 0;
    }
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const auto is = [argument](std::string_view name) { return argument == name; };
    const auto begins = [argument](std::string_view prefix) { return argument.starts_with(prefix); };
    if (std::ranges::any_of(withValue, is)) {
        return 2;
    }
    return std::ranges::any_of(alone, is) || std::ranges::any_of(attached, begins) ? 1 : 0;
}

// The value of one of the program's options, given as "--name VALUE" or
// "--name=VALUE"; nothing when `argv[i]` is not that option. Moves `i` past it.
std::optional<std::string> optionValue(std::string_view name, int argc, char** argv, int& i,
                                       std::vector<const char*>& kept, bool& missing) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
        kept.push_back(argv[i]);
        return std::string(argument.substr(name.size() + 1));
    }
    if (argument != name) {
        return std::nullopt;
    }
    if (i + 1 >= argc) {
        missing = true;
        return std::nullopt;
    }
    kept.push_back(argv[i]);
    kept.push_back(argv[i + 1]);
    return std::string(argv[++i]);
}

OrStatus<Arguments> readArguments(int argc, char** argv) {
    Arguments arguments;
    arguments.kept.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.starts_with("-") && core::UrlComponents::schemeOf(argument)) {
            arguments.urls.push_back(argument);
            continue;
        }
        bool missing = false;
        if (auto file = optionValue("--scenario", argc, argv, i, arguments.kept, missing)) {
            arguments.scenarioFile = std::move(*file);
        } else if (auto target = optionValue("--update-connect-to", argc, argv, i, arguments.kept, missing)) {
            if (!app::UpdateTransport::isConnectTarget(*target)) {
                return usageError(
                    "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: " + *target);
            }
            arguments.updateConnectTo.push_back(std::move(*target));
        } else if (missing) {
            return usageError(argument + " の後に値がありません");
        } else if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        } else if (const int span = qtOptionSpan(argument); span > 0) {
            if (i + span > argc) {
                return usageError(argument + " の後に値がありません");
            }
            // Qt's own, read by Qt; kept for a relaunch.
            for (int j = 0; j < span; ++j) {
                arguments.kept.push_back(argv[i + j]);
            }
            i += span - 1;
        } else if (argument.starts_with("-")) {
            return usageError("知らないオプションです: " + argument);
        } else {
            return usageError("URL でも、オプションでもありません: " + argument);
        }
    }
    return arguments;
}

// The scenario comes first, so a bad file is refused before anything is made.
OrStatus<platform::Scenario> loadScenario(const std::optional<std::string>& file) {
    if (!file) {
        return platform::Scenario::defaultScenario();
    }
    auto loaded = platform::Scenario::load(*file);
    if (const auto* error = std::get_if<platform::ScenarioError>(&loaded)) {
        std::fprintf(stderr, "pellacor: %s\n", error->message.c_str());
        return usageStatus;
    }
    auto scenario = std::get<platform::Scenario>(std::move(loaded));
    // Without it the program would have no application for its items and
    // could show nothing on the bar.
    if (scenario.addProgramWhenMissing()) {
        std::fprintf(stderr, "pellacor: the scenario has no application %s; it is added, running\n",
                     std::string(core::bundleIdentifier).c_str());
    }
    return scenario;
}

// One program per user: the one that runs already takes the URLs, else this
// process claims the socket and becomes the program.
OrStatus<std::shared_ptr<app::InstanceServer>> claimInstance(const std::vector<std::string>& urls) {
    const auto folder = app::InstanceAddress::folder();
    if (!folder) {
        std::fprintf(stderr,
                     "pellacor: ソケットを置くフォルダがありません（XDG_RUNTIME_DIR、XDG_STATE_HOME、HOME の"
                     "どれも絶対パスではありません）\n");
        return 1;
    }
    if (const auto problem = app::InstanceAddress::prepare(*folder)) {
        std::fprintf(stderr, "pellacor: %s\n", problem->c_str());
        return 1;
    }
    const auto socket = app::InstanceAddress::socketPath(*folder);
    // The program that runs already takes the URLs (see HandOver).
    if (const auto status = app::HandOver::run(socket, urls, false)) {
        return *status;
    }
    app::InstanceServer::Options options;
    options.folder = *folder;
    auto claim = app::InstanceServer::claim(std::move(options));
    if (std::holds_alternative<app::InstanceServer::Taken>(claim)) {
        // Another process is becoming the program right now.
        if (const auto status = app::HandOver::run(socket, urls, true)) {
            return *status;
        }
        std::fprintf(
            stderr, "pellacor: ほかの Pellacor が起動の途中ですが、%lld 秒待ってもつなぎを受けませんでした\n",
            static_cast<long long>(app::HandOver::patience.count()));
        return 1;
    }
    if (const auto* error = std::get_if<std::string>(&claim)) {
        std::fprintf(stderr, "pellacor: %s\n", error->c_str());
        return 1;
    }
    return std::get<std::shared_ptr<app::InstanceServer>>(std::move(claim));
}

void saveDesktop(const demo::DesktopStateFolder& state, const platform::SimulatedPlatform& platform) {
    if (!state.save(platform)) {
        std::fprintf(stderr, "pellacor: cannot save the desktop's grants and login item in %s\n",
                     state.settingsFile().c_str());
    }
}

// The program's own bundle starts anew as a new process of this executable.
// The grants given meanwhile are kept first, so the new process finds them.
void installProgramStarter(const std::shared_ptr<platform::SimulatedPlatform>& platform,
                           const platform::ProcessLauncher& launcher, const demo::DesktopStateFolder& state,
                           std::shared_ptr<app::InstanceServer>& instance) {
    platform->workspaceOpener()->setProgramStarter(
        [&launcher, &state, &instance,
         weak = std::weak_ptr<platform::SimulatedPlatform>(platform)]() -> std::optional<std::int64_t> {
            if (const auto strong = weak.lock()) {
                saveDesktop(state, *strong);
            }
            // The new process becomes the program: this one stops listening first.
            instance.reset();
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
    window.setProperty(app::MainMenuActions::outsideProgramProperty, true);
    window.setWindowTitle(QStringLiteral("Pellacor — demo desktop"));
    QObject::connect(&window, &demo::DesktopWindow::closed, &application, [] { QApplication::quit(); });
    // The program's hot keys work whichever window has the keyboard.
    application.installEventFilter(&hotKeys);
    window.keepSettingsIn(state, [](const std::string& what) {
        std::fprintf(stderr, "pellacor: cannot keep %s\n", what.c_str());
    });
}

// SIGUSR2 prints the report, SIGUSR1 presses the permission guide's relaunch
// button, SIGINT, SIGTERM, SIGHUP and SIGQUIT quit.
void watchSignals(QApplication& application, QSocketNotifier& notifier, app::AppDelegate* const& program,
                  const std::function<void()>& report) {
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, [&program, report] {
        const auto signal = app::SignalPipe::next();
        if (!signal) {
            return;
        }
        if (*signal == SIGUSR2) {
            report();
            return;
        }
        if (*signal == SIGUSR1) {
            // One new instance, however often it is asked for before this one ends.
            if (program != nullptr && program->hasLaunched()) {
                program->panels().permissionGuide().model().relaunch();
            }
            return;
        }
        QApplication::quit();
    });
}

// The process's end, as on the real system, ends every restriction it held:
// one still activating when the run loop stopped could not be ended a second
// time. One it never ended at all is a fault of its termination, and said.
void reportEnd(const platform::SimulatedPlatform& platform, const std::function<void()>& report) {
    if (const int left = platform.restrictionService()->holderEnded(); left > 0) {
        std::fprintf(stderr, "pellacor: the program ended with %d restriction(s) still in force\n", left);
    }
    report();
}

// The program on the simulated desktop, from the application object to the
// end of its event loop; answers the process's status.
int runOnDesktop(int argc, char** argv, const Arguments& arguments, const platform::Scenario& scenario,
                 demo::DesktopStateFolder& state, std::shared_ptr<app::InstanceServer> instance) {
    // Taken before Qt removes its own options from the arguments.
    const auto launcher =
        platform::ProcessLauncher::ownProgram(static_cast<int>(arguments.kept.size()), arguments.kept.data());
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pellacor");
    // Made now, while descriptors are there for their wake-ups.
    app::PaintingThreads::keep();
    // Qt's own words (the file dialogs', the standard buttons') in the program's language.
    if (!app::QtTranslations::useProgramLanguage()) {
        std::fprintf(stderr,
                     "pellacor: Qt's Japanese translations are not in %s (Debian's qt6-translations-l10n); "
                     "Qt's own words stay English\n",
                     app::QtTranslations::folder().c_str());
    }
    concurrency::QtExecutor executor;
    auto platform = std::make_shared<platform::SimulatedPlatform>(scenario);
    // The desktop's notifications are the main thread's, whichever thread changed it.
    app::AppDelegate::Environment environment = app::simulatedEnvironment(executor, *platform);
    // Keys the person holds as the program starts are the simulated user's.
    platform->input()->setModifierFlags(
        platform->input()->modifierFlags() |
        demo::KeyCodes::modifierFlags(QGuiApplication::queryKeyboardModifiers()));
    installProgramStarter(platform, launcher, state, instance);
    // Written as they change: a process that is killed keeps them too.
    const auto kept = state.keep(*platform, [file = state.settingsFile()] {
        std::fprintf(stderr, "pellacor: cannot save the desktop's grants and login item in %s\n",
                     file.c_str());
    });
    if (!app::SignalPipe::install({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2})) {
        std::fprintf(stderr, "pellacor: cannot watch for termination signals\n");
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
    QSocketNotifier signalNotifier(app::SignalPipe::readEnd(), QSocketNotifier::Read);
    app::AppDelegate* program = nullptr;
    watchSignals(application, signalNotifier, program, report);
    // A real screen smaller than the simulated one (or scaled) shows it scrolling.
    window.showWithinScreen();

    // The other processes' requests reach the delegate once it is made; its
    // URL intake queues them until start-up has ended.
    app::InstanceRequests requests(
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
        app::IntentGate::clockOf(executor));
    instance->start(executor, requests.handler());

    environment.place = [&window](core::Point topDown) { return window.view().globalPosition(topDown); };
    // The simulated screen is shown on a real one that may be smaller (or scaled).
    environment.usableArea = app::AuxiliaryWindowServices::realUsableArea;
    environment.updateTransport.connectTo = arguments.updateConnectTo;
    const int status =
        app::EntryPoint::run(std::move(environment), [&program, &arguments](app::AppDelegate* made) {
            program = made;
            if (made != nullptr && !arguments.urls.empty()) {
                made->open(arguments.urls);
            }
        });
    // Nobody is served once the program has ended.
    instance.reset();
    reportEnd(*platform, report);
    saveDesktop(state, *platform);
    return status;
}

// Other processes reach the program, so it can run short of descriptors, and
// its output may go into a pipe that closes (`pellacor 2>&1 | head`): neither
// may end it. Before any thread; the programs it starts get both back.
void setUpProcess() {
    if (const int error = platform::ProcessSetUp::ignoreBrokenPipes(); error != 0) {
        std::fprintf(stderr, "pellacor: SIGPIPE を無視できません（%s）\n", std::strerror(error));
    }
    if (const int error = platform::ProcessSetUp::raiseDescriptorLimit(); error != 0) {
        std::fprintf(stderr, "pellacor: 開けるファイルの数の上限を上げられません（%s）\n",
                     std::strerror(error));
    }
}

} // namespace

// The steps: the process's own set-up, libcurl's, the arguments, the
// instance, the desktop, the program.
int main(int argc, char** argv) {
    setUpProcess();
    // libcurl's process-wide set-up must come before any thread, the update
    // check's queue among them; without it the check asks nothing.
    if (!app::UpdateChecker::setUpNetworking()) {
        std::fprintf(stderr, "pellacor: cannot set up libcurl; the update check will not reach its host\n");
    }
    auto read = readArguments(argc, argv);
    if (const auto* status = std::get_if<int>(&read)) {
        return *status;
    }
    const auto& arguments = std::get<Arguments>(read);
    auto loaded = loadScenario(arguments.scenarioFile);
    if (const auto* status = std::get_if<int>(&loaded)) {
        return *status;
    }
    const auto location = demo::DesktopStateFolder::location();
    if (!location) {
        std::fprintf(stderr, "pellacor: neither XDG_STATE_HOME nor HOME is an absolute path\n");
        return 1;
    }
    auto claimed = claimInstance(arguments.urls);
    if (const auto* status = std::get_if<int>(&claimed)) {
        return *status;
    }
    auto& scenario = std::get<platform::Scenario>(loaded);
    demo::DesktopStateFolder state(*location);
    if (std::string problem; !state.prepare(scenario, &problem)) {
        std::fprintf(stderr, "pellacor: cannot prepare the desktop's state under %s: %s\n", location->c_str(),
                     problem.c_str());
        return 1;
    }
    return runOnDesktop(argc, argv, arguments, scenario, state,
                        std::get<std::shared_ptr<app::InstanceServer>>(std::move(claimed)));
}
