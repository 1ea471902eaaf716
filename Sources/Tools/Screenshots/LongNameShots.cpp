// Applications named as long as names get, on the settings' pages and in the below-bar panel.
#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Planning/BelowBarList.h"
#include "MenuBarCore/Planning/SearchList.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/Names.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/ProgramScene.h"
#include "Tools/Screenshots/SettingsWindowScene.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/SearchController.h"
#include "Trayvane/Panels/SearchPanel.h"
#include "Trayvane/Panels/SearchWindow.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// Applications named as long as names get, 40 Japanese characters and 63
// Latin ones (with blanks and without), beside one of a usual length: the
// sections page, the rules page (the first rule in force) and the below-bar
// panel, the pages at the window's smallest width and at its default one.
const AppNames longApplicationNames{
    {"com.example.tidewatch",
     "とても長い名前のアプリで天気と潮の満ち引きと月の満ち欠けと星座の見え方を表示する"},
    {"com.example.moonphase", "Comprehensive Weather, Tides and Moon Phase Monitor for Sailors"},
    {"com.example.observatory", "MeteorologicalObservatoryCompanionForTheMenuBarWithTidesAndMoon"},
    {"com.example.cobaltide", "Cobaltide"},
};

std::string longApplicationName(const std::string& id) {
    for (const auto& [bundleID, name] : longApplicationNames) {
        if (bundleID == id) {
            return name;
        }
    }
    return id;
}

// The settings window over the long-named applications, one in each section
// and the usual one shown, with a rule for each long-named one.
std::shared_ptr<app::SettingsWindowController> longNamesWindow(concurrency::ManualExecutor& executor,
                                                               std::shared_ptr<app::SectionsModel>& sections,
                                                               std::shared_ptr<app::ProfilesModel>& profiles,
                                                               std::shared_ptr<app::RulesModel>& rules) {
    const core::Uuid usual = core::Uuid::random();
    const core::Uuid work = core::Uuid::random();
    const core::Section placed[] = {core::Section::shown, core::Section::hidden, core::Section::alwaysHidden,
                                    core::Section::shown};
    std::map<core::AppKey, core::Section> assigned;
    std::vector<core::ItemSnapshot> items;
    std::set<std::string> running{settingsSelf};
    for (std::size_t i = 0; i < longApplicationNames.size(); ++i) {
        const std::string& id = longApplicationNames[i].first;
        assigned.emplace(core::AppKey(id), placed[i]);
        items.emplace_back(id, 500 + static_cast<int>(i), id + ".status", std::nullopt, std::nullopt, 0,
                           core::Rect(100.0 + 30.0 * static_cast<double>(i), 0, 24, 24));
        running.insert(id);
    }
    items.emplace_back(settingsSelf, 950, settingsSelf + ".status", std::nullopt, std::nullopt, 0,
                       core::Rect(700, 0, 24, 24));
    sections = std::make_shared<app::SectionsModel>(
        core::Profile(usual, "ふだん", assigned, {}, core::Section::hidden), settingsSelf);
    sections->update(items, running, std::nullopt);
    profiles = std::make_shared<app::ProfilesModel>();
    profiles->setChoices({{usual, "ふだん", true}, {work, "仕事", false}});
    rules = std::make_shared<app::RulesModel>();
    rules->setProfiles(profiles->choices());
    std::vector<app::RuleRow> rows;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [id, name] = longApplicationNames[i];
        rows.push_back(
            {core::Uuid::random(), id, name, core::AppRule::Condition::running, work, "仕事", i == 0});
    }
    rules->setRows(rows);
    auto general = std::make_shared<app::GeneralModel>();
    return app::SettingsWindowController::create(
        sections, profiles, rules, general,
        app::SettingsWindowController::Services{.executor = &executor,
                                                .now = {},
                                                .windows = {},
                                                .pages = {.icons = nullptr, .name = longApplicationName}});
}

} // namespace

