// The sections page's edits over the whole program and the simulated desktop:
// what the page changes reaches the store, the coordinator and the bar.

#include "ProgramRun.h"
#include "SectionRowDrop.h"
#include "Support/LogCapture.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Settings/AppLookup.h"
#include "Trayvane/Settings/SectionBand.h"
#include "Trayvane/Settings/SectionsSettingsView.h"
#include "Trayvane/Settings/SettingsWindowController.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using core::AppKey;
using core::MenuBarState;
using core::Section;
using pellacor::testing::Computer;
using pellacor::testing::hiddenApp;
using pellacor::testing::ProgramRun;
using Outcome = pellacor::testing::DesktopTime::Outcome;

TEST(SectionsDesktopTest, MovingAHiddenApplicationToShownPutsItsItemsOnTheBarAndSavesIt) {
    const Computer computer;
    int folderPanels = 0;
    ProgramRun run(computer, computer.scenario(), [&](app::AppDelegate::Environment& environment) {
        // The layout folder is not granted: writing the order asks for it.
        environment.layoutFolderPanel = [&](const app::LayoutFolderPanel::Request&, QWidget*,
                                            const app::LayoutFolderPanel::Completion&) {
            ++folderPanels;
            return app::LayoutFolderPanel::Dismiss{};
        };
    });
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    ASSERT_FALSE(run.onBar(hiddenApp));
    auto& sections = *delegate.settings().sectionsModel();
    ASSERT_EQ(sections.profile().section(AppKey(hiddenApp)), Section::hidden);
    const auto hiddenRows = sections.rows(Section::hidden);
    ASSERT_TRUE(std::any_of(hiddenRows.begin(), hiddenRows.end(), [](const core::SectionRow& row) {
        return row.id() == hiddenApp;
    })) << "the page shows what the coordinator read";

    const pellacor::testing::LogCapture log;
    ASSERT_TRUE(sections.move({hiddenApp}, Section::shown));
    EXPECT_EQ(run.coordinator().currentProfile().section(AppKey(hiddenApp)), Section::shown)
        << "handed to the coordinator at once";
    EXPECT_EQ(parts(delegate).settingsStore()->activeProfile().section(AppKey(hiddenApp)), Section::shown)
        << "saved as the active profile";
    ASSERT_EQ(run.time->runUntil([&] { return run.onBar(hiddenApp); }, 10s), Outcome::done)
        << "the coordinator enforced the new profile on the bar";
    EXPECT_EQ(run.state(), MenuBarState::collapsed);
    EXPECT_TRUE(log.contains("app", "区画を変えました（com.example.fernlight → shown）"));
    run.time->settle();
    EXPECT_EQ(folderPanels, 1) << "then the order is written, which needs the layout folder";

    const auto shownRows = sections.rows(Section::shown);
    EXPECT_TRUE(std::any_of(shownRows.begin(), shownRows.end(), [](const core::SectionRow& row) {
        return row.id() == hiddenApp;
    })) << "the next read keeps the page in step";
}

TEST(SectionsDesktopTest, TheSettingsRefreshFeedsTheRunningApplicationsAndTheScreens) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    delegate.settings().refresh();
    run.time->settle();
    const auto& sections = *delegate.settings().sectionsModel();
    const auto screens = run.simulated->desktop()->screens();
    ASSERT_FALSE(screens.empty());
    ASSERT_EQ(sections.screens().size(), screens.size());
    EXPECT_EQ(sections.screens().front(), screens.front().frame);
    EXPECT_EQ(sections.running(), run.coordinator().runningBundleIDs());
    EXPECT_FALSE(sections.running().empty());
}

