#pragma once

#include "Concurrency/Future.h"
#include "Concurrency/Promise.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pellacor::concurrency {

// One worker thread that runs blocking calls one after another, in the order
// they were queued. The thread is started on first use and named after the
// label. Destroying the queue runs what is still queued, then joins the
// thread; its owner destroys it before the main executor.
//
// A caller may give up a call it no longer waits for (`runUnlessGivenUp`):
// a call given up before it began never runs, and one given up while it runs
// no longer holds up the calls after it: they go on on a fresh worker, while
// the call given up ends on its own thread, which then ends too. So a call
// that never returns (a file system that hangs) costs its caller its wait
// and a thread, never the queue.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    ~SerialQueue();

    const std::string& label() const noexcept { return label_; }

    // Queues job. Callable from any thread.
    void async(std::function<void()> job);

    // The most workers left to end a call given up at once; with that many
    // still running, the calls after another one given up wait for it, as
    // they would on any serial queue (they can still be given up themselves).
    static constexpr std::size_t mostLeftBehind = 4;

    // Runs fn on the queue and gives its result to the task that awaits the
    // returned task, which resumes on its own executor:
    //     auto items = co_await queue.run([reader] { return reader->read(); });
    // fn is queued by this call and starts as soon as the queue gets to it,
    // awaited or not; cancelling the awaiting task does not stop it. The queue
    // runs every job it was given, even while it is being destroyed, so the
    // value always comes.
    template <typename F> Task<std::invoke_result_t<F&>> run(F fn) {
        using R = std::invoke_result_t<F&>;
        Promise<R> promise;
        Future<R> future = promise.future();
        auto shared = std::make_shared<F>(std::move(fn));
        async([promise, shared] {
            if constexpr (std::is_void_v<R>) {
                (*shared)();
                promise.setValue();
            } else {
                promise.setValue((*shared)());
            }
        });
        return valueOf<R>(std::move(future), label_);
    }

    // As `run`, for a caller that may give up: when the awaiting task is
    // cancelled before the value comes, it goes on at once with nothing, and
    // the call is given up (see above). Nothing is given up otherwise: the
    // value comes as with `run`.
    template <typename F>
    requires(!std::is_void_v<std::invoke_result_t<F&>>)
        Task<std::optional<std::invoke_result_t<F&>>> runUnlessGivenUp(F fn) {
        using R = std::invoke_result_t<F&>;
        Promise<R> promise;
        Future<R> future = promise.future();
        auto shared = std::make_shared<F>(std::move(fn));
        const std::uint64_t id = enqueue([promise, shared] { promise.setValue((*shared)()); });
        return valueUnlessGivenUp<R>(std::move(future), shared_, id);
    }

    // Worker threads running a call given up, not yet ended.
    std::size_t leftBehind() const;

    // The name the worker thread gets: Linux allows 15 bytes, so a longer
    // label keeps its last 15 bytes, where the distinctive part of a label like
    // "app.trayvane.pellacor.item-reader" is ("cor.item-reader"). A cut never
    // splits a UTF-8 sequence.
    static std::string threadName(std::string_view label);

private:
    template <typename R> static Task<R> valueOf(Future<R> future, std::string label) {
        auto result = co_await std::move(future);
        if (!result) {
            lostJob(label);
        }
        if constexpr (!std::is_void_v<R>) {
            co_return std::move(result).value();
        }
    }
    struct Shared;
    template <typename R>
    static Task<std::optional<R>> valueUnlessGivenUp(Future<R> future, std::shared_ptr<Shared> shared,
                                                     std::uint64_t id) {
        auto result = co_await std::move(future).untilCancelled();
        if (result) {
            co_return std::move(result).value();
        }
        if (result.isCancelled()) {
            giveUp(shared, id);
            co_return std::nullopt;
        }
        lostJob(labelOf(*shared));
    }
    // A job of the queue was dropped without running, which its destructor
    // rules out: a fault, and the end of the process.
    [[noreturn]] static void lostJob(const std::string& label);

    // Queues a job that may be given up; its number.
    std::uint64_t enqueue(std::function<void()> job);
    // The job's caller no longer waits for it.
    static void giveUp(const std::shared_ptr<Shared>& shared, std::uint64_t id);
    static const std::string& labelOf(const Shared& shared);

    std::string label_;
    // What the workers share with the queue; a worker left to end a call
    // given up keeps it as long as it runs, even past the queue.
    std::shared_ptr<Shared> shared_;
};

} // namespace pellacor::concurrency
