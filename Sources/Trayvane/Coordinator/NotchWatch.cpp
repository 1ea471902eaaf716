#include "Trayvane/Coordinator/NotchWatch.h"

#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/Log.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string>
#include <utility>

namespace pellacor::coordinator {

using core::AppKey;
using core::NotchPlanner;
using namespace std::chrono_literals;

namespace {

// Screen notices closer together than this are one change.
constexpr concurrency::Duration notchNoticeDebounce = 1s;
// A notched screen seen plain this many checks in a row is believed plain.
constexpr int plainChecksNeeded = 2;
// The longest the watch backs off to while nothing changes.
constexpr concurrency::Duration notchTickCeiling = 10s;

} // namespace

NotchWatch::NotchWatch(concurrency::MainExecutor& executor, std::shared_ptr<system::ScreenSensing> screens,
                       std::optional<concurrency::Duration> tick, concurrency::Sleep sleep)
    : screens_(std::move(screens)), tick_(tick), sleep_(std::move(sleep)), watch_(executor, "notch watch") {}

std::shared_ptr<NotchWatch> NotchWatch::create(concurrency::MainExecutor& executor,
                                               std::shared_ptr<system::ScreenSensing> screens,
                                               std::optional<concurrency::Duration> tick,
                                               concurrency::Sleep sleep) {
    return std::shared_ptr<NotchWatch>(new NotchWatch(executor, std::move(screens), tick, std::move(sleep)));
}

void NotchWatch::run() {
    if (!screens_) {
        return;
    }
    if (!isScreenWatchRunning_) {
        isScreenWatchRunning_ = true;
        screens_->start(
            concurrency::whileAlive(checker_, [](Checker& owner) { owner.screenMayHaveChanged(); }));
    }
    if (watch_.holdsTask() || !tick_) {
        return;
    }
    watch_.start([this](concurrency::Generation generation) {
        return watch(weak_from_this(), generation, checker_, *tick_, sleep_);
    });
}

void NotchWatch::stop() {
    if (!screens_) {
        return;
    }
    if (isScreenWatchRunning_) {
        isScreenWatchRunning_ = false;
        screens_->stop();
    }
    watch_.stop();
}

concurrency::Task<void> NotchWatch::watch(std::weak_ptr<NotchWatch> weak, concurrency::Generation generation,
                                          std::weak_ptr<Checker> checker, concurrency::Duration tick,
                                          concurrency::Sleep sleep) {
    concurrency::Duration interval = tick;
    while (true) {
        co_await sleep(interval);
        std::optional<concurrency::Task<bool>> check;
        {
            const auto self = concurrency::lockIfCurrent(weak, &NotchWatch::watch_, generation);
            const auto owner = checker.lock();
            if (!self || !owner) {
                co_return;
            }
            check.emplace(owner->checkNotch());
        } // neither is held while the check reads
        const bool changed = co_await std::move(*check);
        interval = changed ? tick : std::min(interval * 2, notchTickCeiling);
    }
}

std::optional<std::vector<core::NotchPlanner::Screen>> NotchWatch::screens() const {
    if (!screens_) {
        return std::nullopt;
    }
    return screens_->screens();
}

bool NotchWatch::takeNotice(concurrency::Instant at) {
    if (lastNotice_ && at - *lastNotice_ < notchNoticeDebounce) {
        return false;
    }
    lastNotice_ = at;
    return true;
}

NotchWatch::Sighting NotchWatch::sighted(const ActiveScreen& active) {
    noteActiveScreen(active);
    switch (active.kind()) {
    case ActiveScreen::Kind::unknown:
        return Sighting::ends;
    case ActiveScreen::Kind::plain:
        ++plainStreak_;
        return plainStreak_ >= plainChecksNeeded ? Sighting::plain : Sighting::ends;
    case ActiveScreen::Kind::notch:
        plainStreak_ = 0;
        break;
    }
    return Sighting::notched;
}

void NotchWatch::noteActiveScreen(const ActiveScreen& active) {
    if (active.kind() == ActiveScreen::Kind::unknown) {
        return;
    }
    const bool notched = active.kind() == ActiveScreen::Kind::notch;
    if (lastActiveNotched_ == notched) {
        return;
    }
    lastActiveNotched_ = notched;
    core::Log::app().info("いま使っている画面は、ノッチの{}画面です", notched ? "ある" : "無い");
}

bool NotchWatch::store(State state) {
    if (state == state_) {
        return false;
    }
    const std::set<AppKey> before = state_.hidden();
    state_ = std::move(state);
    const std::set<AppKey> after = state_.hidden();
    if (after == before) {
        return false;
    }
    ++changeCount_;
    std::vector<std::string> hiddenNow;
    for (const auto& app : state_.overflow) {
        if (!before.contains(app)) {
            hiddenNow.push_back(app.bundleID());
        }
    }
    std::vector<std::string> restored;
    for (const auto& app : before) {
        if (!after.contains(app)) {
            restored.push_back(app.bundleID());
        }
    }
    std::sort(restored.begin(), restored.end());
    core::Log::app().info("ノッチで一時的に隠すアプリを変えました（隠す：{}・戻す：{}・いま {} 個）",
                          fmt::join(hiddenNow, ","), fmt::join(restored, ","), state_.overflow.size());
    return true;
}

bool NotchWatch::hold(const std::set<AppKey>& apps) {
    std::vector<std::string> added;
    for (const auto& app : apps) {
        if (waiting_.insert(app).second) {
            added.push_back(app.bundleID());
        }
    }
    if (added.empty()) {
        return false;
    }
    core::Log::app().info("ノッチの横に空きを作ってから出します（{}）", fmt::join(added, ","));
    return true;
}

bool NotchWatch::release() {
    if (waiting_.empty()) {
        return false;
    }
    letGo_.merge(waiting_);
    waiting_.clear();
    return true;
}

std::optional<std::set<std::string>> NotchWatch::rest(const std::vector<std::string>& allowed) {
    std::set<std::string> held(allowed.begin(), allowed.end());
    for (const auto& app : keptOff()) {
        held.insert(app.bundleID());
    }
    return std::exchange(resting_, std::move(held));
}

std::set<AppKey> NotchWatch::keptOff() const {
    std::set<AppKey> kept = state_.hidden();
    kept.insert(waiting_.begin(), waiting_.end());
    return kept;
}

} // namespace pellacor::coordinator
