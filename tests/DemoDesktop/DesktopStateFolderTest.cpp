/*
 * Tests the state folder that a demo desktop keeps between launches: a wish to hold Shift at the
 * next launch, the accessibility and layout-folder grants, the login item's status and the dark
 * appearance, kept in a settings file and read back by prepare into a Scenario. The fixture puts a
 * DesktopStateFolder over a temporary folder. prepared() stands for a new launch, building a fresh
 * Scenario from that folder, and a SimulatedPlatform built from the Scenario is the next desktop.
 * Values are written either by save at the end of a run, or by keep, which writes each change as
 * it happens until the returned handle is let go. The file also checks the report's bar,
 * restriction, menus and hot-keys lines, and the message given when a folder cannot be made.
 */
#include "DemoDesktop/DesktopStateFolder.h"

#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopReport.h"
#include "DemoDesktop/DesktopView.h"
#include "DemoDesktop/DesktopWindow.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/InputState.h"
#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Support/TempDir.h"

#include <QCheckBox>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using platform::InputState;
using platform::Scenario;

namespace {

struct DesktopStateFolderTest : ::testing::Test {
    pellacor::testing::TempDir folder;
    // Built over the temp folder's path, so each test starts with an empty folder and nothing
    // kept.
    demo::DesktopStateFolder state{folder.path()};

    Scenario prepared() const {
        Scenario scenario;
        // prepare reports failure through its return value; the test that expects failure calls it
        // directly instead.
        EXPECT_TRUE(state.prepare(scenario));
        return scenario;
    }
};

} // namespace

TEST_F(DesktopStateFolderTest, ShiftAskedForIsHeldAtTheNextLaunchOnly) {
    EXPECT_EQ(prepared().launchModifierFlags, 0U);
    ASSERT_TRUE(state.setShiftAtNextLaunch(true));
    EXPECT_EQ(prepared().launchModifierFlags, InputState::shiftFlag);
    // This second prepare is the launch after: the first one consumed the wish, so the flags are
    // back to 0.
    EXPECT_EQ(prepared().launchModifierFlags, 0U) << "the launch that held it took the wish away";

    ASSERT_TRUE(state.setShiftAtNextLaunch(true));
    ASSERT_TRUE(state.setShiftAtNextLaunch(false));
    // Asking for Shift and taking the wish back before any prepare leaves no Shift held.
    EXPECT_EQ(prepared().launchModifierFlags, 0U) << "taken back before the launch";
}

TEST_F(DesktopStateFolderTest, ShiftAddsToTheModifiersTheScenarioHolds) {
    ASSERT_TRUE(state.setShiftAtNextLaunch(true));
    Scenario scenario;
    // Option is already held by the scenario. prepare ORs Shift in rather than replacing the
    // flags, giving optionFlag | shiftFlag.
    scenario.launchModifierFlags = InputState::optionFlag;
    ASSERT_TRUE(state.prepare(scenario));
    EXPECT_EQ(scenario.launchModifierFlags, InputState::optionFlag | InputState::shiftFlag);
}

TEST_F(DesktopStateFolderTest, SavingTheGrantsKeepsTheWishAndTheWishKeepsTheGrants) {
    Scenario scenario = prepared();
    // Trust is withdrawn in the scenario, and the layout-folder grant is given on the running
    // desktop, so save must read both from the platform.
    scenario.accessibilityTrusted = false;
    const platform::SimulatedPlatform platform(scenario);
    platform.desktop()->setMenuBarContainerGranted(true);

    ASSERT_TRUE(state.setShiftAtNextLaunch(true));
    // A relaunch saves the grants just before the new process starts.
    ASSERT_TRUE(state.save(platform));
    // This prepare both consumes the Shift wish and reads the grants. The prepare after it shows
    // that consuming the wish rewrote the file without losing the grants.
    const Scenario next = prepared();
    EXPECT_EQ(next.launchModifierFlags, InputState::shiftFlag);
    EXPECT_FALSE(next.accessibilityTrusted);
    EXPECT_TRUE(next.home.menuBarContainerGranted);
    const Scenario after = prepared();
    EXPECT_FALSE(after.accessibilityTrusted) << "taking the wish away kept the grants";
    EXPECT_TRUE(after.home.menuBarContainerGranted);
}

