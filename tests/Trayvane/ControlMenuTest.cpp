#include "Trayvane/StatusItem/ControlMenu.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "MenuMarks.h"
#include "Trayvane/MainMenu/MainMenu.h"
#include "Trayvane/MainMenu/MainMenuActions.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/StatusItem/ControlMenuView.h"
#include "Trayvane/Theme/AppFont.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QToolTip>
#include <gtest/gtest.h>
#include <set>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace pellacor::app;
using coordinator::PauseReason;
using core::MenuBarState;

namespace {

// The menu in one line per entry: "---" for a separator, a disabled entry in
// brackets, a checked one after "✓", a notice with its topic, a submenu's
// entries indented under it.
std::vector<std::string> outline(const std::vector<ControlMenuEntry>& entries,
                                 const std::string& indent = "") {
    std::vector<std::string> lines;
    for (const auto& e : entries) {
        if (e.isSeparator) {
            lines.push_back(indent + "---");
            continue;
        }
        std::string line =
            indent + (e.isChecked ? "✓" : "") + (e.isEnabled() ? e.title : "[" + e.title + "]");
        if (e.topic) {
            line += " @" + std::string(rawValue(*e.topic));
        }
        lines.push_back(line);
        auto inner = outline(e.submenu, indent + "  ");
        lines.insert(lines.end(), inner.begin(), inner.end());
    }
    return lines;
}

const std::vector<std::string> tail{
    "設定…", "Pellacor のヘルプ", "ご意見・不具合を送る…", "アップデートを確認", "Pellacor について",
    "---",   "Pellacor を終了"};

std::vector<std::string> withTail(std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

ControlMenu::Facts facts(MenuBarState state, std::optional<PauseReason> reason = std::nullopt) {
    ControlMenu::Facts f;
    f.state = state;
    f.pauseReason = std::move(reason);
    return f;
}

TEST(ControlMenuTest, EachStateAndPauseReason) {
    struct Case {
        const char* name;
        ControlMenu::Facts facts;
        std::vector<std::string> head;
    };
    const Case cases[] = {
        {"collapsed: no notice, no leading separator",
         facts(MenuBarState::collapsed),
         {"全部出す（しばらくすると自動でしまう）", "一時停止（再開するまで全部見せる）"}},
        {"revealed", facts(MenuBarState::revealed), {"一時停止（再開するまで全部見せる）"}},
        {"revealedAll", facts(MenuBarState::revealedAll), {"一時停止（再開するまで全部見せる）"}},
        {"starting",
         facts(MenuBarState::starting),
         {"起動しています @nothingHidden", "---", "一時停止（再開するまで全部見せる）"}},
        {"privacyOverride",
         facts(MenuBarState::privacyOverride),
         {"カメラを使用中なので、全部見せています @nothingHidden", "---",
          "一時停止（再開するまで全部見せる）"}},
        {"needsPermission",
         facts(MenuBarState::needsPermission),
         {"アクセシビリティの許可を待っているので、何も隠していません @permission", "---",
          "許可の案内を開く…", "一時停止（再開するまで全部見せる）"}},
        {"paused manual",
         facts(MenuBarState::paused, PauseReason::manual()),
         {"一時停止中（全部見せています） @nothingHidden", "---", "再開"}},
        {"paused without a reason",
         facts(MenuBarState::paused),
         {"一時停止中（全部見せています） @nothingHidden", "---", "再開"}},
        {"paused by the modifier keys at launch",
         facts(MenuBarState::paused, PauseReason::optionKeyAtLaunch()),
         {"⇧ か ⌥ を押して起動したので、一時停止中です @nothingHidden", "---", "再開"}},
        {"paused for a new system version",
         facts(MenuBarState::paused, PauseReason::osVersionChanged()),
         {"macOS が新しくなったので、念のため一時停止中です。下の「再開」を選んでください @osUpdated", "---",
          "再開"}},
        {"paused, control removed",
         facts(MenuBarState::paused, PauseReason::controlRemoved()),
         {"⚠ 一時停止中：メニューバーへの表示が切られています @warning", "---", "再開"}},
        {"paused for two health problems",
         facts(MenuBarState::paused,
               PauseReason::healthProblems(
                   {system::HealthProblem::readTimedOut, system::HealthProblem::notInApplicationsFolder})),
         {"⚠ 一時停止中：アイコンを読むのに時間がかかりすぎました・アプリケーションフォルダに入れてください "
          "@warning",
          "---", "再開"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(ControlMenu::build(c.facts)), withTail(c.head));
    }
}

TEST(ControlMenuTest, HotkeyNoteFollowsTheStateNotice) {
    auto revealed = facts(MenuBarState::revealed);
    revealed.hotkeyNote = "⌘⇧B はほかのアプリが使っています";
    EXPECT_EQ(outline(ControlMenu::build(revealed)), withTail({"⌘⇧B はほかのアプリが使っています @hotkeys",
                                                               "---", "一時停止（再開するまで全部見せる）"}));

    auto paused = facts(MenuBarState::paused, PauseReason::manual());
    paused.hotkeyNote = "note";
    EXPECT_EQ(outline(ControlMenu::build(paused)),
              withTail({"一時停止中（全部見せています） @nothingHidden", "note @hotkeys", "---", "再開"}));
}

// A state document the program could not take stands at the top as a
// pause does, after the state's own notice and before a hot key's.
TEST(ControlMenuTest, ADocumentWhoseChangesAreNotSavedIsANoticeAtTheTop) {
    const std::string notice = "⚠ 保存のファイルが読めません（変えた設定は保存しません）";
    auto collapsed = facts(MenuBarState::collapsed);
    collapsed.documentNotice = notice;
    EXPECT_EQ(outline(ControlMenu::build(collapsed)),
              withTail({notice + " @notSaved", "---", "全部出す（しばらくすると自動でしまう）",
                        "一時停止（再開するまで全部見せる）"}));

    auto paused = facts(MenuBarState::paused, PauseReason::manual());
    paused.documentNotice = notice;
    paused.hotkeyNote = "note";
    const auto entries = ControlMenu::build(paused);
    EXPECT_EQ(outline(entries), withTail({"一時停止中（全部見せています） @nothingHidden",
                                          notice + " @notSaved", "note @hotkeys", "---", "再開"}));
    EXPECT_EQ(entries[1].action, ControlAction::notice);
}

// The applications the bar had no room for beside the notch are named in a
// notice that opens the help about the notch, while the program hides; a
// pause shows everything, and then there is nothing kept off to name.
TEST(ControlMenuTest, TheApplicationsTheBarHadNoRoomForAreNamedInANotice) {
    for (const auto state : {MenuBarState::collapsed, MenuBarState::revealed, MenuBarState::revealedAll}) {
        auto f = facts(state);
        f.keptOffForRoom = {"Fernlight", "Lanternmeter"};
        const auto entries = ControlMenu::build(f);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(outline({entries.front()}),
                  (std::vector<std::string>{
                      "ノッチの横に場所が無く、出していないアプリ：Fernlight、Lanternmeter @notch"}))
            << core::rawValue(state);
        EXPECT_EQ(entries.front().action, ControlAction::notice);
        EXPECT_EQ(entries.front().shortenable, "Fernlight、Lanternmeter");
        EXPECT_TRUE(entries[1].isSeparator);
    }
    auto paused = facts(MenuBarState::paused, PauseReason::manual());
    paused.keptOffForRoom = {"Fernlight"};
    EXPECT_EQ(outline(ControlMenu::build(paused)),
              withTail({"一時停止中（全部見せています） @nothingHidden", "---", "再開"}));
}

// A reveal that stopped short beside the notch names the revealed
// applications folded behind the chevron, below the shown ones kept off,
// opening the same help; collapsed or paused there is no reveal to name.
TEST(ControlMenuTest, TheRevealedApplicationsTheBarHadNoRoomForAreNamedWhileRevealed) {
    for (const auto state : {MenuBarState::revealed, MenuBarState::revealedAll}) {
        auto f = facts(state);
        f.keptOffForRoom = {"Lanternmeter"};
        f.foldedWhileRevealed = {"Brambleclip", "Vellumpad"};
        const auto entries = ControlMenu::build(f);
        ASSERT_GE(entries.size(), 3u);
        EXPECT_EQ(outline({entries[0], entries[1]}),
                  (std::vector<std::string>{
                      "ノッチの横に場所が無く、出していないアプリ：Lanternmeter @notch",
                      "ノッチの横に場所が無く、出しきれなかったアプリ：Brambleclip、Vellumpad @notch"}))
            << core::rawValue(state);
        EXPECT_EQ(entries[1].action, ControlAction::notice);
        EXPECT_EQ(entries[1].shortenable, "Brambleclip、Vellumpad");
        EXPECT_TRUE(entries[2].isSeparator);
    }
    auto collapsed = facts(MenuBarState::collapsed);
    collapsed.foldedWhileRevealed = {"Brambleclip"};
    EXPECT_EQ(outline(ControlMenu::build(collapsed)),
              withTail({"全部出す（しばらくすると自動でしまう）", "一時停止（再開するまで全部見せる）"}));
    auto paused = facts(MenuBarState::paused, PauseReason::manual());
    paused.foldedWhileRevealed = {"Brambleclip"};
    EXPECT_EQ(outline(ControlMenu::build(paused)),
              withTail({"一時停止中（全部見せています） @nothingHidden", "---", "再開"}));
}

TEST(ControlMenuTest, ProfileSubmenu) {
    const auto work = core::Uuid::random();
    const auto home = core::Uuid::random();
    auto f = facts(MenuBarState::collapsed);
    f.profiles = {{work, "仕事", true}, {home, "家", false}};
    f.profileIsAutomatic = true;
    f.userSwitchAvailable = true;
    const auto entries = ControlMenu::build(f);
    EXPECT_EQ(outline(entries),
              withTail({"全部出す（しばらくすると自動でしまう）", "一時停止（再開するまで全部見せる）",
                        "プロファイル：仕事（自動）", "  ✓仕事", "  家", "  ---", "  プロファイルを編集…",
                        "ユーザを切り替える（ファストユーザスイッチ）…"}));
    const auto& parent = entries[2];
    EXPECT_EQ(parent.action, ControlAction::none);
    EXPECT_EQ(parent.submenu[0].profileID, work);
    EXPECT_EQ(parent.submenu[1].profileID, home);
    EXPECT_EQ(parent.submenu[1].action, ControlAction::profile);

    // Chosen by hand: no suffix. No active profile: the bare title.
    EXPECT_EQ(ControlMenu::profileMenu(f.profiles, false)->title, "プロファイル：仕事");
    EXPECT_EQ(ControlMenu::profileMenu({{work, "仕事", false}}, true)->title, "プロファイル");
    // The first active one names the menu.
    EXPECT_EQ(
        ControlMenu::profileMenu({{work, "A", false}, {home, "B", true}, {work, "C", true}}, false)->title,
        "プロファイル：B");
    // No profiles: nothing at all, no separator either.
    EXPECT_FALSE(ControlMenu::profileMenu({}, true));
    EXPECT_EQ(outline(ControlMenu::build(facts(MenuBarState::revealed))),
              withTail({"一時停止（再開するまで全部見せる）"}));
}

TEST(ControlMenuTest, RunningUpdateCheckShowsADisabledEntry) {
    auto f = facts(MenuBarState::collapsed);
    f.isCheckingForUpdate = true;
    const auto entries = ControlMenu::build(f);
    const auto update = std::find_if(entries.begin(), entries.end(),
                                     [](const auto& e) { return e.title == "アップデートを確認中…"; });
    ASSERT_NE(update, entries.end());
    EXPECT_EQ(update->action, ControlAction::none);
    EXPECT_FALSE(update->isEnabled());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const auto& e) { return e.title == "アップデートを確認"; }),
              0);
    EXPECT_EQ(entries.back().action, ControlAction::quit);
    EXPECT_EQ(entries.back().keyEquivalent, "q");
}