// The program keeps the hidden section off the bar while collapsed and the
// always-hidden one even while revealed: those applications are off the bar by
// its own doing, and no row tells the person to change a system setting for
// them, at any moment, while the page reads the bar as often as it likes.
TEST(SectionsDesktopTest, ApplicationsTheProgramKeepsOffTheBarAreNotSaidToBeHiddenByMacOS) {
    const Computer computer;
    auto scenario = computer.scenario();
    // Wide enough that the bar holds every application it is let show.
    scenario.screens.front() = platform::SimulatedScreen(core::Rect(0, 0, 4000, 982));
    for (auto& app : scenario.applications) {
        if (app.bundleIdentifier == hiddenApp) {
            app.placementDelay = 1500ms;
        }
    }
    ProgramRun run(computer, scenario);
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& sections = *delegate.settings().sectionsModel();
    std::set<std::string> said;
    const auto watch = sections.observers.observe([&](auto) {
        for (const auto& row : sections.rows()) {
            if (row.hiddenByMacOS) {
                said.insert(row.id());
            }
        }
    });
    // The settings window's refresh, far more often than every 3 s.
    auto readingFor = [&](concurrency::Duration span) {
        for (concurrency::Duration gone{}; gone < span; gone += 100ms) {
            delegate.settings().refresh();
            run.time->settle();
            run.time->runFor(100ms);
        }
    };
    auto hasRow = [&](Section section, const char* id) {
        const auto rows = sections.rows(section);
        return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.id() == id; });
    };

    readingFor(1s);
    ASSERT_FALSE(sections.screens().empty()) << "with the screens known, off the bar can be told";
    ASSERT_FALSE(run.onBar(hiddenApp));
    ASSERT_TRUE(hasRow(Section::hidden, hiddenApp)) << "its items were read off the bar";
    EXPECT_EQ(said, std::set<std::string>{}) << "collapsed";

    run.coordinator().reveal(false);
    readingFor(6s);
    ASSERT_TRUE(run.onBar(hiddenApp));
    EXPECT_EQ(said, std::set<std::string>{}) << "while revealing and revealed";

    run.coordinator().collapse();
    readingFor(6s);
    ASSERT_FALSE(run.onBar(hiddenApp));
    EXPECT_EQ(said, std::set<std::string>{}) << "while collapsing and collapsed again";
}

// The rows of a running program's sections page that say macOS keeps their
// application off the bar, gathered at every change while the settings
// window's refresh reads the bar as often as it likes.
struct BlamedOnMacOS {
    ProgramRun& run;
    app::SectionsModel& sections;
    std::set<std::string> said;
    core::Subscription watch = sections.observers.observe([this](auto) {
        for (const auto& row : sections.rows()) {
            if (row.hiddenByMacOS) {
                said.insert(row.id());
            }
        }
    });

    explicit BlamedOnMacOS(ProgramRun& program)
        : run(program), sections(*program.delegate->settings().sectionsModel()) {}

    void readFor(concurrency::Duration span) {
        for (concurrency::Duration gone{}; gone < span; gone += 500ms) {
            run.delegate->settings().refresh();
            run.time->settle();
            run.time->runFor(500ms);
        }
    }
    // The running applications with items none of which the bar draws now.
    std::set<std::string> offTheBar() const {
        std::set<std::string> off;
        for (const auto& row : sections.rows()) {
            if (row.isMovable() && row.isRunning && row.iconCount > 0 && !run.onBar(row.id())) {
                off.insert(row.id());
            }
        }
        return off;
    }
};

// Without the permission, or paused, the program reads nothing new of the bar
// and lets every item show: the items it last read, while it kept the hidden
// band off the bar, say nothing of macOS, and no row sends the person to a
// system setting. Given back, the permission brings the program back to
// collapsing, and still no row does.
TEST(SectionsDesktopTest, NoApplicationIsSaidToBeHiddenByMacOSWhileTheProgramDoesNotReadTheBar) {
    const Computer computer;
    auto scenario = computer.scenario();
    // Wide enough that the bar holds every application it is let show.
    scenario.screens.front() = platform::SimulatedScreen(core::Rect(0, 0, 4000, 982));
    ProgramRun run(computer, scenario);
    run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    BlamedOnMacOS rows(run);
    rows.readFor(2s);
    ASSERT_FALSE(run.onBar(hiddenApp));

    run.simulated->accessibility()->setTrusted(false);
    rows.readFor(6s);
    ASSERT_EQ(run.state(), MenuBarState::needsPermission);
    EXPECT_TRUE(run.onBar(hiddenApp)) << "nothing is hidden";
    EXPECT_EQ(rows.said, std::set<std::string>{}) << "without the permission";

    run.simulated->accessibility()->setTrusted(true);
    rows.readFor(10s);
    ASSERT_EQ(run.state(), MenuBarState::collapsed);
    EXPECT_EQ(rows.said, std::set<std::string>{}) << "with the permission back";

    run.coordinator().pause();
    rows.readFor(6s);
    ASSERT_EQ(run.state(), MenuBarState::paused);
    EXPECT_TRUE(run.onBar(hiddenApp)) << "nothing is hidden";
    EXPECT_EQ(rows.said, std::set<std::string>{}) << "paused";
}

