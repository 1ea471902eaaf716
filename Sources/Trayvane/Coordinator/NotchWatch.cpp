#include "Trayvane/Coordinator/NotchWatch.h"

#include "MenuBarCore/Support/Log.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string>
#include <utility>
#include <vector>

namespace pellacor::coordinator {

using core::AppKey;
using core::NotchPlanner;
using namespace std::chrono_literals;

namespace {

// Screen notices closer together than this are one change.
constexpr concurrency::Duration notchNoticeDebounce = 1s;
// A notched screen seen plain this many checks in a row is believed plain.
constexpr int plainChecksNeeded = 2;

} // namespace

NotchWatch::NotchWatch(concurrency::MainExecutor& executor) : notchTask(executor, "notch watch") {}

bool NotchWatch::store(State state) {
    if (state == notchState) {
        return false;
    }
    const std::set<AppKey> before = notchState.hidden();
    notchState = std::move(state);
    const std::set<AppKey> after = notchState.hidden();
    if (after == before) {
        return false;
    }
    ++notchChangeCount;
    std::vector<std::string> hiddenNow;
    for (const auto& app : notchState.overflow) {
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
                          fmt::join(hiddenNow, ","), fmt::join(restored, ","), notchState.overflow.size());
    return true;
}

bool NotchWatch::takeNotice(concurrency::Instant at) {
    if (lastNotchNotice && at - *lastNotchNotice < notchNoticeDebounce) {
        return false;
    }
    lastNotchNotice = at;
    return true;
}

void NotchWatch::noteActiveScreen(const NotchPlanner::ActiveScreen& active) {
    if (active.kind() == NotchPlanner::ActiveScreen::Kind::unknown) {
        return;
    }
    const bool notched = active.kind() == NotchPlanner::ActiveScreen::Kind::notch;
    if (lastActiveNotched == notched) {
        return;
    }
    lastActiveNotched = notched;
    core::Log::app().info("いま使っている画面は、ノッチの{}画面です", notched ? "ある" : "無い");
}

bool NotchWatch::plainSighting() {
    ++notchPlainStreak;
    return notchPlainStreak >= plainChecksNeeded;
}

} // namespace pellacor::coordinator
