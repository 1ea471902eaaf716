/*
 * Checks the simulated window server and the desktop behind it: window listing by on-screen and
 * desktop-element options, opening and closing windows, process stops, menus opened by pressing
 * status items, delayed placement under restrictions, and display geometry. The desktop reads time
 * from a virtual clock, so menu delays and open durations are stepped with clock.advance instead
 * of real waiting. numbers() filters a listing by process and window() finds one description by
 * number. Failures are injected with setWindowListFails and setDisplayListError.
 */
#include "Platform/Simulated/SimulatedWindowServer.h"

#include "Support/VirtualClock.h"

#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace pellacor::platform;
using namespace std::chrono_literals;

namespace {

SimulatedStatusItem item(std::string identifier, double width, SimulatedMenu menu = {}) {
    SimulatedStatusItem result;
    result.identifier = std::move(identifier);
    result.width = width;
    result.menu = std::move(menu);
    return result;
}

SimulatedApplication app(std::string bundle, std::int32_t pid, std::vector<SimulatedStatusItem> items) {
    SimulatedApplication result;
    result.bundleIdentifier = std::move(bundle);
    result.processIdentifier = pid;
    result.statusItems = std::move(items);
    return result;
}

SimulatedMenu menu(SimulatedMenu::Opening opens, std::chrono::milliseconds delay,
                   std::optional<std::chrono::milliseconds> openFor) {
    SimulatedMenu result;
    result.opens = opens;
    result.openDelay = delay;
    result.openFor = openFor;
    return result;
}

using Opening = SimulatedMenu::Opening;

// On a 1512 x 982 screen with a 24-point bar: a.menu stands at x 1482 (30 wide),
// b.menu at 1462; the editor has a document window and an off-screen one.
struct SimulatedWindowServerTest : ::testing::Test {
    // The editor, pid 30, has an on-screen layer-0 window, an off-screen one and a full-screen
    // window at layer -20; the desktop gets one default screen.
    static std::shared_ptr<SimulatedDesktop> makeDesktop() {
        auto editor = app("com.example.editor", 30, {});
        editor.windows = {SimulatedWindow{0, core::Rect(100, 100, 400, 300), true},
                          SimulatedWindow{0, core::Rect(0, 0, 10, 10), false},
                          SimulatedWindow{-20, core::Rect(0, 0, 1512, 982), true}};
        return std::make_shared<SimulatedDesktop>(
            std::vector<SimulatedScreen>{SimulatedScreen{}},
            std::vector<SimulatedApplication>{
                app("com.example.a", 10, {item("a.menu", 30, menu(Opening::whenPlaced, 100ms, 2000ms))}),
                app("com.example.b", 11, {item("b.menu", 20, menu(Opening::always, 50ms, std::nullopt))}),
                editor});
    }

    // The body runs after every member is built, so desktop exists; from then on its time is the
    // virtual clock's elapsed time.
    SimulatedWindowServerTest() {
        desktop->setClock([this] { return clock.elapsed(); });
    }

    // A failed listing is reported through EXPECT and then treated as empty; a window without a
    // number is listed as 0.
    std::vector<std::uint32_t> numbers(std::uint32_t options,
                                       std::optional<std::int32_t> pid = std::nullopt) {
        std::vector<std::uint32_t> result;
        auto list = server.copyWindowInfo(options, WindowList::nullWindowID);
        EXPECT_TRUE(list.has_value());
        for (const auto& window : list.value_or(std::vector<WindowDescription>{})) {
            if (!pid || window.ownerPID == *pid) {
                result.push_back(static_cast<std::uint32_t>(window.number.value_or(0)));
            }
        }
        return result;
    }
    // Searches the full listing, so off-screen windows are found too.
    std::optional<WindowDescription> window(std::uint32_t number) {
        for (const auto& w :
             server.copyWindowInfo(WindowList::optionAll, 0).value_or(std::vector<WindowDescription>{})) {
            if (w.number == number) {
                return w;
            }
        }
        return std::nullopt;
    }

