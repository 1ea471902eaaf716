/*
 * Simulates a desktop whose state sits under one mutex: screens, applications, windows (with open
 * and close moments and stacking numbers), the menu-bar restriction, the layout table read from
 * the user's file, and pending placement and recording times. Each mutator changes that state
 * under the lock, releases it, then calls notify, which stamps new unrecorded items and calls
 * copies of the observers outside the lock. Time comes from a replaceable clock: nextMoment
 * reports the next pending moment, and passTime announces what fell due since the last pass, runs
 * scheduled actions and records due items. Layout-file writes take a per-file writing turn and,
 * once workApart has started the "menu-bar" thread, run there from a queue.
 */
#include "Platform/Simulated/SimulatedDesktop.h"

#include "MenuBarCore/Support/FilePath.h"
#include "Platform/Simulated/MenuBarLayout.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"

#include <algorithm>
#include <limits>
#include <pthread.h>
#include <set>

namespace pellacor::platform {

// One default screen and no applications.
SimulatedDesktop::SimulatedDesktop() : SimulatedDesktop({SimulatedScreen{}}, {}) {}

namespace {

// The steady clock's time since its epoch in nanoseconds. It is the default clock, and setClock
// falls back to it when given an empty function.
std::chrono::nanoseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

// An application item on the bar under its key in the layout table.
struct KeyedItem {
    // Bundle identifier and item name joined by MenuBarLayoutFile::key, the same key the layout
    // table uses.
    std::string key;
    core::Rect frame;
    // Copied from the status item; recordDueItems uses it as the table position instead of a
    // counted one.
    std::optional<double> preferredPosition;
};

// The application items on the bar that the layout table can hold, right to left.
std::vector<KeyedItem> keyedItems(const std::vector<PlacedStatusItem>& placed,
                                  const std::vector<SimulatedApplication>& apps) {
    std::vector<KeyedItem> keyed;
    // Walks placed from its end, which gives the right-to-left order the result keeps.
    for (auto entry = placed.rbegin(); entry != placed.rend(); ++entry) {
        // System items, the overflow chevron and items whose owner has no bundle identifier have
        // no key the table could hold.
        if (entry->item.kind != SimulatedStatusItem::Kind::standard || entry->item.isOverflowChevron ||
            !entry->ownerBundleIdentifier) {
            continue;
        }
        for (const auto& app : apps) {
            if (app.processIdentifier != entry->ownerProcessIdentifier || !app.bundleIdentifier) {
                continue;
            }
            for (std::size_t i = 0; i < app.statusItems.size(); ++i) {
                // A placed entry carries no index into its owner's statusItems. The index is
                // recovered by finding the first item whose frame, as MenuBarLayout::frameOf
                // reports it, equals the entry's frame.
                if (MenuBarLayout::frameOf(placed, app, i) == entry->frame) {
                    keyed.push_back({MenuBarLayoutFile::key(*app.bundleIdentifier,
                                                            MenuBarLayout::itemName(app.statusItems, i)),
                                     entry->frame, app.statusItems[i].preferredPosition});
                    break;
                }
            }
        }
    }
    return keyed;
}

} // namespace

// Windows of the given applications are recorded in application order as a desktop's own windows.
// They stack upward from frontStack_ and count as open since the earliest representable time.
SimulatedDesktop::SimulatedDesktop(std::vector<SimulatedScreen> screens,
                                   std::vector<SimulatedApplication> applications)
    : readFile_(&PropertyListFile::read), screens_(std::move(screens)),
      applications_(std::move(applications)), clock_(steadyNow) {
    // screens_ is never left empty, so screens_.front() in mainScreen, placeLocked and pressLocked
    // always has an element; setScreens keeps the same rule.
    if (screens_.empty()) {
        screens_.push_back(SimulatedScreen{});
    }
    for (const auto& app : applications_) {
        addInitialWindowsLocked(app);
    }
}

SimulatedDesktop::~SimulatedDesktop() {
    // Before any member goes: the work under way uses them.
    {
        // Queued work is dropped and never runs. Work that is already running finishes before join
        // returns, because the thread checks stopping only between tasks.
        std::lock_guard lock(bar_.mutex);
        bar_.stopping = true;
        bar_.work.clear();
    }
    bar_.wake.notify_all();
    if (bar_.thread.joinable()) {
        bar_.thread.join();
    }
}

// An empty function restores PropertyListFile::read.
void SimulatedDesktop::setReadFile(ReadFile readFile) {
    std::lock_guard lock(mutex_);
    readFile_ = readFile ? std::move(readFile) : ReadFile(&PropertyListFile::read);
}

PropertyListFile::ReadResult SimulatedDesktop::readBarFile(const std::filesystem::path& file) const {
    // The reader is copied under the lock and called outside it, so a slow read does not hold
    // mutex_, and a reader that calls into the desktop does not deadlock.
    ReadFile read;
    {
        std::lock_guard lock(mutex_);
        read = readFile_;
    }
    return read(file);
}

// Starts the bar thread at most once. A second call, or a call after destruction has begun, does
// nothing. Until the thread is started, handToBar refuses work and callers run it inline.
void SimulatedDesktop::workApart() {
    std::lock_guard lock(bar_.mutex);
    if (bar_.thread.joinable() || bar_.stopping) {
        return;
    }
    bar_.thread = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "menu-bar");
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(bar_.mutex);
                // The predicate guards against spurious wake-ups. Once stopping is set the thread
                // returns, even if work is still queued.
                bar_.wake.wait(lock, [this] { return bar_.stopping || !bar_.work.empty(); });
                if (bar_.stopping) {
                    return;
                }
                work = std::move(bar_.work.front());
                bar_.work.pop_front();
            }
            // Work runs outside bar_.mutex, so handToBar can queue more work while this task runs.
            // Tasks run one at a time in the order they were queued.
            work();
        }
    });
}

