/*
 * Tests DesktopView, the widget that draws a simulated desktop and passes Qt's mouse and key
 * events on to the simulated platform's input. The fixture builds the default scenario with its
 * home folder in a temp dir, puts the desktop on a shared virtual clock, and sizes the view to its
 * hint. Tests change the desktop, call settle so the view takes in what the desktop reported, and
 * then compare what the view draws or passes on. Events go in through sendEvent and are checked on
 * the desktop's presses, windows and input state, or through DragTracker and PointerSensor as a
 * watcher would read them. The last tests cover where the view keeps the program's pop-ups and how
 * it maps the pointer from other windows, with y counting up from the screen's bottom.
 */
#include "DemoDesktop/DesktopView.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "MenuBarSystem/Watching/DragTracker.h"
#include "MenuBarSystem/Watching/PointerSensor.h"
#include "Platform/AccessibilityError.h"
#include "Platform/AccessibilityName.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Support/DesktopBuilders.h"
#include "Support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace pellacor;
using namespace pellacor::platform;
using namespace std::chrono_literals;

// Declaring PrintTo in Qt's namespace lets argument-dependent lookup find it, so googletest prints
// QRectF values in failure messages as (x, y, width, height).
QT_BEGIN_NAMESPACE
void PrintTo(const QRectF& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height() << ")";
}
QT_END_NAMESPACE

namespace PELLACOR_TEST_FILE {

namespace {

// The default desktop with a home folder (its seeded layout table written
// there), on a virtual clock, shown in a view.
struct DesktopViewTest : ::testing::Test {
    pellacor::testing::TempDir home;
    // Shared with the desktop's clock function, so adding to this value moves the desktop's time.
    std::shared_ptr<std::chrono::nanoseconds> clock = std::make_shared<std::chrono::nanoseconds>(1s);
    std::shared_ptr<SimulatedPlatform> platform = [this] {
        // The offscreen application is made inside this initializer because members are built in
        // declaration order, and view, declared later, is a QWidget that needs the application.
        pellacor::testing::offscreenApplication();
        Scenario scenario = Scenario::defaultScenario();
        scenario.home.folder = home.path();
        auto made = std::make_shared<SimulatedPlatform>(scenario);
        // The lambda captures a copy of the shared pointer rather than this, so the clock it reads
        // lives as long as the function does.
        made->desktop()->setClock([c = clock] { return *c; });
        return made;
    }();
    demo::DesktopView view{platform};

    // Sized to its hint, which is the main screen's size, so view points and screen points match
    // one for one.
    DesktopViewTest() { view.resize(view.sizeHint()); }

    // Lets the view take in what the desktop reported.
    static void settle() { QCoreApplication::processEvents(); }
    // Moves the virtual clock, lets the desktop act on the time passed (e.g. open a pressed menu),
    // then lets the view catch up.
    void advance(std::chrono::nanoseconds time) {
        *clock += time;
        platform->desktop()->passTime();
        settle();
    }