    // Declared in this order so desktop exists before server is built from it.
    pellacor::testing::VirtualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop = makeDesktop();
    SimulatedWindowServer server{desktop};
};

TEST_F(SimulatedWindowServerTest, ListsWindowsOfRunningProcessesByTheOptions) {
    // Numbered in the order the applications joined; the desktop element sits behind.
    EXPECT_EQ(numbers(WindowList::optionAll), (std::vector<std::uint32_t>{101, 100, 102}));
    // On-screen only drops 101, the off-screen window; excluding desktop elements also drops 102,
    // the layer -20 window.
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly), (std::vector<std::uint32_t>{100, 102}));
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly | WindowList::optionExcludeDesktopElements),
              (std::vector<std::uint32_t>{100}));
    EXPECT_EQ(window(100), (WindowDescription{100, 30, 0, core::Rect(100, 100, 400, 300), true}));

    // openWindow returns the new number, or nothing for an unknown pid; closeWindow reports
    // whether the window was still open.
    const auto panel = desktop->openWindow(10, 3, core::Rect(0, 30, 50, 50));
    ASSERT_TRUE(panel.has_value());
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 10), (std::vector<std::uint32_t>{*panel}));
    EXPECT_FALSE(desktop->openWindow(99, 0, core::Rect(0, 0, 1, 1))) << "no such process";
    EXPECT_TRUE(desktop->closeWindow(*panel));
    EXPECT_FALSE(desktop->closeWindow(*panel)) << "already closed";
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 10).empty());

    // A process that stops takes its windows with it, also when it starts again.
    ASSERT_TRUE(desktop->setRunning(30, false));
    EXPECT_TRUE(numbers(WindowList::optionAll).empty());
    ASSERT_TRUE(desktop->setRunning(30, true));
    EXPECT_TRUE(numbers(WindowList::optionAll).empty());

    // With listing failure injected the server returns nullopt rather than an empty list.
    server.setWindowListFails(true);
    EXPECT_EQ(server.copyWindowInfo(WindowList::optionOnScreenOnly, 0), std::nullopt);
}

TEST_F(SimulatedWindowServerTest, APressOpensTheMenuUnderTheItemAndClosesItLater) {
    // a.menu opens after 100 ms and stays 2000 ms. From x 1482 its 240-point width would pass
    // 1512, so it sits at 1512 - 240 = 1272, y 24 under the bar.
    const auto number = desktop->pressItem(10, 0);
    ASSERT_TRUE(number.has_value());
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 10).empty()) << "not open before its delay";
    clock.advance(100ms);
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 10), (std::vector<std::uint32_t>{*number}));
    EXPECT_EQ(window(*number), (WindowDescription{*number, 10, SimulatedDesktop::menuLayer,
                                                  core::Rect(1272, 24, 240, 180), true}))
        << "kept on the screen, under the bar";
    // At 100 + 1999 ms it is still open; one more millisecond completes the 2000 ms and closes it.
    clock.advance(1999ms);
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 10).size(), 1u);
    clock.advance(1ms);
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 10).empty()) << "closed after 2 s";

    // The record holds pid, index, lateness 0 and menu number; a press at a missing index returns
    // nullopt and is not recorded.
    EXPECT_EQ(desktop->presses(), (std::vector<SimulatedDesktop::Press>{{10, 0, 0ns, number}}));
    EXPECT_EQ(desktop->pressItem(10, 1), std::nullopt) << "no item at that index";
    EXPECT_EQ(desktop->presses().size(), 1u);
}

// A person presses items all day: the desktop keeps only the last presses.
TEST_F(SimulatedWindowServerTest, KeepsOnlyTheLastPresses) {
    // Each press is followed by 3 s and passTime, more than the 100 ms delay plus 2000 ms open
    // time, so every menu closes. The ten oldest presses are dropped, leaving menus[10] first.
    const std::size_t count = SimulatedDesktop::pressesKept + 10;
    std::vector<std::optional<std::uint32_t>> menus;
    for (std::size_t index = 0; index < count; ++index) {
        menus.push_back(desktop->pressItem(10, 0));
        clock.advance(3s);
        desktop->passTime();
    }
    const auto presses = desktop->presses();
    ASSERT_EQ(presses.size(), SimulatedDesktop::pressesKept);
    EXPECT_EQ(presses.front().menu, menus[10]);
    EXPECT_EQ(presses.back().menu, menus.back());
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 10).empty()) << "every menu closed";
}

TEST_F(SimulatedWindowServerTest, MenusOpenByTheirRulesOneAtATime) {
    // Kept off the bar: the menu that needs the bar stays shut; the other opens anyway.
    desktop->setRestriction(MenuBarRestriction{{}, {"com.example.editor"}});
    EXPECT_EQ(desktop->pressItem(10, 0), std::nullopt);
    const auto b = desktop->pressItem(11, 0);
    ASSERT_TRUE(b.has_value());
    clock.advance(50ms);
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 11), (std::vector<std::uint32_t>{*b}));
    clock.advance(1h);
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 11).size(), 1u) << "stays open";

    // Opening another menu closes this one once the new one opens.
    desktop->setRestriction(std::nullopt);
    // a.menu opens at 100 ms; b.menu closes at that same moment, not before, so one menu is open
    // at a time.
    const auto a = desktop->pressItem(10, 0);
    ASSERT_TRUE(a.has_value());
    clock.advance(99ms);
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 11).size(), 1u);
    clock.advance(1ms);
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 11).empty());
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 10), (std::vector<std::uint32_t>{*a}));
    desktop->closeMenus();
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 10).empty());

    // A press that reaches the item late opens its menu that much later.
    const auto late = desktop->pressItem(11, 0, 300ms);
    clock.advance(349ms);
    EXPECT_TRUE(numbers(WindowList::optionOnScreenOnly, 11).empty());
    clock.advance(1ms);
    EXPECT_EQ(numbers(WindowList::optionOnScreenOnly, 11), (std::vector<std::uint32_t>{*late}));
}