// Returns false when no bar thread exists; the caller must then run the work itself. The condition
// variable is signalled after the lock is released.
bool SimulatedDesktop::handToBar(std::function<void()> work) {
    {
        std::lock_guard lock(bar_.mutex);
        if (!bar_.thread.joinable()) {
            return false;
        }
        bar_.work.push_back(std::move(work));
    }
    bar_.wake.notify_one();
    return true;
}

std::unique_lock<std::mutex> SimulatedDesktop::writingTurn(const std::filesystem::path& file) {
    std::mutex* turn = nullptr;
    {
        // Entries are never removed, so the turn outlives this lock.
        std::lock_guard lock(turnsMutex_);
        // lexically_normal makes spellings such as "a/./b" and "a/b" share one turn. The mutex is
        // created on first use.
        turn = &writingTurns_[file.lexically_normal().string()];
    }
    // The returned lock holds the turn until the caller's scope ends, so a read and the write that
    // follows it cannot interleave with another writer of the same file.
    return std::unique_lock(*turn);
}

std::vector<SimulatedScreen> SimulatedDesktop::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

SimulatedScreen SimulatedDesktop::mainScreen() const {
    std::lock_guard lock(mutex_);
    return screens_.front();
}

// Notifies screens even when the new list equals the old one.
void SimulatedDesktop::setScreens(std::vector<SimulatedScreen> screens) {
    {
        std::lock_guard lock(mutex_);
        screens_ = std::move(screens);
        if (screens_.empty()) {
            screens_.push_back(SimulatedScreen{});
        }
    }
    notify(Change::screens);
}

std::vector<SimulatedApplication> SimulatedDesktop::applications() const {
    std::lock_guard lock(mutex_);
    return applications_;
}

std::vector<SimulatedApplication> SimulatedDesktop::runningApplications() const {
    std::lock_guard lock(mutex_);
    std::vector<SimulatedApplication> running;
    std::copy_if(applications_.begin(), applications_.end(), std::back_inserter(running),
                 [](const auto& app) { return app.isRunning; });
    return running;
}

std::optional<SimulatedApplication> SimulatedDesktop::application(std::int32_t processIdentifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& app : applications_) {
        if (app.processIdentifier == processIdentifier) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<SimulatedApplication>
SimulatedDesktop::runningApplication(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& app : applications_) {
        if (app.isRunning && app.bundleIdentifier == bundleIdentifier) {
            return app;
        }
    }
    return std::nullopt;
}

// The caller must hold mutex_. Returns the first application with that process identifier, or
// end() when there is none.
std::vector<SimulatedApplication>::iterator SimulatedDesktop::findLocked(std::int32_t processIdentifier) {
    return std::find_if(applications_.begin(), applications_.end(),
                        [&](const auto& app) { return app.processIdentifier == processIdentifier; });
}

bool SimulatedDesktop::addApplication(SimulatedApplication application) {
    {
        std::lock_guard lock(mutex_);
        // Process identifiers are unique: a second application with an identifier already known is
        // refused.
        if (findLocked(application.processIdentifier) != applications_.end()) {
            return false;
        }
        // Windows are recorded while application still holds them, before the move empties it.
        // They count as open only while some running application has their owner's identifier.
        addInitialWindowsLocked(application);
        applications_.push_back(std::move(application));
    }
    notify(Change::applications);
    return true;
}

// Stopping clears the active flag and drops the application's windows and pending placements.
// Starting again through this call reopens no windows; launch does. Applications is notified even
// when the flag did not change.
bool SimulatedDesktop::setRunning(std::int32_t processIdentifier, bool running) {
    {
        std::lock_guard lock(mutex_);
        auto it = findLocked(processIdentifier);
        if (it == applications_.end()) {
            return false;
        }
        it->isRunning = running;
        if (!running) {
            it->isActive = false;
            std::erase_if(windows_, [&](const WindowRecord& record) {
                return record.window.ownerProcessIdentifier == processIdentifier;
            });
            std::erase_if(placingSince_,
                          [&](const auto& entry) { return entry.first.first == processIdentifier; });
        }
    }
    notify(Change::applications);
    return true;
}

