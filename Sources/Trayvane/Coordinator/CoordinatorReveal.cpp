#include "Concurrency/TaskContext.h"
#include "MenuBarCore/Planning/HoverDwell.h"
#include "MenuBarCore/Planning/MenuBarPresence.h"
#include "MenuBarCore/Planning/NotchPlanner.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Coordinator/Coordinator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <map>
#include <set>

namespace pellacor::coordinator {

using core::HoverCheck;
using core::HoverZone;
using core::MenuBarState;

namespace {

// A pointer that moved less than this since the right-hand band was found
// occupied is still over the same item: the band is not probed again.
constexpr double probeRadius = 8;

bool isRevealedState(MenuBarState state) {
    return state == MenuBarState::revealed || state == MenuBarState::revealedAll;
}

bool isFarFrom(core::Point a, core::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y) > probeRadius;
}

} // namespace

// The watches that reveal and collapse on their own: the pointer resting on
// the bar, and the pointer staying away.
struct Coordinator::Reveal {
    // Collapses because the pointer stayed away long enough (the auto-collapse loop's verdict).
    static void autoCollapse(Coordinator& self);
    // Counts the time the pointer spends away from the menu bar, in ticks, and
    // collapses once it reaches the limit.
    static concurrency::Task<void> autoCollapseLoop(std::weak_ptr<Coordinator> weak, Generation generation);
    // Feeds the hover dwell with samples and checks a completed dwell: no menu
    // open, and for the right-hand band that it really is empty space.
    static concurrency::Task<void> hoverLoop(std::weak_ptr<Coordinator> weak, Generation generation);
    // Whether a hover loop may still act: not shut down, and collapsed
    // without a camera in use.
    static bool isHovering(const Coordinator& self);

    // Reads the revealed bar once it has settled, and again every recheck,
    // for the revealed applications folded behind the chevron.
    static concurrency::Task<void> foldedLoop(std::weak_ptr<Coordinator> weak, Generation generation);
    // Whether the folded-reveal loop may still act: not shut down, revealed.
    static bool isRevealed(const Coordinator& self);
    // How long until the bar has shown what the reveal lets it show: the
    // restriction asked for has taken effect and had time to settle. Zero
    // once it has.
    static Duration untilSettled(const Coordinator& self);
    // The applications the reveal brought back: neither Apple's, nor the
    // program's, nor of the shown section, and let on the bar now.
    static bool isRevealedApp(const Coordinator& self, const core::AppKey& app);
    // What a read of the settled bar tells: the revealed applications with an
    // item off the bar, when the chevron shows (something folded behind it).
    static std::set<core::AppKey> folded(const Coordinator& self,
                                         const std::vector<core::ItemSnapshot>& items);
    // Keeps what a read found; a change is logged.
    static void noteFolded(Coordinator& self, std::set<core::AppKey> apps);
};

void Coordinator::toggle(bool option) {
    if (isShutDown) {
        return;
    }
    syncBelowBar();
    if (!captureInUse && base == MenuBarState::collapsed && switchOn(core::FeatureSwitch::belowBar) &&
        !option) {
        // The click opens or closes the panel; the bar stays collapsed.
        setBelowBar(!isBelowBarShown);
        return;
    }
    setBelowBar(false);
    if (captureInUse) {
        return;
    }
    switch (base) {
    case MenuBarState::revealed:
    case MenuBarState::revealedAll:
        setBase(MenuBarState::collapsed, std::nullopt);
        return;
    case MenuBarState::collapsed:
        setBase(option ? MenuBarState::revealedAll : MenuBarState::revealed, std::nullopt);
        return;
    case MenuBarState::starting:
    case MenuBarState::needsPermission:
    case MenuBarState::paused:
    case MenuBarState::privacyOverride:
        return;
    }
}