    // The bar's frames as the view should draw them (the main screen is the first).
    std::vector<QRectF> expectedRects() const {
        // One rectangle per placed item, in the desktop's own order, which itemRects must match
        // exactly.
        std::vector<QRectF> rects;
        for (const auto& placed : platform->desktop()->menuBarItems()) {
            rects.emplace_back(placed.frame.minX(), placed.frame.minY(), placed.frame.width(),
                               placed.frame.height());
        }
        return rects;
    }
    QPointF centreOf(const std::string& identifier) const {
        if (const auto rect = view.itemRect(identifier)) {
            return rect->center();
        }
        // An item missing from the bar fails the test and yields (0, 0), so the caller carries on.
        ADD_FAILURE() << identifier << " is not on the bar";
        return {};
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        // On a release Qt reports the buttons held after the event, so none are held; otherwise
        // the button itself is held.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, view.mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(&view, &event);
    }
};

} // namespace

TEST_F(DesktopViewTest, TheDrawnItemsFollowTheBarThroughEveryKindOfChange) {
    const auto layoutFile = MenuBarLayoutFile::location(home.path());
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in order on one desktop. Each must change the drawn items and leave them equal
    // to the desktop's own frames.
    const std::vector<Step> steps{
        {"a restriction",
         [&] {
             platform->desktop()->setRestriction(MenuBarRestriction{{0, 1, 2, 3}, {"com.example.zephyrin"}});
         }},
        {"the restriction lifted", [&] { platform->desktop()->setRestriction(std::nullopt); }},
        {"a screen without a notch",
         [&] { platform->desktop()->setScreens({SimulatedScreen{core::Rect(0, 0, 1512, 982)}}); }},
        // Without the housing everything fits, so a launched application's item shows.
        {"a launch", [&] { ASSERT_TRUE(platform->desktop()->launch(590)); }},
        {"a quit", [&] { ASSERT_TRUE(platform->desktop()->setRunning(557, false)); }},
        {"a layout-table change",
         [&] {
             // The layout file is written with a single entry and then reloaded, so the desktop
             // applies it.
             ASSERT_TRUE(MenuBarLayoutFile::write(layoutFile, {{"status:com.example.driftkey::Item-0", -1}}));
             platform->desktop()->reloadLayoutTable();
         }},
        {"a smaller notched screen",
         [&] {
             platform->desktop()->setScreens({SimulatedScreen{core::Rect(0, 0, 1280, 800), 32, 200}});
         }},
    };
    // Before any step, the view must already agree with the desktop.
    settle();
    ASSERT_EQ(view.itemRects(), expectedRects());
    for (const auto& step : steps) {
        const auto before = view.itemRects();
        step.change();
        settle();
        // A step that left the items unchanged would prove nothing about the view following the
        // bar.
        EXPECT_NE(view.itemRects(), before) << step.name << " changed what the bar shows";
        EXPECT_EQ(view.itemRects(), expectedRects()) << "after " << step.name;
    }
    EXPECT_EQ(view.sizeHint(), QSize(1280, 800)) << "the view is the main screen, point for pixel";
}

TEST_F(DesktopViewTest, AClickAtAnItemsCentrePressesThatItemAndItsMenuOpensInTime) {
    settle();
    const QPointF weather = centreOf("zephyrin.weather");
    // Press and release at the item's centre; the desktop records one press, for process 541's
    // item at index 0.
    mouse(QEvent::MouseButtonPress, weather, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, weather, Qt::LeftButton);
    const auto presses = platform->desktop()->presses();
    ASSERT_EQ(presses.size(), 1U);
    EXPECT_EQ(presses[0].processIdentifier, 541);
    EXPECT_EQ(presses[0].index, 0U);
    // The menu is not there at once; the 80 ms advance lets the desktop open it.
    EXPECT_TRUE(platform->desktop()->windows().size() == 1U) << "only the editor's window so far";
    advance(80ms);
    // The menu becomes the front window, ahead of the editor's.
    ASSERT_EQ(platform->desktop()->windows().size(), 2U);
    EXPECT_EQ(platform->desktop()->windows()[0].layer, SimulatedDesktop::menuLayer);
    // The simulated y counts up from the bottom of a 982-point-high screen, so it is 982 minus the
    // view's y.
    EXPECT_EQ(platform->input()->mouseLocation(), (core::Point{weather.x(), 982 - weather.y()}))
        << "the simulated pointer followed the real one";

    // A press alone, with no release, already closes the open menu.
    mouse(QEvent::MouseButtonPress, QPointF(100, 500), Qt::LeftButton);
    EXPECT_EQ(platform->desktop()->windows().size(), 1U) << "a click elsewhere closes the menu";
}

TEST_F(DesktopViewTest, AClickOnAnotherApplicationsWindowBringsItAndItsApplicationToTheFront) {
    // Process 590's window opens behind the editor's, and the editor's application stays active.
    const auto mail = platform->desktop()->launch(590);
    ASSERT_TRUE(mail);
    settle();
    const auto active = [&] {
        const auto apps = platform->desktop()->runningApplications();
        const auto found =
            std::find_if(apps.begin(), apps.end(), [](const auto& app) { return app.isActive; });
        // Returns an empty string when no application is active.
        return found == apps.end() ? std::string() : *found->bundleIdentifier;
    };
    const auto front = [&] { return platform->desktop()->windows().front().ownerProcessIdentifier; };
    ASSERT_EQ(active(), "com.example.quartzpen");
    ASSERT_NE(front(), *mail) << "launched behind the editor";

    struct Click {
        const char* where;
        QPointF at;
        const char* active;
    };
    // The editor's window spans 220 to 1120 across and 140 to 780 down; the
    // mail's 760 to 1440 and 300 to 860, peeking out right of and below it.
    const std::vector<Click> clicks{
        {"the part of the mail's window the editor leaves seen", QPointF(1300, 500),
         "com.example.pebblemail"},
        {"where the mail's window now covers the editor's", QPointF(900, 500), "com.example.pebblemail"},
        {"the editor's window", QPointF(400, 300), "com.example.quartzpen"},
        {"the wallpaper", QPointF(100, 900), "com.example.quartzpen"},
        {"the bare bar", QPointF(400, 10), "com.example.quartzpen"},
    };
    // The clicks depend on their order. The first brings the mail's window forward, so the second
    // lands on it where it now covers the editor's; the wallpaper and the bare bar change nothing.
    for (const auto& click : clicks) {
        mouse(QEvent::MouseButtonPress, click.at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, click.at, Qt::LeftButton);
        settle();
        EXPECT_EQ(active(), click.active) << click.where;
    }
    // After the click on the editor's window, its process owns the front window again.
    EXPECT_NE(front(), *mail) << "the editor's window in front again";
}

TEST_F(DesktopViewTest, AClickOnTheProgramsOwnItemReachesItsAction) {
    // The program's own status item, found on the bar by its accessibility identifier.
    auto item = platform->statusBar()->statusItem(StatusItem::squareLength);
    item->setAccessibilityIdentifier("trv-control");
    std::vector<StatusItem::ClickEvent> clicks;
    item->setAction([&](const StatusItem::ClickEvent& event) { clicks.push_back(event); });
    settle();
    const QPointF control = centreOf("trv-control");
    // A press alone reaches the action. It is reported as a right mouse-up, with Qt's Shift turned
    // into shiftFlag.
    mouse(QEvent::MouseButtonPress, control, Qt::RightButton, Qt::ShiftModifier);
    ASSERT_EQ(clicks.size(), 1U);
    EXPECT_EQ(clicks[0].kind, StatusItem::ClickEvent::Kind::rightMouseUp);
    EXPECT_EQ(clicks[0].modifierFlags, InputState::shiftFlag);
}

TEST_F(DesktopViewTest, ACommandDragInTheStripReachesTheDragWatchersInputAndMovesTheItem) {
    settle();
    const QPointF from = centreOf("zephyrin.weather");
    // A point 2 points left of the last item's rectangle, 10 points down.
    const QPointF to(view.itemRects().back().left() - 2, 10); // just left of the clock
    const auto& input = *platform->input();
    system::DragTracker tracker;
    std::vector<system::DragTracker::Event> seen;
    // Polls the input as a drag watcher does, feeding the left button, the Command flag and the
    // event location to DragTracker, and keeps each event it yields.
    const auto sample = [&] {
        const bool down = input.buttonState(InputState::combinedSessionState, InputState::leftButton);
        const bool command =
            (input.flagsState(InputState::combinedSessionState) & InputState::commandFlag) != 0;
        if (auto event = tracker.step(down, command, *input.currentEventLocation())) {
            seen.push_back(*event);
        }
    };
    sample();
    // Qt's ControlModifier reaches the simulated input as the Command flag, so this is a
    // Command-drag.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::ControlModifier);
    sample();
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::ControlModifier);
    sample();
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::ControlModifier);
    sample();
    // The sample before the press and the one after the move yield nothing. Only a Pressed at the
    // start and a Released carrying both points come out.
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0],
              system::DragTracker::Event(system::DragTracker::Pressed{core::Point{from.x(), from.y()}}));
    EXPECT_EQ(seen[1], system::DragTracker::Event(system::DragTracker::Released{
                           core::Point{from.x(), from.y()}, core::Point{to.x(), to.y()}}));
    EXPECT_TRUE(platform->desktop()->presses().empty()) << "a drag presses nothing";

    settle();
    const auto placed = platform->desktop()->menuBarItems();
    std::size_t firstApplicationItem = placed.size();
    // Scanning from the end, the first standard item met is the rightmost application item, the
    // one nearest the system's items.
    for (std::size_t i = placed.size(); i-- > 0;) {
        if (placed[i].item.kind == SimulatedStatusItem::Kind::standard) {
            firstApplicationItem = i;
            break;
        }
    }
    ASSERT_LT(firstApplicationItem, placed.size());
    EXPECT_EQ(placed[firstApplicationItem].item.identifier, std::optional<std::string>("zephyrin.weather"))
        << "now the application item nearest the system's";
}

