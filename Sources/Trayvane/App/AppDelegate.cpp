#include "Trayvane/App/AppDelegate.h"

#include "Concurrency/MainExecutor.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarSystem/Login/LoginItem.h"
#include "Trayvane/App/EngineComponent.h"
#include "Trayvane/App/EngineEvents.h"
#include "Trayvane/App/HotkeysComponent.h"
#include "Trayvane/App/IntegrationsComponent.h"
#include "Trayvane/App/PanelsComponent.h"
#include "Trayvane/App/RulesComponent.h"
#include "Trayvane/App/SettingsComponent.h"
#include "Trayvane/App/StatusItemsComponent.h"
#include "Trayvane/Common/AppInfo.h"
#include "Trayvane/Common/IconStore.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/MainMenu/MainMenu.h"
#include "Trayvane/MainMenu/MainMenuActions.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"
#include "Trayvane/Onboarding/SystemPlaces.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfileEditor.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsStore.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/Settings/StoreFollowers.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/StatusItem/DocumentMenuNotice.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string_view>
#include <utility>

namespace pellacor::app {

using concurrency::whileAlive;
using coordinator::Coordinator;
using core::MenuBarState;

namespace {

constexpr std::string_view appleBundlePrefix = "com.apple.";

// The names of the applications one of the coordinator's sets holds, asked
// at every call; none once the coordinator is gone.
template <typename Apps>
std::function<std::vector<std::string>()> appNames(std::weak_ptr<Coordinator> weakCoordinator,
                                                   std::function<std::string(const std::string&)> nameOf,
                                                   Apps apps) {
    return [weakCoordinator = std::move(weakCoordinator), nameOf = std::move(nameOf), apps] {
        std::vector<std::string> names;
        if (const auto coordinator = weakCoordinator.lock()) {
            for (const auto& app : ((*coordinator).*apps)()) {
                names.push_back(nameOf(app.bundleID()));
            }
        }
        return names;
    };
}

} // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Environment environment, bool modifierAtLaunch,
                                                 CoordinatorComposition::Compose composeEngine) {
    return std::shared_ptr<AppDelegate>(
        new AppDelegate(std::move(environment), modifierAtLaunch, std::move(composeEngine)));
}

AppDelegate::AppDelegate(Environment environment, bool modifierAtLaunch,
                         CoordinatorComposition::Compose composeEngine)
    : environment_(ProgramEnvironment::completed(std::move(environment))),
      composeEngine_(composeEngine ? std::move(composeEngine) : CoordinatorComposition::compose),
      services_(environment_), support_(environment_), modifierAtLaunch_(modifierAtLaunch),
      launchedAt_(concurrency::secondsOf(environment_.executor->now())) {}

AppDelegate::~AppDelegate() = default;

// -- Start-up ------------------------------------------------------------------

