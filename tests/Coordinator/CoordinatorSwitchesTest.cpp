#include "Support/CoordinatorFixture.h"
#include "Support/PartReads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellacor::testing {
namespace PELLACOR_TEST_FILE {
namespace {

using coordinator::PartReads;
using core::FeatureSwitch;
using ::testing::IsEmpty;

class Switches : public CoordinatorFixture {
protected:
    Switches() { timings.trustCheckInterval = std::nullopt; }

    // What the five switches govern, running or not: the hover watch, the
    // drag watch, the screen watch of the notch handling and the stand-in.
    std::vector<bool> governed() {
        Coordinator& c = *coordinator;
        return {static_cast<bool>(Probe::hoverTask(c)), Probe::isDragWatchRunning(c),
                PartReads::isScreenWatchRunning(Probe::notch(c)), Probe::isUserSwitcherStandInShown(c)};
    }
};

// At launch the shell sets the switches before it starts the coordinator:
// they are kept, nothing they govern runs yet, and the start's first state
// change starts what each asks for.
TEST_F(Switches, BeforeTheStartASwitchIsKeptAndTheStartActsOnIt) {
    Coordinator& c = build();
    c.restoreUserSwitcherAnswer(true);
    take();
    for (const FeatureSwitch which : core::allFeatureSwitches) {
        c.setSwitch(which, true);
        EXPECT_TRUE(c.switchOn(which)) << core::indexOf(which);
    }
    executor.runUntilIdle();
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(serviceCalls(), 0U);
    EXPECT_EQ(governed(), std::vector<bool>(4, false));

    givenCollapsed();
    EXPECT_EQ(governed(), std::vector<bool>(4, true));
}

// Once started, a switch set to the value it holds changes nothing; a real
// change brings what it governs in line at once.
TEST_F(Switches, OnceStartedOnlyAChangeReacts) {
    Coordinator& c = build();
    c.restoreUserSwitcherAnswer(true);
    for (const FeatureSwitch which : core::allFeatureSwitches) {
        c.setSwitch(which, true);
    }
    givenCollapsed();
    executor.runUntilIdle();
    take();
    clearServiceCalls();
    for (const FeatureSwitch which : core::allFeatureSwitches) {
        c.setSwitch(which, true);
    }
    executor.runUntilIdle();
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(serviceCalls(), 0U);

    const struct {
        FeatureSwitch which;
        std::size_t governs; // its place in `governed()`
    } cases[] = {
        {FeatureSwitch::hoverReveal, 0},
        {FeatureSwitch::dragSort, 1},
        {FeatureSwitch::notchOverflow, 2},
        {FeatureSwitch::userSwitcherStandIn, 3},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(core::indexOf(each.which));
        c.setSwitch(each.which, false);
        EXPECT_FALSE(governed()[each.governs]);
        c.setSwitch(each.which, true);
        EXPECT_TRUE(governed()[each.governs]);
    }
}

} // namespace
} // namespace PELLACOR_TEST_FILE
} // namespace pellacor::testing