// On the laptop's notched screen the revealed bar lets every application of a
// first run show, but draws only those that fit right of the camera housing and
// folds the rest behind the system's chevron. Those are off the bar for want of
// room: no row sends the person to a system setting that is already on. A
// screen without the housing has room for them all.
TEST(SectionsDesktopTest, ApplicationsTheNotchFoldsAwayAreNotSaidToBeHiddenByMacOS) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    BlamedOnMacOS rows(run);
    // The pointer rests in the menu bar: the bar stays revealed.
    const auto top = run.simulated->desktop()->mainScreen().frame.maxY();
    run.simulated->input()->moveMouse({300, top - 5});

    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "revealed all" : "revealed");
        run.coordinator().reveal(all);
        rows.readFor(8s);
        ASSERT_EQ(run.state(), all ? MenuBarState::revealedAll : MenuBarState::revealed);
        ASSERT_FALSE(rows.offTheBar().empty()) << "the housing leaves no room for some";
        EXPECT_EQ(rows.said, std::set<std::string>{});
        run.coordinator().collapse();
        rows.readFor(4s);
    }

    // The lid closes on a screen without a housing: everything revealed fits.
    run.simulated->desktop()->setScreens({platform::SimulatedScreen{core::Rect(0, 0, 1920, 1080), 24}});
    run.simulated->input()->moveMouse({300, 1075});
    run.coordinator().reveal(false);
    rows.readFor(8s);
    EXPECT_EQ(rows.offTheBar(), std::set<std::string>{});
    EXPECT_EQ(rows.said, std::set<std::string>{});
}

// With the below-bar panel switched on, the program takes shown applications
// off a crowded collapsed bar, one at a time while the chevron stands there,
// and lists them in the panel; until it has, the system folds them behind the
// chevron. Neither is macOS keeping them off.
TEST(SectionsDesktopTest, ApplicationsTheNotchOverflowHoldsOffTheBarAreNotSaidToBeHiddenByMacOS) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario());
    computer.defaults(*run.simulated)
        .setBool(app::DefaultsKey::featureSwitch(core::FeatureSwitch::belowBar), true);
    run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    BlamedOnMacOS rows(run);
    rows.readFor(2s);

    // Every application shown, from the page: more than fit right of the housing.
    std::vector<std::string> everyone;
    for (const auto& row : rows.sections.rows()) {
        if (row.isMovable()) {
            everyone.push_back(row.id());
        }
    }
    ASSERT_TRUE(rows.sections.move(everyone, Section::shown));
    rows.readFor(20s);
    const auto overflow = run.coordinator().currentNotchState().overflow;
    ASSERT_FALSE(overflow.empty()) << "the program holds some off the bar";
    for (const auto& app : overflow) {
        EXPECT_TRUE(rows.offTheBar().contains(app.bundleID())) << app.bundleID();
    }
    EXPECT_EQ(rows.said, std::set<std::string>{});
}

