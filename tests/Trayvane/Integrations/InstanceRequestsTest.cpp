/*
 * Tests InstanceRequests, which answers requests from other processes. Open requests go to an
 * intake callback and are answered at once with whatever verdicts it returns. Run requests wait
 * until an ExternalControl is published and the IntentGate, clocked by the ManualExecutor, has run
 * them. Profile queries are answered from the published control, or with notReady. The fixture
 * records each intake call and each reply. Its `handle` drains the executor after every request,
 * and the shared ExternalControl slot is cleared around each test so that a publication never
 * leaks from one test into the next.
 */
#include "Trayvane/Integrations/InstanceRequests.h"

#include "Concurrency/ManualExecutor.h"
#include "ExternalControlFakes.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::ExternalControl;
using app::InstanceRequests;
using coordinator::PauseReason;
using core::ExternalCommand;
using core::InstanceReply;
using core::InstanceRequest;
using core::IntentProblem;
using core::MenuBarState;
using core::ProfileEntity;
using core::Uuid;
using Mode = InstanceRequest::Profiles::Mode;

namespace {

// The requests of other processes against an external control made of fakes.
struct InstanceRequestsTest : ::testing::Test {
    pellacor::testing::TempDir dir;
    concurrency::ManualExecutor executor;
    std::shared_ptr<app::SettingsStore> store =
        std::make_shared<app::SettingsStore>(core::Store(dir / "Trayvane/state.json"));
    std::shared_ptr<pellacor::testing::FakeTarget> target = std::make_shared<pellacor::testing::FakeTarget>();
    std::shared_ptr<pellacor::testing::FakeEditor> editor =
        std::make_shared<pellacor::testing::FakeEditor>(store);
    // Built from the fakes but not published; until a test calls publish, actions and profile
    // queries find no control.
    std::shared_ptr<ExternalControl> control = std::make_shared<ExternalControl>(target, editor, store);
    // One entry per intake call, holding the URLs and the count passed as `received`.
    std::vector<std::pair<std::vector<std::string>, std::size_t>> opened;
    // What the intake tells of the URLs it took in; nothing by default.
    std::optional<std::vector<core::UrlVerdict>> verdicts;
    // The intake returns `verdicts` as it stands at call time, so a test sets it before `handle`.
    // The clock comes from the executor, so advanceBy drives the gate's timing.
    InstanceRequests requests{executor,
                              [this](std::vector<std::string> urls, std::size_t received) {
                                  opened.emplace_back(std::move(urls), received);
                                  return verdicts;
                              },
                              app::IntentGate::clockOf(executor)};
    std::vector<InstanceReply> replies;

    // publish sets shared state that outlives a fixture, so it is cleared both before and after
    // each test.
    void SetUp() override { ExternalControl::clearShared(); }
    void TearDown() override { ExternalControl::clearShared(); }

    // Draining the executor after each request delivers every reply that can already be given; an
    // action with no published control stays unanswered.
    void handle(const InstanceRequest& request) {
        requests.handle(request, [this](const InstanceReply& reply) { replies.push_back(reply); });
        executor.runUntilIdle();
    }
};

TEST_F(InstanceRequestsTest, URLsGoToTheIntakeAndAreAnsweredAtOnce) {
    handle(InstanceRequest::open({"pellacor://collapse", "pellacor://pause"}));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].first, (std::vector<std::string>{"pellacor://collapse", "pellacor://pause"}));
    // `received` equals the number of URLs in the request, here 2.
    EXPECT_EQ(opened[0].second, 2U);
    // With `verdicts` left empty, the reply is plain done.
    EXPECT_EQ(replies, std::vector<InstanceReply>{InstanceReply::done()});
    // Before start-up publishes anything: the intake queues, so nothing waits here.
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(InstanceRequestsTest, TheReplyTellsWhatBecameOfEachURLAsTheIntakeJudgedIt) {
    using core::UrlVerdict;
    verdicts = std::vector<UrlVerdict>{{UrlVerdict::Outcome::done, std::nullopt},
                                       UrlVerdict::refused(ExternalCommand::Rejection::unknownCommand)};
    handle(InstanceRequest::open({"pellacor://collapse", "pellacor://bogus"}));
    InstanceReply expected;
    expected.urls = verdicts;
    EXPECT_EQ(replies, std::vector<InstanceReply>{expected});
    // Still done for a process that reads no verdicts.
    EXPECT_TRUE(replies.front().isDone());
}

