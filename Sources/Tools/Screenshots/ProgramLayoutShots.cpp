// The running program and the bar's order and room: the reorder that needs
// the layout folder, with the real folder dialog, the rules page's panel for
// another application, both dialogs in English, and a bar beside the notch
// filled until the control item folds: the rescue, what names the
// application kept off (also on a sections page kept open all along), and a
// reveal with the control item on the bar.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Model/Profile.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/RunningProgram.h"
#include "Trayvane/App/ApplicationPanel.h"
#include "Trayvane/App/EngineComponent.h"
#include "Trayvane/App/LayoutFolderPanel.h"
#include "Trayvane/App/QtTranslations.h"
#include "Trayvane/App/SettingsComponent.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionRowView.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SectionsSettingsView.h"
#include "Trayvane/Settings/SettingsWindowController.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The right-hand part of the bar, twice as large so the order reads.
QImage theBar(const QImage& image) {
    constexpr int width = 760;
    constexpr int height = 40;
    return image.copy(image.width() - width, 0, width, height)
        .scaled(width * 2, height * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The desktop with a program's file dialog drawn over it, dimmed, once the
// dialog's list has filled in (from a thread of the dialog's own).
QImage withFileDialog(RunningProgram& program, QWidget& dialog) {
    waitFor([] { return false; }, std::chrono::milliseconds(500));
    QImage image = program.picture();
    {
        QPainter painter(&image);
        const QImage panel = dialog.grab().toImage();
        painter.fillRect(image.rect(), QColor(0, 0, 0, 40));
        painter.drawImage((image.width() - panel.width()) / 2, 120, panel);
    }
    return image;
}

} // namespace

namespace {

// Applications moved to shown one after another on the sections page, beside
// the notch, the layout folder granted, until the bar has no room left for
// the control item, which folds behind the chevron (the fifth move does it,
// the sixth at the latest). Hiding goes on and makes room for it. Whether the
// control item is back on the bar, said on failure. Each move is `toShown`,
// the sections model's own unless given.
bool shownUntilTheControlItemFoldsAndIsRescued(RunningProgram& program,
                                               std::function<void(const std::string&)> toShown = {}) {
    auto& sections = *program.delegate().settings().sectionsModel();
    if (!toShown) {
        toShown = [&sections](const std::string& app) { sections.move({app}, core::Section::shown); };
    }
    const auto& coordinator = *program.delegate().engine().coordinator();
    const std::vector<std::string> moved{"com.example.fernlight",    "com.example.murmurtask",
                                         "com.example.quillowsync",  "com.example.orbitab",
                                         "com.example.lanternmeter", "com.example.driftkey"};
    bool folded = false;
    for (const auto& app : moved) {
        toShown(app);
        // The menu bar records the items it shows a while after they show.
        if (waitFor([&] { return !program.controlItemOnBar(); }, std::chrono::milliseconds(3500))) {
            folded = true;
            break;
        }
    }
    if (!folded && !waitFor([&] { return !program.controlItemOnBar(); }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "pellacor-screenshots: six shown applications did not fold the control item\n");
        return false;
    }
    const auto back = [&] {
        return program.controlItemOnBar() && coordinator.effectiveState() == core::MenuBarState::collapsed;
    };
    if (!waitFor(back, std::chrono::seconds(30))) {
        std::fprintf(stderr, "pellacor-screenshots: the folded control item did not come back on the bar\n");
        return false;
    }
    // Some ticks of the notch handling and of the control item's checks.
    waitFor([] { return false; }, std::chrono::seconds(8));
    if (!back()) {
        std::fprintf(stderr, "pellacor-screenshots: the control item left the bar again\n");
        return false;
    }
    return true;
}

// The control item's menu, opened by a right click, drawn below the control
// item where the program opens it on a screen as large as the desktop's,
// and closed again; 0 when saved.
int saveControlMenu(RunningProgram& program, const QString& folder, const char* name) {
    program.rightClickControlItem();
    waitFor([] { return false; }, std::chrono::milliseconds(500));
    QImage withMenu = program.picture();
    const auto control = program.controlItemRect();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(window) != nullptr && window->isVisible()) {
            if (control) {
                const QImage menu = window->grab().toImage();
                QPainter painter(&withMenu);
                const int x = std::min(static_cast<int>(control->left()), withMenu.width() - menu.width());
                painter.drawImage(x, static_cast<int>(control->bottom()) + 2, menu);
            }
            window->hide();
        }
    }
    // The closed menu gives the control item back before the next click.
    waitFor([] { return false; }, std::chrono::milliseconds(500));
    if (!control) {
        std::fprintf(stderr, "pellacor-screenshots: the control item is not on the bar for its menu\n");
        return 1;
    }
    constexpr int width = 760;
    return save(withMenu.copy(withMenu.width() - width, 0, width, 330), folder, name) ? 0 : 1;
}

} // namespace

