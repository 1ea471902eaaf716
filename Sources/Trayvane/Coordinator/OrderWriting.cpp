#include "Trayvane/Coordinator/OrderWriting.h"

#include <utility>

namespace pellacor::coordinator {

OrderWriting::OrderWriting(concurrency::MainExecutor& executor) : placeShownTask(executor, "place shown") {}

void OrderWriting::merge(std::optional<bool>& stored, bool reordered) {
    stored = stored.value_or(false) || reordered;
}

std::optional<bool> OrderWriting::takeDeferred() {
    return std::exchange(deferredOrder, std::nullopt);
}

bool OrderWriting::beginRun(bool reordered) {
    if (isApplyingOrder) {
        merge(pendingOrder, reordered);
        return false;
    }
    isApplyingOrder = true;
    return true;
}

std::optional<bool> OrderWriting::takePending() {
    return std::exchange(pendingOrder, std::nullopt);
}

void OrderWriting::endRun() {
    if (pendingOrder) {
        merge(deferredOrder, *pendingOrder);
    }
    pendingOrder.reset();
    isApplyingOrder = false;
}

} // namespace pellacor::coordinator
