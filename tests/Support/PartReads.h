#pragma once

#include "Trayvane/Coordinator/BarReading.h"
#include "Trayvane/Coordinator/NotchWatch.h"
#include "Trayvane/Coordinator/OrderWriting.h"
#include "Trayvane/Coordinator/TemporaryReveals.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace pellacor::coordinator {

// The tests' reads of the coordinator's parts: what a part keeps to itself
// and a test still wants to see after a step (a watch that runs, a request
// that waits, a deadline that is set). Reads only; each part names it its
// friend, so the parts show the program nothing it does not use.
class PartReads {
public:
    static bool isScreenWatchRunning(const NotchWatch& notch) { return notch.isScreenWatchRunning_; }
    static int plainStreak(const NotchWatch& notch) { return notch.plainStreak_; }
    static const concurrency::TaskSlot<>& watchTask(const NotchWatch& notch) { return notch.watch_; }

    // The request that waits for a state that allows writing.
    static const std::optional<bool>& deferred(const OrderWriting& order) { return order.deferred_; }
    // The request that waits for the control item's key.
    static const std::optional<bool>& waitingForControlKey(const OrderWriting& order) {
        return order.waitingForKey_;
    }

    static int serial(const TemporaryReveals& reveals) { return reveals.serial_; }
    // The tickets whose deadline is set.
    static std::set<int> deadlines(const TemporaryReveals& reveals) {
        std::set<int> ids;
        for (const auto& [id, task] : reveals.deadlines_) {
            ids.insert(id);
        }
        return ids;
    }

    static const std::map<std::string, int>& quickFound(const BarReading& reading) {
        return reading.quickFound_;
    }
    // The owners with a quick read under way.
    static std::set<std::string> quickReads(const BarReading& reading) {
        std::set<std::string> owners;
        for (const auto& [bundleID, task] : reading.quickReads_) {
            owners.insert(bundleID);
        }
        return owners;
    }
    static int rereadRequests(const BarReading& reading) { return reading.rereadRequests_; }
    static const concurrency::TaskHandle<void>& rereadTask(const BarReading& reading) {
        return reading.reread_.handle();
    }
    static const concurrency::TaskHandle<void>& refreshTask(const BarReading& reading) {
        return reading.refresh_.handle();
    }
};

} // namespace pellacor::coordinator
