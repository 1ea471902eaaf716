/*
 * Drives the coordinator's Command-drag sorting through a fake drag watcher and a fake item
 * reader, with the coordinator collapsed and the drag-sort switch on. Each test emits a drag
 * event, runs the executor until idle, then checks the reader's calls, the logged lines taken from
 * the events, the profile's sections and the plans handed to the visibility fake. Table-driven
 * tests reset the recorded calls or rebuild the coordinator for each row. Holding a read lets a
 * test change the coordinator while the read that follows a drag is still pending. The generation
 * probe rises with each drag that goes on to a read, so a drag dropped before any read leaves it
 * unchanged.
 */
#include "Support/CoordinatorFixture.h"
#include "Support/DragPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using core::AppKey;
using core::DragSorting;
using core::ItemSnapshot;
using core::Section;
using core::VisibilityPlan;
using system::MenuBarDragEvent;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using Hit = DragSorting::Hit;
using Read = system::ItemReading::Result;

// The menu-bar agent's items are read along with the grabbed application's, and one of them stands
// in the folded-behind-the-chevron row below.
constexpr const char* agent = "com.apple.MenuBarAgent";

// One item on the bar, from x, 24 points wide unless said otherwise (top-down).
ItemSnapshot at(const std::string& owner, double x, int index = 0, std::optional<std::string> identifier = {},
                double width = 24) {
    // Every frame starts at y 0 and is 24 high, so its middle is at y 12, the height of every drag
    // point in this file.
    return ItemSnapshot(owner, 100, std::move(identifier), std::nullopt, std::nullopt, index,
                        core::Rect(x, 0, width, 24));
}

// The collapsed coordinator with the drag-sort switch on. Its bar, left to
// right: the control item at 500, the shown application at 540, the music
// player at 600; the hidden application, when revealed, at 400.
class Drag : public CollapsedCoordinatorFixture {
protected:
    // Logged when the grab names no application to read; the rows that expect no read expect
    // exactly this line.
    static constexpr const char* noAppLine =
        "log(info) "
        "⌘ドラッグを見ましたが、動かしたのはアプリのアイコンではないか、決められません（区画は変えません）";
    // Logged when the state, the plan or a temporary reveal changes between a drag and the arrival
    // of its read.
    static constexpr const char* changedDuringReadLine =
        "log(info) ⌘ドラッグのあと、読んでいる間に見え方が変わりました（区画は変えません）";

    // Set in the constructor because every coordinator these tests build, including the one
    // created directly, takes these timings.
    Drag() { timings.trustCheckInterval = std::nullopt; }

    // The order matters: the switch must be on before the collapse so the watch starts with it.
    // The reader's items are set afterwards so later reads see bar(), and the logs are cleared so
    // each test sees only its own calls.
    Coordinator& sorting() {
        // As the collapse sets it; the switch goes on before the coordinator starts.
        startProfile = makeProfile({{AppKey(shown), Section::shown}, {AppKey(hidden), Section::hidden}});
        build().setSwitch(core::FeatureSwitch::dragSort, true);
        Coordinator& c = collapsed();
        reader->items = bar();
        reader->log.clearCalls();
        drag->log.clearCalls();
        return c;
    }

    // Spans 500 to 528 by default, so its middle is at 514, the press point of a divider drag.
    static ItemSnapshot control(double x = 500) { return at(selfID, x, 0, "trv-control", 28); }
    // The shown item spans 540 to 564 with its middle at 552, so a drop at 552 lands on it right
    // of the control item, and a drop at 450 lands left of it.
    static std::vector<ItemSnapshot> bar() {
        return {control(), at(shown, 540, 0, "shown.icon"), at("com.apple.Music", 600)};
    }
    // The read limited to the grabbed application, the program and the menu-bar agent.
    static std::set<std::string> ownersOf(const std::string& app) { return {app, selfID, agent}; }

    // A Command-drag of the application's item, dropped at x.
    static MenuBarDragEvent dragOf(const std::string& app, double dropX) {
        // The press is always at x 552 whatever the application; only the drop point varies. The
        // true flag marks the press as on the bar; the grab table shows that with it false,
        // nothing is read.
        return MenuBarDragEvent{Hit::item(app, "icon"), Hit::none(), true, {552, 12}, {dropX, 12}};
    }
    static MenuBarDragEvent dragOfDivider(double dropX) {
        // Pressed on the control item's own middle, so the divider itself is what moves.
        return MenuBarDragEvent{Hit::item(selfID, "trv-control"), Hit::none(), true, {514, 12}, {dropX, 12}};
    }

