/*
 * Presses a menu bar item through accessibility calls and judges success by watching for windows
 * that were not there before the press. press runs pressFlow, which tries the methods memory_
 * orders for the bundle through attempt and pressAndWatch. pressSystemItem runs systemPressFlow,
 * which first has the revealer lift the restriction and waits for the system item to be placed.
 * Every blocking accessibility call goes through offMain_. A menu opened under a reveal or lift is
 * kept by a spawned hold that gives the ticket back when its windows close or its limit passes. A
 * press that opens nothing may leave the application shown for a while, tracked per bundle in
 * leftShown_.
 */
#include "MenuBarSystem/Pressing/ItemPresser.h"

#include "Concurrency/Time.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "MenuBarSystem/Pressing/PressLog.h"

#include <algorithm>
#include <cassert>

namespace pellacor::system {

namespace {

using concurrency::Duration;
using concurrency::Instant;
using concurrency::isCancelled;
using concurrency::offMain;
using concurrency::Task;
using core::PressMethod;

// True when at least one window number is in both sets; false whenever either set is empty.
bool sharesAny(const WindowNumbers& a, const WindowNumbers& b) {
    return std::any_of(a.begin(), a.end(), [&](std::uint32_t number) { return b.contains(number); });
}

// The windows in `current` that are not in `baseline`.
WindowNumbers added(const WindowNumbers& current, const WindowNumbers& baseline) {
    // Example: current {3, 7, 9} and baseline {3, 9} give {7}; windows that closed since the
    // baseline never show up here.
    WindowNumbers result;
    std::set_difference(current.begin(), current.end(), baseline.begin(), baseline.end(),
                        std::inserter(result, result.end()));
    return result;
}

} // namespace

// A missing sleep or clock falls back to the defaults; offMain has no default and must be
// supplied.
ItemPresser::ItemPresser(concurrency::MainExecutor& executor,
                         std::shared_ptr<PressAccessibility> accessibility,
                         std::weak_ptr<PressRevealing> revealer, Settings settings, concurrency::Now now,
                         concurrency::Sleep sleep, OffMain offMain)
    : executor_(executor), accessibility_(std::move(accessibility)), revealer_(std::move(revealer)),
      sleep_(sleep ? std::move(sleep) : concurrency::defaultSleep()),
      now_(now ? std::move(now) : concurrency::nowOf(executor)), settings_(settings),
      offMain_(std::move(offMain)) {
    assert(offMain_ && "the presser's blocking calls need somewhere to run");
}

// The bundle identifier with queueSuffix appended.
std::string ItemPresser::queueLabel() {
    return std::string(core::bundleIdentifier) + std::string(queueSuffix);
}

std::shared_ptr<ItemPresser> ItemPresser::create(concurrency::MainExecutor& executor,
                                                 std::shared_ptr<concurrency::SerialQueue> queue,
                                                 std::shared_ptr<PressAccessibility> accessibility,
                                                 std::weak_ptr<PressRevealing> revealer) {
    // Convenience form: default settings, clock and sleep, with blocking calls run on the given
    // serial queue.
    return create(executor, std::move(accessibility), std::move(revealer), Settings{}, {}, {},
                  concurrency::offMainOn(std::move(queue)));
}

std::shared_ptr<ItemPresser> ItemPresser::create(concurrency::MainExecutor& executor,
                                                 std::shared_ptr<PressAccessibility> accessibility,
                                                 std::weak_ptr<PressRevealing> revealer, Settings settings,
                                                 concurrency::Now now, concurrency::Sleep sleep,
                                                 OffMain offMain) {
    // Always owned by a shared_ptr, which the flows need for shared_from_this and the spawned
    // tasks need for weak_from_this.
    return std::shared_ptr<ItemPresser>(new ItemPresser(executor, std::move(accessibility),
                                                        std::move(revealer), settings, std::move(now),
                                                        std::move(sleep), std::move(offMain)));
}

// Unites the window numbers of every listed process. If any one list cannot be read the whole
// answer is nullopt, so a partial list is never compared with a baseline. An empty pid list gives
// an empty set.
std::optional<WindowNumbers> ItemPresser::windows(PressAccessibility& accessibility,
                                                  const std::vector<std::int32_t>& pids) {
    WindowNumbers all;
    for (const std::int32_t pid : pids) {
        auto numbers = accessibility.windows(pid);
        if (!numbers) {
            return std::nullopt;
        }
        all.merge(*numbers);
    }
    return all;
}

// The ticket of each application currently left shown, keyed by bundle identifier.
std::map<std::string, RevealTicket> ItemPresser::leftShownTickets() const {
    std::map<std::string, RevealTicket> tickets;
    for (const auto& [bundleID, entry] : leftShown_) {
        tickets.emplace(bundleID, entry.ticket);
    }
    return tickets;
}

// Ids of the tickets whose hold tasks are still recorded in holdTasks_.
std::vector<int> ItemPresser::heldTicketIds() const {
    std::vector<int> ids;
    for (const auto& [id, task] : holdTasks_) {
        ids.push_back(id);
    }
    return ids;
}

Task<PressOutcome> ItemPresser::press(PressTarget target) {
    // The flow holds its own shared_ptr, so the presser stays alive until the press finishes.
    return pressFlow(shared_from_this(), std::move(target));
}

Task<PressOutcome> ItemPresser::pressSystemItem(SystemItemTarget target) {
    return systemPressFlow(shared_from_this(), std::move(target));
}

// Steps run in order: trust, owner pid, menu pids, lift, wait for placement, baseline, press by
// identifier, then hold. Every failure after the lift returns the ticket through endReveal before
// the outcome is returned.
Task<PressOutcome> ItemPresser::systemPressFlow(std::shared_ptr<ItemPresser> self, SystemItemTarget target) {
    const core::Log& log = PressLog::press();
    const std::string owner = target.ownerBundleID;
    const std::string identifier = target.identifier;
    const auto accessibility = self->accessibility_;

    auto trustJob = [accessibility] { return accessibility->isTrusted(); };
    const bool trusted = co_await offMain(self->offMain_, std::move(trustJob));
    if (!trusted) {
        co_return PressOutcome::unavailable(UnavailableReason::noAccessibilityPermission);
    }

    auto pidsJob = [accessibility, owner] { return accessibility->pids(owner); };
    const std::vector<std::int32_t> pids = co_await offMain(self->offMain_, std::move(pidsJob));
    if (pids.empty()) {
        // An owner with no running process is a system error here, whereas pressFlow reports it as
        // not found.
        co_return PressOutcome::unavailable(UnavailableReason::systemError(0));
    }
    // Only the owner's first process is looked up and pressed.
    const std::int32_t pid = pids.front();

    const std::vector<std::string> menuOwners = target.menuOwnerBundleIDs;
    // Concatenates the process lists of every menu owner; duplicates among them are kept.
    auto menuPidsJob = [accessibility, menuOwners] {
        std::vector<std::int32_t> all;
        for (const std::string& menuOwner : menuOwners) {
            const std::vector<std::int32_t> some = accessibility->pids(menuOwner);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    };
    const std::vector<std::int32_t> menuPids = co_await offMain(self->offMain_, std::move(menuPidsJob));
    // The item's menu may open in another process than its owner: every process
    // listed here counts. The owner's process leads and is not listed twice.
    std::vector<std::int32_t> watch{pid};
    // Example: pid 40 and menuPids {52, 40, 61} give watch {40, 52, 61}.
    std::copy_if(menuPids.begin(), menuPids.end(), std::back_inserter(watch),
                 [pid](std::int32_t other) { return other != pid; });

    // The revealer is not kept meanwhile: a lift it granted goes with it.
    auto lift = [](PressRevealing& revealer) { return revealer.beginLift(); };
    const auto lifted = co_await concurrency::awaitWhileAlive(self->revealer_, lift);
    // An empty outer result and an empty ticket both end as no ticket.
    const std::optional<RevealTicket> ticket = lifted ? *lifted : std::nullopt;
    if (!ticket) {
        log.notice("一時的に制限を外せませんでした（{}）", owner);
        co_return PressOutcome::unavailable(UnavailableReason::restrictionRejected);
    }

    // The system puts its item back some time after the lift: wait until it
    // stands in the menu bar, or give up.
    const Instant start = self->now_();
    SystemItemLookup lookup = SystemItemLookup::unreadable();
    std::optional<int> index;
    // Polls every placeInterval until the item is found and placed, liftPlaceWait has passed or
    // the task is cancelled; lookup keeps the last answer for the outcome below.
    for (;;) {
        auto lookupJob = [accessibility, pid, identifier] { return accessibility->lookup(pid, identifier); };
        const SystemItemLookup found = co_await offMain(self->offMain_, std::move(lookupJob));
        lookup = found;
        if (lookup.kind() == SystemItemLookup::Kind::found) {
            const int position = lookup.position();
            auto placedJob = [accessibility, pid, position] {
                return accessibility->isPlaced(pid, position);
            };
            const std::optional<bool> placed = co_await offMain(self->offMain_, std::move(placedJob));
            // A frame that cannot be read is no reason to wait: press it as it is.
            if (placed != false) {
                index = position;
                break;
            }
        }
        if (self->now_() - start < liftPlaceWait && !isCancelled()) {
            co_await self->sleep_(placeInterval);
            continue;
        }
        break;
    }
    if (!index) {
        self->endReveal(*ticket);
        log.notice("制限を外しても、本物が置かれませんでした（{}・{}）", identifier, toString(lookup));
        // Only an item the last lookup reported absent is not found; an unreadable lookup, or an
        // item found but never placed, is a system error.
        co_return lookup.kind() == SystemItemLookup::Kind::absent
            ? PressOutcome::notFound()
            : PressOutcome::unavailable(UnavailableReason::systemError(0));
    }
    log.info("制限を外して、本物が置かれました（{}・待ち {}）", identifier,
             concurrency::millisecondsText(self->now_() - start));

    // Taken after placement and before the press, across every watched process, so any window the
    // press opens is new against it.
    auto baselineJob = [accessibility, watch] { return windows(*accessibility, watch); };
    const std::optional<WindowNumbers> baseline = co_await offMain(self->offMain_, std::move(baselineJob));
    if (!baseline) {
        self->endReveal(*ticket);
        co_return PressOutcome::unavailable(UnavailableReason::systemError(0));
    }

    // Because an identifier is given, the press goes by identifier and index only fills the
    // target; systemOpenWait replaces settings openWait.
    const Watch result = co_await pressAndWatch(self, PressTarget(owner, *index, pid), pid, watch, identifier,
                                                systemOpenWait, *baseline);
    switch (result.kind) {
    case Watch::Kind::noItem:
        self->endReveal(*ticket);
        co_return PressOutcome::notFound();
    case Watch::Kind::noMenu:
        // Nothing to keep the bar unrestricted for: the restriction is back at once.
        self->endReveal(*ticket);
        log.notice("本物を押しても開きませんでした（{}）", identifier);
        co_return PressOutcome::notOpened();
    case Watch::Kind::opened:
        break;
    }
    // The lift stays while the menu is open; the hold gives it back.
    self->hold(*ticket, pid, watch, result.opened, self->settings_.liftHold);
    log.info("本物のメニューが開きました（{}）", identifier);
    co_return PressOutcome::opened(PressMethod::liftPress);
}

Task<PressOutcome> ItemPresser::pressFlow(std::shared_ptr<ItemPresser> self, PressTarget target) {
    const core::Log& log = PressLog::press();
    const std::string& bundleID = target.bundleID;
    const auto accessibility = self->accessibility_;

    auto trustJob = [accessibility] { return accessibility->isTrusted(); };
    const bool trusted = co_await offMain(self->offMain_, std::move(trustJob));
    if (!trusted) {
        co_return PressOutcome::unavailable(UnavailableReason::noAccessibilityPermission);
    }

    auto pidsJob = [accessibility, bundleID] { return accessibility->pids(bundleID); };
    const std::vector<std::int32_t> pids = co_await offMain(self->offMain_, std::move(pidsJob));
    std::int32_t pid = 0;
    // A pid passed with the target is used only while it still belongs to the bundle. Otherwise
    // the first running process is taken, and no process at all means not found.
    if (target.pid && std::find(pids.begin(), pids.end(), *target.pid) != pids.end()) {
        pid = *target.pid;
    } else if (pids.empty()) {
        co_return PressOutcome::notFound();
    } else {
        pid = pids.front();
    }

    bool hidden = false;
    // With the revealer gone, the item counts as not hidden.
    if (auto revealer = self->revealer_.lock()) {
        hidden = revealer->isHidden(bundleID);
    }
    // Let show is not drawn: an item that found no room on the bar (beside the
    // notch, what does not fit is folded away) is not on screen to be pressed,
    // and needs the ways that bring it there, as a hidden one does.
    bool offBar = false;
    if (!hidden) {
        const int index = target.index;
        auto placedJob = [accessibility, pid, index] { return accessibility->isPlaced(pid, index); };
        // Only a definite false counts as off the bar; an unreadable frame does not.
        offBar = co_await offMain(self->offMain_, std::move(placedJob)) == false;
        if (offBar) {
            log.info("メニューバーに置かれていないので、見せてから押します（{}・{} 番目）", bundleID, index);
        }
    }

    auto baselineJob = [accessibility, pid] { return windows(*accessibility, {pid}); };
    const std::optional<WindowNumbers> baseline = co_await offMain(self->offMain_, std::move(baselineJob));
    if (!baseline) {
        log.notice("窓の一覧が読めないので押しません（{}）", bundleID);
        co_return PressOutcome::unavailable(UnavailableReason::systemError(0));
    }

    // memory_ chooses which methods to try and in what order, told whether the item must first be
    // brought on screen.
    const std::vector<PressMethod> methods = self->memory_.order(bundleID, hidden || offBar);
    std::optional<PressMethod> lastPressed;
    bool remember = true;
    // lastPressed holds the latest method that sent a press but saw no menu, so a later check can
    // credit it if the menu opens late.
    for (const PressMethod method : methods) {
        if (isCancelled()) {
            break;
        }
        const Attempt result = co_await attempt(self, method, target, pid, *baseline, lastPressed);
        switch (result.kind) {
        case Attempt::Kind::opened:
            // A hidden press is remembered only while no reveal has failed during this press;
            // every other method is always remembered.
            co_return self->opened(result.method, target,
                                   result.method != PressMethod::hiddenPress || remember);
        case Attempt::Kind::noItem:
            // A hidden press that finds no item moves on to the next method; any other method
            // finding none ends the press as not found.
            if (method == PressMethod::hiddenPress) {
                continue;
            }
            co_return PressOutcome::notFound();
        case Attempt::Kind::notOpened:
            lastPressed = method;
            continue;
        case Attempt::Kind::revealFailed:
            // A hidden press that opens the menu after a failed reveal is not remembered.
            remember = false;
            continue;
        }
    }

    // After the last method, one more look for windows that appeared late.
    if (lastPressed) {
        const auto late = co_await lateOpened(self, pid, *baseline);
        if (late) {
            co_return self->opened(*lastPressed, target,
                                   *lastPressed != PressMethod::hiddenPress || remember);
        }
    }

    // Nothing opened, so the method remembered for the bundle is dropped.
    self->memory_.forget(bundleID);
    log.notice("押しても開きませんでした（{}・{} 番目）", bundleID, target.index);
    // A cancelled press skips leaving the application shown.
    if (isCancelled()) {
        co_return PressOutcome::notOpened();
    }
    // Only an application hidden at the start, or one already left shown, is shown for a while.
    if (hidden || self->leftShown_.contains(bundleID)) {
        co_await leaveShown(self, target, pid);
    }
    co_return PressOutcome::notOpened();
}

Task<ItemPresser::Attempt> ItemPresser::attempt(std::shared_ptr<ItemPresser> self, PressMethod method,
                                                PressTarget target, std::int32_t pid, WindowNumbers baseline,
                                                std::optional<PressMethod> lastPressed) {
    const core::Log& log = PressLog::press();
    // Before pressing again, windows that opened since the previous method's press are credited to
    // that method.
    if (lastPressed) {
        const auto late = co_await lateOpened(self, pid, baseline);
        if (late) {
            co_return Attempt{Attempt::Kind::opened, *lastPressed};
        }
    }

    // Every method but revealPress presses straight away; only revealPress asks the revealer
    // first.
    if (method != PressMethod::revealPress) {
        const Watch watch =
            co_await pressAndWatch(self, target, pid, std::nullopt, std::nullopt, std::nullopt, baseline);
        switch (watch.kind) {
        case Watch::Kind::opened:
            co_return Attempt{Attempt::Kind::opened, method};
        case Watch::Kind::noItem:
            co_return Attempt{Attempt::Kind::noItem, method};
        case Watch::Kind::noMenu:
            co_return Attempt{Attempt::Kind::notOpened, method};
        }
    }

    // The revealer is not kept while it answers.
    auto reveal = [bundleID = target.bundleID](PressRevealing& revealer) {
        return revealer.beginReveal(bundleID);
    };
    const auto granted = co_await concurrency::awaitWhileAlive(self->revealer_, std::move(reveal));
    const std::optional<RevealTicket> ticket = granted ? *granted : std::nullopt;
    if (!ticket) {
        log.notice("一時的に見せられませんでした（{}）", target.bundleID);
        co_return Attempt{Attempt::Kind::revealFailed, method};
    }

    if (lastPressed) {
        // Showing the application took a while: the earlier press may have opened its menu meanwhile.
        const auto late = co_await lateOpened(self, pid, baseline);
        if (late) {
            // The late menu opened while the reveal was in force, so the reveal is held for it
            // like a menu opened by this press.
            self->hold(*ticket, pid, std::nullopt, *late, self->settings_.revealHold);
            co_return Attempt{Attempt::Kind::opened, *lastPressed};
        }
    }

    // waitPlaced returns after its wait even when the icon never appeared, so the press is still
    // tried.
    co_await waitPlaced(self, target, pid);
    const Watch watch =
        co_await pressAndWatch(self, target, pid, std::nullopt, std::nullopt, std::nullopt, baseline);
    if (watch.kind == Watch::Kind::opened) {
        // The reveal stays until the hold ends it.
        self->hold(*ticket, pid, std::nullopt, watch.opened, self->settings_.revealHold);
        co_return Attempt{Attempt::Kind::opened, PressMethod::revealPress};
    }
    // Any result other than opened gives the reveal back at once.
    self->endReveal(*ticket);
    co_return Attempt{watch.kind == Watch::Kind::noItem ? Attempt::Kind::noItem : Attempt::Kind::notOpened,
                      method};
}

Task<ItemPresser::Watch> ItemPresser::pressAndWatch(std::shared_ptr<ItemPresser> self, PressTarget target,
                                                    std::int32_t pid,
                                                    std::optional<std::vector<std::int32_t>> watch,
                                                    std::optional<std::string> identifier,
                                                    std::optional<Duration> wait, WindowNumbers baseline) {
    // Without watch, only pid is watched; an identifier selects pressing by identifier over
    // pressing by index; wait defaults to settings openWait.
    const std::vector<std::int32_t> watched = watch.value_or(std::vector<std::int32_t>{pid});
    const auto accessibility = self->accessibility_;

    const int index = target.index;
    auto pressJob = [accessibility, pid, identifier, index] {
        return identifier ? accessibility->press(pid, *identifier, pressTimeout)
                          : accessibility->press(pid, index, pressTimeout);
    };
    const PressCall call = co_await offMain(self->offMain_, std::move(pressJob));
    switch (call.kind()) {
    case PressCall::Kind::noItem:
        co_return Watch{Watch::Kind::noItem, {}};
    case PressCall::Kind::failed:
        // A call that failed is reported as no menu, so pressFlow goes on to the next method
        // rather than ending as not found.
        PressLog::press().notice("押せませんでした（{}・AX {}）", target.bundleID, call.code());
        co_return Watch{Watch::Kind::noMenu, {}};
    case PressCall::Kind::sent:
        break;
    }

    const Duration limit = wait.value_or(self->settings_.openWait);
    const Instant start = self->now_();
    // Polls every watchInterval; an unreadable window list is skipped rather than counted; the
    // first new window ends the wait. Example: baseline {10, 11} and current {10, 11, 14} return
    // opened with {14}.
    for (;;) {
        auto windowsJob = [accessibility, watched] { return windows(*accessibility, watched); };
        const std::optional<WindowNumbers> current = co_await offMain(self->offMain_, std::move(windowsJob));
        if (current) {
            WindowNumbers opened = added(*current, baseline);
            if (!opened.empty()) {
                co_return Watch{Watch::Kind::opened, std::move(opened)};
            }
        }
        if (self->now_() - start < limit && !isCancelled()) {
            co_await self->sleep_(watchInterval);
            continue;
        }
        co_return Watch{Watch::Kind::noMenu, {}};
    }
}

void ItemPresser::hold(const RevealTicket& ticket, std::int32_t pid,
                       std::optional<std::vector<std::int32_t>> watch, WindowNumbers opened, Duration limit) {
    // A second hold for the same ticket id takes the place of the first in holdTasks_.
    holdTasks_.insert_or_assign(
        ticket.id, concurrency::spawn(executor_, holdTask(weak_from_this(), ticket, pid, std::move(watch),
                                                          std::move(opened), limit)));
}

Task<void> ItemPresser::holdTask(std::weak_ptr<ItemPresser> weak, RevealTicket ticket, std::int32_t pid,
                                 std::optional<std::vector<std::int32_t>> watch, WindowNumbers opened,
                                 Duration limit) {
    // The presser is borrowed only long enough to copy what the hold needs, then released.
    std::shared_ptr<ItemPresser> presser = weak.lock();
    if (!presser) {
        co_return;
    }
    // Copies of what the hold needs, so that it gives its ticket back also when
    // the presser goes meanwhile, and never keeps the presser alive.
    const auto accessibility = presser->accessibility_;
    const OffMain runner = presser->offMain_;
    const concurrency::Now now = presser->now_;
    const concurrency::Sleep sleep = presser->sleep_;
    const std::weak_ptr<PressRevealing> revealer = presser->revealer_;
    presser.reset();

    // The hold sleeps before its first check, so it lasts at least one holdInterval.
    const std::vector<std::int32_t> watched = watch.value_or(std::vector<std::int32_t>{pid});
    const Instant start = now();
    // The hold ends when limit passes, on cancellation, or when none of the windows that opened
    // remain.
    while (now() - start < limit) {
        co_await sleep(holdInterval);
        if (isCancelled()) {
            break;
        }
        auto windowsJob = [accessibility, watched] { return windows(*accessibility, watched); };
        const std::optional<WindowNumbers> current = co_await offMain(runner, std::move(windowsJob));
        // Every window that opened has closed (or the list cannot be read): the menu is done.
        if (!current || !sharesAny(*current, opened)) {
            break;
        }
    }
    // The ticket goes back only if the revealer still exists, and the entry is erased only if the
    // presser does.
    if (auto owner = revealer.lock()) {
        owner->endReveal(ticket);
    }
    if (auto self = weak.lock()) {
        self->holdTasks_.erase(ticket.id);
    }
}

// With remember false the method is not recorded, but the press is still logged and reported as
// opened.
PressOutcome ItemPresser::opened(PressMethod method, const PressTarget& target, bool remember) {
    if (remember) {
        memory_.record(method, target.bundleID);
    }
    PressLog::press().info("開きました（{}・{}）", target.bundleID, core::rawValue(method));
    return PressOutcome::opened(method);
}

// Looks at the one process pid only, not a watch list; nullopt means unreadable or no new window.
Task<std::optional<WindowNumbers>> ItemPresser::lateOpened(std::shared_ptr<ItemPresser> self,
                                                           std::int32_t pid, WindowNumbers baseline) {
    const auto accessibility = self->accessibility_;
    auto windowsJob = [accessibility, pid] { return accessibility->windows(pid); };
    const std::optional<WindowNumbers> current = co_await offMain(self->offMain_, std::move(windowsJob));
    if (!current) {
        co_return std::nullopt;
    }
    WindowNumbers opened = added(*current, baseline);
    if (opened.empty()) {
        co_return std::nullopt;
    }
    co_return opened;
}

Task<void> ItemPresser::waitPlaced(std::shared_ptr<ItemPresser> self, PressTarget target, std::int32_t pid) {
    const core::Log& log = PressLog::press();
    const auto accessibility = self->accessibility_;
    const int index = target.index;
    const Instant start = self->now_();
    int polls = 0;
    for (;;) {
        auto placedJob = [accessibility, pid, index] { return accessibility->isPlaced(pid, index); };
        const std::optional<bool> placed = co_await offMain(self->offMain_, std::move(placedJob));
        // polls counts only the sleeps, so the log line appears only when there was actual
        // waiting.
        if (placed == true) {
            if (polls >= 1) {
                log.info("アイコンが置かれるのを待ちました（{}・{}）", target.bundleID,
                         concurrency::millisecondsText(self->now_() - start));
            }
            co_return;
        }
        // The limit follows the latest poll: longer while the frame cannot be read at all.
        const Duration limit = placed ? self->settings_.placeWait : unreadablePlaceWait;
        if (self->now_() - start < limit && !isCancelled()) {
            ++polls;
            co_await self->sleep_(placeInterval);
            continue;
        }
        log.notice("アイコンがメニューバーに置かれないまま押します（{}）", target.bundleID);
        co_return;
    }
}

void ItemPresser::endLeftShown(const std::string& bundleID) {
    // Nothing happens when the bundle has no entry.
    auto entry = leftShown_.find(bundleID);
    if (entry == leftShown_.end()) {
        return;
    }
    LeftShown old = std::move(entry->second);
    // The entry is erased before the watch is cancelled; the cancelled watch returns without
    // ending the reveal, so it is ended here exactly once.
    leftShown_.erase(entry);
    old.task.cancel();
    endReveal(old.ticket);
}

// Does nothing once the revealer is gone.
void ItemPresser::endReveal(const RevealTicket& ticket) const {
    if (const auto revealer = revealer_.lock()) {
        revealer->endReveal(ticket);
    }
}

Task<void> ItemPresser::leaveShown(std::shared_ptr<ItemPresser> self, PressTarget target, std::int32_t pid) {
    const core::Log& log = PressLog::press();
    const std::string bundleID = target.bundleID;
    auto reveal = [bundleID](PressRevealing& revealer) {
        return revealer.beginReveal(bundleID, RevealPurpose::leaveShown);
    };
    const auto granted = co_await concurrency::awaitWhileAlive(self->revealer_, std::move(reveal));
    const std::optional<RevealTicket> ticket = granted ? *granted : std::nullopt;
    if (!ticket) {
        log.notice("メニューバーに出しておけませんでした（{}）", bundleID);
        co_return;
    }
    // The new reveal is in force before the old one is given back, so the
    // application never disappears in between.
    self->endLeftShown(bundleID);

    // Waits for the icon and takes a baseline before the watch starts, so windows already open do
    // not keep the application shown.
    co_await waitPlaced(self, target, pid);
    const auto accessibility = self->accessibility_;
    auto windowsJob = [accessibility, pid] { return accessibility->windows(pid); };
    // An unreadable baseline is passed on as nullopt; the watch then releases as soon as
    // leaveShownHold has passed.
    const std::optional<WindowNumbers> baseline = co_await offMain(self->offMain_, std::move(windowsJob));
    log.notice("押しても開かないので、メニューバーに {} 秒出しておきます（{}）",
               std::chrono::duration_cast<std::chrono::seconds>(self->settings_.leaveShownHold).count(),
               bundleID);

    auto task =
        concurrency::spawn(self->executor_, leaveShownWatch(self->weak_from_this(), *ticket, pid, baseline));
    // Another leave-shown for the application may have finished while this one
    // waited; the newer reveal takes over from it.
    self->endLeftShown(bundleID);
    // The new ticket and its watch task replace whatever the entry held.
    self->leftShown_.insert_or_assign(bundleID, LeftShown{*ticket, std::move(task)});
}

Task<void> ItemPresser::leaveShownWatch(std::weak_ptr<ItemPresser> weak, RevealTicket ticket,
                                        std::int32_t pid, std::optional<WindowNumbers> baseline) {
    std::shared_ptr<ItemPresser> presser = weak.lock();
    if (!presser) {
        co_return;
    }
    const auto accessibility = presser->accessibility_;
    const OffMain runner = presser->offMain_;
    const concurrency::Now now = presser->now_;
    const concurrency::Sleep sleep = presser->sleep_;
    const std::weak_ptr<PressRevealing> revealer = presser->revealer_;
    const Duration least = presser->settings_.leaveShownHold;
    const Duration most = presser->settings_.leaveShownLimit;
    // As in holdTask, only copies are kept, so the watch never keeps the presser alive.
    presser.reset();

    const Instant start = now();
    std::optional<Instant> quietSince;
    // The first check comes only after one leaveShownInterval.
    co_await sleep(leaveShownInterval);
    for (;;) {
        if (isCancelled()) {
            // Whoever cancelled the watch has given the reveal back.
            co_return;
        }
        const Duration elapsed = now() - start;
        // Until leaveShownHold has passed, nothing is checked.
        if (elapsed < least) {
            co_await sleep(leaveShownInterval);
            continue;
        }
        // Between leaveShownHold and leaveShownLimit, release waits for leaveShownGrace of
        // unbroken quiet, and any new window restarts that quiet. After leaveShownLimit, or
        // without a baseline, the loop releases at once.
        if (elapsed < most && baseline) {
            auto windowsJob = [accessibility, pid] { return accessibility->windows(pid); };
            const std::optional<WindowNumbers> current = co_await offMain(runner, std::move(windowsJob));
            // An unreadable list counts as a menu being open.
            if (!current || !added(*current, *baseline).empty()) {
                quietSince.reset();
                co_await sleep(leaveShownInterval);
                continue;
            }
            if (!quietSince) {
                quietSince = now();
            }
            if (now() - *quietSince < leaveShownGrace) {
                co_await sleep(leaveShownInterval);
                continue;
            }
        }
        break;
    }
    // A cancellation during the last sleep means the canceller has already given the reveal back,
    // so it is not ended twice.
    if (isCancelled()) {
        co_return;
    }
    PressLog::press().info("出しておいたアイコンを戻します（{}）", ticket.bundleID);
    if (auto owner = revealer.lock()) {
        owner->endReveal(ticket);
    }
    if (auto self = weak.lock()) {
        auto entry = self->leftShown_.find(ticket.bundleID);
        // A newer leave-shown for the application is left alone.
        if (entry != self->leftShown_.end() && entry->second.ticket == ticket) {
            self->leftShown_.erase(entry);
        }
    }
}

} // namespace pellacor::system