TEST(ControlItemTextTest, StateTextsOutsidePause) {
    const std::pair<MenuBarState, const char*> cases[] = {
        {MenuBarState::starting, "起動しています"},
        {MenuBarState::needsPermission, "アクセシビリティの許可を待っているので、何も隠していません"},
        {MenuBarState::collapsed, "アイコンをしまっています"},
        {MenuBarState::revealed, "隠したアイコンを出しています"},
        {MenuBarState::revealedAll, "「いつも隠す」も全部出しています"},
        {MenuBarState::privacyOverride, "カメラを使用中なので、全部見せています"},
    };
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ControlItem::stateText(state, std::nullopt), text);
        // A reason held outside pause changes nothing.
        EXPECT_EQ(ControlItem::stateText(state, PauseReason::controlRemoved()), text);
    }
}

TEST(ControlItemTextTest, ProblemTextsAndAnEmptyProblemList) {
    using system::HealthProblem;
    const std::pair<HealthProblem, const char*> cases[] = {
        {HealthProblem::cannotRead(system::UnavailableReason::noAccessibilityPermission),
         "アイコンを読めません"},
        {HealthProblem::readTimedOut, "アイコンを読むのに時間がかかりすぎました"},
        {HealthProblem::noItems, "アイコンが1つも読めません"},
        {HealthProblem::ownItemMissing, "自分の操作口が見つかりません"},
        {HealthProblem::hidingComponentMissing, "隠す仕組みが macOS に見つかりません"},
        {HealthProblem::notInApplicationsFolder, "アプリケーションフォルダに入れてください"},
        {HealthProblem::hidingDidNotTakeEffect, "隠す指示が効きませんでした"},
    };
    for (const auto& [problem, text] : cases) {
        EXPECT_EQ(ControlItem::problemText(problem), text);
    }
    EXPECT_EQ(ControlItem::stateText(MenuBarState::paused, PauseReason::healthProblems({})),
              "⚠ 一時停止中：");
    EXPECT_EQ(
        ControlItem::stateText(MenuBarState::paused, PauseReason::healthProblems({HealthProblem::noItems})),
        "⚠ 一時停止中：アイコンが1つも読めません");
}

