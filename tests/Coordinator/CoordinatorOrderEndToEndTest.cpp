// The coordinator's order writing over the real layout-table service and the
// simulated desktop: a reorder rearranges the simulated bar.

#include "Concurrency/SerialQueue.h"
#include "MenuBarCore/Planning/OrderPlanner.h"
#include "MenuBarSystem/Reordering/ItemReorderer.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Support/CoordinatorFixture.h"
#include "Support/Eventually.h"
#include "Support/HookedPreferencesDomain.h"
#include "Support/LayoutHome.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using coordinator::OrderOutcome;
using core::AppKey;
using core::Section;
using platform::MenuBarLayoutFile;
using platform::PropertyListValue;

// Holds the desktop's next read of the layout table once armed, as a file
// system that hangs does, until the test lets it go.
class HangingTableRead {
public:
    ~HangingTableRead() { letGo(); }

    void arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    // The armed read has begun and hangs.
    bool isHanging() {
        std::lock_guard lock(mutex_);
        return hanging_;
    }
    void letGo() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    // The domain's hook before each read.
    void beforeRead(const std::string& key) {
        std::unique_lock lock(mutex_);
        if (armed_ && key == "TrailingItemPreferredPositions") {
            armed_ = false;
            hanging_ = true;
            wake_.wait(lock, [this] { return released_; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool hanging_ = false;
    bool released_ = false;
};

class OrderEndToEnd : public CoordinatorFixture {
protected:
    static std::string keyOf(const std::string& bundleID) {
        return MenuBarLayoutFile::key(bundleID, "Item-0");
    }

    LayoutHome home;
};

TEST_F(OrderEndToEnd, AReorderLeavesTheSimulatedBarInTheProfilesOrder) {
    const char* fern = "com.example.fernlight";
    const char* cobalt = "com.example.cobaltide";
    const char* bramble = "com.example.brambleclip";
    const char* vellum = "com.example.vellumpad";
    // Left to right: vellum (hidden), the control item, then the shown ones in the wrong order.
    home.storeTable({
        {keyOf(vellum), PropertyListValue::real(30)},
        {keyOf(selfID), PropertyListValue::real(20)},
        {keyOf(bramble), PropertyListValue::real(12)},
        {keyOf(cobalt), PropertyListValue::real(10)},
        {keyOf(fern), PropertyListValue::real(5)},
    });
    startProfile = makeProfile({{AppKey(fern), Section::shown},
                                {AppKey(cobalt), Section::shown},
                                {AppKey(bramble), Section::shown},
                                {AppKey(vellum), Section::hidden}});
    const std::vector<AppKey> wanted{AppKey(vellum), AppKey(fern), AppKey(cobalt), AppKey(bramble)};
    startProfile.order = wanted;
    apps->running = {fern, cobalt, bramble, vellum};

    auto services = this->services();
    services.reorderer = std::make_shared<system::ItemReorderer>(
        std::make_shared<concurrency::SerialQueue>(system::ItemReorderer::queueLabel()), home.preferences,
        home.fileManager);
    coordinator = Coordinator::create(services, timings, clocks());
    ASSERT_NE(coordinator, nullptr);
    Coordinator& c = start();
    givenCollapsed();
    ASSERT_TRUE(executor.runUntil([&] { return !Probe::orderWriting(c).placementTask().handle(); }));

    auto handle = concurrency::spawn(executor, c.applyOrder(true));
    ASSERT_TRUE(executor.runUntil([&] { return handle.isFinished(); }));
    ASSERT_TRUE(handle.result().has_value());
    EXPECT_EQ(handle.result()->kind(), OrderOutcome::Kind::written);

    home.desktop->reloadLayoutTable();
    const auto table = home.desktop->layoutTable();
    EXPECT_EQ(core::OrderPlanner::currentOrder(table, selfID), wanted);
    // The hidden application stays left of the control item, the shown ones right of it.
    EXPECT_GT(table.at(keyOf(vellum)), table.at(keyOf(selfID)));
    EXPECT_LT(table.at(keyOf(fern)), table.at(keyOf(selfID)));
    EXPECT_EQ(Probe::profile(c).order, wanted);
}

// A request whose read of the table never answers is given up at its limit,
// and lets go of all it held then (nothing of it keeps the service any
// more); the next request's read does not wait behind the one that hangs,
// and writes the order.
TEST_F(OrderEndToEnd, ARequestGivenUpLetsGoOfItsReadAndTheNextOneIsAnswered) {
    const char* fern = "com.example.fernlight";
    const char* cobalt = "com.example.cobaltide";
    home.storeTable({
        {keyOf(selfID), PropertyListValue::real(20)},
        {keyOf(cobalt), PropertyListValue::real(12)},
        {keyOf(fern), PropertyListValue::real(5)},
    });
    startProfile = makeProfile({{AppKey(fern), Section::shown}, {AppKey(cobalt), Section::shown}});
    const std::vector<AppKey> wanted{AppKey(fern), AppKey(cobalt)};
    startProfile.order = wanted;
    apps->running = {fern, cobalt};

    const auto queue = std::make_shared<concurrency::SerialQueue>(system::ItemReorderer::queueLabel());
    const auto hanging = std::make_shared<HangingTableRead>();
    // However the test ends, the read that hangs ends before the queue goes.
    const std::shared_ptr<void> letGoAtEnd(nullptr, [hanging](void*) { hanging->letGo(); });
    const auto preferences = std::make_shared<HookedPreferencesDomain>(home.preferences);
    preferences->beforeCopy = [hanging](const std::string& key) { hanging->beforeRead(key); };
    auto services = this->services();
    services.reorderer = std::make_shared<system::ItemReorderer>(queue, preferences, home.fileManager);
    const std::weak_ptr<system::ItemReordering> service = services.reorderer;
    coordinator = Coordinator::create(services, timings, clocks());
    services = {};
    ASSERT_NE(coordinator, nullptr);
    Coordinator& c = start();
    givenCollapsed();
    ASSERT_TRUE(executor.runUntil([&] { return !Probe::orderWriting(c).placementTask().handle(); }));
    const long holders = service.use_count();

    hanging->arm();
    auto first = concurrency::spawn(executor, c.applyOrder(true));
    executor.runUntilIdle();
    ASSERT_TRUE(eventually([&] { return hanging->isHanging(); }));
    executor.advanceBy(timings.orderLimit);
    ASSERT_TRUE(executor.runUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(first.result(), OrderOutcome::failed());
    EXPECT_TRUE(executor.runUntil([&] { return service.use_count() == holders; }))
        << "the given-up request still holds the service (" << service.use_count() << " holders)";

    auto second = concurrency::spawn(executor, c.applyOrder(true));
    ASSERT_TRUE(executor.runUntil([&] { return second.isFinished(); }))
        << "the next read waits behind the one that hangs";
    ASSERT_TRUE(second.result());
    EXPECT_EQ(second.result()->kind(), OrderOutcome::Kind::written);
    home.desktop->reloadLayoutTable();
    EXPECT_EQ(core::OrderPlanner::currentOrder(home.desktop->layoutTable(), selfID), wanted);

    // The read that hung ends once its file answers, and its thread with it.
    hanging->letGo();
    EXPECT_TRUE(eventually([&] { return queue->leftBehind() == 0; }));
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
