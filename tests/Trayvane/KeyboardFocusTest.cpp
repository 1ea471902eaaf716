#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "MenuBarCore/Help/HelpDocument.h"
#include "Trayvane/Help/HelpWindow.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/NewItemPlacement.h"
#include "Trayvane/Settings/ProfileDeleteSheet.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsCheckBox.h"
#include "Trayvane/Settings/SettingsRootView.h"
#include "Trayvane/Settings/SettingsTab.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/Support/NoticeButton.h"
#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Support/NoticeWindowController.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/FocusRing.h"
#include "Trayvane/Theme/MenuButton.h"
#include "Trayvane/Windows/KeyboardReturn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::FocusRing;
using app::SettingsPage;
using app::SettingsWindowController;
using core::AppKey;
using core::Section;

namespace {

// The desktop's appearance for one test, the application's palette put back after.
struct ScopedAppearance {
    QPalette saved = QApplication::palette();
    explicit ScopedAppearance(bool dark) { demo::DesktopAppearance::apply(dark); }
    ~ScopedAppearance() { QApplication::setPalette(saved); }
};

// How many pixels of `region` differ clearly between two pictures of one
// window: by a quarter of the scale in one channel at least, which a change
// of shade in a bevel or a faint outline does not reach.
int clearlyChanged(const QImage& before, const QImage& after, const QRect& region) {
    int changed = 0;
    const QRect inside = region.intersected(before.rect()).intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            const int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            if (most >= 64) {
                ++changed;
            }
        }
    }
    return changed;
}

QImage picture(QWidget& window) {
    QApplication::processEvents();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference in one channel between a colour and the window's ground.
int contrast(const QColor& colour, const QColor& ground) {
    return std::max({std::abs(colour.red() - ground.red()), std::abs(colour.green() - ground.green()),
                     std::abs(colour.blue() - ground.blue())});
}

// A window holding a text field and, after it, the control; on screen and active.
struct Stand {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QVBoxLayout* column = new QVBoxLayout(&window);

    explicit Stand(QWidget* control) {
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(before);
        column->addWidget(control, 0, Qt::AlignLeft);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        before->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

// Tab brings the keyboard to each kind of control from a text field: the
// control shows it with a ring that changes at least its outline, twice
// over nearly (a ring two pixels wide), in the light and in the dark appearance.
TEST(KeyboardFocusTest, EveryKindOfControlShowsTheKeyboardClearlyInBothAppearances) {
    pellacor::testing::offscreenApplication();
    app::SectionsModel sections(core::Profile(core::Uuid::random(), "ふだん", {}, {}, Section::hidden),
                                "com.pellacor");
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget*&)> make;
    };
    const Case cases[] = {
        {"a plain button",
         [](QWidget*& control) { return control = new app::AppButton(QStringLiteral("追加…"), false); }},
        {"a prominent button",
         [](QWidget*& control) { return control = new app::AppButton(QStringLiteral("再開"), true); }},
        {"a pop-up",
         [](QWidget*& control) {
             return control = new app::MenuButton(QStringLiteral("ふだん"), QStringLiteral("popup"), nullptr);
         }},
        {"a check box that is off",
         [](QWidget*& control) {
             return control = new app::SettingsCheckBox(QStringLiteral("下の段に出す"));
         }},
        {"a check box that is on",
         [](QWidget*& control) {
             auto* box = new app::SettingsCheckBox(QStringLiteral("下の段に出す"));
             box->setOn(true);
             return control = box;
         }},
        {"a radio choice",
         [&sections](QWidget*& control) {
             // The group's one stop is its chosen choice.
             auto* choices = new app::NewItemPlacement(sections);
             control = &choices->choice(Section::hidden);
             return choices;
         }},
    };
    for (const bool dark : {false, true}) {
        const ScopedAppearance appearance(dark);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dark ? " in the dark" : " in the light"));
            QWidget* control = nullptr;
            Stand stand(c.make(control));
            const QImage unfocused = picture(stand.window);
            QTest::keyClick(stand.before, Qt::Key_Tab);
            ASSERT_TRUE(control->hasFocus());
            const QImage focused = picture(stand.window);
            const QRect around(control->mapTo(&stand.window, QPoint(-4, -4)), control->size() + QSize(8, 8));
            // Half as much again as a one-pixel outline: a ring.
            const int outline = 2 * (control->width() + control->height());
            EXPECT_GE(clearlyChanged(unfocused, focused, around), outline * 3 / 2);
            EXPECT_EQ(clearlyChanged(unfocused, focused, QRect(QPoint(0, 0), stand.window.size())),
                      clearlyChanged(unfocused, focused, around) +
                          clearlyChanged(unfocused, focused, stand.before->geometry()))
                << "nothing else changes";
        }
    }
}