void AppDelegate::applicationDidFinishLaunching() {
    if (hasLaunched_) {
        return;
    }
    hasLaunched_ = true;
    const std::string osVersion = AppInfo::osVersion(*environment_.platform.hostInfo);
    // Defaults not read yet give no confirmed version: the start pauses as
    // after a system update, and the question is asked again once they read.
    defaultsAtStart_ = std::make_unique<DefaultsAtStart>(
        services_.launchPreferences.defaults, environment_.executor,
        whileAlive(weak_from_this(), [](AppDelegate& self) { self.defaultsRead(); }));
    const auto reason = services_.launchPreferences.pauseReasonAtLaunch(modifierAtLaunch_, osVersion);
    launchPause_ = reason;
    mainMenu_ = std::make_unique<MainMenuActions>(MainMenu::make());
    core::Log::app().notice("起動しました（{}・macOS {}）",
                            AppInfo::versionLine(AppInfo::version(), AppInfo::build(), false), osVersion);

    // The control item first: the engine reads its frame. Then the state
    // document, whose active profile the engine starts from.
    statusItems_ = std::make_unique<StatusItemsComponent>(environment_, services_);
    // The changes of one turn are saved together on the next.
    settingsStore_ = std::make_shared<SettingsStore>(
        core::Store(environment_.stateFile.empty() ? core::Store::defaultFileURL() : environment_.stateFile,
                    environment_.stateFileSystem ? environment_.stateFileSystem
                                                 : core::StoreFileSystem::standard()),
        environment_.executor != nullptr ? concurrency::wallClockOf(*environment_.executor)
                                         : SettingsStore::Clock(std::chrono::system_clock::now),
        environment_.executor);
    engine_ = std::make_unique<EngineComponent>(environment_, services_, settingsStore_,
                                                statusItems_->controlItem(), composeEngine_);
    const auto& coordinator = engine_->coordinator();
    // The areas that follow the engine, each subscribing to what it needs of its events.
    settings_ =
        SettingsComponent::create(environment_, services_, settingsStore_, coordinator, engine_->events());
    statusItems_->addStandIn(coordinator, engine_->events());
    panels_ = PanelsComponent::create(
        environment_, services_, coordinator, engine_->events(), statusItems_->controlItem(), launchedAt_,
        whileAlive(weak_from_this(), [](AppDelegate& self) { self.relaunch(); }));
    rules_ = RulesComponent::create(environment_, services_, settingsStore_, settings_->profileEditor(),
                                    settings_->rulesModel());
    integrations_ =
        std::make_unique<IntegrationsComponent>(coordinator, settings_->profileEditor(), settingsStore_);
    connectEngine();
    followStore();
    connectMenus();
    hotkeys_ = std::make_unique<HotkeysComponent>(environment_.platform.hotkeyManager, coordinator, panels_,
                                                  *statusItems_->controlItem());

    engine_->start(reason);
    // After the coordinator, so that a profile the rules choose reaches an engine that runs.
    rules_->start();
    showState(coordinator ? coordinator->effectiveState() : MenuBarState::paused);
    // The URL entry point opens last: the URLs queued meanwhile run.
    integrations_->openEntryPoint(std::exchange(pendingURLs_, {}));
}

// The coordinator's news that several areas follow, each taken by one
// observer in the order its steps need: a read of the items reaches the
// sections page, then the panels (the below-bar panel before the search
// panel), then the icons; a state the control item, then the General page
// show and the sections page takes; the trust the guide, then the General page
// show; a restriction that took effect confirms the system version.
void AppDelegate::connectEngine() {
    const std::weak_ptr<PanelsComponent> weakPanels = panels_;
    EngineEvents& events = engine_->events();
    engineNews_.push_back(events.onItemsChange.observe(
        [weakSettings = std::weak_ptr<SettingsComponent>(settings_), weakPanels,
         icons = std::weak_ptr<IconStore>(services_.icons)](const std::vector<core::ItemSnapshot>& items) {
            if (const auto settings = weakSettings.lock()) {
                settings->itemsChanged(items);
            }
            if (const auto panels = weakPanels.lock()) {
                panels->refresh();
            }
            std::set<std::string> owners;
            for (const auto& item : items) {
                if (!item.ownerBundleID().starts_with(appleBundlePrefix)) {
                    owners.insert(item.ownerBundleID());
                }
            }
            if (const auto store = icons.lock()) {
                store->prefetch(owners);
            }
        }));
    engineNews_.push_back(events.onStateChange.observe(
        whileAlive(weak_from_this(), [](AppDelegate& self, MenuBarState state) { self.showState(state); })));
    engineNews_.push_back(events.onTrustChange.observe(
        [weakPanels, weakGeneral = std::weak_ptr<GeneralModel>(settings_->general())](bool trusted) {
            if (const auto panels = weakPanels.lock()) {
                panels->permissionGuide().model().setTrusted(trusted);
            }
            if (const auto general = weakGeneral.lock()) {
                general->setTrusted(trusted);
            }
        }));
    engineNews_.push_back(events.onRestrictionConfirmed.observe(
        whileAlive(weak_from_this(), [](AppDelegate& self) { self.restrictionConfirmed(); })));
}