// The page itself over the program's own models, shown as a window, with a
// drag of the row from the hidden band dropped on the shown band as the
// window delivers it.
TEST(SectionsDesktopTest, DraggingARowToTheShownBandPutsTheApplicationOnTheBarAndOnDisk) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario(), [&](app::AppDelegate::Environment& environment) {
        environment.layoutFolderPanel = [](const app::LayoutFolderPanel::Request&, QWidget*,
                                           const app::LayoutFolderPanel::Completion&) {
            return app::LayoutFolderPanel::Dismiss{};
        };
    });
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    delegate.settings().refresh();
    run.time->settle();
    ASSERT_FALSE(run.onBar(hiddenApp));
    const auto names = parts(delegate).services().names;
    app::SectionsSettingsView page(*delegate.settings().sectionsModel(), *delegate.settings().profilesModel(),
                                   parts(delegate).services().icons,
                                   [names](const std::string& id) { return names->name(id); });
    page.resize(640, 1600);
    page.show();
    QApplication::processEvents();
    app::SectionRowView* row = page.row(hiddenApp);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->parentWidget(), &page.band(Section::hidden).box());

    pellacor::testing::dropRowOnBand(page, hiddenApp, Section::shown);
    QWidget& box = page.band(Section::shown).box();
    EXPECT_EQ(row->parentWidget(), &box) << "the row is now in the shown band";

    ASSERT_EQ(run.time->runUntil([&] { return run.onBar(hiddenApp); }, 10s), Outcome::done)
        << "the coordinator put its items on the bar";
    run.time->settle();
    std::ifstream file(computer.folder / "data/Trayvane/state.json");
    ASSERT_TRUE(file.good());
    const auto document = nlohmann::json::parse(file);
    bool savedShown = false;
    for (const auto& profile : document.at("profiles")) {
        if (profile.contains("sections") && profile["sections"].contains(hiddenApp)) {
            savedShown = profile["sections"][hiddenApp] == "shown";
        }
    }
    EXPECT_TRUE(savedShown) << document.dump(2);
}