TEST_F(DesktopStateFolderTest, TheLoginItemSurvivesANewDesktopOverTheSameFolder) {
    using Status = platform::LoginItemService::Status;
    // One relaunch: a desktop from the folder's state, a change to its login item, a save, then a
    // second desktop from the folder, whose status is returned.
    const auto relaunched = [&](const auto& change) {
        const platform::SimulatedPlatform before(prepared());
        change(*before.loginItemService());
        EXPECT_TRUE(state.save(before));
        const platform::SimulatedPlatform after(prepared());
        return after.loginItemService()->mainAppStatus();
    };
    // Registering returns no error (nullopt), and the next desktop finds the item enabled.
    EXPECT_EQ(relaunched([](auto& service) { EXPECT_EQ(service.registerMainApp(), std::nullopt); }),
              Status::enabled);
    EXPECT_EQ(relaunched([](auto&) {}), Status::enabled) << "kept over a launch that left it alone";
    EXPECT_EQ(relaunched([](auto& service) { EXPECT_EQ(service.unregisterMainApp(), std::nullopt); }),
              Status::notRegistered);
    // With approval required, registering still returns no error but leaves the status
    // requiresApproval, and that status is kept as well.
    EXPECT_EQ(relaunched([](auto& service) {
                  service.setRequiresApproval(true);
                  EXPECT_EQ(service.registerMainApp(), std::nullopt);
              }),
              Status::requiresApproval);

    // A value no status has, or one of another type, leaves the scenario's own.
    for (const auto& odd : {platform::PropertyListValue::integer(9), platform::PropertyListValue::integer(-1),
                            platform::PropertyListValue("enabled")}) {
        // The settings file is rewritten to hold only the login-item key, set to the odd value.
        ASSERT_TRUE(platform::PropertyListFile::write(state.settingsFile(),
                                                      {{demo::DesktopStateFolder::loginItemKey, odd}}));
        Scenario scenario;
        // The status is set to notFound beforehand so that any change by prepare would show. 9 and
        // -1 match no status, and a string is the wrong type, so each must leave it as it was.
        scenario.loginItem.status = Status::notFound;
        ASSERT_TRUE(state.prepare(scenario));
        EXPECT_EQ(scenario.loginItem.status, Status::notFound);
    }
}

TEST_F(DesktopStateFolderTest, TheGrantsAndTheLoginItemAreWrittenTheMomentTheyChange) {
    using Status = platform::LoginItemService::Status;
    const platform::SimulatedPlatform platform(prepared());
    int unsaved = 0;
    // keep returns a handle that writes while it lives. The callback runs each time a write fails,
    // and those failures are counted here.
    auto kept = state.keep(platform, [&] { ++unsaved; });
    // Each change, as a new desktop over the folder would find it with no
    // save at the end: the process that made it may have been killed.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<bool(const Scenario&)> found;
    };
    const std::vector<Step> steps{
        {"the layout folder granted on the controls panel",
         [&] { platform.desktop()->setMenuBarContainerGranted(true); },
         [](const Scenario& next) { return next.home.menuBarContainerGranted; }},
        {"the layout folder withdrawn", [&] { platform.desktop()->setMenuBarContainerGranted(false); },
         [](const Scenario& next) { return !next.home.menuBarContainerGranted; }},
        {"the layout folder chosen in the program's folder panel",
         [&] {
             platform.fileManager()->userChoseFolder(
                 platform::MenuBarLayoutFile::container(platform.desktop()->homeFolder()));
         },
         [](const Scenario& next) { return next.home.menuBarContainerGranted; }},
        {"the permission withdrawn", [&] { platform.accessibility()->setTrusted(false); },
         [](const Scenario& next) { return !next.accessibilityTrusted; }},
        {"the permission granted again", [&] { platform.accessibility()->setTrusted(true); },
         [](const Scenario& next) { return next.accessibilityTrusted; }},
        {"the login item switched on by the program",
         [&] { EXPECT_EQ(platform.loginItemService()->registerMainApp(), std::nullopt); },
         [](const Scenario& next) { return next.loginItem.status == Status::enabled; }},
        {"the login item switched off",
         [&] { EXPECT_EQ(platform.loginItemService()->unregisterMainApp(), std::nullopt); },
         [](const Scenario& next) { return next.loginItem.status == Status::notRegistered; }},
    };
    // The steps run in order on one desktop, each undoing or redoing the one before. prepared()
    // reads the file with no save in between.
    for (const auto& step : steps) {
        step.change();
        EXPECT_TRUE(step.found(prepared())) << step.name;
    }
    // Every write succeeded, so the failure callback never ran.
    EXPECT_EQ(unsaved, 0);

    // A file that cannot be written is said, change by change.
    std::filesystem::remove(state.settingsFile());
    // A directory in the settings file's place makes the next write fail, which must reach the
    // callback once for this one change.
    std::filesystem::create_directory(state.settingsFile());
    platform.desktop()->setMenuBarContainerGranted(false);
    EXPECT_EQ(unsaved, 1);
    // The directory is removed so that the later check can tell whether a new file was written.
    std::filesystem::remove(state.settingsFile());

    // Letting go of the handle stops the writing: a change made afterwards creates no file.
    kept.reset();
    platform.desktop()->setMenuBarContainerGranted(true);
    EXPECT_FALSE(std::filesystem::exists(state.settingsFile())) << "no longer kept once let go";
}

