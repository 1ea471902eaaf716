/*
 * Keeps each job in three indexes that must agree: jobs_ by (deadline, id) for taking in order,
 * deadlines_ by id for lookup, and latest_ by (latest, id) for the earliest must-run time. add
 * writes all three, and remove and takeDue erase from all three.
 */
#include "Concurrency/DeadlineQueue.h"

#include <algorithm>

namespace pellacor::concurrency {

std::uint64_t DeadlineQueue::add(Instant deadline, Job job) {
    return add(deadline, deadline, std::move(job));
}

std::uint64_t DeadlineQueue::add(Instant deadline, Instant latest, Job job) {
    // A latest before the deadline is raised to it: deadline 10, latest 5 gives latest 10.
    latest = std::max(latest, deadline);
    const std::uint64_t id = nextId_++;
    jobs_.emplace(Key{deadline, id}, std::move(job));
    deadlines_.emplace(id, std::pair{deadline, latest});
    latest_.emplace(latest, id);
    return id;
}

std::optional<Job> DeadlineQueue::remove(std::uint64_t id) {
    auto found = deadlines_.find(id);
    if (found == deadlines_.end()) {
        return std::nullopt;
    }
    // The stored deadline rebuilds the exact jobs_ key.
    auto entry = jobs_.find(Key{found->second.first, id});
    Job job = std::move(entry->second);
    jobs_.erase(entry);
    latest_.erase(Key{found->second.second, id});
    deadlines_.erase(found);
    return job;
}

std::optional<DeadlineQueue::Due> DeadlineQueue::takeDue(Instant limit) {
    auto first = jobs_.begin();
    // The limit is inclusive: a deadline equal to it is due.
    if (first == jobs_.end() || first->first.first > limit) {
        return std::nullopt;
    }
    const std::uint64_t id = first->first.second;
    Due due{first->first.first, std::move(first->second)};
    // The latest time is read before its deadlines_ entry is erased.
    latest_.erase(Key{deadlines_.at(id).second, id});
    deadlines_.erase(id);
    jobs_.erase(first);
    return due;
}

DeadlineQueue DeadlineQueue::takeAll() noexcept {
    // nextId_ is not swapped, so this queue keeps counting ids.
    DeadlineQueue taken;
    taken.jobs_.swap(jobs_);
    taken.deadlines_.swap(deadlines_);
    taken.latest_.swap(latest_);
    return taken;
}

std::optional<Instant> DeadlineQueue::nextDeadline() const {
    if (jobs_.empty()) {
        return std::nullopt;
    }
    return jobs_.begin()->first.first;
}

std::optional<Instant> DeadlineQueue::nextLatest() const {
    if (latest_.empty()) {
        return std::nullopt;
    }
    return latest_.begin()->first;
}

} // namespace pellacor::concurrency
