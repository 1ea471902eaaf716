#include "Platform/Simulated/SimulatedPreferencesDomain.h"

#include "MenuBarCore/Support/Log.h"
#include "Platform/PropertyListFile.h"

#include <atomic>
#include <ctime>
#include <vector>

namespace pellacor::platform {

// One observer of one key. `delivery` is held while its handler runs, so an
// invalidation waits for a call in progress (unless the handler invalidates
// its own observation, on the same thread).
struct SimulatedPreferencesDomain::Observer {
    std::string key;
    std::string domain;
    Handler handler;
    std::recursive_mutex delivery;
    std::atomic<bool> active{true};
    // Set while the handler runs: a handler that ends its own observation is
    // let go once it returns, not while it runs.
    int delivering = 0;
    std::optional<PropertyListValue> last;
    // An observer of the domain's pending values rather than of a key.
    bool watchesPending = false;
    Pending lastPending;
};

class SimulatedPreferencesDomain::ValueObservation final : public Observation {
public:
    explicit ValueObservation(std::shared_ptr<Observer> observer) : observer_(std::move(observer)) {}
    ~ValueObservation() override { invalidate(); }
    ValueObservation(const ValueObservation&) = delete;
    ValueObservation& operator=(const ValueObservation&) = delete;

    // The domain keeps its observers; an ended one lets its handler go at
    // once, so that nothing the handler holds (the domain itself, say, through
    // the defaults it writes) stays alive through the domain.
    void invalidate() override {
        Handler released;
        std::lock_guard lock(observer_->delivery);
        observer_->active = false;
        if (observer_->delivering == 0) {
            released = std::move(observer_->handler);
            observer_->handler = nullptr;
        }
    }

private:
    std::shared_ptr<Observer> observer_;
};

namespace {

// Runs an observer's handler with its `delivery` held by the caller; one the
// handler ended meanwhile lets its handler go once it has returned.
template <typename Observer> void deliver(Observer& observer) {
    if (!observer.handler) {
        return;
    }
    ++observer.delivering;
    observer.handler(observer.key);
    --observer.delivering;
    if (!observer.active && observer.delivering == 0) {
        auto released = std::move(observer.handler);
        observer.handler = nullptr;
    }
}

} // namespace

SimulatedPreferencesDomain::SimulatedPreferencesDomain(std::shared_ptr<SimulatedDesktop> desktop,
                                                       ReadFile readFile, StatFile statFile)
    : desktop_(std::move(desktop)), readFile_(std::move(readFile)), statFile_(std::move(statFile)) {
    if (!statFile_) {
        statFile_ = [](const char* path, struct stat* info) { return ::stat(path, info); };
    }
}

SimulatedPreferencesDomain::~SimulatedPreferencesDomain() = default;

std::optional<PropertyListValue> SimulatedPreferencesDomain::copyValue(const std::string& key,
                                                                       const std::string& domain) {
    const std::filesystem::path file(domain);
    if (!file.is_absolute()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        if (auto changes = pending_.find(domain); changes != pending_.end()) {
            if (auto change = changes->second.find(key); change != changes->second.end()) {
                return change->second;
            }
        }
    }
    if (!desktop_->isAccessible(file)) {
        return std::nullopt;
    }
    const auto contents = read(file);
    if (contents->status != PropertyListFile::ReadResult::Status::ok) {
        return std::nullopt;
    }
    auto value = contents->dictionary.find(key);
    if (value == contents->dictionary.end()) {
        return std::nullopt;
    }
    return value->second;
}

void SimulatedPreferencesDomain::setValue(const std::string& key, std::optional<PropertyListValue> value,
                                          const std::string& domain) {
    {
        std::lock_guard lock(mutex_);
        pending_[domain].insert_or_assign(key, std::move(value));
    }
    tellObservers(domain);
}

bool SimulatedPreferencesDomain::synchronize(const std::string& domain) {
    const std::filesystem::path file(domain);
    if (!file.is_absolute()) {
        return false;
    }
    Outcome outcome;
    {
        // Waits only for another write of this same file.
        const auto turn = desktop_->writingTurn(file);
        std::optional<Changes> changes;
        {
            std::lock_guard lock(mutex_);
            if (auto waiting = pending_.find(domain); waiting != pending_.end()) {
                changes = waiting->second;
            }
        }
        if (!desktop_->isAccessible(file)) {
            outcome = {Stored::failed, "ファイルのあるフォルダを開く許可がありません"};
        } else if (changes) {
            outcome = store(file, *changes);
        }
        std::lock_guard lock(mutex_);
        // What failed for the file's sake waits for the next synchronise;
        // what no file can hold would fail every one after, and goes. A
        // value set again while the file was written waits for the next.
        if (auto waiting = pending_.find(domain);
            changes && waiting != pending_.end() && outcome.stored != Stored::failed) {
            for (const auto& [key, value] : *changes) {
                if (auto now = waiting->second.find(key);
                    now != waiting->second.end() && now->second == value) {
                    waiting->second.erase(now);
                }
            }
            if (waiting->second.empty()) {
                pending_.erase(waiting);
            }
        }
        if (outcome.stored == Stored::failed) {
            failures_.insert_or_assign(domain, outcome.reason);
        } else {
            failures_.erase(domain);
        }
    }
    if (outcome.stored != Stored::written) {
        tellObservers(domain);
        return false;
    }
    desktop_->reloadLayoutTable();
    tellObservers(domain);
    return true;
}

void SimulatedPreferencesDomain::discardPending(const std::string& domain) {
    {
        std::lock_guard lock(mutex_);
        pending_.erase(domain);
        failures_.erase(domain);
    }
    tellObservers(domain);
}

PreferencesDomain::Pending SimulatedPreferencesDomain::pending(const std::string& domain) {
    std::lock_guard lock(mutex_);
    return pendingLocked(domain);
}

PreferencesDomain::Pending SimulatedPreferencesDomain::pendingLocked(const std::string& domain) const {
    Pending waiting;
    const auto changes = pending_.find(domain);
    if (changes == pending_.end() || changes->second.empty()) {
        return waiting;
    }
    for (const auto& [key, value] : changes->second) {
        waiting.keys.push_back(key);
    }
    if (const auto failure = failures_.find(domain); failure != failures_.end()) {
        waiting.reason = failure->second;
    }
    return waiting;
}

bool SimulatedPreferencesDomain::isKnown(const std::string& domain) {
    const std::filesystem::path file(domain);
    if (!file.is_absolute() || !desktop_->isAccessible(file)) {
        return true;
    }
    const auto contents = read(file);
    return contents->status != PropertyListFile::ReadResult::Status::unreadable || !contents->passing;
}

std::unique_ptr<PreferencesObserving::Observation>
SimulatedPreferencesDomain::observePending(const std::string& domain, std::function<void()> onChange) {
    auto observer = std::make_shared<Observer>();
    observer->domain = domain;
    observer->watchesPending = true;
    observer->handler = [onChange = std::move(onChange)](const std::string&) {
        if (onChange) {
            onChange();
        }
    };
    observer->lastPending = pending(domain);
    {
        std::lock_guard lock(observersMutex_);
        observers_.emplace(nextObserver_++, observer);
    }
    return std::make_unique<ValueObservation>(std::move(observer));
}

std::unique_ptr<PreferencesObserving::Observation>
SimulatedPreferencesDomain::observeValue(const std::string& key, const std::string& domain,
                                         Handler onChange) {
    auto observer = std::make_shared<Observer>();
    observer->key = key;
    observer->domain = domain;
    observer->handler = std::move(onChange);
    observer->last = copyValue(key, domain);
    {
        std::lock_guard lock(observersMutex_);
        observers_.emplace(nextObserver_++, observer);
    }
    return std::make_unique<ValueObservation>(std::move(observer));
}

void SimulatedPreferencesDomain::tellObservers(const std::string& domain) {
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (auto it = observers_.begin(); it != observers_.end();) {
            if (!it->second->active) {
                it = observers_.erase(it);
                continue;
            }
            if (it->second->domain == domain) {
                observers.push_back(it->second);
            }
            ++it;
        }
    }
    for (const auto& observer : observers) {
        if (observer->watchesPending) {
            auto waiting = pending(domain);
            std::lock_guard delivery(observer->delivery);
            if (!observer->active || waiting == observer->lastPending) {
                continue;
            }
            observer->lastPending = std::move(waiting);
            deliver(*observer);
            continue;
        }
        auto value = copyValue(observer->key, domain);
        std::lock_guard delivery(observer->delivery);
        if (!observer->active || value == observer->last) {
            continue;
        }
        observer->last = std::move(value);
        deliver(*observer);
    }
}