TEST_F(DesktopStateFolderTest, WhatChangesNothingLeavesTheFileAsItWas) {
    const platform::SimulatedPlatform platform(prepared());
    // Kept without a callback, because only whether the file is rewritten is checked here.
    const auto kept = state.keep(platform);
    // Each write puts a new file in the old one's place.
    const auto written = [&] {
        // Returns the inode of the file now in place. A write puts a new file there with a new
        // inode, so an unchanged inode means no write happened.
        struct stat facts {};
        EXPECT_EQ(::stat(state.settingsFile().c_str(), &facts), 0);
        return facts.st_ino;
    };
    platform.desktop()->setMenuBarContainerGranted(true);
    // Both the grant and the appearance are written before the first inode is taken.
    ASSERT_TRUE(state.setDarkAppearance(true));
    const auto first = written();

    // The end's save after the grants were kept as they changed, a wish taken
    // back that was never made, the appearance chosen again.
    EXPECT_TRUE(state.save(platform));
    EXPECT_TRUE(state.setShiftAtNextLaunch(false));
    EXPECT_TRUE(state.setDarkAppearance(true));
    EXPECT_EQ(written(), first) << "the file was written again with what it held";

    platform.desktop()->setMenuBarContainerGranted(false);
    // A real change, the grant withdrawn, must put a new file in place, and the next launch then
    // reads the grant as withdrawn.
    EXPECT_NE(written(), first) << "a change was not written";
    EXPECT_FALSE(prepared().home.menuBarContainerGranted);
}

TEST_F(DesktopStateFolderTest, TheDarkAppearanceIsKeptForTheNextDesktop) {
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>(prepared());
    const auto darkBox = [](demo::DesktopWindow& window) -> QCheckBox& {
        // The dark choice is the checkbox named controls-dark in the window's controls panel.
        return *window.controls().findChild<QCheckBox*>("controls-dark");
    };
    const auto window = [&] {
        // Each call makes a new desktop window over the same platform and ties its settings to the
        // state folder. The previous window is reset first, so the new one reads what the last one
        // left.
        auto made = std::make_unique<demo::DesktopWindow>(platform);
        made->keepSettingsIn(state);
        return made;
    };
    // The view's appearance as the person sees it: the wallpaper in the far
    // corner, dark blue-violet or light blue-pink.
    const auto wallpaperIsDark = [](demo::DesktopView& view) {
        const QImage shown = view.grab().toImage();
        // Takes the far corner's pixel; QColor lightness runs from 0 to 255, and below 128 counts
        // as dark.
        return QColor(shown.pixel(shown.width() - 1, shown.height() - 1)).lightness() < 128;
    };
    // These are the appearance palettes the application palette is compared against, to show that
    // the program's own windows follow the choice.
    const QColor dark = demo::DesktopAppearance::palette(true).color(QPalette::Window);
    const QColor light = demo::DesktopAppearance::palette(false).color(QPalette::Window);

    auto first = window();
    EXPECT_FALSE(wallpaperIsDark(first->view())) << "nothing kept yet: light";
    // Checking the box is the person's choice; nothing else is called to save it.
    darkBox(*first).setChecked(true);
    first.reset();

    auto second = window();
    EXPECT_TRUE(darkBox(*second).isChecked());
    EXPECT_TRUE(wallpaperIsDark(second->view()));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark) << "the program's windows follow it";
    darkBox(*second).setChecked(false);
    second.reset();

    auto third = window();
    EXPECT_FALSE(darkBox(*third).isChecked());
    EXPECT_FALSE(wallpaperIsDark(third->view()));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), light);
}

