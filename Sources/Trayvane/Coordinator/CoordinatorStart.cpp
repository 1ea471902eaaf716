#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

namespace pellacor::coordinator {

using core::ItemSnapshot;
using core::MenuBarState;
using system::HealthProblem;
using system::HealthReport;
using Result = system::ItemReading::Result;
using namespace std::chrono_literals;

namespace {

// The wait between the fold rescue's checks once its first delays are used up.
constexpr concurrency::Duration foldedPollInterval = 2s;
// The extra waits the fold rescue grants, in all, while the notch handling is
// still changing what it hides.
constexpr int notchExtensionLimit = 8;

bool ownsAnItem(const std::vector<ItemSnapshot>& items, const std::string& owner) {
    return std::ranges::any_of(items,
                               [&](const ItemSnapshot& item) { return item.ownerBundleID() == owner; });
}

bool readHoldsOwner(const Result& result, const std::string& owner) {
    const auto items = result.value();
    return items && ownsAnItem(*items, owner);
}

bool isRevealedState(MenuBarState state) {
    return state == MenuBarState::revealed || state == MenuBarState::revealedAll;
}

} // namespace

// The start attempt, the decision after it and the fold rescue.
struct Coordinator::Start {
    // The start attempt: reads, judges the read, retries passing problems, waits
    // while the bar looks hidden, then decides through `finish`.
    static concurrency::Task<void> attempt(std::weak_ptr<Coordinator> weak, Generation generation);
    // Polls for the own item while only Apple's items can be read; true when the
    // attempt should read again, false when it has become stale.
    static concurrency::Task<bool> waitForMenuBarToShow(std::weak_ptr<Coordinator> weak,
                                                        Generation generation);
    // The decision after the last read of an attempt.
    static void finish(Coordinator& self, const Result& result, const HealthReport& report);
    // Whether a start attempt may still act: not shut down, and still starting.
    static bool isStarting(const Coordinator& self);

    // The rescue's first checks, after each of `delays`, counting only reads made
    // while collapsed; true when they ran out without an end, for the slow polls.
    static concurrency::Task<bool> foldRescueFirstChecks(std::weak_ptr<Coordinator> weak,
                                                         Generation generation);
    // Then every 2 s without limit while the chevron shows the item is folded.
    static concurrency::Task<void> foldRescueWhileFolded(std::weak_ptr<Coordinator> weak,
                                                         Generation generation);
    static concurrency::Task<void> foldRescue(std::weak_ptr<Coordinator> weak, Generation generation);
    // Whether the rescue may still act: not shut down, and still hiding.
    static bool isRescuing(const Coordinator& self);
    // The read holds the control item only at a place off every attached
    // screen, where the system keeps an item the bar has no room for. False
    // when it holds none, one without a frame, or no screen is known.
    static bool readsOwnItemOffScreen(const Coordinator& self, const std::vector<ItemSnapshot>& read);
    // The rescue's read shows the control item: read, and not off the bar as
    // the shell sees it, or, while the shell cannot tell, as the read places it.
    static bool showsOwnItem(const Coordinator& self, const std::vector<ItemSnapshot>& read);
    // The start's read finds the control item folded behind the chevron: the
    // chevron stands, the control item exists (read, or with a place on
    // screen), and it is not on the bar as the shell sees it, or, while the
    // shell cannot tell (it has never seen the item drawn, as at a launch onto
    // a full bar), as the read places it or leaves it out.
    static bool findsOwnItemFolded(const Coordinator& self, const Result& result);
    // A revealed bar or a camera shows everything: a read then proves nothing.
    static bool barShowsEverything(const Coordinator& self);
};

bool Coordinator::Start::isStarting(const Coordinator& self) {
    return !self.isShutDown && self.base == MenuBarState::starting;
}

std::string Coordinator::describe(const Result& result) {
    switch (result.kind()) {
    case Result::Kind::ok: {
        const auto items = result.value();
        std::set<std::string> owners;
        for (const auto& item : *items) {
            owners.insert(item.ownerBundleID());
        }
        return fmt::format("{} 個・{} アプリ・「≪」{}", items->size(), owners.size(),
                           core::NotchPlanner::chevron(*items) ? "あり" : "なし");
    }
    case Result::Kind::unavailable:
        return "使えない（" + system::toString(*result.reason()) + "）";
    case Result::Kind::timeout:
        return "時間切れ";
    }
    return "時間切れ";
}

bool Coordinator::menuBarLooksHidden(const Result& result, const std::string& selfBundleID) {
    const auto items = result.value();
    return items && !items->empty() && std::ranges::all_of(*items, &ItemSnapshot::isApple) &&
           !ownsAnItem(*items, selfBundleID);
}

bool Coordinator::isWorthRetrying(const HealthReport& report) {
    if (report.isHealthy()) {
        return false;
    }
    return std::ranges::all_of(report.problems, [](const HealthProblem& problem) {
        return problem == HealthProblem::readTimedOut || problem == HealthProblem::ownItemMissing ||
               problem == HealthProblem::noItems;
    });
}

// -- The start task ---------------------------------------------------------------

void Coordinator::beginStarting() {
    setFoldRescue(false);
    setBase(MenuBarState::starting, std::nullopt);
    // An earlier attempt is not cancelled: its generation makes it stale.
    startTask.replace([this](Generation generation) { return Start::attempt(weak_from_this(), generation); });
}

concurrency::Task<void> Coordinator::Start::attempt(std::weak_ptr<Coordinator> weak, Generation generation) {
    concurrency::Now now;
    concurrency::Sleep sleep;
    std::vector<Duration> retryDelays;
    std::shared_ptr<system::ItemReading> reader;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        now = self->clocks.now;
        sleep = self->clocks.sleep;
        retryDelays = self->timings.startRetryDelays;
        reader = self->services.reader;
    }
    std::size_t attempt = 0;
    while (true) {
        const Instant began = now();
        std::optional<int> mark;
        if (auto self = weak.lock()) {
            mark = self->readMark();
        }
        auto result = co_await reader->readItems();

        if (auto alive = weak.lock()) {
            alive->noteUserSwitcher(result, mark);
        }
        // Logged even for a stale attempt: the read happened.
        core::Log::app().notice("起動の読み（{} 回目）{}・{}", attempt + 1, describe(result),
                                concurrency::millisecondsText(now() - began));
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isStarting);
        if (!self) {
            co_return;
        }
        HealthReport report = self->services.health->evaluate(result);

