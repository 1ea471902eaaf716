#pragma once

#include "Concurrency/Task.h"
#include "MenuBarCore/Support/Subscription.h"
#include "Trayvane/App/LayoutFolderPanel.h"
#include "Trayvane/App/ProgramEnvironment.h"
#include "Trayvane/Launch/LaunchPreferences.h"
#include "Trayvane/Settings/GeneralModel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pellacor::core {
class ItemSnapshot;
} // namespace pellacor::core

namespace pellacor::coordinator {
class Coordinator;
} // namespace pellacor::coordinator

namespace pellacor::system {
class LoginItem;
} // namespace pellacor::system

namespace pellacor::app {

class EngineEvents;
class FeatureSwitches;
class IconStore;
class ProfileEditor;
class ProfilesModel;
class RulesModel;
class SectionsModel;
class SettingsStore;
class SettingsWindowController;
struct SharedServices;

// The settings window and what its pages show: the General page's model
// with the feature switches and the login item, the sections page's model
// over the active profile, the profiles and rules models, the profile editor
// (the one way profiles and rules are written) and the window's controller;
// and the layout-folder grant that a reorder on the sections page may ask
// for, as a sheet on the window while it is on screen. Made after the
// engine, whose coordinator it drives (weakly); the page's changes of the
// profile go into the state document's store (shared with the engine, the
// rules and the external control), which the delegate has the models, the
// coordinator and the panels follow.
// `takeDown` closes the window and takes a folder panel still up away
// unanswered. Main thread.
class SettingsComponent : public std::enable_shared_from_this<SettingsComponent> {
public:
    static std::shared_ptr<SettingsComponent>
    create(const ProgramEnvironment& environment, const SharedServices& services,
           std::shared_ptr<SettingsStore> store, const std::shared_ptr<coordinator::Coordinator>& coordinator,
           EngineEvents& events);
    ~SettingsComponent();
    SettingsComponent(const SettingsComponent&) = delete;
    SettingsComponent& operator=(const SettingsComponent&) = delete;

    // Hands the General page its actions once: `windows` carries the
    // buttons that open another window (the permission guide, the help).
    void connectGeneral(GeneralModel::Actions windows);
    // The window, on the page it showed last.
    void open();
    // What the window's refresh asks for: a fresh read of the items, and the
    // sections page's running applications and screens.
    void refresh();
    // The sections page's running applications and screen frames, as they are
    // now; the rows are rebuilt only when either changed.
    void refreshSectionsInputs();
    // A read of the items reached the sections page, and the screens it follows.
    void itemsChanged(const std::vector<core::ItemSnapshot>& items);
    // The user defaults read after they could not be at start: the switches
    // are read again, and the login item's default applied if it is due.
    void defaultsRead(LaunchPreferences launchPreferences);
    // Asks the user, through the open panel, for the layout folder, unless a
    // panel is up already; the grant then writes the order that waited for it.
    void chooseLayoutFolder();
    bool isLayoutFolderPanelUp() const { return layoutFolderPanelUp_; }
    void takeDown();

    const std::shared_ptr<GeneralModel>& general() const { return general_; }
    const std::shared_ptr<ProfilesModel>& profilesModel() const { return profilesModel_; }
    const std::shared_ptr<RulesModel>& rulesModel() const { return rulesModel_; }
    const std::shared_ptr<SectionsModel>& sectionsModel() const { return sectionsModel_; }
    const std::shared_ptr<ProfileEditor>& profileEditor() const { return profileEditor_; }
    const std::shared_ptr<SettingsWindowController>& settingsWindow() const { return settingsWindow_; }

private:
    SettingsComponent(const ProgramEnvironment& environment, const SharedServices& services,
                      std::shared_ptr<SettingsStore> store,
                      const std::shared_ptr<coordinator::Coordinator>& coordinator);

    void wireSections(EngineEvents& events);
    void wireGeneral(const ProgramEnvironment& environment, const SharedServices& services);
    void wireProfileBar();
    void wireWindow();
    void setLoginItem(bool enabled);
    // The settings window while it is on screen, a sheet's parent; else nothing.
    QWidget* visibleWindow() const;
    void layoutFolderPanelEnded(const std::optional<std::filesystem::path>& chosen);
    static concurrency::Task<void> rereadLayoutOrder(std::weak_ptr<coordinator::Coordinator> weak);

    concurrency::MainExecutor* executor_;
    platform::PlatformServices platform_;
    LayoutFolderPanel::Runner layoutFolderPanel_;
    std::shared_ptr<system::LoginItem> loginItem_;
    std::weak_ptr<coordinator::Coordinator> coordinator_;
    std::shared_ptr<SettingsStore> store_;
    std::shared_ptr<GeneralModel> general_;
    std::unique_ptr<FeatureSwitches> featureSwitches_;
    std::shared_ptr<ProfilesModel> profilesModel_;
    std::shared_ptr<RulesModel> rulesModel_;
    std::shared_ptr<SectionsModel> sectionsModel_;
    std::shared_ptr<ProfileEditor> profileEditor_;
    std::shared_ptr<SettingsWindowController> settingsWindow_;
    bool layoutFolderPanelUp_ = false;
    LayoutFolderPanel::Dismiss dismissLayoutFolderPanel_;
    // What the sections page follows of the engine's news.
    std::vector<core::Subscription> engineNews_;
};

} // namespace pellacor::app