// The bar drawn once the control item is back on it.
int renderSixthShownBesideTheNotch(const QString& folder) {
    RunningProgram program({.layoutFolderGranted = true});
    if (!program.collapsed()) {
        return 2;
    }
    if (!shownUntilTheControlItemFoldsAndIsRescued(program)) {
        return 1;
    }
    return save(theBar(program.picture()), folder, "program-sixth-shown-notch-light") ? 0 : 1;
}

// The same full bar after the rescue: the control item's menu names the
// application the bar had no room for, and so does its row on the sections
// page; a click reveals the hidden section with the control item still on
// the bar, its menu naming the hidden applications that folded behind the
// chevron for want of room, and the next click collapses.
int renderFullNotchedBar(const QString& folder) {
    RunningProgram program({.layoutFolderGranted = true});
    if (!program.collapsed()) {
        return 2;
    }
    if (!shownUntilTheControlItemFoldsAndIsRescued(program)) {
        return 1;
    }
    const auto& coordinator = *program.delegate().engine().coordinator();
    if (coordinator.keptOffForRoom().empty()) {
        std::fprintf(stderr, "pellacor-screenshots: nothing is kept off the full bar\n");
        return 1;
    }
    int failures = saveControlMenu(program, folder, "program-full-notch-menu-light");
    failures += saveRunningSections(program, folder, 1100, "program-full-notch-sections");

    program.clickControlItem();
    if (!waitFor([&] { return coordinator.effectiveState() == core::MenuBarState::revealed; },
                 std::chrono::seconds(5))) {
        std::fprintf(stderr, "pellacor-screenshots: a click did not reveal the full bar\n");
        return failures + 1;
    }
    // Long enough for the control item's checks to see it gone, were it pushed off.
    waitFor([] { return false; }, std::chrono::seconds(5));
    if (!program.controlItemOnBar()) {
        std::fprintf(stderr, "pellacor-screenshots: the reveal pushed the control item off the bar\n");
        return failures + 1;
    }
    failures += save(theBar(program.picture()), folder, "program-full-notch-revealed-light") ? 0 : 1;
    // The reveal stopped short: once the program has read the settled bar,
    // its menu names what folded behind the chevron.
    if (!waitFor([&] { return !coordinator.foldedWhileRevealed().empty(); }, std::chrono::seconds(8))) {
        std::fprintf(stderr, "pellacor-screenshots: the reveal that stopped short named nothing\n");
        return failures + 1;
    }
    failures += saveControlMenu(program, folder, "program-full-notch-revealed-menu-light");
    program.clickControlItem();
    if (!waitFor([&] { return coordinator.effectiveState() == core::MenuBarState::collapsed; },
                 std::chrono::seconds(5))) {
        std::fprintf(stderr, "pellacor-screenshots: the next click did not collapse the bar\n");
        return failures + 1;
    }
    return failures;
}