    // The emit fails when no watch is running; running until idle lets the read and the decision
    // that follows it finish before the test checks.
    void dragged(const MenuBarDragEvent& event) {
        ASSERT_TRUE(drag->emit(event)) << "the watch is not running";
        executor.runUntilIdle();
    }
};

// Exactly one start or stop is expected for each change in whether sorting is possible, and no
// call at all while it stays possible.
TEST_F(Drag, TheWatchRunsOnlyWhileTheSwitchIsOnAndTheBarCanBeSorted) {
    Coordinator& c = sorting();
    EXPECT_TRUE(drag->isWatching());
    EXPECT_TRUE(Probe::isDragWatchRunning(c));

    // Between the sorting states the running watch is left alone.
    c.reveal(false);
    c.reveal(true);
    c.collapse();
    executor.runUntilIdle();
    EXPECT_THAT(drag->log.calls(), IsEmpty());

    // One state change, whether the watch should then run, and the exact watcher calls that change
    // should cause.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool watching;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {"a camera in use", [&] { capture->change({.camera = true, .microphone = false}); }, false, {"stop"}},
        {"the camera off", [&] { capture->change({}); }, true, {"start"}},
        {"paused", [&] { c.pause(); }, false, {"stop"}},
        {"starting",
         [&] {
             // With every read held, the resume stays in starting; the watch, already stopped by
             // the pause, gets no further call.
             reader->allReads.hold();
             c.resume();
         },
         false,
         {}},
        {"collapsed", [&] { givenCollapsed(); }, true, {"start"}},
        {"needsPermission", [&] { givenNeedsPermission(); }, false, {"stop"}},
        {"revealedAll", [&] { givenRevealed(true); }, true, {"start"}},
        {"the switch off", [&] { c.setSwitch(core::FeatureSwitch::dragSort, false); }, false, {"stop"}},
        {"the switch on", [&] { c.setSwitch(core::FeatureSwitch::dragSort, true); }, true, {"start"}},
    };
    // Each step begins from cleared calls, so the comparison covers only what that step caused.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        drag->log.clearCalls();
        step.act();
        executor.runUntilIdle();
        EXPECT_EQ(drag->isWatching(), step.watching);
        EXPECT_EQ(Probe::isDragWatchRunning(c), step.watching);
        EXPECT_EQ(drag->log.calls(), step.calls);
    }

    // Shutdown stops the running watch exactly once.
    drag->log.clearCalls();
    c.shutdown();
    EXPECT_EQ(drag->log.calls(), std::vector<std::string>{"stop"});
    EXPECT_FALSE(Probe::isDragWatchRunning(c));
}

TEST_F(Drag, WithoutAWatcherTheSwitchStartsNothing) {
    auto services = this->services();
    // The coordinator is still created without a watcher, and a later updateDragWatch call must
    // start nothing.
    services.dragWatcher = nullptr;
    coordinator = Coordinator::create(services, timings, clocks());
    ASSERT_NE(coordinator, nullptr);
    coordinator->setSwitch(core::FeatureSwitch::dragSort, true);
    Coordinator& c = collapsed();
    c.updateDragWatch();
    EXPECT_FALSE(Probe::isDragWatchRunning(c));
    EXPECT_THAT(drag->log.calls(), IsEmpty());
}