        if (menuBarLooksHidden(result, self->timings.selfBundleID)) {
            self.reset();
            const bool shown = co_await waitForMenuBarToShow(weak, generation);
            if (!shown) {
                co_return;
            }
            attempt = 0;
            continue;
        }

        if (attempt < retryDelays.size() && isWorthRetrying(report)) {
            core::Log::app().notice("点検をやり直します（{}）", system::toString(report));
            self.reset();
            co_await sleep(retryDelays[attempt]);
            if (!concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isStarting)) {
                co_return;
            }
            ++attempt;
            continue;
        }

        finish(*self, result, report);
        co_return;
    }
}

concurrency::Task<bool> Coordinator::Start::waitForMenuBarToShow(std::weak_ptr<Coordinator> weak,
                                                                 Generation generation) {
    concurrency::Sleep sleep;
    std::vector<Duration> delays;
    std::string selfBundleID;
    std::shared_ptr<system::ItemReading> reader;
    {
        auto self = weak.lock();
        if (!self) {
            co_return false;
        }
        sleep = self->clocks.sleep;
        delays = self->timings.hiddenBarPollDelays;
        selfBundleID = self->timings.selfBundleID;
        reader = self->services.reader;
    }
    // Nothing is hidden meanwhile: the state stays `starting`.
    core::Log::app().notice(
        "メニューバーが隠れているようです（Apple 以外のアイコンが読めません）。出るまで待ちます"
        "（何も隠しません）");
    const std::set<std::string> own{selfBundleID};
    std::size_t polls = 0;
    co_await sleep(delays[0]);
    while (true) {
        if (!concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isStarting)) {
            co_return false;
        }
        ++polls;
        auto result = co_await reader->readItems(own);
        if (!concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isStarting)) {
            co_return false;
        }
        if (readHoldsOwner(result, selfBundleID)) {
            core::Log::app().notice("メニューバーが出て、操作口が読めました。点検を続けます");
            co_return true;
        }
        // The start task reads again and judges the failure itself.
        if (result.isUnavailable()) {
            co_return true;
        }
        co_await sleep(delays[std::min(polls, delays.size() - 1)]);
    }
}

// -- The decision -------------------------------------------------------------------

