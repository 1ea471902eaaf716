#include "Trayvane/Coordinator/BarReading.h"

#include <utility>

namespace pellacor::coordinator {

using core::AppKey;
using core::ItemSnapshot;

namespace {

// At most this many quick reads run at once; a later launch gets only the reread.
constexpr std::size_t quickReadLimit = 4;

} // namespace

BarReading::BarReading(concurrency::MainExecutor& executor, std::shared_ptr<system::ItemReading> reader,
                       Timings timings, concurrency::Sleep sleep)
    : executor_(&executor), reader_(std::move(reader)), timings_(std::move(timings)),
      sleep_(std::move(sleep)), refresh_(executor, "refresh"), reread_(executor, "reread") {}

std::shared_ptr<BarReading> BarReading::create(concurrency::MainExecutor& executor,
                                               std::shared_ptr<system::ItemReading> reader, Timings timings,
                                               concurrency::Sleep sleep) {
    return std::shared_ptr<BarReading>(
        new BarReading(executor, std::move(reader), std::move(timings), std::move(sleep)));
}

BarReading::Locked BarReading::lockIfReading(const std::weak_ptr<BarReading>& weak) {
    auto self = concurrency::lockIfCurrent(weak);
    if (!self || self->stopped_) {
        return {};
    }
    auto absorber = self->absorber_.lock();
    return Locked{absorber ? std::move(self) : nullptr, std::move(absorber)};
}

BarReading::Locked BarReading::lockIfReading(const std::weak_ptr<BarReading>& weak,
                                             concurrency::TaskSlot<> BarReading::*slot,
                                             Generation generation) {
    if (!concurrency::lockIfCurrent(weak, slot, generation)) {
        return {};
    }
    return lockIfReading(weak);
}

void BarReading::stop() {
    stopped_ = true;
    reread_.cancel();
    refresh_.cancel();
    for (auto& [bundleID, task] : quickReads_) {
        task.cancel();
    }
    quickReads_.clear();
}

// -- Refresh --------------------------------------------------------------------

void BarReading::refresh(std::optional<Generation> mark) {
    if (stopped_ || refresh_.holdsTask()) {
        return;
    }
    refresh_.start([this, mark](Generation generation) {
        return refreshOnce(weak_from_this(), generation, mark, generation_);
    });
}

concurrency::Task<void> BarReading::refreshOnce(std::weak_ptr<BarReading> weak, Generation generation,
                                                std::optional<Generation> mark, int startedAt) {
    std::shared_ptr<system::ItemReading> reader;
    if (auto self = weak.lock()) {
        reader = self->reader_;
    } else {
        co_return;
    }
    auto result = co_await reader->readItems();
    // Over, whatever it finds: a panel that opens now gets a read of its own.
    if (auto self = weak.lock()) {
        self->refresh_.release();
    }
    if (const auto locked = lockIfReading(weak, &BarReading::refresh_, generation)) {
        locked.absorber->absorbFullRead(result, mark, startedAt);
    }
}

// -- Reread -----------------------------------------------------------------------

void BarReading::reread() {
    ++rereadRequests_;
    // A running task sees the new count when its cycle ends.
    if (reread_.holdsTask()) {
        return;
    }
    reread_.start([this](Generation generation) { return rereadAll(weak_from_this(), generation); });
}

concurrency::Task<void> BarReading::rereadAll(std::weak_ptr<BarReading> weak, Generation generation) {
    co_await rereadCycles(weak, generation);
    // In the same turn as the loop's last look at the request count, so a request
    // either bought another cycle or finds no task and starts one.
    if (auto self = weak.lock()) {
        self->reread_.release();
    }
}

concurrency::Task<void> BarReading::rereadCycles(std::weak_ptr<BarReading> weak, Generation generation) {
    std::vector<concurrency::Duration> delays;
    concurrency::Sleep sleep;
    std::shared_ptr<system::ItemReading> reader;
    int seen = 0;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        delays = self->timings_.rereadDelays;
        sleep = self->sleep_;
        reader = self->reader_;
        seen = self->rereadRequests_;
    }
    while (true) {
        for (const concurrency::Duration delay : delays) {
            co_await sleep(delay);
            int startedAt = 0;
            std::optional<Generation> mark;
            {
                const auto locked = lockIfReading(weak, &BarReading::reread_, generation);
                if (!locked) {
                    co_return;
                }
                startedAt = locked.self->generation_;
                mark = locked.absorber->readMark();
            }
            auto result = co_await reader->readItems();
            const auto locked = lockIfReading(weak, &BarReading::reread_, generation);
            if (!locked) {
                co_return;
            }
            locked.absorber->absorbFullRead(result, mark, startedAt);
        }
        auto self = weak.lock();
        if (!self || self->rereadRequests_ == seen) {
            co_return;
        }
        // A request came during the cycle: one more full cycle.
        seen = self->rereadRequests_;
    }
}

