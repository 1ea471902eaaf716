#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskHandle.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarSystem/Pressing/PressRevealing.h"
#include "MenuBarSystem/Pressing/RevealTicket.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace pellacor::coordinator {

// The temporary reveals' own part of the coordinator: the applications shown
// for a press (and which of them make room for their item), the lifts of the
// whole restriction, the serial their tickets are numbered by, and the
// deadline that ends a ticket left open. The coordinator plans what may be
// shown from what they hold and enforces after each change; this keeps the
// tickets and their deadlines. Held by the coordinator alone, through a shared
// pointer, so that a deadline can hold it weakly. Main thread only.
class TemporaryReveals : public std::enable_shared_from_this<TemporaryReveals> {
public:
    // The deadlines wait with `sleep`.
    static std::shared_ptr<TemporaryReveals> create(concurrency::MainExecutor& executor,
                                                    concurrency::Sleep sleep);
    TemporaryReveals(const TemporaryReveals&) = delete;
    TemporaryReveals& operator=(const TemporaryReveals&) = delete;

    // What a deadline ends its ticket through (the coordinator), held weakly;
    // given once, before the first deadline.
    void setRevealer(std::weak_ptr<system::PressRevealing> revealer) { revealer_ = std::move(revealer); }

    // A new ticket that shows `bundleID`'s application; `makesRoom` when the
    // bar is narrowed for it.
    system::RevealTicket reveal(const std::string& bundleID, bool makesRoom);
    // A new ticket that lifts the whole restriction.
    system::RevealTicket lift();
    // Ends the ticket and its deadline; false when it was never issued or
    // has ended already, and there is nothing to undo.
    bool end(const system::RevealTicket& ticket);
    // After `limit` the revealer ends the ticket, unless it has ended before.
    void endAfter(const system::RevealTicket& ticket, concurrency::Duration limit);
    // Forgets every ticket and cancels every deadline.
    void clear();

    // The applications shown now, by ticket, and the lifts under way.
    const std::map<int, core::AppKey>& shown() const { return shown_; }
    const std::set<int>& lifts() const { return lifts_; }
    bool isShown(const core::AppKey& app) const;
    bool isEmpty() const { return shown_.empty() && lifts_.empty(); }
    // Some reveal makes room for its application.
    bool makesRoom() const { return !roomMakers_.empty(); }
    // A restriction that does not take makes no room: the reveals stay, but
    // none asks for room any more.
    void forgetRoom() { roomMakers_.clear(); }

private:
    friend class PartReads; // the tests' reads

    TemporaryReveals(concurrency::MainExecutor& executor, concurrency::Sleep sleep);

    static concurrency::Task<void> deadline(std::weak_ptr<TemporaryReveals> weak,
                                            std::weak_ptr<system::PressRevealing> revealer,
                                            system::RevealTicket ticket, concurrency::Duration limit,
                                            concurrency::Sleep sleep);

    concurrency::MainExecutor* const executor_;
    const concurrency::Sleep sleep_;
    std::weak_ptr<system::PressRevealing> revealer_;
    std::map<int, core::AppKey> shown_;
    std::set<int> roomMakers_;
    std::set<int> lifts_;
    int serial_ = 0;
    std::map<int, concurrency::TaskHandle<void>> deadlines_;
};

} // namespace pellacor::coordinator