void AppDelegate::restrictionConfirmed() {
    // Confirmed before the defaults read, the version would never pause the
    // start it should pause: it waits for them.
    if (defaultsAtStart_ && !defaultsAtStart_->isRead()) {
        confirmationWaiting_ = true;
        return;
    }
    LaunchPreferences preferences = services_.launchPreferences;
    preferences.confirmOSVersion(AppInfo::osVersion(*environment_.platform.hostInfo));
}

void AppDelegate::defaultsRead() {
    LaunchPreferences preferences = services_.launchPreferences;
    // What waited in the defaults meanwhile (a switch the person turned) is stored now.
    preferences.defaults.storePending();
    const std::string osVersion = AppInfo::osVersion(*environment_.platform.hostInfo);
    const auto reason = preferences.pauseReasonAtLaunch(modifierAtLaunch_, osVersion);
    const bool confirmationWaited = std::exchange(confirmationWaiting_, false);
    const auto& coordinator = engine_->coordinator();
    // The start paused until the defaults read (see pauseReasonAtLaunch). A
    // pause still as the start made it becomes what the read decides: it
    // stands for a changed version or a held key, and is lifted otherwise.
    // Once the person has left it, their choice stands, pause or resume; a
    // restriction that took effect since confirms the running version, as a
    // resume after a system update does.
    if (coordinator && launchPause_ && coordinator->baseState() == MenuBarState::paused &&
        coordinator->currentPauseReason() == launchPause_) {
        if (!reason) {
            core::Log::app().notice(
                "設定のファイルを読めました。macOS のバージョンは確かめたものと変わらないので、"
                "念のための一時停止を解きます");
            coordinator->resume();
        }
    } else if (confirmationWaited) {
        preferences.confirmOSVersion(osVersion);
    }
    settings_->defaultsRead(preferences);
}

// Whoever changed the document (the editor, the sections page, the
// coordinator itself), the profile bar, the sections page, the coordinator
// and then the panels follow the store, once each and in that order.
void AppDelegate::followStore() {
    const StoreFollowers followers{
        .profiles = settings_->profilesModel(),
        .sections = settings_->sectionsModel(),
        .coordinator = engine_->coordinator(),
        .afterActiveProfile = whileAlive(std::weak_ptr<PanelsComponent>(panels_),
                                         [](PanelsComponent& panels) { panels.refresh(); }),
        .afterRead = whileAlive(std::weak_ptr<RulesComponent>(rules_),
                                [](RulesComponent& rules) { rules.documentRead(); }),
    };
    storeFollowing_ = followers.follow(settingsStore_);
}

