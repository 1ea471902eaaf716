/*
 * Exercises the simulated restriction service only through the runtime loader, as a real client
 * would: FrameworkClient allocates and initialises a configuration, creates an assertion, sends it
 * the activation message with a completion block and later invalidates it. The fixture builds a
 * platform from three applications with one standard item each plus one system item, and owners()
 * reads back which standard items the bar still shows. Immediate and delayed completions arrive on
 * another thread and are awaited with waitForDeliveries. Held ones stay queued until
 * releasePendingCompletions, after which the tests read the tally without waiting.
 */
#include "Platform/Simulated/SimulatedPlatform.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace PELLACOR_TEST_FILE {

using namespace std::chrono_literals;
using namespace pellacor::platform;

namespace {

using Mode = SimulatedRestrictionService::CompletionMode;

// Speaks to the simulated framework through the runtime the way a client must:
// configuration alloc/init, assertion instance, activation with a block, "invalidate".
class FrameworkClient {
public:
    // Opens the framework with immediate binding before looking up the configuration and assertion
    // classes, and caches both so each activate call only resolves methods.
    explicit FrameworkClient(RuntimeLoader& loader) : loader_(loader) {
        loader_.openLibrary(std::string(SimulatedRestrictionService::frameworkPath),
                            RuntimeLoader::BindingMode::now);
        configClass_ = loader_.lookUpClass(std::string(SimulatedRestrictionService::configurationClassName));
        assertionClass_ = loader_.lookUpClass(std::string(SimulatedRestrictionService::assertionClassName));
    }

    // Follows class alloc, instance init with allowed system items and bundle identifiers, then a
    // fresh assertion sent the activation selector with configuration and block. If alloc yields
    // no object, init is skipped and the empty reference still goes to activation. The returned
    // assertion is the caller's reference; resetting it while active ends the assertion.
    RuntimeObjectRef activate(std::vector<std::string> bundles, CompletionBlock block) {
        const std::string initSel = "initWithAllowedSystemItems:allowedBundleIdentifiers:";
        const std::string activateSel = "activateWithConfiguration:completionHandler:";
        auto config = loader_.classMethod(configClass_, "alloc")->implementation(configClass_, "alloc", {});
        if (config) {
            config = loader_.instanceMethod(configClass_, initSel)
                         ->implementation(config, initSel,
                                          {std::vector<std::int64_t>{0, 1, 2, 3}, std::move(bundles)});
        }
        auto assertion = loader_.createInstance(assertionClass_);
        loader_.instanceMethod(assertionClass_, activateSel)
            ->implementation(assertion, activateSel, {config, block});
        return assertion;
    }

