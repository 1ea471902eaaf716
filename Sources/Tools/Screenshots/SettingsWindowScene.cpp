#include "Tools/Screenshots/SettingsWindowScene.h"

#include <fstream>
#include <map>
#include <set>

namespace pellacor::screenshots {

std::filesystem::path writeUnreadableDocument(const std::filesystem::path& home) {
    std::filesystem::path file = home / "home/kaito/.local/share/Trayvane/state.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"version": 1, "profiles": [{"id": "not a uuid"}], "rules": [{}]})";
    return file;
}

std::shared_ptr<app::SectionsModel> sectionsOver(const core::Profile& profile) {
    std::vector<core::ItemSnapshot> items;
    std::set<std::string> running{settingsSelf};
    for (std::size_t i = 0; i < settingsApps.size(); ++i) {
        const std::string& id = settingsApps[i].first;
        items.emplace_back(id, 500 + static_cast<int>(i), id + ".status", std::nullopt, std::nullopt, 0,
                           core::Rect(100.0 + 30.0 * static_cast<double>(i), 0, 24, 24));
        running.insert(id);
    }
    items.emplace_back(settingsSelf, 950, settingsSelf + ".status", std::nullopt, std::nullopt, 0,
                       core::Rect(700, 0, 24, 24));
    auto model = std::make_shared<app::SectionsModel>(profile, settingsSelf);
    model->update(items, running, std::nullopt);
    return model;
}

SettingsWindowScene::SettingsWindowScene() {
    const core::Section placed[] = {core::Section::shown, core::Section::shown, core::Section::hidden,
                                    core::Section::hidden, core::Section::alwaysHidden};
    std::map<core::AppKey, core::Section> sections;
    std::vector<core::AppKey> order;
    for (std::size_t i = 0; i < settingsApps.size(); ++i) {
        sections.emplace(core::AppKey(settingsApps[i].first), placed[i]);
        order.emplace_back(settingsApps[i].first);
    }
    model = sectionsOver(core::Profile(usual, "ふだん", sections, order, core::Section::hidden));
    profiles->setChoices({{usual, "ふだん", true}, {work, "仕事", false}});
    using Condition = core::AppRule::Condition;
    rules->setProfiles({{usual, "ふだん", true}, {work, "仕事", false}});
    rules->setRows({
        {core::Uuid::random(), "com.example.driftkey", "DriftKey", Condition::running, work, "仕事", false},
        {core::Uuid::random(), "com.example.fernlight", "Fernlight", Condition::frontmost, usual, "ふだん",
         false},
    });
    makeWindow();
}

SettingsWindowScene::SettingsWindowScene(std::shared_ptr<app::SectionsModel> sections,
                                         std::shared_ptr<app::ProfilesModel> choices,
                                         std::shared_ptr<app::RulesModel> ruleRows)
    : model(std::move(sections)), profiles(std::move(choices)), rules(std::move(ruleRows)) {
    makeWindow();
}

void SettingsWindowScene::makeWindow() {
    general->setLoginStatus(system::LoginItemStatus::enabled);
    general->setTrusted(true);
    general->setInApplicationsFolder(true);
    general->setState(core::MenuBarState::collapsed);
    std::map<std::string, std::string> names(settingsApps.begin(), settingsApps.end());
    controller = app::SettingsWindowController::create(
        model, profiles, rules, general,
        app::SettingsWindowController::Services{
            .executor = &executor,
            .now = {},
            .windows = {},
            .pages = {.icons = nullptr,
                      .name =
                          [names](const std::string& id) {
                              const auto found = names.find(id);
                              return found == names.end() ? id : found->second;
                          }},
        });
}

} // namespace pellacor::screenshots