TEST_F(SimulatedWindowServerTest, AMenuMayBelongToAnotherApplication) {
    auto items = desktop->application(11)->statusItems;
    // Setting the menu's owner bundle makes its window belong to the editor, pid 30.
    items[0].menu.ownerBundleIdentifier = "com.example.editor";
    ASSERT_TRUE(desktop->setStatusItems(11, items));
    const auto number = desktop->pressItem(11, 0);
    clock.advance(50ms);
    EXPECT_EQ(window(*number)->ownerPID, 30);
}

TEST_F(SimulatedWindowServerTest, RevealedItemsArePlacedAfterTheirDelay) {
    auto a = *desktop->application(10);
    a.placementDelay = 300ms;
    // A separate desktop with a 300 ms placement delay for a, on the same virtual clock; items
    // list left to right, b.menu at 1462 before a.menu at 1482.
    SimulatedDesktop delayed({SimulatedScreen{}}, {a, *desktop->application(11)});
    delayed.setClock([this] { return clock.elapsed(); });
    auto placed = [&] {
        std::vector<std::string> ids;
        for (const auto& p : delayed.menuBarItems()) {
            ids.push_back(p.item.identifier.value_or(""));
        }
        return ids;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(placed(), (Ids{"b.menu", "a.menu"})) << "shown from the start";
    delayed.setRestriction(MenuBarRestriction{{}, {"com.example.b"}});
    EXPECT_EQ(placed(), (Ids{"b.menu"}));
    clock.advance(1s);
    // Re-allowing a starts the 300 ms wait at that moment, so a.menu returns exactly 300 ms later.
    delayed.setRestriction(MenuBarRestriction{{}, {"com.example.a", "com.example.b"}});
    EXPECT_EQ(placed(), (Ids{"b.menu"}));
    clock.advance(299ms);
    EXPECT_EQ(placed(), (Ids{"b.menu"}));
    clock.advance(1ms);
    EXPECT_EQ(placed(), (Ids{"b.menu", "a.menu"}));
    // A change that leaves it allowed does not start the wait again.
    delayed.setRestriction(MenuBarRestriction{{1}, {"com.example.a", "com.example.b"}});
    EXPECT_EQ(placed(), (Ids{"b.menu", "a.menu"}));
}

TEST_F(SimulatedWindowServerTest, ListsDisplaysInGlobalTopDownCoordinates) {
    desktop->setScreens(
        {SimulatedScreen{core::Rect(0, 0, 1512, 982)}, SimulatedScreen{core::Rect(1512, 200, 1920, 1080)}});
    // Displays are numbered 1 and 2 in setScreens order; a list asked for one entry returns only
    // the first.
    EXPECT_EQ(server.activeDisplayCount(), (DisplayList::Count{DisplayList::success, 2}));
    EXPECT_EQ(server.activeDisplayList(2), (DisplayList::List{DisplayList::success, {1, 2}}));
    EXPECT_EQ(server.activeDisplayList(1), (DisplayList::List{DisplayList::success, {1}}));
    EXPECT_EQ(server.displayBounds(1), core::Rect(0, 0, 1512, 982));
    // Its top edge is 1280 up in screen space, 298 above the main display's top.
    EXPECT_EQ(server.displayBounds(2), core::Rect(1512, -298, 1920, 1080));
    // An unknown display id gives an empty rect.
    EXPECT_EQ(server.displayBounds(3), core::Rect());

    // With the error injected, the count is 0 and the list empty, each carrying the failure code.
    server.setDisplayListError(DisplayList::failure);
    EXPECT_EQ(server.activeDisplayCount(), (DisplayList::Count{DisplayList::failure, 0}));
    EXPECT_EQ(server.activeDisplayList(2), (DisplayList::List{DisplayList::failure, {}}));
}

} // namespace
} // namespace PELLACOR_TEST_FILE
