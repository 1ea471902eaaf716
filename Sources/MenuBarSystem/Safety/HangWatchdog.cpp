#include "MenuBarSystem/Safety/HangWatchdog.h"

#include "Concurrency/SerialQueue.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "MenuBarCore/Support/Log.h"

#include <condition_variable>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pellacor::system {

std::shared_ptr<HangWatchdog> HangWatchdog::create(IsRestricting isRestricting, Environment environment) {
    return std::shared_ptr<HangWatchdog>(new HangWatchdog(std::move(isRestricting), std::move(environment)));
}

HangWatchdog::HangWatchdog(IsRestricting isRestricting, Environment environment)
    : isRestricting_(std::move(isRestricting)), environment_([&] {
          if (!environment.exit) {
              environment.exit = [limit = environment.limit] { endProcess(limit); };
          }
          return std::move(environment);
      }()) {}

void HangWatchdog::start() {
    if (started_.exchange(true)) {
        return;
    }
    std::shared_ptr<HangWatchdog> self = shared_from_this();
    try {
        std::thread thread([self] { self->loop(); });
        // Named before start() returns, so the name is there for the thread's whole life.
        pthread_setname_np(thread.native_handle(),
                           concurrency::SerialQueue::threadName(threadLabel()).c_str());
        thread.detach();
    } catch (const std::system_error& error) {
        core::Log::watchdog().error("見張りのスレッドを始められませんでした（{}）", error.what());
    }
}

void HangWatchdog::stop() {
    stopped_.store(true);
}

void HangWatchdog::loop() {
    while (!stopped_.load()) {
        environment_.sleep(environment_.interval);
        // A stop that came during the sleep: whatever the pings went to may be
        // gone by now.
        if (stopped_.load() || !check()) {
            return;
        }
    }
}

bool HangWatchdog::check() {
    const concurrency::Instant now = environment_.now();
    const bool restricting = isRestricting_();
    armed_.store(restricting);

    bool postNew = false;
    Sent outstanding;
    {
        std::lock_guard lock(sentMutex_);
        if (!sent_) {
            sent_ = Sent{now, restricting};
            postNew = true;
        } else {
            // A ping posted before the restriction took effect counts from now:
            // a main thread that hangs right after it must still be ended.
            if (restricting && !sent_->restricting) {
                sent_ = Sent{now, true};
            }
            outstanding = *sent_;
        }
    }

    if (postNew) {
        std::weak_ptr<HangWatchdog> weak = weak_from_this();
        auto answer = [weak] {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->sentMutex_);
                self->sent_.reset();
            }
        };
        awaitingWake_ = static_cast<bool>(environment_.postQuietly);
        if (awaitingWake_) {
            environment_.postQuietly(std::move(answer));
        } else {
            environment_.post(std::move(answer));
        }
        return true;
    }
    // The ping waited a whole cycle for the main thread to wake by itself:
    // wake it, with nothing to do but answer. An empty job, so that it can
    // never answer a later ping in this one's place.
    if (awaitingWake_) {
        awaitingWake_ = false;
        environment_.post([] {});
    }
    if (restricting && outstanding.restricting && now - outstanding.at >= environment_.limit) {
        environment_.exit();
        return false;
    }
    return true;
}

std::string HangWatchdog::threadLabel() {
    return std::string(core::bundleIdentifier) + ".watchdog";
}

std::string HangWatchdog::faultMessage(concurrency::Duration limit) {
    return fmt::format("主の処理が {} 秒止まったまま隠しています。終わらせて、macOS に制限を外させます",
                       std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

void HangWatchdog::endProcess(concurrency::Duration limit, concurrency::Duration logWait) {
    struct Written {
        std::mutex mutex;
        std::condition_variable done;
        bool written = false;
    };
    try {
        auto written = std::make_shared<Written>();
        std::thread([written, limit] {
            // A fault is flushed before the log returns.
            core::Log::watchdog().fault("{}", faultMessage(limit));
            {
                std::lock_guard lock(written->mutex);
                written->written = true;
            }
            written->done.notify_all();
        }).detach();
        std::unique_lock lock(written->mutex);
        written->done.wait_for(lock, logWait, [&] { return written->written; });
    } catch (...) {
        // Without a thread for the line, ending the process matters more than the line.
    }
    _exit(exitStatus);
}

concurrency::Now HangWatchdog::suspendingClock() {
    // CLOCK_MONOTONIC, which does not advance while the computer is suspended.
    return [] {
        return concurrency::Instant(std::chrono::duration_cast<concurrency::Duration>(
            std::chrono::steady_clock::now().time_since_epoch()));
    };
}

HangWatchdog::ThreadSleep HangWatchdog::threadSleep() {
    return [](concurrency::Duration duration) { std::this_thread::sleep_for(duration); };
}

void HangWatchdog::Relay::post(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    if (executor_ != nullptr) {
        executor_->postFromAnyThread(std::move(job));
    }
}

void HangWatchdog::Relay::postQuietly(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    if (executor_ != nullptr) {
        executor_->postFromAnyThreadQuietly(std::move(job));
    }
}

void HangWatchdog::Relay::cut() {
    const std::lock_guard lock(mutex_);
    executor_ = nullptr;
}

HangWatchdog::Post HangWatchdog::postThrough(std::shared_ptr<Relay> relay) {
    return [relay = std::move(relay)](std::function<void()> job) { relay->post(std::move(job)); };
}

HangWatchdog::Post HangWatchdog::postQuietlyThrough(std::shared_ptr<Relay> relay) {
    return [relay = std::move(relay)](std::function<void()> job) { relay->postQuietly(std::move(job)); };
}

} // namespace pellacor::system