// The control item's menu, the main menu's commands and the General page's
// buttons that open another window, each handed over once.
void AppDelegate::connectMenus() {
    const std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    const std::weak_ptr<Coordinator> weakCoordinator = engine_->coordinator();
    const auto showGuide = whileAlive(weakSelf, [](AppDelegate& self) { self.showPermissionGuide(); });
    const auto openHelp = whileAlive(weakSelf, [](AppDelegate& self) { self.openHelp(); });
    const auto openAbout = whileAlive(weakSelf, [](AppDelegate& self) { self.openAbout(); });
    const auto sendFeedback = whileAlive(weakSelf, [](AppDelegate& self) { self.sendFeedback(); });
    const auto checkForUpdate = whileAlive(weakSelf, [](AppDelegate& self) { self.checkForUpdate(); });
    const auto openSettings = whileAlive(weakSelf, [](AppDelegate& self) { self.openSettings(); });
    const std::weak_ptr<ProfileEditor> weakEditor = settings_->profileEditor();
    const std::weak_ptr<SettingsStore> weakStore = settingsStore_;
    statusItems_->controlItem()->connect({
        .onToggle = whileAlive(weakCoordinator, [](Coordinator& c, bool withAll) { c.toggle(withAll); }),
        .onPause = whileAlive(weakCoordinator, [](Coordinator& c) { c.pause(); }),
        .onResume = whileAlive(weakCoordinator, [](Coordinator& c) { c.resume(); }),
        .onOpenSettings = openSettings,
        .onOpenPermissionGuide = showGuide,
        .onOpenHelp = whileAlive(
            weakSelf, [](AppDelegate& self, std::optional<HelpTopic> topic) { self.openHelp(topic); }),
        .onOpenAbout = openAbout,
        .onSendFeedback = sendFeedback,
        .onCheckForUpdate = checkForUpdate,
        // While a check runs, its menu entry says so and cannot be chosen.
        .isCheckingForUpdate =
            [weakSelf] {
                const auto self = weakSelf.lock();
                return self && self->support_.isCheckingForUpdate();
            },
        .onSwitchUser = statusItems_->switchUser(),
        // The profile menu acts through the editor, as the user's switch, and
        // marks a profile that a rule chose.
        .profileChoices =
            [weakEditor] {
                const auto editor = weakEditor.lock();
                return editor ? editor->choices() : std::vector<ProfileChoice>{};
            },
        .onSwitchProfile =
            [weakEditor](core::Uuid id) {
                if (const auto editor = weakEditor.lock()) {
                    editor->edit(true, "切り替え",
                                 [id](core::StoredState& state) { return state.switchProfile(id); });
                }
            },
        .onManageProfiles =
            whileAlive(std::weak_ptr<SettingsWindowController>(settings_->settingsWindow()),
                       [](SettingsWindowController& window) { window.show(SettingsPage::sections); }),
        .profileIsAutomatic =
            [weakStore] {
                const auto store = weakStore.lock();
                return store && store->state().ruleTracker && store->state().ruleTracker->isApplying();
            },
        .terminate = environment_.terminate ? environment_.terminate
                                            : std::function<void()>(ControlItem::quitApplication),
        // A document the store could not take is a notice at the menu's top.
        .documentNotice =
            [weakStore] {
                const auto store = weakStore.lock();
                return store ? documentMenuNotice(store->notice()) : std::nullopt;
            },
        // The shown applications the bar had no room for, by name.
        .keptOffForRoom = appNames(weakCoordinator, services_.nameOf(), &Coordinator::keptOffForRoom),
        // The revealed applications it had no room for, folded behind the chevron.
        .foldedWhileRevealed =
            appNames(weakCoordinator, services_.nameOf(), &Coordinator::foldedWhileRevealed),
    });
    mainMenu_->setDelegateAction("openSettings:", openSettings);
    mainMenu_->setDelegateAction("openHelp:", openHelp);
    mainMenu_->setDelegateAction("openAbout:", openAbout);
    mainMenu_->setDelegateAction("sendFeedback:", sendFeedback);
    mainMenu_->setDelegateAction("checkForUpdate:", checkForUpdate);

    // The settings window's help button opens the help at its top.
    settings_->connectGeneral({.onOpenPermissionGuide = showGuide, .onOpenHelp = openHelp});
}

void AppDelegate::showState(MenuBarState state) {
    const auto& coordinator = engine_->coordinator();
    const auto reason = coordinator ? coordinator->currentPauseReason() : std::nullopt;
    statusItems_->controlItem()->show(state, reason);
    settings_->general()->setState(state);
    settings_->general()->setPauseReason(reason);
    settings_->sectionsModel()->setMenuBarState(state);
}

// -- What the menus open ---------------------------------------------------------

void AppDelegate::openSettings() {
    if (settings_) {
        settings_->open();
    }
}

