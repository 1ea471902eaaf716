#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Support/Rewire.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/RulesSettingsView.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsRootView.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/MenuButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::SettingsPage;
using app::SettingsWindowController;
using core::AppKey;
using core::Section;

namespace {

// What a menu showed when the keyboard opened it.
struct Opened {
    bool shown = false;
    // The entry highlighted as it came up, and after one Down; empty for none.
    QString first;
    QString afterDown;
    int fontPixels = 0;
};

QString highlighted(const QMenu& menu) {
    return menu.activeAction() != nullptr ? menu.activeAction()->text() : QString();
}

// Opens `button`'s menu as a person does with the keyboard (Space on the
// button that has the focus), notes what it shows, and closes it again.
Opened openByKeyboard(QAbstractButton& button, QMenu& menu) {
    Opened opened;
    // The button's menu runs its own loop until it closes: it is looked at
    // from inside that loop, once it is up.
    std::function<void()> look = [&] {
        if (!menu.isVisible()) {
            QTimer::singleShot(10, &menu, look);
            return;
        }
        opened.shown = true;
        opened.first = highlighted(menu);
        opened.fontPixels = QFontInfo(menu.font()).pixelSize();
        QTest::keyClick(&menu, Qt::Key_Down);
        opened.afterDown = highlighted(menu);
        menu.hide();
    };
    QTimer::singleShot(0, &menu, look);
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, Qt::Key_Space);
    QApplication::processEvents();
    return opened;
}

// The settings window over three applications, two rules and three
// profiles, the second one active.
struct PopUps : ::testing::Test {
    core::Uuid home = core::Uuid::random();
    core::Uuid work = core::Uuid::random();
    core::Uuid trip = core::Uuid::random();
    concurrency::ManualExecutor executor;
    std::shared_ptr<app::SectionsModel> sections;
    std::shared_ptr<app::GeneralModel> general = std::make_shared<app::GeneralModel>();
    std::shared_ptr<app::ProfilesModel> profiles = std::make_shared<app::ProfilesModel>();
    std::shared_ptr<app::RulesModel> rules = std::make_shared<app::RulesModel>();
    std::shared_ptr<SettingsWindowController> controller;

    static core::ItemSnapshot item(const std::string& owner, double x) {
        return core::ItemSnapshot(owner, 300 + static_cast<int>(x), owner + ".status", std::nullopt,
                                  std::nullopt, 0, core::Rect(x, 0, 24, 24));
    }

    void SetUp() override {
        pellacor::testing::offscreenApplication();
        core::Profile profile(home, "ふだん",
                              {{AppKey("com.example.a"), Section::shown},
                               {AppKey("com.example.b"), Section::hidden},
                               {AppKey("com.example.c"), Section::hidden}},
                              {AppKey("com.example.a"), AppKey("com.example.b"), AppKey("com.example.c")},
                              Section::hidden);
        sections = std::make_shared<app::SectionsModel>(profile, "app.trayvane.pellacor");
        sections->update({item("app.trayvane.pellacor", 700), item("com.example.a", 100),
                          item("com.example.b", 200), item("com.example.c", 300)},
                         {"app.trayvane.pellacor", "com.example.a", "com.example.b", "com.example.c"},
                         std::nullopt);
        profiles->setChoices({{home, "家", false}, {work, "仕事", true}, {trip, "旅行", false}});
        rules->setProfiles(profiles->choices());
        rules->setRows({{core::Uuid::random(), "com.example.a", "A", core::AppRule::Condition::running, work,
                         "仕事", false}});
        rewire(*rules, [](auto& actions) {
            actions.runningApps = [] {
                return std::vector<app::RuleAppChoice>{{"com.example.a", "Anchorwell"},
                                                       {"com.example.b", "Bramble"},
                                                       {"com.example.c", "Cobalt"}};
            };
        });
        controller = SettingsWindowController::create(
            sections, profiles, rules, general,
            SettingsWindowController::Services{.executor = &executor, .now = {}, .windows = {}, .pages = {}});
    }

    void TearDown() override { controller->close(); }

    QWidget& window() const { return *controller->window(); }

    app::MenuButton* popUp(SettingsPage page, const QString& name) {
        controller->show(page);
        QApplication::processEvents();
        return window().findChild<app::MenuButton*>(name);
    }
};

} // namespace

// Each pop-up of the settings window opens on its current entry, so the
// first Down goes on to the one after it, as a pop-up button's menu does;
// the "移す" menu, a menu of commands, opens on its first entry. Every one
// lists in the page's font.
TEST_F(PopUps, EachOpensOnItsCurrentEntryAndListsInThePagesFont) {
    const struct Case {
        SettingsPage page;
        const char* name;
        const char* first;
        const char* afterDown;
    } cases[] = {
        {SettingsPage::sections, "profile:picker", "仕事", "旅行"},
        {SettingsPage::sections, "rowMenu:com.example.b", "「表示」へ移す", "「いつも隠す」へ移す"},
        {SettingsPage::rules, "rule:condition:com.example.a:running", "動いている間", "前面にある間"},
        {SettingsPage::rules, "rule:profile:com.example.a:running", "仕事", "旅行"},
    };
    const int pagePixels = QFontInfo(app::AppFont::body()).pixelSize();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        app::MenuButton* button = popUp(each.page, QString::fromUtf8(each.name));
        ASSERT_NE(button, nullptr);
        const Opened opened = openByKeyboard(*button, *button->menu());
        ASSERT_TRUE(opened.shown);
        EXPECT_EQ(opened.first.toStdString(), each.first);
        EXPECT_EQ(opened.afterDown.toStdString(), each.afterDown);
        EXPECT_EQ(opened.fontPixels, pagePixels);
    }
}

// The add sheet's two pop-ups do the same: the application one opens on the
// application chosen (on the first before one is), the profile one on the
// profile chosen; both list in the sheet's font.
TEST_F(PopUps, TheAddSheetsOpenOnWhatIsChosenAndListInTheSheetsFont) {
    controller->show(SettingsPage::rules);
    window().findChild<QAbstractButton*>("rules:add")->click();
    auto* page = window().findChild<app::RulesSettingsView*>();
    ASSERT_NE(page, nullptr);
    app::RuleAddSheet* sheet = page->addSheet();
    ASSERT_NE(sheet, nullptr);
    auto* app = sheet->findChild<app::MenuButton*>("ruleAdd:app");
    auto* profile = sheet->findChild<app::MenuButton*>("ruleAdd:profile");
    ASSERT_NE(app, nullptr);
    ASSERT_NE(profile, nullptr);
    const int sheetPixels = QFontInfo(sheet->font()).pixelSize();

    Opened opened = openByKeyboard(*app, *app->menu());
    EXPECT_EQ(opened.first, QStringLiteral("Anchorwell")) << "nothing chosen yet: the first";
    EXPECT_EQ(opened.afterDown, QStringLiteral("Bramble"));
    EXPECT_EQ(opened.fontPixels, sheetPixels);
    app->menu()->actions()[1]->trigger();
    opened = openByKeyboard(*app, *app->menu());
    EXPECT_EQ(opened.first, QStringLiteral("Bramble"));
    EXPECT_EQ(opened.afterDown, QStringLiteral("Cobalt"));

    // The first profile that is not active is chosen when the sheet opens.
    opened = openByKeyboard(*profile, *profile->menu());
    EXPECT_EQ(opened.first, QStringLiteral("家"));
    EXPECT_EQ(opened.afterDown, QStringLiteral("仕事"));
    EXPECT_EQ(opened.fontPixels, sheetPixels);
    sheet->reject();
}

} // namespace PELLACOR_TEST_FILE
