#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "ProgramOnDesktop.h"
#include "Trayvane/Help/AboutWindow.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/BelowBarPlacement.h"
#include "Trayvane/Panels/SearchModel.h"
#include "Trayvane/Panels/SearchPanel.h"
#include "Trayvane/Panels/SearchWindow.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Support/NoticeWindowController.h"
#include "Trayvane/Windows/AuxiliaryWindowFrame.h"
#include "Trayvane/Windows/AuxiliaryWindowPlacement.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::AuxiliaryWindowPlacement;
using app::SettingsPage;
using app::SettingsWindowController;

namespace {

// The usable areas, in Qt's pixels, of the small screens a person may run the
// program on: 1366 × 768 and 1280 × 800 at scales 1, 1.5 and 2, under no
// panel of a desktop.
struct SmallScreen {
    const char* name;
    QRect area;
};
const SmallScreen smallScreens[] = {
    {"1366 × 768", QRect(0, 0, 1366, 768)},        {"1366 × 768 at 1.5×", QRect(0, 0, 911, 512)},
    {"1366 × 768 at 2×", QRect(0, 0, 683, 384)},   {"1280 × 800", QRect(0, 0, 1280, 800)},
    {"1280 × 800 at 1.5×", QRect(0, 0, 853, 533)}, {"1280 × 800 at 2×", QRect(0, 0, 640, 400)},
};

app::AuxiliaryWindowServices::UsableArea areaOf(const QRect& area) {
    return [area](const QPoint&) { return std::optional<QRect>(area); };
}

// Whether `widget` lies whole inside its window and inside the area, the
// window being where it is on the screen.
bool shownWhole(const QWidget& widget, const QRect& area) {
    const QWidget& window = *widget.window();
    const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    const QRect onScreen(window.geometry().topLeft() + inWindow.topLeft(), inWindow.size());
    return window.rect().contains(inWindow) && area.contains(onScreen);
}

} // namespace