// Only a known application that is not running can be launched. It gets a fresh identifier one
// above the highest known; for example, with identifiers 10 and 42 it becomes 43. Its windows
// reopen behind every other window, and windows is notified before applications.
std::optional<std::int32_t> SimulatedDesktop::launch(std::int32_t processIdentifier) {
    std::int32_t fresh = 0;
    bool opened = false;
    {
        std::lock_guard lock(mutex_);
        auto it = findLocked(processIdentifier);
        if (it == applications_.end() || it->isRunning) {
            return std::nullopt;
        }
        std::int32_t highest = 0;
        for (const auto& app : applications_) {
            highest = std::max(highest, app.processIdentifier);
        }
        // A fresh identifier would overflow past the largest int32, so the launch is refused
        // instead.
        if (highest == std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        fresh = highest + 1;
        it->processIdentifier = fresh;
        it->isRunning = true;
        it->isActive = false;
        addInitialWindowsLocked(*it, true);
        opened = !it->windows.empty();
    }
    if (opened) {
        notify(Change::windows);
    }
    notify(Change::applications);
    return fresh;
}

bool SimulatedDesktop::activate(std::int32_t processIdentifier) {
    bool moved = false;
    {
        std::lock_guard lock(mutex_);
        if (!activateLocked(processIdentifier, moved)) {
            return false;
        }
    }
    if (moved) {
        notify(Change::windows);
    }
    notify(Change::applications);
    return true;
}

// The caller must hold mutex_. Before the flags are reset, the loop records any active regular
// application as lastRegularActive_. For example, with regular A active, activating accessory B
// leaves lastRegularActive_ at A, so menuBarOwner still returns A.
bool SimulatedDesktop::activateLocked(std::int32_t processIdentifier, bool& windowsMoved) {
    auto it = findLocked(processIdentifier);
    if (it == applications_.end() || !it->isRunning) {
        return false;
    }
    for (auto& app : applications_) {
        // The regular application that leaves the front keeps the bar's menus
        // should an accessory come next.
        if (app.isActive && app.isRunning &&
            app.activationPolicy == SimulatedApplication::ActivationPolicy::regular) {
            lastRegularActive_ = app.processIdentifier;
        }
        app.isActive = app.processIdentifier == processIdentifier;
    }
    if (it->activationPolicy == SimulatedApplication::ActivationPolicy::regular) {
        lastRegularActive_ = processIdentifier;
    }
    // Its windows come forward unless they stand in front of every other
    // application's window of their layer already.
    const auto now = nowLocked();
    std::vector<WindowRecord*> own;
    bool behind = false;
    for (auto& record : windows_) {
        if (record.window.ownerProcessIdentifier != processIdentifier || !isOpenLocked(record, now)) {
            continue;
        }
        own.push_back(&record);
        // The application's windows count as behind when any of its open windows has an open
        // window of another application, in the same layer, stacked higher.
        behind = behind || std::any_of(windows_.begin(), windows_.end(), [&](const WindowRecord& other) {
                     return other.window.ownerProcessIdentifier != processIdentifier &&
                            other.window.layer == record.window.layer && other.stacked > record.stacked &&
                            isOpenLocked(other, now);
                 });
    }
    windowsMoved = behind;
    if (behind) {
        // All of its open windows move above everything while keeping their order among
        // themselves. For example, windows stacked at 3 and 7 with frontStack_ at 9 become 10 and
        // 11.
        std::sort(own.begin(), own.end(),
                  [](const WindowRecord* a, const WindowRecord* b) { return a->stacked < b->stacked; });
        for (WindowRecord* record : own) {
            record->stacked = ++frontStack_;
        }
    }
    return true;
}

bool SimulatedDesktop::bringToFront(std::uint32_t window) {
    bool moved = false;
    bool activated = false;
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const WindowRecord& record) {
            return record.window.number == window && isOpenLocked(record, now);
        });
        if (found == windows_.end()) {
            return false;
        }
        // The position is kept rather than the iterator; activateLocked changes only stacking
        // numbers in windows_, so the record stays at this index.
        const auto index = static_cast<std::size_t>(found - windows_.begin());
        const std::int32_t owner = found->window.ownerProcessIdentifier;
        const auto app = findLocked(owner);
        // Only a change of front application is announced as an applications change.
        activated = app != applications_.end() && !app->isActive;
        if (!activateLocked(owner, moved)) {
            return false;
        }
        WindowRecord& clicked = windows_[index];
        // Activation can leave one of the owner's own windows above the clicked one, so the
        // clicked window alone is raised if anything open in its layer still covers it.
        const bool covered = std::any_of(windows_.begin(), windows_.end(), [&](const WindowRecord& other) {
            return &other != &clicked && other.window.layer == clicked.window.layer &&
                   other.stacked > clicked.stacked && isOpenLocked(other, now);
        });
        if (covered) {
            clicked.stacked = ++frontStack_;
            moved = true;
        }
    }
    if (moved) {
        notify(Change::windows);
    }
    if (activated) {
        notify(Change::applications);
    }
    return true;
}

// Accessory and prohibited applications never own the menus. The active regular application comes
// first. Failing that, the last regular application that was active is used if it still runs.
// Otherwise there is no owner.
std::optional<SimulatedApplication> SimulatedDesktop::menuBarOwner() const {
    std::lock_guard lock(mutex_);
    for (const auto& app : applications_) {
        if (app.isRunning && app.isActive &&
            app.activationPolicy == SimulatedApplication::ActivationPolicy::regular) {
            return app;
        }
    }
    for (const auto& app : applications_) {
        if (app.isRunning && app.processIdentifier == lastRegularActive_ &&
            app.activationPolicy == SimulatedApplication::ActivationPolicy::regular) {
            return app;
        }
    }
    return std::nullopt;
}

bool SimulatedDesktop::setStatusItems(std::int32_t processIdentifier,
                                      std::vector<SimulatedStatusItem> items) {
    {
        std::lock_guard lock(mutex_);
        auto it = findLocked(processIdentifier);
        if (it == applications_.end()) {
            return false;
        }
        it->statusItems = std::move(items);
        // Pending placements are keyed by index into the old list, so they are dropped. Every new
        // item shows at once.
        std::erase_if(placingSince_,
                      [&](const auto& entry) { return entry.first.first == processIdentifier; });
    }
    notify(Change::applications);
    return true;
}

std::optional<MenuBarRestriction> SimulatedDesktop::restriction() const {
    std::lock_guard lock(mutex_);
    return restriction_;
}

void SimulatedDesktop::setRestriction(std::optional<MenuBarRestriction> restriction) {
    std::uint64_t revision = 0;
    {
        std::lock_guard lock(mutex_);
        // Reads the applied revision in one lock section and applies the new restriction with the
        // revision above it in another.
        revision = restrictionRevision_ + 1;
    }
    setRestriction(std::move(restriction), revision);
}