TEST(ControlItemTextTest, IconPerStateAndReason) {
    struct Case {
        MenuBarState state;
        std::optional<PauseReason> reason;
        const char* icon;
    };
    const Case cases[] = {
        {MenuBarState::starting, std::nullopt, "broom"},
        {MenuBarState::collapsed, std::nullopt, "broom"},
        {MenuBarState::revealed, std::nullopt, "broom.circle"},
        {MenuBarState::revealedAll, std::nullopt, "broom.circle"},
        {MenuBarState::needsPermission, std::nullopt, "exclamationmark.triangle"},
        {MenuBarState::privacyOverride, std::nullopt, "video.circle"},
        {MenuBarState::paused, std::nullopt, "pause.circle"},
        {MenuBarState::paused, PauseReason::manual(), "pause.circle"},
        {MenuBarState::paused, PauseReason::optionKeyAtLaunch(), "pause.circle"},
        {MenuBarState::paused, PauseReason::osVersionChanged(), "pause.circle"},
        {MenuBarState::paused, PauseReason::controlRemoved(), "exclamationmark.triangle"},
        {MenuBarState::paused, PauseReason::healthProblems({}), "exclamationmark.triangle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(core::rawValue(c.state)) + " " + (c.reason ? toString(*c.reason) : "nil"));
        EXPECT_EQ(ControlItem::iconName(c.state, c.reason), c.icon);
    }
}

} // namespace

