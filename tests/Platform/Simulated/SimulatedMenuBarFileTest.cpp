#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Support/DesktopBuilders.h"
#include "Support/Eventually.h"
#include "Support/PlistlibFile.h"
#include "Support/SlowFile.h"
#include "Support/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace pellacor::platform;
using pellacor::testing::application;
using pellacor::testing::eventually;
using pellacor::testing::statusItem;
using namespace std::chrono_literals;
using Dictionary = PropertyListValue::Dictionary;

namespace {

// The menu bar's work on its own preference file. Two applications on a
// 1000-point screen (a1 960-1000, b1 930-960, b2 900-930 in the order `keyed`
// gives them), a home folder, and a virtual clock on the desktop.
struct SimulatedMenuBarFileTest : ::testing::Test {
    pellacor::testing::TempDir home;
    std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(0);
    std::unique_ptr<SimulatedPlatform> platform = makePlatform();

    // A new desktop over the same home folder, its clock at 0.
    std::unique_ptr<SimulatedPlatform> makePlatform() {
        Scenario s;
        s.screens = {SimulatedScreen{core::Rect(0, 0, 1000, 800)}};
        s.applications = {application("com.example.a", 11, {statusItem("a1", 40)}),
                          application("com.example.b", 12, {statusItem("b1", 30), statusItem("b2", 30)})};
        s.home.folder = home.path();
        auto made = std::make_unique<SimulatedPlatform>(s);
        *clock = 0;
        made->desktop()->setClock([c = clock] { return std::chrono::nanoseconds(c->load()); });
        return made;
    }
    SimulatedDesktop& desktop() const { return *platform->desktop(); }
    const std::filesystem::path file = MenuBarLayoutFile::location(home.path());
    const MenuBarLayoutFile::Positions keyed{{"status:com.example.a::Item-0", 1},
                                             {"status:com.example.b::Item-0", 2},
                                             {"status:com.example.b::Item-1", 3}};

    void advance(std::chrono::nanoseconds time) { *clock += time.count(); }
    std::vector<std::string> order() const {
        return pellacor::testing::identifiers(platform->desktop()->menuBarItems());
    }
    // An application launched now, whose one item (n1, 20 points) stands
    // leftmost without a key.
    bool launchNew() {
        return desktop().addApplication(application("com.example.new", 13, {statusItem("n1", 20)}));
    }
    // The time after which the bar records an item shown now.
    void letRecordFallDue() { advance(SimulatedDesktop::recordDelay); }
};

const Dictionary& tableOf(const Dictionary& contents) {
    return *contents.at(std::string(MenuBarLayoutFile::positionsKey)).dictionaryValue();
}

} // namespace

