#pragma once

#include "MenuBarCore/Integrations/InstanceReply.h"
#include "MenuBarCore/Model/MenuBarState.h"
#include "MenuBarCore/Support/FeedbackReport.h"
#include "MenuBarCore/Support/Subscription.h"
#include "Trayvane/App/ProgramEnvironment.h"
#include "Trayvane/App/SharedServices.h"
#include "Trayvane/App/SupportWindowsComponent.h"
#include "Trayvane/Composition/CoordinatorComposition.h"
#include "Trayvane/Coordinator/PauseReason.h"
#include "Trayvane/Help/HelpTopic.h"
#include "Trayvane/Launch/DefaultsAtStart.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::testing {
class AppDelegateParts;
} // namespace pellacor::testing

namespace pellacor::app {

class EngineComponent;
class HotkeysComponent;
class IntegrationsComponent;
class MainMenuActions;
class PanelsComponent;
class RulesComponent;
class SettingsComponent;
class SettingsStore;
class StatusItemsComponent;

// The application delegate: the composition root of the program. Created by
// the entry point with whether Shift or Option was held at launch, it makes
// the services every component shares and the support windows;
// `applicationDidFinishLaunching` then makes the components in start-up
// order, each from the environment and the components it needs, and joins
// them where an action of one reaches another (the control item's menu, the
// main menu, the coordinator's news that several areas follow, the state
// document's store that the profile's views and the coordinator follow); and
// `applicationWillTerminate` takes them down in termination's order, the
// restriction lifted before the hot keys go. Every closure holds its targets
// weakly, so none keeps an object alive. Main thread only.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    // What the process hands the delegate; whatever it leaves unset becomes
    // the program's own.
    using Environment = ProgramEnvironment;

    // The delegate as the entry point makes it: only the shared services and
    // the support windows are made yet. The engine's services are composed
    // the program's own way unless `composeEngine` is given (a runner that
    // keeps its process leaves the watchdog stopped; a test runs the blocking
    // calls where it can follow them).
    static std::shared_ptr<AppDelegate> create(Environment environment, bool modifierAtLaunch,
                                               CoordinatorComposition::Compose composeEngine = {});
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Start-up, once; a second call does nothing.
    void applicationDidFinishLaunching();
    // URLs of the program's scheme, delivered by the desktop: at most
    // `urlsPerDelivery` of one delivery run (the rest is logged and dropped),
    // at once while the external control is published, else queued (up to the
    // same number, the oldest kept) until start-up publishes it.
    // `received` is how many the delivery held when fewer reached the program.
    // Answers what became of each URL taken in, in order (the ones dropped
    // over the limit have none): the outcome of one that ran, and of one
    // queued whether the grammar refuses it.
    std::vector<core::UrlVerdict> open(std::vector<std::string> urls);
    std::vector<core::UrlVerdict> open(std::vector<std::string> urls, std::size_t received);
    static constexpr std::size_t urlsPerDelivery = 5;
    // The program was opened again while running: shows the settings window
    // when there is one; false in every case.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Shutdown: what the user sees goes, the coordinator shuts down (the
    // restriction lifted), the hot keys are unregistered.
    void applicationWillTerminate();

    // -- What the menus open ----------------------------------------------------

    // The settings window, on the page it showed last.
    void openSettings();
    // The permission guide, with the coordinator's trust as it stands.
    void showPermissionGuide();
    // The help window, at its top or at a topic's item.
    void openHelp(std::optional<HelpTopic> topic = std::nullopt);
    void openAbout();
    // The feedback notice over the set-up as it is now, and one update check.
    void sendFeedback();
    void checkForUpdate();
    // Takes the program down in termination's order, then starts a new instance; once.
    void relaunch();
    // The facts a feedback report carries, gathered now.
    core::FeedbackReport::Environment feedbackEnvironment() const;

    // -- The components ---------------------------------------------------------
    // The ones made at start-up, for the tools that drive the whole program.

    EngineComponent& engine() const { return *engine_; }
    SettingsComponent& settings() const { return *settings_; }
    PanelsComponent& panels() const { return *panels_; }

    // Start-up has made the components.
    bool hasLaunched() const { return hasLaunched_; }

private:
    // The tests' view of the components and of the start.
    friend class ::pellacor::testing::AppDelegateParts;

    AppDelegate(Environment environment, bool modifierAtLaunch,
                CoordinatorComposition::Compose composeEngine);

    // What the coordinator tells that several components follow.
    void connectEngine();
    // What follows the state document's store.
    void followStore();
    // What the control item's menu, the main menu and the General page's
    // buttons for other windows do.
    void connectMenus();
    // The control item and the General page show a state with the coordinator's pause reason.
    void showState(core::MenuBarState state);
    // Termination's order, shared by termination and the relaunch.
    void takeDown();
    // A restriction took effect: its system version is confirmed, once the
    // user defaults have been read.
    void restrictionConfirmed();
    // The user defaults read after they could not be at start: what the
    // start decided from them is decided again.
    void defaultsRead();

    // Declared in start-up order, so that the members go backwards through it.
    Environment environment_;
    CoordinatorComposition::Compose composeEngine_;
    SharedServices services_;
    SupportWindowsComponent support_;
    std::unique_ptr<DefaultsAtStart> defaultsAtStart_;
    std::unique_ptr<MainMenuActions> mainMenu_;
    std::unique_ptr<StatusItemsComponent> statusItems_;
    std::shared_ptr<SettingsStore> settingsStore_;
    std::unique_ptr<EngineComponent> engine_;
    std::shared_ptr<SettingsComponent> settings_;
    std::shared_ptr<PanelsComponent> panels_;
    std::shared_ptr<RulesComponent> rules_;
    std::unique_ptr<IntegrationsComponent> integrations_;
    std::unique_ptr<HotkeysComponent> hotkeys_;
    // The profile bar, the sections page, the coordinator and the panels following the store.
    core::Subscription storeFollowing_;
    // What the delegate follows of the engine's news (`connectEngine`).
    std::vector<core::Subscription> engineNews_;
    std::vector<std::string> pendingURLs_;

    // Why the start paused, as it decided.
    std::optional<coordinator::PauseReason> launchPause_;
    // A restriction was confirmed while the user defaults were not read yet.
    bool confirmationWaiting_ = false;
    bool hasLaunched_ = false;
    bool isRelaunching_ = false;
    bool modifierAtLaunch_;
    double launchedAt_;
};

} // namespace pellacor::app