// The edge of a pop-up, like a button's, and the ring of a radio choice not
// chosen stand out from the window's ground in both appearances.
TEST(KeyboardFocusTest, TheOutlinesOfAPopUpAndARadioChoiceStandOutFromTheGroundInBothAppearances) {
    pellacor::testing::offscreenApplication();
    app::SectionsModel sections(core::Profile(core::Uuid::random(), "ふだん", {}, {}, Section::hidden),
                                "com.pellacor");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ScopedAppearance appearance(dark);
        {
            auto* popUp = new app::MenuButton(QStringLiteral("ふだん"), QStringLiteral("popup"), nullptr);
            Stand stand(popUp);
            const QImage shown = picture(stand.window);
            const QColor ground = stand.window.palette().color(QPalette::Window);
            const QPoint left = popUp->mapTo(&stand.window, QPoint(0, popUp->height() / 2));
            int edge = 0;
            for (int dx = 0; dx < 2; ++dx) {
                edge = std::max(edge, contrast(shown.pixelColor(left + QPoint(dx, 0)), ground));
            }
            EXPECT_GE(edge, 64) << "the pop-up's left edge at mid-height";
        }
        {
            auto* choices = new app::NewItemPlacement(sections);
            Stand stand(choices);
            const QImage shown = picture(stand.window);
            const QColor ground = stand.window.palette().color(QPalette::Window);
            const QWidget& choice = choices->choice(Section::shown);
            const QRect mark(choice.mapTo(&stand.window, QPoint(0, 0)), QSize(16, choice.height()));
            int ring = 0;
            for (int y = mark.top(); y <= mark.bottom(); ++y) {
                for (int x = mark.left(); x <= mark.right(); ++x) {
                    ring = std::max(ring, contrast(shown.pixelColor(x, y), ground));
                }
            }
            EXPECT_GE(ring, 96) << "the ring of a choice not chosen";
        }
    }
}