// What the drag picked up: the press's item, else the release's when the press
// was on the bar; the program's other items, Apple's items and owner-less ones
// are never grabbed.
TEST_F(Drag, TheGrabDecidesWhatIsReadOrDropsTheDragWithItsLine) {
    // Each row holds one drag event and the reader calls it should cause; an empty list means the
    // drag is dropped before any read.
    struct Row {
        const char* name;
        MenuBarDragEvent event;
        std::vector<std::string> reads;
    };
    // A grabbed application's read is limited to three owners: the program, the menu-bar agent and
    // the application itself.
    const std::string ownerRead =
        "readItems(app.trayvane.pellacor, com.apple.MenuBarAgent, com.example.shown)";
    const Row rows[] = {
        {"the press's item",
         {Hit::item(shown, "icon"), Hit::item(selfID, "trv-control"), true, {}, {560, 12}},
         {ownerRead}},
        {"from empty bar onto an item",
         {Hit::none(), Hit::item(shown, std::nullopt), true, {}, {560, 12}},
         {ownerRead}},
        {"from outside the bar onto an item",
         {Hit::none(), Hit::item(shown, "icon"), false, {}, {560, 12}},
         {}},
        {"the control item",
         {Hit::item(selfID, "trv-control"), Hit::none(), true, {}, {514, 12}},
         {"readItems"}},
        {"the program's stand-in item",
         {Hit::item(selfID, "trv-user-switcher"), Hit::none(), true, {}, {}},
         {}},
        {"an Apple item", {Hit::item("com.apple.Music", "music"), Hit::none(), true, {}, {}}, {}},
        {"Apple's, the press's item though the release is an application's",
         {Hit::item("com.apple.controlcenter", "clock"), Hit::item(shown, "icon"), true, {}, {}},
         {}},
        {"an item without owner", {Hit::item("", std::nullopt), Hit::none(), true, {}, {}}, {}},
        {"nothing at all", {Hit::none(), Hit::none(), true, {}, {}}, {}},
    };
    // All rows share one coordinator; each takes the events and clears the reader's log first, so
    // only that row's drag is compared.
    Coordinator& c = sorting();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        take();
        reader->log.clearCalls();
        const int generation = Probe::dragGeneration(c);
        dragged(row.event);
        EXPECT_EQ(reader->log.calls(), row.reads);
        if (row.reads.empty()) {
            EXPECT_THAT(take(), ElementsAre(noAppLine));
            // A drag dropped at the grab does not count as a new generation.
            EXPECT_EQ(Probe::dragGeneration(c), generation);
        } else {
            EXPECT_THAT(take(), Not(Contains(noAppLine)));
        }
    }
    // The reads that do happen see bar(), whose sections already agree with the profile, so
    // nothing changes.
    EXPECT_EQ(Probe::profile(c), startProfile);
}

TEST_F(Drag, AnItemDraggedLeftOfTheControlItemIsHiddenAndTheRestrictionFollows) {
    Coordinator& c = sorting();
    std::vector<core::EditOrigin> origins;
    // Records each edit's origin, so the test can show that a drag makes exactly one edit, marked
    // as the person's.
    alsoOnProfileEdit = [&](const core::ProfileEdit& edit) { origins.push_back(edit.origin()); };
    // The shown application's item now lies at 440 to 464, left of the control item at 500, and
    // the drop at 450 falls on it.
    reader->items = {at(shown, 440, 0, "shown.icon"), control(), at("com.apple.Music", 600)};
    dragged(dragOf(shown, 450));
    EXPECT_EQ(origins, std::vector{core::EditOrigin::person}) << "the person's move, not the engine's";
    alsoOnProfileEdit = nullptr;

    EXPECT_EQ(Probe::profile(c).section(AppKey(shown)), Section::hidden);
    const auto events = take();
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events[0], "log(info) ⌘ドラッグで区画を変えました（com.example.shown：shown→hidden）");
    EXPECT_EQ(events[1], "profile");
    // With the application hidden, the collapsed plan lets only the program and the music player
    // through.
    EXPECT_EQ(visibility->applied,
              std::vector<VisibilityPlan>{VisibilityPlan::allow({selfID, "com.apple.Music"})});
    // Once the sorting ends, no drag task is left behind.
    EXPECT_FALSE(Probe::dragTask(c));

    // Dragged back right of it, the application is shown again.
    take();
    reader->items = bar();
    dragged(dragOf(shown, 552));
    EXPECT_EQ(Probe::profile(c).section(AppKey(shown)), Section::shown);
    EXPECT_THAT(take(), Contains("log(info) ⌘ドラッグで区画を変えました（com.example.shown：hidden→shown）"));
    EXPECT_EQ(visibility->applied.back(), collapsedPlan());
}

