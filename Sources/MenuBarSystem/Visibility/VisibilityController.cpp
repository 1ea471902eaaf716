/*
 * Puts visibility plans into force through a restriction backend. `apply` bumps `generation_`,
 * cancels any in-flight attempt, activates a new assertion, then waits on a one-shot signal for at
 * most `completionTimeout_`. On resumption it compares generations to tell whether it was
 * superseded while waiting. Only a confirmed attempt replaces `token_`, and the previous token is
 * ended only after that. An attempt that is cancelled while the framework may still answer is kept
 * in `lingering_` with a deadline timer until it settles or is given up. `restricting_` is
 * recomputed from the token, the in-flight attempt and the lingering list after each change.
 */
#include "MenuBarSystem/Visibility/VisibilityController.h"

#include "MenuBarCore/Support/Log.h"
#include "MenuBarCore/Text/Text.h"
#include "MenuBarSystem/Private/MenuBarClientCoreShim.h"
#include "MenuBarSystem/Support/OneShotSignal.h"

#include <algorithm>

namespace pellacor::system {

using Result = SystemResult<core::VisibilityPlan>;
using concurrency::TimerId;

// If the backend loaded here is null, every apply that restricts answers `hidingComponentMissing`.
std::shared_ptr<VisibilityController>
VisibilityController::create(concurrency::MainExecutor& executor,
                             std::shared_ptr<platform::RuntimeLoader> runtime,
                             const std::string& selfBundleID) {
    return create(executor, MenuBarClientCoreShim::load(std::move(runtime)), selfBundleID,
                  defaultCompletionTimeout);
}

std::shared_ptr<VisibilityController>
VisibilityController::create(concurrency::MainExecutor& executor, std::shared_ptr<RestrictionBackend> backend,
                             const std::string& selfBundleID, concurrency::Duration completionTimeout) {
    // Created as a shared pointer because `apply` and the timers reach the controller through
    // `weak_from_this`.
    return std::shared_ptr<VisibilityController>(
        new VisibilityController(executor, std::move(backend), selfBundleID, completionTimeout));
}

VisibilityController::VisibilityController(concurrency::MainExecutor& executor,
                                           std::shared_ptr<RestrictionBackend> backend,
                                           const std::string& selfBundleID,
                                           concurrency::Duration completionTimeout)
    : executor_(executor), backend_(std::move(backend)), selfBundleID_(core::Text::trimmed(selfBundleID)),
      completionTimeout_(completionTimeout) {}

// Timers still pending for lingering attempts are cancelled; their callbacks hold the controller
// only weakly in any case.
VisibilityController::~VisibilityController() {
    for (const auto& entry : lingering_) {
        executor_.cancelTimer(entry.deadline);
    }
}

concurrency::Task<Result> VisibilityController::apply(core::VisibilityPlan plan) {
    // A weak pointer, so that a pending apply never keeps the controller alive.
    return run(weak_from_this(), std::move(plan));
}

concurrency::Task<Result> VisibilityController::run(std::weak_ptr<VisibilityController> weak,
                                                    core::VisibilityPlan plan) {
    // These outlive the block below, which releases `self` before the wait.
    std::shared_ptr<RestrictionAttempt> attempt;
    std::shared_ptr<OneShotSignal> signal;
    std::uint64_t generation = 0;
    concurrency::Duration timeout{};
    {
        auto self = weak.lock();
        if (!self) {
            // A controller that is gone holds nothing, so nothing is restricted.
            co_return Result::ok(core::VisibilityPlan::noRestriction());
        }
        // `removeRestriction` bumps the counter too, so any change while waiting shows up as a
        // mismatch after the wait.
        generation = ++self->generation_;
        // Any attempt still waiting is superseded, even if the plan turns out to be the one
        // already in force.
        if (self->inFlight_) {
            auto superseded = std::exchange(self->inFlight_, nullptr);
            self->cancel(superseded);
            self->updateRestricting();
        }

        const std::vector<std::string>* list = plan.allowedBundleIDs();
        // A null list means a plan without restriction.
        if (list == nullptr) {
            self->removeRestriction();
            co_return Result::ok(core::VisibilityPlan::noRestriction());
        }
        // The program must always be allowed itself; an empty identifier never matches.
        if (self->selfBundleID_.empty() ||
            std::find(list->begin(), list->end(), self->selfBundleID_) == list->end()) {
            self->removeRestriction();
            co_return Result::unavailable(UnavailableReason::selfNotAllowed);
        }
        if (!self->backend_) {
            self->removeRestriction();
            co_return Result::unavailable(UnavailableReason::hidingComponentMissing);
        }
        // The plan is already confirmed and held by `token_`, so no new assertion is made.
        if (self->token_ && plan == self->currentPlan_) {
            co_return Result::ok(plan);
        }

        signal = std::make_shared<OneShotSignal>();
        attempt = std::make_shared<RestrictionAttempt>(self->executor_);
        // Both are held weakly. `settled` only removes the attempt from `lingering_`, if it is
        // there.
        attempt->onSettled = [weak, weakAttempt = std::weak_ptr<RestrictionAttempt>(attempt)] {
            auto controller = weak.lock();
            auto settledAttempt = weakAttempt.lock();
            if (controller && settledAttempt) {
                controller->settled(settledAttempt.get());
            }
        };
        // Runs on the framework's thread: it only touches the attempt's lock and
        // the signal. The attempt is held weakly so that it (and its token) is
        // always released on the main thread.
        auto onCompletion = [weakAttempt = std::weak_ptr<RestrictionAttempt>(attempt),
                             signal](std::uint64_t error) {
            if (auto completedAttempt = weakAttempt.lock()) {
                completedAttempt->completed(error);
            }
            signal->fire(true);
        };
        auto token = self->backend_->activate(*list, std::move(onCompletion));
        // A null token is a rejection. Removing the restriction here also ends the previous one.
        if (!token) {
            self->removeRestriction();
            co_return Result::unavailable(UnavailableReason::restrictionRejected);
        }
        attempt->token = std::move(token);
        // It counts as restricting for the whole wait.
        self->inFlight_ = attempt;
        self->updateRestricting();
        timeout = self->completionTimeout_;
    }

    // False is treated as no answer in time; see the end of this method.
    const bool confirmed = co_await signal->wait(timeout);

    auto self = weak.lock();
    if (!self) {
        // The controller is gone; so is whatever it held.
        attempt->cancel();
        co_return Result::ok(core::VisibilityPlan::noRestriction());
    }
    // The counter moved on, so this attempt is no longer the latest.
    if (self->generation_ != generation) {
        // Superseded by a later apply or a removal while waiting.
        self->cancel(attempt);
        // Answers whatever plan is in force now, not this plan.
        co_return Result::ok(self->currentPlan_);
    }
    self->inFlight_ = nullptr;
    // For example, a completion that came with error 5 answers `systemError(5)`.
    if (const std::uint64_t error = attempt->completionError(); confirmed && error != 0) {
        // The framework answered, but with an error: nothing is restricted by
        // this assertion, so it is no confirmation. Like every failed apply,
        // it leaves nothing hidden.
        self->cancel(attempt);
        self->removeRestriction();
        co_return Result::unavailable(UnavailableReason::systemError(static_cast<std::int32_t>(error)));
    }
    if (confirmed) {
        // The previous assertion ends only now that its successor is in force.
        auto previous = std::exchange(self->token_, attempt->token);
        self->currentPlan_ = plan;
        self->updateRestricting();
        if (previous) {
            // Ended once, and only after `token_` already points to the successor.
            previous->invalidateOnce();
        }
        co_return Result::ok(plan);
    }
    // No answer in time: this attempt and any earlier restriction are both ended.
    self->cancel(attempt);
    self->removeRestriction();
    co_return Result::timeout();
}

void VisibilityController::removeRestriction() {
    // Makes any apply still waiting see that it was superseded.
    ++generation_;
    if (inFlight_) {
        auto attempt = std::exchange(inFlight_, nullptr);
        cancel(attempt);
    }
    if (auto token = std::exchange(token_, nullptr)) {
        token->invalidateOnce();
    }
    // Both the plan and the token are cleared, so the shortcut in `run` cannot match afterwards.
    currentPlan_ = core::VisibilityPlan::noRestriction();
    updateRestricting();
}

void VisibilityController::cancel(const std::shared_ptr<RestrictionAttempt>& attempt) {
    attempt->cancel();
    // An attempt not reported as cancelled early is not tracked; the flag is refreshed by the
    // callers here.
    if (!attempt->isCancelledEarly()) {
        return;
    }
    // Avoids a second timer and entry for an attempt that is already lingering.
    const bool known = std::any_of(lingering_.begin(), lingering_.end(),
                                   [&attempt](const Lingering& entry) { return entry.attempt == attempt; });
    if (!known) {
        // Its completion may still come, and with it the assertion, but not
        // for ever: a framework that never answers must not leave the program
        // counted as restricting, nor pile up what it gave up.
        const TimerId deadline = executor_.postAt(
            executor_.now() + lingeringLimit,
            [weak = weak_from_this(), weakAttempt = std::weak_ptr<RestrictionAttempt>(attempt)] {
                // Gives up the attempt only if both it and the controller still exist.
                auto controller = weak.lock();
                auto overdue = weakAttempt.lock();
                if (controller && overdue) {
                    controller->giveUp(overdue.get());
                }
            });
        // Without this entry, the flag would drop before a late completion could bring the
        // assertion in force.
        lingering_.push_back({attempt, deadline});
        // `giveUp` erases the front entry on each pass, so the oldest go first until the size is
        // back at the bound.
        while (lingering_.size() > lingeringBound) {
            giveUp(lingering_.front().attempt.get());
        }
    }
    updateRestricting();
}

void VisibilityController::settled(const RestrictionAttempt* attempt) {
    // Also cancels the matched entry's timer. An attempt that is not lingering erases nothing.
    std::erase_if(lingering_, [this, attempt](const Lingering& entry) {
        if (entry.attempt.get() != attempt) {
            return false;
        }
        executor_.cancelTimer(entry.deadline);
        return true;
    });
    updateRestricting();
}

void VisibilityController::giveUp(const RestrictionAttempt* attempt) {
    auto entry = std::find_if(lingering_.begin(), lingering_.end(), [attempt](const Lingering& lingering) {
        return lingering.attempt.get() == attempt;
    });
    // The timer and the settle callback can race; whichever comes second finds nothing here.
    if (entry == lingering_.end()) {
        return;
    }
    // Moved out before the erase, which invalidates `entry`.
    const Lingering given = std::move(*entry);
    lingering_.erase(entry);
    executor_.cancelTimer(given.deadline);
    // The framework may have brought it alive without saying so: it is ended
    // once more before it is let go.
    if (given.attempt->token) {
        // Sent even if an invalidation was sent before, in case the assertion came alive without a
        // completion.
        given.attempt->token->invalidateAgain();
    }
    core::Log::visibility().notice("完了の知らせが来ないまま外した制限を、もう一度「外す」を送って忘れます");
    updateRestricting();
}

void VisibilityController::updateRestricting() {
    // True while a token is held, an attempt is waiting, or any cancelled attempt still lingers.
    restricting_->store(token_ != nullptr || inFlight_ != nullptr || !lingering_.empty(),
                        std::memory_order_relaxed);
}

} // namespace pellacor::system
