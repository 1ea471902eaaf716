#include "Trayvane/Coordinator/BarReading.h"

#include "Concurrency/ManualExecutor.h"
#include "Support/FakeItemReader.h"
#include "Support/PartReads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using namespace std::chrono_literals;
using concurrency::Duration;
using coordinator::BarReading;
using coordinator::PartReads;
using core::AppKey;
using core::ItemSnapshot;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

ItemSnapshot item(const std::string& owner, int index = 0) {
    return ItemSnapshot(owner, 100, std::nullopt, std::nullopt, std::nullopt, index, std::nullopt);
}

// Takes the answers in as the coordinator does (the owners noted, the read
// kept, a quick find dated), and notes what it was handed.
class KeepingAbsorber final : public BarReading::Absorber {
public:
    struct FullRead {
        std::optional<BarReading::Generation> mark;
        int startedAt;
    };

    std::optional<BarReading::Generation> readMark() const override { return mark; }
    void absorbFullRead(const BarReading::Result& result, std::optional<BarReading::Generation> given,
                        int startedAt) override {
        fullReads.push_back({given, startedAt});
        if (auto read = result.value()) {
            keep(reading->withLaterFinds(std::move(*read), startedAt));
        }
    }
    void absorbQuickFind(const std::string& bundleID, std::vector<ItemSnapshot> merged) override {
        finds.push_back(bundleID);
        keep(std::move(merged));
        reading->noteQuickFind(bundleID);
    }

    BarReading* reading = nullptr;
    std::optional<BarReading::Generation> mark;
    std::vector<FullRead> fullReads;
    std::vector<std::string> finds;

private:
    void keep(std::vector<ItemSnapshot> read) {
        reading->noteOwners(read);
        reading->keep(std::move(read));
    }
};

class BarReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        absorber->reading = reading.get();
        reading->setAbsorber(absorber);
    }

    // When the full reads were made, counted from the start of the test.
    std::vector<Duration> fullReadTimes() const {
        std::vector<Duration> times;
        for (const Duration at : reader->timesOf("readItems")) {
            times.push_back(at - start.time_since_epoch());
        }
        return times;
    }

    concurrency::ManualExecutor executor;
    const concurrency::Instant start = executor.now();
    std::shared_ptr<FakeItemReader> reader = std::make_shared<FakeItemReader>(executor);
    std::shared_ptr<BarReading> reading = BarReading::create(
        executor, reader, {.rereadDelays = {1s, 2s}, .quickReadDelays = {300ms, 400ms, 500ms}},
        concurrency::defaultSleep());
    std::shared_ptr<KeepingAbsorber> absorber = std::make_shared<KeepingAbsorber>();
};

// What the panels list rests on: an owner missing from a later read keeps the
// items last read of it, and the order owners were first seen in never moves.
TEST_F(BarReadingTest, TheModelRemembersEachOwnersItemsAndWhenItWasFirstSeen) {
    EXPECT_TRUE(reading->noteOwners({item("com.example.b"), item("com.example.a")}));
    EXPECT_TRUE(reading->keep({item("com.example.b"), item("com.example.a"), item("com.example.a", 1)}));
    EXPECT_EQ(reading->generation(), 1);
    EXPECT_FALSE(reading->noteOwners({item("com.example.a")})) << "seen before";
    EXPECT_TRUE(reading->keep({item("com.example.a")}));
    EXPECT_FALSE(reading->keep({item("com.example.a")})) << "the same items";
    EXPECT_EQ(reading->generation(), 2);
    EXPECT_TRUE(reading->keep({item("com.example.c"), item("com.example.a")}));

    EXPECT_THAT(reading->items(), ElementsAre(item("com.example.c"), item("com.example.a")));
    EXPECT_THAT(reading->rememberedItems().at(AppKey("com.example.b")), ElementsAre(item("com.example.b")));
    EXPECT_THAT(reading->rememberedItems().at(AppKey("com.example.a")), ElementsAre(item("com.example.a")))
        << "the latest read of an owner replaces the older one";
    EXPECT_EQ(reading->firstSeenRank(),
              (std::map<AppKey, int>{
                  {AppKey("com.example.b"), 0}, {AppKey("com.example.a"), 1}, {AppKey("com.example.c"), 2}}));
    EXPECT_EQ(reading->knownOwners(), (std::set<AppKey>{AppKey("com.example.a"), AppKey("com.example.b")}))
        << "only what was noted";
}