void Coordinator::reveal(bool all) {
    if (isShutDown) {
        return;
    }
    syncBelowBar();
    if (captureInUse) {
        return;
    }
    switch (base) {
    case MenuBarState::needsPermission:
    case MenuBarState::paused:
    case MenuBarState::revealedAll:
    case MenuBarState::privacyOverride:
        return;
    case MenuBarState::collapsed:
        if (switchOn(core::FeatureSwitch::belowBar) && !all) {
            // The hidden section opens below the bar instead; an open panel stays open.
            setBelowBar(true);
            return;
        }
        setBelowBar(false);
        setBase(all ? MenuBarState::revealedAll : MenuBarState::revealed, std::nullopt);
        return;
    case MenuBarState::revealed:
        if (all) {
            setBase(MenuBarState::revealedAll, std::nullopt);
        }
        return;
    case MenuBarState::starting:
        // Remembered, or-ed with an earlier wish, until the start-up check ends.
        revealAfterStart = revealAfterStart.value_or(false) || all;
        core::Log::app().info("起動の点検が済んだら出します");
        return;
    }
}

void Coordinator::collapse() {
    if (isShutDown) {
        return;
    }
    // A collapse asked for while starting outweighs an earlier wish to reveal.
    revealAfterStart.reset();
    syncBelowBar();
    setBelowBar(false);
    if (!captureInUse && isRevealedState(base)) {
        setBase(MenuBarState::collapsed, std::nullopt);
    }
}

void Coordinator::hoverReveal() {
    if (isShutDown || captureInUse || base != MenuBarState::collapsed) {
        return;
    }
    // Also without the panel mode (the shell may have opened the panel itself):
    // a panel closed from outside must not be closed again by the reveal.
    syncBelowBar();
    if (switchOn(core::FeatureSwitch::belowBar)) {
        if (isBelowBarShown) {
            return;
        }
        core::Log::app().info("マウスを乗せたので、下の段を出します");
        setBelowBar(true);
        return;
    }
    core::Log::app().info("マウスを乗せたので出します");
    // Resting the pointer shows the hidden section only, never everything.
    setBase(MenuBarState::revealed, std::nullopt);
}

void Coordinator::Reveal::autoCollapse(Coordinator& self) {
    if (self.isShutDown || self.captureInUse || !isRevealedState(self.base)) {
        return;
    }
    self.setBase(MenuBarState::collapsed, std::nullopt);
}

// -- Auto-collapse -------------------------------------------------------------

void Coordinator::updateAutoCollapse() {
    if (isShutDown || captureInUse || !isRevealedState(base) || !services.pointer ||
        !timings.autoCollapseAfter) {
        collapseTask.stop();
        return;
    }
    // Moving between the two revealed states keeps the count of the time away.
    if (collapseTask.isRunning()) {
        return;
    }
    collapseTask.start(
        [this](Generation generation) { return Reveal::autoCollapseLoop(weak_from_this(), generation); });
}

concurrency::Task<void> Coordinator::Reveal::autoCollapseLoop(std::weak_ptr<Coordinator> weak,
                                                              Generation generation) {
    Duration limit{};
    Duration tick{};
    std::shared_ptr<system::PointerSensing> pointer;
    concurrency::Sleep sleep;
    if (auto self = weak.lock()) {
        limit = *self->timings.autoCollapseAfter;
        tick = self->timings.autoCollapseTick;
        pointer = self->services.pointer;
        sleep = self->clocks.sleep;
    } else {
        co_return;
    }
    Duration away = Duration::zero();
    while (true) {
        co_await sleep(tick);
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::collapseTask, generation);
        if (!self || self->isShutDown) {
            co_return;
        }
        const system::PointerSample sample = pointer->sample();
        if (sample.inMenuBar || sample.menuOpen) {
            away = Duration::zero();
            continue;
        }
        away += tick;
        if (away >= limit) {
            core::Log::app().info("マウスが離れて {} 秒。自動でしまいます",
                                  std::chrono::duration_cast<std::chrono::seconds>(limit).count());
            // Over: what the collapse sets off may start the next count.
            self->collapseTask.release();
            autoCollapse(*self);
            co_return;
        }
    }
}

// -- What a reveal folded away -------------------------------------------------

void Coordinator::updateFoldedRevealWatch() {
    // Only a camera housing makes the bar fold items behind the chevron.
    const auto screens = notch->screens();
    const bool notched = screens && std::any_of(screens->begin(), screens->end(), [](const auto& screen) {
                             return screen.notchRight.has_value();
                         });
    if (Reveal::isRevealed(*this) && notched) {
        if (!foldedRevealTask.isRunning()) {
            foldedRevealTask.start(
                [this](Generation generation) { return Reveal::foldedLoop(weak_from_this(), generation); });
        }
        return;
    }
    foldedRevealTask.stop();
    // Collapsed, the bar holds nothing the reveal brought: nothing is short.
    Reveal::noteFolded(*this, {});
}