// The second argument true makes the fake record "reveal(all)". No reply comes after 1s because
// nothing is published; once the control is published, 200ms is enough for the reply.
TEST_F(InstanceRequestsTest, AnActionIsAnsweredWhenTheGateHasRunIt) {
    handle(InstanceRequest::run(ExternalCommand::Case::reveal, true));
    executor.advanceBy(1s);
    EXPECT_TRUE(replies.empty());
    ExternalControl::publish(control);
    executor.advanceBy(200ms);
    EXPECT_EQ(replies, std::vector<InstanceReply>{InstanceReply::done()});
    EXPECT_EQ(target->calls, std::vector<std::string>{"reveal(all)"});

    // A paused base with an OS-version reason makes resume fail with resumeNeedsUser. A random id
    // that was never offered makes switchProfile fail with unknownProfile.
    target->base = MenuBarState::paused;
    target->reason = PauseReason::osVersionChanged();
    handle(InstanceRequest::run(ExternalCommand::Case::resume));
    EXPECT_EQ(replies.back(), InstanceReply::failed(IntentProblem::Case::resumeNeedsUser));
    handle(InstanceRequest::run(ExternalCommand::Case::switchProfile, false, Uuid::random()));
    EXPECT_EQ(replies.back(), InstanceReply::failed(IntentProblem::Case::unknownProfile));
}

TEST_F(InstanceRequestsTest, ProfilesComeWithTheActiveOneOrNotReady) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    editor->offered = {{a, "Work", false}, {b, "Home", true}};
    // Without a published control, even 30s of waiting ends in notReady rather than in no reply.
    handle(*InstanceRequest::profiles({Mode::matching, "", {}}));
    executor.advanceBy(30s);
    EXPECT_EQ(replies, std::vector<InstanceReply>{InstanceReply::failed(IntentProblem::Case::notReady)});

    ExternalControl::publish(control);
    // "wo" keeps "Work" despite the capital W, and the reply also names b as the active profile.
    handle(*InstanceRequest::profiles({Mode::matching, "wo", {}}));
    InstanceReply expected;
    expected.profiles = std::vector<ProfileEntity>{{a, "Work"}};
    expected.activeProfile = b;
    EXPECT_EQ(replies.back(), expected);
    handle(*InstanceRequest::profiles({Mode::identifiers, {}, {b}}));
    EXPECT_EQ(replies.back().profiles, (std::vector<ProfileEntity>{{b, "Home"}}));
}

// The server may still hold its handler after the requests object went (the
// end of the program): a request then reaches no intake and is told "not ready".
TEST_F(InstanceRequestsTest, AHandlerThatOutlivesItsRequestsReachesNothing) {
    int reached = 0;
    // A separate InstanceRequests whose intake only counts its calls, so its destruction can be
    // observed.
    auto gone = std::make_unique<InstanceRequests>(
        executor,
        [&reached](std::vector<std::string>, std::size_t) -> std::optional<std::vector<core::UrlVerdict>> {
            ++reached;
            return std::nullopt;
        },
        app::IntentGate::clockOf(executor));
    // The handler is copied out before the owner is destroyed, much as a server would keep it.
    const auto handler = gone->handler();
    handler(InstanceRequest::open({"pellacor://pause"}),
            [this](const InstanceReply& r) { replies.push_back(r); });
    // While the owner lives, the handler reaches the intake, and the empty verdicts give done.
    ASSERT_EQ(reached, 1);
    gone.reset();
    handler(InstanceRequest::open({"pellacor://pause"}),
            [this](const InstanceReply& r) { replies.push_back(r); });
    executor.runUntilIdle();
    // After the reset, the intake is not called again and the reply is notReady.
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(replies, (std::vector<InstanceReply>{InstanceReply::done(),
                                                   InstanceReply::failed(IntentProblem::Case::notReady)}));
}

} // namespace

} // namespace PELLACOR_TEST_FILE