void SimulatedDesktop::setRestriction(std::optional<MenuBarRestriction> restriction, std::uint64_t revision) {
    {
        std::lock_guard lock(mutex_);
        // A revision at or below the one applied is stale and ignored. A newer revision with an
        // equal restriction is recorded, but nothing else changes and nothing is notified.
        if (revision <= restrictionRevision_) {
            return;
        }
        restrictionRevision_ = revision;
        if (restriction_ == restriction) {
            return;
        }
        // Items that may show from now on take their owner's placement delay to appear.
        const auto now = nowLocked();
        for (const auto& app : applications_) {
            if (!app.isRunning) {
                continue;
            }
            for (std::size_t i = 0; i < app.statusItems.size(); ++i) {
                const auto& item = app.statusItems[i];
                const auto key = std::make_pair(app.processIdentifier, i);
                // An item that the new restriction hides loses any pending placement. An item the
                // old restriction hid and the new one allows waits from now, if its owner has a
                // placement delay. Items allowed under both keep their state. For example, with a
                // delay of 300 ms, such an item is absent from menuBarItems until 300 ms have
                // passed, and then passTime announces menuBar.
                if (!MenuBarLayout::isAllowed(item, app.bundleIdentifier, restriction)) {
                    placingSince_.erase(key);
                } else if (app.placementDelay.count() > 0 &&
                           !MenuBarLayout::isAllowed(item, app.bundleIdentifier, restriction_)) {
                    placingSince_[key] = now;
                }
            }
        }
        restriction_ = std::move(restriction);
    }
    notify(Change::menuBar);
}

std::vector<PlacedStatusItem> SimulatedDesktop::menuBarItems() const {
    std::lock_guard lock(mutex_);
    return placeLocked();
}

std::filesystem::path SimulatedDesktop::homeFolder() const {
    std::lock_guard lock(mutex_);
    return homeFolder_;
}

void SimulatedDesktop::setHomeFolder(std::filesystem::path folder) {
    {
        std::lock_guard lock(mutex_);
        homeFolder_ = std::move(folder);
    }
    // The table is reloaded outside the lock, from the layout file under the new home. An empty
    // home gives an empty table.
    reloadLayoutTable();
}

std::filesystem::path SimulatedDesktop::rootFolder() const {
    std::lock_guard lock(mutex_);
    return rootFolder_;
}

void SimulatedDesktop::setRootFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    // An empty folder stands for "/".
    rootFolder_ = folder.empty() ? std::filesystem::path("/") : std::move(folder);
}

std::filesystem::path SimulatedDesktop::applicationsFolder() const {
    std::lock_guard lock(mutex_);
    return rootFolder_ / "Applications";
}

std::filesystem::path SimulatedDesktop::ownBundlePath() const {
    std::lock_guard lock(mutex_);
    // relative_path drops the leading "/", so an own bundle path "/Applications/X.app" with root
    // "/sim" gives "/sim/Applications/X.app".
    return rootFolder_ / ownBundlePath_.relative_path();
}

void SimulatedDesktop::setOwnBundlePath(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    ownBundlePath_ = std::move(path);
}

bool SimulatedDesktop::isMenuBarContainerGranted() const {
    std::lock_guard lock(mutex_);
    return menuBarContainerGranted_;
}

void SimulatedDesktop::setMenuBarContainerGranted(bool granted) {
    {
        std::lock_guard lock(mutex_);
        if (menuBarContainerGranted_ == granted) {
            return;
        }
        menuBarContainerGranted_ = granted;
    }
    notify(Change::grants);
}

// Everything is accessible when the container is granted or no home folder is set. Otherwise any
// path within the layout file's container under the home folder is not accessible.
bool SimulatedDesktop::isAccessible(const std::filesystem::path& path) const {
    std::filesystem::path home;
    {
        std::lock_guard lock(mutex_);
        if (menuBarContainerGranted_) {
            return true;
        }
        home = homeFolder_;
    }
    if (home.empty()) {
        return true;
    }
    return !core::isWithinFolder(path, MenuBarLayoutFile::container(home));
}

void SimulatedDesktop::reloadLayoutTable() {
    std::filesystem::path home;
    std::uint64_t reading = 0;
    {
        std::lock_guard lock(mutex_);
        home = homeFolder_;
        // The reading is numbered under the lock before the read, and the file is read outside the
        // lock.
        reading = ++tableReadings_;
    }
    const auto table =
        home.empty()
            ? MenuBarLayoutFile::Positions{}
            : MenuBarLayoutFile::positions(readBarFile(MenuBarLayoutFile::location(home)).dictionary);
    {
        std::lock_guard lock(mutex_);
        // A reading begun later has been shown already: this one is older.
        if (reading < tableShownReading_) {
            // For example, if reading 5 is still running when reading 6 has been shown, reading
            // 5's table is dropped, so an older read never replaces a newer one.
            return;
        }
        tableShownReading_ = reading;
        if (table == layoutTable_) {
            return;
        }
        layoutTable_ = table;
    }
    notify(Change::menuBar);
}

std::map<std::string, double> SimulatedDesktop::layoutTable() const {
    std::lock_guard lock(mutex_);
    return layoutTable_;
}

