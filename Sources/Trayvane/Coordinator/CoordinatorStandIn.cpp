#include "Concurrency/TaskContext.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Planning/NotchPlanner.h"
#include "MenuBarCore/Planning/OrderPlanner.h"
#include "MenuBarCore/Planning/UserSwitcherStandIn.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarSystem/Pressing/SystemItemTarget.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace pellacor::coordinator {

using core::UserSwitcherStandIn;

namespace {

const char* appearsWord(bool appears) {
    return appears ? "出る" : "出ない";
}

void logStandInPlacement(const OrderOutcome& outcome) {
    const auto& log = core::Log::app();
    switch (outcome.kind()) {
    case OrderOutcome::Kind::written:
        // The write logged itself.
        return;
    case OrderOutcome::Kind::unchanged:
        log.info("利用者の切り替えの代わりのアイコンは、もう操作口の右隣にあります");
        return;
    case OrderOutcome::Kind::needsFolder:
        log.notice("利用者の切り替えの代わりのアイコンを、操作口の右隣へ動かせません（配置表のフォルダを選ん"
                   "でいない）。"
                   "macOS が置いた場所のままです");
        return;
    case OrderOutcome::Kind::failed:
        log.notice("利用者の切り替えの代わりのアイコンを、操作口の右隣へ動かせませんでした（配置表が読めない"
                   "・まだ載っ"
                   "ていない）");
        return;
    case OrderOutcome::Kind::noControl:
    case OrderOutcome::Kind::skipped:
    case OrderOutcome::Kind::changedBeforeWrite:
        log.info("利用者の切り替えの代わりのアイコンは、いまは動かしません（{}）", toString(outcome));
        return;
    }
}

} // namespace

// The stand-in's placement beside the control item, and its press of the real one.
struct Coordinator::StandIn {
    // The placement task: places, then logs the outcome.
    static concurrency::Task<OrderOutcome> placement(std::weak_ptr<Coordinator> weak, Generation generation);
    // Puts the stand-in right of the control item in the layout table: up to four
    // attempts, at once and after 1, 2 and 3 s more, while the system has not
    // listed it yet or the table moves under the write. Each attempt is a
    // step the order run carries out, after any order it is writing.
    static concurrency::Task<OrderOutcome> placeNextToControl(std::weak_ptr<Coordinator> weak,
                                                              Generation generation);
    // One attempt, as the order run carries it out.
    static concurrency::Task<OrderOutcome> step(std::weak_ptr<Coordinator> weak,
                                                std::shared_ptr<system::ItemReordering> service);
    // Whether a placement attempt may go on: the stand-in shown and the table writable.
    static bool mayPlace(const Coordinator& self);
    static concurrency::Task<std::optional<system::PressOutcome>>
    pressRealOne(std::weak_ptr<Coordinator> weak);
};

void Coordinator::restoreUserSwitcherAnswer(std::optional<bool> answer) {
    if (isShutDown || realUserSwitcherInBar || !answer) {
        return;
    }
    realUserSwitcherInBar = answer;
    core::Log::app().info("利用者の切り替えは、前の起動で決めた答え（{}設定）から始めます",
                          appearsWord(*answer));
    updateStandIn();
}

void Coordinator::noteUserSwitcher(const system::ItemReading::Result& result,
                                   std::optional<Generation> mark) {
    if (isShutDown) {
        return;
    }
    const auto read = result.value();
    if (!read) {
        return;
    }
    const auto& log = core::Log::app();
    const bool realSeen = UserSwitcherStandIn::contains(*read);
    if (userSwitcherUnreachable && realSeen) {
        userSwitcherUnreachable = false;
        log.info("本物の利用者の切り替えが見えたので、また本物を押しにいきます");
    }

    // Only a read of a bar without restriction shows every item, so only such a
    // read can say that the real one is not there. A mark taken under an older
    // restriction generation proves nothing; without a mark, a bar that has never
    // been restricted still tells where the real one sits.
    const auto unrestricted = core::VisibilityPlan::noRestriction();
    const bool agentSeen = std::any_of(read->begin(), read->end(), [](const core::ItemSnapshot& item) {
        return item.ownerBundleID() == UserSwitcherStandIn::ownerBundleID;
    });
    const bool lifted =
        requestedPlan == unrestricted && services.visibility->currentPlan() == unrestricted && agentSeen;
    const bool countsUnrestricted = mark && *mark == applyTask.generation() && lifted;
    const bool seesEverything = mark ? countsUnrestricted : lifted && !hasRequestedRestriction;
    const bool chevronSeen = core::NotchPlanner::chevron(*read).has_value();
    if (seesEverything && !userSwitcherUnreachable && !realSeen && chevronSeen) {
        userSwitcherUnreachable = true;
        log.info("本物の利用者の切り替えは「≪」の後ろにあるので、押したら外さずに予備のメニューを出します");
    }

    if (const auto real = UserSwitcherStandIn::real(*read);
        real && real->frame() && real->frame()->width() > 0 && requestedPlan == unrestricted) {
        const double width = real->frame()->width();
        const bool changed = realUserSwitcherWidth != width;
        // Stored before it is told, so that whoever redraws on the news reads the new width.
        realUserSwitcherWidth = width;
        if (changed && callbacks.onUserSwitcherWidth) {
            callbacks.onUserSwitcherWidth(width);
        }
    }

    const auto answer = UserSwitcherStandIn::update(realUserSwitcherInBar, *read, countsUnrestricted);
    if (!answer || answer == realUserSwitcherInBar) {
        return;
    }
    realUserSwitcherInBar = answer;
    log.notice("利用者の切り替えは、メニューバーに{}設定です", appearsWord(*answer));
    if (callbacks.onUserSwitcherAnswer) {
        callbacks.onUserSwitcherAnswer(*answer);
    }
    updateStandIn();
}