namespace {

// The settings window over models with rows and rules, on screen and active.
struct SettingsKeyboard : ::testing::Test {
    core::Uuid home = core::Uuid::random();
    core::Uuid work = core::Uuid::random();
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
                               {AppKey("com.example.c"), Section::shown}},
                              {AppKey("com.example.a"), AppKey("com.example.b"), AppKey("com.example.c")},
                              Section::hidden);
        sections = std::make_shared<app::SectionsModel>(profile, "app.trayvane.pellacor");
        sections->update({item("app.trayvane.pellacor", 700), item("com.example.a", 100),
                          item("com.example.b", 200), item("com.example.c", 300)},
                         {"app.trayvane.pellacor", "com.example.a", "com.example.b", "com.example.c"},
                         std::nullopt);
        rules->setProfiles({{home, "家", true}, {work, "仕事", false}});
        rules->setRows({rule("com.example.a", "A"), rule("com.example.b", "B")});
        general->setTrusted(false);
        controller = SettingsWindowController::create(
            sections, profiles, rules, general,
            SettingsWindowController::Services{.executor = &executor, .now = {}, .windows = {}, .pages = {}});
    }

    void TearDown() override { controller->close(); }

    app::RuleRow rule(std::string bundleID, std::string name) const {
        return {core::Uuid::random(),
                std::move(bundleID),
                std::move(name),
                core::AppRule::Condition::running,
                work,
                "仕事",
                false};
    }

    QWidget& window() const { return *controller->window(); }

    // What a rule's controls are named after.
    static std::string ruleID(const app::RuleRow& row) {
        return row.bundleID + ":" + std::string(core::rawValue(row.condition));
    }

    // At the window's smallest size, so that every page scrolls to show the stops below.
    void open(SettingsPage page) {
        controller->show(page);
        window().resize(window().minimumSize());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 30000));
        window().findChild<QWidget*>("settings:help")->setFocus(Qt::OtherFocusReason);
    }

    // Tab, from wherever the keyboard is, until the named control has it.
    static QWidget* tabTo(const std::string& name) {
        for (int i = 0; i < 60; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr) {
                break;
            }
            if (focus->objectName().toStdString() == name) {
                return focus;
            }
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        ADD_FAILURE() << "Tab never reached " << name;
        return nullptr;
    }

    // The named control has the keyboard and shows its ring.
    static void expectRingOn(const std::string& name) {
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the keyboard went nowhere";
        EXPECT_EQ(focus->objectName().toStdString(), name);
        EXPECT_TRUE(FocusRing::showsOn(*focus)) << "no ring on " << focus->objectName().toStdString();
    }

    // The stops of one round of Tab from the help button, by name: each must
    // change the window's picture clearly where the keyboard went.
    std::vector<std::string> tabRound() const {
        std::vector<std::string> stops;
        QImage before = picture(window());
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr) {
                ADD_FAILURE() << "the keyboard went nowhere after " << stops.size() << " stops";
                break;
            }
            std::string name = focus->objectName().toStdString();
            if (auto* button = qobject_cast<QAbstractButton*>(focus); name.empty() && button) {
                name = "“" + button->text().toStdString() + "”";
            }
            if (name == "settings:help") {
                break;
            }
            stops.push_back(name);
            const QImage after = picture(window());
            const QRect where(focus->mapTo(&window(), QPoint(-4, -4)), focus->size() + QSize(8, 8));
            EXPECT_GE(clearlyChanged(before, after, where), focus->width() + focus->height())
                << "the stop at " << name << " shows nothing";
            before = after;
        }
        return stops;
    }
};

} // namespace

TEST_F(SettingsKeyboard, OnTheGeneralPageTabGoesThroughTheControlsInReadingOrderAndEachShows) {
    open(SettingsPage::general);
    EXPECT_EQ(tabRound(),
              (std::vector<std::string>{"general:loginItem", "general:hoverReveal", "general:belowBar",
                                        "general:userSwitcherStandIn", "general:dragSort",
                                        "general:notchOverflow", "“許可の案内を開く”", "general:pause"}));
}

// The rows' menus in the list's order, also after a row has moved to another
// band and another row has come: not in the order the rows were made.
TEST_F(SettingsKeyboard, OnTheSectionsPageTabVisitsTheRowsInTheListsOrder) {
    open(SettingsPage::sections);
    const auto rowsInOrder = [this] {
        std::vector<std::string> names;
        for (const Section section : core::allSections) {
            for (const auto& row : sections->rows(section)) {
                if (row.isMovable()) {
                    names.push_back("rowMenu:" + row.id());
                }
            }
        }
        return names;
    };
    const auto expected = [&rowsInOrder] {
        std::vector<std::string> stops{"profile:picker", "profile:add"};
        for (const auto& name : rowsInOrder()) {
            stops.push_back(name);
        }
        // The new icons' place is one stop, its chosen choice; arrows move within it.
        stops.emplace_back("newItem:hidden");
        return stops;
    };
    EXPECT_EQ(tabRound(), expected());

    sections->move({"com.example.c"}, Section::hidden);
    sections->update(
        {item("app.trayvane.pellacor", 700), item("com.example.d", 50), item("com.example.a", 100),
         item("com.example.b", 200), item("com.example.c", 300)},
        {"app.trayvane.pellacor", "com.example.a", "com.example.b", "com.example.c", "com.example.d"},
        std::nullopt);
    QApplication::processEvents();
    ASSERT_EQ(rowsInOrder(), (std::vector<std::string>{"rowMenu:com.example.a", "rowMenu:com.example.b",
                                                       "rowMenu:com.example.c", "rowMenu:com.example.d"}))
        << "C moved below B, D came";
    window().findChild<QWidget*>("settings:help")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(tabRound(), expected());
}