void Coordinator::Start::finish(Coordinator& self, const Result& result, const HealthReport& report) {
    if (auto read = result.value()) {
        self.absorbItems(std::move(*read));
    }
    const auto& problems = report.problems;
    if (!report.isHealthy()) {
        core::Log::app().error("点検の問題 {}", system::toString(report));
    }

    if (std::ranges::find(problems,
                          HealthProblem::cannotRead(system::UnavailableReason::noAccessibilityPermission)) !=
        problems.end()) {
        self.setBase(MenuBarState::needsPermission, std::nullopt);
        return;
    }
    if (self.knownUntrusted()) {
        self.setBase(MenuBarState::needsPermission, std::nullopt);
        return;
    }
    // Folded behind the chevron by a full bar, the control item comes back
    // once hiding makes room, as it does when it folds while the program
    // runs: at a launch, a resume or a regained permission alike. A folded
    // item is never taken for one the system setting keeps off the bar:
    // pausing would fill the bar further, and leave nothing to click.
    const bool folded = Start::findsOwnItemFolded(self, result);
    if (folded && (report.isHealthy() || problems == std::vector{HealthProblem::ownItemMissing})) {
        core::Log::app().notice(
            "操作口がメニューバーに出ておらず、「≪」が出ています（その後ろに畳まれたようです）。"
            "隠して空きを作り、操作口が出るかを見ます");
        self.setFoldRescue(true);
        self.setBase(MenuBarState::collapsed, std::nullopt);
        self.checkOwnItemAppears();
        return;
    }
    // Even a healthy read: an item the system keeps off the bar cannot be used.
    if (!folded && self.services.ownItemOnBar && self.services.ownItemOnBar() == false) {
        core::Log::app().error(
            "操作口がメニューバーにありません（システム設定の「メニューバーに追加することを許可」"
            "が切かもしれません）。何も隠しません");
        self.setBase(MenuBarState::paused, PauseReason::controlRemoved());
        return;
    }
    if (problems == std::vector{HealthProblem::ownItemMissing} && self.services.ownItemPlaced &&
        self.services.ownItemPlaced()) {
        core::Log::app().notice(
            "操作口が一覧にありません（「≪」の後ろに畳まれたかもしれません）。隠して空きを作り、"
            "操作口が出るかを見ます");
        self.setFoldRescue(true);
        self.setBase(MenuBarState::collapsed, std::nullopt);
        self.checkOwnItemAppears();
        return;
    }
    if (report.isHealthy()) {
        self.setBase(MenuBarState::collapsed, std::nullopt);
        return;
    }
    self.setBase(MenuBarState::paused, PauseReason::healthProblems(problems));
}

// -- The fold rescue ----------------------------------------------------------------

void Coordinator::checkOwnItemAppears() {
    // In the start attempt's place, which ends with this: a pause or a new attempt ends it too.
    startTask.replace(
        [this](Generation generation) { return Start::foldRescue(weak_from_this(), generation); });
}

concurrency::Task<void> Coordinator::Start::foldRescue(std::weak_ptr<Coordinator> weak,
                                                       Generation generation) {
    const bool stillFolded = co_await foldRescueFirstChecks(weak, generation);
    if (!stillFolded) {
        co_return;
    }
    co_await foldRescueWhileFolded(std::move(weak), generation);
}

bool Coordinator::Start::isRescuing(const Coordinator& self) {
    return !self.isShutDown && isShowingState(self.base);
}

bool Coordinator::Start::readsOwnItemOffScreen(const Coordinator& self,
                                               const std::vector<ItemSnapshot>& read) {
    const auto screens = self.notch->screens();
    if (!screens || screens->empty()) {
        return false;
    }
    bool any = false;
    for (const auto& item : read) {
        if (item.ownerBundleID() != self.timings.selfBundleID) {
            continue;
        }
        const auto& frame = item.frame();
        if (!frame || frame->isEmpty()) {
            return false;
        }
        const core::Point middle{frame->midX(), frame->midY()};
        if (std::ranges::any_of(*screens, [&](const core::NotchPlanner::Screen& screen) {
                return screen.frame.contains(middle);
            })) {
            return false;
        }
        any = true;
    }
    return any;
}

bool Coordinator::Start::showsOwnItem(const Coordinator& self, const std::vector<ItemSnapshot>& read) {
    // A folded item may still be read, at a place off the bar: once the shell
    // has seen the control item on the bar, it tells when it is not there;
    // until then the place the read gives tells it.
    if (!ownsAnItem(read, self.timings.selfBundleID)) {
        return false;
    }
    const std::optional<bool> onBar =
        self.services.ownItemOnBar ? self.services.ownItemOnBar() : std::optional<bool>();
    return onBar ? *onBar : !readsOwnItemOffScreen(self, read);
}