TEST_F(DesktopViewTest, AKeyChordReachesARegisteredHotKey) {
    int pressed = 0;
    auto& manager = *platform->hotkeyManager();
    // The counter's handler adds one to pressed for each pressed hot-key event.
    manager.installApplicationEventHandler(&pellacor::testing::HotKeyCounter::handle,
                                           pellacor::testing::HotKeyCounter::pressedEvents(), &pressed);
    // ⌘⇧P: P is key code 0x23, Command and Shift are 0x100 and 0x200.
    ASSERT_EQ(manager.registerApplicationHotKey(0x23, 0x0300, {1, 1}, 0).status, HotkeyManager::noErr);

    // Shift+P alone lacks Command, so it must not match.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_P, Qt::ShiftModifier);
    QApplication::sendEvent(&view, &plain);
    EXPECT_EQ(pressed, 0) << "without Command it is another chord";
    // Qt's Control maps to Command here as elsewhere, so this is ⌘⇧P.
    QKeyEvent chord(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&view, &chord);
    EXPECT_EQ(pressed, 1);
    // The key press also counts as a keyDown event on the simulated input, less than a millisecond
    // ago.
    EXPECT_LT(
        platform->input()->secondsSinceLastEventType(InputState::combinedSessionState, InputState::keyDown),
        0.001);
}

