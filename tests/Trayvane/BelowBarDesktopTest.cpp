/*
 * Exercises the below-bar panel over a simulated platform drawn in an offscreen desktop view. The
 * fixture's members are built in declaration order, and later ones read earlier ones: the
 * controller's lambdas reach `names` and `view` through `this`. The constructor shows the view and
 * control item, swaps three controller actions for recording ones, and derives `hidden` from a
 * profile that shows two applications and hides the rest. Each case passes those entries and the
 * control item's frame to `show`, then checks placement, cells, presses or closing in the view's
 * global coordinates.
 */
#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/DesktopView.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "DemoDesktop/SyntheticClick.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Planning/BelowBarList.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "ProgramOnDesktop.h"
#include "Support/Rewire.h"
#include "Trayvane/Panels/BelowBarCell.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Settings/AppLookup.h"
#include "Trayvane/StatusItem/ControlItem.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using core::BelowBarEntry;

namespace {

// The panel over the demo desktop, as the program shows it: the control item
// on the bar, the panel placed on the real screen through the desktop view,
// with the default desktop's applications hidden but for two shown ones.
struct BelowBarDesktopTest : ::testing::Test {
    // The offscreen application is set up inside this initializer so that it exists before the
    // platform and every widget member after it are constructed.
    std::shared_ptr<platform::SimulatedPlatform> platform = [] {
        pellacor::testing::offscreenApplication();
        return std::make_shared<platform::SimulatedPlatform>();
    }();
    demo::DesktopView view{platform};
    app::ControlItem item{platform->statusBar(), platform->input()};
    // Icon work is queued on this executor and runs only when a case calls `runUntilIdle`, so a
    // cell can be checked before and after its icon arrives.
    concurrency::ManualExecutor executor;
    std::shared_ptr<app::AppLookup> names =
        std::make_shared<app::AppLookup>(platform->workspace(), platform->fileManager());
    // The two trailing lambdas capture `this` and read `names` and `view` at call time; both
    // members are declared above, so they are already constructed when the controller is.
    app::BelowBarController controller{
        {platform->screens(), platform->input(), platform->statusBar(), platform->input(),
         platform->programWindows(),
         app::IconStore::create(executor, platform->workspace(), pellacor::testing::inlineRuns()),
         [this](const std::string& id) { return names->name(id); },
         [this](core::Point topDown) { return view.globalPosition(topDown); }}};
    // Entries handed to `onPress`, in order; a case compares the whole vector.
    std::vector<BelowBarEntry> pressed;
    // Incremented by each `onClosedByUser` call.
    int closedByUser = 0;
    std::vector<BelowBarEntry> hidden;

    BelowBarDesktopTest() {
        view.resize(view.sizeHint());
        view.show();
        item.show(core::MenuBarState::collapsed, std::nullopt);
        // Only these three actions are assigned. `controlFrame` is looked up on every request, so
        // it follows the button window as it currently stands.
        rewire(controller, [&](auto& actions) {
            actions.onPress = [this](const BelowBarEntry& e) { pressed.push_back(e); };
            actions.onClosedByUser = [this] { ++closedByUser; };
            actions.controlFrame = [this]() -> std::optional<core::Rect> { return controlFrame(); };
        });
        // The default section is hidden, so every desktop application other than the two listed as
        // shown ends up in `hidden`.
        const core::Profile profile(core::Uuid::random(), "ふだん",
                                    {{core::AppKey("com.example.zephyrin"), core::Section::shown},
                                     {core::AppKey("com.example.lanternmeter"), core::Section::shown}},
                                    {}, core::Section::hidden);
        // Built from snapshots of the default desktop's items, filtered by the profile, with the
        // program's own bundle identifier passed alongside.
        hidden = core::BelowBarList::entries(pellacor::testing::itemSnapshots(*platform->desktop()), profile,
                                             core::bundleIdentifier, {});
        // Lets the shown view and control item lay out before any case measures them.
        QCoreApplication::processEvents();
    }

