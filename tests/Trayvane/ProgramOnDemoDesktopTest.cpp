// The program on the demo desktop, used as a person uses it: clicks on the
// desktop view and on the panels' cells, keys typed into the view and the
// panels, and the real folder dialog answered with its own button.
#include "DemoDesktop/DesktopView.h"
#include "DemoDesktop/SyntheticClick.h"
#include "MenuBarCore/Planning/OrderPlanner.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "ProgramOnDesktop.h"
#include "ProgramRun.h"
#include "Support/CoordinatorProbe.h"
#include "Support/LogCapture.h"
#include "Trayvane/App/LayoutFolderPanel.h"
#include "Trayvane/Common/AppInfo.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Help/AboutWindow.h"
#include "Trayvane/Help/HelpTextView.h"
#include "Trayvane/Help/HelpWindow.h"
#include "Trayvane/Panels/BelowBarCell.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Settings/GeneralSettingsView.h"
#include "Trayvane/Settings/SettingsCheckBox.h"
#include "Trayvane/StatusItem/ControlItem.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using core::AppKey;
using core::MenuBarState;
using pellacor::testing::Computer;
using pellacor::testing::hiddenApp;
using pellacor::testing::ProgramRun;
using Outcome = pellacor::testing::DesktopTime::Outcome;

namespace {

// One launch of the program with the desktop view drawing its simulated
// desktop; the program's panels are placed through the view.
struct OnDesktop {
    // Members are built in declaration order: run needs computer, and view draws run.simulated, so
    // this order must stay.
    Computer computer;
    ProgramRun run{computer, computer.scenario()};
    demo::DesktopView view{run.simulated};

    // Sizes and shows the view before launch. It routes environment.place through the view, so
    // panels the program places at top-down desktop points appear over the drawn desktop.
    OnDesktop() {
        view.resize(view.sizeHint());
        view.show();
        run.environment.place = [this](core::Point topDown) { return view.globalPosition(topDown); };
    }
    // Waits for the collapsed state before redrawing the view, so later clicks hit items where
    // they now are.
    app::AppDelegate& launch() {
        auto& delegate = run.launch();
        EXPECT_TRUE(run.reaches(MenuBarState::collapsed));
        view.refresh();
        return delegate;
    }

    // Sends only a press, synchronously. When code is 0, text carries the typed character. The
    // ASSERT returns early from this function on a null target.
    static void key(QWidget* to, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(to, &press);
    }
    // Clicks the control item's rectangle as the view draws it, then settles virtual time so
    // whatever the click starts has finished.
    void clickControlItem() {
        demo::sendClick(view, pellacor::testing::controlItemRect(view).center());
        run.time->settle();
    }

    // The menu of the application's item that the latest press opened, once it is open.
    std::optional<platform::SimulatedDesktop::Window> openMenuOf(const std::string& bundleID) const {
        // Returns nullopt when the application is not running or none of its windows is on the
        // menu layer; otherwise the first such window.
        const auto desktop = run.simulated->desktop();
        const auto app = desktop->runningApplication(bundleID);
        if (!app) {
            return std::nullopt;
        }
        for (const auto& window : desktop->windows()) {
            if (window.ownerProcessIdentifier == app->processIdentifier &&
                window.layer == platform::SimulatedDesktop::menuLayer) {
                return window;
            }
        }
        return std::nullopt;
    }
    // Whether that menu opens within `limit` of virtual time from now.
    bool menuOpens(const std::string& bundleID, concurrency::Duration limit = 15s) {
        // runUntil polls the predicate in virtual time; done means it held before limit ran out.
        return run.time->runUntil([&] { return openMenuOf(bundleID).has_value(); }, limit) == Outcome::done;
    }

    // The applications on the bar from left to right, each once, without the
    // program itself and Apple's.
    std::vector<std::string> barOrder() const {
        std::vector<std::string> order;
        for (const auto& placed : run.simulated->desktop()->menuBarItems()) {
            const auto& owner = placed.ownerBundleIdentifier;
            // One application may own several items; its first item decides its place, and later
            // ones are skipped.
            if (owner && !owner->starts_with("com.apple.") && *owner != core::bundleIdentifier &&
                std::find(order.begin(), order.end(), *owner) == order.end()) {
                order.push_back(*owner);
            }
        }
        return order;
    }
};

// Chooses the entry titled `title` in the control item's menu that a click
// has opened (the menu stays open on its own until an entry is chosen), as a
// person's click on it would: the entry acts and the menu closes.
void chooseInOpenMenu(const QString& title) {
    // Triggers the matching enabled action, closes the menu and processes events so the action's
    // effects run. If no entry matches, a failure is recorded and the menu is still closed, so no
    // stale popup stays up.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the click opened no menu";
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            ASSERT_TRUE(action->isEnabled()) << title.toStdString();
            menu->setActiveAction(action);
            action->trigger();
            menu->close();
            QCoreApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
    menu->close();
}

} // namespace

