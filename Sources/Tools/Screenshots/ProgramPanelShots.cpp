// The running program's panels used as a person uses them: the below-bar
// panel a click opened, the search panel its hot key opened, and search
// presses of an application the bar has no room for beside the notch.
#include "DemoDesktop/SyntheticClick.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/RunningProgram.h"
#include "Trayvane/App/EngineComponent.h"
#include "Trayvane/App/PanelsComponent.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/Panels/BelowBarCell.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/SearchController.h"

#include <QApplication>
#include <QKeyEvent>
#include <chrono>
#include <cstdio>

namespace pellacor::screenshots {

namespace {

// The right-hand part of the desktop where the bar and the panel under the control item are.
QImage underTheControlItem(const QImage& image) {
    constexpr int width = 1200;
    constexpr int height = 400;
    return image.copy(image.width() - width, 0, width, height);
}

// Opens the search panel with its hot key and types the query once the window
// system has made it so: the panel active and its field holding the keyboard.
bool searchWithHotKey(RunningProgram& program, const QString& query) {
    program.pressSearchKey();
    const auto typable = [&] {
        const QWidget* active = QApplication::activeWindow();
        return program.delegate().panels().search().isOpen() && active != nullptr &&
               active->objectName() == "search:panel" && QApplication::focusWidget() != nullptr;
    };
    if (!waitFor(typable, std::chrono::seconds(5))) {
        std::fprintf(stderr, "pellacor-screenshots: the hot key did not open the search panel\n");
        return false;
    }
    for (const QChar character : query) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    return true;
}

} // namespace

// With the below-bar switch set before launch: the panel after a click on the
// control item, and the hidden item's menu after a click on its cell.
int renderBelowBarClicks(const QString& folder) {
    RunningProgram program({.belowBar = true});
    if (!program.collapsed()) {
        return 2;
    }
    program.clickControlItem();
    auto* panel = program.delegate().panels().belowBar().panel();
    if (!waitFor([&] { return panel != nullptr && panel->isVisible(); }, std::chrono::seconds(5))) {
        std::fprintf(stderr, "pellacor-screenshots: a click did not open the below-bar panel\n");
        return 2;
    }
    // The icons are drawn on a queue of their own.
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    int failures =
        save(underTheControlItem(program.picture()), folder, "program-belowbar-click-light") ? 0 : 1;

    auto* cell = panel->findChild<app::BelowBarCell*>(QString("belowbar:") + programHiddenApp + "#0");
    if (cell == nullptr) {
        std::fprintf(stderr, "pellacor-screenshots: no cell for %s\n", programHiddenApp);
        return failures + 1;
    }
    demo::sendClick(*cell, QRectF(cell->rect()).center());
    if (!waitFor([&] { return program.menuOpenOf(programHiddenApp); }, std::chrono::seconds(15))) {
        std::fprintf(stderr, "pellacor-screenshots: the cell did not open the item's menu\n");
        return failures + 1;
    }
    failures +=
        save(underTheControlItem(program.picture()), folder, "program-belowbar-cell-menu-light") ? 0 : 1;
    return failures;
}

// The search panel opened with its hot key, a query typed.
int renderSearchHotKey(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed()) {
        return 2;
    }
    if (!searchWithHotKey(program, "fern")) {
        return 2;
    }
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    constexpr int left = 256;
    constexpr int width = 1000;
    constexpr int height = 660;
    return save(program.picture().copy(left, 0, width, height), folder, "program-search-hotkey-query-light")
               ? 0
               : 1;
}

// The bar revealed beside the notch, an application it had no room for found
// by search and pressed with Return: its item on the bar, its menu open.
int renderNotchFoldedSearchPress(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed() || !revealedBesideTheNotch(program)) {
        return 2;
    }
    if (!searchWithHotKey(program, "bramb")) {
        return 2;
    }
    QKeyEvent submit(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &submit);
    if (!waitFor([&] { return program.menuOpenOf(notchFoldedApp); }, std::chrono::seconds(15))) {
        std::fprintf(stderr, "pellacor-screenshots: the search press did not open %s's menu\n",
                     notchFoldedApp);
        return 1;
    }
    return save(underTheControlItem(program.picture()), folder, "program-search-press-notch-folded-light")
               ? 0
               : 1;
}

// Paused by the person, beside the notch, an application the bar has no room
// for found by search and pressed with Return: the other icons step aside
// while its menu is open.
int renderPausedNotchFoldedSearchPress(const QString& folder) {
    RunningProgram program({});
    if (!program.collapsed()) {
        return 2;
    }
    program.delegate().engine().coordinator()->pause();
    if (!waitFor([&] { return !program.onBar(notchFoldedApp) && program.onBar(programHiddenApp); },
                 std::chrono::seconds(10)) ||
        !searchWithHotKey(program, "bramb")) {
        std::fprintf(stderr, "pellacor-screenshots: the paused bar did not fold %s\n", notchFoldedApp);
        return 2;
    }
    QKeyEvent submit(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &submit);
    if (!waitFor([&] { return program.menuOpenOf(notchFoldedApp); }, std::chrono::seconds(15))) {
        std::fprintf(stderr, "pellacor-screenshots: the paused search press did not open %s's menu\n",
                     notchFoldedApp);
        return 1;
    }
    return save(underTheControlItem(program.picture()), folder,
                "program-search-press-paused-notch-folded-light")
               ? 0
               : 1;
}

// Started paused with Shift held: the same press opens nothing, and the
// search panel comes back saying why.
int renderPausedAtLaunchSearchNotice(const QString& folder) {
    RunningProgram program({.shiftAtLaunch = true});
    const auto paused = [&] {
        return program.delegate().engine().coordinator()->baseState() == core::MenuBarState::paused;
    };
    if (!waitFor(paused, std::chrono::seconds(10)) || !searchWithHotKey(program, "bramb")) {
        std::fprintf(stderr, "pellacor-screenshots: the program did not start paused\n");
        return 2;
    }
    // The candidates come with the read the opening starts.
    waitFor([] { return false; }, std::chrono::milliseconds(500));
    QKeyEvent submit(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &submit);
    auto& search = program.delegate().panels().search();
    const auto told = [&] {
        const QWidget* active = QApplication::activeWindow();
        return search.isOpen() && !search.model().notice().empty() && active != nullptr &&
               active->objectName() == "search:panel";
    };
    if (!waitFor(told, std::chrono::seconds(15))) {
        std::fprintf(stderr, "pellacor-screenshots: the search panel did not say why nothing opened\n");
        return 1;
    }
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    constexpr int left = 256;
    constexpr int width = 1000;
    constexpr int height = 760;
    return save(program.picture().copy(left, 0, width, height), folder,
                "program-search-notice-paused-at-launch-light")
               ? 0
               : 1;
}

} // namespace pellacor::screenshots