void AppDelegate::showPermissionGuide() {
    if (panels_) {
        panels_->showPermissionGuide();
    }
}

void AppDelegate::openHelp(std::optional<HelpTopic> topic) {
    support_.openHelp(topic);
}

void AppDelegate::openAbout() {
    support_.openAbout();
}

void AppDelegate::sendFeedback() {
    support_.sendFeedback(feedbackEnvironment());
}

void AppDelegate::checkForUpdate() {
    support_.checkForUpdate();
}

// -- Reopen, relaunch and termination ------------------------------------------------

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    core::Log::app().notice("もう一度開かれたので、設定の窓を出します");
    openSettings();
    return false;
}

void AppDelegate::relaunch() {
    if (isRelaunching_) {
        return;
    }
    isRelaunching_ = true;
    // The restriction is lifted before the new instance starts.
    takeDown();
    services_.places->relaunch();
}

void AppDelegate::applicationWillTerminate() {
    takeDown();
    core::Log::app().notice("終了します");
}

void AppDelegate::takeDown() {
    // What the user sees goes first, so that nothing reaches an engine that
    // has shut down; the URL entry point closes and the rules stop; then the
    // engine lifts its restriction; then the hot keys go. Last, a change still
    // waiting for its save is saved, before the program ends or the new
    // instance reads the document.
    support_.takeDown();
    if (!hasLaunched_) {
        return;
    }
    settings_->takeDown();
    panels_->takeDown();
    integrations_->takeDown();
    rules_->takeDown();
    engine_->takeDown();
    hotkeys_->takeDown();
    settingsStore_->saveNow();
}

// -- Feedback --------------------------------------------------------------------

core::FeedbackReport::Environment AppDelegate::feedbackEnvironment() const {
    using core::FeedbackReport;
    FeedbackReport::Environment facts;
    const auto coordinator = engine_ ? engine_->coordinator() : nullptr;
    const core::Profile placeholder(core::Uuid::random(), "", {}, {}, core::Section::hidden);
    const core::Profile& profile = coordinator ? coordinator->currentProfile() : placeholder;
    const std::vector<core::ItemSnapshot> none;
    const auto& items = coordinator ? coordinator->currentItems() : none;
    // The program's own items go by the identifier it goes by, the built-in one
    // when the main bundle reports none.
    facts.sectionCounts = FeedbackReport::sectionCounts(items, profile, services_.selfBundleID);
    facts.stateText =
        coordinator ? ControlItem::stateText(coordinator->effectiveState(), coordinator->currentPauseReason())
                    : core::localized("起動しています");
    facts.appVersion = AppInfo::version();
    facts.build = AppInfo::build().value_or("");
    facts.osVersion = AppInfo::osVersion(*environment_.platform.hostInfo);
    facts.model = AppInfo::model(*environment_.platform.hostInfo);
    facts.accessibilityGranted = coordinator ? coordinator->trusted() : std::nullopt;
    facts.newItemSection = profile.newItemSection;
    facts.profileCount = settingsStore_ ? static_cast<int>(settingsStore_->state().profiles.size()) : 1;
    facts.ruleCount = settingsStore_ ? static_cast<int>(settingsStore_->state().rules.size()) : 0;
    facts.switches.launchAtLogin = services_.loginItem->status() == system::LoginItemStatus::enabled;
    // Each switch as the next launch would read it.
    for (const core::FeatureSwitch which : core::allFeatureSwitches) {
        facts.switches.of(which) = services_.revealPreferences.switchOn(which);
    }
    const auto screens = environment_.platform.screens ? environment_.platform.screens->screens()
                                                       : std::vector<platform::Screen>{};
    facts.screenCount = static_cast<int>(screens.size());
    facts.hasNotchScreen = std::any_of(screens.begin(), screens.end(), [](const platform::Screen& screen) {
        return screen.safeAreaInsets.top > 0;
    });
    return facts;
}

} // namespace pellacor::app