// The caller must hold mutex_. Items whose owner's placement delay has not yet passed since
// placingSince_ are left out. Only the first screen is laid out.
std::vector<PlacedStatusItem> SimulatedDesktop::placeLocked() const {
    const auto now = nowLocked();
    const auto isWaiting = [&](const SimulatedApplication& app, std::size_t index) {
        auto it = placingSince_.find(std::make_pair(app.processIdentifier, index));
        return it != placingSince_.end() && now - it->second < app.placementDelay;
    };
    bool anyWaiting = false;
    for (const auto& app : applications_) {
        // The scan stops at the first waiting item; when none waits, applications_ is passed as it
        // is, without copying.
        for (std::size_t i = 0; i < app.statusItems.size() && !anyWaiting; ++i) {
            anyWaiting = isWaiting(app, i);
        }
    }
    if (!anyWaiting) {
        return MenuBarLayout::place(screens_.front(), screens_.front().frame, applications_, restriction_,
                                    layoutTable_);
    }
    // A copy with waiting items removed. The indices of the remaining items shift in the copy,
    // while placingSince_ keeps the original ones.
    std::vector<SimulatedApplication> shown = applications_;
    for (std::size_t a = 0; a < shown.size(); ++a) {
        std::vector<SimulatedStatusItem> items;
        for (std::size_t i = 0; i < applications_[a].statusItems.size(); ++i) {
            if (!isWaiting(applications_[a], i)) {
                items.push_back(applications_[a].statusItems[i]);
            }
        }
        shown[a].statusItems = std::move(items);
    }
    return MenuBarLayout::place(screens_.front(), screens_.front().frame, shown, restriction_, layoutTable_);
}

void SimulatedDesktop::setActiveSpace(std::uint64_t space) {
    {
        std::lock_guard lock(mutex_);
        if (activeSpace_ == space) {
            return;
        }
        // Notifies only on an actual change of space.
        activeSpace_ = space;
    }
    notify(Change::activeSpace);
}

SimulatedDesktop::ObserverId SimulatedDesktop::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SimulatedDesktop::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

// Stamps now for every keyed item on the bar that has no table entry. emplace keeps an earlier
// stamp, so repeated notifications do not restart an item's wait for recordDelay. Nothing is
// stamped when no home folder is set.
void SimulatedDesktop::noteUnrecordedItems() {
    std::lock_guard lock(mutex_);
    if (homeFolder_.empty()) {
        return;
    }
    const auto now = nowLocked();
    for (const auto& item : keyedItems(placeLocked(), applications_)) {
        if (!layoutTable_.contains(item.key)) {
            unrecordedSince_.emplace(item.key, now);
        }
    }
}

void SimulatedDesktop::recordNewItems() {
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        // Returns unless some item has waited recordDelay.
        if (homeFolder_.empty() ||
            std::none_of(unrecordedSince_.begin(), unrecordedSince_.end(),
                         [&](const auto& entry) { return entry.second + recordDelay <= now; })) {
            return;
        }
        // One recording waiting for the bar's thread takes in whatever is due when it begins.
        if (recordQueued_) {
            return;
        }
        recordQueued_ = true;
    }
    const auto record = [this] {
        {
            std::lock_guard lock(mutex_);
            // The flag clears when the recording starts, so a call arriving during the run queues
            // another for items that fall due meanwhile.
            recordQueued_ = false;
        }
        recordDueItems();
    };
    if (!handToBar(record)) {
        // Without a bar thread the recording runs on the caller's thread before this returns.
        record();
    }
}

// Works in three phases. First, due keys are gathered and the bar and applications are copied
// under mutex_. Next, the file is read, changed and stored under the writing turn without mutex_.
// Last, the table is installed and the due keys are dropped under mutex_.
void SimulatedDesktop::recordDueItems() {
    const std::filesystem::path home = homeFolder();
    if (home.empty()) {
        return;
    }
    std::vector<KeyedItem> onBar;
    std::vector<SimulatedApplication> apps;
    std::set<std::string> due;
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        for (const auto& [key, since] : unrecordedSince_) {
            if (since + recordDelay <= now) {
                due.insert(key);
            }
        }
        if (due.empty()) {
            return;
        }
        onBar = keyedItems(placeLocked(), applications_);
        apps = applications_;
    }
    const auto file = MenuBarLayoutFile::location(home);
    MenuBarLayoutFile::Positions read;
    MenuBarLayoutFile::Positions table;
    std::uint64_t reading = 0;
    {
        // No other write falls between this read and the bar's own.
        const auto turn = writingTurn(file);
        // The file as it stands, not as last read: a write of the program's is kept.
        const auto contents = readBarFile(file);
        if (contents.status == PropertyListFile::ReadResult::Status::unreadable) {
            // An unreadable file, like a failed store below, returns before the due keys are
            // erased, so they stay due and are tried again on the next pass.
            return;
        }
        read = MenuBarLayoutFile::positions(contents.dictionary);
        table = read;
        // The items without a key stand left of every keyed one, so a key for
        // one of them keeps it in place only if every item right of it has one
        // too: the bar records from the right up to the leftmost that is due.
        std::optional<std::size_t> last;
        // onBar runs right to left, so last is the leftmost position whose item is due and has no
        // key. Every keyless item from the right up to it gets a key, even one not yet due. For
        // example, [A keyed, B keyless and not due, C keyless and due] gives last 2, so B and C
        // are both recorded.
        for (std::size_t i = 0; i < onBar.size(); ++i) {
            if (due.contains(onBar[i].key) && !table.contains(onBar[i].key)) {
                last = i;
            }
        }
        if (last) {
            // An item placed by its preferred position keeps it as its key; the
            // others get keys counted upwards from the largest, right to left.
            double largest = 0;
            // largest starts at 0 and rises to the highest table position and the highest
            // preferred position of any item. value_or(largest) leaves it unchanged for items
            // without a preference. For example, with table {x: 3} and a preference of 5, keyless
            // items without a preference get 6 and then 7, right to left.
            for (const auto& [key, position] : table) {
                largest = std::max(largest, position);
            }
            for (const auto& app : apps) {
                for (const auto& item : app.statusItems) {
                    largest = std::max(largest, item.preferredPosition.value_or(largest));
                }
            }
            for (std::size_t i = 0; i <= *last; ++i) {
                if (!table.contains(onBar[i].key)) {
                    table[onBar[i].key] =
                        onBar[i].preferredPosition ? *onBar[i].preferredPosition : ++largest;
                }
            }
            if (!MenuBarLayoutFile::store(file, contents.dictionary, table)) {
                return;
            }
        }
        // As new as the file after the write: no other writer came between.
        std::lock_guard lock(mutex_);
        // The number is taken while the turn is still held, so any reading numbered later began
        // after this write.
        reading = ++tableReadings_;
    }
    bool moved = false;
    {
        std::lock_guard lock(mutex_);
        // What fell due is dealt with: recorded, or gone from the bar meanwhile.
        for (const auto& key : due) {
            unrecordedSince_.erase(key);
        }
        // If a newer reading has been shown meanwhile, this table is dropped and that reading
        // stands; the due keys are erased either way.
        if (reading > tableShownReading_) {
            // The recorded items stay where they are; only a table that changed
            // under the bar since its last read moves something.
            moved = read != layoutTable_;
            layoutTable_ = std::move(table);
            tableShownReading_ = reading;
        }
    }
    if (moved) {
        notify(Change::menuBar);
    }
}