// -- Quick read -------------------------------------------------------------------

void BarReading::quickRead(const std::string& bundleID) {
    if (timings_.quickReadDelays.empty()) {
        return;
    }
    if (quickReads_.contains(bundleID) || quickReads_.size() >= quickReadLimit) {
        return;
    }
    quickReads_[bundleID] = concurrency::spawn(*executor_, quickReadOf(weak_from_this(), bundleID));
}

concurrency::Task<void> BarReading::quickReadOf(std::weak_ptr<BarReading> weak, std::string bundleID) {
    co_await quickReadUntilFound(weak, bundleID);
    if (auto self = weak.lock()) {
        self->quickReads_.erase(bundleID);
    }
}

concurrency::Task<void> BarReading::quickReadUntilFound(std::weak_ptr<BarReading> weak,
                                                        std::string bundleID) {
    std::vector<concurrency::Duration> delays;
    concurrency::Sleep sleep;
    std::shared_ptr<system::ItemReading> reader;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        delays = self->timings_.quickReadDelays;
        sleep = self->sleep_;
        reader = self->reader_;
    }
    const std::set<std::string> owners{bundleID};
    for (const concurrency::Duration delay : delays) {
        co_await sleep(delay);
        if (!lockIfReading(weak)) {
            co_return;
        }
        auto result = co_await reader->readItems(owners);
        auto found = std::move(result).value();
        // Nothing yet (or no answer): the next delay.
        if (!found || found->empty()) {
            continue;
        }
        const auto locked = lockIfReading(weak);
        if (!locked) {
            co_return;
        }
        std::vector<ItemSnapshot> merged;
        for (const auto& item : locked.self->items_) {
            if (item.ownerBundleID() != bundleID) {
                merged.push_back(item);
            }
        }
        merged.insert(merged.end(), found->begin(), found->end());
        locked.absorber->absorbQuickFind(bundleID, std::move(merged));
        co_return;
    }
}

// -- The model --------------------------------------------------------------------

bool BarReading::noteOwners(const std::vector<ItemSnapshot>& read) {
    const std::size_t before = knownOwners_.size();
    for (const auto& item : read) {
        knownOwners_.insert(item.owner());
    }
    return knownOwners_.size() != before;
}

bool BarReading::keep(std::vector<ItemSnapshot> read) {
    std::map<AppKey, std::vector<ItemSnapshot>> byOwner;
    for (const auto& item : read) {
        byOwner[item.owner()].push_back(item);
    }
    for (auto& [owner, snapshots] : byOwner) {
        remembered_[owner] = std::move(snapshots);
    }
    for (const auto& item : read) {
        const int rank = static_cast<int>(firstSeenRank_.size());
        firstSeenRank_.try_emplace(item.owner(), rank);
    }
    if (read == items_) {
        return false;
    }
    items_ = std::move(read);
    ++generation_;
    return true;
}

std::vector<ItemSnapshot> BarReading::withLaterFinds(std::vector<ItemSnapshot> list, int startedAt) const {
    // Applications a quick read found after the read began, and that the read
    // lacks, keep their found items.
    std::set<std::string> owners;
    for (const auto& item : list) {
        owners.insert(item.ownerBundleID());
    }
    std::set<std::string> kept;
    for (const auto& [bundleID, generation] : quickFound_) {
        if (generation > startedAt && !owners.contains(bundleID)) {
            kept.insert(bundleID);
        }
    }
    for (const auto& item : items_) {
        if (kept.contains(item.ownerBundleID())) {
            list.push_back(item);
        }
    }
    return list;
}

} // namespace pellacor::coordinator
