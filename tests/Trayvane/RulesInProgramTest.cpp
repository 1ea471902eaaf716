// The rules in the running program over the simulated desktop: a rule added
// through the rules page's model switches the profile when the desktop's
// controls launch its application, and switches back when they quit it.
#include "DemoDesktop/ControlsPanel.h"
#include "DemoDesktop/DesktopView.h"
#include "MenuBarCore/Text/Text.h"
#include "ProgramRun.h"
#include "Support/LogCapture.h"
#include "Trayvane/Integrations/RuleRunner.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using core::AppKey;
using core::AppRule;
using core::MenuBarState;
using pellacor::testing::Computer;
using pellacor::testing::hiddenApp;
using pellacor::testing::ProgramRun;

namespace {

constexpr const char* mailApp = "com.example.pebblemail";

// What the other-application panel answers, once a step posted ahead ends it.
std::optional<app::RuleAppChoice> answerOf(app::RulesModel& rules) {
    std::optional<std::optional<app::RuleAppChoice>> answer;
    rules.actions().chooseOtherApp(
        [&](std::optional<app::RuleAppChoice> chosen) { answer = std::move(chosen); });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(answer) << "the panel never answered";
    return answer.value_or(std::nullopt);
}

struct RulesInProgram : ::testing::Test {
    Computer computer;
    ProgramRun run{computer, computer.scenario()};
    demo::ControlsPanel controls{run.simulated};
    app::AppDelegate* delegate = nullptr;
    core::Uuid everyday;
    core::Uuid writing;

    void SetUp() override {
        delegate = &run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        everyday = *parts(*delegate).settingsStore()->state().activeProfileIDResolved();
        // A second profile that shows the hidden application, then back to the first.
        ASSERT_TRUE(delegate->settings().profilesModel()->actions().onAdd("Writing"));
        writing = *parts(*delegate).settingsStore()->state().activeProfileIDResolved();
        // The page follows the store's news of the switch, told on the turn after.
        run.time->settle();
        core::Profile profile = delegate->settings().sectionsModel()->profile();
        profile.assign(AppKey(hiddenApp), core::Section::shown);
        delegate->settings().sectionsModel()->actions().onChange(profile);
        delegate->settings().profilesModel()->actions().onSwitch(everyday);
        run.time->settle();
        ASSERT_EQ(active(), everyday);
        ASSERT_FALSE(barShows(hiddenApp));
    }

    core::Uuid active() const { return *parts(*delegate).settingsStore()->state().activeProfileIDResolved(); }
    bool barShows(const std::string& bundleID) {
        run.time->runFor(500ms);
        return run.onBar(bundleID);
    }
    void press(const char* button, const std::string& name) {
        auto* list = controls.findChild<QComboBox*>("controls-applications");
        ASSERT_NE(list, nullptr);
        const int index = list->findText(QString::fromStdString(name), Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << name;
        list->setCurrentIndex(index);
        controls.refresh();
        auto* push = controls.findChild<QPushButton*>(button);
        ASSERT_TRUE(push != nullptr && push->isEnabled()) << button;
        push->click();
        run.time->settle();
    }
};

TEST_F(RulesInProgram,
       LaunchingTheRulesApplicationSwitchesToItsProfileAfterTheQuietTimeAndQuittingSwitchesBack) {
    auto& rules = *delegate->settings().rulesModel();
    ASSERT_TRUE(rules.actions().onAdd(mailApp, AppRule::Condition::running, writing));
    ASSERT_EQ(rules.rows().size(), 1U) << "the page's rows follow the edit";
    EXPECT_EQ(rules.rows()[0].appName, "Pebblemail");
    EXPECT_EQ(rules.rows()[0].profileName, "Writing");
    EXPECT_FALSE(rules.rows()[0].isApplying);
    EXPECT_EQ(active(), everyday) << "the application is not running";
    // The second rule for the same application and condition is refused.
    EXPECT_FALSE(rules.actions().onAdd(mailApp, AppRule::Condition::running, everyday));

    press("controls-launch", "Pebblemail");
    run.time->runFor(590ms);
    EXPECT_EQ(active(), everyday) << "still within the quiet time";
    run.time->runFor(20ms);
    EXPECT_EQ(active(), writing);
    EXPECT_TRUE(barShows(hiddenApp)) << "the bar follows the rule's profile";
    ASSERT_EQ(rules.rows().size(), 1U);
    EXPECT_TRUE(rules.rows()[0].isApplying);
    EXPECT_TRUE(rules.applyingNote().has_value());

    press("controls-quit", "Pebblemail");
    run.time->runFor(1s);
    EXPECT_EQ(active(), everyday);
    EXPECT_FALSE(barShows(hiddenApp));
    EXPECT_FALSE(rules.rows()[0].isApplying);
}

TEST_F(RulesInProgram, AFrontmostRuleFollowsTheApplicationTheControlsBringToTheFront) {
    auto& rules = *delegate->settings().rulesModel();
    ASSERT_TRUE(rules.actions().onAdd("com.example.murmurtask", AppRule::Condition::frontmost, writing));
    EXPECT_EQ(active(), everyday) << "another application is in front";
    press("controls-front", "Murmurtask");
    run.time->runFor(610ms);
    EXPECT_EQ(active(), writing);
    press("controls-front", "Quartzpen");
    run.time->runFor(610ms);
    EXPECT_EQ(active(), everyday);
}

TEST_F(RulesInProgram, AFrontmostRuleHoldsForTheWindowClickedOnTheDesktopAndOutlastsAMenuBarApplication) {
    auto& rules = *delegate->settings().rulesModel();
    ASSERT_TRUE(rules.actions().onAdd(mailApp, AppRule::Condition::frontmost, writing));
    demo::DesktopView view(run.simulated);
    view.resize(view.sizeHint());
    // A click where the view shows a window; the editor's spans 220 to 1120
    // across and 140 to 780 down, the mail's 760 to 1440 and 300 to 860.
    const auto click = [&](QPointF at) {
        view.refresh();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
        }
        run.time->settle();
    };

