#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/TaskSlot.h"

#include <optional>

namespace pellacor::coordinator {

// The layout-order writing's own state, a part of the coordinator: whether a
// run writes now, the requests that wait (for the run under way, or for a
// state in which the table may be written), whether a reorder waits for the
// layout folder's grant, and the delayed placement of shown applications.
// A waiting request is a flag, `reordered`; requests merged into one are a
// reorder if any of them was. The coordinator (CoordinatorOrder.cpp) reads
// and writes the table. Main thread only.
class OrderWriting {
public:
    explicit OrderWriting(concurrency::MainExecutor& executor);

    // A request merged into a waiting one.
    static void merge(std::optional<bool>& stored, bool reordered);
    // The request waits until the state allows writing.
    void defer(bool reordered) { merge(deferredOrder, reordered); }
    // The request waiting for such a state, taken.
    std::optional<bool> takeDeferred();
    // A run begins, unless one is under way: then the request waits for it
    // and this one is refused (false).
    bool beginRun(bool reordered);
    // The request that waited for the run under way, taken.
    std::optional<bool> takePending();
    // The run is over; a request that still waits for it waits for a state
    // that allows writing instead.
    void endRun();

    bool isApplyingOrder = false;
    bool reorderWaitingForFolder = false;
    std::optional<bool> pendingOrder;
    std::optional<bool> deferredOrder;
    // The placement of shown applications; its generation is the place-shown generation.
    concurrency::TaskSlot<> placeShownTask;
};

} // namespace pellacor::coordinator