TEST(ProgramOnDemoDesktopTest,
     PausedByShiftAtLaunchTheNoticeOpensTheHelpAtNothingHiddenAndAboutShowsTheVersion) {
    OnDesktop desktop;
    // Shift held during launch pauses the program. The flags are cleared afterwards so later
    // clicks are plain.
    desktop.run.simulated->input()->setModifierFlags(platform::InputState::shiftFlag);
    auto& delegate = desktop.run.launch();
    desktop.run.simulated->input()->setModifierFlags(0);
    // The program ends paused, not collapsed, so launch() cannot be used here.
    ASSERT_TRUE(desktop.run.reaches(MenuBarState::paused));
    desktop.view.refresh();

    // While paused a plain click opens the menu; its first entry is the notice.
    desktop.clickControlItem();
    chooseInOpenMenu("⇧ か ⌥ を押して起動したので、一時停止中です");
    desktop.run.time->settle();
    QWidget* help = parts(delegate).support().help().window();
    ASSERT_TRUE(help != nullptr && help->isVisible()) << "the notice opened the help";
    const int row = parts(delegate).support().help().contents()->currentRow();
    ASSERT_GE(row, 0);
    const auto& title = parts(delegate).support().help().page().rows[static_cast<std::size_t>(row)].title;
    // Either title is accepted, since the help page may be in either language.
    EXPECT_TRUE(title == "何も隠れない" || title == "Nothing is hidden") << title;
    // The text cursor sits at the selected row's start offset, which shows the help opened at that
    // section.
    EXPECT_EQ(
        parts(delegate).support().help().text()->textCursor().position(),
        static_cast<int>(parts(delegate).support().help().page().rows[static_cast<std::size_t>(row)].start));

    desktop.clickControlItem();
    chooseInOpenMenu("Pellacor について");
    desktop.run.time->settle();
    QWidget* about = parts(delegate).support().about().window();
    ASSERT_TRUE(about != nullptr && about->isVisible()) << "About is no longer greyed";
    const auto* version = about->findChild<QLabel*>("about:version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(),
              app::AppInfo::versionLine(app::AppInfo::version(), app::AppInfo::build(), true));
}

TEST(ProgramOnDemoDesktopTest, WithTheBelowBarSwitchOnAClickOpensThePanelAndACellOpensThatItemsMenu) {
    OnDesktop desktop;
    // Stored before launch: the program reads the switches at start-up.
    desktop.computer.defaults(*desktop.run.simulated)
        .setBool(app::DefaultsKey::featureSwitch(core::FeatureSwitch::belowBar), true);
    auto& delegate = desktop.launch();
    ASSERT_FALSE(desktop.run.onBar(hiddenApp));

    desktop.clickControlItem();
    auto* panel = delegate.panels().belowBar().panel();
    ASSERT_TRUE(panel != nullptr && panel->isVisible()) << "the click opened the panel";
    EXPECT_EQ(desktop.run.state(), MenuBarState::collapsed) << "instead of revealing";
    // Cells are named after the owning application's bundle identifier, with "#0" appended.
    auto* cell = panel->findChild<app::BelowBarCell*>(QString("belowbar:") + hiddenApp + "#0");
    ASSERT_NE(cell, nullptr);

    demo::sendClick(*cell, QRectF(cell->rect()).center());
    // 300 ms of virtual time. Pressing the cell also closes the panel.
    EXPECT_TRUE(desktop.menuOpens(hiddenApp, 300ms)) << "that hidden item's menu opened within 0.3 s";
    EXPECT_FALSE(delegate.panels().belowBar().isOpen());
}

