/*
 * Issues numbered tickets for showing an application or lifting the whole restriction, and ends
 * them either on request or when a deadline fires. One serial numbers both kinds, and an empty
 * bundle ID marks a lift. `deadlines_` maps a ticket's number to its spawned task, so `end` can
 * cancel it. A deadline holds this object and the revealer weakly and ends its ticket through the
 * revealer's `endReveal`.
 */
#include "Trayvane/Coordinator/TemporaryReveals.h"

#include "Concurrency/TaskSlot.h"
#include "MenuBarCore/Support/Log.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace pellacor::coordinator {

TemporaryReveals::TemporaryReveals(concurrency::MainExecutor& executor, concurrency::Sleep sleep)
    : executor_(&executor), sleep_(std::move(sleep)) {}

std::shared_ptr<TemporaryReveals> TemporaryReveals::create(concurrency::MainExecutor& executor,
                                                           concurrency::Sleep sleep) {
    return std::shared_ptr<TemporaryReveals>(new TemporaryReveals(executor, std::move(sleep)));
}

system::RevealTicket TemporaryReveals::reveal(const std::string& bundleID, bool makesRoom) {
    // Pre-increment: the first ticket is 1, and reveals and lifts draw from the same counter.
    system::RevealTicket ticket{++serial_, bundleID};
    shown_.insert_or_assign(ticket.id, core::AppKey(bundleID));
    if (makesRoom) {
        roomMakers_.insert(ticket.id);
    }
    return ticket;
}

system::RevealTicket TemporaryReveals::lift() {
    system::RevealTicket ticket{++serial_, {}};
    lifts_.insert(ticket.id);
    return ticket;
}

bool TemporaryReveals::end(const system::RevealTicket& ticket) {
    // The deadline is cancelled first, whichever kind of ticket this is.
    if (auto found = deadlines_.find(ticket.id); found != deadlines_.end()) {
        auto task = std::move(found->second);
        deadlines_.erase(found);
        task.cancel();
    }
    // Lifts are checked first; a number is issued to only one kind.
    if (lifts_.erase(ticket.id) > 0) {
        core::Log::app().info("一時的に外した制限を戻します");
        return true;
    }
    if (shown_.erase(ticket.id) > 0) {
        // A ticket that made room stops making room when it ends.
        roomMakers_.erase(ticket.id);
        core::Log::app().info("一時的に見せたのを戻します（{}）", ticket.bundleID);
        return true;
    }
    return false;
}

void TemporaryReveals::endAfter(const system::RevealTicket& ticket, concurrency::Duration limit) {
    // Keyed by the ticket's number, so that `end` finds and cancels it.
    deadlines_.insert_or_assign(
        ticket.id,
        concurrency::spawn(*executor_, deadline(weak_from_this(), revealer_, ticket, limit, sleep_),
                           "reveal deadline"));
}

concurrency::Task<void> TemporaryReveals::deadline(std::weak_ptr<TemporaryReveals> weak,
                                                   std::weak_ptr<system::PressRevealing> revealer,
                                                   system::RevealTicket ticket, concurrency::Duration limit,
                                                   concurrency::Sleep sleep) {
    co_await sleep(limit);
    const auto self = concurrency::lockIfCurrent(weak);
    const auto owner = revealer.lock();
    // The deadline does nothing once either owner is gone.
    if (!self || !owner) {
        co_return;
    }
    // Whole seconds for the log, truncated: 90 s gives 90, 1500 ms gives 1.
    const auto seconds =
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    // An empty bundle ID marks a ticket issued by `lift`.
    if (ticket.bundleID.empty()) {
        // A ticket that has already ended is left alone.
        if (!self->lifts_.contains(ticket.id)) {
            co_return;
        }
        core::Log::app().notice("一時的に外した制限を、{} 秒で戻します", seconds);
    } else {
        if (!self->shown_.contains(ticket.id)) {
            co_return;
        }
        core::Log::app().notice("一時的に見せたのを、{} 秒で戻します（{}）", seconds, ticket.bundleID);
    }
    // Ended through the revealer, not through `end` directly.
    owner->endReveal(ticket);
}

void TemporaryReveals::clear() {
    // Each deadline is cancelled before the maps are emptied.
    for (auto& [serial, task] : deadlines_) {
        task.cancel();
    }
    deadlines_.clear();
    shown_.clear();
    roomMakers_.clear();
    lifts_.clear();
}

bool TemporaryReveals::isShown(const core::AppKey& app) const {
    // A linear scan, because `shown_` is keyed by ticket and two tickets may show the same
    // application.
    return std::any_of(shown_.begin(), shown_.end(),
                       [&app](const auto& entry) { return entry.second == app; });
}

} // namespace pellacor::coordinator
