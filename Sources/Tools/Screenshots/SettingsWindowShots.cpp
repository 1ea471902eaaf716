// The settings window over models of its own: each page, a change of
// appearance under it, the longest profile name, a state document it could
// not read, the keyboard on a check box, and a small screen.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Storage/Store.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/Names.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/SettingsWindowScene.h"
#include "Trayvane/Settings/RulesDocumentText.h"
#include "Trayvane/Settings/SectionsDocumentText.h"
#include "Trayvane/Settings/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace pellacor::screenshots {

namespace {

// The settings window as a person first sees each of its pages: the tab bar
// and help button above a divider, light or dark.
QImage renderSettingsWindow(app::SettingsPage page, bool dark) {
    demo::DesktopAppearance::apply(dark);
    SettingsWindowScene scene;
    scene.show(page);
    return scene.shot();
}

} // namespace

// The rules page opened in the light appearance, the desktop then switched to
// dark and a rule added: the page, its rows and the new one in the dark
// appearance; then switched back to light, all of it light again.
int saveRulesAddedWhileDark(const QString& folder) {
    demo::DesktopAppearance::apply(false);
    SettingsWindowScene scene;
    scene.show(app::SettingsPage::rules);
    demo::DesktopAppearance::apply(true);
    auto rows = scene.rules->rows();
    rows.front().isApplying = true;
    rows.push_back({core::Uuid::random(), "com.example.orbitab", "Orbitab", core::AppRule::Condition::running,
                    scene.work, "仕事", false});
    scene.rules->setRows(rows);
    int failures = save(scene.shot(), folder, "settings-rules-added-while-dark") ? 0 : 1;
    demo::DesktopAppearance::apply(false);
    failures += save(scene.shot(), folder, "settings-rules-added-while-dark-back-to-light") ? 0 : 1;
    return failures;
}

// The sections page at the window's default width with the active profile
// named with the longest name allowed, light and dark.
int saveSectionsWithLongProfileName(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        SettingsWindowScene scene;
        scene.profiles->setChoices({{scene.usual, longestProfileName, true}, {scene.work, "仕事", false}});
        scene.show(app::SettingsPage::sections);
        const char* name =
            dark ? "settings-sections-long-profile-name-dark" : "settings-sections-long-profile-name-light";
        failures += save(scene.shot(), folder, name) ? 0 : 1;
    }
    return failures;
}

namespace {

// The settings window's sections and rules pages as the program shows them
// over a state document it could not read, which holds rules: the store's own
// texts, with the document's place, over what the program runs on then (one
// profile whose new applications are shown, no rules), light or dark.
QImage renderUnreadDocument(app::SettingsPage page, bool dark) {
    demo::DesktopAppearance::apply(dark);
    const QTemporaryDir scratch;
    const app::SettingsStore store{
        core::Store(writeUnreadableDocument(std::filesystem::path(scratch.path().toStdString())))};
    auto model = sectionsOver(store.activeProfile());
    model->setSaveWarning(app::sectionsSaveWarning(store.notice()));
    model->setDocumentPlace(app::documentPlaceLine(store.notice()));
    const core::Uuid active = store.activeProfile().id();
    auto profiles = std::make_shared<app::ProfilesModel>();
    profiles->setChoices({{active, store.activeProfile().name, true}});
    auto rules = std::make_shared<app::RulesModel>();
    rules->setProfiles(profiles->choices());
    rules->setDocumentWarning(app::rulesDocumentWarning(store.notice()));
    SettingsWindowScene scene(model, profiles, rules);
    scene.show(page);
    return scene.shot();
}

} // namespace

int saveSettingsWindows(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        const char* appearance = dark ? "-dark" : "-light";
        for (const auto page : app::allSettingsPages) {
            const std::string name = "settings-window-" + std::string(app::rawValue(page)) + appearance;
            failures += save(renderSettingsWindow(page, dark), folder, name.c_str()) ? 0 : 1;
        }
        // The General page shows nothing of the state document, so it has no picture over an unread one.
        for (const auto page : {app::SettingsPage::sections, app::SettingsPage::rules}) {
            const std::string name =
                "settings-" + std::string(app::rawValue(page)) + "-unreadable-document" + appearance;
            failures += save(renderUnreadDocument(page, dark), folder, name.c_str()) ? 0 : 1;
        }
    }
    return failures;
}