// What the menu shows is the title as typed: Qt takes "&" for the mark of a
// shortcut letter, which would swallow it.
TEST(ControlMenuViewTest, ProfileNamesShowAsTyped) {
    pellacor::testing::offscreenApplication();
    auto f = facts(MenuBarState::collapsed);
    f.profiles = {{core::Uuid::random(), "R&D", true}, {core::Uuid::random(), "&&", false}};
    QMenu menu;
    ControlMenuView::populate(menu, ControlMenu::build(f), nullptr);
    const QAction* parent = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            parent = action;
        }
    }
    ASSERT_NE(parent, nullptr);
    // iconText() is the text as shown, shortcut marks taken out.
    EXPECT_EQ(parent->iconText(), QString::fromUtf8("プロファイル：R&D"));
    const auto entries = parent->menu()->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[0]->iconText(), QStringLiteral("R&D"));
    EXPECT_EQ(entries[1]->iconText(), QStringLiteral("&&"));
}

// The menu names the keys of its entries that the main menu also has, as
// the main menu has them: the settings, the help and quitting.
TEST(ControlMenuViewTest, TheSettingsTheHelpAndQuittingNameTheMainMenusKeys) {
    pellacor::testing::offscreenApplication();
    QMenu menu;
    ControlMenuView::populate(menu, ControlMenu::build(facts(MenuBarState::collapsed)), nullptr);
    const auto shown = [&menu](const QString& title) {
        for (const QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action->shortcut();
            }
        }
        ADD_FAILURE() << "no entry " << title.toStdString();
        return QKeySequence();
    };
    const auto mainMenus = [](const std::string& title) {
        for (const auto& submenu : MainMenu::make().submenus) {
            for (const auto& item : submenu.items) {
                if (item.title == title) {
                    return MainMenuActions::keySequence(item);
                }
            }
        }
        ADD_FAILURE() << "no main menu item " << title;
        return QKeySequence();
    };
    for (const char* title : {"設定…", "Pellacor のヘルプ", "Pellacor を終了"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(shown(QString::fromUtf8(title)).isEmpty());
        EXPECT_EQ(shown(QString::fromUtf8(title)), mainMenus(title));
    }
}

