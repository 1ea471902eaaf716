#pragma once

// Each set of pictures, drawn and written into a folder; each answers the
// number of pictures it could not make. main.cpp lists them in the order
// they are made.
#include <QString>

namespace pellacor::screenshots {

// DesktopShots.cpp: the demo desktop alone in each of its named states, and
// its whole window with the controls panel.
int saveDesktopStates(const QString& folder);
int saveDesktopWindows(const QString& folder);

// ControlItemShots.cpp: the control item and its menu, also with the longest
// profile name, over a state document it could not read and naming the
// applications the bar had no room for.
int saveControls(const QString& folder);
int saveControlMenusWithLongProfileName(const QString& folder);
int saveControlMenusOverUnreadDocument(const QString& folder);
int saveControlMenusWithNotchNames(const QString& folder);

// StandInShots.cpp, GuideShots.cpp, HelpShots.cpp, NoticeShots.cpp: the
// user-switcher stand-in, the permission guide, the help and About windows,
// the feedback and update notices.
int saveStandIns(const QString& folder);
int saveGuides(const QString& folder);
int saveHelpAndAbout(const QString& folder);
int saveNotices(const QString& folder);

// PanelShots.cpp: the below-bar and search panels drawn from their models.
int savePanels(const QString& folder);
int saveSearches(const QString& folder);
int renderSearchWithoutCompositor(const QString& folder);

// ProfileBarShots.cpp, GeneralPageShots.cpp, SectionsPageShots.cpp,
// RulesPageShots.cpp: the settings' pages on their own.
int saveProfileBars(const QString& folder);
int saveGeneralPages(const QString& folder);
int saveSectionsPages(const QString& folder);
int saveRulesPages(const QString& folder);

// SettingsWindowShots.cpp: the settings window over models of its own.
int saveSettingsWindows(const QString& folder);
int saveRulesAddedWhileDark(const QString& folder);
int saveSectionsWithLongProfileName(const QString& folder);
int saveGeneralKeyboardFocus(const QString& folder);
int saveSheetAfterWindowShownAgain(const QString& folder);
int saveSettingsOnSmallScreen(const QString& folder);

// AppearanceShots.cpp: the add-rule sheet after a switch of appearance, the
// sections page waiting for the permission, the radio choices with the keyboard.
int saveRuleSheetsAfterAppearanceSwitch(const QString& folder);
int saveSectionsPagesWithoutPermission(const QString& folder);
int saveRadioFocus(const QString& folder);

// WindowEdgeShots.cpp: a sheet over its window and two notices, each where
// it stands on a desktop without a window manager.
int saveSheetEdges(const QString& folder);
int saveStackedNotices(const QString& folder);

// LongNameShots.cpp: applications with names as long as names get.
int saveLongApplicationNamePages(const QString& folder);
int saveLongApplicationNamePanel(const QString& folder);
// Four names that part only near their ends, on the sections page, in the
// search list and in the below-bar panel.
int saveTwinNameSectionsPage(const QString& folder);
int saveTwinNameSearch(const QString& folder);
int saveTwinNamePanel(const QString& folder);

// ProgramPanelShots.cpp: the running program's panels, opened by clicks and
// the hot key, and search presses beside the notch.
int renderBelowBarClicks(const QString& folder);
int renderSearchHotKey(const QString& folder);
int renderNotchFoldedSearchPress(const QString& folder);
int renderPausedNotchFoldedSearchPress(const QString& folder);
int renderPausedAtLaunchSearchNotice(const QString& folder);

// ProgramSettingsShots.cpp: the running program's settings window.
int renderCollapsedSections(const QString& folder);
int renderNotchOverflowSections(const QString& folder);
int renderSectionsWithoutPermission(const QString& folder);
int renderProfileAndRuleSheets(const QString& folder);

// ProgramLayoutShots.cpp: the running program's file dialogs and the bar's
// order and room.
int renderLayoutFolderGrant(const QString& folder);
int renderRuleApplicationPanel(const QString& folder);
int renderSixthShownBesideTheNotch(const QString& folder);
int renderFullNotchedBar(const QString& folder);
int renderRescuedRowOnOpenPage(const QString& folder);
int renderStartsOnAFullNotchedBar(const QString& folder);

} // namespace pellacor::screenshots