SimulatedPreferencesDomain::Contents SimulatedPreferencesDomain::read(const std::filesystem::path& file) {
    using Status = PropertyListFile::ReadResult::Status;
    const std::string path = file.string();
    // Followed through links, as the read follows them; taken before the
    // read, so a file that changes meanwhile is read once more.
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    std::optional<FileVersion> version;
    if (struct stat info{}; statFile_(file.c_str(), &info) == 0) {
        version = FileVersion{
            .device = static_cast<std::uint64_t>(info.st_dev),
            .inode = static_cast<std::uint64_t>(info.st_ino),
            .size = static_cast<std::int64_t>(info.st_size),
            .modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
            .modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec),
            .changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec),
            .changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec),
            .mode = static_cast<std::uint32_t>(info.st_mode),
        };
    }
    {
        std::lock_guard lock(mutex_);
        if (const auto known = verdicts_.find(path);
            known != verdicts_.end() && version && known->second.version == *version) {
            return known->second.contents;
        }
    }
    // Read with no lock held: a file that answers slowly holds up this read
    // alone. Two reads of one file at once may both parse it.
    Contents contents = std::make_shared<const PropertyListFile::ReadResult>(readFile_(file));
    // The lines to log, said once the lock is let go.
    enum class Said { nothing, cannotReadNow, readsAgain, refused };
    Said said = Said::nothing;
    {
        std::lock_guard lock(mutex_);
        if (contents->status == Status::unreadable && contents->passing) {
            // Says nothing about the file: tried again at the next read. Said
            // once while it lasts, not at every read of every key.
            verdicts_.erase(path);
            if (unreadableForNow_.insert(path).second) {
                said = Said::cannotReadNow;
            }
        } else {
            if (unreadableForNow_.erase(path) > 0) {
                said = Said::readsAgain;
            }
            if (contents->status != Status::unreadable) {
                refusals_.erase(path);
            } else if (const auto logged = refusals_.find(path);
                       logged == refusals_.end() || logged->second != contents->reason) {
                // Once while the reason stays: every read of every key comes here.
                refusals_.insert_or_assign(path, contents->reason);
                said = Said::refused;
            }
            if (version && contents->status != Status::missing) {
                // Times without a fraction come from a file system that keeps whole
                // seconds (ext2, FAT): there a rewrite of as many bytes within the
                // second of the read keeps the identity, so the reading is settled
                // only once that second had passed when it was taken. Finer times
                // change with every rewrite.
                const bool wholeSeconds =
                    version->modifiedNanoseconds == 0 && version->changedNanoseconds == 0;
                const auto secondPassed = [&readAt](std::int64_t seconds) { return seconds < readAt.tv_sec; };
                const bool settled = !wholeSeconds || (secondPassed(version->modifiedSeconds) &&
                                                       secondPassed(version->changedSeconds));
                verdicts_.insert_or_assign(path, Verdict{*version, contents, settled});
            } else {
                verdicts_.erase(path);
            }
        }
    }
    // One logger for the lines, made before the choice: clang's sanitizer
    // takes a temporary made under a case label for one used out of scope.
    const core::Log log("preferences");
    switch (said) {
    case Said::nothing:
        break;
    case Said::cannotReadNow:
        log.notice("設定のファイル {} を今は読めません（{}）。読めるまで、読むたびに読み直します", path,
                   contents->reason);
        break;
    case Said::readsAgain:
        log.notice("設定のファイル {} をまた読めるようになりました", path);
        break;
    case Said::refused:
        log.error("設定のファイル {} を読めません（{}）。中の値は使わず、上書きもしません", path,
                  contents->reason);
        break;
    }
    return contents;
}