// The program presses another application's item through accessibility, which
// the view never sees: the desktop must tell it of the menu to come. Sampled
// every 0.1 s, with the view's timer standing for itself: it fires only once
// the clock reaches the moment the view said it waits for.
TEST_F(DesktopViewTest, AMenuOpenedThroughAccessibilityIsDrawnInTimeAndStaysUntilEscape) {
    settle();
    auto& ax = *platform->accessibility();
    const auto application = ax.createApplication(541);
    // Process 541's extras menu bar, reached through accessibility; its first child is the item
    // pressed below.
    const auto extras = ax.copyAttributeValue(application, AccessibilityName::extrasMenuBar);
    ASSERT_TRUE(extras.value && extras.value->element());
    const auto children = ax.copyAttributeValue(*extras.value->element(), AccessibilityName::children);
    ASSERT_TRUE(children.value && children.value->elements() && !children.value->elements()->empty());
    // Grabbed before the press, so the menu's pixels can be compared against it.
    const QImage before = view.grab().toImage();
    ASSERT_EQ(ax.performAction(children.value->elements()->front(), AccessibilityName::pressAction),
              AccessibilityError::success);

    const auto menuDrawn = [&] {
        const auto& windows = view.drawnWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](const auto& window) { return window.layer == SimulatedDesktop::menuLayer; });
    };
    std::vector<int> drawnAt; // tenths of a second after the press
    // 100 samples 0.1 s apart, 10 s in all. The view's timer fires only once its awaited moment is
    // at or before the clock.
    for (int tenth = 1; tenth <= 100; ++tenth) {
        *clock += 100ms;
        settle();
        if (const auto moment = view.awaitedMoment(); moment && *moment <= *clock) {
            view.passTime();
        }
        if (menuDrawn()) {
            drawnAt.push_back(tenth);
        }
    }
    ASSERT_FALSE(drawnAt.empty()) << "the menu was never drawn";
    EXPECT_EQ(drawnAt.front(), 1) << "drawn at the first sample, 0.1 s after the press";
    EXPECT_EQ(drawnAt.size(), 100U) << "and still there 10 s later";

    const auto menu =
        std::find_if(view.drawnWindows().begin(), view.drawnWindows().end(),
                     [](const auto& window) { return window.layer == SimulatedDesktop::menuLayer; });
    ASSERT_NE(menu, view.drawnWindows().end());
    // The menu's centre, mapped into view coordinates, where the pixel is read.
    const QPoint inside = view.viewPoint(core::Point{menu->bounds.midX(), menu->bounds.midY()}).toPoint();
    EXPECT_NE(view.grab().toImage().pixel(inside), before.pixel(inside)) << "drawn, not only listed";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape sent to the view closes the menu, and the pixel returns to what it was before the
    // press.
    QApplication::sendEvent(&view, &escape);
    settle();
    EXPECT_FALSE(menuDrawn()) << "Escape closes it";
    EXPECT_EQ(view.grab().toImage().pixel(inside), before.pixel(inside));
}