// Each rule's four controls, row after row, then the add button: every stop
// shows, none is the page itself; so too after the rules are remade.
TEST_F(SettingsKeyboard, OnTheRulesPageTabGoesRowByRowToTheAddButtonThroughStopsThatShow) {
    open(SettingsPage::rules);
    const auto expected = [this] {
        std::vector<std::string> stops;
        for (const auto& row : rules->rows()) {
            for (const char* control : {"rule:condition:", "rule:profile:", "rule:up:", "rule:delete:"}) {
                stops.push_back(control + ruleID(row));
            }
        }
        stops.emplace_back("rules:add");
        return stops;
    };
    std::vector<std::string> round = tabRound();
    // The first rule has no "up" button.
    std::vector<std::string> wanted = expected();
    wanted.erase(std::find(wanted.begin(), wanted.end(), "rule:up:" + ruleID(rules->rows().front())));
    EXPECT_EQ(round, wanted);

    rules->setRows({rule("com.example.c", "C"), rules->rows()[0], rules->rows()[1]});
    QApplication::processEvents();
    window().findChild<QWidget*>("settings:help")->setFocus(Qt::OtherFocusReason);
    wanted = expected();
    wanted.erase(std::find(wanted.begin(), wanted.end(), "rule:up:" + ruleID(rules->rows().front())));
    EXPECT_EQ(tabRound(), wanted);
}

} // namespace PELLACOR_TEST_FILE