// The layout table holds only the applications the bar has shown: a hidden
// application that has never been on it has no place there, nor in the
// profile's order at first. A step of its row, or of the row next to it, with
// the row's "移す" menu is the person's order all the same: the page keeps it
// once the order was written, the state document holds it, and the window
// shown again shows it there.
TEST(SectionsDesktopTest, AStepOfARowTheBarHasNoPlaceForStaysOnThePageAndInTheDocument) {
    struct Case {
        const char* name;
        const char* app;
        int offset;
        const char* passed;
    };
    const Case cases[] = {
        {"the last row up, past another without a place", "com.example.driftkey", -1,
         "com.example.saffrontunnel"},
        {"a row with a place down, past one without", "com.example.zephyrin", +1, "com.example.cobaltide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Computer computer;
        auto scenario = computer.scenario();
        scenario.home.menuBarContainerGranted = true;
        ProgramRun run(computer, scenario);
        auto& delegate = run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        auto& window = *delegate.settings().settingsWindow();
        window.show(app::SettingsPage::sections);
        run.time->settle();
        QApplication::processEvents();
        ASSERT_NE(window.window(), nullptr);
        auto* page = window.window()->findChild<app::SectionsSettingsView*>();
        ASSERT_NE(page, nullptr);
        // The hidden band as the person sees it, top to bottom.
        const auto hiddenBand = [&] {
            std::vector<std::string> ids;
            for (QWidget* widget : page->band(Section::hidden).shownContent()) {
                if (const auto* row = qobject_cast<app::SectionRowView*>(widget)) {
                    ids.push_back(row->row().id());
                }
            }
            return ids;
        };
        const auto table = run.simulated->desktop()->layoutTable();
        ASSERT_FALSE(std::any_of(table.begin(), table.end(), [&](const auto& entry) {
            return entry.first.starts_with(std::string("status:") + c.passed + "::");
        })) << "the bar has no place for it";
        const auto& savedOrder = parts(delegate).settingsStore()->activeProfile().order;
        ASSERT_EQ(std::find(savedOrder.begin(), savedOrder.end(), AppKey(c.passed)), savedOrder.end());

        std::vector<std::string> stepped = hiddenBand();
        const auto at = std::find(stepped.begin(), stepped.end(), c.app);
        ASSERT_NE(at, stepped.end());
        ASSERT_EQ(*(at + c.offset), c.passed);
        std::iter_swap(at, at + c.offset);
        app::SectionRowView* row = page->row(c.app);
        ASSERT_NE(row, nullptr);
        QAction* entry = row->moveMenu()->findChild<QAction*>(c.offset < 0 ? "move:up" : "move:down");
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_EQ(hiddenBand(), stepped) << "at once";

        run.time->runFor(10s);
        QApplication::processEvents();
        EXPECT_EQ(hiddenBand(), stepped) << "once the order was written and the bar's read back";

        const auto loaded = core::Store(computer.folder / "data/Trayvane/state.json").load();
        ASSERT_TRUE(loaded.state().has_value());
        const auto* saved = loaded.state()->activeProfileInPlace();
        ASSERT_NE(saved, nullptr);
        const auto place = [&](const std::string& id) {
            return std::find(saved->order.begin(), saved->order.end(), AppKey(id)) - saved->order.begin();
        };
        const auto first = c.offset < 0 ? c.app : c.passed;
        const auto second = c.offset < 0 ? c.passed : c.app;
        EXPECT_LT(place(first), place(second)) << "in the document";
        EXPECT_LT(place(second), static_cast<std::ptrdiff_t>(saved->order.size())) << "in the document";

        window.close();
        QApplication::processEvents();
        window.show(app::SettingsPage::sections);
        run.time->settle();
        QApplication::processEvents();
        EXPECT_EQ(hiddenBand(), stepped) << "the window shown again";
    }
}

// The person watches the sections page, the pointer resting on its list,
// while moving applications to the shown band one by one with the rows'
// menus, beside the notch: one more than the bar has room for folds the
// control item behind it, and the program keeps a shown application off the
// bar to bring the control item back. That application's row says so on the
// open page, and says it no more once the bar has room for it again. The
// rows keep their places meanwhile; what each says follows the bar.
TEST(SectionsDesktopTest, TheRowOfAnApplicationKeptOffForRoomSaysSoWhileThePageIsOpen) {
    const std::string noRoom =
        "ノッチの横に場所が無いので、いまはメニューバーに出していません。空きができると戻します";
    const Computer computer;
    auto scenario = computer.scenario();
    scenario.home.menuBarContainerGranted = true;
    ProgramRun run(computer, scenario);
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    auto& window = *delegate.settings().settingsWindow();
    window.show(app::SettingsPage::sections);
    run.time->settle();
    QApplication::processEvents();
    ASSERT_NE(window.window(), nullptr);
    auto* page = window.window()->findChild<app::SectionsSettingsView*>();
    ASSERT_NE(page, nullptr);
    const auto noteOf = [&](const std::string& id) {
        const app::SectionRowView* row = page->row(id);
        return row != nullptr && row->noteLabel().isVisibleTo(row) ? row->noteLabel().text().toStdString()
                                                                   : std::string();
    };
    // Sends the application to a section with its row's menu, as the person does.
    const auto sendTo = [&](const std::string& id, Section section) {
        app::SectionRowView* row = page->row(id);
        ASSERT_NE(row, nullptr) << id;
        QAction* entry = row->moveMenu()->findChild<QAction*>(
            QString::fromStdString("move:" + std::string(core::rawValue(section))));
        ASSERT_NE(entry, nullptr) << id;
        entry->trigger();
    };
    const auto passTime = [&](concurrency::Duration span) {
        run.time->runFor(span);
        QApplication::processEvents();
    };

    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTest::mouseRelease(window.window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    }
    QWidget& list = page->list();
    QTest::mouseMove(&list, QPoint(list.width() / 2, 20));
    QApplication::processEvents();
    ASSERT_TRUE(page->hold().isHeld()) << "the pointer rests on the list";

    const std::vector<std::string> apps{"com.example.fernlight",    "com.example.murmurtask",
                                        "com.example.quillowsync",  "com.example.orbitab",
                                        "com.example.lanternmeter", "com.example.driftkey",
                                        "com.example.cobaltide",    "com.example.zephyrin"};
    std::vector<std::string> shown;
    for (const auto& id : apps) {
        sendTo(id, Section::shown);
        shown.push_back(id);
        passTime(4s);
        if (!run.coordinator().keptOffForRoom().empty()) {
            break;
        }
    }
    const auto keptOff = run.coordinator().keptOffForRoom();
    ASSERT_EQ(keptOff.size(), 1U) << "the bar had room for every one";
    const std::string off = keptOff.begin()->bundleID();
    passTime(4s);
    ASSERT_TRUE(run.onBar(std::string(core::bundleIdentifier))) << "the control item came back";
    ASSERT_TRUE(page->hold().isHeld());
    EXPECT_TRUE(noteOf(off).ends_with(noRoom)) << off << ": " << noteOf(off);
    for (const auto& id : shown) {
        if (id != off) {
            EXPECT_EQ(noteOf(id).find(noRoom), std::string::npos) << id;
        }
    }

    // Room again: the last two others go back to the hidden band.
    std::vector<std::string> others;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(others),
                 [&](const std::string& id) { return id != off; });
    ASSERT_GE(others.size(), 2U);
    sendTo(others[others.size() - 1], Section::hidden);
    sendTo(others[others.size() - 2], Section::hidden);
    for (int waited = 0; waited < 12 && !run.coordinator().keptOffForRoom().empty(); ++waited) {
        passTime(5s);
    }
    ASSERT_TRUE(run.coordinator().keptOffForRoom().empty()) << "the application came back on the bar";
    passTime(1s);
    ASSERT_TRUE(page->hold().isHeld());
    EXPECT_EQ(noteOf(off).find(noRoom), std::string::npos) << noteOf(off);
}

