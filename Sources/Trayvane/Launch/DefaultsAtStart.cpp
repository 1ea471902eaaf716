#include "Trayvane/Launch/DefaultsAtStart.h"

#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Common/RereadPolicy.h"

namespace pellacor::app {

DefaultsAtStart::DefaultsAtStart(UserDefaults defaults, concurrency::MainExecutor* executor)
    : defaults_(std::move(defaults)), executor_(executor) {
    // A signal, or a shortage of a moment, is over by the next attempt.
    for (int attempt = 0; attempt < RereadPolicy::immediateReads && !read_; ++attempt) {
        read_ = defaults_.isKnown();
    }
    if (read_) {
        return;
    }
    core::Log::app().error("設定のファイル（{}）を一時的な理由で読めません。ファイルのせいではないので、"
                           "読めるまで既定の値で動き、あとで読み直します（それまでバージョンは覚えません）",
                           defaults_.file().string());
    schedule(RereadPolicy::firstDelay);
}

DefaultsAtStart::~DefaultsAtStart() {
    if (timer_) {
        executor_->cancelTimer(*timer_);
    }
}

void DefaultsAtStart::schedule(concurrency::Duration delay) {
    if (executor_ == nullptr) {
        return;
    }
    // The timer is this object's own and goes with it (see the destructor).
    timer_ = executor_->postAt(concurrency::deadlineAfter(executor_->now(), delay), [this, delay] {
        timer_.reset();
        reread(delay);
    });
}

void DefaultsAtStart::reread(concurrency::Duration delay) {
    if (!defaults_.isKnown()) {
        // Still no verdict; the reader has logged why.
        schedule(RereadPolicy::after(delay));
        return;
    }
    read_ = true;
    core::Log::app().notice("設定のファイル（{}）を読み直せたので、読めた値で動きます",
                            defaults_.file().string());
    if (onRead) {
        onRead();
    }
}

} // namespace pellacor::app