// A profile named up to the longest allowed keeps the menu a menu's width: the
// name is cut in its middle, in the entry that opens the profiles and in the
// profiles' own, and pointing at either shows it whole. A short name shows
// whole, with no tip.
TEST(ControlMenuViewTest, ALongProfileNameIsCutInItsMiddleAndShownWholeWhenPointedAt) {
    pellacor::testing::offscreenApplication();
    const std::string longest =
        "夏休みに家族で海と山へ出かけるときだけ使う、旅行用のとても長い名前のプロファイル";
    struct Drawn {
        QMenu menu;
        QAction* parent = nullptr;
        explicit Drawn(const std::string& name) {
            auto f = facts(MenuBarState::collapsed);
            f.profiles = {{core::Uuid::random(), name, true}, {core::Uuid::random(), "家", false}};
            f.profileIsAutomatic = true;
            menu.setFont(AppFont::nsBody());
            ControlMenuView::populate(menu, ControlMenu::build(f), nullptr);
            for (QAction* action : menu.actions()) {
                if (action->menu() != nullptr) {
                    parent = action;
                }
            }
        }
        // The tip the menu shows over `action`, or nothing. A tip that is
        // hidden keeps its text a while; a known one shown first tells.
        static std::string tip(QMenu& menu, QAction* action) {
            const QString before = QStringLiteral("(no tip)");
            const QPoint at = menu.actionGeometry(action).center();
            QToolTip::showText(menu.mapToGlobal(at), before, &menu);
            QHelpEvent pointed(QEvent::ToolTip, at, menu.mapToGlobal(at));
            QApplication::sendEvent(&menu, &pointed);
            return QToolTip::text() == before ? std::string() : QToolTip::text().toStdString();
        }
    };
    // Fourteen Japanese characters are shown whole.
    Drawn shorter(QString::fromStdString(longest).left(14).toStdString());
    ASSERT_NE(shorter.parent, nullptr);
    EXPECT_FALSE(shorter.parent->iconText().contains(QChar(0x2026)))
        << shorter.parent->iconText().toStdString();
    Drawn cut(longest);
    ASSERT_NE(cut.parent, nullptr);
    EXPECT_LE(cut.menu.sizeHint().width(), shorter.menu.sizeHint().width() + 30)
        << "the menu grows with the name";

    const QString parentTitle = cut.parent->iconText();
    EXPECT_TRUE(parentTitle.startsWith(QStringLiteral("プロファイル：夏休み"))) << parentTitle.toStdString();
    EXPECT_TRUE(parentTitle.endsWith(QStringLiteral("プロファイル（自動）"))) << parentTitle.toStdString();
    EXPECT_TRUE(parentTitle.contains(QChar(0x2026))) << parentTitle.toStdString();
    QMenu& profiles = *cut.parent->menu();
    QAction* entry = profiles.actions()[0];
    EXPECT_TRUE(entry->iconText().startsWith(QStringLiteral("夏休み"))) << entry->iconText().toStdString();
    EXPECT_TRUE(entry->iconText().contains(QChar(0x2026))) << entry->iconText().toStdString();
    EXPECT_LE(profiles.sizeHint().width(), shorter.parent->menu()->sizeHint().width() + 30);

    cut.menu.popup(QPoint(100, 100));
    EXPECT_EQ(Drawn::tip(cut.menu, cut.parent), longest);
    profiles.popup(QPoint(400, 100));
    EXPECT_EQ(Drawn::tip(profiles, entry), longest);
    EXPECT_EQ(Drawn::tip(profiles, profiles.actions()[1]), "") << "a short name needs no tip";
    EXPECT_EQ(Drawn::tip(cut.menu, cut.menu.actions()[0]), "") << "nor does any other entry";
    profiles.hide();
    cut.menu.hide();
    QToolTip::hideText();
}