// A window larger than the real screen's usable area is cut to it, its top
// 40 pixels free for a title bar, and moved by as little as it takes to lie
// inside; one that fits is left as it is.
TEST(SmallScreenTest, AWindowIsCutToTheUsableAreaAndMovedIntoIt) {
    const struct {
        const char* what;
        QRect frame;
        QRect area;
        QRect expected;
    } cases[] = {
        {"the settings window on a 768-pixel screen",
         {403, 64, 560, 860},
         {0, 0, 1366, 768},
         {403, 40, 560, 728}},
        {"the settings window at 2× on it", {403, 64, 560, 860}, {0, 0, 683, 384}, {123, 40, 560, 344}},
        {"the help window, wider than the screen", {-100, 64, 980, 720}, {0, 0, 640, 400}, {0, 40, 640, 360}},
        {"a notice that fits, beyond the screen's right edge",
         {900, 84, 560, 300},
         {0, 0, 1280, 800},
         {720, 84, 560, 300}},
        {"a window above the area's top", {200, -50, 300, 200}, {0, 30, 1280, 770}, {200, 30, 300, 200}},
        {"a window that fits stays", {100, 100, 300, 200}, {0, 0, 1366, 768}, {100, 100, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AuxiliaryWindowPlacement::fitted(c.frame, c.area), c.expected);
    }
    EXPECT_EQ(AuxiliaryWindowPlacement::sizeLimit(QRect(0, 0, 683, 384)), QSize(683, 344));
}

namespace {

// The settings window over a few rows, on the default demo desktop, whose
// screen is shown on a real one of `area`.
struct SettingsOnSmallScreen : ::testing::Test {
    concurrency::ManualExecutor executor;
    std::shared_ptr<platform::SimulatedPlatform> platform = [] {
        pellacor::testing::offscreenApplication();
        return std::make_shared<platform::SimulatedPlatform>();
    }();
    std::shared_ptr<app::GeneralModel> general = std::make_shared<app::GeneralModel>();
    std::shared_ptr<SettingsWindowController> controller;

    void make(const QRect& area) {
        core::Profile profile(core::Uuid::random(), "ふだん",
                              {{core::AppKey("com.example.a"), core::Section::shown},
                               {core::AppKey("com.example.b"), core::Section::hidden}},
                              {core::AppKey("com.example.a"), core::AppKey("com.example.b")},
                              core::Section::hidden);
        auto sections = std::make_shared<app::SectionsModel>(profile, "app.trayvane.pellacor");
        general->setTrusted(false);
        controller = SettingsWindowController::create(
            sections, std::make_shared<app::ProfilesModel>(), std::make_shared<app::RulesModel>(), general,
            SettingsWindowController::Services{.executor = &executor,
                                               .now = {},
                                               .windows = {.screens = platform->screens(),
                                                           .input = platform->input(),
                                                           .place = {},
                                                           .programWindows = platform->programWindows(),
                                                           .usableArea = areaOf(area)},
                                               .pages = {}});
    }
    void TearDown() override {
        if (controller) {
            controller->close();
        }
    }
    QWidget& window() const { return *controller->window(); }

    // The page scrolled to its end: its last control is then shown whole.
    void expectEndReachable(SettingsPage page, const char* last, const QRect& area) {
        controller->show(page);
        QApplication::processEvents();
        auto* scroll = qobject_cast<QScrollArea*>(controller->rootView()->currentPane());
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QApplication::processEvents();
        auto* control = window().findChild<QWidget*>(last);
        ASSERT_NE(control, nullptr) << last;
        EXPECT_TRUE(shownWhole(*control, area)) << last << " scrolled to";
    }
};

} // namespace

// On each small screen the window lies whole in the usable area, and each
// page scrolled to its end shows its last control: the new-item choices, the
// pause button.
TEST_F(SettingsOnSmallScreen, TheWindowFitsEachSmallScreenAndEveryPageScrollsToItsEnd) {
    for (const auto& screen : smallScreens) {
        SCOPED_TRACE(screen.name);
        make(screen.area);
        controller->show();
        EXPECT_TRUE(screen.area.contains(window().frameGeometry())) << "with the window system's frame";
        EXPECT_LE(window().minimumHeight(), window().height()) << "the person may keep it that low";
        expectEndReachable(SettingsPage::sections, "newItem:alwaysHidden", screen.area);
        expectEndReachable(SettingsPage::general, "general:pause", screen.area);
        controller->close();
    }
}

// Shown again on a large screen, the window may be as low as before and is
// placed as the desktop's screen has it.
TEST_F(SettingsOnSmallScreen, OnALargeScreenAgainTheWindowKeepsItsOwnLeastHeight) {
    make(QRect(0, 0, 683, 384));
    controller->show();
    const int frame = window().frameGeometry().height() - window().height();
    EXPECT_EQ(window().minimumHeight(), 384 - 40 - frame);
    controller->close();
    controller.reset();
    make(QRect(0, 0, 2560, 1440));
    controller->show();
    EXPECT_EQ(window().minimumSize(), QSize(520, 480));
    EXPECT_EQ(window().size(), QSize(560, 860));
}

namespace {

// One of the fixed-size windows, made once over services whose real screen
// is whatever `screen` holds when it is shown.
struct FixedWindow {
    const char* what;
    // The button at the end of its content; none for a window without one.
    const char* last;
    std::function<app::AuxiliaryWindowFrame*()> show;
};

} // namespace

// The permission guide, a notice and About, each of its content's size,
// fit each small screen; cut, they scroll to their last button, and on a
// large screen again they take their whole size.
TEST(SmallScreenTest, TheGuideANoticeAndAboutFitEachSmallScreenAndScrollToTheirEnd) {
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    const QRect large(0, 0, 2560, 1440);
    QRect screen = large;
    const app::AuxiliaryWindowServices services{
        platform->screens(), platform->input(), {}, platform->programWindows(), [&screen](const QPoint&) {
            return std::optional<QRect>(screen);
        }};
    app::PermissionGuideWindowController guide(services.screens, services.input, services.place,
                                               services.programWindows, services.usableArea);
    guide.model().setTrusted(false);
    app::NoticeWindowController notice("feedback", services);
    notice.model().setTitle("ご意見・不具合を送る");
    notice.model().setMessage(std::string(400, 'y'));
    notice.model().setButtons({{.title = "メールを作る", .prominent = true, .identifier = "notice:mail"},
                               {.title = "閉じる", .isCancel = true, .identifier = "notice:close"}});
    app::AboutWindow about(services);
    const FixedWindow windows[] = {
        {"the permission guide", "permission:close",
         [&guide] {
             guide.show();
             return static_cast<app::AuxiliaryWindowFrame*>(guide.window());
         }},
        {"a notice", "notice:close",
         [&notice] {
             notice.show();
             return static_cast<app::AuxiliaryWindowFrame*>(notice.window());
         }},
        {"About", nullptr,
         [&about] {
             about.show();
             return static_cast<app::AuxiliaryWindowFrame*>(about.window());
         }},
    };
    for (const auto& kind : windows) {
        SCOPED_TRACE(kind.what);
        screen = large;
        app::AuxiliaryWindowFrame* frame = kind.show();
        ASSERT_NE(frame, nullptr);
        const QSize whole = frame->size();
        frame->close();
        for (const auto& small : smallScreens) {
            SCOPED_TRACE(small.name);
            screen = small.area;
            kind.show();
            QApplication::processEvents();
            EXPECT_TRUE(small.area.contains(frame->frameGeometry())) << "with the window system's frame";
            EXPECT_EQ(frame->naturalSize(), whole) << "its content's size is still known";
            if (kind.last != nullptr) {
                auto* scroll = frame->findChild<QScrollArea*>();
                ASSERT_NE(scroll, nullptr);
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                QApplication::processEvents();
                auto* button = frame->findChild<QWidget*>(kind.last);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(shownWhole(*button, small.area));
            }
            frame->close();
        }
        screen = large;
        kind.show();
        EXPECT_EQ(frame->size(), whole) << "whole again on a large screen";
        frame->close();
    }
}

// The panel's pure rules: no more cells in a row than the area's width
// holds, and within the area by the least move.
TEST(SmallScreenTest, TheBelowBarPanelTakesNoMoreCellsInARowThanTheScreenHolds) {
    const struct {
        int width;
        int columns;
    } rows[] = {{2560, 8}, {960, 8}, {892, 8}, {891, 7}, {683, 6}, {640, 5}, {200, 1}, {50, 1}};
    for (const auto& row : rows) {
        EXPECT_EQ(app::BelowBarPlacement::columnsWithin(row.width), row.columns) << row.width;
        // That many cells and their padding fit with 8 pixels on each side.
        if (row.columns > 1) {
            EXPECT_LE(row.columns * 104 + (row.columns - 1) * 4 + 16 + 16, row.width) << row.width;
        }
    }
    EXPECT_EQ(app::BelowBarPlacement::keptWithin(QRect(872, 28, 660, 300), QRect(0, 0, 683, 384)),
              QRect(15, 28, 660, 300));
    EXPECT_EQ(app::BelowBarPlacement::keptWithin(QRect(-40, 28, 300, 500), QRect(0, 0, 683, 384)),
              QRect(8, 0, 300, 500))
        << "taller than the area: its top on it";
}

// Under a control item beyond the real screen's right edge, at 2×: the panel
// of twelve cells takes six in a row and lies whole on the real screen, and
// the window list has it where it is.
TEST(SmallScreenTest, TheBelowBarPanelLiesWholeOnTheRealScreenAtTwiceTheScale) {
    pellacor::testing::DesktopWithIcons desktop;
    const QRect area(0, 0, 683, 384);
    app::BelowBarController controller(app::BelowBarController::Services{
        .screens = desktop.platform->screens(),
        .input = desktop.platform->input(),
        .statusBar = desktop.platform->statusBar(),
        .monitor = desktop.platform->input(),
        .programWindows = desktop.platform->programWindows(),
        .icons = desktop.icons,
        .name = {},
        .place = {},
        .usableArea = areaOf(area),
    });
    std::vector<core::BelowBarEntry> entries;
    for (int i = 0; i < 12; ++i) {
        entries.push_back({"com.example.app" + std::to_string(i), 0, 100 + i, std::nullopt});
    }
    controller.show(entries, core::Rect(1180, 958, 28, 24));
    const QRect shown = controller.panel()->geometry();
    EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width();
    EXPECT_EQ(shown.width(), 6 * 104 + 5 * 4 + 16);
    ASSERT_TRUE(controller.frame());
    bool listed = false;
    for (const auto& window : desktop.platform->desktop()->windows()) {
        listed = listed || (window.layer == app::BelowBarPanel::level &&
                            window.bounds == core::Rect(shown.x(), shown.y(), shown.width(), shown.height()));
    }
    EXPECT_TRUE(listed);
    controller.close();
}

// The search panel comes up on the real screen whatever part of the larger
// simulated one the desktop's window shows: here its middle lies left of
// the real screen, as when the desktop is scrolled to the bar's right end.
TEST(SmallScreenTest, TheSearchPanelLiesWholeOnTheRealScreen) {
    pellacor::testing::DesktopWithIcons desktop;
    const QRect area(0, 0, 640, 400);
    app::SearchWindow window(app::SearchWindow::Services{
        .screens = desktop.platform->screens(),
        .input = desktop.platform->input(),
        .programWindows = desktop.platform->programWindows(),
        .icons = desktop.icons,
        .place =
            [](core::Point topDown) {
                return QPoint(static_cast<int>(topDown.x) - 1069, static_cast<int>(topDown.y));
            },
        .usableArea = areaOf(area),
    });
    window.present(std::make_shared<app::SearchModel>([](const std::string& id) { return id; }), [](bool) {});
    const QRect shown = window.panel()->geometry();
    EXPECT_TRUE(area.contains(QRect(shown.topLeft(), shown.size()))) << shown.x() << "," << shown.y();
    window.dismiss();
}

} // namespace PELLACOR_TEST_FILE