bool Coordinator::Start::findsOwnItemFolded(const Coordinator& self, const Result& result) {
    const auto read = result.value();
    if (!read || !core::NotchPlanner::chevron(*read)) {
        return false;
    }
    const bool readsOwn = ownsAnItem(*read, self.timings.selfBundleID);
    if (!readsOwn && !(self.services.ownItemPlaced && self.services.ownItemPlaced())) {
        return false;
    }
    const std::optional<bool> onBar =
        self.services.ownItemOnBar ? self.services.ownItemOnBar() : std::optional<bool>();
    if (onBar) {
        return !*onBar;
    }
    return !readsOwn || readsOwnItemOffScreen(self, *read);
}

bool Coordinator::Start::barShowsEverything(const Coordinator& self) {
    return isRevealedState(self.base) || self.captureInUse;
}

concurrency::Task<bool> Coordinator::Start::foldRescueFirstChecks(std::weak_ptr<Coordinator> weak,
                                                                  Generation generation) {
    std::shared_ptr<system::ItemReading> reader;
    std::vector<Duration> delays;
    concurrency::Sleep sleep;
    std::set<std::string> own;
    if (auto self = weak.lock()) {
        reader = self->services.reader;
        delays = self->timings.foldedCheckDelays;
        sleep = self->clocks.sleep;
        own = {self->timings.selfBundleID};
    } else {
        co_return false;
    }
    std::size_t index = 0;
    int extensions = 0;
    while (index < delays.size()) {
        int notchBefore = 0;
        if (auto self = weak.lock()) {
            notchBefore = self->notch->changeCount();
        }
        co_await sleep(delays[index]);
        {
            auto self = concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isRescuing);
            if (!self) {
                co_return false;
            }
            if (barShowsEverything(*self)) {
                continue;
            }
        }
        auto result = co_await reader->readItems(own);
        const auto read = result.value();
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isRescuing);
        if (!self) {
            co_return false;
        }
        if (read && showsOwnItem(*self, *read)) {
            core::Log::app().notice("隠して空きができ、操作口が出ました");
            co_return false;
        }
        if (self->notch->changeCount() != notchBefore && extensions < notchExtensionLimit) {
            core::Log::app().notice("ノッチ対策が空きを作っている途中です。操作口が出るのを待ち続けます");
            ++extensions;
            continue;
        }
        ++index;
    }
    co_return true;
}

concurrency::Task<void> Coordinator::Start::foldRescueWhileFolded(std::weak_ptr<Coordinator> weak,
                                                                  Generation generation) {
    std::shared_ptr<system::ItemReading> reader;
    concurrency::Sleep sleep;
    std::set<std::string> ownAndChevron;
    if (auto self = weak.lock()) {
        reader = self->services.reader;
        sleep = self->clocks.sleep;
        ownAndChevron = {self->timings.selfBundleID, std::string(core::NotchPlanner::chevronOwner)};
    } else {
        co_return;
    }
    bool toldFolded = false;
    while (true) {
        {
            auto self = concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation, &isRescuing);
            if (!self) {
                co_return;
            }
            if (barShowsEverything(*self)) {
                self.reset();
                co_await sleep(foldedPollInterval);
                continue;
            }
        }
        auto result = co_await reader->readItems(ownAndChevron);
        auto read = std::move(result).value();
        if (!read) {
            co_await sleep(foldedPollInterval);
            continue;
        }
        // Whatever the state now: a revealed bar is waited out, any other ends the rescue below.
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::startTask, generation);
        if (!self || self->isShutDown) {
            co_return;
        }
        if (barShowsEverything(*self)) {
            self.reset();
            co_await sleep(foldedPollInterval);
            continue;
        }
        if (self->base != MenuBarState::collapsed) {
            co_return;
        }
        if (showsOwnItem(*self, *read)) {
            core::Log::app().notice("畳まれていた操作口が出ました");
            co_return;
        }
        if (core::NotchPlanner::chevron(*read)) {
            if (!toldFolded) {
                core::Log::app().notice(
                    "操作口は「≪」の後ろに畳まれたままです。止めずに隠したまま、操作口が出るのを待ちます");
                toldFolded = true;
            }
            self.reset();
            co_await sleep(foldedPollInterval);
            continue;
        }
        // Neither on the bar nor folded: hiding has not brought it back.
        core::Log::app().error("隠しても操作口が出ません。一時停止します");
        self->setBase(MenuBarState::paused, PauseReason::healthProblems({HealthProblem::ownItemMissing}));
        self->setFoldRescue(false);
        co_return;
    }
}

} // namespace pellacor::coordinator
