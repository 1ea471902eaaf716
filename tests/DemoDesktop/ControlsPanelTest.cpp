/*
 * Tests the demo's controls panel against a simulated platform, finding each widget by its object
 * name. Checkboxes switch the simulated camera housing, accessibility trust, menu bar folder grant
 * and capture devices. The application list and its launch, quit and front buttons drive the
 * simulated desktop. Labels describe the modifier keys and any settings page opened by URL. One
 * checkbox only emits a wish signal. An offscreen Qt application is created before any widget is
 * built.
 */
#include "DemoDesktop/ControlsPanel.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace pellacor::platform;

namespace {

struct ControlsPanelTest : ::testing::Test {
    // Members initialise in declaration order, so this lambda runs before `panel` is built and the
    // offscreen application exists before the first widget.
    std::shared_ptr<SimulatedPlatform> platform = [] {
        pellacor::testing::offscreenApplication();
        return std::make_shared<SimulatedPlatform>();
    }();
    demo::ControlsPanel panel{platform};

    // Looks up a child widget by object name and records a failure that names it when no such
    // widget is found.
    template <typename Widget> Widget& find(const char* name) {
        auto* widget = panel.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
};

} // namespace

TEST_F(ControlsPanelTest, TheSwitchesChangeTheOutsideWorldOfTheDesktop) {
    auto& notch = find<QCheckBox>("controls-notch");
    // Checked by default.
    EXPECT_TRUE(notch.isChecked()) << "the default laptop screen has a housing";
    notch.setChecked(false);
    // Unchecking removes the housing width entirely; checking again restores it as 180.
    EXPECT_FALSE(platform->desktop()->mainScreen().cameraHousingWidth);
    notch.setChecked(true);
    EXPECT_EQ(platform->desktop()->mainScreen().cameraHousingWidth, std::optional<double>(180));

    find<QCheckBox>("controls-accessibility").setChecked(false);
    EXPECT_FALSE(platform->accessibility()->isProcessTrusted());
    find<QCheckBox>("controls-layout-folder").setChecked(true);
    EXPECT_TRUE(platform->desktop()->isMenuBarContainerGranted());
    find<QCheckBox>("controls-camera").setChecked(true);
    find<QCheckBox>("controls-microphone").setChecked(true);
    // Counts the devices reported as running somewhere. The two switches turn on exactly two of
    // the simulated devices.
    int running = 0;
    for (const auto& device : platform->captureDevices()->devices()) {
        running += device.runningSomewhere ? 1 : 0;
    }
    EXPECT_EQ(running, 2) << "the camera and the microphone, not the speakers";
}

TEST_F(ControlsPanelTest, LaunchesAndQuitsTheChosenApplication) {
    auto& list = find<QComboBox>("controls-applications");
    const auto apps = platform->desktop()->applications();
    // Picks the first application that is not running. The test takes its list index to be its
    // position in `applications()`.
    const auto mail = std::find_if(apps.begin(), apps.end(), [](const auto& app) { return !app.isRunning; });
    ASSERT_NE(mail, apps.end());
    list.setCurrentIndex(static_cast<int>(mail - apps.begin()));
    // Quit stays disabled while the chosen application is not running.
    EXPECT_FALSE(find<QPushButton>("controls-quit").isEnabled());
    find<QPushButton>("controls-launch").click();
    EXPECT_TRUE(platform->desktop()->runningApplication(*mail->bundleIdentifier));
    // Once the launch has made it run, quit becomes available.
    EXPECT_TRUE(find<QPushButton>("controls-quit").isEnabled());
    find<QPushButton>("controls-quit").click();
    EXPECT_FALSE(platform->desktop()->runningApplication(*mail->bundleIdentifier))
        << "its fresh process quit";
}

TEST_F(ControlsPanelTest, BringsTheChosenRunningApplicationToTheFront) {
    auto& list = find<QComboBox>("controls-applications");
    auto& front = find<QPushButton>("controls-front");
    const auto apps = platform->desktop()->applications();
    const auto index = [&](const std::string& id) {
        const auto found = std::find_if(apps.begin(), apps.end(),
                                        [&](const auto& app) { return app.bundleIdentifier == id; });
        return static_cast<int>(found - apps.begin());
    };
    // The front button stays disabled for the application already in front and for one that is not
    // running; it enables only for a running, inactive one.
    list.setCurrentIndex(index("com.example.quartzpen"));
    EXPECT_FALSE(front.isEnabled()) << "already in front";
    list.setCurrentIndex(index("com.example.pebblemail"));
    EXPECT_FALSE(front.isEnabled()) << "not running";
    list.setCurrentIndex(index("com.example.murmurtask"));
    ASSERT_TRUE(front.isEnabled());
    front.click();
    // Activation moves to the chosen application and away from the previous one. The button then
    // disables because the chosen one is now in front.
    EXPECT_TRUE(platform->desktop()->runningApplication("com.example.murmurtask")->isActive);
    EXPECT_FALSE(platform->desktop()->runningApplication("com.example.quartzpen")->isActive);
    EXPECT_FALSE(front.isEnabled());
}

TEST_F(ControlsPanelTest, AMenuBarApplicationBroughtToTheFrontLeavesTheBarToTheRegularOneBefore) {
    auto& list = find<QComboBox>("controls-applications");
    auto& front = find<QPushButton>("controls-front");
    auto& note = find<QLabel>("controls-front-note");
    const auto apps = platform->desktop()->applications();
    const auto choose = [&](const std::string& id) {
        const auto found = std::find_if(apps.begin(), apps.end(),
                                        [&](const auto& app) { return app.bundleIdentifier == id; });
        ASSERT_NE(found, apps.end()) << id;
        list.setCurrentIndex(static_cast<int>(found - apps.begin()));
    };
    choose("com.example.murmurtask");
    EXPECT_TRUE(note.isHidden()) << "a regular application comes to the front whole";

    choose("com.example.fernlight");
    // For a menu bar application the note is shown and names it.
    EXPECT_FALSE(note.isHidden());
    EXPECT_NE(note.text().indexOf("Fernlight"), -1) << note.text().toStdString();
    ASSERT_TRUE(front.isEnabled());
    front.click();
    EXPECT_TRUE(platform->desktop()->runningApplication("com.example.fernlight")->isActive)
        << "it takes the keyboard";
    // The keyboard goes to it, but the menu bar owner stays the application that was in front
    // before.
    ASSERT_TRUE(platform->desktop()->menuBarOwner());
    EXPECT_EQ(platform->desktop()->menuBarOwner()->bundleIdentifier, "com.example.quartzpen")
        << "the bar keeps the menus of the editor that was in front";

    // A background application is never activated on the real system.
    const auto agent = std::find_if(apps.begin(), apps.end(), [](const auto& app) {
        // Any running application whose activation policy is prohibited will do. For it the button
        // stays disabled while the note is still shown.
        return app.isRunning && app.activationPolicy == SimulatedApplication::ActivationPolicy::prohibited;
    });
    ASSERT_NE(agent, apps.end());
    list.setCurrentIndex(static_cast<int>(agent - apps.begin()));
    EXPECT_FALSE(front.isEnabled());
    EXPECT_FALSE(note.isHidden());
}

TEST_F(ControlsPanelTest, TheKeysNameWhatStandsForEachModifierOfTheSimulatedKeyboard) {
    const QString keys = find<QLabel>("controls-keys").text();
    // Each fragment must appear somewhere in the keys label; they are converted from UTF-8 because
    // of the symbols.
    for (const char* named : {"Ctrl stands for ⌘ Command", "Alt for ⌥ Option", "Super", "⌃ Control"}) {
        EXPECT_NE(keys.indexOf(QString::fromUtf8(named)), -1) << named << " in: " << keys.toStdString();
    }
}

TEST_F(ControlsPanelTest, StandsForSystemSettingsWhenADeepLinkOpensThem) {
    auto& page = find<QLabel>("controls-settings-page");
    EXPECT_TRUE(page.isHidden()) << "the settings are closed";
    platform->workspaceOpener()->openURL(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    // Opening the URL does not update the label at once; the label changes only after queued
    // events run.
    EXPECT_TRUE(page.isHidden()) << "the change is shown on the panel's own turn";
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.isHidden());
    EXPECT_NE(page.text().indexOf("Accessibility"), -1) << page.text().toStdString();

    platform->workspaceOpener()->openURL("x-apple.systempreferences:com.apple.LoginItems-Settings.extension");
    QCoreApplication::processEvents();
    // The second page's identifier appears in the label as given.
    EXPECT_NE(page.text().indexOf("com.apple.LoginItems-Settings.extension"), -1)
        << page.text().toStdString();
}

// The panel is destroyed right after a URL opens. A later open and an event pass must not reach
// it, and the test passes if nothing fails.
TEST(ControlsPanelLifetimeTest, ASettingsPageOpenedAfterThePanelWentReachesNothing) {
    pellacor::testing::offscreenApplication();
    auto platform = std::make_shared<SimulatedPlatform>();
    {
        demo::ControlsPanel panel(platform);
        platform->workspaceOpener()->openURL("x-apple.systempreferences:com.apple.preference.security");
    }
    platform->workspaceOpener()->openURL("x-apple.systempreferences:com.apple.preference.security");
    QCoreApplication::processEvents();
    SUCCEED() << "a queued notice for a panel that is gone is dropped";
}

TEST_F(ControlsPanelTest, ShiftAtTheNextLaunchIsAWishForWhoeverKeepsTheDesktop) {
    std::vector<bool> wishes;
    QObject::connect(&panel, &demo::ControlsPanel::shiftAtNextLaunchChanged,
                     [&wishes](bool held) { wishes.push_back(held); });
    auto& box = find<QCheckBox>("controls-shift-at-next-launch");
    EXPECT_FALSE(box.isChecked());
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_EQ(wishes, (std::vector<bool>{true, false}));
    // The wish does not press anything: the simulated input reports no modifier flags.
    EXPECT_EQ(platform->input()->modifierFlags(), 0U) << "nothing is held on the running desktop";
}

} // namespace PELLACOR_TEST_FILE