void Coordinator::updateStandIn() {
    bool wanted = false;
    if (isShutDown) {
        if (!isUserSwitcherStandInShown) {
            return;
        }
    } else {
        // Revealing everything lifts the restriction and the real one shows,
        // unless the notch handling keeps something off: then the bar stays
        // restricted, as in a reveal, and the real one stays away.
        core::MenuBarState state = effectiveState();
        if (state == core::MenuBarState::revealedAll && !keptOffForRoom().empty()) {
            state = core::MenuBarState::revealed;
        }
        wanted = UserSwitcherStandIn::shouldShow(switchOn(core::FeatureSwitch::userSwitcherStandIn), state,
                                                 realUserSwitcherInBar);
        if (wanted == isUserSwitcherStandInShown) {
            return;
        }
    }
    isUserSwitcherStandInShown = wanted;
    core::Log::app().info("利用者の切り替えの代わりのアイコンを{}ます", wanted ? "出し" : "消し");
    if (callbacks.onUserSwitcherStandIn) {
        callbacks.onUserSwitcherStandIn(wanted);
    }
    // Hiding leaves a placement under way to its own checks.
    if (wanted && !isShutDown) {
        standInPlacement.start(
            [this](Generation generation) { return StandIn::placement(weak_from_this(), generation); });
    }
}

concurrency::Task<OrderOutcome> Coordinator::StandIn::placement(std::weak_ptr<Coordinator> weak,
                                                                Generation generation) {
    OrderOutcome outcome = co_await placeNextToControl(std::move(weak), generation);
    logStandInPlacement(outcome);
    co_return outcome;
}

bool Coordinator::StandIn::mayPlace(const Coordinator& self) {
    return self.isUserSwitcherStandInShown && self.canWriteNow();
}

concurrency::Task<OrderOutcome> Coordinator::StandIn::placeNextToControl(std::weak_ptr<Coordinator> weak,
                                                                         Generation generation) {
    concurrency::Sleep sleep;
    {
        auto self = weak.lock();
        if (!self || !self->services.reorderer) {
            co_return OrderOutcome::skipped();
        }
        sleep = self->clocks.sleep;
    }
    const std::vector<Duration> delays = standInPlacementDelays();
    for (std::size_t attempt = 0; attempt < delays.size(); ++attempt) {
        if (attempt > 0) {
            co_await sleep(delays[attempt]);
        }
        if (!concurrency::lockIfCurrent(weak, &Coordinator::standInPlacement, generation, &mayPlace)) {
            co_return OrderOutcome::skipped();
        }
        auto place = [](Coordinator& self) { return self.placeStandInThroughRun(); };
        const auto outcome = co_await concurrency::awaitWhileAlive(weak, place);
        if (!outcome) {
            co_return OrderOutcome::skipped();
        }
        // Not listed yet, or the table moved under the write: the next attempt.
        if (outcome->kind() != OrderOutcome::Kind::changedBeforeWrite) {
            co_return *outcome;
        }
    }
    co_return OrderOutcome::failed();
}

concurrency::Task<OrderOutcome>
Coordinator::placeStandInStep(std::shared_ptr<system::ItemReordering> service) {
    return StandIn::step(weak_from_this(), std::move(service));
}

