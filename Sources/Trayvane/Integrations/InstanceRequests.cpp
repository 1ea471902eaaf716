/*
 * Dispatches the requests another process sends to the running program. Open requests are answered
 * at once with the verdicts of the URL intake. Action runs and profile questions are spawned as
 * tasks on the main executor, and those tasks answer when the intent or query finishes. The
 * handler given to the server holds the shared State only weakly, so a request arriving after this
 * object has gone gets "not ready" instead of touching freed state. Both public entry points
 * funnel into the static handle over State.
 */
#include "Trayvane/Integrations/InstanceRequests.h"

#include "Concurrency/TaskHandle.h"
#include "Trayvane/Integrations/Intents/CollapseIntent.h"
#include "Trayvane/Integrations/Intents/PauseIntent.h"
#include "Trayvane/Integrations/Intents/ResumeIntent.h"
#include "Trayvane/Integrations/Intents/RevealIntent.h"
#include "Trayvane/Integrations/Intents/SwitchProfileIntent.h"
#include "Trayvane/Integrations/ProfileQuery.h"

#include <algorithm>

namespace pellacor::app {

using core::ExternalCommand;
using core::InstanceReply;
using core::InstanceRequest;

// State sits behind a shared pointer only so that handler() can hand out weak references to it;
// this object holds the one strong reference.
InstanceRequests::InstanceRequests(concurrency::MainExecutor& executor, OpenURLs open,
                                   IntentGate::Clock clock)
    : state_(std::make_shared<State>(State{executor, std::move(open), std::move(clock)})) {}

InstanceServer::Handler InstanceRequests::handler() const {
    return [weak = std::weak_ptr<State>(state_)](const InstanceRequest& request,
                                                 InstanceServer::Respond respond) {
        // The lock is taken again for each request, so a handler kept by the server stays harmless
        // once this object is destroyed.
        const auto state = weak.lock();
        if (!state) {
            // The program is ending: nobody is left to take the request in.
            respond(InstanceReply::failed(core::IntentProblem::Case::notReady));
            return;
        }
        handle(*state, request, std::move(respond));
    };
}

void InstanceRequests::handle(const InstanceRequest& request, InstanceServer::Respond respond) {
    handle(*state_, request, std::move(respond));
}

void InstanceRequests::handle(State& state, const InstanceRequest& request, InstanceServer::Respond respond) {
    if (const auto* open = std::get_if<InstanceRequest::Open>(&request.value())) {
        InstanceReply reply;
        // Without an intake, the reply goes back with its urls as the default reply leaves them,
        // telling the caller nothing about each URL.
        if (state.open) {
            reply.urls = state.open(open->urls, open->received);
        }
        // Judged as each URL was taken in: one that runs (a reveal, a
        // profile switch) is never waited for.
        respond(reply);
    } else if (const auto* run = std::get_if<InstanceRequest::Run>(&request.value())) {
        // The Run is copied into the coroutine's parameters and respond is moved into it, so both
        // live on after handle returns until the intent finishes and the task replies.
        concurrency::spawn(state.executor, runAction(*run, state.clock, std::move(respond)),
                           "shortcut action");
    } else if (const auto* query = std::get_if<InstanceRequest::Profiles>(&request.value())) {
        concurrency::spawn(state.executor, answerProfiles(*query, state.clock, std::move(respond)),
                           "shortcut profiles");
    }
}

concurrency::Task<void> InstanceRequests::runAction(InstanceRequest::Run run, IntentGate::Clock clock,
                                                    InstanceServer::Respond respond) {
    IntentGate::Result result;
    // Each action case awaits its own intent, and every case ends with a result; the one reply is
    // sent after the switch.
    switch (run.action) {
    case ExternalCommand::Case::reveal:
        result = co_await RevealIntent{run.all}.perform(std::move(clock));
        break;
    case ExternalCommand::Case::collapse:
        result = co_await CollapseIntent{}.perform(std::move(clock));
        break;
    case ExternalCommand::Case::pause:
        result = co_await PauseIntent{}.perform(std::move(clock));
        break;
    case ExternalCommand::Case::resume:
        result = co_await ResumeIntent{}.perform(std::move(clock));
        break;
    case ExternalCommand::Case::switchProfile: {
        // A request always names the profile; the name is not needed to switch.
        SwitchProfileIntent intent{{run.profile.value_or(core::Uuid{}), {}}};
        result = co_await intent.perform(std::move(clock));
        break;
    }
    }
    // An empty result means the intent went through, giving done; otherwise it holds the problem,
    // which goes back as a failure.
    respond(result ? InstanceReply::failed(*result) : InstanceReply::done());
}

concurrency::Task<void> InstanceRequests::answerProfiles(InstanceRequest::Profiles query,
                                                         IntentGate::Clock clock,
                                                         InstanceServer::Respond respond) {
    const auto choices = co_await ProfileQuery::choices(std::move(clock));
    // No choices means the profiles could not be read at all; the caller hears "not ready" rather
    // than an empty list.
    if (!choices) {
        respond(InstanceReply::failed(core::IntentProblem::Case::notReady));
        co_return;
    }
    InstanceReply reply;
    switch (query.mode) {
    case InstanceRequest::Profiles::Mode::suggested:
        reply.profiles = ProfileQuery::all(*choices);
        break;
    case InstanceRequest::Profiles::Mode::matching:
        reply.profiles = ProfileQuery::matching(*choices, query.text);
        break;
    case InstanceRequest::Profiles::Mode::identifiers:
        reply.profiles = ProfileQuery::withIDs(*choices, query.ids);
        break;
    }
    // The active profile is sought in all choices, not in the filtered list. A matching query for
    // "work" while "home" is active still reports "home" as active.
    const auto active =
        std::find_if(choices->begin(), choices->end(), [](const ProfileChoice& c) { return c.isActive; });
    if (active != choices->end()) {
        reply.activeProfile = active->id;
    }
    respond(reply);
}

} // namespace pellacor::app