void SimulatedDesktop::notify(Change change) {
    if (change == Change::menuBar || change == Change::applications) {
        // Runs before the observers, so an item that appears through this change is stamped in the
        // same notification.
        noteUnrecordedItems();
    }
    // Observers are copied under the lock and called outside it, in id order. They may call back
    // into the desktop or add and remove observers. An observer removed during a notification can
    // still receive that notification.
    std::vector<Observer> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer(change);
    }
}

void SimulatedDesktop::setClock(Clock clock) {
    std::lock_guard lock(mutex_);
    // An empty function restores steadyNow.
    clock_ = clock ? std::move(clock) : Clock(steadyNow);
}

std::chrono::nanoseconds SimulatedDesktop::now() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

// The clock is called with mutex_ held, so a clock that calls back into the desktop would deadlock
// on the non-recursive mutex.
std::chrono::nanoseconds SimulatedDesktop::nowLocked() const {
    return clock_();
}

void SimulatedDesktop::addInitialWindowsLocked(const SimulatedApplication& application, bool launched) {
    // A launched application starts in the background: its windows open now,
    // behind the others, in their own order among themselves. A desktop's own
    // are open since before any clock's origin, whichever clock is set later.
    const auto count = static_cast<std::int64_t>(application.windows.size());
    // A launched application's windows take the stacking numbers just below backStack_, which
    // moves down by their count. For example, with backStack_ at -2 and two windows, backStack_
    // becomes -4 and the windows get -3 and -2, with the first listed lowest.
    std::int64_t behind = backStack_ - count;
    if (launched) {
        backStack_ = behind;
    }
    const auto opensAt = launched ? nowLocked() : std::chrono::nanoseconds::min();
    for (const auto& window : application.windows) {
        const std::int64_t stacked = launched ? ++behind : ++frontStack_;
        windows_.push_back({Window{nextWindowNumber_++, application.processIdentifier, window.layer,
                                   window.bounds, window.isOnScreen},
                            opensAt, std::nullopt, stacked});
    }
}

// A window is open from opensAt inclusive to closesAt exclusive, and only while a running
// application has its owner's identifier.
bool SimulatedDesktop::isOpenLocked(const WindowRecord& record, std::chrono::nanoseconds now) const {
    if (record.opensAt > now || (record.closesAt && *record.closesAt <= now)) {
        return false;
    }
    return std::any_of(applications_.begin(), applications_.end(), [&](const auto& app) {
        return app.isRunning && app.processIdentifier == record.window.ownerProcessIdentifier;
    });
}

std::vector<SimulatedDesktop::Window> SimulatedDesktop::windows() const {
    std::lock_guard lock(mutex_);
    const auto now = nowLocked();
    std::vector<std::pair<std::int64_t, Window>> stacked;
    for (const auto& record : windows_) {
        if (isOpenLocked(record, now)) {
            stacked.emplace_back(record.stacked, record.window);
        }
    }
    // Higher layers come first and, within a layer, higher stacking numbers, so the list runs
    // front to back. A menu on layer 101 precedes every layer-0 window whatever their stacking.
    std::sort(stacked.begin(), stacked.end(), [](const auto& a, const auto& b) {
        return a.second.layer != b.second.layer ? a.second.layer > b.second.layer : a.first > b.first;
    });
    std::vector<Window> open;
    open.reserve(stacked.size());
    for (auto& [order, window] : stacked) {
        open.push_back(window);
    }
    return open;
}

// Refused for an unknown or stopped application. The window opens now, above every other window,
// and takes its number from the counter menus also use.
std::optional<std::uint32_t> SimulatedDesktop::openWindow(std::int32_t processIdentifier, std::int64_t layer,
                                                          core::Rect bounds, bool isOnScreen) {
    std::uint32_t number = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = findLocked(processIdentifier);
        if (it == applications_.end() || !it->isRunning) {
            return std::nullopt;
        }
        number = nextWindowNumber_++;
        windows_.push_back({Window{number, processIdentifier, layer, bounds, isOnScreen}, nowLocked(),
                            std::nullopt, ++frontStack_});
    }
    notify(Change::windows);
    return number;
}

// Only an open window can be moved. Windows is notified even when the bounds did not change.
bool SimulatedDesktop::moveWindow(std::uint32_t number, core::Rect bounds) {
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        auto it = std::find_if(windows_.begin(), windows_.end(),
                               [&](const WindowRecord& record) { return record.window.number == number; });
        if (it == windows_.end() || !isOpenLocked(*it, now)) {
            return false;
        }
        it->window.bounds = bounds;
    }
    notify(Change::windows);
    return true;
}

