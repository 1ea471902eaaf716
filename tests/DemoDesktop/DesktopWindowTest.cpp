#include "DemoDesktop/DesktopWindow.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;

// The window at its natural size where the screen has room; else no larger
// than the usable area, the window system's frame included, and inside it.
TEST(DesktopWindowTest, TheWindowIsNoLargerThanTheScreensUsableAreaAndLiesInside) {
    const struct {
        const char* what;
        QPoint at;
        QSize natural;
        QSize frame;
        QRect area;
        QRect expected;
    } cases[] = {
        {"a large screen", {10, 20}, {1752, 982}, {0, 0}, {0, 0, 1920, 1200}, {10, 20, 1752, 982}},
        {"1366 × 768", {0, 0}, {1752, 982}, {0, 0}, {0, 0, 1366, 768}, {0, 0, 1366, 768}},
        {"the same at 2×, under a panel", {0, 0}, {1752, 982}, {0, 0}, {0, 24, 683, 360}, {0, 24, 683, 360}},
        {"with a title bar", {100, 100}, {1752, 982}, {2, 30}, {0, 0, 1280, 800}, {0, 0, 1278, 770}},
        {"moved in from past the right edge",
         {800, 0},
         {600, 400},
         {0, 0},
         {0, 0, 1280, 800},
         {680, 0, 600, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(demo::DesktopWindow::fitted(c.at, c.natural, c.frame, c.area), c.expected);
    }
}

// The usable area the window may fill is cut to the points whose pixels stay
// on the screen: at 1.5 a screen of 2560 pixels is 1707 points (Qt rounds
// 1706.67 up), and a window of 1707 points would be 2561 pixels. At whole
// scales the area stays, but for the point an odd count of pixels could
// round up to.
TEST(DesktopWindowTest, TheUsableAreaKeepsToTheScreensPixelsAtEveryScale) {
    const struct {
        const char* what;
        QRect area;
        double scale;
        QRect expected;
    } cases[] = {
        {"2560 × 1440 pixels at 1.5", {0, 0, 1707, 960}, 1.5, {0, 0, 1706, 960}},
        {"1366 × 768 pixels at 1.5", {0, 0, 911, 512}, 1.5, {0, 0, 910, 512}},
        {"1920 × 1200 pixels at 1.25", {0, 0, 1536, 960}, 1.25, {0, 0, 1536, 960}},
        {"1366 × 768 pixels at 1", {0, 0, 1366, 768}, 1, {0, 0, 1366, 768}},
        {"1366 × 768 pixels at 2", {0, 0, 683, 384}, 2, {0, 0, 682, 383}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect kept = demo::DesktopWindow::withinPixels(c.area, c.scale);
        EXPECT_EQ(kept, c.expected);
        // Whatever the screen's pixels were, the window's stay within them.
        for (int pixels = static_cast<int>((c.area.width() - 1) * c.scale);
             pixels <= static_cast<int>((c.area.width() + 1) * c.scale); ++pixels) {
            if (qRound(pixels / c.scale) == c.area.width()) {
                EXPECT_LE(qRound(kept.width() * c.scale), pixels) << pixels << " pixels";
            }
        }
    }
}

namespace {

// The desktop's window shown within the offscreen screen (800 × 600), which
// is smaller than the simulated one (1512 × 982).
struct WindowWithinScreen : ::testing::Test {
    std::shared_ptr<platform::SimulatedPlatform> platform = [] {
        pellacor::testing::offscreenApplication();
        return std::make_shared<platform::SimulatedPlatform>();
    }();
    demo::DesktopWindow window{platform};

    WindowWithinScreen() {
        window.showWithinScreen();
        QApplication::processEvents();
    }
    ~WindowWithinScreen() override { window.hide(); }

    QRect area() const { return window.screen()->availableGeometry(); }
    // Where the desktop's view can be seen, on the screen.
    QRect seen() const {
        const auto* scroll = window.findChild<QScrollArea*>("desktop-scroll");
        const QWidget* viewport = scroll->viewport();
        return {viewport->mapToGlobal(QPoint(0, 0)), viewport->size()};
    }
};

} // namespace

// The whole window on the screen, the desktop scrolled to the bar's right end,
// where the control item is, and to the bar's top.
TEST_F(WindowWithinScreen, FitsTheScreenAndShowsTheBarsRightEnd) {
    ASSERT_LT(area().width(), 1752) << "the offscreen screen is the smaller one";
    EXPECT_TRUE(area().contains(window.frameGeometry()));
    EXPECT_EQ(window.sizeHint(), QSize(1512 + 240, 982)) << "its natural size is the whole desktop's";
    const QPoint barEnd = window.view().mapToGlobal(QPoint(1512 - 1, 1));
    EXPECT_TRUE(seen().contains(barEnd));
    // The panel's last switch can be scrolled to.
    auto* panel = window.findChild<QScrollArea*>("controls-scroll");
    ASSERT_NE(panel, nullptr);
    panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const auto* last = window.findChild<QWidget*>("controls-shift-at-next-launch");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(QRect(panel->viewport()->mapToGlobal(QPoint(0, 0)), panel->viewport()->size())
                    .contains(QRect(last->mapToGlobal(QPoint(0, 0)), last->size())));
}

// A menu of the program opened at a part of the desktop the window does not
// show (here: behind the controls panel, beside the view's visible part) is
// brought to the part it shows, as a menu is kept on the screen.
TEST_F(WindowWithinScreen, AMenuOfTheProgramComesUpWhereTheDesktopCanBeSeen) {
    // Scrolled to the bar's left end: the simulated screen runs on far right of the window.
    auto* scroll = window.findChild<QScrollArea*>("desktop-scroll");
    scroll->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    QMenu menu;
    menu.addAction("Eins");
    menu.addAction("Zwei");
    const QPoint hidden = seen().topRight() + QPoint(30, 24);
    ASSERT_TRUE(area().contains(hidden)) << "on the real screen";
    menu.popup(hidden);
    QApplication::processEvents();
    EXPECT_TRUE(seen().contains(menu.geometry()))
        << "at " << menu.geometry().x() << ", " << menu.geometry().y();
    menu.close();
}

} // namespace PELLACOR_TEST_FILE
