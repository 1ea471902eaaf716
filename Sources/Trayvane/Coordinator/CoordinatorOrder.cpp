#include "Concurrency/Promise.h"
#include "Concurrency/TaskContext.h"
#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Planning/OrderPlanner.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>
#include <variant>

namespace pellacor::coordinator {

using core::OrderPlanner;

namespace {

// The distinct bundle identifiers of layout keys, sorted and joined by ","; keys
// that do not parse are left out.
std::string bundleList(const std::vector<std::string>& keys) {
    std::set<std::string> bundles;
    for (const auto& key : keys) {
        if (auto parsed = OrderPlanner::parse(key)) {
            bundles.insert(parsed->bundleID);
        }
    }
    return fmt::format("{}", fmt::join(bundles, ","));
}

std::vector<std::string> keysOf(const core::LayoutTable& table) {
    std::vector<std::string> keys;
    keys.reserve(table.size());
    for (const auto& [key, value] : table) {
        keys.push_back(key);
    }
    return keys;
}

// The bar's order, the missing applications at the far left, each further left than the one before.
core::LayoutTable withMissingAtLeft(const core::LayoutTable& table, const std::vector<std::string>& missing) {
    core::LayoutTable extended = table;
    double largest = table.empty() ? 0.0 : table.begin()->second;
    for (const auto& [key, value] : table) {
        largest = std::max(largest, value);
    }
    double step = 0;
    for (const auto& key : missing) {
        extended[key] = largest + ++step;
    }
    return extended;
}

bool isFolderNotGranted(const system::SystemResult<core::LayoutTable>& result) {
    return result.reason() == system::UnavailableReason::layoutFolderNotGranted;
}

// Whether the table holds any key of the program's own but the stand-in's:
// none until the bar has recorded the control item.
bool hasOwnKey(const core::LayoutTable& table, const std::string& selfBundleID, std::string_view standIn) {
    return std::ranges::any_of(table, [&](const auto& entry) {
        const auto parsed = OrderPlanner::parse(entry.first);
        return parsed && parsed->bundleID == selfBundleID && parsed->name != standIn;
    });
}

// Runs one request as a task of its own, so that the run can stop waiting
// for it; the outcome goes to the run if it still waits.
concurrency::Task<void> runRequest(concurrency::Task<OrderOutcome> request,
                                   concurrency::Promise<OrderOutcome> promise) {
    auto outcome = co_await std::move(request);
    promise.setValue(outcome);
}

} // namespace

// Reading, planning and writing the layout table. What waits and what runs is
// the OrderWriting's.
struct Coordinator::Order {
    static concurrency::Task<OrderOutcome> apply(std::weak_ptr<Coordinator> weak, bool reordered);
    static concurrency::Task<OrderOutcome> placeStandIn(std::weak_ptr<Coordinator> weak);
    // The rest of a run: carries out what waited for it, orders and a step
    // of the stand-in's placement, while the state allows writing, then ends
    // it. The outcome of the last order request it carried out.
    static concurrency::Task<std::optional<OrderOutcome>>
    serveWaiting(std::weak_ptr<Coordinator> weak, std::shared_ptr<system::ItemReordering> service);
    // One request, given up when the service has not answered within
    // `orderLimit`: the request is cancelled, so that a late answer writes
    // nothing, and the run goes on.
    static concurrency::Task<OrderOutcome> withinLimit(std::weak_ptr<Coordinator> weak,
                                                       concurrency::Task<OrderOutcome> request);
    // One attempt and, when the table moved before the write, one more at once.
    static concurrency::Task<OrderOutcome> applyOnce(std::weak_ptr<Coordinator> weak, bool reordered,
                                                     std::shared_ptr<system::ItemReordering> service);
    static concurrency::Task<OrderOutcome> attempt(std::weak_ptr<Coordinator> weak, bool reordered,
                                                   std::shared_ptr<system::ItemReordering> service);
    // The coordinator after an await when it may still write; else nothing, and
    // the request is deferred until the state allows writing.
    static std::shared_ptr<Coordinator> lockForWriting(const std::weak_ptr<Coordinator>& weak,
                                                       bool reordered);
    // The outcome of an attempt whose table could not be read (the folder not
    // granted is told as no order), and of one whose write failed.
    static OrderOutcome unreadTable(Coordinator& self, const system::SystemResult<core::LayoutTable>& read);
    static OrderOutcome unwrittenTable(const system::SystemResult<core::LayoutTable>& written);
    // The outcome of an attempt whose plan was refused. A table without the
    // control item's key before the bar has had the time to record it is no
    // fault: the request is made again once it has. Otherwise the fault is
    // said once, until a plan is made again.
    static OrderOutcome refusedPlan(Coordinator& self, const core::LayoutTable& table, bool reordered);
    // The changes that bring the table to the profile's order (to the bar's own
    // order, the missing shown applications added, unless `reordered`); nothing
    // when the planner refuses.
    static std::optional<core::LayoutTable> plannedChanges(const Coordinator& self,
                                                           const core::LayoutTable& table, bool reordered);
    static std::set<core::AppKey> runningApps(const Coordinator& self);
    static concurrency::Task<void> refreshLayoutOrder(std::weak_ptr<Coordinator> weak);
    static concurrency::Task<OrderOutcome> placeMissingShown(std::weak_ptr<Coordinator> weak);
    // Writes the order after a change of the profile; tells when a change
    // made on the sections page needs the layout folder.
    static concurrency::Task<void> afterChange(std::weak_ptr<Coordinator> weak, bool reordered, bool onPage);
    static concurrency::Task<void> folderGranted(std::weak_ptr<Coordinator> weak);
};

std::shared_ptr<Coordinator> Coordinator::Order::lockForWriting(const std::weak_ptr<Coordinator>& weak,
                                                                bool reordered) {
    auto self = weak.lock();
    if (self && !self->canWriteNow()) {
        self->orderWriting->defer(reordered);
        return nullptr;
    }
    return self;
}

bool Coordinator::canWriteNow() const {
    return !isShutDown && services.reorderer && isWritableState(effectiveState());
}

std::set<core::AppKey> Coordinator::Order::runningApps(const Coordinator& self) {
    std::set<core::AppKey> running;
    for (const auto& bundleID : self.services.appWatcher->runningBundleIDs()) {
        running.insert(core::AppKey(bundleID));
    }
    return running;
}

std::map<core::AppKey, int> Coordinator::shownIconCounts() const {
    const std::set<core::AppKey> running = Order::runningApps(*this);
    std::map<core::AppKey, int> counts;
    for (const auto& snapshot : reading->items()) {
        const core::AppKey owner = snapshot.owner();
        if (running.contains(owner)) {
            ++counts[owner];
        }
    }
    std::set<core::AppKey> listed = reading->knownOwners();
    for (const auto& [app, section] : profile().sections) {
        listed.insert(app);
    }
    for (const auto& app : listed) {
        if (running.contains(app)) {
            counts.try_emplace(app, 1);
        }
    }
    std::erase_if(counts, [this](const auto& entry) {
        const core::AppKey& app = entry.first;
        return app.isApple() || app.bundleID() == timings.selfBundleID ||
               profile().section(app) != core::Section::shown;
    });
    return counts;
}

void Coordinator::profileChanged(const ProfileChange& change) {
    if (isShutDown) {
        return;
    }
    const core::Profile& now = change.after;
    const core::Profile& before = change.before;
    if (change.switched()) {
        orderWriting->forgetReorderWaitingForFolder();
    }
    enforce();
    // The one place that decides whether a change of the profile is written
    // into the layout table. Another profile brings its own order, when it
    // has one that differs; a change the person made on the sections page is
    // put on the bar, their order imposed when they reordered. What the
    // engine took in from the bar, and a Command-drag, are on the bar already
    // (applications it newly shows get their places from the placement).
    std::optional<bool> reordered;
    if (change.switched()) {
        reordered = !now.order.empty() && now.order != before.order;
    } else if (change.changedOffBar && change.origin == core::EditOrigin::person &&
               (now.sections != before.sections || now.order != before.order)) {
        reordered = now.order != before.order;
    }
    if (!reordered || !services.reorderer) {
        return;
    }
    concurrency::spawn(*clocks.executor,
                       Order::afterChange(weak_from_this(), *reordered, change.changedOffBar),
                       "profile order");
}

concurrency::Task<void> Coordinator::Order::afterChange(std::weak_ptr<Coordinator> weak, bool reordered,
                                                        bool onPage) {
    auto apply = [reordered](Coordinator& self) { return self.applyOrder(reordered); };
    const auto outcome = co_await concurrency::awaitWhileAlive(weak, apply);
    if (!onPage || !outcome || outcome->kind() != OrderOutcome::Kind::needsFolder) {
        co_return;
    }
    if (const auto self = weak.lock(); self && self->callbacks.onOrderNeedsFolder) {
        self->callbacks.onOrderNeedsFolder();
    }
}

concurrency::Task<OrderOutcome> Coordinator::applyOrder(bool reordered) {
    return Order::apply(weak_from_this(), reordered);
}

concurrency::Task<OrderOutcome> Coordinator::Order::apply(std::weak_ptr<Coordinator> weak, bool reordered) {
    auto self = weak.lock();
    if (!self || !self->services.reorderer || self->isShutDown) {
        co_return OrderOutcome::skipped();
    }
    const core::MenuBarState state = self->effectiveState();
    if (!isWritableState(state)) {
        self->orderWriting->defer(reordered);
        core::Log::app().info("並べ替え：いまは書きません（状態 {}）。書いてよい状態に戻ったら書きます",
                              core::rawValue(state));
        co_return OrderOutcome::skipped();
    }
    // A run under way carries the request out.
    if (!self->orderWriting->beginRun(reordered)) {
        co_return OrderOutcome::skipped();
    }
    const std::shared_ptr<system::ItemReordering> service = self->services.reorderer;
    self.reset();

    const OrderOutcome first = co_await withinLimit(weak, applyOnce(weak, reordered, service));
    const std::optional<OrderOutcome> last = co_await serveWaiting(weak, service);
    co_return last.value_or(first);
}

concurrency::Task<OrderOutcome> Coordinator::placeStandInThroughRun() {
    return Order::placeStandIn(weak_from_this());
}

concurrency::Task<OrderOutcome> Coordinator::Order::placeStandIn(std::weak_ptr<Coordinator> weak) {
    auto self = weak.lock();
    if (!self || !self->canWriteNow()) {
        co_return OrderOutcome::skipped();
    }
    // A run under way carries the step out after its request, so that the
    // two writes never meet.
    if (!self->orderWriting->beginRunToPlace()) {
        auto turn = self->orderWriting->waitToPlace();
        self.reset();
        auto outcome = co_await std::move(turn);
        co_return outcome ? *outcome : OrderOutcome::skipped();
    }
    const std::shared_ptr<system::ItemReordering> service = self->services.reorderer;
    auto step = self->placeStandInStep(service);
    self.reset();
    const OrderOutcome outcome = co_await withinLimit(weak, std::move(step));
    (void)co_await serveWaiting(weak, service);
    co_return outcome;
}

concurrency::Task<std::optional<OrderOutcome>>
Coordinator::Order::serveWaiting(std::weak_ptr<Coordinator> weak,
                                 std::shared_ptr<system::ItemReordering> service) {
    std::optional<OrderOutcome> last;
    while (true) {
        auto self = weak.lock();
        if (!self) {
            co_return last;
        }
        if (!self->canWriteNow()) {
            break;
        }
        if (const auto next = self->orderWriting->takePending()) {
            self.reset();
            last = co_await withinLimit(weak, applyOnce(weak, *next, service));
            continue;
        }
        if (auto waiting = self->orderWriting->takePlacement()) {
            auto step = self->placeStandInStep(service);
            self.reset();
            const OrderOutcome outcome = co_await withinLimit(weak, std::move(step));
            waiting->setValue(outcome);
            continue;
        }
        break;
    }
    if (const auto self = weak.lock()) {
        self->orderWriting->endRun();
    }
    co_return last;
}

concurrency::Task<OrderOutcome> Coordinator::Order::withinLimit(std::weak_ptr<Coordinator> weak,
                                                                concurrency::Task<OrderOutcome> request) {
    concurrency::MainExecutor* executor = nullptr;
    Duration limit{};
    {
        const auto self = weak.lock();
        if (!self) {
            co_return OrderOutcome::skipped();
        }
        executor = self->clocks.executor;
        limit = self->timings.orderLimit;
    }
    // The service bounds nothing itself: a table on a file system that hangs
    // would hold the run, and every later request merged into it, for ever.
    concurrency::Promise<OrderOutcome> promise;
    auto future = promise.future();
    auto running = concurrency::spawn(*executor, runRequest(std::move(request), std::move(promise)), "order");
    auto result = co_await std::move(future).waitFor(limit);
    if (result) {
        co_return *result;
    }
    running.cancel();
    if (!result.isTimedOut()) {
        // The request went away without an outcome: nothing was written.
        co_return OrderOutcome::skipped();
    }
    core::Log::app().error(
        "並べ替え：配置表の読み書きが {} 秒で終わらないので、待つのをやめます（並びは書けていません）",
        std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    co_return OrderOutcome::failed();
}

concurrency::Task<OrderOutcome>
Coordinator::Order::applyOnce(std::weak_ptr<Coordinator> weak, bool reordered,
                              std::shared_ptr<system::ItemReordering> service) {
    OrderOutcome outcome = co_await attempt(weak, reordered, service);
    if (outcome.kind() == OrderOutcome::Kind::changedBeforeWrite) {
        if (!lockForWriting(weak, reordered)) {
            co_return OrderOutcome::skipped();
        }
        outcome = co_await attempt(weak, reordered, service);
        if (outcome.kind() == OrderOutcome::Kind::changedBeforeWrite) {
            outcome = OrderOutcome::failed();
        }
    }
    if (outcome.kind() == OrderOutcome::Kind::needsFolder && reordered) {
        if (auto self = weak.lock()) {
            self->orderWriting->reorderWaitsForFolder();
        }
    }
    co_return outcome;
}

concurrency::Task<OrderOutcome> Coordinator::Order::attempt(std::weak_ptr<Coordinator> weak, bool reordered,
                                                            std::shared_ptr<system::ItemReordering> service) {
    std::vector<core::AppKey> startOrder;
    core::Uuid startID;
    {
        auto self = weak.lock();
        if (!self) {
            co_return OrderOutcome::skipped();
        }
        startOrder = self->profile().order;
        startID = self->profile().id();
    }

    const auto read = co_await service->readTable();
    // Given up for a late answer: the run has gone on without it.
    if (concurrency::isCancelled()) {
        co_return OrderOutcome::skipped();
    }

    auto self = lockForWriting(weak, reordered);
    if (!self) {
        co_return OrderOutcome::skipped();
    }
    if (!read.isOk()) {
        co_return unreadTable(*self, read);
    }
    const core::LayoutTable table = *read.value();
    const std::optional<core::LayoutTable> planned = plannedChanges(*self, table, reordered);
    if (!planned) {
        co_return refusedPlan(*self, table, reordered);
    }
    self->orderWriting->planMade();
    const core::LayoutTable& changes = *planned;
    const core::Log log = core::Log::app();
    if (changes.empty()) {
        log.info("並べ替え：もう望む並びです（書きません）");
        self->reportAndAdopt(OrderPlanner::currentOrder(table, self->timings.selfBundleID), startOrder,
                             startID);
        co_return OrderOutcome::unchanged();
    }

    const std::string changed = bundleList(keysOf(changes));
    const int count = static_cast<int>(changes.size());
    self.reset();
    const auto written = co_await service->write(changes, table);

    self = weak.lock();
    if (!self || concurrency::isCancelled()) {
        co_return OrderOutcome::skipped();
    }
    if (written.isOk()) {
        log.info("並べ替え：配置表を書きました（{} 個・{}）", count, changed);
        self->reportAndAdopt(OrderPlanner::currentOrder(*written.value(), self->timings.selfBundleID),
                             startOrder, startID);
        co_return OrderOutcome::written(count);
    }
    co_return unwrittenTable(written);
}

OrderOutcome Coordinator::Order::unreadTable(Coordinator& self,
                                             const system::SystemResult<core::LayoutTable>& read) {
    if (isFolderNotGranted(read)) {
        core::Log::app().info("並べ替え：配置表のフォルダをまだ選んでもらっていません（書きません）");
        if (self.callbacks.onLayoutOrder) {
            self.callbacks.onLayoutOrder(std::nullopt);
        }
        return OrderOutcome::needsFolder();
    }
    core::Log::app().error("並べ替え：配置表を読めません（{}）", system::toString(read));
    return OrderOutcome::failed();
}

OrderOutcome Coordinator::Order::unwrittenTable(const system::SystemResult<core::LayoutTable>& written) {
    if (written.reason() == system::UnavailableReason::layoutChanged) {
        core::Log::app().notice("並べ替え：決めてから書くまでに配置表が動きました（書かずに読み直します）");
        return OrderOutcome::changedBeforeWrite();
    }
    core::Log::app().error("並べ替え：配置表を書けません（{}）", system::toString(written));
    return OrderOutcome::failed();
}

std::optional<core::LayoutTable>
Coordinator::Order::plannedChanges(const Coordinator& self, const core::LayoutTable& table, bool reordered) {
    const core::Log log = core::Log::app();
    const std::string& selfBundleID = self.timings.selfBundleID;
    core::Profile planned = self.profile();
    const std::vector<std::string> missing =
        OrderPlanner::missingShownKeys(table, planned, selfBundleID, self.shownIconCounts());
    if (!missing.empty()) {
        log.info("並べ替え：配置表に無い「表示」のアプリを書き足します（{}）", bundleList(missing));
    }
    const std::set<core::AppKey> running = runningApps(self);
    const std::vector<std::string> apple =
        OrderPlanner::appleKeysLeftOfControl(table, selfBundleID, {standInItemName}, running);
    if (!apple.empty()) {
        log.info("並べ替え：操作口の左にある Apple のアイコンを右へ寄せます（{}）", bundleList(apple));
    }
    if (!reordered) {
        planned.order = OrderPlanner::currentOrder(withMissingAtLeft(table, missing), selfBundleID);
    }

    std::set<core::AppKey> movable = running;
    for (const auto& [app, section] : planned.sections) {
        movable.insert(app);
    }
    std::optional<std::string> followName;
    std::set<std::string> keepNames;
    if (self.isUserSwitcherStandInShown) {
        followName = standInItemName;
    } else {
        keepNames.insert(standInItemName);
    }
    const OrderPlanner::PlanResult plan =
        OrderPlanner::plan(table, planned, selfBundleID, keepNames, followName, movable, missing, apple);
    if (std::holds_alternative<OrderPlanner::Refusal>(plan)) {
        return std::nullopt;
    }
    return std::get<core::LayoutTable>(plan);
}

OrderOutcome Coordinator::Order::refusedPlan(Coordinator& self, const core::LayoutTable& table,
                                             bool reordered) {
    const core::Log log = core::Log::app();
    const Instant now = self.clocks.now();
    const Duration waited = now - self.startedAt.value_or(now);
    if (!hasOwnKey(table, self.timings.selfBundleID, standInItemName) &&
        waited < self.timings.controlKeyWait) {
        log.info(
            "並べ替え：メニューバーがまだ操作口を配置表に載せていません（いまは書かず、載るころに書きます）");
        self.orderWriting->waitForControlKey(reordered, self.timings.controlKeyWait - waited);
        return OrderOutcome::noControl();
    }
    if (self.orderWriting->noteRefusal()) {
        log.error("並べ替え：配置表に操作口のキーが無いか、2つあります（書きません）");
    } else {
        log.info("並べ替え：配置表の操作口のキーは、まだ無いか、2つあるままです（書きません）");
    }
    return OrderOutcome::noControl();
}

void Coordinator::reportAndAdopt(const std::vector<core::AppKey>& barOrder,
                                 const std::vector<core::AppKey>& startOrder, const core::Uuid& startID) {
    if (callbacks.onLayoutOrder) {
        callbacks.onLayoutOrder(barOrder);
    }
    if (profile().order == barOrder) {
        return;
    }
    // Somebody else changed the profile during the awaits: their order stands.
    if (profile().order != startOrder || profile().id() != startID || isShutDown) {
        return;
    }
    services.profiles->edit(core::ProfileEdit::ordering(startID, barOrder, core::EditOrigin::engine));
}

concurrency::Task<void> Coordinator::layoutFolderGranted() {
    return Order::folderGranted(weak_from_this());
}

concurrency::Task<void> Coordinator::Order::folderGranted(std::weak_ptr<Coordinator> weak) {
    auto refresh = [](Coordinator& self) { return self.refreshLayoutOrder(); };
    if (!co_await concurrency::awaitWhileAlive(weak, refresh)) {
        co_return;
    }
    auto applyWaiting = [](Coordinator& self) {
        return self.applyOrder(self.orderWriting->isReorderWaitingForFolder());
    };
    const auto outcome = co_await concurrency::awaitWhileAlive(weak, applyWaiting);
    const auto self = weak.lock();
    if (self && outcome && outcome->kind() != OrderOutcome::Kind::needsFolder &&
        outcome->kind() != OrderOutcome::Kind::skipped) {
        self->orderWriting->forgetReorderWaitingForFolder();
    }
}

concurrency::Task<void> Coordinator::refreshLayoutOrder() {
    return Order::refreshLayoutOrder(weak_from_this());
}

concurrency::Task<void> Coordinator::Order::refreshLayoutOrder(std::weak_ptr<Coordinator> weak) {
    std::shared_ptr<system::ItemReordering> service;
    {
        auto self = weak.lock();
        if (!self || self->isShutDown || !self->services.reorderer) {
            co_return;
        }
        service = self->services.reorderer;
    }
    const auto read = co_await service->readTable();
    auto self = weak.lock();
    if (!self || !self->callbacks.onLayoutOrder) {
        co_return;
    }
    if (read.isOk()) {
        self->callbacks.onLayoutOrder(OrderPlanner::currentOrder(*read.value(), self->timings.selfBundleID));
    } else if (isFolderNotGranted(read)) {
        self->callbacks.onLayoutOrder(std::nullopt);
    }
}

void Coordinator::schedulePlaceShown(Duration after) {
    if (!services.reorderer || isShutDown) {
        return;
    }
    orderWriting->schedulePlacement(after);
}

concurrency::Task<OrderOutcome> Coordinator::placeMissingShown() {
    return Order::placeMissingShown(weak_from_this());
}

concurrency::Task<OrderOutcome> Coordinator::Order::placeMissingShown(std::weak_ptr<Coordinator> weak) {
    std::shared_ptr<system::ItemReordering> service;
    {
        auto self = weak.lock();
        if (!self || !self->canWriteNow()) {
            co_return OrderOutcome::skipped();
        }
        const std::set<core::AppKey> running = runningApps(*self);
        const bool appleRunning = std::ranges::any_of(running, [](const auto& app) { return app.isApple(); });
        if (self->shownIconCounts().empty() && !appleRunning) {
            co_return OrderOutcome::unchanged();
        }
        service = self->services.reorderer;
    }
    const auto read = co_await service->readTable();
    auto self = weak.lock();
    if (!self || !read.isOk() || !self->canWriteNow()) {
        co_return OrderOutcome::skipped();
    }
    const core::LayoutTable table = *read.value();
    const auto missing = OrderPlanner::missingShownKeys(table, self->profile(), self->timings.selfBundleID,
                                                        self->shownIconCounts());
    const auto apple = OrderPlanner::appleKeysLeftOfControl(table, self->timings.selfBundleID,
                                                            {standInItemName}, runningApps(*self));
    if (missing.empty() && apple.empty()) {
        co_return OrderOutcome::unchanged();
    }
    self.reset();
    auto apply = [](Coordinator& coordinator) { return coordinator.applyOrder(false); };
    auto outcome = co_await concurrency::awaitWhileAlive(weak, apply);
    co_return outcome.value_or(OrderOutcome::skipped());
}

} // namespace pellacor::coordinator