// The settings window opened on the sections page before the same moves,
// made with the rows' "移す" menus, and kept open with the pointer resting
// on the list, where the rows keep their places: once the program has
// brought the control item back, the row of the application it keeps off
// the bar for want of room says so on the open page; light and dark.
int renderRescuedRowOnOpenPage(const QString& folder) {
    RunningProgram program({.layoutFolderGranted = true});
    if (!program.collapsed()) {
        return 2;
    }
    auto& settings = *program.delegate().settings().settingsWindow();
    settings.show(app::SettingsPage::sections);
    waitFor([] { return false; }, std::chrono::milliseconds(1500));
    QWidget* window = settings.window();
    auto* page = window != nullptr ? window->findChild<app::SectionsSettingsView*>() : nullptr;
    if (page == nullptr) {
        std::fprintf(stderr, "pellacor-screenshots: the settings window did not open on its sections page\n");
        return 2;
    }
    window->resize(app::SettingsWindowController::contentWidth, 1100);
    const QPointF inList(page->list().width() / 2.0, 20);
    QEnterEvent enter(inList, inList, page->list().mapToGlobal(inList));
    QApplication::sendEvent(&page->list(), &enter);
    const auto withRowMenu = [page](const std::string& app) {
        app::SectionRowView* row = page->row(app);
        QAction* entry = row != nullptr ? row->moveMenu()->findChild<QAction*>("move:shown") : nullptr;
        if (entry != nullptr) {
            entry->trigger();
        }
    };
    if (!shownUntilTheControlItemFoldsAndIsRescued(program, withRowMenu)) {
        return 1;
    }
    const auto keptOff = program.delegate().engine().coordinator()->keptOffForRoom();
    app::SectionRowView* row = keptOff.empty() ? nullptr : page->row(keptOff.begin()->bundleID());
    if (row == nullptr || !page->hold().isHeld()) {
        std::fprintf(stderr, "pellacor-screenshots: no row of an application kept off the full bar, or the "
                             "rows did not keep their places\n");
        return 1;
    }
    if (!row->noteLabel().isVisibleTo(row)) {
        std::fprintf(stderr, "pellacor-screenshots: the open page does not say why %s is off the bar\n",
                     keptOff.begin()->bundleID().c_str());
    }
    page->ensureWidgetVisible(row);
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        waitFor([] { return false; }, std::chrono::milliseconds(200));
        failures += save(window->grab().toImage(), folder,
                         dark ? "program-rescued-row-open-page-dark" : "program-rescued-row-open-page-light")
                        ? 0
                        : 1;
    }
    demo::DesktopAppearance::apply(false);
    settings.close();
    return failures;
}

// Starts on a full bar beside the notch: nine applications in the shown
// section, keyed right of the control item, leave it no room at any start,
// which begins on a bar that hides nothing. Launched, the program finds it
// folded and has it back on the collapsed bar; everything revealed and then
// paused, as from the General page, the bar hides nothing and the control
// item folds; resumed, it is back on the collapsed bar, and its menu names
// the application kept off for room.
int renderStartsOnAFullNotchedBar(const QString& folder) {
    RunningProgram program(
        {.shownRightOfTheControlItem = {
             "com.example.fernlight", "com.example.murmurtask", "com.example.zephyrin",
             "com.example.quillowsync", "com.example.orbitab", "com.example.lanternmeter",
             "com.example.tinderbell", "com.example.saffrontunnel", "com.example.driftkey"}});
    if (!program.collapsed()) {
        return 3;
    }
    const auto& coordinator = *program.delegate().engine().coordinator();
    const auto back = [&] {
        return program.controlItemOnBar() && coordinator.effectiveState() == core::MenuBarState::collapsed;
    };
    if (!waitFor(back, std::chrono::seconds(15))) {
        std::fprintf(stderr,
                     "pellacor-screenshots: the launch onto the full bar left the control item folded\n");
        return 3;
    }
    // The stand-in settles beside it.
    waitFor([] { return false; }, std::chrono::seconds(3));
    int failures = save(theBar(program.picture()), folder, "program-full-notch-launch-light") ? 0 : 1;

    auto& engine = *program.delegate().engine().coordinator();
    engine.reveal(true);
    waitFor([] { return false; }, std::chrono::seconds(1));
    engine.pause();
    if (!waitFor([&] { return !program.controlItemOnBar(); }, std::chrono::seconds(5))) {
        std::fprintf(stderr, "pellacor-screenshots: the paused bar kept room for the control item\n");
        return failures + 2;
    }
    failures += save(theBar(program.picture()), folder, "program-full-notch-paused-light") ? 0 : 1;
    engine.resume();
    if (!waitFor(back, std::chrono::seconds(15))) {
        std::fprintf(stderr, "pellacor-screenshots: the resume left the control item folded\n");
        return failures + 2;
    }
    waitFor([] { return false; }, std::chrono::seconds(3));
    failures += save(theBar(program.picture()), folder, "program-full-notch-resumed-light") ? 0 : 1;
    failures += saveControlMenu(program, folder, "program-full-notch-resumed-menu-light");
    return failures;
}

