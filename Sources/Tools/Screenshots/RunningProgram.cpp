#include "Tools/Screenshots/RunningProgram.h"

#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/SyntheticClick.h"
#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Storage/StoredState.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "Platform/Simulated/MenuBarLayout.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Tools/Screenshots/Picture.h"
#include "Trayvane/App/EngineComponent.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Common/UserDefaults.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/SearchPanel.h"
#include "Trayvane/SimulatedEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace pellacor::screenshots {

namespace {

// The state document with `shown` in the shown section and every other
// application of the scenario hidden, and the layout table with each of their
// items right of the control item, in this order from the right.
void startOnAShownSection(platform::Scenario& scenario, const std::filesystem::path& document,
                          const std::vector<std::string>& shown) {
    core::StoredState state = core::StoredState::initial();
    core::Profile& profile = state.profiles.front();
    auto& table = scenario.home.layoutTable;
    table.clear();
    double position = 0;
    for (const auto& app : scenario.applications) {
        const std::string id = app.bundleIdentifier.value_or("");
        if (id.empty() || id.starts_with("com.apple.") || id == core::bundleIdentifier ||
            app.statusItems.empty()) {
            continue;
        }
        const bool isShown = std::find(shown.begin(), shown.end(), id) != shown.end();
        profile.sections[core::AppKey(id)] = isShown ? core::Section::shown : core::Section::hidden;
        for (std::size_t i = 0; isShown && i < app.statusItems.size(); ++i) {
            table[platform::MenuBarLayoutFile::key(
                id, platform::MenuBarLayout::itemName(app.statusItems, i))] = position++;
        }
    }
    table[platform::MenuBarLayoutFile::key(core::bundleIdentifier, "Item-0")] = position + 10;
    std::filesystem::create_directories(document.parent_path());
    core::Store(document).save(state);
}

} // namespace

RunningProgram::RunningProgram(const Launch& launch) {
    const bool belowBar = launch.belowBar;
    const bool shiftAtLaunch = launch.shiftAtLaunch;
    const bool layoutFolderGranted = launch.layoutFolderGranted;
    platform::Scenario scenario = platform::Scenario::defaultScenario();
    scenario.home.menuBarContainerGranted = layoutFolderGranted;
    const std::filesystem::path computer = folder_.path().toStdString();
    scenario.home.folder = computer / "home";
    scenario.root = computer / "disk";
    std::filesystem::create_directories(scenario.home.folder);
    std::filesystem::create_directories(scenario.root / "Applications");
    if (!launch.shownRightOfTheControlItem.empty()) {
        startOnAShownSection(scenario, computer / "data/state.json", launch.shownRightOfTheControlItem);
    }
    platform_ = std::make_shared<platform::SimulatedPlatform>(scenario);
    app::AppDelegate::Environment environment = app::simulatedEnvironment(executor_, *platform_);
    view_ = std::make_unique<demo::DesktopView>(platform_);
    demo::DesktopAppearance::apply(false);
    view_->resize(view_->sizeHint());
    if (belowBar) {
        // As the README tells: the switch is set in the user defaults before launch.
        app::UserDefaults::standard(platform_->preferencesDomain(), *platform_->fileManager())
            .setBool(app::DefaultsKey::featureSwitch(core::FeatureSwitch::belowBar), true);
    }
    environment.stateFile = computer / "data/state.json";
    environment.terminate = [] {};
    // The panels are placed in the view's pixels, so the picture draws them where they stand.
    environment.place = [view = view_.get()](core::Point topDown) {
        return view->viewPoint(topDown).toPoint();
    };
    // The tool renders the program in its own process: the hang watchdog stays stopped.
    auto keepWatchdogStopped = [](concurrency::MainExecutor& executor,
                                  app::CoordinatorComposition::Inputs inputs) {
        inputs.startWatchdog = false;
        return app::CoordinatorComposition::compose(executor, std::move(inputs));
    };
    delegate_ = app::AppDelegate::create(std::move(environment), shiftAtLaunch, keepWatchdogStopped);
    delegate_->applicationDidFinishLaunching();
}

RunningProgram::~RunningProgram() {
    delegate_->applicationWillTerminate();
    waitFor([] { return false; }, std::chrono::milliseconds(100));
    delegate_.reset();
}

bool RunningProgram::collapsed() const {
    if (waitFor(
            [this] {
                return delegate_->engine().coordinator()->effectiveState() == core::MenuBarState::collapsed;
            },
            std::chrono::seconds(20))) {
        return true;
    }
    std::fprintf(stderr, "pellacor-screenshots: the program did not collapse the bar\n");
    return false;
}

void RunningProgram::clickControlItem() {
    if (const auto rect = view_->itemRect("trv-control")) {
        demo::sendClick(*view_, rect->center());
    }
}

void RunningProgram::rightClickControlItem() {
    if (const auto rect = view_->itemRect("trv-control")) {
        demo::sendClick(*view_, rect->center(), Qt::RightButton);
    }
}

std::optional<QRectF> RunningProgram::controlItemRect() const {
    return view_->itemRect("trv-control");
}

void RunningProgram::pressSearchKey() const {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::MetaModifier | Qt::ShiftModifier);
    QApplication::sendEvent(view_.get(), &press);
}

bool RunningProgram::onBar(const std::string& bundleID) const {
    const auto placed = platform_->desktop()->menuBarItems();
    return std::any_of(placed.begin(), placed.end(),
                       [&](const auto& item) { return item.ownerBundleIdentifier == bundleID; });
}

bool RunningProgram::controlItemOnBar() const {
    const auto placed = platform_->desktop()->menuBarItems();
    return std::any_of(placed.begin(), placed.end(),
                       [](const auto& item) { return item.item.identifier == "trv-control"; });
}

bool RunningProgram::menuOpenOf(const std::string& bundleID) const {
    const auto app = platform_->desktop()->runningApplication(bundleID);
    const auto windows = platform_->desktop()->windows();
    return app && std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
               return window.ownerProcessIdentifier == app->processIdentifier &&
                      window.layer == platform::SimulatedDesktop::menuLayer;
           });
}

QImage RunningProgram::picture() const {
    view_->refresh();
    QImage image = view_->grab().toImage();
    QPainter painter(&image);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != view_.get() && window->windowType() != Qt::Desktop &&
            (qobject_cast<app::BelowBarPanel*>(window) != nullptr ||
             qobject_cast<app::SearchPanel*>(window) != nullptr)) {
            painter.drawImage(window->pos(), window->grab().toImage());
        }
    }
    return image;
}

bool revealedBesideTheNotch(RunningProgram& program) {
    program.clickControlItem();
    const auto& coordinator = *program.delegate().engine().coordinator();
    if (!waitFor([&] { return coordinator.effectiveState() == core::MenuBarState::revealed; },
                 std::chrono::seconds(5))) {
        std::fprintf(stderr, "pellacor-screenshots: a click did not reveal the bar\n");
        return false;
    }
    // The reread after a reveal comes 1.5 s later.
    waitFor([] { return false; }, std::chrono::milliseconds(2500));
    if (program.onBar(notchFoldedApp)) {
        std::fprintf(stderr, "pellacor-screenshots: the revealed bar has room for %s\n", notchFoldedApp);
        return false;
    }
    return true;
}

} // namespace pellacor::screenshots
