/*
 * Admits the first hand-over of a shell object's actions, or any one during a test rewiring;
 * otherwise it logs a fault naming the owner and refuses.
 */
#include "Trayvane/Common/HandedOnce.h"

#include "MenuBarCore/Support/Log.h"

#include <cassert>

namespace pellacor::app::detail {

bool HandOverGate::admits(bool alreadyHandedOver, std::string_view owner) {
    if (!alreadyHandedOver || rewiring_) {
        return true;
    }
    core::Log::app().fault("{} の知らせ先はもう渡されています。二度目は受け付けず、最初のものを使います",
                           owner);
    assert(!alreadyHandedOver && "actions handed over a second time");
    return false;
}

} // namespace pellacor::app::detail