int saveLongApplicationNamePages(const QString& folder) {
    demo::DesktopAppearance::apply(false);
    int failures = 0;
    for (const auto page : {app::SettingsPage::sections, app::SettingsPage::rules}) {
        for (const int width :
             {app::SettingsRootView::minimumWidth, app::SettingsWindowController::contentWidth}) {
            concurrency::ManualExecutor executor;
            std::shared_ptr<app::SectionsModel> sections;
            std::shared_ptr<app::ProfilesModel> profiles;
            std::shared_ptr<app::RulesModel> rules;
            const auto controller = longNamesWindow(executor, sections, profiles, rules);
            controller->show(page);
            controller->window()->resize(width, page == app::SettingsPage::sections ? 860 : 640);
            for (int i = 0; i < 5; ++i) {
                QApplication::processEvents();
            }
            const std::string name =
                "settings-" + std::string(app::rawValue(page)) + "-long-app-names-" + std::to_string(width);
            failures += save(controller->window()->grab().toImage(), folder, name.c_str()) ? 0 : 1;
            controller->close();
        }
    }
    return failures;
}

// The below-bar panel with the default desktop's first entries, the first
// three applications named with the long names above (one of them with two
// items).
int saveLongApplicationNamePanel(const QString& folder) {
    const auto platform = collapsedDesktop();
    ProgramScene scene(platform, false);
    auto entries = core::BelowBarList::entries(runningItems(*platform->desktop()), everydayProfile(false),
                                               core::bundleIdentifier, {});
    entries.resize(std::min<std::size_t>(entries.size(), 6));
    std::map<std::string, std::string> renamed;
    for (const auto& listed : entries) {
        if (renamed.size() < 3 && !renamed.contains(listed.bundleID)) {
            const std::size_t next = renamed.size();
            renamed[listed.bundleID] = longApplicationNames[next].second;
        }
    }
    app::BelowBarController controller({platform->screens(), platform->input(), platform->statusBar(),
                                        platform->input(), platform->programWindows(), scene.icons,
                                        [renamed, usual = scene.name()](const std::string& id) {
                                            const auto found = renamed.find(id);
                                            return found == renamed.end() ? usual(id) : found->second;
                                        },
                                        scene.place()});
    const auto window = scene.item.statusItem()->buttonWindow();
    controller.show(entries, window ? std::optional(window->frame) : std::nullopt);
    const QImage image = scene.picture(*controller.panel());
    controller.close();
    constexpr int width = 900;
    constexpr int height = 300;
    return save(image.copy(image.width() - width, 0, width, height), folder, "belowbar-long-app-names") ? 0
                                                                                                        : 1;
}

} // namespace pellacor::screenshots

