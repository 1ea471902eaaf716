// The running program's settings window: the sections page with the bar
// collapsed, revealed beside the notch and without the permission, and the
// sheets of a profile that rules switch to.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Model/AppRule.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/RunningProgram.h"
#include "Trayvane/App/EngineComponent.h"
#include "Trayvane/App/SettingsComponent.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/ProfileBar.h"
#include "Trayvane/Settings/ProfileDeleteSheet.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/RulesSettingsView.h"
#include "Trayvane/Settings/SettingsWindowController.h"

#include <QWidget>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace pellacor::screenshots {

int saveRunningSections(RunningProgram& program, const QString& folder, int height, const std::string& name) {
    const auto& settings = program.delegate().settings().settingsWindow();
    settings->show(app::SettingsPage::sections);
    // The window's showing asks for a fresh read; the icons are drawn on a queue of their own.
    waitFor([] { return false; }, std::chrono::milliseconds(1500));
    QWidget* window = settings->window();
    if (window == nullptr) {
        std::fprintf(stderr, "pellacor-screenshots: the settings window did not open\n");
        return 2;
    }
    window->resize(app::SettingsWindowController::contentWidth, height);
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        waitFor([] { return false; }, std::chrono::milliseconds(200));
        const std::string shot = name + (dark ? "-dark" : "-light");
        failures += save(window->grab().toImage(), folder, shot.c_str()) ? 0 : 1;
    }
    demo::DesktopAppearance::apply(false);
    settings->close();
    return failures;
}

namespace {

// The running program with a second profile, "仕事", that two rules switch
// to: one while the menu-bar application Lanternmeter is in front, one while
// Murmurtask runs (which it does, so "仕事" is in use). Nothing when the
// program would not take them.
std::optional<core::Uuid> workProfileWithTwoRules(RunningProgram& program) {
    auto& settings = program.delegate().settings();
    auto& profiles = *settings.profilesModel();
    const auto usual = profiles.active();
    if (!usual || !profiles.actions().onAdd("仕事")) {
        std::fprintf(stderr, "pellacor-screenshots: the program did not add a profile\n");
        return std::nullopt;
    }
    const core::Uuid work = profiles.active()->id;
    profiles.actions().onSwitch(usual->id);
    auto& rules = *settings.rulesModel();
    using Condition = core::AppRule::Condition;
    if (!rules.actions().onAdd("com.example.lanternmeter", Condition::frontmost, work) ||
        !rules.actions().onAdd("com.example.murmurtask", Condition::running, work)) {
        std::fprintf(stderr, "pellacor-screenshots: the program did not add the rules\n");
        return std::nullopt;
    }
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    return work;
}

// The running program's settings window on one page, 560 wide and `height`
// tall, in the appearance given, with a sheet the page opens hanging from it.
QImage runningSettingsWithSheet(RunningProgram& program, app::SettingsPage page, int height, bool dark,
                                const std::function<QWidget*(QWidget& window)>& openSheet) {
    const auto& settings = program.delegate().settings().settingsWindow();
    demo::DesktopAppearance::apply(dark);
    settings->show(page);
    waitFor([] { return false; }, std::chrono::milliseconds(800));
    QWidget* window = settings->window();
    if (window == nullptr) {
        std::fprintf(stderr, "pellacor-screenshots: the settings window did not open\n");
        return {};
    }
    window->resize(app::SettingsWindowController::contentWidth, height);
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    QWidget* sheet = openSheet(*window);
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    QImage image = withSheet(*window, sheet);
    if (sheet != nullptr) {
        sheet->close();
    }
    settings->close();
    return image;
}

} // namespace

// The settings window on the sections page of the program running on the
// desktop, with the bar collapsed: the hidden band's applications are off the
// bar by the program's doing and their rows say nothing of macOS.
int renderCollapsedSections(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed()) {
        return 2;
    }
    return saveRunningSections(program, folder, 900, "program-sections-collapsed");
}

// The settings window on the sections page of the running program with the
// bar revealed beside the notch: the applications folded behind the chevron
// for want of room read as the others do, without a word of macOS.
int renderNotchOverflowSections(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed() || !revealedBesideTheNotch(program)) {
        return 2;
    }
    return saveRunningSections(program, folder, 1500, "program-sections-notch-overflow");
}

// The settings window on the sections page of the running program after the
// accessibility permission was withdrawn: nothing is hidden, and no row of the
// hidden band blames macOS for the items it last read off the bar.
int renderSectionsWithoutPermission(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed()) {
        return 2;
    }
    program.setTrusted(false);
    const auto& coordinator = *program.delegate().engine().coordinator();
    if (!waitFor([&] { return coordinator.effectiveState() == core::MenuBarState::needsPermission; },
                 std::chrono::seconds(10))) {
        std::fprintf(stderr, "pellacor-screenshots: the program did not notice the withdrawn permission\n");
        return 2;
    }
    return saveRunningSections(program, folder, 1500, "program-sections-without-permission");
}

// The delete sheet of a profile that rules switch to, over the running
// program's sections page: it says how many rules go with it; light and dark.
// Then the add-rule sheet with the menu-bar application Lanternmeter chosen
// "while in front", saying that such a rule never switches, and the rules page
// whose stored rule of that kind says the same.
int renderProfileAndRuleSheets(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed() || !workProfileWithTwoRules(program)) {
        return 2;
    }
    int failures = 0;
    for (const bool dark : {false, true}) {
        const std::string appearance = dark ? "-dark" : "-light";
        const QImage deleting =
            runningSettingsWithSheet(program, app::SettingsPage::sections, 420, dark, [](QWidget& window) {
                auto* bar = window.findChild<app::ProfileBar*>();
                if (bar == nullptr) {
                    return static_cast<QWidget*>(nullptr);
                }
                bar->remove();
                return static_cast<QWidget*>(bar->deleteSheet());
            });
        failures +=
            save(deleting, folder, ("program-profile-delete-sheet-with-rules" + appearance).c_str()) ? 0 : 1;
        const QImage adding =
            runningSettingsWithSheet(program, app::SettingsPage::rules, 640, dark, [](QWidget& window) {
                auto* page = window.findChild<app::RulesSettingsView*>();
                if (page == nullptr) {
                    return static_cast<QWidget*>(nullptr);
                }
                page->openAddSheet();
                app::RuleAddSheet* sheet = page->addSheet();
                for (const auto& choice : sheet->apps()) {
                    if (choice.bundleID == "com.example.lanternmeter") {
                        sheet->chooseApp(choice);
                    }
                }
                sheet->chooseCondition(core::AppRule::Condition::frontmost);
                return static_cast<QWidget*>(sheet);
            });
        failures +=
            save(adding, folder, ("program-rule-add-sheet-menu-bar-app" + appearance).c_str()) ? 0 : 1;
        const QImage rules =
            runningSettingsWithSheet(program, app::SettingsPage::rules, 640, dark,
                                     [](QWidget&) { return static_cast<QWidget*>(nullptr); });
        failures += save(rules, folder, ("program-rules-menu-bar-app" + appearance).c_str()) ? 0 : 1;
    }
    demo::DesktopAppearance::apply(false);
    return failures;
}

} // namespace pellacor::screenshots
