#include "Trayvane/App/PanelsComponent.h"

#include "Concurrency/TaskContext.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Planning/BelowBarEntry.h"
#include "MenuBarCore/Planning/BelowBarList.h"
#include "MenuBarCore/Planning/SearchCandidate.h"
#include "MenuBarCore/Planning/SearchList.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/App/EngineEvents.h"
#include "Trayvane/App/SharedServices.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"
#include "Trayvane/Onboarding/SystemPlaces.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/SearchController.h"
#include "Trayvane/Panels/SearchModel.h"
#include "Trayvane/Panels/SearchNotice.h"
#include "Trayvane/Panels/SearchWindow.h"
#include "Trayvane/StatusItem/ControlItem.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace pellacor::app {

using concurrency::whileAlive;
using coordinator::Coordinator;
using coordinator::PressSource;

namespace {

// Within this long after launch a permission that cannot be read yet may
// still be the system starting up: the guide waits a little before showing.
constexpr double permissionGraceWindowSeconds = 60;
constexpr concurrency::Duration permissionGraceDelay = std::chrono::seconds(8);

std::optional<core::Rect> controlItemFrame(const std::weak_ptr<ControlItem>& control) {
    const auto item = control.lock();
    return item ? item->buttonFrame() : std::nullopt;
}

} // namespace

std::shared_ptr<PanelsComponent> PanelsComponent::create(const ProgramEnvironment& environment,
                                                         const SharedServices& services,
                                                         const std::shared_ptr<Coordinator>& coordinator,
                                                         EngineEvents& events,
                                                         const std::weak_ptr<ControlItem>& control,
                                                         double launchedAt, std::function<void()> relaunch) {
    auto component =
        std::shared_ptr<PanelsComponent>(new PanelsComponent(environment, services, coordinator, launchedAt));
    component->wireBelowBar(events, control);
    component->wireSearch();
    component->wireGuide(events, services.places, std::move(relaunch));
    return component;
}

PanelsComponent::PanelsComponent(const ProgramEnvironment& environment, const SharedServices& services,
                                 const std::shared_ptr<Coordinator>& coordinator, double launchedAt)
    : executor_(environment.executor), sleep_(environment.sleep),
      launchPreferences_(services.launchPreferences), launchedAt_(launchedAt), nameOf_(services.nameOf()),
      coordinator_(coordinator) {
    const auto& platform = environment.platform;
    permissionGuide_ = std::make_unique<PermissionGuideWindowController>(
        platform.screens, platform.inputState,
        [place = environment.place](const core::Point& topDown) { return place(topDown); },
        platform.programWindows, environment.usableArea);
    belowBar_ = std::make_unique<BelowBarController>(BelowBarController::Services{
        .screens = platform.screens,
        .input = platform.inputState,
        .statusBar = platform.statusBar,
        .monitor = platform.globalEventMonitor,
        .programWindows = platform.programWindows,
        .icons = services.icons,
        .name = services.nameOf(),
        .place = environment.place,
        .usableArea = environment.usableArea,
    });
    search_ = std::make_unique<SearchController>(std::make_shared<SearchModel>(services.nameOf()),
                                                 std::make_shared<SearchWindow>(SearchWindow::Services{
                                                     .screens = platform.screens,
                                                     .input = platform.inputState,
                                                     .programWindows = platform.programWindows,
                                                     .icons = services.icons,
                                                     .place = environment.place,
                                                     .usableArea = environment.usableArea,
                                                 }),
                                                 services.icons);
}

PanelsComponent::~PanelsComponent() = default;