SimulatedPreferencesDomain::Outcome SimulatedPreferencesDomain::store(const std::filesystem::path& file,
                                                                      const Changes& changes) {
    // Kept from a read within the second the file last changed, its contents
    // may be older than the file's: where times count whole seconds a rewrite
    // of as many bytes in that second changes nothing else. Merged into, they
    // would bring back what that rewrite replaced.
    {
        std::lock_guard lock(mutex_);
        if (const auto known = verdicts_.find(file.string());
            known != verdicts_.end() && !known->second.settled) {
            verdicts_.erase(known);
        }
    }
    const auto contents = read(file);
    if (contents->status == PropertyListFile::ReadResult::Status::unreadable) {
        return {Stored::failed,
                (contents->passing ? "ファイルを今は読めません: " : "ファイルを読めません: ") +
                    contents->reason};
    }
    PropertyListValue::Dictionary merged = contents->dictionary;
    PropertyListValue::Dictionary alone;
    for (const auto& [key, value] : changes) {
        if (value) {
            merged.insert_or_assign(key, *value);
            alone.insert_or_assign(key, *value);
        } else {
            merged.erase(key);
        }
    }
    const auto encoded = PropertyListFile::encodeForFile(merged);
    if (!encoded.refusal.empty()) {
        // The file's other entries may be what passes a bound; the changes
        // are to blame only when they cannot be stored on their own either.
        const bool theChanges = !PropertyListFile::encodeForFile(alone).refusal.empty();
        return {theChanges ? Stored::refused : Stored::failed, encoded.refusal};
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return {Stored::failed, "フォルダを作れません: " + error.message()};
    }
    if (auto failure = PropertyListFile::replace(file, encoded.bytes)) {
        return {Stored::failed, std::move(*failure)};
    }
    // Read and parsed again at the next access, from the file as it now is.
    std::lock_guard lock(mutex_);
    verdicts_.erase(file.string());
    return {Stored::written, {}};
}

} // namespace pellacor::platform