// The rules page with its add sheet open, after the window was shown again
// (a second start, the settings command), light and dark: the sheet drawn
// in front of the window only while it is the window with the keyboard, as
// the window system shows it, so a window raised over its own sheet shows
// none.
int saveSheetAfterWindowShownAgain(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        SettingsWindowScene scene;
        scene.show(app::SettingsPage::rules);
        QWidget& window = *scene.controller->window();
        window.findChild<QAbstractButton*>("rules:add")->click();
        QWidget* sheet = QApplication::activeModalWidget();
        const bool opened = sheet != nullptr && waitFor([sheet] { return sheet->isActiveWindow(); },
                                                        std::chrono::milliseconds(5000));
        scene.controller->show();
        for (int turn = 0; turn < 5; ++turn) {
            QApplication::processEvents();
        }
        if (!opened || !sheet->isActiveWindow()) {
            std::fprintf(stderr, "pellacor-screenshots: the add sheet lost the keyboard to its window\n");
            ++failures;
        }
        QWidget* front = opened && sheet->isActiveWindow() ? sheet : nullptr;
        failures += save(withSheet(window, front), folder,
                         dark ? "settings-sheet-shown-again-dark" : "settings-sheet-shown-again-light")
                        ? 0
                        : 1;
        if (sheet != nullptr) {
            sheet->close();
        }
    }
    return failures;
}

// The settings window's General page with the keyboard on a check box,
// "下の段に出す", reached with Tab from the help button as a person would,
// light and dark: the ring around the box and its label.
int saveGeneralKeyboardFocus(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        SettingsWindowScene scene;
        scene.show(app::SettingsPage::general);
        QWidget& window = *scene.controller->window();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!window.isActiveWindow() && waited.elapsed() < 5000) {
            QApplication::processEvents();
        }
        window.findChild<QWidget*>("settings:help")->setFocus(Qt::OtherFocusReason);
        for (int tab = 0; tab < 3; ++tab) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        }
        const QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->objectName() != "general:belowBar") {
            std::fprintf(stderr, "pellacor-screenshots: Tab did not reach the check box \"下の段に出す\"\n");
            ++failures;
        }
        failures +=
            save(scene.shot(), folder, dark ? "general-keyboard-focus-dark" : "general-keyboard-focus-light")
                ? 0
                : 1;
    }
    return failures;
}

// The settings window as it opens on a 1366 × 768 screen (the simulated one
// is larger): whole on that screen, its page scrolled to its end, where the
// new-item choices (the sections page) or the pause button (General) must be
// reachable; drawn where it stands on the screen, over the screen's ground.
int saveSettingsOnSmallScreen(const QString& folder) {
    const QRect screen(0, 0, 1366, 768);
    const struct {
        app::SettingsPage page;
        bool dark;
        const char* name;
    } shots[] = {
        {app::SettingsPage::sections, false, "settings-window-1366x768-sections-end-light"},
        {app::SettingsPage::general, true, "settings-window-1366x768-general-end-dark"},
    };
    int failures = 0;
    for (const auto& shot : shots) {
        demo::DesktopAppearance::apply(shot.dark);
        SettingsWindowScene scene;
        scene.controller->close();
        const auto desktop = std::make_shared<platform::SimulatedPlatform>();
        scene.controller = app::SettingsWindowController::create(
            scene.model, scene.profiles, scene.rules, scene.general,
            app::SettingsWindowController::Services{
                .executor = &scene.executor,
                .now = {},
                .windows = {.screens = desktop->screens(),
                            .input = desktop->input(),
                            .place = {},
                            .programWindows = {},
                            .usableArea = [screen](const QPoint&) { return std::optional<QRect>(screen); }},
                .pages = {.icons = nullptr,
                          .name =
                              [names = std::map<std::string, std::string>(
                                   settingsApps.begin(), settingsApps.end())](const std::string& id) {
                                  const auto found = names.find(id);
                                  return found == names.end() ? id : found->second;
                              }},
            });
        scene.controller->show(shot.page);
        QApplication::processEvents();
        QWidget& window = *scene.controller->window();
        if (auto* page = qobject_cast<QScrollArea*>(scene.controller->rootView()->currentPane())) {
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        }
        QImage picture(screen.size(), QImage::Format_RGB32);
        picture.fill(shot.dark ? QColor(0x20, 0x1C, 0x2E) : QColor(0xB8, 0xB0, 0xD0));
        QPainter painter(&picture);
        painter.drawImage(window.geometry().topLeft(), scene.shot());
        painter.end();
        failures += save(picture, folder, shot.name) ? 0 : 1;
    }
    return failures;
}

} // namespace pellacor::screenshots
