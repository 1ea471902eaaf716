#include "Concurrency/SerialQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace pellacor::concurrency {

namespace {
constexpr std::size_t threadNameLimit = 15;
} // namespace

// The queue's jobs and its current worker, shared with every worker thread.
// A worker runs while its generation is the current one; the queue leaves a
// worker behind (to end the call given up that it runs) by moving on to a
// new generation, after which that worker takes no job any more.
struct SerialQueue::Shared {
    struct Job {
        // 0 for a job nobody can give up.
        std::uint64_t id = 0;
        std::function<void()> run;
    };

    explicit Shared(std::string name) : label(std::move(name)) {}

    const std::string label;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread worker;
    std::uint64_t generation = 0;
    std::uint64_t lastID = 0;
    // The job the current worker runs, and whether its caller gave it up.
    std::uint64_t running = 0;
    bool runningGivenUp = false;
    std::size_t leftBehind = 0;

    // Starts a worker of the current generation. Called with the lock held.
    void startWorkerLocked(const std::shared_ptr<Shared>& self) {
        worker = std::thread([self, generation = generation] { work(self, generation); });
        // Named before the worker can take its first job (it needs the lock
        // held here).
        pthread_setname_np(worker.native_handle(), threadName(label).c_str());
    }

    // Leaves the current worker to end the call given up it runs, and starts
    // a fresh one for the jobs after it; false when too many are left
    // behind already (unless `always`). Called with the lock held.
    bool leaveWorkerBehindLocked(const std::shared_ptr<Shared>& self, bool always = false) {
        if (leftBehind >= mostLeftBehind && !always) {
            return false;
        }
        ++leftBehind;
        ++generation;
        running = 0;
        runningGivenUp = false;
        worker.detach();
        if (!jobs.empty()) {
            startWorkerLocked(self);
        }
        return true;
    }

    static void work(const std::shared_ptr<Shared>& self, std::uint64_t generation) {
        Shared& shared = *self;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(shared.mutex);
                shared.wake.wait(lock, [&] {
                    return shared.generation != generation || shared.stopping || !shared.jobs.empty();
                });
                if (shared.generation != generation || shared.jobs.empty()) {
                    return;
                }
                job = std::move(shared.jobs.front());
                shared.jobs.pop_front();
                shared.running = job.id;
                shared.runningGivenUp = false;
            }
            job.run();
            // What the job holds goes here, outside the lock.
            job.run = nullptr;
            std::lock_guard lock(shared.mutex);
            if (shared.generation != generation) {
                // Left behind: the queue went on without this worker. Its
                // place may let the current one, held up the same way, go.
                --shared.leftBehind;
                if (shared.runningGivenUp && !shared.jobs.empty()) {
                    shared.leaveWorkerBehindLocked(self);
                    shared.wake.notify_all();
                }
                return;
            }
            shared.running = 0;
            shared.runningGivenUp = false;
        }
    }
};

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), shared_(std::make_shared<Shared>(label_)) {}

SerialQueue::~SerialQueue() {
    std::thread worker;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        // A worker held up by a call given up is left to it, however many
        // are; a fresh one runs what is still queued.
        if (shared_->runningGivenUp) {
            shared_->leaveWorkerBehindLocked(shared_, true);
        }
        worker = std::move(shared_->worker);
    }
    shared_->wake.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

void SerialQueue::async(std::function<void()> job) {
    enqueue(std::move(job));
}

std::uint64_t SerialQueue::enqueue(std::function<void()> job) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(shared_->mutex);
        id = ++shared_->lastID;
        shared_->jobs.push_back(Shared::Job{id, std::move(job)});
        if (!shared_->worker.joinable()) {
            shared_->startWorkerLocked(shared_);
        } else if (shared_->runningGivenUp) {
            // The worker still runs a call given up: this job does not wait for it.
            shared_->leaveWorkerBehindLocked(shared_);
        }
    }
    shared_->wake.notify_all();
    return id;
}

void SerialQueue::giveUp(const std::shared_ptr<Shared>& self, std::uint64_t id) {
    Shared& shared = *self;
    Shared::Job dropped;
    {
        std::lock_guard lock(shared.mutex);
        const auto queued = std::find_if(shared.jobs.begin(), shared.jobs.end(),
                                         [id](const Shared::Job& job) { return job.id == id; });
        if (queued != shared.jobs.end()) {
            dropped = std::move(*queued);
            shared.jobs.erase(queued);
        } else if (shared.running == id) {
            shared.runningGivenUp = true;
            if (!shared.jobs.empty()) {
                shared.leaveWorkerBehindLocked(self);
            }
        }
    }
    shared.wake.notify_all();
    // What the dropped job holds goes here, outside the lock.
}

std::size_t SerialQueue::leftBehind() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->leftBehind;
}

const std::string& SerialQueue::labelOf(const Shared& shared) {
    return shared.label;
}

void SerialQueue::lostJob(const std::string& label) {
    std::fprintf(stderr, "[concurrency] fault: a job of the queue \"%s\" was dropped without running\n",
                 label.c_str());
    std::fflush(stderr);
    std::terminate();
}

std::string SerialQueue::threadName(std::string_view label) {
    if (label.size() <= threadNameLimit) {
        return std::string(label);
    }
    std::size_t start = label.size() - threadNameLimit;
    // Skip UTF-8 continuation bytes (10xxxxxx) so the name starts on a whole
    // character.
    while (start < label.size() && (static_cast<unsigned char>(label[start]) & 0xC0U) == 0x80U) {
        ++start;
    }
    return std::string(label.substr(start));
}

} // namespace pellacor::concurrency