// Dragging the divider re-sides every application the plan lets through; one the
// plan keeps off the bar is left as it is.
TEST_F(Drag, TheDividerReSidesEveryVisibleApplication) {
    const std::string other = "com.example.other";
    // The same drags run collapsed and revealed; only in the revealed pass does the plan let the
    // hidden application onto the bar.
    for (const bool revealed : {false, true}) {
        SCOPED_TRACE(revealed);
        // Resetting makes each pass start from a fresh coordinator built on the starting profile.
        coordinator.reset();
        Coordinator& c = sorting();
        // An always-hidden application that is running; no drag of the divider may move it.
        setSection(other, Section::alwaysHidden);
        apps->running.insert(other);
        if (revealed) {
            c.reveal(false);
            executor.runUntilIdle();
        }
        take();
        // The control item moved left of everything: every visible application now lies right of it.
        reader->items = {control(300), at(hidden, 400), at(other, 440), at(shown, 540),
                         at("com.apple.Music", 600)};
        dragged(dragOfDivider(314));
        // Collapsed, the hidden application is off the bar and keeps its section, and the shown
        // one already lies right, so the line says the sections already match.
        EXPECT_EQ(Probe::profile(c).section(AppKey(hidden)), revealed ? Section::shown : Section::hidden);
        EXPECT_EQ(Probe::profile(c).section(AppKey(other)), Section::alwaysHidden);
        EXPECT_THAT(take(),
                    Contains(revealed
                                 ? "log(info) ⌘ドラッグで区画を変えました（com.example.hidden：hidden→shown）"
                                 : "log(info) ⌘ドラッグのあと、区画はもう合っています"));

        // Everything left of it again: each one visible goes to hidden, the always-hidden one stays.
        c.reveal(true);
        executor.runUntilIdle();
        take();
        reader->items = {at(hidden, 300), at(other, 340), at(shown, 440), control(500),
                         at("com.apple.Music", 600)};
        // In the collapsed pass the hidden application was never moved, so only the shown one
        // changes; in the revealed pass the first drag made it shown, so both go back to hidden.
        dragged(dragOfDivider(514));
        EXPECT_THAT(
            take(),
            Contains(revealed ? "log(info) ⌘ドラッグで区画を変えました（com.example.hidden：shown→hidden,"
                                "com.example.shown：shown→hidden）"
                              : "log(info) ⌘ドラッグで区画を変えました（com.example.shown：shown→hidden）"));
        EXPECT_EQ(Probe::profile(c).section(AppKey(other)), Section::alwaysHidden);
    }
}

// Each reason the read cannot say where the item went ends the sorting with its
// own line and no change.
TEST_F(Drag, AReadThatCannotPlaceTheItemChangesNothing) {
    // Each row gives the read's result, the drop point and the one line that must be logged.
    struct Row {
        const char* name;
        Read read;
        double dropX;
        const char* line;
    };
    const Row rows[] = {
        {"the read failed", Read::timeout(), 552,
         "log(info) ⌘ドラッグのあと、位置を読めませんでした（区画は変えません）"},
        {"the read was refused", Read::unavailable(system::UnavailableReason::noAccessibilityPermission), 552,
         "log(info) ⌘ドラッグのあと、位置を読めませんでした（区画は変えません）"},
        {"no control item", Read::ok({at(shown, 540)}), 552,
         "log(info) ⌘ドラッグのあと、操作口の位置を読めませんでした（区画は変えません）"},
        {"the control item without a frame",
         Read::ok({ItemSnapshot(selfID, 100, "trv-control", std::nullopt, std::nullopt, 0, std::nullopt),
                   at(shown, 540)}),
         552, "log(info) ⌘ドラッグのあと、操作口の位置を読めませんでした（区画は変えません）"},
        {"the application's item gone", Read::ok({control()}), 552,
         "log(info) ⌘ドラッグのあと、動かしたアイコンの位置を読めませんでした（区画は変えません）"},
        {"its items on both sides", Read::ok({at(shown, 440, 0), control(), at(shown, 540, 1)}), 450,
         "log(info) ⌘ドラッグのあと、同じアプリのアイコンが操作口の両側にあります（区画は変えません）"},
        {"folded behind the chevron",
         Read::ok({control(), at(shown, 510), at(agent, 540, 1, std::nullopt, 16)}), 520,
         "log(info) ⌘ドラッグのあと、アイコンが「≪」の後ろに畳まれているようです（区画は変えません）"},
        {"not where it was dropped", Read::ok(bar()), 123.9,
         "log(info) "
         "⌘ドラッグのあと、動かしたアイコンが置いた所（x=123）の近くにありません（区画は変えません）"},
        {"already on its side", Read::ok(bar()), 552, "log(info) ⌘ドラッグのあと、区画はもう合っています"},
    };
    Coordinator& c = sorting();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        take();
        // Cleared per row so that the empty check covers only this row's drag.
        visibility->applied.clear();
        // The read limited to the shown application's owners answers at once with the row's
        // result.
        reader->ownerReads(ownersOf(shown)).immediate(row.read);
        dragged(dragOf(shown, row.dropX));
        EXPECT_THAT(take(), ElementsAre(row.line));
        EXPECT_EQ(Probe::profile(c), startProfile);
        EXPECT_THAT(visibility->applied, IsEmpty());
    }
}