namespace PELLACOR_TEST_FILE {

// What a person who acted by keyboard finds next: the control that acted
// still has the keyboard, though the page was remade around it.
TEST_F(SettingsKeyboard, AfterAnActionTheKeyboardStaysOnTheControlThatActed) {
    {
        SCOPED_TRACE("a rule's condition changed: its row is made afresh");
        open(SettingsPage::rules);
        ASSERT_NE(tabTo("rule:condition:" + ruleID(rules->rows()[0])), nullptr);
        auto changed = rules->rows();
        changed[0].condition = core::AppRule::Condition::frontmost;
        rules->setRows(changed);
        expectRingOn("rule:condition:" + ruleID(changed[0]));
    }
    {
        SCOPED_TRACE("paused, then resumed: the other button takes the place");
        open(SettingsPage::general);
        general->setState(core::MenuBarState::collapsed);
        ASSERT_NE(tabTo("general:pause"), nullptr);
        general->setState(core::MenuBarState::paused);
        expectRingOn("general:resume");
        general->setState(core::MenuBarState::collapsed);
        expectRingOn("general:pause");
    }
    {
        SCOPED_TRACE("a row moved to another band");
        open(SettingsPage::sections);
        ASSERT_NE(tabTo("rowMenu:com.example.b"), nullptr);
        sections->move({"com.example.b"}, Section::shown);
        expectRingOn("rowMenu:com.example.b");
        sections->move({"com.example.b"}, Section::alwaysHidden);
        expectRingOn("rowMenu:com.example.b");
    }
}

// Each window or sheet that opens with the keyboard on one of its controls
// shows the ring there at once: a person reaching for Tab sees where it
// starts, and the first Tab goes on from the control that shows it.
TEST_F(SettingsKeyboard, WindowsAndSheetsThatOpenWithTheKeyboardShowItsRing) {
    open(SettingsPage::rules);
    app::NoticeWindowController notice("feedback", {});
    notice.model().setTitle("題");
    notice.model().setMessage("本文");
    notice.model().setButtons(
        {app::NoticeButton{.title = "閉じる", .isCancel = true, .identifier = "x:close"},
         app::NoticeButton{.title = "開く", .prominent = true, .identifier = "x:open"}});
    app::PermissionGuideWindowController guide(nullptr, nullptr);
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
        std::function<void(QWidget&)> close;
        // The first stop in reading order, where the keyboard starts.
        const char* first;
    };
    const auto rejected = [](QWidget& sheet) { static_cast<QDialog&>(sheet).reject(); };
    const Case cases[] = {
        {"the rule sheet",
         [this] {
             window().findChild<QAbstractButton*>("rules:add")->click();
             return QApplication::activeModalWidget();
         },
         rejected, "ruleAdd:app"},
        {"the delete sheet",
         [this] {
             auto* sheet = new app::ProfileDeleteSheet({work, "仕事", false}, *profiles, &window());
             sheet->setAttribute(Qt::WA_DeleteOnClose);
             sheet->open();
             return sheet;
         },
         rejected, "profile:cancel"},
        {"the feedback notice",
         [&notice] {
             notice.show();
             return notice.window();
         },
         [&notice](QWidget&) { notice.close(); }, "x:close"},
        {"the permission guide",
         [&guide]() -> QWidget* {
             guide.show();
             return guide.window();
         },
         [&guide](QWidget&) { guide.close(); }, "permission:openSettings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* opened = c.open();
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened, 30000));
        ASSERT_TRUE(QTest::qWaitFor(
            [opened] {
                return QApplication::focusWidget() && QApplication::focusWidget()->window() == opened;
            },
            5000));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_EQ(focus->window(), opened) << focus->objectName().toStdString();
        EXPECT_EQ(focus->objectName().toStdString(), c.first);
        EXPECT_TRUE(FocusRing::showsOn(*focus)) << focus->objectName().toStdString();
        const QImage ringed = picture(*opened);
        const QRect where(focus->mapTo(opened, QPoint(-4, -4)), focus->size() + QSize(8, 8));
        focus->clearFocus();
        EXPECT_GE(clearlyChanged(picture(*opened), ringed, where), focus->width() + focus->height())
            << "the stop at " << focus->objectName().toStdString() << " shows nothing";
        c.close(*opened);
        QApplication::processEvents();
    }
}

// Shown again (a second start, the settings command) while a sheet is open
// on it, the window keeps the sheet in front of it, and the sheet keeps the
// keyboard: the window itself takes none while the sheet is open.
TEST_F(SettingsKeyboard, AWindowShownAgainKeepsItsSheetInFrontWithTheKeyboard) {
    open(SettingsPage::rules);
    window().findChild<QAbstractButton*>("rules:add")->click();
    QWidget* sheet = QApplication::activeModalWidget();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, 30000));
    controller->show();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(QApplication::activeWindow(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    static_cast<QDialog*>(sheet)->reject();
}

// The help window, closed, gives the keyboard back to the settings window
// and to the control in it that had it, its ring shown; so does a sheet.
TEST_F(SettingsKeyboard, AClosedWindowGivesTheKeyboardBackToTheControlThatHadIt) {
    open(SettingsPage::rules);
    app::HelpWindow help(
        {},
        []() -> std::optional<core::HelpDocument> {
            return core::HelpDocument::parse("# 題\n## はじめに\n本文\n");
        },
        "ja");
    ASSERT_NE(tabTo("rules:add"), nullptr);
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help.window(), 30000));
    help.close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window(); }, 5000));
    expectRingOn("rules:add");

    // A click on the button leaves no ring; the sheet it opens, closed, shows it again.
    window().setAttribute(Qt::WA_KeyboardFocusChange, false);
    window().findChild<QAbstractButton*>("rules:add")->click();
    QWidget* sheet = QApplication::activeModalWidget();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, 30000));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window(); }, 5000));
    expectRingOn("rules:add");
}

} // namespace PELLACOR_TEST_FILE