// The below-bar panel presses through the coordinator and tells it when the
// user closed it; the coordinator asks whether it is on screen, opens it at
// the control item with fresh entries, closes it, and has it follow the
// notch's overflow.
void PanelsComponent::wireBelowBar(EngineEvents& events, const std::weak_ptr<ControlItem>& control) {
    const std::weak_ptr<Coordinator> weakCoordinator = coordinator_;
    belowBar_->connect({
        .onPress =
            [weakCoordinator, executor = executor_](const core::BelowBarEntry& entry) {
                concurrency::spawn(*executor, pressFromPanel(weakCoordinator, entry, PressSource::belowBar),
                                   "below-bar press");
            },
        .onClosedByUser =
            whileAlive(weakCoordinator, [](Coordinator& coordinator) { coordinator.belowBarDidClose(); }),
        .controlFrame = [control] { return controlItemFrame(control); },
    });

    const std::weak_ptr<PanelsComponent> weakSelf = weak_from_this();
    engineNews_.push_back(events.answerBelowBarVisible([weakSelf] {
        const auto self = weakSelf.lock();
        return self && self->belowBar_->panel() != nullptr && self->belowBar_->panel()->isVisible();
    }));
    engineNews_.push_back(events.onBelowBar.observe([weakSelf, weakCoordinator, control](bool show) {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (!show) {
            self->belowBar_->close();
            return;
        }
        const auto engine = weakCoordinator.lock();
        self->belowBar_->show(engine ? belowBarEntries(*engine) : std::vector<core::BelowBarEntry>{},
                              controlItemFrame(control));
    }));
    engineNews_.push_back(events.onNotchOverflowChange.observe(whileAlive(
        weakSelf, [](PanelsComponent& self, const std::set<core::AppKey>&) { self.refreshBelowBar(); })));
}

// The search panel presses through the coordinator too, and says why when
// the item got no room on the bar; opening it closes the below-bar panel and
// reads the items again, and it waits while a press is under way.
void PanelsComponent::wireSearch() {
    const std::weak_ptr<Coordinator> weakCoordinator = coordinator_;
    search_->connect({
        .onPress =
            [weakSelf = weak_from_this(), weakCoordinator,
             executor = executor_](const core::BelowBarEntry& entry) {
                concurrency::spawn(*executor, pressFromSearch(weakSelf, weakCoordinator, entry),
                                   "search press");
            },
        .onOpen =
            [weakCoordinator] {
                const auto coordinator = weakCoordinator.lock();
                if (coordinator && !coordinator->hasShutDown()) {
                    coordinator->setBelowBar(false);
                    coordinator->refreshItems();
                }
            },
        .isBusy =
            [weakCoordinator] {
                const auto coordinator = weakCoordinator.lock();
                return coordinator && coordinator->pressingItem();
            },
    });
}

// The guide's buttons (the relaunch is the delegate's), and the
// coordinator's wait for the permission.
void PanelsComponent::wireGuide(EngineEvents& events, const std::shared_ptr<SystemPlaces>& places,
                                std::function<void()> relaunch) {
    const std::weak_ptr<PanelsComponent> weakSelf = weak_from_this();
    permissionGuide_->model().connect({
        .onOpenSettings = whileAlive(std::weak_ptr<SystemPlaces>(places),
                                     [](SystemPlaces& system) { system.openAccessibilitySettings(); }),
        .onRelaunch = std::move(relaunch),
        .onClose = whileAlive(weakSelf, [](PanelsComponent& self) { self.permissionGuide_->close(); }),
    });
    engineNews_.push_back(events.onPermissionWaitChange.observe(whileAlive(
        weakSelf, [](PanelsComponent& self, bool waiting) { self.permissionWaitChanged(waiting); })));
}

// -- The panels' lists ----------------------------------------------------------

std::vector<core::BelowBarEntry> PanelsComponent::belowBarEntries(const Coordinator& coordinator) {
    // Applications moved off the bar for the notch show in the panel while the
    // panel or the fold rescue makes use of the notch handling.
    std::set<core::AppKey> overflow;
    if (coordinator.isNotchHandlingActive()) {
        overflow = coordinator.currentNotchState().hidden();
    }
    return core::BelowBarList::entries(coordinator.pressableItems(), coordinator.currentProfile(),
                                       coordinator.ownBundleID(), overflow);
}

std::vector<core::SearchCandidate> PanelsComponent::searchCandidates(const Coordinator& coordinator) {
    return core::SearchList::candidates(coordinator.pressableItems(), coordinator.currentProfile(),
                                        coordinator.ownBundleID());
}

void PanelsComponent::refresh() {
    refreshBelowBar();
    refreshSearch();
}

void PanelsComponent::refreshBelowBar() {
    const auto coordinator = coordinator_.lock();
    if (!coordinator || !coordinator->belowBarShown()) {
        return;
    }
    belowBar_->update(belowBarEntries(*coordinator));
}

void PanelsComponent::refreshSearch() {
    const auto coordinator = coordinator_.lock();
    if (!coordinator || !search_->isOpen()) {
        return;
    }
    search_->update(searchCandidates(*coordinator));
}