// Closes the first record with that number that is not closed by now, including one that has not
// opened yet; both count as closed and are announced.
bool SimulatedDesktop::closeWindow(std::uint32_t number) {
    bool closed = false;
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        for (auto& record : windows_) {
            if (record.window.number == number && (!record.closesAt || *record.closesAt > now)) {
                record.closesAt = now;
                closed = true;
                break;
            }
        }
    }
    if (closed) {
        notify(Change::windows);
    }
    return closed;
}

// Every menu-layer record not yet closed gets closed now, including a menu still due to open
// later. Windows is announced only if one of them was actually open.
void SimulatedDesktop::closeMenus() {
    bool closed = false;
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        for (auto& record : windows_) {
            if (record.window.layer == menuLayer && (!record.closesAt || *record.closesAt > now)) {
                closed = closed || isOpenLocked(record, now);
                record.closesAt = now;
            }
        }
    }
    if (closed) {
        notify(Change::windows);
    }
}

void SimulatedDesktop::setPressObserver(PressObserver observer) {
    std::lock_guard lock(mutex_);
    pressObserver_ = std::move(observer);
}

// Notifies moments when a menu was scheduled, since its opening is a future moment. The press
// observer, copied under the lock, is then called outside it with the press.
std::optional<std::uint32_t> SimulatedDesktop::pressItem(std::int32_t processIdentifier, std::size_t index,
                                                         std::chrono::nanoseconds late,
                                                         std::uint32_t button) {
    std::optional<Press> press;
    PressObserver observer;
    std::optional<std::uint32_t> menu;
    {
        std::lock_guard lock(mutex_);
        menu = pressLocked(processIdentifier, index, late, button, press);
        observer = pressObserver_;
    }
    if (menu) {
        notify(Change::moments);
    }
    if (press && observer) {
        observer(*press);
    }
    return menu;
}

void SimulatedDesktop::notePressLocked(const Press& press) {
    // Keeps at most pressesKept presses by dropping the oldest.
    if (presses_.size() == pressesKept) {
        presses_.erase(presses_.begin());
    }
    presses_.push_back(press);
}

// The caller must hold mutex_. An unknown or stopped application, or an index past its items,
// records nothing. A menu that never opens, or one that opens only when placed while the item is
// off the bar, records the press without a menu.
std::optional<std::uint32_t> SimulatedDesktop::pressLocked(std::int32_t processIdentifier, std::size_t index,
                                                           std::chrono::nanoseconds late,
                                                           std::uint32_t button, std::optional<Press>& made) {
    const auto now = nowLocked();
    auto app = findLocked(processIdentifier);
    if (app == applications_.end() || !app->isRunning || index >= app->statusItems.size()) {
        return std::nullopt;
    }
    Press press{processIdentifier, index, now, std::nullopt, button};
    const SimulatedMenu& menu = app->statusItems[index].menu;
    const auto frame = MenuBarLayout::frameOf(placeLocked(), *app, index);
    if (menu.opens == SimulatedMenu::Opening::never ||
        (menu.opens == SimulatedMenu::Opening::whenPlaced && !frame)) {
        notePressLocked(press);
        made = press;
        return std::nullopt;
    }

    std::int32_t owner = processIdentifier;
    // The menu belongs to the first running application with the menu's bundle identifier; without
    // one, it belongs to the pressing application.
    if (menu.ownerBundleIdentifier) {
        for (const auto& other : applications_) {
            if (other.isRunning && other.bundleIdentifier == menu.ownerBundleIdentifier) {
                owner = other.processIdentifier;
                break;
            }
        }
    }
    // Under the item, kept on the screen below the bar; an item off the bar has
    // its menu at the right edge.
    const SimulatedScreen& screen = screens_.front();
    // The screen is converted to top-down coordinates and the menu-bar strip is cut away. For
    // example, a 1440 by 900 screen at the origin with a 24-point bar gives (0, 24, 1440, 876).
    const core::Rect topDownScreen = core::convertScreenSpace(screen.frame.standardized(), screen.frame);
    const core::Rect belowBar(topDownScreen.minX(), topDownScreen.minY() + screen.menuBarHeight,
                              topDownScreen.width(), topDownScreen.height() - screen.menuBarHeight);
    const double x = frame ? frame->minX() : belowBar.maxX();
    const core::Rect bounds =
        core::Rect(x, belowBar.minY(), menu.size.width, menu.size.height).keptWithin(belowBar);

    // A negative late counts as zero. For example, late 200 ms with an open delay of 50 ms opens
    // the menu 250 ms from now.
    const auto opensAt = now + std::max(late, std::chrono::nanoseconds::zero()) + menu.openDelay;
    // Only one menu is open at a time: the new one closes the others as it opens.
    for (auto& record : windows_) {
        // A menu scheduled to open after opensAt ends up with closesAt before opensAt, so it never
        // counts as open.
        if (record.window.layer == menuLayer && (!record.closesAt || *record.closesAt > opensAt)) {
            record.closesAt = opensAt;
        }
    }
    const std::uint32_t number = nextWindowNumber_++;
    std::optional<std::chrono::nanoseconds> closesAt;
    // Without openFor the menu stays open until something closes it.
    if (menu.openFor) {
        closesAt = opensAt + *menu.openFor;
    }
    windows_.push_back({Window{number, owner, menuLayer, bounds, true}, opensAt, closesAt, ++frontStack_});
    press.menu = number;
    notePressLocked(press);
    made = press;
    return number;
}

