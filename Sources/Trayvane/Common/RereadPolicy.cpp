/*
 * Runs a file's later reads on the main executor: `start` posts the first after one second, and
 * each failed read posts the next with the wait doubled, up to a minute, until a read answers true
 * or `stop` cancels the waiting timer.
 */
#include "Trayvane/Common/RereadPolicy.h"

#include <utility>

namespace pellacor::app {

Rereading::Rereading(concurrency::MainExecutor* executor, std::function<bool()> read)
    : executor_(executor), read_(std::move(read)) {}

Rereading::~Rereading() {
    stop();
}

void Rereading::start() {
    schedule(RereadPolicy::firstDelay);
}

void Rereading::stop() {
    if (timer_) {
        executor_->cancelTimer(*timer_);
        timer_.reset();
    }
}

void Rereading::schedule(concurrency::Duration delay) {
    if (executor_ == nullptr) {
        return;
    }
    // The callback captures `this`; the destructor's `stop` cancels the timer so it cannot run
    // after the object is gone.
    timer_ = executor_->postAt(concurrency::deadlineAfter(executor_->now(), delay), [this, delay] {
        timer_.reset();
        if (!read_()) {
            schedule(RereadPolicy::after(delay));
        }
    });
}

} // namespace pellacor::app
