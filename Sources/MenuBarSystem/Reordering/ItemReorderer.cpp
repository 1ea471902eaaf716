/*
 * Serves layout-table reads and writes by wrapping each call in one job on the shared serial
 * queue. `runRead` and `runWrite` await `runUnlessGivenUp` and turn a job that was given up into
 * `timeout`. `readNow` and `writeNow` do the work at once on a copy of the shim. `writeNow` checks
 * access first, then refuses positions that are not finite. It then lets the shim compare the
 * stored table with `expected` and write, maps each shim outcome to an `unavailable` reason, and
 * finally checks that every written entry reads back unchanged.
 */
#include "MenuBarSystem/Reordering/ItemReorderer.h"

#include "MenuBarCore/Support/AppIdentity.h"

#include <algorithm>
#include <cmath>

namespace pellacor::system {

using Result = SystemResult<core::LayoutTable>;

ItemReorderer::ItemReorderer(std::shared_ptr<concurrency::SerialQueue> queue,
                             std::shared_ptr<platform::PreferencesDomain> preferences,
                             std::shared_ptr<platform::FileManager> fileManager)
    : queue_(std::move(queue)), shim_(std::move(preferences), std::move(fileManager)) {}

std::string ItemReorderer::queueLabel() {
    // The bundle identifier followed by ".reorderer".
    return std::string(core::bundleIdentifier) + std::string(queueSuffix);
}

concurrency::Task<Result> ItemReorderer::readTable() {
    return runRead(queue_, shim_);
}

concurrency::Task<Result> ItemReorderer::write(core::LayoutTable entries, core::LayoutTable expected) {
    return runWrite(queue_, shim_, std::move(entries), std::move(expected));
}

Result ItemReorderer::readNow(const MenuBarLayoutShim& shim) {
    // Access is checked first, so a folder that was not granted is reported ahead of a missing
    // table.
    if (!shim.canAccess()) {
        return Result::unavailable(UnavailableReason::layoutFolderNotGranted);
    }
    auto table = shim.readTable();
    if (!table) {
        return Result::unavailable(UnavailableReason::layoutTableMissing);
    }
    return Result::ok(std::move(*table));
}

Result ItemReorderer::writeNow(const MenuBarLayoutShim& shim, const core::LayoutTable& entries,
                               const core::LayoutTable& expected) {
    if (!shim.canAccess()) {
        return Result::unavailable(UnavailableReason::layoutFolderNotGranted);
    }
    // A NaN position would also fail the read-back comparison below, because NaN never equals
    // itself. It is refused here, before the shim writes anything.
    if (!std::all_of(entries.begin(), entries.end(),
                     [](const auto& entry) { return std::isfinite(entry.second); })) {
        return Result::unavailable(UnavailableReason::layoutWriteRejected);
    }
    const auto written = shim.write(entries, expected);
    // Only `written` falls through; each other outcome has its own reason.
    switch (written.kind()) {
    case MenuBarLayoutShim::WriteResult::Kind::tableChanged:
        return Result::unavailable(UnavailableReason::layoutChanged);
    case MenuBarLayoutShim::WriteResult::Kind::tableMissing:
        return Result::unavailable(UnavailableReason::layoutTableMissing);
    case MenuBarLayoutShim::WriteResult::Kind::refused:
        return Result::unavailable(UnavailableReason::layoutWriteRejected);
    case MenuBarLayoutShim::WriteResult::Kind::written:
        break;
    }
    const auto& readBack = written.readBack();
    // Only the keys that were written are checked. Any other keys in the read-back table are left
    // as they are and are returned with it.
    for (const auto& [key, position] : entries) {
        auto found = readBack.find(key);
        if (found == readBack.end() || found->second != position) {
            return Result::unavailable(UnavailableReason::layoutWriteRejected);
        }
    }
    return Result::ok(readBack);
}

concurrency::Task<Result> ItemReorderer::runRead(std::shared_ptr<concurrency::SerialQueue> queue,
                                                 MenuBarLayoutShim shim) {
    // The shim is captured by copy, so the job owns everything it uses even if it runs after its
    // caller has given up.
    auto job = [shim] { return readNow(shim); };
    auto result = co_await queue->runUnlessGivenUp(std::move(job));
    // An empty optional means the caller gave up before the job answered.
    co_return result.value_or(Result::timeout());
}

concurrency::Task<Result> ItemReorderer::runWrite(std::shared_ptr<concurrency::SerialQueue> queue,
                                                  MenuBarLayoutShim shim, core::LayoutTable entries,
                                                  core::LayoutTable expected) {
    // `entries` and `expected` are copied into the job for the same reason as in `runRead`.
    auto job = [shim, entries, expected] { return writeNow(shim, entries, expected); };
    auto result = co_await queue->runUnlessGivenUp(std::move(job));
    co_return result.value_or(Result::timeout());
}

} // namespace pellacor::system