    // Resolves invalidate on the assertion object rather than the cached class; invalidating one
    // assertion twice is allowed and counted.
    void invalidate(const RuntimeObjectRef& assertion) {
        loader_.methodImplementation(assertion, "invalidate")(assertion, "invalidate", {});
    }

private:
    RuntimeLoader& loader_;
    RuntimeObjectRef configClass_;
    RuntimeObjectRef assertionClass_;
};

// Counts completions and remembers the thread and the first word of the last one.
struct Completions {
    // Atomic so the test thread can read the tally while delivery threads write it; thread is only
    // written under mutex.
    std::atomic<int> count{0};
    std::atomic<std::uint64_t> lastError{0};
    std::thread::id thread;
    std::mutex mutex;
    // Every block captures this, so all activations fed from one Completions share its tally.
    // Thread and error are stored before the count is raised, so a reader seeing the new count
    // also sees them.
    CompletionBlock block() {
        return [this](std::uint64_t error, std::uint64_t) {
            {
                std::lock_guard lock(mutex);
                thread = std::this_thread::get_id();
            }
            lastError = error;
            ++count;
        };
    }
};

// Returns owners of standard items in bar order, skipping system items so the clock never appears;
// an ownerless item shows as "-". Unrestricted, the scenario yields three entries.
std::vector<std::string> owners(const SimulatedDesktop& desktop) {
    std::vector<std::string> result;
    for (const auto& placed : desktop.menuBarItems()) {
        if (placed.item.kind == SimulatedStatusItem::Kind::standard) {
            result.push_back(placed.ownerBundleIdentifier.value_or("-"));
        }
    }
    return result;
}

// Gives a, b and c pids 10, 11 and 12 with one default item each, plus pid 9 whose one item is of
// the system kind, so an unrestricted bar has four items, three standard.
Scenario smallScenario() {
    Scenario scenario;
    for (auto [bundle, pid] :
         {std::pair{"com.example.a", 10}, {"com.example.b", 11}, {"com.example.c", 12}}) {
        SimulatedApplication app;
        app.bundleIdentifier = bundle;
        app.processIdentifier = pid;
        app.statusItems = {SimulatedStatusItem{}};
        scenario.applications.push_back(app);
    }
    SimulatedApplication system;
    system.bundleIdentifier = "com.apple.controlcenter";
    system.processIdentifier = 9;
    SimulatedStatusItem clock;
    clock.kind = SimulatedStatusItem::Kind::system;
    system.statusItems = {clock};
    scenario.applications.push_back(system);
    return scenario;
}

// platform comes first because desktop, service and client bind to objects it owns, and members
// initialise in declaration order.
class SimulatedRestrictionServiceTest : public ::testing::Test {
protected:
    SimulatedPlatform platform{smallScenario()};
    SimulatedDesktop& desktop = *platform.desktop();
    SimulatedRestrictionService& service = *platform.restrictionService();
    FrameworkClient client{*platform.runtimeLoader()};
    Completions completions;
};

// Reading the bar inside the completion shows the restriction was applied before the block ran;
// the local mutex guards the vector written on the delivery thread.
TEST_F(SimulatedRestrictionServiceTest, ImmediateCompletionComesOnAThreadOfItsOwnAfterTheBarChanged) {
    std::vector<std::string> barWhenCompleted;
    std::mutex mutex;
    auto assertion = client.activate({"com.example.a"}, [&](std::uint64_t, std::uint64_t) {
        std::lock_guard lock(mutex);
        barWhenCompleted = owners(desktop);
        completions.block()(0, 0);
    });
    service.waitForDeliveries();
    ASSERT_EQ(completions.count.load(), 1);
    EXPECT_NE(completions.thread, std::this_thread::get_id());
    EXPECT_EQ(barWhenCompleted, (std::vector<std::string>{"com.example.a"}));
    // The two left are a's item and the system clock.
    EXPECT_EQ(desktop.menuBarItems().size(), 2u) << "system items stay";

    client.invalidate(assertion);
    EXPECT_EQ(owners(desktop).size(), 3u);
    EXPECT_EQ(service.invalidationCount(), 1);
    EXPECT_EQ(service.activationCount(), 1);
}

// Held activation only queues the completion; after release both assertions are active and the
// newest, b, decides the bar.
TEST_F(SimulatedRestrictionServiceTest, HeldCompletionsWaitForTheTestAndTheNewestActiveAssertionWins) {
    service.setCompletionMode(Mode::held);
    auto first = client.activate({"com.example.a"}, completions.block());
    auto second = client.activate({"com.example.b"}, completions.block());
    EXPECT_EQ(service.pendingCompletionCount(), 2u);
    EXPECT_EQ(completions.count.load(), 0);
    EXPECT_EQ(owners(desktop).size(), 3u) << "nothing is restricted before a completion";

    EXPECT_EQ(service.releasePendingCompletions(), 2u);
    EXPECT_EQ(completions.count.load(), 2);
    EXPECT_EQ(service.activeAssertionCount(), 2u);
    EXPECT_EQ(owners(desktop), (std::vector<std::string>{"com.example.b"}));

    // Ending the newest falls back to the older active one; ending that too clears the
    // restriction, and neither is a gap since nothing was pending.
    client.invalidate(second);
    EXPECT_EQ(owners(desktop), (std::vector<std::string>{"com.example.a"}));
    client.invalidate(first);
    EXPECT_EQ(owners(desktop).size(), 3u);
    EXPECT_EQ(service.gapCount(), 0u);
}

// A gap is recorded when the last active assertion ends while another awaits its completion;
// assertions() is indexed in creation order.
TEST_F(SimulatedRestrictionServiceTest, EndingTheLastAssertionWhileAReplacementIsPendingIsRecordedAsAGap) {
    service.setCompletionMode(Mode::held);
    auto old = client.activate({"com.example.a"}, completions.block());
    service.releasePendingCompletions();
    auto replacement = client.activate({"com.example.b"}, completions.block());

    client.invalidate(old); // too early: the replacement is not active yet
    ASSERT_EQ(service.gapCount(), 1u);
    auto assertions = service.assertions();
    EXPECT_EQ(service.gaps()[0].endedAssertion, assertions[0].id);
    EXPECT_EQ(service.gaps()[0].pendingAssertions, (std::vector<std::uint64_t>{assertions[1].id}));

    // Ending it after the replacement took over is no gap, and neither is a plain removal.
    service.releasePendingCompletions();
    auto third = client.activate({"com.example.c"}, completions.block());
    service.releasePendingCompletions();
    client.invalidate(replacement);
    client.invalidate(third);
    EXPECT_EQ(service.gapCount(), 1u);
}

// By default a completion delivered after invalidation still activates, so the client must
// invalidate again, giving two invalidations on the record; setActivatesAfterInvalidation(false)
// prevents that.
TEST_F(SimulatedRestrictionServiceTest, AnAssertionInvalidatedBeforeItsCompletionMayStillActivate) {
    service.setCompletionMode(Mode::held);
    auto late = client.activate({"com.example.a"}, completions.block());
    client.invalidate(late);
    service.releasePendingCompletions();
    EXPECT_EQ(owners(desktop), (std::vector<std::string>{"com.example.a"}))
        << "the race a client must answer";
    client.invalidate(late);
    EXPECT_EQ(owners(desktop).size(), 3u);
    EXPECT_EQ(service.assertions()[0].invalidations, 2);

    service.setActivatesAfterInvalidation(false);
    auto tame = client.activate({"com.example.b"}, completions.block());
    client.invalidate(tame);
    service.releasePendingCompletions();
    EXPECT_EQ(owners(desktop).size(), 3u);
}

// holderEnded counts only a, the active one; b was already invalidated, and its later completion
// restores nothing.
TEST_F(SimulatedRestrictionServiceTest, WhenTheHolderEndsNoAssertionOutlivesIt) {
    service.setCompletionMode(Mode::held);
    auto active = client.activate({"com.example.a"}, completions.block());
    service.releasePendingCompletions();
    auto activating = client.activate({"com.example.b"}, completions.block());
    client.invalidate(activating); // ended once; its completion would still bring it alive
    ASSERT_EQ(owners(desktop), (std::vector<std::string>{"com.example.a"}));

    EXPECT_EQ(service.holderEnded(), 1) << "the one it never ended is left behind, not the one it ended";
    EXPECT_EQ(owners(desktop).size(), 3u);
    EXPECT_EQ(service.activeAssertionCount(), 0u);
    service.releasePendingCompletions();
    EXPECT_EQ(owners(desktop).size(), 3u) << "the late completion brings nothing back";
    EXPECT_FALSE(desktop.restriction().has_value());
}

// A nonzero error reaches the block, leaves the bar unchanged and marks the record; in never mode
// release finds nothing queued.
TEST_F(SimulatedRestrictionServiceTest, ErrorsNeverAndReleaseShapeTheOutcome) {
    service.setCompletionError(5);
    auto failed = client.activate({"com.example.a"}, completions.block());
    service.waitForDeliveries();
    EXPECT_EQ(completions.count.load(), 1);
    EXPECT_EQ(completions.lastError.load(), 5u);
    EXPECT_EQ(owners(desktop).size(), 3u);
    EXPECT_TRUE(service.assertions()[0].completedWithError);

    service.setCompletionError(0);
    service.setCompletionMode(Mode::never);
    auto silent = client.activate({"com.example.a"}, completions.block());
    EXPECT_EQ(service.releasePendingCompletions(), 0u);
    EXPECT_EQ(completions.count.load(), 1);

    // Dropping the last reference to an active assertion ends it, as deallocation does.
    service.setCompletionMode(Mode::immediate);
    auto dropped = client.activate({"com.example.c"}, completions.block());
    service.waitForDeliveries();
    EXPECT_EQ(owners(desktop), (std::vector<std::string>{"com.example.c"}));
    dropped.reset();
    EXPECT_EQ(owners(desktop).size(), 3u);

    service.setRefusesConfiguration(true);
    auto unconfigured = client.activate({"com.example.a"}, completions.block());
    service.waitForDeliveries();
    EXPECT_EQ(completions.lastError.load() != 0, true) << "an activation without a configuration fails";
}

// A program that collapses and reveals all day makes an assertion each time:
// the records of those that are over must not pile up, while one that may
// still change (a completion to come, an active one) keeps its record.
TEST_F(SimulatedRestrictionServiceTest, KeepsTheAssertionsThatMayChangeAndOnlyTheLastOfThoseThatAreOver) {
    service.setCompletionMode(Mode::held);
    auto awaited = client.activate({"com.example.a"}, completions.block());
    // Dropping the only reference while its completion is held leaves a record still awaiting
    // completion, which is never pruned.
    awaited.reset(); // released while its completion is still held
    service.setCompletionMode(Mode::immediate);
    auto active = client.activate({"com.example.b"}, completions.block());
    service.waitForDeliveries();
    // With 3 * finishedKept finished assertions, only the newest finishedKept survive, plus the
    // awaited one and the active b: finishedKept + 2 records, while the activation count includes
    // every activation.
    const auto passing = 3 * SimulatedRestrictionService::finishedKept;
    std::uint64_t last = 0;
    for (std::size_t index = 0; index < passing; ++index) {
        auto assertion = client.activate({"com.example.c"}, completions.block());
        service.waitForDeliveries();
        client.invalidate(assertion);
        last = service.assertions().back().id;
    }

    const auto records = service.assertions();
    ASSERT_EQ(records.size(), SimulatedRestrictionService::finishedKept + 2);
    EXPECT_TRUE(records[0].activationSent && !records[0].completed) << "the awaited one's record went";
    EXPECT_TRUE(records[1].active) << "the active one's record went";
    EXPECT_EQ(records.back().id, last);
    EXPECT_EQ(service.activationCount(), static_cast<int>(passing) + 2);
    EXPECT_EQ(owners(desktop), (std::vector<std::string>{"com.example.b"}));

    // Releasing the held completion still runs its block, yet the bar stays restricted to b.
    const int before = completions.count.load();
    EXPECT_EQ(service.releasePendingCompletions(), 1u);
    EXPECT_EQ(completions.count.load(), before + 1) << "the held completion reached nobody";
    EXPECT_EQ(owners(desktop), (std::vector<std::string>{"com.example.b"}));
}

TEST_F(SimulatedRestrictionServiceTest, DelayedCompletionArrivesAfterARealDelayAndShutdownCancelsIt) {
    service.setCompletionMode(Mode::delayed, 5ms);
    auto assertion = client.activate({"com.example.a"}, completions.block());
    service.waitForDeliveries();
    EXPECT_EQ(completions.count.load(), 1);

    // A long delay does not hold up the service's end: nothing is delivered then.
    Completions never;
    {
        // Destroying this platform at the block's end is what cancels its ten-minute completion.
        SimulatedPlatform other{smallScenario()};
        other.restrictionService()->setCompletionMode(Mode::delayed, 10min);
        FrameworkClient otherClient{*other.runtimeLoader()};
        auto pending = otherClient.activate({"com.example.a"}, never.block());
    }
    EXPECT_EQ(never.count.load(), 0);
}

} // namespace
} // namespace PELLACOR_TEST_FILE