// Two drags in a row each start a read; only the one belonging to the latest generation may change
// anything.
TEST_F(Drag, OnlyTheLatestOfTwoQuickDragsIsActedOn) {
    Coordinator& c = sorting();
    auto& reads = reader->ownerReads(ownersOf(shown));
    // Holding twice keeps both reads waiting, so their answers can be released in turn.
    reads.hold();
    reads.hold();
    dragged(dragOf(shown, 450));
    dragged(dragOf(shown, 552));
    EXPECT_EQ(reads.waitingCount(), 2U);
    EXPECT_EQ(Probe::dragGeneration(c), 2);

    // The first read says the item went left; it arrives late and is dropped.
    reads.release(Read::ok({at(shown, 440), control()}));
    executor.runUntilIdle();
    // The stale read's answer is dropped without a line, though it would have hidden the
    // application.
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(Probe::profile(c).section(AppKey(shown)), Section::shown);

    reads.release(Read::ok(bar()));
    executor.runUntilIdle();
    EXPECT_THAT(take(), ElementsAre("log(info) ⌘ドラッグのあと、区画はもう合っています"));
    // The drag task ends once the latest read has been decided.
    EXPECT_FALSE(Probe::dragTask(c));
}

// A press's reveal or lift shows the bar as the user did not arrange it: a drag
// seen then is dropped with the state, even though the state itself allows sorting.
TEST_F(Drag, ADragSeenWhileSortingIsNotPossibleIsDroppedWithTheState) {
    struct Row {
        const char* name;
        std::function<void(Coordinator&)> meanwhile;
        const char* line;
    };
    const Row rows[] = {
        {"a temporary reveal", [this](Coordinator&) { revealForPress(hidden); },
         "log(info) ⌘ドラッグを見ましたが、いまは区画を変えません（状態 collapsed）"},
        {"a temporary lift", [this](Coordinator&) { liftForPress(); },
         "log(info) ⌘ドラッグを見ましたが、いまは区画を変えません（状態 collapsed）"},
        {"paused, the event already on its way", [](Coordinator& c) { c.pause(); },
         "log(info) ⌘ドラッグを見ましたが、いまは区画を変えません（状態 paused）"},
        {"a camera in use", [this](Coordinator&) { capture->change({.camera = true, .microphone = false}); },
         "log(info) ⌘ドラッグを見ましたが、いまは区画を変えません（状態 privacyOverride）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        coordinator.reset();
        // Clears the camera use a previous row left on, before the fresh coordinator is built.
        capture->use = {};
        Coordinator& c = sorting();
        // The handler is taken while the watch runs, since the pause and the camera row stop the
        // watch and emitting through it would then fail.
        const auto handler = drag->watch.handler();
        row.meanwhile(c);
        executor.runUntilIdle();
        take();
        reader->log.clearCalls();
        handler(dragOf(shown, 450));
        executor.runUntilIdle();
        EXPECT_THAT(take(), ElementsAre(row.line));
        EXPECT_THAT(reader->log.calls(), IsEmpty());
        // A drag seen in such a state neither reads nor counts as a generation.
        EXPECT_EQ(Probe::dragGeneration(c), 0);
    }
}

TEST_F(Drag, WhatChangesDuringTheReadDecidesWhetherItCounts) {
    struct Row {
        const char* name;
        std::function<void(Coordinator&)> meanwhile;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"the plan changed", [](Coordinator& c) { c.reveal(false); }, {changedDuringReadLine}},
        {"a temporary reveal began",
         [this](Coordinator&) { revealForPress(hidden); },
         {changedDuringReadLine}},
        {"the state left sorting", [this](Coordinator&) { givenNeedsPermission(); }, {changedDuringReadLine}},
        {"the switch went off",
         [](Coordinator& c) { c.setSwitch(core::FeatureSwitch::dragSort, false); },
         {}},
        {"shut down", [](Coordinator& c) { c.shutdown(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        coordinator.reset();
        Coordinator& c = sorting();
        // Holding the read keeps the drag pending while the row's change happens.
        reader->ownerReads(ownersOf(shown)).hold();
        dragged(dragOf(shown, 450));
        row.meanwhile(c);
        executor.runUntilIdle();
        take();
        // The released answer puts the item left of the control item, which would hide it if the
        // read still counted.
        reader->ownerReads(ownersOf(shown)).release(Read::ok({at(shown, 440), control()}));
        executor.runUntilIdle();
        std::vector<std::string> lines;
        // Only drag lines are compared, since other events may follow the released read.
        for (const auto& event : take()) {
            if (event.find("⌘ドラッグ") != std::string::npos) {
                lines.push_back(event);
            }
        }
        // A plan or state change gets its own line, while turning the switch off or shutting down
        // ends the drag silently.
        EXPECT_EQ(lines, row.lines);
        // In every row the late answer is ignored and the application stays shown.
        EXPECT_EQ(Probe::profile(c).section(AppKey(shown)), Section::shown);
    }
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