namespace pellacor::screenshots {

namespace {

// The default desktop's first four hidden applications named with the four
// names that part only near their ends.
std::map<std::string, std::string> twinRenames(const platform::SimulatedPlatform& platform) {
    const auto entries = core::BelowBarList::entries(runningItems(*platform.desktop()),
                                                     everydayProfile(false), core::bundleIdentifier, {});
    const auto twins = twinApplicationNames();
    std::map<std::string, std::string> renamed;
    for (const auto& listed : entries) {
        if (renamed.size() < twins.size() && !renamed.contains(listed.bundleID)) {
            const std::size_t next = renamed.size();
            renamed[listed.bundleID] = twins[next];
        }
    }
    return renamed;
}

std::function<std::string(const std::string&)>
renamedOr(std::map<std::string, std::string> renamed, std::function<std::string(const std::string&)> usual) {
    return [renamed = std::move(renamed), usual = std::move(usual)](const std::string& id) {
        const auto found = renamed.find(id);
        return found == renamed.end() ? usual(id) : found->second;
    };
}

} // namespace

// The sections page at the window's default size over the four applications,
// two shown and two hidden, beside one of a usual name.
int saveTwinNameSectionsPage(const QString& folder) {
    demo::DesktopAppearance::apply(false);
    const core::Uuid usual = core::Uuid::random();
    const auto twins = twinApplicationNames();
    std::map<core::AppKey, core::Section> assigned;
    std::vector<core::ItemSnapshot> items;
    std::set<std::string> running{settingsSelf};
    std::map<std::string, std::string> names{{"com.example.cobaltide", "Cobaltide"}};
    for (std::size_t i = 0; i <= twins.size(); ++i) {
        const std::string id =
            i < twins.size() ? "com.example.twin" + std::to_string(i) : "com.example.cobaltide";
        if (i < twins.size()) {
            names[id] = twins[i];
        }
        assigned.emplace(core::AppKey(id), i % 2 == 0 ? core::Section::shown : core::Section::hidden);
        items.emplace_back(id, 500 + static_cast<int>(i), id + ".status", std::nullopt, std::nullopt, 0,
                           core::Rect(100.0 + 30.0 * static_cast<double>(i), 0, 24, 24));
        running.insert(id);
    }
    items.emplace_back(settingsSelf, 950, settingsSelf + ".status", std::nullopt, std::nullopt, 0,
                       core::Rect(700, 0, 24, 24));
    auto sections = std::make_shared<app::SectionsModel>(
        core::Profile(usual, "ふだん", assigned, {}, core::Section::hidden), settingsSelf);
    sections->update(items, running, std::nullopt);
    auto profiles = std::make_shared<app::ProfilesModel>();
    profiles->setChoices({{usual, "ふだん", true}});
    auto rules = std::make_shared<app::RulesModel>();
    rules->setProfiles(profiles->choices());
    concurrency::ManualExecutor executor;
    const auto controller = app::SettingsWindowController::create(
        sections, profiles, rules, std::make_shared<app::GeneralModel>(),
        app::SettingsWindowController::Services{
            .executor = &executor,
            .now = {},
            .windows = {},
            .pages = {.icons = nullptr, .name = renamedOr(names, [](const std::string& id) { return id; })}});
    controller->show(app::SettingsPage::sections);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    const bool saved = save(controller->window()->grab().toImage(), folder, "settings-sections-twin-names");
    controller->close();
    return saved ? 0 : 1;
}

// The search panel over the default desktop with the four names, the query
// that lists them alone typed.
int saveTwinNameSearch(const QString& folder) {
    auto platform = std::make_shared<platform::SimulatedPlatform>();
    ProgramScene scene(platform, false);
    auto window = std::make_shared<app::SearchWindow>(app::SearchWindow::Services{
        platform->screens(), platform->input(), platform->programWindows(), scene.icons, scene.place()});
    app::SearchController controller(
        std::make_shared<app::SearchModel>(renamedOr(twinRenames(*platform), scene.name())), window,
        scene.icons, [] {});
    controller.show(core::SearchList::candidates(runningItems(*platform->desktop()), everydayProfile(true),
                                                 core::bundleIdentifier));
    waitFor([&] { return !window->isAwaitingKey(); }, std::chrono::seconds(5));
    controller.model().setQuery("とても");
    const QImage image = scene.picture(*window->panel());
    controller.close("司令塔");
    return save(image.copy(256, 0, 1000, 660), folder, "search-twin-names") ? 0 : 1;
}

// The below-bar panel with every entry the default desktop lists, the first
// four applications named with the four names (one of them with two items),
// Lanternmeter's three items among the others.
int saveTwinNamePanel(const QString& folder) {
    const auto platform = collapsedDesktop();
    ProgramScene scene(platform, false);
    auto entries = core::BelowBarList::entries(runningItems(*platform->desktop()), everydayProfile(false),
                                               core::bundleIdentifier, {});
    app::BelowBarController controller({platform->screens(), platform->input(), platform->statusBar(),
                                        platform->input(), platform->programWindows(), scene.icons,
                                        renamedOr(twinRenames(*platform), scene.name()), scene.place()});
    const auto window = scene.item.statusItem()->buttonWindow();
    controller.show(entries, window ? std::optional(window->frame) : std::nullopt);
    const QRect panel = controller.panel()->geometry();
    const QImage image = scene.picture(*controller.panel());
    controller.close();
    const int left = std::max(0, panel.left() - 40);
    return save(image.copy(left, 0, image.width() - left, panel.bottom() + 40), folder, "belowbar-twin-names")
               ? 0
               : 1;
}

} // namespace pellacor::screenshots