// Profiles whose long names part only in their middles or at their ends
// read apart in the profiles' submenu, and an entry reached by the keys
// shows its cut name whole, as pointing at it does.
TEST(ControlMenuViewTest, LongProfileNamesThatPartInTheirMiddlesReadApart) {
    pellacor::testing::offscreenApplication();
    const std::vector<std::string> names{
        "夏休みに家族で海と山へ出かけるときの個人用の旅行用とても長い名前のプロファイル",
        "夏休みに家族で海と山へ出かけるときの法人用の旅行用とても長い名前のプロファイル",
        "夏休みに家族で海と山へ出かけるときの個人用の旅行用とても長い名前のプロファイル二",
    };
    auto f = facts(MenuBarState::collapsed);
    for (const auto& name : names) {
        f.profiles.push_back({core::Uuid::random(), name, &name == &names.front()});
    }
    QMenu menu;
    menu.setFont(AppFont::nsBody());
    ControlMenuView::populate(menu, ControlMenu::build(f), nullptr);
    QMenu* profiles = nullptr;
    for (QAction* action : menu.actions()) {
        profiles = action->menu() != nullptr ? action->menu() : profiles;
    }
    ASSERT_NE(profiles, nullptr);
    std::set<QString> read;
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* entry = profiles->actions()[static_cast<qsizetype>(i)];
        EXPECT_TRUE(entry->iconText().contains(QChar(0x2026))) << entry->iconText().toStdString();
        EXPECT_TRUE(read.insert(entry->iconText()).second) << entry->iconText().toStdString() << " twice";
    }
    profiles->popup(QPoint(400, 100));
    // The menu opened a while ago, as a person's does before the key.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    QToolTip::hideText();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(profiles, &down);
    QApplication::processEvents();
    ASSERT_NE(profiles->activeAction(), nullptr);
    EXPECT_TRUE(QToolTip::isVisible()) << profiles->activeAction()->text().toStdString();
    EXPECT_EQ(QToolTip::text(), profiles->activeAction()->toolTip());
    profiles->hide();
    QToolTip::hideText();
}

// The notice of a reveal that stopped short names long applications cut in
// their middle, so the menu stays a menu's width, with every name whole in
// its tip: the first one, cut where it keeps what tells it from the second,
// and how many more there are.
TEST(ControlMenuViewTest, TheNoticeOfARevealThatStoppedShortCutsLongNamesInTheMiddle) {
    pellacor::testing::offscreenApplication();
    const std::vector<std::string> names{
        "とても長い名前のアプリケーション・プロフェッショナル・エディション二〇二六個人用",
        "とても長い名前のアプリケーション・プロフェッショナル・エディション二〇二六法人用",
    };
    auto f = facts(MenuBarState::revealed);
    f.foldedWhileRevealed = names;
    QMenu menu;
    menu.setFont(AppFont::nsBody());
    ControlMenuView::populate(menu, ControlMenu::build(f), nullptr);
    ASSERT_FALSE(menu.actions().empty());
    QAction* notice = menu.actions()[0];
    const QString title = notice->iconText();
    EXPECT_TRUE(title.startsWith(QStringLiteral("ノッチの横に場所が無く、出しきれなかったアプリ：")))
        << title.toStdString();
    EXPECT_TRUE(title.contains(QChar(0x2026))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral("個人用 ほか 1 個"))) << title.toStdString();
    EXPECT_EQ(notice->toolTip().toStdString(), names[0] + "、" + names[1]);
    EXPECT_LT(QFontMetricsF(menu.font()).horizontalAdvance(title),
              QFontMetricsF(menu.font()).horizontalAdvance(QString::fromStdString(names[0] + names[1])));
}