TEST(DesktopReportTest, TellsTheBarTheRestrictionTheMenusAndTheHotKeys) {
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);
    // Sized to its hint and refreshed, so the bar's items have drawn rectangles before the report
    // reads them.
    view.resize(view.sizeHint());
    view.refresh();

    const auto lines = [&] {
        std::vector<std::string> found;
        std::istringstream text(demo::DesktopReport::of(*platform, view));
        for (std::string line; std::getline(text, line);) {
            found.push_back(line);
        }
        return found;
    };
    auto report = lines();
    // The six lines come in this order: bar, restriction, menus, controls, keyboard, hot keys.
    ASSERT_EQ(report.size(), 6U);
    const auto placed = platform->desktop()->menuBarItems();
    ASSERT_FALSE(placed.empty());
    // The first item, at the centre of the rectangle the view draws it in.
    const QPoint centre = view.mapToGlobal(view.itemRects().front().center().toPoint());
    // The bar line begins with the first placed item, told by its owner's bundle identifier at its
    // drawn centre, with a space and the remaining items after it.
    const std::string first = *placed.front().ownerBundleIdentifier + "@" + std::to_string(centre.x()) + "," +
                              std::to_string(centre.y());
    EXPECT_EQ(report[0].rfind("desktop bar: " + first + " ", 0), 0U) << report[0];
    EXPECT_EQ(report[1], "desktop restriction: none");
    EXPECT_EQ(report[2], "desktop menus: none");
    EXPECT_EQ(report[3].rfind("desktop controls: ", 0), 0U) << report[3];
    EXPECT_EQ(report[4].rfind("desktop keyboard: ", 0), 0U) << report[4];
    EXPECT_EQ(report[5], "desktop hot keys: 0");

    platform->desktop()->setRestriction(
        platform::MenuBarRestriction{{1}, {"com.example.b", "com.example.a"}});
    // The identifiers are given b then a, and are told sorted and joined by commas.
    EXPECT_EQ(lines()[1], "desktop restriction: com.example.a,com.example.b");
    platform->desktop()->setRestriction(platform::MenuBarRestriction{{1}, {}});
    // An empty identifier list is told as "(system items only)".
    EXPECT_EQ(lines()[1], "desktop restriction: (system items only)");

    // A menu counts once the view draws it.
    platform->desktop()->setRestriction(std::nullopt);
    // A clock the test moves by hand, starting at one second, so that a pressed item's menu opens
    // only when time is passed.
    auto clock = std::make_shared<std::chrono::nanoseconds>(std::chrono::seconds(1));
    platform->desktop()->setClock([clock] { return *clock; });
    std::optional<std::string> owner;
    // Presses item 0 of the first running application that has a bundle identifier, has status
    // items, and accepts the press.
    for (const auto& app : platform->desktop()->runningApplications()) {
        if (app.bundleIdentifier && !app.statusItems.empty() &&
            platform->desktop()->pressItem(app.processIdentifier, 0)) {
            owner = app.bundleIdentifier;
            break;
        }
    }
    ASSERT_TRUE(owner.has_value()) << "no item of the default desktop opens a menu";
    view.refresh();
    EXPECT_EQ(lines()[2], "desktop menus: none") << "not open yet";
    *clock += std::chrono::seconds(1);
    // One more second and passTime let the pressed menu open; the view must then refresh to draw
    // it.
    platform->desktop()->passTime();
    view.refresh();
    const auto& drawn = view.drawnWindows();
    const auto menu = std::find_if(drawn.begin(), drawn.end(), [](const auto& window) {
        return window.layer == platform::SimulatedDesktop::menuLayer;
    });
    ASSERT_NE(menu, drawn.end());
    // The menu's centre, in simulated coordinates, is mapped by the view to the global point the
    // report tells.
    const QPoint at = view.globalPosition({menu->bounds.midX(), menu->bounds.midY()});
    const std::uint32_t number = menu->number;
    const auto since = view.drawnSince(number);
    ASSERT_TRUE(since.has_value());
    // drawnSince is in milliseconds since the epoch and must lie within five seconds of now.
    EXPECT_NEAR(static_cast<double>(*since), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 5000);
    view.refresh();
    EXPECT_EQ(view.drawnSince(number), since) << "since it was first drawn, not since the last refresh";
    // A drawn menu is told as owner@x,y:since, where the owner is the application whose item was
    // pressed.
    EXPECT_EQ(lines()[2], "desktop menus: " + *owner + "@" + std::to_string(at.x()) + "," +
                              std::to_string(at.y()) + ":" + std::to_string(*since));
}

TEST_F(DesktopStateFolderTest, AFolderThatCannotBeMadeIsNamedWithTheSystemsReason) {
    {
        // A plain file where the home folder should be created makes the creation fail.
        std::ofstream blocker(folder.path() / "home");
        blocker << "a file where the home folder goes";
    }
    Scenario scenario;
    std::string problem;
    EXPECT_FALSE(state.prepare(scenario, &problem));
    // The message must start with the path and the fixed wording, and end with the closing
    // full-width bracket. Whatever lies between is the system's reason, which must not be empty.
    const std::string prefix = (folder.path() / "home").string() + " を作れません（";
    const std::string end = "）";
    ASSERT_EQ(problem.rfind(prefix, 0), 0U) << problem;
    ASSERT_TRUE(problem.ends_with(end)) << problem;
    EXPECT_GT(problem.size(), prefix.size() + end.size()) << "the reason follows";
}

} // namespace PELLACOR_TEST_FILE