    press("controls-launch", "Pebblemail");
    run.time->runFor(610ms);
    EXPECT_EQ(active(), everyday) << "launched behind the editor, not in front";
    click(QPointF(1300, 500));
    run.time->runFor(610ms);
    EXPECT_EQ(active(), writing) << "its window clicked, the mail application is in front";

    press("controls-front", "Fernlight");
    run.time->runFor(610ms);
    EXPECT_EQ(active(), writing) << "a menu-bar application in front leaves the mail application frontmost";
    ASSERT_TRUE(run.simulated->desktop()->menuBarOwner());
    EXPECT_EQ(run.simulated->desktop()->menuBarOwner()->bundleIdentifier, mailApp)
        << "and the bar shows the mail application's menus, as the rule sees it";

    click(QPointF(400, 300));
    run.time->runFor(610ms);
    EXPECT_EQ(active(), everyday) << "the editor's window clicked";
}

// A menu-bar application never counts as being in front, so a rule "while in
// front" never switches for it; the page knows such an application by the
// policy it runs under, and once it has quit by what its bundle declares.
TEST_F(RulesInProgram, AMenuBarApplicationIsKnownRunningOrNotAndNeverSwitchesWhileInFront) {
    auto& rules = *delegate->settings().rulesModel();
    ASSERT_TRUE(rules.actions().isMenuBarOnly);
    constexpr const char* meter = "com.example.lanternmeter";
    EXPECT_TRUE(rules.actions().isMenuBarOnly(meter));
    EXPECT_TRUE(rules.frontmostNote(meter).has_value());
    EXPECT_FALSE(rules.actions().isMenuBarOnly("com.example.murmurtask")) << "running, with windows";
    EXPECT_FALSE(rules.actions().isMenuBarOnly(mailApp)) << "installed, not running, with windows";
    EXPECT_FALSE(rules.actions().isMenuBarOnly("com.example.nowhere")) << "nothing known of it";

    ASSERT_TRUE(rules.actions().onAdd(meter, AppRule::Condition::frontmost, writing));
    press("controls-front", "Lanternmeter");
    run.time->runFor(1s);
    EXPECT_EQ(active(), everyday) << "in front, it does not count";

    press("controls-quit", "Lanternmeter");
    run.time->runFor(1s);
    ASSERT_FALSE(run.simulated->desktop()->runningApplication(meter));
    EXPECT_TRUE(rules.actions().isMenuBarOnly(meter)) << "its bundle says so";
    EXPECT_EQ(rules.rows().size(), 1U) << "the rule is kept as stored";
}

TEST_F(RulesInProgram, TheRulesPageOffersTheRunningUserApplicationsAndEditsApplyAtOnce) {
    auto& rules = *delegate->settings().rulesModel();
    ASSERT_TRUE(rules.actions().runningApps);
    const auto offered = rules.actions().runningApps();
    const auto has = [&](const std::string& id) {
        return std::any_of(offered.begin(), offered.end(),
                           [&](const auto& choice) { return choice.bundleID == id; });
    };
    EXPECT_TRUE(has("com.example.quartzpen"));
    EXPECT_TRUE(has(hiddenApp)) << "an accessory in its own bundle in /Applications";
    EXPECT_FALSE(has(std::string(core::bundleIdentifier))) << "not the program itself";
    EXPECT_FALSE(has("com.apple.controlcenter"));
    EXPECT_FALSE(has(mailApp)) << "not running";
    EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end(), [](const auto& a, const auto& b) {
        return core::Text::standardCompare(a.name, b.name) < 0;
    }));

    // A rule on an application that runs now applies with the edit, without waiting.
    ASSERT_TRUE(rules.actions().onAdd("com.example.murmurtask", AppRule::Condition::running, writing));
    EXPECT_EQ(active(), writing);
    // Changing its condition to one that does not hold switches back at once.
    ASSERT_TRUE(rules.actions().onSetCondition(rules.rows()[0].id, AppRule::Condition::frontmost));
    EXPECT_EQ(active(), everyday);
    EXPECT_EQ(rules.rows()[0].condition, AppRule::Condition::frontmost);
    // Deleting it leaves no rows.
    rules.actions().onDelete(rules.rows()[0].id);
    EXPECT_TRUE(rules.rows().empty());
}