// The same drag made by a real pointer: xdotool presses on the row, moves to
// the shown band and lets go, and Qt's own drag carries it across. Needs a
// real display, so it runs only from the Xvfb test
// (tests/Trayvane/sections-drag-under-xvfb.sh), which sets PELLACOR_REAL_DRAG.
TEST(SectionsDesktopTest, ARealPointerDragOfARowToTheShownBandPutsTheApplicationOnTheBar) {
    if (qEnvironmentVariableIsEmpty("PELLACOR_REAL_DRAG")) {
        GTEST_SKIP() << "only under the Xvfb test";
    }
    const Computer computer;
    ProgramRun run(computer, computer.scenario(), [&](app::AppDelegate::Environment& environment) {
        environment.layoutFolderPanel = [](const app::LayoutFolderPanel::Request&, QWidget*,
                                           const app::LayoutFolderPanel::Completion&) {
            return app::LayoutFolderPanel::Dismiss{};
        };
    });
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    delegate.settings().refresh();
    run.time->settle();
    ASSERT_FALSE(run.onBar(hiddenApp));
    const auto names = parts(delegate).services().names;
    app::SectionsSettingsView page(*delegate.settings().sectionsModel(), *delegate.settings().profilesModel(),
                                   parts(delegate).services().icons,
                                   [names](const std::string& id) { return names->name(id); });
    page.setGeometry(0, 0, 640, 1000);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    app::SectionRowView* row = page.row(hiddenApp);
    ASSERT_NE(row, nullptr);
    page.ensureWidgetVisible(row);
    QApplication::processEvents();
    QWidget& box = page.band(Section::shown).box();
    const QPoint from = row->mapToGlobal(QPoint(40, row->height() / 2));
    const QPoint to = box.mapToGlobal(QPoint(box.width() / 2, 3));
    const auto step = [](const QPoint& p) {
        return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())};
    };
    QStringList script = step(from);
    script << "sleep"
           << "0.2"
           << "mousedown"
           << "1"
           << "sleep"
           << "0.2";
    for (int i = 1; i <= 8; ++i) {
        script << step(from + (to - from) * i / 8) << "sleep"
               << "0.1";
    }
    script << "sleep"
           << "0.3"
           << "mouseup"
           << "1";
    QProcess pointer;
    pointer.start("xdotool", script);
    ASSERT_TRUE(pointer.waitForStarted(30000));
    QElapsedTimer waited;
    waited.start();
    while (delegate.settings().sectionsModel()->profile().section(AppKey(hiddenApp)) != Section::shown &&
           waited.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    pointer.waitForFinished(30000);
    ASSERT_EQ(delegate.settings().sectionsModel()->profile().section(AppKey(hiddenApp)), Section::shown);
    EXPECT_EQ(row->parentWidget(), &box);
    ASSERT_EQ(run.time->runUntil([&] { return run.onBar(hiddenApp); }, 10s), Outcome::done);
    run.time->settle();
    EXPECT_EQ(parts(delegate).settingsStore()->activeProfile().section(AppKey(hiddenApp)), Section::shown);
}

} // namespace PELLACOR_TEST_FILE