// A full read that began before a quick read found an owner, and lacks it,
// keeps what the quick read found; one that began after it does not.
TEST_F(BarReadingTest, AFullReadKeepsOnlyTheQuickFindsMadeAfterItBegan) {
    reading->keep({item("com.example.a")});
    reading->quickRead("com.example.new");
    reader->items = {item("com.example.a"), item("com.example.new")};
    executor.advanceBy(300ms);
    EXPECT_THAT(absorber->finds, ElementsAre("com.example.new"));
    EXPECT_EQ(PartReads::quickFound(*reading).at("com.example.new"), 2);

    const std::vector<ItemSnapshot> lacking{item("com.example.a")};
    EXPECT_THAT(reading->withLaterFinds(lacking, 1),
                ElementsAre(item("com.example.a"), item("com.example.new")));
    EXPECT_THAT(reading->withLaterFinds(lacking, 2), ElementsAre(item("com.example.a")));
    EXPECT_THAT(reading->withLaterFinds({item("com.example.new"), item("com.example.a")}, 1),
                ElementsAre(item("com.example.new"), item("com.example.a")))
        << "an owner the read has keeps what the read found";
}

TEST_F(BarReadingTest, AQuickReadReadsItsOwnerUntilItsItemsShowUpAndPutsThemInPlaceOfTheOldOnes) {
    reading->keep({item("com.example.a"), item("com.example.new", 3)});
    reader->ownerReads("com.example.new").immediate(BarReading::Result::ok({}));
    reader->ownerReads("com.example.new").immediate(BarReading::Result::ok({item("com.example.new")}));
    reading->quickRead("com.example.new");
    reading->quickRead("com.example.new"); // one at a time for an owner
    executor.advanceBy(300ms);
    EXPECT_THAT(absorber->finds, IsEmpty()) << "nothing yet: the next delay";
    executor.advanceBy(400ms);
    EXPECT_THAT(absorber->finds, ElementsAre("com.example.new"));
    EXPECT_THAT(reading->items(), ElementsAre(item("com.example.a"), item("com.example.new")));
    EXPECT_THAT(PartReads::quickReads(*reading), IsEmpty());
    executor.advanceBy(1min);
    EXPECT_EQ(reader->log.count("readItems(com.example.new)"), 2U);
}

TEST_F(BarReadingTest, AtMostFourOwnersAreQuickReadAtOnce) {
    for (const char* owner :
         {"com.example.1", "com.example.2", "com.example.3", "com.example.4", "com.example.5"}) {
        reading->quickRead(owner);
    }
    EXPECT_EQ(PartReads::quickReads(*reading),
              (std::set<std::string>{"com.example.1", "com.example.2", "com.example.3", "com.example.4"}));
}

// A request during a cycle buys exactly one more whole cycle; each read is
// handed in with the mark and the items' generation as they were when it began.
TEST_F(BarReadingTest, RereadsRunWholeCyclesAndARequestDuringOneBuysOneMore) {
    absorber->mark = 7;
    reader->items = {item("com.example.a")};
    reading->reread();
    executor.advanceBy(500ms);
    reading->reread();
    reading->reread();
    executor.advanceBy(1min);
    EXPECT_EQ(fullReadTimes(), (std::vector<Duration>{1s, 3s, 4s, 6s}));
    ASSERT_EQ(absorber->fullReads.size(), 4U);
    EXPECT_EQ(absorber->fullReads[0].mark, std::optional<BarReading::Generation>(7));
    EXPECT_EQ(absorber->fullReads[0].startedAt, 0);
    EXPECT_EQ(absorber->fullReads[1].startedAt, 1) << "the first read changed the items";
    EXPECT_EQ(PartReads::rereadRequests(*reading), 3);
    EXPECT_FALSE(PartReads::rereadTask(*reading));

    reading->reread(); // after the cycles ended: a new one
    executor.advanceBy(1min);
    EXPECT_EQ(fullReadTimes().size(), 6U);
}

TEST_F(BarReadingTest, ARefreshIsDroppedWhileOneIsInFlight) {
    reader->allReads.hold();
    reading->refresh(std::nullopt);
    reading->refresh(std::nullopt);
    executor.runUntilIdle();
    EXPECT_EQ(reader->log.count("readItems"), 1U);
    reader->allReads.release(BarReading::Result::ok({item("com.example.a")}));
    executor.runUntilIdle();
    EXPECT_THAT(reading->items(), ElementsAre(item("com.example.a")));
    EXPECT_FALSE(PartReads::refreshTask(*reading)) << "over: the next one reads again";
    reading->refresh(std::nullopt);
    executor.runUntilIdle();
    EXPECT_EQ(reader->log.count("readItems"), 2U);
}

// Once stopped, a read in flight takes nothing in and no new read begins.
TEST_F(BarReadingTest, AfterStopNothingIsReadOrTakenIn) {
    reader->allReads.hold();
    reading->refresh(std::nullopt);
    reading->reread();
    reading->quickRead("com.example.new");
    executor.runUntilIdle();
    reading->stop();
    reader->allReads.release(BarReading::Result::ok({item("com.example.a")}));
    reading->refresh(std::nullopt);
    executor.advanceBy(1min);
    EXPECT_EQ(reader->log.count("readItems"), 1U);
    EXPECT_EQ(reader->log.count("readItems(com.example.new)"), 0U);
    EXPECT_THAT(absorber->fullReads, IsEmpty());
    EXPECT_THAT(reading->items(), IsEmpty());
    EXPECT_THAT(PartReads::quickReads(*reading), IsEmpty());
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
