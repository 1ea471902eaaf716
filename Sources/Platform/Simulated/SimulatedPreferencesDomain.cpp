#include "Platform/Simulated/SimulatedPreferencesDomain.h"

#include "MenuBarCore/Support/Log.h"
#include "Platform/PropertyListFile.h"

#include <atomic>
#include <sys/stat.h>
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
    std::optional<PropertyListValue> last;
};

class SimulatedPreferencesDomain::ValueObservation final : public Observation {
public:
    explicit ValueObservation(std::shared_ptr<Observer> observer) : observer_(std::move(observer)) {}
    ~ValueObservation() override { invalidate(); }
    ValueObservation(const ValueObservation&) = delete;
    ValueObservation& operator=(const ValueObservation&) = delete;

    void invalidate() override {
        std::lock_guard lock(observer_->delivery);
        observer_->active = false;
    }

private:
    std::shared_ptr<Observer> observer_;
};

SimulatedPreferencesDomain::SimulatedPreferencesDomain(std::shared_ptr<SimulatedDesktop> desktop,
                                                       ReadFile readFile)
    : desktop_(std::move(desktop)), readFile_(std::move(readFile)) {}

SimulatedPreferencesDomain::~SimulatedPreferencesDomain() = default;

std::optional<PropertyListValue> SimulatedPreferencesDomain::copyValue(const std::string& key,
                                                                       const std::string& domain) {
    const std::filesystem::path file(domain);
    if (!file.is_absolute()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (auto changes = pending_.find(domain); changes != pending_.end()) {
        if (auto change = changes->second.find(key); change != changes->second.end()) {
            return change->second;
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
    Stored stored = Stored::written;
    {
        std::lock_guard lock(mutex_);
        auto changes = pending_.find(domain);
        if (!desktop_->isAccessible(file)) {
            stored = Stored::failed;
        } else if (changes != pending_.end()) {
            stored = store(file, changes->second);
        }
        // What failed for the file's sake waits for the next synchronise;
        // what no file can hold would fail every one after, and goes.
        if (changes != pending_.end() && stored != Stored::failed) {
            pending_.erase(changes);
        }
    }
    if (stored != Stored::written) {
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
    }
    tellObservers(domain);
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
        auto value = copyValue(observer->key, domain);
        std::lock_guard delivery(observer->delivery);
        if (!observer->active || value == observer->last) {
            continue;
        }
        observer->last = std::move(value);
        if (observer->handler) {
            observer->handler(observer->key);
        }
    }
}

SimulatedPreferencesDomain::Contents SimulatedPreferencesDomain::read(const std::filesystem::path& file) {
    using Status = PropertyListFile::ReadResult::Status;
    const std::string path = file.string();
    // Followed through links, as the read follows them; taken before the
    // read, so a file that changes meanwhile is read once more.
    std::optional<FileVersion> version;
    if (struct stat info{}; ::stat(file.c_str(), &info) == 0) {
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
    if (const auto known = verdicts_.find(path); known != verdicts_.end()) {
        if (version && known->second.version == *version) {
            return known->second.contents;
        }
        verdicts_.erase(known);
    }
    Contents contents = std::make_shared<const PropertyListFile::ReadResult>(readFile_(file));
    if (contents->status == Status::unreadable && contents->passing) {
        // Says nothing about the file (the reader has logged it): tried again at the next read.
        return contents;
    }
    if (contents->status != Status::unreadable) {
        refusals_.erase(path);
    } else if (const auto logged = refusals_.find(path);
               logged == refusals_.end() || logged->second != contents->reason) {
        // Once while the reason stays: every read of every key comes here.
        core::Log("preferences")
            .error("設定のファイル {} を読めません（{}）。中の値は使わず、上書きもしません", path,
                   contents->reason);
        refusals_.insert_or_assign(path, contents->reason);
    }
    if (version && contents->status != Status::missing) {
        verdicts_.emplace(path, Verdict{*version, contents});
    }
    return contents;
}

SimulatedPreferencesDomain::Stored SimulatedPreferencesDomain::store(const std::filesystem::path& file,
                                                                     const Changes& changes) {
    const auto contents = read(file);
    if (contents->status == PropertyListFile::ReadResult::Status::unreadable) {
        return Stored::failed;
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
    const std::string bytes = PropertyListFile::encodeBinary(merged);
    if (bytes.empty()) {
        // The file's other entries may be what passes a bound; the changes
        // are to blame only when they cannot be stored on their own either.
        return PropertyListFile::encodeBinary(alone).empty() ? Stored::refused : Stored::failed;
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error || !PropertyListFile::replace(file, bytes)) {
        return Stored::failed;
    }
    // Read and parsed again at the next access, from the file as it now is.
    verdicts_.erase(file.string());
    return Stored::written;
}

} // namespace pellacor::platform