namespace PELLACOR_TEST_FILE {

// The window opens with the keyboard on "ヘルプ", the first stop in reading
// order at its top, and shows it there; the next Tab goes into the page.
TEST_F(SettingsKeyboard, TheWindowOpensWithItsRingOnHelpTheFirstStop) {
    controller->show(SettingsPage::general);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 30000));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
    expectRingOn("settings:help");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    expectRingOn("general:loginItem");
}

} // namespace PELLACOR_TEST_FILE

namespace PELLACOR_TEST_FILE {

namespace {

// The settings window with the help window and the permission guide beside
// it, and a stand-in for the desktop's own window, which takes the keyboard
// when none of the program's is left on screen.
struct WindowsTogether : SettingsKeyboard {
    app::HelpWindow help{{},
                         []() -> std::optional<core::HelpDocument> {
                             return core::HelpDocument::parse("# 題\n## はじめに\n### 項目\n本文\n");
                         },
                         "ja"};
    app::PermissionGuideWindowController guide{nullptr, nullptr};
    // Made once the application is.
    std::unique_ptr<QWidget> desktopWindow;
    QLineEdit* desktopField = nullptr;

    void SetUp() override {
        SettingsKeyboard::SetUp();
        desktopWindow = std::make_unique<QWidget>();
        desktopWindow->setObjectName("desktop");
        desktopField = new QLineEdit(desktopWindow.get());
        desktopWindow->show();
        app::KeyboardReturn::setDesktop(desktopWindow.get());
    }

    void TearDown() override {
        app::KeyboardReturn::setDesktop(nullptr);
        help.close();
        guide.close();
        SettingsKeyboard::TearDown();
    }

    static void becomesActive(QWidget* window) {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000))
            << window->objectName().toStdString() << " never took the keyboard";
    }

    // The window has the keyboard, at the named control, its ring shown.
    static void keyboardAt(QWidget* window, const std::string& control) {
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000))
            << "the keyboard is in "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                             : std::string("no window"))
            << ", not in " << window->objectName().toStdString();
        expectRingOn(control);
    }
};

} // namespace

// Each window of the program that closes with the keyboard hands it to the
// topmost one of the program left on screen (as they were shown or raised),
// at the control that had it there last, its ring shown; the desktop's window
// takes it only when none is left.
TEST_F(WindowsTogether, AClosedWindowHandsTheKeyboardToTheTopmostWindowLeftAtItsLastControl) {
    {
        SCOPED_TRACE("the help, the settings window brought over it and closed, then the help closed");
        open(SettingsPage::rules);
        ASSERT_NE(tabTo("rules:add"), nullptr);
        help.show();
        becomesActive(help.window());
        controller->show();
        becomesActive(&window());
        controller->close();
        keyboardAt(help.window(), "help:text");
        help.close();
        becomesActive(desktopWindow.get());
        EXPECT_TRUE(desktopField->hasFocus());
    }
    {
        SCOPED_TRACE(
            "settings opened from the guide, the guide gone meanwhile, settings shown again and closed");
        guide.show();
        becomesActive(guide.window());
        controller->show(SettingsPage::general);
        becomesActive(&window());
        // The permission granted on the desktop: the guide closes itself.
        desktopWindow->activateWindow();
        becomesActive(desktopWindow.get());
        guide.close();
        EXPECT_EQ(QApplication::activeWindow(), desktopWindow.get()) << "the guide had no keyboard to give";
        controller->show();
        becomesActive(&window());
        controller->close();
        becomesActive(desktopWindow.get());
    }
    {
        SCOPED_TRACE("the help over the settings window and its sheet, closed");
        open(SettingsPage::rules);
        window().findChild<QAbstractButton*>("rules:add")->click();
        QWidget* sheet = QApplication::activeModalWidget();
        becomesActive(sheet);
        help.show();
        becomesActive(help.window());
        help.close();
        becomesActive(sheet);
        static_cast<QDialog*>(sheet)->reject();
        becomesActive(&window());
    }
}