bool Coordinator::Reveal::isRevealed(const Coordinator& self) {
    return !self.isShutDown && isRevealedState(self.effectiveState());
}

Coordinator::Duration Coordinator::Reveal::untilSettled(const Coordinator& self) {
    // Polled at this pace while the restriction asked for is still on its way.
    constexpr Duration pending = std::chrono::milliseconds(500);
    if (self.requestedPlan && *self.requestedPlan != self.services.visibility->currentPlan()) {
        return pending;
    }
    if (self.allowanceChange) {
        const Duration since = self.clocks.now() - self.allowanceChange->at;
        if (since < restrictionSettle) {
            return restrictionSettle - since;
        }
    }
    return Duration::zero();
}

bool Coordinator::Reveal::isRevealedApp(const Coordinator& self, const core::AppKey& app) {
    if (app.isApple() || app.bundleID().empty() || app.bundleID() == self.timings.selfBundleID ||
        self.profile().section(app) == core::Section::shown) {
        return false;
    }
    const auto allowed = self.allowedOnBar();
    return !allowed || allowed->contains(app.bundleID());
}

std::set<core::AppKey> Coordinator::Reveal::folded(const Coordinator& self,
                                                   const std::vector<core::ItemSnapshot>& items) {
    const auto screens = self.notch->screens();
    if (!screens || !core::NotchPlanner::chevron(items)) {
        return {};
    }
    std::vector<core::Rect> frames;
    frames.reserve(screens->size());
    for (const auto& screen : *screens) {
        frames.push_back(screen.frame);
    }
    // An application with an item on the bar is there to be found; the one
    // kept off whole is what the reveal could not bring.
    std::map<core::AppKey, bool> wholeOff;
    for (const auto& item : items) {
        if (isRevealedApp(self, item.owner())) {
            const bool off = core::MenuBarPresence::isOffMenuBar(item.frame(), frames);
            const auto [at, first] = wholeOff.try_emplace(item.owner(), off);
            at->second = at->second && off;
        }
    }
    std::set<core::AppKey> apps;
    for (const auto& [app, off] : wholeOff) {
        if (off) {
            apps.insert(app);
        }
    }
    return apps;
}

void Coordinator::Reveal::noteFolded(Coordinator& self, std::set<core::AppKey> apps) {
    if (apps == self.foldedRevealed) {
        return;
    }
    if (apps.empty()) {
        core::Log::app().info("出したアプリは「≫」の後ろに畳まれていません");
    } else {
        std::vector<std::string> names;
        names.reserve(apps.size());
        for (const auto& app : apps) {
            names.push_back(app.bundleID());
        }
        core::Log::app().notice("出したアプリがノッチの横に入りきらず、「≫」の後ろに畳まれています：{}",
                                fmt::join(names, ","));
    }
    self.foldedRevealed = std::move(apps);
}

concurrency::Task<void> Coordinator::Reveal::foldedLoop(std::weak_ptr<Coordinator> weak,
                                                        Generation generation) {
    std::shared_ptr<system::ItemReading> reader;
    concurrency::Sleep sleep;
    Duration recheck{};
    {
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::foldedRevealTask, generation, &isRevealed);
        if (!self) {
            co_return;
        }
        reader = self->services.reader;
        sleep = self->clocks.sleep;
        recheck = self->timings.foldedRevealRecheck;
    }
    while (true) {
        std::set<std::string> owners;
        {
            auto self =
                concurrency::lockIfCurrent(weak, &Coordinator::foldedRevealTask, generation, &isRevealed);
            if (!self) {
                co_return;
            }
            // The items read before the reveal ended tell nothing of where the
            // revealed ones stand: the bar is read afresh once it has settled.
            if (const Duration wait = untilSettled(*self); wait > Duration::zero()) {
                self.reset();
                co_await sleep(wait);
                continue;
            }
            owners.insert(std::string(core::NotchPlanner::chevronOwner));
            for (const auto& app : self->reading->knownOwners()) {
                if (isRevealedApp(*self, app)) {
                    owners.insert(app.bundleID());
                }
            }
            for (const auto& bundleID : self->services.appWatcher->runningBundleIDs()) {
                if (isRevealedApp(*self, core::AppKey(bundleID))) {
                    owners.insert(bundleID);
                }
            }
        }
        const auto result = co_await reader->readItems(std::move(owners));
        {
            auto self =
                concurrency::lockIfCurrent(weak, &Coordinator::foldedRevealTask, generation, &isRevealed);
            if (!self) {
                co_return;
            }
            // A read that overlapped a change of the restriction is not trusted.
            if (result.isOk() && untilSettled(*self) == Duration::zero()) {
                noteFolded(*self, folded(*self, *result.value()));
            }
        }
        co_await sleep(recheck);
    }
}