// Another program wrote the bar's file with Python's plistlib: positions as
// integers and reals, and beside them in the table a boolean, a text, a
// dictionary, reals that are not finite and the largest 64-bit integer, and
// settings of its own beside the table. Whatever the bar stores keeps every
// entry it does not move exactly as it came: the bar once rewrote its whole
// table from the positions alone, losing all but the positions and turning
// integers into reals (2^63 - 1 into 2^63).
TEST_F(SimulatedMenuBarFileTest, StoringTheTableKeepsEveryEntryItDoesNotMoveAsItCame) {
    struct Case {
        const char* what;
        std::function<void()> store;
        std::vector<std::string>
            keptExactly;                // entries of the table, besides those that do not hold a position
        std::vector<std::string> order; // the bar afterwards, left to right
    };
    const std::vector<std::string> notPositions{"flag", "note", "nested", "nan", "inf", "-inf"};
    const std::vector<Case> cases{
        {"recording a newly shown item",
         [this] {
             letRecordFallDue();
             desktop().passTime();
         },
         {"status:com.example.a::Item-0", "status:com.example.b::Item-0", "status:com.example.b::Item-1",
          "status:com.example.gone::Item-0"},
         {"n1", "b2", "b1", "a1"}},
        {"a Command-drag",
         [this] {
             ASSERT_TRUE(desktop().commandDragItem({980, 10}, {890, 10}));
         },
         {},
         {"n1", "a1", "b2", "b1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform = makePlatform();
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(pellacor::testing::writeWithPlistlib(file, R"({
            "TrailingItemPreferredPositions": {
                "status:com.example.a::Item-0": 1,
                "status:com.example.b::Item-0": 2.5,
                "status:com.example.b::Item-1": 3.5,
                "status:com.example.gone::Item-0": 9223372036854775807,
                "flag": True, "note": "text", "nested": {"x": 1, "y": [1, 2.5]},
                "nan": float("nan"), "inf": float("inf"), "-inf": float("-inf"),
            },
            "OtherSetting": "kept", "OtherDate": datetime.datetime(2020, 1, 2, 3, 4, 5), "OtherCount": 7,
        })"))
            << "python3 with plistlib is needed";
        const auto before = PropertyListFile::read(file);
        ASSERT_EQ(before.status, PropertyListFile::ReadResult::Status::ok);
        ASSERT_EQ(tableOf(before.dictionary).size(), 10U);
        desktop().reloadLayoutTable();
        ASSERT_TRUE(launchNew());

        c.store();

        const auto after = PropertyListFile::read(file);
        ASSERT_EQ(after.status, PropertyListFile::ReadResult::Status::ok);
        for (const auto& [key, value] : before.dictionary) {
            if (key != MenuBarLayoutFile::positionsKey) {
                EXPECT_EQ(after.dictionary.at(key), value) << key;
            }
        }
        const auto& table = tableOf(after.dictionary);
        std::vector<std::string> kept = notPositions;
        kept.insert(kept.end(), c.keptExactly.begin(), c.keptExactly.end());
        for (const auto& key : kept) {
            ASSERT_TRUE(table.contains(key)) << key;
            EXPECT_EQ(table.at(key), tableOf(before.dictionary).at(key)) << key;
        }
        EXPECT_TRUE(table.contains("status:com.example.new::Item-0"));
        EXPECT_EQ(desktop().layoutTable(), MenuBarLayoutFile::positions(after.dictionary));
        EXPECT_EQ(order(), c.order);
    }
}

// The program's thread has just written the table and reads it back, and
// the file answers slowly: the desktop's time, its bar and another reading
// of the file (the program's next write) go on meanwhile. The bar once held
// one lock across every reading, so the main thread, driving the desktop's
// time, waited for the slow file. The older reading, ending last, does not
// replace the newer one.
TEST_F(SimulatedMenuBarFileTest, AReadingOfTheBarsFileThatAnswersSlowlyHoldsUpNothingElse) {
    ASSERT_TRUE(MenuBarLayoutFile::write(file, keyed));
    pellacor::testing::SlowFile slow(file, 1);
    desktop().setReadFile(slow.wrap(&PropertyListFile::read));
    const MenuBarLayoutFile::Positions newer{{"status:com.example.a::Item-0", 3},
                                             {"status:com.example.b::Item-0", 2},
                                             {"status:com.example.b::Item-1", 1}};

    std::thread reading([this] { desktop().reloadLayoutTable(); });
    const bool held = slow.waitUntilHolding(1);
    bool rewritten = false;
    std::vector<std::string> orderMeanwhile;
    const bool prompt = pellacor::testing::finishesWithin(
        10s,
        [&] {
            rewritten = MenuBarLayoutFile::write(file, newer);
            desktop().reloadLayoutTable();
            advance(1s);
            desktop().passTime();
            orderMeanwhile = order();
        },
        [&] { slow.release(); });
    reading.join();

    EXPECT_TRUE(held);
    EXPECT_TRUE(rewritten);
    EXPECT_TRUE(prompt) << "another reading and the desktop's time waited for the slow one";
    EXPECT_EQ(orderMeanwhile, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(desktop().layoutTable(), newer) << "the older reading, ended last, replaced the newer one";
    EXPECT_EQ(order(), (std::vector<std::string>{"a1", "b1", "b2"}));
}

// Working apart, as in the program, the bar records a newly shown item and
// stores a Command-drag on its own thread: while its file answers slowly,
// the desktop's time and the drag return at once, and both land, in the
// order they were made, once the file answers.
TEST_F(SimulatedMenuBarFileTest, WorkingApartTheBarStoresItsTableOnItsOwnThread) {
    ASSERT_TRUE(MenuBarLayoutFile::write(file, keyed));
    desktop().reloadLayoutTable();
    desktop().workApart();
    pellacor::testing::SlowFile slow(file);
    desktop().setReadFile(slow.wrap(&PropertyListFile::read));
    ASSERT_TRUE(launchNew());
    letRecordFallDue();

    bool dragTaken = false;
    bool recordHeld = false;
    MenuBarLayoutFile::Positions tableMeanwhile;
    const bool prompt = pellacor::testing::finishesWithin(
        10s,
        [&] {
            desktop().passTime();
            dragTaken = desktop().commandDragItem({980, 10}, {890, 10});
            recordHeld = slow.waitUntilHolding(1);
            tableMeanwhile = desktop().layoutTable();
        },
        [&] { slow.release(); });

    EXPECT_TRUE(prompt) << "the desktop's time or the drag waited for the bar's file";
    EXPECT_TRUE(dragTaken);
    EXPECT_TRUE(recordHeld) << "the bar's thread reads its file";
    EXPECT_EQ(tableMeanwhile, keyed);
    EXPECT_TRUE(eventually([this] {
        return order() == std::vector<std::string>{"n1", "a1", "b2", "b1"};
    })) << ::testing::PrintToString(order());
    EXPECT_EQ(MenuBarLayoutFile::read(file), desktop().layoutTable());
    EXPECT_TRUE(desktop().layoutTable().contains("status:com.example.new::Item-0"));
    // The bar's thread ends with its desktop, before the slow file goes.
    platform.reset();
}

} // namespace PELLACOR_TEST_FILE