void PanelsComponent::toggleSearch() {
    const auto coordinator = coordinator_.lock();
    if (!coordinator || coordinator->hasShutDown()) {
        return;
    }
    if (search_->isOpen()) {
        search_->close("ホットキー");
        return;
    }
    search_->show(searchCandidates(*coordinator));
}

concurrency::Task<void> PanelsComponent::pressFromPanel(std::weak_ptr<Coordinator> weak,
                                                        core::BelowBarEntry entry, PressSource source) {
    auto press = [entry = std::move(entry), source](Coordinator& coordinator) {
        return coordinator.pressItem(entry, source);
    };
    [[maybe_unused]] auto outcome = co_await concurrency::awaitWhileAlive(std::move(weak), std::move(press));
}

concurrency::Task<void> PanelsComponent::pressFromSearch(std::weak_ptr<PanelsComponent> weakSelf,
                                                         std::weak_ptr<Coordinator> weak,
                                                         core::BelowBarEntry entry) {
    auto press = [entry](Coordinator& coordinator) {
        return coordinator.pressItem(entry, PressSource::search);
    };
    const auto outcome = co_await concurrency::awaitWhileAlive(weak, std::move(press));
    const auto self = weakSelf.lock();
    const auto coordinator = weak.lock();
    if (!self || !coordinator || coordinator->hasShutDown() || !outcome || !*outcome ||
        (*outcome)->kind() == system::PressOutcome::Kind::opened || !coordinator->noRoomForPress()) {
        co_return;
    }
    // Nothing opened, and nothing would have said why.
    self->search_->tell(searchCandidates(*coordinator),
                        SearchNotice::noRoom(self->nameOf_(entry.bundleID), *coordinator->noRoomForPress()));
}

// -- The permission guide --------------------------------------------------------

void PanelsComponent::showPermissionGuide() {
    const auto coordinator = coordinator_.lock();
    permissionGuide_->model().setTrusted(coordinator ? coordinator->trusted() : std::nullopt);
    permissionGuide_->show();
}

bool PanelsComponent::isPermissionGuidePending() const {
    return pendingPermissionGuide_ && !pendingPermissionGuide_.isFinished() &&
           !pendingPermissionGuide_.isCancelled();
}

void PanelsComponent::permissionWaitChanged(bool waiting) {
    pendingPermissionGuide_.cancel();
    pendingPermissionGuide_ = {};
    if (!waiting) {
        permissionGuide_->close();
        return;
    }
    const double elapsed = concurrency::secondsOf(executor_->now()) - launchedAt_;
    // A restriction has worked before: early in the run the permission may
    // only not be readable yet. Defaults that cannot be read now (a passing
    // shortage) say nothing either way, and are no first run.
    const UserDefaults& defaults = launchPreferences_.defaults;
    const bool workedBefore =
        !defaults.isKnown() || defaults.string(DefaultsKey::confirmedOSVersion).has_value();
    if (workedBefore && elapsed >= 0 && elapsed < permissionGraceWindowSeconds) {
        core::Log::app().notice("起動の {} 秒後に許可が読めませんでした。少し待ってから案内を出すか決めます",
                                static_cast<long>(std::trunc(elapsed)));
        pendingPermissionGuide_ = concurrency::spawn(
            *executor_, delayedPermissionGuide(weak_from_this(), sleep_), "permission guide");
        return;
    }
    showPermissionGuide();
}

concurrency::Task<void> PanelsComponent::delayedPermissionGuide(std::weak_ptr<PanelsComponent> weak,
                                                                concurrency::Sleep sleep) {
    co_await sleep(permissionGraceDelay);
    if (concurrency::isCancelled()) {
        co_return;
    }
    const auto self = weak.lock();
    const auto coordinator = self ? self->coordinator_.lock() : nullptr;
    if (!coordinator || coordinator->baseState() != core::MenuBarState::needsPermission) {
        co_return;
    }
    core::Log::app().notice("待っても許可が読めないので、許可の案内を出します");
    self->showPermissionGuide();
}

void PanelsComponent::takeDown() {
    pendingPermissionGuide_.cancel();
    pendingPermissionGuide_ = {};
    search_->close("司令塔");
    permissionGuide_->close();
}

} // namespace pellacor::app