// The reorder that needs the layout folder: the real dialog, answered with its
// button, and the bar before and after it follows the profile's order.
int renderLayoutFolderGrant(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed()) {
        return 2;
    }
    auto& delegate = program.delegate();
    core::Profile profile = delegate.settings().sectionsModel()->profile();
    const core::AppKey left("com.example.zephyrin");
    const core::AppKey right("com.example.lanternmeter");
    profile.assign(left, core::Section::shown);
    profile.assign(right, core::Section::shown);
    delegate.settings().sectionsModel()->actions().onChange(profile);
    // The menu bar records the items it shows a while after they show.
    waitFor([] { return false; }, std::chrono::milliseconds(3500));
    int failures = save(theBar(program.picture()), folder, "program-grant-bar-before-light") ? 0 : 1;

    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog->objectName() != app::LayoutFolderPanel::identifier || answered) {
            return;
        }
        answered = true;
        poll.stop();
        const QImage image = withFileDialog(program, *dialog);
        failures += save(image, folder, "program-grant-dialog-light") ? 0 : 1;
        for (auto* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "開く") {
                button->click();
                return;
            }
        }
        dialog->close();
    });
    poll.start(50);
    profile.order = {left, right};
    delegate.settings().sectionsModel()->actions().onReorder(profile);
    const auto follows = [&] {
        const auto order = delegate.settings().sectionsModel()->layoutOrder();
        if (!order) {
            return false;
        }
        const auto l = std::find(order->begin(), order->end(), left);
        const auto r = std::find(order->begin(), order->end(), right);
        return l != order->end() && r != order->end() && l < r;
    };
    if (!waitFor([&] { return answered && follows(); }, std::chrono::seconds(15))) {
        std::fprintf(stderr, "pellacor-screenshots: the bar did not follow the profile after the grant\n");
        return failures + 1;
    }
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    failures += save(theBar(program.picture()), folder, "program-grant-bar-after-light") ? 0 : 1;
    return failures;
}

// The rules page's "other application" panel: the real file dialog over the
// simulated Applications folder, with a bundle for each installed application.
int renderRuleApplicationPanel(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed()) {
        return 1;
    }
    int failures = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog->objectName() != app::ApplicationPanel::identifier) {
            return;
        }
        poll.stop();
        const QImage image = withFileDialog(program, *dialog);
        failures = save(image, folder, "program-rule-app-panel-light") ? 0 : 1;
        dialog->close();
    });
    poll.start(50);
    std::optional<std::optional<app::RuleAppChoice>> answer;
    program.delegate().settings().rulesModel()->actions().chooseOtherApp(
        [&](std::optional<app::RuleAppChoice> chosen) { answer = std::move(chosen); });
    waitFor([&] { return answer.has_value(); }, std::chrono::seconds(30));
    poll.stop();
    if (const auto chosen = answer.value_or(std::nullopt)) {
        std::fprintf(stderr, "pellacor-screenshots: the closed application panel still chose %s\n",
                     chosen->bundleID.c_str());
        return failures + 1;
    }
    return failures;
}

} // namespace pellacor::screenshots