// A notice's list of applications shows the names that fit whole, in their
// order, and says how many more there are, never a name cut in the middle of
// the list; the whole list is its tip. A first name too long alone is cut in
// its middle and followed by the count.
TEST(ControlMenuViewTest, ANoticesListShowsTheNamesThatFitWholeAndHowManyMore) {
    pellacor::testing::offscreenApplication();
    const std::vector<std::string> seven{"Brambleclip",  "Driftkey",       "Lanternmeter", "Orbitab",
                                         "Quillow Sync", "Saffron Tunnel", "Tinderbell"};
    const std::string longName =
        "とても長い名前のアプリケーション・プロフェッショナル・エディション二〇二六個人用";
    const struct Case {
        const char* what;
        std::vector<std::string> names;
        bool revealed;
        bool cutName;
        bool leftOut;
    } cases[] = {
        {"two short names, all of them", {"Fernlight", "Lanternmeter"}, false, false, false},
        {"seven names kept off while collapsed", seven, false, false, true},
        {"seven names folded while revealed", seven, true, false, true},
        {"one long name alone", {longName}, true, true, false},
        {"a long name first", {longName, "Driftkey"}, true, true, true},
    };
    const QString prefixes[] = {QStringLiteral("ノッチの横に場所が無く、出していないアプリ："),
                                QStringLiteral("ノッチの横に場所が無く、出しきれなかったアプリ：")};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        auto f = facts(each.revealed ? MenuBarState::revealed : MenuBarState::collapsed);
        (each.revealed ? f.foldedWhileRevealed : f.keptOffForRoom) = each.names;
        QMenu menu;
        menu.setFont(AppFont::nsBody());
        ControlMenuView::populate(menu, ControlMenu::build(f), nullptr);
        ASSERT_FALSE(menu.actions().empty());
        QAction* notice = menu.actions()[0];
        const QString title = notice->iconText();
        const QString& prefix = prefixes[each.revealed ? 1 : 0];
        ASSERT_TRUE(title.startsWith(prefix)) << title.toStdString();
        QString list = title.mid(prefix.size());
        // The count of those left out, at the end.
        std::size_t more = 0;
        static const QRegularExpression count(QStringLiteral(" ほか (\\d+) 個$"));
        if (const auto found = count.match(list); found.hasMatch()) {
            more = found.captured(1).toULongLong();
            list.chop(found.capturedLength());
        }
        const QStringList shown = list.split(QStringLiteral("、"));
        ASSERT_EQ(static_cast<std::size_t>(shown.size()) + more, each.names.size()) << title.toStdString();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto name = QString::fromStdString(each.names[static_cast<std::size_t>(i)]);
            if (each.cutName && i == 0) {
                EXPECT_TRUE(shown[i].contains(QChar(0x2026)) && shown[i].endsWith(QStringLiteral("個人用")))
                    << shown[i].toStdString();
            } else {
                EXPECT_EQ(shown[i], name) << "a name cut in the list";
            }
        }
        EXPECT_EQ(more > 0, each.leftOut) << title.toStdString();
        EXPECT_LE(QFontMetricsF(menu.font()).horizontalAdvance(list),
                  QFontMetricsF(menu.font()).horizontalAdvance(QString(16, QChar(0x3042))));
        std::string whole;
        for (const auto& name : each.names) {
            whole += (whole.empty() ? "" : "、") + name;
        }
        if (more > 0 || each.cutName) {
            EXPECT_EQ(notice->toolTip().toStdString(), whole);
        } else {
            EXPECT_EQ(notice->toolTip(), notice->text()) << "a tip of its own over a list shown whole";
        }
    }
}

// The profiles' submenu marks the active profile as a pop-up does: a check
// mark alone, not a ticked box, and nothing before the other names.
TEST(ControlMenuViewTest, TheActiveProfileCarriesACheckMarkAlone) {
    pellacor::testing::offscreenApplication();
    auto f = facts(MenuBarState::collapsed);
    f.profiles = {{core::Uuid::random(), "家", false}, {core::Uuid::random(), "仕事", true}};
    QMenu menu;
    ControlMenuView::populate(menu, ControlMenu::build(f), nullptr);
    QMenu* profiles = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            profiles = action->menu();
        }
    }
    ASSERT_NE(profiles, nullptr);
    const auto entries = profiles->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(pellacor::testing::markColumn(*profiles, entries[0]).ink, 0);
    const auto active = pellacor::testing::markColumn(*profiles, entries[1]);
    EXPECT_GT(active.ink, 10) << "the active profile is not marked";
    EXPECT_LE(active.leftEdgeHeight, 4) << "the mark stands in a box";
}

} // namespace PELLACOR_TEST_FILE