    // Yields nullopt when the status item has no button window, so `show` then gets no anchor.
    std::optional<core::Rect> controlFrame() const {
        const auto window = item.statusItem()->buttonWindow();
        return window ? std::optional(window->frame) : std::nullopt;
    }
    QRectF controlRect() const { return pellacor::testing::controlItemRect(view); }
    void clickView(QPointF at) { demo::sendClick(view, at); }
};

} // namespace

TEST_F(BelowBarDesktopTest, OpensUnderTheControlItemWithTheHiddenApplications) {
    // At least ten entries, so the width check below runs with more entries than the eight columns
    // hold.
    ASSERT_GE(hidden.size(), 10U);
    controller.show(hidden, controlFrame());
    QCoreApplication::processEvents();

    // Its right edge on the control item's, 4 points under the bar.
    const QRectF control = controlRect();
    const QRect panel = controller.panel()->geometry();
    // `topLeft` plus the width gives the panel's top-right corner. It must equal the control's
    // right edge, 4 points below its bottom, mapped to global.
    EXPECT_EQ(panel.topLeft() + QPoint(panel.width(), 0),
              view.mapToGlobal(QPointF(control.right(), control.bottom() + 4).toPoint()));
    EXPECT_EQ(panel.width(), 876) << "more than eight entries fill eight columns";

    // Each hidden application has its cell, named as the workspace names it.
    for (const auto& e : hidden) {
        // Cells are found by object name, "belowbar:" followed by the entry id.
        const auto* cell =
            controller.panel()->findChild<app::BelowBarCell*>(QString::fromStdString("belowbar:" + e.id()));
        ASSERT_NE(cell, nullptr) << e.id();
    }
    const auto* quillow =
        controller.panel()->findChild<app::BelowBarCell*>("belowbar:com.example.quillowsync#1");
    ASSERT_NE(quillow, nullptr);
    // The accessible name comes from `AppLookup` through the controller's name lambda, not from
    // the id.
    EXPECT_EQ(quillow->accessibleName(), "Quillow Sync 2");
    // Until this runs, the icon store's work is still queued on the executor.
    executor.runUntilIdle();
    EXPECT_TRUE(quillow->hasIcon());

    // While open it is a window of the program's process.
    const auto self = platform->desktop()->runningApplication(std::string(core::bundleIdentifier));
    ASSERT_TRUE(self);
    // Set only if some desktop window is owned by the program's process and sits on the panel's
    // level.
    bool listed = false;
    for (const auto& window : platform->desktop()->windows()) {
        listed = listed || (window.ownerProcessIdentifier == self->processIdentifier &&
                            window.layer == app::BelowBarPanel::level);
    }
    EXPECT_TRUE(listed);
}

TEST_F(BelowBarDesktopTest, AClickOnACellReachesOnPressWithItsEntry) {
    controller.show(hidden, controlFrame());
    // `at` throws if the list has fewer than four entries rather than reading past the end.
    const BelowBarEntry& chosen = hidden.at(3);
    auto* cell =
        controller.panel()->findChild<app::BelowBarCell*>(QString::fromStdString("belowbar:" + chosen.id()));
    ASSERT_NE(cell, nullptr);
    // The click goes to the cell widget itself, at its centre, not through the desktop view.
    demo::sendClick(*cell, QRectF(cell->rect()).center());
    EXPECT_EQ(pressed, std::vector<BelowBarEntry>{chosen});
    EXPECT_EQ(closedByUser, 0);
}

TEST_F(BelowBarDesktopTest, AClickOnTheDesktopClosesItButAPlainClickOnTheControlItemDoesNot) {
    controller.show(hidden, controlFrame());
    // A plain click on the control item is not taken as a click outside the panel.
    clickView(controlRect().center());
    EXPECT_TRUE(controller.isOpen());
    EXPECT_EQ(closedByUser, 0);
    // A point in view coordinates away from the control item, taken as a click on the desktop.
    clickView(QPointF(400, 400));
    EXPECT_FALSE(controller.isOpen());
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_EQ(closedByUser, 1);
}

} // namespace PELLACOR_TEST_FILE
