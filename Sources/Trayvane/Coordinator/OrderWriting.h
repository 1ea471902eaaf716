#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Promise.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskSlot.h"
#include "Concurrency/Time.h"
#include "Trayvane/Coordinator/OrderOutcome.h"

#include <memory>
#include <optional>
#include <utility>

namespace pellacor::coordinator {

// The layout-order writing's own part of the coordinator: whether a run
// writes now, the requests that wait (for the run under way, or for a state
// in which the table may be written, or for the bar to record the control
// item's key), the step of the stand-in's placement that waits for the run
// under way (every write of the table goes through the one run, so that no
// two writes meet), whether a reorder waits for the layout folder's grant, whether
// a table without the control item's key has been said to be a fault, and
// the delayed placement of shown applications. A waiting
// request is a flag, `reordered`; requests merged into one are a reorder if
// any of them was. The coordinator (CoordinatorOrder.cpp) reads, plans and
// writes the table. Held by the coordinator alone, through a shared pointer,
// so that the placement task can hold it weakly. Main thread only.
class OrderWriting : public std::enable_shared_from_this<OrderWriting> {
public:
    // What a placement runs (the coordinator): places the shown applications
    // the layout table lacks; and what a request that waited runs: writes
    // the order.
    class Placer {
    public:
        virtual ~Placer() = default;
        virtual concurrency::Task<OrderOutcome> placeMissingShown() = 0;
        virtual concurrency::Task<OrderOutcome> applyOrder(bool reordered) = 0;
    };

    // The placement waits with `sleep`.
    static std::shared_ptr<OrderWriting> create(concurrency::MainExecutor& executor,
                                                concurrency::Sleep sleep);
    OrderWriting(const OrderWriting&) = delete;
    OrderWriting& operator=(const OrderWriting&) = delete;

    // What a placement runs, held weakly; given once, before the first one.
    void setPlacer(std::weak_ptr<Placer> placer) { placer_ = std::move(placer); }

    // -- Runs and the requests that wait ------------------------------------------

    // A run begins, unless one is under way: then the request waits for it
    // and this one is refused (false).
    bool beginRun(bool reordered);
    bool isRunning() const { return isRunning_; }
    // Whether a request waits for the run under way, and that request, taken.
    bool hasPending() const { return pending_.has_value(); }
    std::optional<bool> takePending();
    // The run is over; a request that still waits for it waits for a state
    // that allows writing instead, and a step of the placement that waits for
    // it is not carried out.
    void endRun();
    // The request waits until the state allows writing.
    void defer(bool reordered) { merge(deferred_, reordered); }
    // The request waiting for such a state, taken.
    std::optional<bool> takeDeferred();

    // -- The stand-in's placement, written by the run -----------------------------

    // A run begins for a step of the stand-in's placement, unless one is
    // under way: then the step waits for it (`waitToPlace`), and this is false.
    bool beginRunToPlace();
    // The step waits for the run under way, which carries it out after the
    // request it is on and answers through the future; a newer step takes its
    // place (the older one's future breaks), and so does the run's end
    // without carrying it out.
    concurrency::Future<OrderOutcome> waitToPlace();
    // The step that waits for the run, taken: what to answer it with.
    std::optional<concurrency::Promise<OrderOutcome>> takePlacement();

    // -- A reorder that waits for the layout folder ------------------------------

    void reorderWaitsForFolder() { reorderWaitingForFolder_ = true; }
    void forgetReorderWaitingForFolder() { reorderWaitingForFolder_ = false; }
    bool isReorderWaitingForFolder() const { return reorderWaitingForFolder_; }

    // -- A table that lacks the control item's key --------------------------------

    // The bar records a new item's key a moment after the item appears: the
    // request is made again after `after`, when the bar has had the time to.
    // Requests that come meanwhile merge into it and wait for the same time.
    void waitForControlKey(bool reordered, concurrency::Duration after);
    // A plan was refused for want of a single control key: true the first
    // time since a plan was last made, so that the fault is said once.
    bool noteRefusal() { return !std::exchange(refusalSaid_, true); }
    // A plan was made: the next refusal is a new fault.
    void planMade() { refusalSaid_ = false; }

    // -- The placement of shown applications --------------------------------------

    // Asks the placer to place after `after` (at once for none); a newer
    // schedule replaces an older one. The placement task lets go of itself
    // once it is over.
    void schedulePlacement(concurrency::Duration after);
    // Its generation is the place-shown generation.
    const concurrency::TaskSlot<>& placementTask() const { return placement_; }

private:
    friend class PartReads; // the tests' reads
    OrderWriting(concurrency::MainExecutor& executor, concurrency::Sleep sleep);

    // A request merged into a waiting one.
    static void merge(std::optional<bool>& stored, bool reordered);
    static concurrency::Task<void> applyLater(std::weak_ptr<OrderWriting> weak, std::weak_ptr<Placer> placer,
                                              concurrency::Duration after, concurrency::Sleep sleep);
    static concurrency::Task<void> placeLater(std::weak_ptr<OrderWriting> weak,
                                              concurrency::Generation generation,
                                              std::weak_ptr<Placer> placer, concurrency::Duration after,
                                              concurrency::Sleep sleep);

    const concurrency::Sleep sleep_;
    std::weak_ptr<Placer> placer_;
    bool isRunning_ = false;
    bool reorderWaitingForFolder_ = false;
    std::optional<bool> pending_;
    std::optional<bool> deferred_;
    std::optional<concurrency::Promise<OrderOutcome>> placementStep_;
    std::optional<bool> waitingForKey_;
    bool refusalSaid_ = false;
    concurrency::TaskSlot<> keyWait_;
    concurrency::TaskSlot<> placement_;
};

} // namespace pellacor::coordinator
