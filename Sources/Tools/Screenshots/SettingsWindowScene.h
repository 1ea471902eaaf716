#pragma once

// The settings window drawn over page models of the pictures' own.
#include "Concurrency/ManualExecutor.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsWindowController.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellacor::screenshots {

inline const std::string settingsSelf = "app.trayvane.pellacor";
inline const std::vector<std::pair<std::string, std::string>> settingsApps{
    {"com.example.brambleclip", "Bramble Clip"}, {"com.example.cobaltide", "Cobaltide"},
    {"com.example.driftkey", "DriftKey"},        {"com.example.fernlight", "Fernlight"},
    {"com.example.orbitab", "Orbitab"},
};

// Writes, under `home` as the user's home folder, a state document the
// program cannot read (a profile without a valid identifier) and gives its path.
std::filesystem::path writeUnreadableDocument(const std::filesystem::path& home);

// The sections page's model over a profile, with an item of each of the
// applications above on the bar and the program's own.
std::shared_ptr<app::SectionsModel> sectionsOver(const core::Profile& profile);

// The settings window over page models, with the applications above named,
// made in the appearance of the moment and kept open, so that the appearance
// can change under it. Made without models, it shows the applications above
// in every section, two profiles and two rules.
struct SettingsWindowScene {
    core::Uuid usual = core::Uuid::random();
    core::Uuid work = core::Uuid::random();
    std::shared_ptr<app::SectionsModel> model;
    std::shared_ptr<app::ProfilesModel> profiles = std::make_shared<app::ProfilesModel>();
    std::shared_ptr<app::RulesModel> rules = std::make_shared<app::RulesModel>();
    std::shared_ptr<app::GeneralModel> general = std::make_shared<app::GeneralModel>();
    concurrency::ManualExecutor executor;
    std::shared_ptr<app::SettingsWindowController> controller;

    SettingsWindowScene();
    SettingsWindowScene(std::shared_ptr<app::SectionsModel> sections,
                        std::shared_ptr<app::ProfilesModel> choices,
                        std::shared_ptr<app::RulesModel> ruleRows);
    SettingsWindowScene(const SettingsWindowScene&) = delete;
    SettingsWindowScene& operator=(const SettingsWindowScene&) = delete;
    ~SettingsWindowScene() { controller->close(); }

    // The window on `page`, short enough to show whole on one screen of the pictures.
    void show(app::SettingsPage page) {
        controller->show(page);
        controller->window()->resize(app::SettingsWindowController::contentWidth, 720);
        QApplication::processEvents();
    }
    QImage shot() {
        QApplication::processEvents();
        return controller->window()->grab().toImage();
    }

private:
    void makeWindow();
};

} // namespace pellacor::screenshots
