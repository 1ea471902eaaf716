#include "Trayvane/App/EngineEvents.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::EngineEvents;
using core::AppKey;
using core::MenuBarState;

namespace {

const char* const secondAnswererLine =
    "fault: 下の段が見えているかを答える先はもう決まっています。二度目は受け付けません";

TEST(EngineEventsTest, EveryCallbackReachesTheObserversOfItsListInTheOrderTheySubscribed) {
    const auto events = EngineEvents::create();
    std::vector<std::string> seen;
    core::Subscription first = events->onStateChange.observe(
        [&](MenuBarState state) { seen.push_back("first " + std::string(core::rawValue(state))); });
    const core::Subscription second = events->onStateChange.observe(
        [&](MenuBarState state) { seen.push_back("second " + std::string(core::rawValue(state))); });
    const core::Subscription overflow = events->onNotchOverflowChange.observe(
        [&](const std::set<AppKey>& hidden) { seen.push_back("overflow " + std::to_string(hidden.size())); });
    const core::Subscription order = events->onLayoutOrder.observe(
        [&](const std::optional<std::vector<AppKey>>& keys) { seen.push_back(keys ? "order" : "no order"); });
    const core::Subscription confirmed =
        events->onRestrictionConfirmed.observe([&] { seen.emplace_back("confirmed"); });

    const auto callbacks = events->callbacks();
    callbacks.onStateChange(MenuBarState::paused);
    callbacks.onNotchOverflowChange({AppKey("com.example.a"), AppKey("com.example.b")});
    callbacks.onLayoutOrder(std::nullopt);
    callbacks.onRestrictionConfirmed();
    first.reset();
    callbacks.onStateChange(MenuBarState::collapsed);
    EXPECT_EQ(seen, (std::vector<std::string>{"first paused", "second paused", "overflow 2", "no order",
                                              "confirmed", "second collapsed"}));
}

TEST(EngineEventsTest, CallbacksThatOutliveTheEventsDoNothing) {
    auto events = EngineEvents::create();
    int told = 0;
    const core::Subscription following = events->onTrustChange.observe([&](bool) { ++told; });
    const core::Subscription answering = events->answerBelowBarVisible([] { return true; });
    const auto callbacks = events->callbacks();
    EXPECT_TRUE(callbacks.belowBarVisible());
    events.reset();
    callbacks.onTrustChange(true);
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(callbacks.belowBarVisible()) << "the default of a query whose answerer is gone";
}

TEST(EngineEventsTest, TheBelowBarQueryHasOneAnswererAtATime) {
    const auto events = EngineEvents::create();
    EXPECT_FALSE(events->belowBarVisible()) << "without an answerer";
    bool visible = true;
    core::Subscription first = events->answerBelowBarVisible([&] { return visible; });
    EXPECT_TRUE(events->belowBarVisible());
    visible = false;
    EXPECT_FALSE(events->callbacks().belowBarVisible());

    const pellacor::testing::LogCapture log;
    core::Subscription second = events->answerBelowBarVisible([] { return true; });
    EXPECT_EQ(log.lines("app"), std::vector<std::string>{secondAnswererLine});
    EXPECT_FALSE(events->belowBarVisible()) << "the first one still answers";
    second.reset();
    EXPECT_FALSE(events->belowBarVisible()) << "a refused answerer's end takes nothing away";
    visible = true;
    EXPECT_TRUE(events->belowBarVisible());

    first.reset();
    EXPECT_FALSE(events->belowBarVisible());
    const core::Subscription third = events->answerBelowBarVisible([] { return true; });
    EXPECT_TRUE(events->belowBarVisible()) << "once the first one has gone, another may answer";
}

} // namespace
} // namespace PELLACOR_TEST_FILE