// The bar and the applications are read in separate lock sections. The dragged item is the keyed
// item whose frame contains from.
bool SimulatedDesktop::commandDragItem(core::Point from, core::Point to) {
    // The application items on the bar, right to left, by their keys in the table.
    const auto onBar = keyedItems(menuBarItems(), applications());
    const auto dragged = std::find_if(onBar.begin(), onBar.end(),
                                      [&](const KeyedItem& item) { return item.frame.contains(from); });
    const auto home = homeFolder();
    if (dragged == onBar.end() || home.empty()) {
        return false;
    }
    std::vector<std::string> order; // right to left, without the dragged item
    std::size_t insertAt = 0;
    for (const auto& item : onBar) {
        if (&item == &*dragged) {
            continue;
        }
        order.push_back(item.key);
        // Because order runs right to left, insertAt ends as the number of items whose middle lies
        // right of to.x. For example, with middles at 900, 800 and 700 and a drop at 750, the
        // dragged item goes between 800 and 700.
        if (item.frame.midX() > to.x) {
            insertAt = order.size();
        }
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), dragged->key);
    // When the work is queued, true is returned before the store runs, so the caller does not
    // learn whether it succeeded. Without a bar thread, the store runs inline and its result is
    // returned.
    if (handToBar([this, home, order] { storeDraggedOrder(home, order); })) {
        return true;
    }
    return storeDraggedOrder(home, order);
}

bool SimulatedDesktop::storeDraggedOrder(const std::filesystem::path& home,
                                         const std::vector<std::string>& order) {
    const auto file = MenuBarLayoutFile::location(home);
    {
        const auto turn = writingTurn(file);
        const auto contents = readBarFile(file);
        if (contents.status == PropertyListFile::ReadResult::Status::unreadable) {
            return false;
        }
        // The items on the bar take the first positions; the table's other
        // entries keep their order further left.
        auto table = MenuBarLayoutFile::positions(contents.dictionary);
        // Every existing entry shifts up by the number of items on the bar, then those items take
        // 0 upward, right to left. For example, {a: 0, b: 1, x: 5} with order [b, a] gives b 0, a
        // 1 and x 7.
        const double shift = static_cast<double>(order.size());
        for (auto& [key, position] : table) {
            position += shift;
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            table[order[i]] = static_cast<double>(i);
        }
        if (!MenuBarLayoutFile::store(file, contents.dictionary, table)) {
            return false;
        }
    }
    // Reloading after the turn is released shows the file as written.
    reloadLayoutTable();
    return true;
}

// Returns the earliest moment strictly after passedUpTo_ among window openings and closings,
// placement ends, scheduled actions and recording deadlines, or none when there is no such moment.
// Placements whose application is gone are skipped.
std::optional<std::chrono::nanoseconds> SimulatedDesktop::nextMoment() const {
    std::lock_guard lock(mutex_);
    std::optional<std::chrono::nanoseconds> next;
    const auto consider = [&](std::chrono::nanoseconds moment) {
        if (moment > passedUpTo_ && (!next || moment < *next)) {
            next = moment;
        }
    };
    for (const auto& record : windows_) {
        consider(record.opensAt);
        if (record.closesAt) {
            consider(*record.closesAt);
        }
    }
    for (const auto& [key, since] : placingSince_) {
        const std::int32_t owner = key.first;
        if (auto app = std::find_if(applications_.begin(), applications_.end(),
                                    [owner](const auto& a) { return a.processIdentifier == owner; });
            app != applications_.end()) {
            consider(since + app->placementDelay);
        }
    }
    for (const auto& [at, action] : scheduled_) {
        consider(at);
    }
    for (const auto& [key, since] : unrecordedSince_) {
        consider(since + recordDelay);
    }
    return next;
}

void SimulatedDesktop::passTime() {
    bool windowsChanged = false;
    bool placed = false;
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        const auto now = nowLocked();
        // A moment falls in this pass only if it lies in (passedUpTo_, now], so no moment is
        // announced twice.
        const auto fell = [&](std::chrono::nanoseconds moment) {
            return moment > passedUpTo_ && moment <= now;
        };
        for (const auto& record : windows_) {
            windowsChanged =
                windowsChanged || fell(record.opensAt) || (record.closesAt && fell(*record.closesAt));
        }
        for (const auto& [key, since] : placingSince_) {
            for (const auto& app : applications_) {
                placed = placed || (app.processIdentifier == key.first && fell(since + app.placementDelay));
            }
        }
        // scheduled_ is ordered by time, so the loop stops at the first action not yet due. Due
        // actions leave the container, earliest first.
        for (auto it = scheduled_.begin(); it != scheduled_.end() && it->first <= now;) {
            due.push_back(std::move(it->second));
            it = scheduled_.erase(it);
        }
        // max keeps passedUpTo_ from moving back if the clock is set to an earlier time.
        passedUpTo_ = std::max(passedUpTo_, now);
        // A window closed by now has been announced: nothing shows, moves or
        // tells of it again, and every menu a press opens ends so.
        std::erase_if(windows_,
                      [&](const WindowRecord& record) { return record.closesAt && *record.closesAt <= now; });
    }
    if (windowsChanged) {
        notify(Change::windows);
    }
    if (placed) {
        notify(Change::menuBar);
    }
    // A while after an item shows up without a key in the layout table, the
    // menu bar gives it one where it stands.
    recordNewItems();
    // Due actions run last, outside the lock and after the notifications, so they see the
    // announced state and may schedule more.
    for (auto& action : due) {
        action();
    }
}

void SimulatedDesktop::scheduleAt(std::chrono::nanoseconds at, std::function<void()> action) {
    {
        std::lock_guard lock(mutex_);
        scheduled_.emplace(at, std::move(action));
    }
    // Announcing moments tells whoever drives the clock that a new moment is pending.
    notify(Change::moments);
}

std::vector<SimulatedDesktop::Press> SimulatedDesktop::presses() const {
    std::lock_guard lock(mutex_);
    return presses_;
}

} // namespace pellacor::platform