// The control item's menu opens in the press, so the menu takes the release;
// the simulated user must let go all the same, or every sensor reads a button
// held (a menu open) for ever after.
TEST_F(DesktopViewTest, AReleaseOrKeyLetGoInAnotherWindowIsLetGoOnTheDesktopToo) {
    settle();
    auto& input = *platform->input();
    system::PointerSensor sensor(platform->services());
    const QPointF away(300, 500);
    // A right press with Control sets a held button and the Command flag on the simulated input.
    mouse(QEvent::MouseButtonPress, away, Qt::RightButton, Qt::ControlModifier);
    ASSERT_NE(input.pressedMouseButtons(), 0U);
    ASSERT_EQ(input.modifierFlags(), InputState::commandFlag);
    ASSERT_TRUE(sensor.sample().menuOpen) << "a button held reads as a menu open";

    QMenu menu;
    // The release goes to another widget, a menu, with the same global point; its local point
    // plays no part.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), view.mapToGlobal(away), Qt::RightButton,
                        Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(&menu, &release);
    EXPECT_EQ(input.pressedMouseButtons(), 0U);
    // Only the button is let go; the modifiers this release carries still say that Control is
    // held.
    EXPECT_EQ(input.modifierFlags(), InputState::commandFlag) << "Control is still down";
    EXPECT_FALSE(sensor.sample().menuOpen);
    // A key event carries the state from before it, as the window system sends it.
    QKeyEvent controlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    // Control's release carries ControlModifier, the state before it, yet it lets go of Command.
    QApplication::sendEvent(&menu, &controlUp);
    EXPECT_EQ(input.modifierFlags(), 0U);

    // Held again in the view, and let go in the menu.
    QKeyEvent controlDown(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    // Control's press carries no modifier, the state before it, and Command is held again.
    QApplication::sendEvent(&view, &controlDown);
    ASSERT_EQ(input.modifierFlags(), InputState::commandFlag);
    QApplication::sendEvent(&menu, &controlUp);
    EXPECT_EQ(input.modifierFlags(), 0U);

    // A release elsewhere only ever lets go: it holds nothing it reports.
    QKeyEvent letterUp(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
    QApplication::sendEvent(&menu, &letterUp);
    QMouseEvent shiftRelease(QEvent::MouseButtonRelease, QPointF(5, 5), view.mapToGlobal(away),
                             Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(&menu, &shiftRelease);
    EXPECT_EQ(input.modifierFlags(), 0U);
    EXPECT_EQ(input.pressedMouseButtons(), 0U);
}

// Where a pop-up of the program goes on a 600 × 400 simulated screen that the
// view shows at (100, 50) of the real one.
TEST(DesktopViewPlacementTest, APopUpIsKeptOnTheSimulatedScreen) {
    // The screen spans global x 100 to 700 and y 50 to 450.
    const QRect screen(100, 50, 600, 400);
    struct Case {
        const char* what;
        QRect popup;
        std::optional<QRect> parentMenu;
        QPoint kept;
    };
    // Worked through: 660 + 220 = 880 passes 700, so x = 700 − 220 = 480. 400 + 150 = 550 passes
    // 450, so y = 450 − 150 = 300. 20 is left of 100, so x = 100. A 600-high menu cannot fit in
    // 400, so its top is the screen's, 50. The submenu at 690 would end at 840, so it moves to the
    // parent's left side, 480 − 150 = 330.
    const Case cases[] = {
        {"a menu that fits", QRect(300, 74, 200, 150), std::nullopt, QPoint(300, 74)},
        {"the rightmost item's menu", QRect(660, 74, 220, 150), std::nullopt, QPoint(480, 74)},
        {"a menu near the bottom", QRect(300, 400, 200, 150), std::nullopt, QPoint(300, 300)},
        {"a menu left of the screen", QRect(20, 74, 200, 150), std::nullopt, QPoint(100, 74)},
        {"a menu taller than the screen", QRect(300, 74, 200, 600), std::nullopt, QPoint(300, 50)},
        {"a submenu running off the right", QRect(690, 120, 150, 80), QRect(480, 74, 220, 150),
         QPoint(330, 120)},
        {"a submenu that fits", QRect(400, 120, 150, 80), QRect(180, 74, 220, 150), QPoint(400, 120)},
    };
    for (const auto& c : cases) {
        const QRect kept = demo::DesktopView::keptOnScreen(c.popup, screen, c.parentMenu);
        EXPECT_EQ(kept.topLeft(), c.kept) << c.what;
        // Only the position moves; the size stays the same in every case, even for the menu taller
        // than the screen.
        EXPECT_EQ(kept.size(), c.popup.size()) << c.what;
    }
}

// A view on the screen, over a small simulated screen that fits the offscreen one.
struct ShownDesktopViewTest : ::testing::Test {
    // A 600 × 400 screen, small enough for the offscreen screen to hold the whole view.
    std::shared_ptr<SimulatedPlatform> platform = [] {
        pellacor::testing::offscreenApplication();
        Scenario scenario;
        scenario.screens = {SimulatedScreen{core::Rect(0, 0, 600, 400)}};
        return std::make_shared<SimulatedPlatform>(scenario);
    }();
    demo::DesktopView view{platform};

    ShownDesktopViewTest() {
        view.resize(view.sizeHint());
        view.show();
        QCoreApplication::processEvents();
    }
    // The simulated screen in global coordinates: the view's top-left with the simulated size.
    QRect screen() const { return {view.mapToGlobal(QPoint(0, 0)), QSize(600, 400)}; }
};

TEST_F(ShownDesktopViewTest, AMenuOfTheProgramStaysOnTheSimulatedScreen) {
    QMenu menu;
    menu.addAction("Eins");
    menu.addAction("Zwei");
    // Where the program asks for the rightmost item's menu: below it, at its left edge.
    menu.popup(view.mapToGlobal(QPoint(580, 24)));
    QCoreApplication::processEvents();
    // A menu at view x 580 on a 600-wide screen would run off the right, so it is moved left until
    // its right edge meets the screen's.
    EXPECT_TRUE(screen().contains(menu.geometry()))
        << "at " << menu.geometry().x() << ", wide " << menu.geometry().width();
    EXPECT_EQ(menu.geometry().right(), screen().right()) << "moved left only as far as it takes";
    // Its top stays where it was asked for.
    EXPECT_EQ(menu.geometry().top(), view.mapToGlobal(QPoint(580, 24)).y());
    menu.close();

    // The desktop's own pop-ups (the controls panel's) are none of the program's.
    QMenu own(&view);
    own.addAction("Drei");
    own.popup(view.mapToGlobal(QPoint(580, 24)));
    QCoreApplication::processEvents();
    // A menu whose parent is the view is left where popup put it.
    EXPECT_EQ(own.geometry().topLeft(), view.mapToGlobal(QPoint(580, 24)));
    own.close();
}

TEST_F(ShownDesktopViewTest, ThePointerOverAWindowOfTheProgramIsOnTheSimulatedScreen) {
    QWidget window;
    // Sends a move to a window of the program, not to the view; only the global point matters, and
    // the view maps it onto the simulated screen.
    const auto moveTo = [&](QPoint global) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(global), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
    };
    moveTo(view.mapToGlobal(QPoint(200, 300)));
    // View y 300 on the 400-high screen is 400 − 300 = 100, counted from the bottom.
    EXPECT_EQ(platform->input()->mouseLocation(), (core::Point{200, 100})) << "y up from the bottom";
    // View x 700 lies past the 600-wide screen.
    moveTo(view.mapToGlobal(QPoint(700, 300)));
    EXPECT_EQ(platform->input()->mouseLocation(), (core::Point{200, 100}))
        << "off the simulated screen the pointer stays where it left it";
}

} // namespace PELLACOR_TEST_FILE
