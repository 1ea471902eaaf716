/*
 * Tracks whether a write of the layout order is under way and keeps the requests that wait, each a
 * `reordered` flag merged by logical or. `beginRun` and `endRun` bracket a run: a request refused
 * mid-run is held in `pending_`, and at the run's end whatever is still pending moves into
 * `deferred_`, while an unanswered placement step is dropped. Two delayed tasks, each started
 * through a task slot, hold this object only weakly. One waits for the control key and then
 * applies the merged request; the other places shown applications after a delay.
 */
#include "Trayvane/Coordinator/OrderWriting.h"

#include "Concurrency/TaskContext.h"
#include "Concurrency/WhileAlive.h"

#include <utility>

namespace pellacor::coordinator {

OrderWriting::OrderWriting(concurrency::MainExecutor& executor, concurrency::Sleep sleep)
    : sleep_(std::move(sleep)), keyWait_(executor, "control key wait"), placement_(executor, "place shown") {}

std::shared_ptr<OrderWriting> OrderWriting::create(concurrency::MainExecutor& executor,
                                                   concurrency::Sleep sleep) {
    return std::shared_ptr<OrderWriting>(new OrderWriting(executor, std::move(sleep)));
}

// Or-merge of flags: an empty slot plus false gives false, false plus true gives true, and once
// true the slot stays true.
void OrderWriting::merge(std::optional<bool>& stored, bool reordered) {
    stored = stored.value_or(false) || reordered;
}

std::optional<bool> OrderWriting::takeDeferred() {
    // The exchange leaves the slot empty, so a request that was taken is not handed out twice.
    return std::exchange(deferred_, std::nullopt);
}

bool OrderWriting::beginRun(bool reordered) {
    // A refused request is merged into `pending_`, not dropped, so the run under way can pick it
    // up.
    if (isRunning_) {
        merge(pending_, reordered);
        return false;
    }
    isRunning_ = true;
    return true;
}

std::optional<bool> OrderWriting::takePending() {
    return std::exchange(pending_, std::nullopt);
}

void OrderWriting::endRun() {
    // A request the run never took now waits for a state that allows writing.
    if (pending_) {
        merge(deferred_, *pending_);
    }
    pending_.reset();
    // A placement step left waiting is dropped without an answer.
    placementStep_.reset();
    isRunning_ = false;
}

// Unlike `beginRun`, nothing is stored on refusal; the caller is expected to follow with
// `waitToPlace`.
bool OrderWriting::beginRunToPlace() {
    if (isRunning_) {
        return false;
    }
    isRunning_ = true;
    return true;
}

concurrency::Future<OrderOutcome> OrderWriting::waitToPlace() {
    // `emplace` replaces any earlier promise, so only the newest step can be answered.
    placementStep_.emplace();
    return placementStep_->future();
}

std::optional<concurrency::Promise<OrderOutcome>> OrderWriting::takePlacement() {
    return std::exchange(placementStep_, std::nullopt);
}

void OrderWriting::waitForControlKey(bool reordered, concurrency::Duration after) {
    // Read before merging, so only the first request of a wait starts the task; later ones only
    // merge into `waitingForKey_` and share its sleep.
    const bool waiting = waitingForKey_.has_value();
    merge(waitingForKey_, reordered);
    if (!waiting) {
        keyWait_.start([this, after](concurrency::Generation) {
            // A weak pointer is passed rather than `this`, so the sleeping task does not keep the
            // object alive.
            return applyLater(weak_from_this(), placer_, after, sleep_);
        });
    }
}

concurrency::Task<void> OrderWriting::applyLater(std::weak_ptr<OrderWriting> weak,
                                                 std::weak_ptr<Placer> placer, concurrency::Duration after,
                                                 concurrency::Sleep sleep) {
    co_await sleep(after);
    std::optional<bool> reordered;
    if (const auto self = weak.lock()) {
        // Taking the flag and releasing the slot together means a request after this point starts
        // a fresh wait.
        reordered = std::exchange(self->waitingForKey_, std::nullopt);
        self->keyWait_.release();
    }
    // Nothing is applied when the object is gone or the task was cancelled.
    if (!reordered || concurrency::isCancelled()) {
        co_return;
    }
    auto apply = [reordered = *reordered](Placer& owner) { return owner.applyOrder(reordered); };
    (void)co_await concurrency::awaitWhileAlive(placer, apply);
}

void OrderWriting::schedulePlacement(concurrency::Duration after) {
    placement_.start([this, after](concurrency::Generation generation) {
        return placeLater(weak_from_this(), generation, placer_, after, sleep_);
    });
}

concurrency::Task<void> OrderWriting::placeLater(std::weak_ptr<OrderWriting> weak,
                                                 concurrency::Generation generation,
                                                 std::weak_ptr<Placer> placer, concurrency::Duration after,
                                                 concurrency::Sleep sleep) {
    // A zero delay places at once, without a sleep.
    if (after > concurrency::Duration::zero()) {
        co_await sleep(after);
    }
    if (weak.expired()) {
        co_return;
    }
    // One that a newer schedule replaced places nothing.
    if (!concurrency::isCancelled()) {
        auto place = [](Placer& owner) { return owner.placeMissingShown(); };
        (void)co_await concurrency::awaitWhileAlive(placer, place);
    }
    // Over: the slot lets go of it, unless a newer one took its place meanwhile.
    if (const auto self = weak.lock(); self && self->placement_.isCurrent(generation)) {
        self->placement_.release();
    }
}

} // namespace pellacor::coordinator
