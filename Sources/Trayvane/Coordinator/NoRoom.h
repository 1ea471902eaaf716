#pragma once

#include "Trayvane/Coordinator/PauseReason.h"

#include <optional>

namespace pellacor::coordinator {

// Why a pressed item the bar had not drawn (for want of room beside the
// camera housing, say) was given no room for its press.
struct NoRoom {
    // The pause that keeps the bar whole; nothing when room was asked for and
    // the restriction that makes it did not take effect.
    std::optional<PauseReason> pause;

    bool operator==(const NoRoom&) const = default;
};

} // namespace pellacor::coordinator
