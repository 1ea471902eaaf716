// Renders the named states of the demo desktop to PNG files, one per state,
// for a person to look at: pellacor-screenshots OUTPUT-FOLDER.
// Each set of pictures has a file of its own (PictureSets.h says which); the
// table below lists the sets and the files they write.
#include "DemoDesktop/ScratchQtSettings.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/App/QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <cstdio>

using namespace pellacor;
using namespace pellacor::screenshots;

namespace {

// The sets of pictures in the order they are made, each with the files it
// writes (a name given without its end is written as NAME-light.png,
// NAME-dark.png or both); each answers the number of its pictures it could
// not make.
constexpr int (*pictureSets[])(const QString& folder) = {
    // default-desktop, restricted-half (a restriction hiding half the applications),
    // pressed-item-menu, notch-folded, dark-appearance, own-item-pixels (the control
    // item drawn from the pixels the program gives)
    saveDesktopStates,
    // desktop-window-menu-bar-application-in-front: the whole window with its
    // controls panel, a menu-bar application in front of the mail application
    saveDesktopWindows,
    // control-collapsed, -revealed, -paused, -menu, -menu-paused
    saveControls,
    // stand-in-full-name, -account-name, -icon, -fallback-menu
    saveStandIns,
    // permission-guide-waiting, -granted
    saveGuides,
    // belowbar-3, belowbar-12, belowbar-empty: the panel with that many entries
    savePanels,
    // search-all, search-query, search-nomatch
    saveSearches,
    // help-top-ja, help-nothing-hidden-ja, help-top-en, help-hotkeys-en, about
    saveHelpAndAbout,
    // feedback, feedback-copied, update-up-to-date, -available, -no-answer,
    // -unreachable, -own-version-unreadable
    saveNotices,
    // profile-bar, profile-name-sheet-problem, profile-delete-sheet,
    // profile-bar-ampersand ("A&B 旅行"), profile-bar-ampersand-menu
    saveProfileBars,
    // general-login-enabled, -approval, -off-outside, -not-found, general-paused,
    // general-switches-not-saved
    saveGeneralPages,
    // sections-page, -empty-band, -drag-over-row, -move-menu, -move-menu-last-row
    saveSectionsPages,
    // rules-page-empty, -wide, -buttons-below, -stacked (a row's three
    // arrangements), rules-add-sheet (its duplicate text)
    saveRulesPages,
    // settings-window-<page> for each page, settings-sections- and
    // settings-rules-unreadable-document (over a state document it could not read)
    saveSettingsWindows,
    // settings-rules-added-while-dark, then …-back-to-light
    saveRulesAddedWhileDark,
    // settings-sections-long-profile-name
    saveSectionsWithLongProfileName,
    // control-menu-long-profile-name: with the profiles' submenu open
    saveControlMenusWithLongProfileName,

    // The program itself, run on the desktop and used as a person would.
    // program-belowbar-click-light, program-belowbar-cell-menu-light: the
    // below-bar switch set before launch, the panel and a hidden item's menu
    renderBelowBarClicks,
    // program-search-hotkey-query-light
    renderSearchHotKey,
    // program-grant-bar-before-light, program-grant-dialog-light,
    // program-grant-bar-after-light: a reorder that needs the layout folder
    renderLayoutFolderGrant,
    // program-rule-app-panel-light: choosing another application for a rule
    renderRuleApplicationPanel,
    // program-sections-collapsed
    renderCollapsedSections,
    // program-sections-notch-overflow: the bar revealed beside the notch
    renderNotchOverflowSections,
    // program-search-press-notch-folded-light
    renderNotchFoldedSearchPress,
    // program-search-press-paused-notch-folded-light
    renderPausedNotchFoldedSearchPress,
    // program-search-notice-paused-at-launch-light: started with Shift held
    renderPausedAtLaunchSearchNotice,
    // program-sections-without-permission
    renderSectionsWithoutPermission,
    // program-profile-delete-sheet-with-rules, program-rule-add-sheet-menu-bar-app,
    // program-rules-menu-bar-app
    renderProfileAndRuleSheets,

    // settings-sections- and settings-rules-long-app-names-520 and -560: at the
    // window's smallest width and its default one
    saveLongApplicationNamePages,
    // belowbar-long-app-names
    saveLongApplicationNamePanel,
    // settings-sections-twin-names, search-twin-names, belowbar-twin-names:
    // four names that part only near their ends, at the default sizes
    saveTwinNameSectionsPage,
    saveTwinNameSearch,
    saveTwinNamePanel,
    // general-keyboard-focus: a check box reached with Tab
    saveGeneralKeyboardFocus,
    // settings-sheet-shown-again: the rule sheet in front of its window shown again
    saveSheetAfterWindowShownAgain,
    // settings-window-1366x768-sections-end-light, …-general-end-dark
    saveSettingsOnSmallScreen,
    // control-menu-unreadable-document, help-not-saved-ja: the menu's notice and the help it opens
    saveControlMenusOverUnreadDocument,
    // program-sixth-shown-notch-light: the control item back on the bar
    renderSixthShownBesideTheNotch,
    // program-full-notch-menu-light, program-full-notch-sections-light and
    // -dark: after the rescue, the menu and the row name the application the
    // bar had no room for; program-full-notch-revealed-light: a click reveals
    // with the control item on the bar; program-full-notch-revealed-menu-light:
    // the menu then names the hidden applications folded behind the chevron
    renderFullNotchedBar,
    // program-rescued-row-open-page-light, -dark: the same moves made with the
    // rows' menus on the sections page kept open, the pointer on its list; the
    // row of the application kept off says so without the window shown again
    renderRescuedRowOnOpenPage,
    // program-full-notch-launch-light: launched onto a bar beside the notch with
    // no room for the control item, which comes back on it;
    // program-full-notch-paused-light: everything revealed, then paused: the
    // control item folded; program-full-notch-resumed-light and
    // program-full-notch-resumed-menu-light: resumed, back on the collapsed bar,
    // its menu naming the application kept off for room
    renderStartsOnAFullNotchedBar,
    // search-without-compositor: opaque, square corners
    renderSearchWithoutCompositor,
    // rule-sheet-switched-to-dark, -to-light: opened in one appearance, drawn after a switch to the other
    saveRuleSheetsAfterAppearanceSwitch,
    // sections-page-without-permission-light, -dark
    saveSectionsPagesWithoutPermission,
    // radio-focus-new-item-light, -dark, radio-focus-rule-condition-light, -dark: reached with Tab
    saveRadioFocus,
    // sheet-edge-light, -dark: the add-rule sheet over the rules page, as it
    // stands without a window manager, its own edge all that marks where it ends
    saveSheetEdges,
    // notices-stacked-light, -dark: the update notice shown over the feedback notice
    saveStackedNotices,
    // control-menu-notch-names-light, -dark: revealed beside the notch, the notices
    // naming the applications kept off and folded, as many names as fit and how many more
    saveControlMenusWithNotchNames,
};

} // namespace

int main(int argc, char** argv) {
    // Every picture starts from Qt's defaults, whatever the person's own dialogs remember.
    demo::keepQtSettingsToThisRun();
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellacor-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Qt's own words as the program shows them in Japanese, its first language.
    if (!app::QtTranslations::use("ja")) {
        std::fprintf(stderr, "pellacor-screenshots: Qt's Japanese translations are not in %s\n",
                     app::QtTranslations::folder().c_str());
    }

    // The sets switch the application's palette between light and dark.
    const QPalette original = QApplication::palette();
    int failures = 0;
    for (const auto set : pictureSets) {
        failures += set(folder);
    }
    QApplication::setPalette(original);
    return failures == 0 ? 0 : 1;
}