// The keyboard goes back to the control that had it last in the window it
// returns to, not to the one that had it when the closing window opened.
TEST_F(WindowsTogether, TheKeyboardGoesBackToTheControlThatHadItLastNotWhenTheOtherWindowOpened) {
    open(SettingsPage::rules);
    ASSERT_NE(tabTo("rules:add"), nullptr);
    help.show();
    becomesActive(help.window());
    controller->show();
    becomesActive(&window());
    const std::string last = "rule:delete:" + ruleID(rules->rows().back());
    ASSERT_NE(tabTo(last), nullptr);
    help.show();
    becomesActive(help.window());
    help.close();
    keyboardAt(&window(), last);
}

} // namespace PELLACOR_TEST_FILE

namespace PELLACOR_TEST_FILE {

// The keyboard on a page goes along to the page a tab or its shortcut shows,
// to a control that takes it (the window's first stop, "ヘルプ", when the page
// has none), and its ring follows the keys: a shortcut shows it where the
// keyboard lands, a click on a tab does not, until the next Tab.
TEST_F(SettingsKeyboard, ThePageChangedTakesTheKeyboardToAControlWithItsRingOnlyWhenKeysChangedIt) {
    const auto press = [](SettingsPage page) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(page)),
                        Qt::ControlModifier);
    };
    const auto click = [this](SettingsPage page) {
        QTest::mouseClick(&controller->rootView()->tab(page), Qt::LeftButton);
    };
    {
        SCOPED_TRACE("Ctrl+3 to the rules of a single profile, which have no control to take it");
        rules->setProfiles({{home, "家", true}});
        rules->setRows({});
        open(SettingsPage::sections);
        ASSERT_NE(tabTo("profile:picker"), nullptr);
        press(SettingsPage::rules);
        ASSERT_EQ(controller->navigation().page(), SettingsPage::rules);
        expectRingOn("settings:help");
        rules->setProfiles({{home, "家", true}, {work, "仕事", false}});
    }
    {
        SCOPED_TRACE("Ctrl+2 from a control of the sections page");
        open(SettingsPage::sections);
        ASSERT_NE(tabTo("profile:picker"), nullptr);
        press(SettingsPage::general);
        expectRingOn("general:loginItem");
    }
    const struct Clicked {
        const char* what;
        SettingsPage from;
        const char* keyboardFrom;
        SettingsPage to;
        // Where the keyboard lands, and where the next Tab takes it.
        const char* lands;
        const char* next;
    } clicks[] = {
        {"a click on the General tab, onto a check box whose ring is drawn over it", SettingsPage::sections,
         "profile:add", SettingsPage::general, "general:loginItem", "general:hoverReveal"},
        {"a click on the sections tab, back to the control it had there last", SettingsPage::general,
         "general:belowBar", SettingsPage::sections, "profile:add", "rowMenu:com.example.a"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        open(c.from);
        ASSERT_NE(tabTo(c.keyboardFrom), nullptr);
        click(c.to);
        ASSERT_EQ(controller->navigation().page(), c.to);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), c.lands);
        EXPECT_FALSE(FocusRing::showsOn(*focus)) << "no ring after a click";
        for (const QWidget* ring : window().findChildren<QWidget*>("focusRing")) {
            EXPECT_FALSE(ring->isVisible())
                << "a ring drawn over " << ring->parentWidget()->objectName().toStdString();
        }
        QTest::keyClick(focus, Qt::Key_Tab);
        expectRingOn(c.next);
    }
}

} // namespace PELLACOR_TEST_FILE