concurrency::Task<OrderOutcome> Coordinator::StandIn::step(std::weak_ptr<Coordinator> weak,
                                                           std::shared_ptr<system::ItemReordering> service) {
    std::string selfID;
    {
        const auto self = weak.lock();
        if (!self || !mayPlace(*self)) {
            co_return OrderOutcome::skipped();
        }
        selfID = self->timings.selfBundleID;
    }
    const std::string key = core::OrderPlanner::followerKey(selfID, standInItemName);
    const auto& log = core::Log::app();
    const auto read = co_await service->readTable();
    // Given up for a late answer: the run has gone on without it.
    if (concurrency::isCancelled()) {
        co_return OrderOutcome::skipped();
    }
    if (!read.isOk()) {
        if (read.reason() == system::UnavailableReason::layoutFolderNotGranted) {
            co_return OrderOutcome::needsFolder();
        }
        co_return OrderOutcome::failed();
    }
    const core::LayoutTable table = *read.value();
    // The system lists a new item in the table a moment after it appears.
    if (!table.contains(key)) {
        co_return OrderOutcome::changedBeforeWrite();
    }
    if (const auto self = weak.lock(); !self || !mayPlace(*self)) {
        co_return OrderOutcome::skipped();
    }
    const auto value = core::OrderPlanner::followerValue(table, selfID, standInItemName, {});
    if (!value) {
        co_return OrderOutcome::unchanged();
    }
    // One entry, written only over the table as read.
    core::LayoutTable entry;
    entry.emplace(key, *value);
    const auto written = co_await service->write(std::move(entry), table);
    if (concurrency::isCancelled()) {
        co_return OrderOutcome::skipped();
    }
    if (written.isOk()) {
        log.info("利用者の切り替えの代わりのアイコンを、操作口の右隣に置きました");
        co_return OrderOutcome::written(1);
    }
    if (written.reason() == system::UnavailableReason::layoutChanged) {
        co_return OrderOutcome::changedBeforeWrite();
    }
    log.error("利用者の切り替えの代わりのアイコンを、操作口の右隣に置けませんでした");
    co_return OrderOutcome::failed();
}

// -- Pressing the real one --------------------------------------------------------

concurrency::Task<std::optional<system::PressOutcome>> Coordinator::pressUserSwitcher() {
    return StandIn::pressRealOne(weak_from_this());
}

concurrency::Task<std::optional<system::PressOutcome>>
Coordinator::StandIn::pressRealOne(std::weak_ptr<Coordinator> weak) {
    auto self = weak.lock();
    if (!self || self->isShutDown || !self->presser) {
        co_return std::nullopt;
    }
    const auto& log = core::Log::app();
    if (self->isPressingItem) {
        log.notice("前に押したのを待っているので、利用者の切り替えは押しません");
        co_return std::nullopt;
    }
    if (self->userSwitcherUnreachable) {
        log.notice("本物の利用者の切り替えは前に見つからなかったので、外さずに予備のメニューへ回します");
        co_return system::PressOutcome::notFound();
    }
    if (!self->temporary->lifts().empty()) {
        log.notice("本物のメニューを開いている間なので、利用者の切り替えは押し直しません");
        co_return std::nullopt;
    }
    self->isPressingItem = true;
    self->setBelowBar(false);
    log.info("利用者の切り替えの代わりのアイコンから、本物を押します");
    const concurrency::Now now = self->clocks.now;
    const Instant start = now();
    const Duration limit = self->timings.pressLimit;
    concurrency::MainExecutor* const executor = self->clocks.executor;

    auto press = self->presser->pressSystemItem(system::SystemItemTarget::userSwitcher());
    self.reset();
    auto result = co_await pressWithinLimit(executor, limit, std::move(press));
    self = weak.lock();
    if (!self) {
        co_return std::nullopt;
    }
    self->isPressingItem = false;
    if (!result) {
        if (result.isTimedOut()) {
            log.notice("利用者の切り替えを押したのが {} 秒で終わらないので、待つのをやめます",
                       std::chrono::duration_cast<std::chrono::seconds>(limit).count());
        }
        co_return std::nullopt;
    }
    const system::PressOutcome outcome = *result;
    log.info("利用者の切り替えを押した結果（{}・{}）", system::toString(outcome),
             concurrency::millisecondsText(now() - start));
    if (outcome == system::PressOutcome::notFound() && !self->isShutDown) {
        self->userSwitcherUnreachable = true;
        log.notice("制限を外しても、本物の利用者の切り替えが見つかりませんでした（「≪」の後ろかもしれないので"
                   "、出ない設定"
                   "とは決めません）");
    }
    co_return outcome;
}

} // namespace pellacor::coordinator