TEST_F(RulesInProgram, AnotherApplicationIsChosenInTheRealPanelOverTheApplicationsFolder) {
    auto& rules = *delegate->settings().rulesModel();
    ASSERT_TRUE(rules.actions().chooseOtherApp);
    const auto folder = run.simulated->desktop()->applicationsFolder();
    QTimer::singleShot(0, qApp, [folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no panel is up";
        EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()), folder);
        dialog->selectFile(QString::fromStdString((folder / "Pebblemail.app").string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto chosen = answerOf(rules);
    EXPECT_EQ(chosen, (app::RuleAppChoice{mailApp, "Pebblemail"})) << "not running, chosen all the same";

    QTimer::singleShot(0, qApp, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no panel is up";
        dialog->reject();
    });
    EXPECT_EQ(answerOf(rules), std::nullopt);
}

TEST_F(RulesInProgram, EveryRuleEditIsTheUsersEditUnderItsOwnLabelAndTheRowsFollowIt) {
    auto& rules = *delegate->settings().rulesModel();
    pellacor::testing::LogCapture log;
    ASSERT_TRUE(rules.actions().onAdd(mailApp, AppRule::Condition::running, writing));
    ASSERT_TRUE(rules.actions().onAdd("com.example.quartzpen", AppRule::Condition::running, everyday));
    ASSERT_EQ(rules.rows().size(), 2U);
    const core::Uuid mailRule = rules.rows()[0].id;
    const core::Uuid editorRule = rules.rows()[1].id;
    // The editor's rule holds now: the profile stays the one in use, and the row says so.
    EXPECT_TRUE(rules.rows()[1].isApplying);

    rules.actions().onMoveUp(editorRule);
    ASSERT_EQ(rules.rows().size(), 2U);
    EXPECT_EQ(rules.rows()[0].id, editorRule);
    EXPECT_TRUE(rules.actions().onSetProfile(editorRule, writing));
    EXPECT_EQ(rules.rows()[0].profileName, "Writing");
    EXPECT_EQ(active(), writing) << "the changed rule applies at once";
    EXPECT_FALSE(rules.actions().onSetProfile(editorRule, writing)) << "no change, no edit";
    rules.actions().onDelete(mailRule);
    EXPECT_EQ(rules.rows().size(), 1U);

    for (const char* label :
         {"ルールの追加", "ルールの並べ替え", "ルールの切り替え先の変更", "ルールの削除", "自動の切り替え"}) {
        EXPECT_FALSE(log.matching(std::string("プロファイルの") + label).empty()) << label;
    }
}

TEST_F(RulesInProgram, AfterTerminationNoApplicationEventSwitchesTheProfile) {
    ASSERT_TRUE(
        delegate->settings().rulesModel()->actions().onAdd(mailApp, AppRule::Condition::running, writing));
    delegate->applicationWillTerminate();
    EXPECT_FALSE(parts(*delegate).rules().runner()->isStarted());
    press("controls-launch", "Pebblemail");
    run.time->runFor(2s);
    EXPECT_EQ(active(), everyday);
}

} // namespace

} // namespace PELLACOR_TEST_FILE