TEST(ProgramOnDemoDesktopTest, TheSearchHotKeyOpensThePanelAndTypingAndReturnPressTheItem) {
    OnDesktop desktop;
    auto& delegate = desktop.launch();

    // ⌃⇧F on the desktop's keyboard.
    desktop.view.setFocus();
    OnDesktop::key(&desktop.view, Qt::Key_F, Qt::MetaModifier | Qt::ShiftModifier);
    desktop.run.time->settle();
    ASSERT_TRUE(delegate.panels().search().isOpen());
    // Waits until the search panel is the active window, so the typed keys go to its focus widget.
    pellacor::testing::untilActivated([] {
        const QWidget* active = QApplication::activeWindow();
        return active != nullptr && active->objectName() == "search:panel";
    });

    for (const QChar character : QString("fern")) {
        // Each character goes as a press with key code 0 and the character as text, to whichever
        // widget has focus.
        OnDesktop::key(QApplication::focusWidget(), 0, Qt::NoModifier, QString(character));
    }
    EXPECT_EQ(delegate.panels().search().model().query(), "fern");
    OnDesktop::key(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(delegate.panels().search().isOpen()) << "closed for the press";
    EXPECT_TRUE(desktop.menuOpens(hiddenApp, 300ms))
        << "the found item was pressed, its menu open within 0.3 s";

    // The hot key again while it is open closes it.
    OnDesktop::key(&desktop.view, Qt::Key_F, Qt::MetaModifier | Qt::ShiftModifier);
    desktop.run.time->settle();
    ASSERT_TRUE(delegate.panels().search().isOpen());
    // Made after the panel has reopened, so it holds only what the closing press logs.
    const pellacor::testing::LogCapture log;
    OnDesktop::key(&desktop.view, Qt::Key_F, Qt::MetaModifier | Qt::ShiftModifier);
    desktop.run.time->settle();
    EXPECT_FALSE(delegate.panels().search().isOpen());
    EXPECT_TRUE(log.contains("app", "検索の窓を閉じました（ホットキー）"));
}

TEST(ProgramOnDemoDesktopTest, GrantingTheLayoutFolderInTheRealDialogMakesTheBarFollowTheProfile) {
    constexpr const char* left = "com.example.zephyrin";
    constexpr const char* right = "com.example.lanternmeter";
    OnDesktop desktop;
    auto& run = desktop.run;
    auto& delegate = desktop.launch();
    // The sections page moves both into the shown section; a while later the
    // menu bar has recorded every item it shows.
    core::Profile profile = delegate.settings().sectionsModel()->profile();
    // Both are put in the shown section and handed over as the sections page would. The 5 s let
    // the bar record its items.
    profile.assign(AppKey(left), core::Section::shown);
    profile.assign(AppKey(right), core::Section::shown);
    delegate.settings().sectionsModel()->actions().onChange(profile);
    ASSERT_EQ(run.time->runFor(5s), Outcome::done);
    const auto before = desktop.barOrder();
    // Precondition: right starts left of left; otherwise the later order would prove nothing.
    ASSERT_LT(std::find(before.begin(), before.end(), right), std::find(before.begin(), before.end(), left))
        << "the bar starts in the other order";

    // The dialog is answered as a person would: "開く" in the folder it opened in.
    const auto folder = desktop.computer.folder / "home/Library/Group Containers/com.apple.MenuBar";
    std::string openedIn;
    bool answered = false;
    // Queued with zero delay, so it runs on an event loop turn while the modal dialog is up. It
    // records the directory, then clicks the button labelled "開く", or rejects the dialog when
    // there is none so the test cannot hang. Its ASSERTs leave only this lambda.
    QTimer::singleShot(0, qApp, [&] {
        auto* panel = QApplication::activeModalWidget();
        ASSERT_NE(panel, nullptr) << "the dialog is up, modally";
        ASSERT_EQ(panel->objectName(), app::LayoutFolderPanel::identifier);
        auto* chooser = panel->findChild<QFileDialog*>("layout-folder-chooser");
        ASSERT_NE(chooser, nullptr);
        openedIn = chooser->directory().absolutePath().toStdString();
        for (auto* button : chooser->findChildren<QPushButton*>()) {
            if (button->text() == "開く") {
                answered = true;
                button->click();
                return;
            }
        }
        chooser->reject();
    });
    // The sections page's reorder: the first one further left.
    profile.order = {AppKey(left), AppKey(right)};
    // Writing this order needs the layout folder, and that is what brings up the dialog.
    delegate.settings().sectionsModel()->actions().onReorder(profile);
    ASSERT_EQ(run.time->runFor(3s), Outcome::done);
    // The dialog is answered on the application's next turn.
    QCoreApplication::processEvents();
    ASSERT_EQ(run.time->runFor(3s), Outcome::done);

    EXPECT_TRUE(answered);
    EXPECT_EQ(openedIn, folder.string());
    EXPECT_TRUE(run.simulated->desktop()->isMenuBarContainerGranted()) << "choosing it granted it";
    // Once the folder is granted, order writing no longer waits for it.
    EXPECT_FALSE(coordinator::CoordinatorProbe::orderWriting(run.coordinator()).isReorderWaitingForFolder());
    desktop.view.refresh();
    const auto after = desktop.barOrder();
    EXPECT_LT(std::find(after.begin(), after.end(), left), std::find(after.begin(), after.end(), right))
        << "the bar follows the profile's order";
    // The sections model reports the same order the planner reads from the desktop's layout table
    // for the program's bundle identifier.
    EXPECT_EQ(delegate.settings().sectionsModel()->layoutOrder(),
              std::optional(core::OrderPlanner::currentOrder(run.simulated->desktop()->layoutTable(),
                                                             std::string(core::bundleIdentifier))));
}

TEST(ProgramOnDemoDesktopTest, TheGeneralPageSwitchesTheBelowBarPanelAndPausesAtOnce) {
    OnDesktop desktop;
    auto& delegate = desktop.launch();
    // The page as the settings window will host it, over the program's own model.
    app::GeneralSettingsView page(*delegate.settings().general());
    page.resize(560, 900);
    page.show();
    QCoreApplication::processEvents();
    // Finds the widget by object name, clicks its centre and settles virtual time; an ASSERT here
    // leaves only the lambda.
    const auto click = [&](const char* name) {
        auto* widget = page.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        demo::sendClick(*widget, QRectF(widget->rect()).center());
        desktop.run.time->settle();
    };
    auto* belowBar = page.findChild<app::SettingsCheckBox*>("general:belowBar");
    ASSERT_NE(belowBar, nullptr);
    ASSERT_FALSE(belowBar->isOn());

    // The click writes the switch to defaults, and the panel then opens on the next control item
    // click without a restart.
    click("general:belowBar");
    EXPECT_TRUE(belowBar->isOn()) << "the delegate wrote the stored value back";
    EXPECT_TRUE(desktop.computer.defaults(*desktop.run.simulated)
                    .boolean(app::DefaultsKey::featureSwitch(core::FeatureSwitch::belowBar)));
    desktop.clickControlItem();
    auto* panel = delegate.panels().belowBar().panel();
    ASSERT_TRUE(panel != nullptr && panel->isVisible()) << "the panel opened, with no restart";
    EXPECT_EQ(desktop.run.state(), MenuBarState::collapsed);

    click("general:belowBar");
    EXPECT_FALSE(belowBar->isOn());
    // Switching it off closes an open panel, and a click reveals the bar again instead.
    EXPECT_FALSE(delegate.panels().belowBar().isOpen()) << "switching it off closed the panel";
    desktop.clickControlItem();
    EXPECT_TRUE(desktop.run.reaches(MenuBarState::revealed)) << "a click reveals again";
    EXPECT_FALSE(delegate.panels().belowBar().isOpen());

    const auto icon = [&] { return parts(delegate).statusItems().controlItem()->statusItem()->image(); };
    // Renders the image expected for a state and pause reason, so icons are compared pixel by
    // pixel.
    const auto drawn = [](core::MenuBarState state, const std::optional<coordinator::PauseReason>& reason) {
        return app::ControlItem::image(state, reason);
    };
    const auto collapsedIcon = drawn(MenuBarState::collapsed, std::nullopt);
    click("general:pause");
    ASSERT_TRUE(desktop.run.reaches(MenuBarState::paused));
    ASSERT_TRUE(icon().has_value());
    // The paused icon matches one drawn with the coordinator's current pause reason, and differs
    // from the collapsed one.
    EXPECT_EQ(icon()->rgba,
              drawn(MenuBarState::paused, desktop.run.coordinator().currentPauseReason())->rgba);
    EXPECT_NE(icon()->rgba, collapsedIcon->rgba);
    auto* resume = page.findChild<QWidget*>("general:resume");
    ASSERT_NE(resume, nullptr);
    EXPECT_TRUE(resume->isVisible());

    // Resuming returns to collapsed, restores the collapsed icon and hides the resume control.
    click("general:resume");
    ASSERT_TRUE(desktop.run.reaches(MenuBarState::collapsed));
    EXPECT_EQ(icon()->rgba, collapsedIcon->rgba);
    EXPECT_FALSE(resume->isVisible());
}

} // namespace PELLACOR_TEST_FILE