// -- Hover reveal ----------------------------------------------------------------

void Coordinator::updateHoverWatch() {
    if (isShutDown || !switchOn(core::FeatureSwitch::hoverReveal) || captureInUse ||
        base != MenuBarState::collapsed || isBelowBarShown || !services.hover) {
        hoverTask.stop();
        return;
    }
    if (hoverTask.isRunning()) {
        return;
    }
    hoverTask.start(
        [this](Generation generation) { return Reveal::hoverLoop(weak_from_this(), generation); });
}

bool Coordinator::Reveal::isHovering(const Coordinator& self) {
    return !self.isShutDown && !self.captureInUse && self.base == MenuBarState::collapsed;
}

concurrency::Task<void> Coordinator::Reveal::hoverLoop(std::weak_ptr<Coordinator> weak,
                                                       Generation generation) {
    std::shared_ptr<system::HoverSensing> hover;
    concurrency::Sleep sleep;
    concurrency::Now now;
    Duration tick{};
    Duration idleTick{};
    {
        auto self = concurrency::lockIfCurrent(weak, &Coordinator::hoverTask, generation, &isHovering);
        if (!self) {
            co_return;
        }
        hover = self->services.hover;
        sleep = self->clocks.sleep;
        now = self->clocks.now;
        tick = self->timings.hoverTick;
        idleTick = self->timings.hoverIdleTick;
    }
    // The dwell counts in time since the loop began.
    const Instant startedAt = now();
    core::HoverDwell dwell;
    std::optional<core::Point> lastProbed;
    co_await sleep(idleTick);

    while (true) {
        if (!concurrency::lockIfCurrent(weak, &Coordinator::hoverTask, generation, &isHovering)) {
            co_return;
        }
        const system::HoverSample sample = hover->sample();
        const auto step = dwell.feed(sample.zone, sample.buttonsPressed, now() - startedAt);
        const Duration pause = sample.zone != HoverZone::away ? tick : idleTick;
        const auto zone = step.checkZone();
        if (!zone) {
            co_await sleep(pause);
            continue;
        }

        HoverCheck verdict = HoverCheck::clear;
        bool probed = false;
        if (hover->menuIsOpen()) {
            verdict = HoverCheck::menuOpen;
        } else if (*zone == HoverZone::rightSpace) {
            if (!lastProbed || isFarFrom(sample.location, *lastProbed)) {
                // The hit tests run off the main thread; the loop waits for them here.
                auto space = co_await hover->checkEmptySpace(sample.location);
                probed = true;
                if (space.empty) {
                    verdict = HoverCheck::clear;
                } else {
                    verdict = HoverCheck::notEmpty;
                    lastProbed = sample.location;
                    core::Log::app().debug("右の帯は空きではありません（{}）", space.note);
                }
            } else {
                verdict = HoverCheck::notEmpty;
            }
        }

        auto self = concurrency::lockIfCurrent(weak, &Coordinator::hoverTask, generation, &isHovering);
        if (!self) {
            co_return;
        }
        // The pointer may have moved, or a menu opened, while the band was probed.
        const system::HoverSample fresh = hover->sample();
        dwell.feed(fresh.zone, fresh.buttonsPressed, now() - startedAt);
        if (probed) {
            if (isFarFrom(fresh.location, sample.location)) {
                verdict = HoverCheck::notEmpty;
            } else if (hover->menuIsOpen()) {
                verdict = HoverCheck::menuOpen;
            }
        }
        if (dwell.checked(verdict, *zone, now() - startedAt)) {
            // Over: what the reveal sets off may start the next watch.
            self->hoverTask.release();
            self->hoverReveal();
            co_return;
        }
        self.reset(); // never held across a suspension
        co_await sleep(pause);
    }
}

} // namespace pellacor::coordinator
