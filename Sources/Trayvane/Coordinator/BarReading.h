#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskHandle.h"
#include "Concurrency/TaskSlot.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarCore/Model/ItemSnapshot.h"
#include "MenuBarSystem/Reading/ItemReading.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellacor::coordinator {

// The reading of the bar's own part of the coordinator: the items of the
// latest read, every owner seen since the start, the items last read of each
// owner, the order in which owners were first seen, and the reads that keep
// them fresh (a full read at once, full reads after launches, quick reads of
// one launched owner until its items show up). The coordinator takes each
// answer in (it adopts new applications, learns of the user switcher, and
// enforces); this keeps the model and the rules of the reads. Held by the
// coordinator alone, through a shared pointer, so that the read tasks can hold
// it weakly. Main thread only.
class BarReading : public std::enable_shared_from_this<BarReading> {
public:
    using Result = system::ItemReading::Result;
    using Generation = concurrency::Generation;

    // What the reads hand their answers to (the coordinator).
    class Absorber {
    public:
        virtual ~Absorber() = default;
        // The restriction generation when a read that begins now shows every
        // item; nothing otherwise.
        virtual std::optional<Generation> readMark() const = 0;
        // A full read's answer; `mark` as it was when the read began, and
        // `startedAt` the items' generation then.
        virtual void absorbFullRead(const Result& result, std::optional<Generation> mark, int startedAt) = 0;
        // A quick read found `bundleID`'s items: `merged` is the model's items
        // with them in place of that owner's.
        virtual void absorbQuickFind(const std::string& bundleID, std::vector<core::ItemSnapshot> merged) = 0;
    };

    struct Timings {
        // The waits of one cycle of full reads after launches.
        std::vector<concurrency::Duration> rereadDelays;
        // The waits of a quick read; none: no quick reads.
        std::vector<concurrency::Duration> quickReadDelays;
    };

    static std::shared_ptr<BarReading> create(concurrency::MainExecutor& executor,
                                              std::shared_ptr<system::ItemReading> reader, Timings timings,
                                              concurrency::Sleep sleep);
    BarReading(const BarReading&) = delete;
    BarReading& operator=(const BarReading&) = delete;

    // What takes the answers in, held weakly; given once, before the first read.
    void setAbsorber(std::weak_ptr<Absorber> absorber) { absorber_ = std::move(absorber); }

    // -- The reads -------------------------------------------------------------------

    // A full read at once, `mark` as the absorber tells it now; dropped while
    // one is in flight.
    void refresh(std::optional<Generation> mark);
    // Full reads after a launch, over the reread delays; a request during a
    // cycle buys one more cycle.
    void reread();
    // Reads of one launched owner over the quick-read delays, until its items
    // show up; at most a few owners at once, one read each.
    void quickRead(const std::string& bundleID);
    // Stops every read for good: what is in flight is cancelled and takes
    // nothing in.
    void stop();

    // -- The model -------------------------------------------------------------------

    // Notes the owners of a read; true when one was seen for the first time.
    bool noteOwners(const std::vector<core::ItemSnapshot>& read);
    // Remembers each owner's items and first-seen rank, and keeps the read as
    // the items; true when they changed (their generation then moves on).
    bool keep(std::vector<core::ItemSnapshot> read);
    // A full read's list with the items that quick reads found after
    // `startedAt` added back for owners the list lacks.
    std::vector<core::ItemSnapshot> withLaterFinds(std::vector<core::ItemSnapshot> list, int startedAt) const;
    // Dates a quick read's find, so that a full read that began before it keeps it.
    void noteQuickFind(const std::string& bundleID) { quickFound_[bundleID] = generation_; }

    const std::vector<core::ItemSnapshot>& items() const { return items_; }
    // Moves on whenever the items change.
    int generation() const { return generation_; }
    const std::set<core::AppKey>& knownOwners() const { return knownOwners_; }
    const std::map<core::AppKey, std::vector<core::ItemSnapshot>>& rememberedItems() const {
        return remembered_;
    }
    const std::map<core::AppKey, int>& firstSeenRank() const { return firstSeenRank_; }

private:
    friend class PartReads; // the tests' reads

    BarReading(concurrency::MainExecutor& executor, std::shared_ptr<system::ItemReading> reader,
               Timings timings, concurrency::Sleep sleep);

    // The reading and its absorber after an await, while the read may still
    // act: neither gone, not cancelled, the slot's task still current (with
    // one), and not stopped.
    struct Locked {
        std::shared_ptr<BarReading> self;
        std::shared_ptr<Absorber> absorber;
        explicit operator bool() const { return self && absorber; }
    };
    static Locked lockIfReading(const std::weak_ptr<BarReading>& weak,
                                concurrency::TaskSlot<> BarReading::*slot, Generation generation);
    static Locked lockIfReading(const std::weak_ptr<BarReading>& weak);

    static concurrency::Task<void> refreshOnce(std::weak_ptr<BarReading> weak, Generation generation,
                                               std::optional<Generation> mark, int startedAt);
    static concurrency::Task<void> rereadAll(std::weak_ptr<BarReading> weak, Generation generation);
    // Reads every delay of a cycle, and one cycle more for each request that came meanwhile.
    static concurrency::Task<void> rereadCycles(std::weak_ptr<BarReading> weak, Generation generation);
    static concurrency::Task<void> quickReadOf(std::weak_ptr<BarReading> weak, std::string bundleID);
    static concurrency::Task<void> quickReadUntilFound(std::weak_ptr<BarReading> weak, std::string bundleID);

    concurrency::MainExecutor* const executor_;
    const std::shared_ptr<system::ItemReading> reader_;
    const Timings timings_;
    const concurrency::Sleep sleep_;
    std::weak_ptr<Absorber> absorber_;
    bool stopped_ = false;

    std::vector<core::ItemSnapshot> items_;
    int generation_ = 0;
    std::set<core::AppKey> knownOwners_;
    std::map<core::AppKey, std::vector<core::ItemSnapshot>> remembered_;
    std::map<core::AppKey, int> firstSeenRank_;
    // The items' generation at each owner's latest quick find.
    std::map<std::string, int> quickFound_;

    concurrency::TaskSlot<> refresh_;
    concurrency::TaskSlot<> reread_;
    // Full reads asked for: a request during a reread cycle buys another one.
    int rereadRequests_ = 0;
    std::map<std::string, concurrency::TaskHandle<void>> quickReads_;
};

} // namespace pellacor::coordinator
