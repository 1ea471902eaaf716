/*
 * Answers accessibility queries from a SimulatedDesktop rather than a live system. Elements are
 * shared references that record the instance that made them, a process identifier and a kind.
 * Every query resolves them again against the desktop's current applications, windows and placed
 * bar items, so an element whose item has gone reports invalidUIElement. Attribute, action-name
 * and action calls first require a running owner, then charge the element's simulated latency
 * through answersInTime, which passes the wait to the Spend callback and compares it with the
 * element's timeout. Hit tests search high windows, then bar items, then the bare strip, then
 * lower windows.
 */
#include "Platform/Simulated/SimulatedAccessibility.h"

#include "Platform/AccessibilityName.h"
#include "Platform/Simulated/MenuBarLayout.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace pellacor::platform {

namespace {

using Name = AccessibilityName;
using CopyResult = Accessibility::CopyResult;

// What a simulated element stands for: an application, its extras menu bar, one
// of its items (by position) or a group item's inner menu-bar item.
class ElementReference final : public AccessibilityElement::Reference {
public:
    // application answers role and the extras menu bar; extrasMenuBar lists the items; item is a
    // status item by its index in statusItems; innerItem is the pressable element inside the group
    // item at the same index.
    enum class Kind { application, extrasMenuBar, item, innerItem };

    ElementReference(const void* owner, std::int32_t pid, Kind kind, std::size_t index)
        : owner(owner), pid(pid), kind(kind), index(index) {}

    // referenceOf compares this, so an element made by another SimulatedAccessibility counts as
    // foreign and is refused with illegalArgument.
    const void* const owner; // the SimulatedAccessibility that made it
    const std::int32_t pid;
    const Kind kind;
    // A position in the owner's statusItems, not on the bar; resolveItem checks it against the
    // current list on each query, so removing items can leave it past the end or on another item.
    const std::size_t index;
    // Atomic so setMessagingTimeout can store it through a shared element while queries read it;
    // seconds, where 0 selects defaultMessagingTimeout.
    std::atomic<float> timeout{0}; // 0: the default

    // Each call makes a new reference, so two elements for the same item are not identical;
    // isEqual compares pid, kind and index instead.
    static AccessibilityElement make(const void* owner, std::int32_t pid, Kind kind, std::size_t index = 0) {
        return AccessibilityElement(std::make_shared<ElementReference>(owner, pid, kind, index));
    }
};

// Null for an empty element, a WideReference or one made by another instance.
ElementReference* referenceOf(const AccessibilityElement& element, const void* owner) {
    auto* reference = dynamic_cast<ElementReference*>(element.reference().get());
    return reference != nullptr && reference->owner == owner ? reference : nullptr;
}

// The window layer of the menu bar: windows above it stand in front of the bar.
constexpr std::int64_t menuBarLayer = 24;

// An element that belongs to no application's status items: the system-wide
// element, or what a hit test finds besides items: the bare menu-bar strip of
// a screen, an open menu or another window.
class WideReference final : public AccessibilityElement::Reference {
public:
    // systemWide is the root for hit tests; menuBar, menu and window are what
    // copyElementAtPosition returns when the point misses every status item, and they answer only
    // their role.
    enum class Kind { systemWide, menuBar, menu, window };

    WideReference(const void* owner, Kind kind, std::int32_t pid) : owner(owner), kind(kind), pid(pid) {}

    const void* const owner; // the SimulatedAccessibility that made it
    const Kind kind;
    const std::int32_t pid; // the process it belongs to; 0 for the system-wide element
    // copyElementAtPosition reads it only when this is the system-wide element.
    std::atomic<float> timeout{0};

    static AccessibilityElement make(const void* owner, Kind kind, std::int32_t pid = 0) {
        return AccessibilityElement(std::make_shared<WideReference>(owner, kind, pid));
    }
};

WideReference* wideReferenceOf(const AccessibilityElement& element, const void* owner) {
    auto* reference = dynamic_cast<WideReference*>(element.reference().get());
    return reference != nullptr && reference->owner == owner ? reference : nullptr;
}

// The index among its owner's items of the placed item at `target`, matching
// placed copies to items the way the bar places them: equal items of one owner
// stand in their own order, so the n-th placed copy is the n-th in the list.
std::optional<std::size_t> indexOfPlaced(const std::vector<PlacedStatusItem>& placed, std::size_t target,
                                         const SimulatedApplication& app) {
    // Marks list entries already matched, so two equal items of one owner each get their own
    // index.
    std::vector<bool> taken(app.statusItems.size(), false);
    // Walks the bar backwards, so the rightmost placed copy takes the first unmatched equal entry.
    // Example: an owner lists A, A and they stand at positions 3 and 7; position 7 maps to index 0
    // and position 3 to index 1.
    for (std::size_t position = placed.size(); position-- > 0;) {
        if (placed[position].ownerProcessIdentifier != app.processIdentifier) {
            continue;
        }
        for (std::size_t i = 0; i < app.statusItems.size(); ++i) {
            // A placed copy that equals no unmatched entry claims nothing.
            if (!taken[i] && app.statusItems[i] == placed[position].item) {
                taken[i] = true;
                if (position == target) {
                    return i;
                }
                // A placed copy claims at most one list entry before the walk moves on.
                break;
            }
        }
    }
    // Reached when target belongs to another owner or its copy matches no list entry.
    return std::nullopt;
}

// A group is known by its role alone; it has an outer group element and an inner pressable
// element.
bool isGroup(const SimulatedStatusItem& item) {
    return item.role == Name::groupRole;
}

CopyResult value(AccessibilityValue::Content content) {
    return CopyResult{AccessibilityError::success, AccessibilityValue{std::move(content)}};
}

CopyResult error(std::int32_t code) {
    return CopyResult{code, std::nullopt};
}

// An absent string reads as noValue, not as an empty string.
CopyResult text(const std::optional<std::string>& text) {
    return text ? value(*text) : error(AccessibilityError::noValue);
}

// Whether the element still exists in the application; `item` is set to its
// status item when it is one (or a group's inner item).
bool resolveItem(const SimulatedApplication& app, const ElementReference& reference,
                 const SimulatedStatusItem*& item) {
    using Kind = ElementReference::Kind;
    // Cleared first, so application and extras-menu-bar elements leave no item for callers that
    // choose behaviour by it.
    item = nullptr;
    switch (reference.kind) {
    case Kind::application:
        return true;
    case Kind::extrasMenuBar:
        // The extras menu bar exists only while the application lists some status item.
        return !app.statusItems.empty();
    case Kind::item:
    case Kind::innerItem:
        if (reference.index >= app.statusItems.size()) {
            return false;
        }
        item = &app.statusItems[reference.index];
        // An inner item exists only while the item at its index is still a group.
        return reference.kind == Kind::item || isGroup(*item);
    }
    return false;
}

// The actions an element offers: a group's inner item is always pressable.
std::vector<std::string> actionsOf(const ElementReference& reference, const SimulatedStatusItem* item) {
    switch (reference.kind) {
    case ElementReference::Kind::application:
    case ElementReference::Kind::extrasMenuBar:
        return {};
    case ElementReference::Kind::item:
        // A plain item offers what its behaviour lists, possibly nothing.
        return item != nullptr ? item->accessibility.actions : std::vector<std::string>{};
    case ElementReference::Kind::innerItem:
        return {std::string(Name::pressAction)};
    }
    return {};
}

} // namespace

// trusted seeds the flag; spend receives every simulated wait.
SimulatedAccessibility::SimulatedAccessibility(std::shared_ptr<SimulatedDesktop> desktop, bool trusted,
                                               Spend spend)
    : desktop_(std::move(desktop)), trusted_(trusted), spend_(std::move(spend)) {}

// Blocks the calling thread for the whole wait, so a query costs as much wall time as its latency.
SimulatedAccessibility::Spend SimulatedAccessibility::realSleep() {
    return [](std::chrono::nanoseconds time) { std::this_thread::sleep_for(time); };
}

void SimulatedAccessibility::setTrusted(bool trusted) {
    // Observers are copied out and called after the lock is released, so an observer does not run
    // under mutex_.
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        // exchange swaps and compares in one step; setting the same value again notifies nobody.
        if (trusted_.exchange(trusted) == trusted) {
            return;
        }
        for (const auto& [id, observer] : trustObservers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer();
    }
}

SimulatedAccessibility::TrustObserverId
SimulatedAccessibility::addTrustObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    // Ids come from an increasing counter, so removing one observer never lets a later one take
    // its id.
    const TrustObserverId id = nextTrustObserver_++;
    trustObservers_.emplace(id, std::move(observer));
    return id;
}

void SimulatedAccessibility::removeTrustObserver(TrustObserverId id) {
    std::lock_guard lock(mutex_);
    // Erasing an unknown or already removed id does nothing.
    trustObservers_.erase(id);
}

void SimulatedAccessibility::setSpend(Spend spend) {
    std::lock_guard lock(mutex_);
    // Takes effect on the next answersInTime, which copies spend_ under the same lock.
    spend_ = std::move(spend);
}

bool SimulatedAccessibility::isProcessTrusted() {
    return trusted_;
}

// Does not check that the process exists; later queries on the element report it.
AccessibilityElement SimulatedAccessibility::createApplication(std::int32_t processIdentifier) {
    return ElementReference::make(this, processIdentifier, ElementReference::Kind::application);
}

AccessibilityElement SimulatedAccessibility::createSystemWide() {
    return WideReference::make(this, WideReference::Kind::systemWide);
}

Accessibility::ElementResult
SimulatedAccessibility::copyElementAtPosition(const AccessibilityElement& element, float x, float y) {
    // Who asks: the system-wide element sees everything, an application only its own.
    std::optional<std::int32_t> onlyProcess;
    // 0 selects the default timeout in answersInTime.
    float timeout = 0;
    if (auto* wide = wideReferenceOf(element, this);
        wide != nullptr && wide->kind == WideReference::Kind::systemWide) {
        timeout = wide->timeout;
    } else if (auto* reference = referenceOf(element, this);
               reference != nullptr && reference->kind == ElementReference::Kind::application) {
        onlyProcess = reference->pid;
        timeout = reference->timeout;
    } else {
        // Only the system-wide element and application elements can hit-test; items, menus and
        // foreign elements are refused.
        return ElementResult{AccessibilityError::illegalArgument, {}};
    }
    // NaN or infinite coordinates are refused before any search.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return ElementResult{AccessibilityError::illegalArgument, {}};
    }
    const core::Point point{x, y};

    // What is there, front to back: windows above the menu bar (menus), the
    // items on the bar, the bare strip, then the windows below the bar.
    std::optional<std::int32_t> pid;
    // Latency of what is found; stays 0 for the bare strip, so that answer costs nothing.
    std::chrono::milliseconds latency{0};
    AccessibilityElement found;
    const auto windows = desktop_->windows();
    auto windowAt = [&](bool aboveBar) {
        for (const auto& window : windows) {
            // Skips windows off screen and negative layers; aboveBar takes layers strictly above
            // 24, so a window at layer 24 counts as below the bar.
            if (!window.isOnScreen || window.layer < 0 || (window.layer > menuBarLayer) != aboveBar ||
                !window.bounds.contains(point)) {
                continue;
            }
            const auto app = desktop_->application(window.ownerProcessIdentifier);
            // The first window in the order windows() returns that contains the point wins.
            pid = window.ownerProcessIdentifier;
            // A window of an unknown process answers at once.
            latency = app ? app->accessibility.latency : std::chrono::milliseconds{0};
            found =
                WideReference::make(this,
                                    window.layer == SimulatedDesktop::menuLayer ? WideReference::Kind::menu
                                                                                : WideReference::Kind::window,
                                    window.ownerProcessIdentifier);
            return true;
        }
        return false;
    };
    auto itemAt = [&] {
        const auto placed = desktop_->menuBarItems();
        for (std::size_t position = 0; position < placed.size(); ++position) {
            const auto& entry = placed[position];
            if (!entry.frame.contains(point)) {
                continue;
            }
            pid = entry.ownerProcessIdentifier;
            const auto app = desktop_->application(entry.ownerProcessIdentifier);
            // An item that cannot be matched to its owner's list still ends the search with
            // nothing found, so the point reports noValue and does not fall through to the strip.
            const auto index = app ? indexOfPlaced(placed, position, *app) : std::nullopt;
            if (index) {
                latency = entry.item.accessibility.latency;
                const auto kind =
                    isGroup(entry.item) ? ElementReference::Kind::innerItem : ElementReference::Kind::item;
                found = ElementReference::make(this, entry.ownerProcessIdentifier, kind, *index);
            }
            return true;
        }
        return false;
    };
    auto stripAt = [&] {
        const auto screens = desktop_->screens();
        const core::Rect first = screens.front().frame.standardized();
        for (const auto& screen : screens) {
            const core::Rect frame = core::convertScreenSpace(screen.frame, first);
            // A negative menu-bar height, or one taller than the screen, is clamped into 0 to the
            // screen height.
            const double height = std::clamp(screen.menuBarHeight, 0.0, frame.height());
            if (!core::Rect(frame.minX(), frame.minY(), frame.width(), height).contains(point)) {
                continue;
            }
            const auto owner = desktop_->menuBarOwner();
            // With no menu-bar owner the strip reports process 0.
            const std::int32_t ownerPid = owner ? owner->processIdentifier : 0;
            pid = ownerPid;
            found = WideReference::make(this, WideReference::Kind::menuBar, ownerPid);
            return true;
        }
        return false;
    };
    // Precedence: menus and other high windows cover items, items cover the strip, and ordinary
    // windows are tried only when all three miss. A menu overlapping an item answers as a menu.
    if (!windowAt(true) && !itemAt() && !stripAt()) {
        windowAt(false);
    }

    // An application element finds only its own process's things; a hit on another process is
    // noValue, not whatever lies beneath.
    if (!found || (onlyProcess && pid != onlyProcess)) {
        return ElementResult{AccessibilityError::noValue, {}};
    }
    // Latency is charged only for a hit the asker may see.
    if (!answersInTime(latency, timeout)) {
        return ElementResult{AccessibilityError::cannotComplete, {}};
    }
    return ElementResult{AccessibilityError::success, std::move(found)};
}

Accessibility::ProcessResult SimulatedAccessibility::getPid(const AccessibilityElement& element) {
    // Application, extras-bar and item elements report the process they were made for, even after
    // it quits.
    if (auto* reference = referenceOf(element, this)) {
        return ProcessResult{AccessibilityError::success, reference->pid};
    }
    if (auto* wide = wideReferenceOf(element, this);
        wide != nullptr && wide->kind != WideReference::Kind::systemWide) {
        return ProcessResult{AccessibilityError::success, wide->pid};
    }
    return ProcessResult{AccessibilityError::illegalArgument, 0};
}

bool SimulatedAccessibility::isEqual(const AccessibilityElement& first, const AccessibilityElement& second) {
    if (first == second) {
        return true;
    }
    if (auto* a = referenceOf(first, this)) {
        auto* b = referenceOf(second, this);
        // Elements made separately for the same thing compare by pid, kind and index; their
        // timeouts do not matter.
        return b != nullptr && a->pid == b->pid && a->kind == b->kind && a->index == b->index;
    }
    auto* a = wideReferenceOf(first, this);
    auto* b = wideReferenceOf(second, this);
    // Of the wide elements only two system-wide ones compare equal; separately made strip, menu or
    // window elements never do.
    return a != nullptr && b != nullptr && a->kind == WideReference::Kind::systemWide &&
           b->kind == WideReference::Kind::systemWide;
}

std::int32_t SimulatedAccessibility::setMessagingTimeout(const AccessibilityElement& element, float seconds) {
    auto* reference = referenceOf(element, this);
    auto* wide = wideReferenceOf(element, this);
    // Negative, NaN or infinite timeouts are refused; 0 is accepted and restores the default.
    if ((reference == nullptr && wide == nullptr) || !std::isfinite(seconds) || seconds < 0) {
        return AccessibilityError::illegalArgument;
    }
    (reference != nullptr ? reference->timeout : wide->timeout) = seconds;
    return AccessibilityError::success;
}

bool SimulatedAccessibility::answersInTime(std::chrono::milliseconds latency, float timeout) const {
    // Example: timeout 0.5 and latency 800 ms give a 500 ms limit, a late answer and 500 ms
    // charged, the caller's wait before giving up; latency 200 ms is in time and charges 200 ms.
    const double seconds = timeout > 0 ? timeout : defaultMessagingTimeout;
    const auto limit =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    const bool inTime = latency <= limit;
    const std::chrono::nanoseconds spent = inTime ? std::chrono::nanoseconds(latency) : limit;
    if (spent > std::chrono::nanoseconds::zero()) {
        // Copied under the lock and called outside it, so a blocking spend does not hold mutex_.
        Spend spend;
        {
            std::lock_guard lock(mutex_);
            spend = spend_;
        }
        if (spend) {
            spend(spent);
        }
    }
    return inTime;
}

Accessibility::CopyResult SimulatedAccessibility::copyAttributeValue(const AccessibilityElement& element,
                                                                     std::string_view attribute) {
    // Wide elements answer only their role, and without charging any latency.
    if (auto* wide = wideReferenceOf(element, this)) {
        if (attribute != Name::role) {
            return error(AccessibilityError::attributeUnsupported);
        }
        switch (wide->kind) {
        case WideReference::Kind::systemWide:
            return value(std::string(Name::systemWideRole));
        case WideReference::Kind::menuBar:
            return value(std::string(Name::menuBarRole));
        case WideReference::Kind::menu:
            return value(std::string(Name::menuRole));
        case WideReference::Kind::window:
            return value(std::string(Name::windowRole));
        }
        return error(AccessibilityError::failure);
    }
    using Kind = ElementReference::Kind;
    auto* reference = referenceOf(element, this);
    if (reference == nullptr) {
        return error(AccessibilityError::illegalArgument);
    }
    const auto app = desktop_->application(reference->pid);
    // A quit application invalidates all its elements, the application element included.
    if (!app || !app->isRunning) {
        return error(AccessibilityError::invalidUIElement);
    }
    const SimulatedStatusItem* item = nullptr;
    if (!resolveItem(*app, *reference, item)) {
        return error(AccessibilityError::invalidUIElement);
    }

    // Item and inner-item elements use their item's behaviour; application and extras-bar elements
    // use the application's.
    const SimulatedElementBehaviour& behaviour = item != nullptr ? item->accessibility : app->accessibility;
    // Latency is charged before scripted errors, so a failing element still costs its latency and
    // a late answer hides the scripted error.
    if (!answersInTime(behaviour.latency, reference->timeout)) {
        return error(AccessibilityError::cannotComplete);
    }
    // A scripted error for an attribute overrides every answer below, role included.
    if (auto it = behaviour.attributeErrors.find(std::string(attribute));
        it != behaviour.attributeErrors.end()) {
        return error(it->second);
    }

    const auto pid = reference->pid;
    const auto index = reference->index;
    switch (reference->kind) {
    case Kind::application:
        if (attribute == Name::role) {
            return value(std::string(Name::applicationRole));
        }
        if (attribute == Name::extrasMenuBar) {
            if (app->statusItems.empty()) {
                return error(AccessibilityError::noValue);
            }
            return value(ElementReference::make(this, pid, Kind::extrasMenuBar));
        }
        return error(AccessibilityError::attributeUnsupported);

    case Kind::extrasMenuBar:
        if (attribute == Name::role) {
            return value(std::string(Name::menuBarRole));
        }
        if (attribute == Name::parent) {
            return value(ElementReference::make(this, pid, Kind::application));
        }
        if (attribute == Name::children) {
            AccessibilityValue::Array children;
            std::optional<std::vector<PlacedStatusItem>> placed;
            // Children follow statusItems order and carry their list index, not their bar order.
            for (std::size_t i = 0; i < app->statusItems.size(); ++i) {
                // The overflow chevron exists only while it stands on the bar, and an
                // item that leaves the bar under a restriction is gone with it: the
                // system removes both, so neither has a place off the bar that a
                // reader could mistake for the leftmost of the owner's items.
                const auto& statusItem = app->statusItems[i];
                if (statusItem.isOverflowChevron || statusItem.hiddenWhileRestricted) {
                    if (!placed) {
                        // Placement is fetched once, and only when some child needs it.
                        placed = desktop_->menuBarItems();
                    }
                    if (!MenuBarLayout::frameOf(*placed, *app, i)) {
                        continue;
                    }
                }
                children.push_back(AccessibilityValue{ElementReference::make(this, pid, Kind::item, i)});
            }
            return value(std::move(children));
        }
        return error(AccessibilityError::attributeUnsupported);

    case Kind::item:
    case Kind::innerItem: {
        const bool isOuterGroup = reference->kind == Kind::item && isGroup(*item);
        if (attribute == Name::role) {
            // Example: a group item reads as a group through its item element and as a menu-bar
            // item through its inner element; a plain item reports its own role.
            return value(isOuterGroup                         ? std::string(Name::groupRole)
                         : reference->kind == Kind::innerItem ? std::string(Name::menuBarItemRole)
                                                              : item->role);
        }
        if (attribute == Name::identifier || attribute == Name::description || attribute == Name::title) {
            // An outer group carries no text; its inner element answers identifier, description
            // and title.
            if (isOuterGroup) {
                return error(AccessibilityError::noValue);
            }
            return text(attribute == Name::identifier    ? item->identifier
                        : attribute == Name::description ? item->description
                                                         : item->title);
        }
        if (attribute == Name::position || attribute == Name::size) {
            // An item without a frame on the bar still answers: offBarPosition, and its width by
            // the main screen's menu-bar height.
            const auto frame = MenuBarLayout::frameOf(desktop_->menuBarItems(), *app, index);
            if (attribute == Name::position) {
                return value(frame ? frame->origin : offBarPosition);
            }
            return value(frame ? frame->size : core::Size{item->width, desktop_->mainScreen().menuBarHeight});
        }
        if (attribute == Name::parent) {
            // An inner item's parent is its group item; a top item's parent is the extras menu
            // bar.
            return value(reference->kind == Kind::innerItem
                             ? ElementReference::make(this, pid, Kind::item, index)
                             : ElementReference::make(this, pid, Kind::extrasMenuBar));
        }
        if (attribute == Name::children) {
            AccessibilityValue::Array children;
            if (isOuterGroup) {
                children.push_back(
                    AccessibilityValue{ElementReference::make(this, pid, Kind::innerItem, index)});
            }
            return value(std::move(children));
        }
        return error(AccessibilityError::attributeUnsupported);
    }
    }
    return error(AccessibilityError::failure);
}

Accessibility::CopyResult SimulatedAccessibility::copyActionNames(const AccessibilityElement& element) {
    auto* reference = referenceOf(element, this);
    if (reference == nullptr) {
        return error(AccessibilityError::illegalArgument);
    }
    const auto app = desktop_->application(reference->pid);
    const SimulatedStatusItem* item = nullptr;
    // The same liveness checks as copyAttributeValue, merged into one invalidUIElement.
    if (!app || !app->isRunning || !resolveItem(*app, *reference, item)) {
        return error(AccessibilityError::invalidUIElement);
    }
    const SimulatedElementBehaviour& behaviour = item != nullptr ? item->accessibility : app->accessibility;
    if (!answersInTime(behaviour.latency, reference->timeout)) {
        return error(AccessibilityError::cannotComplete);
    }
    // A scripted action-names error replaces the whole list, after latency is charged.
    if (behaviour.actionNamesError != AccessibilityError::success) {
        return error(behaviour.actionNamesError);
    }
    AccessibilityValue::Array names;
    for (auto& name : actionsOf(*reference, item)) {
        names.push_back(AccessibilityValue{std::move(name)});
    }
    return value(std::move(names));
}

std::int32_t SimulatedAccessibility::performAction(const AccessibilityElement& element,
                                                   std::string_view action) {
    auto* reference = referenceOf(element, this);
    if (reference == nullptr) {
        return AccessibilityError::illegalArgument;
    }
    const auto app = desktop_->application(reference->pid);
    const SimulatedStatusItem* item = nullptr;
    if (!app || !app->isRunning || !resolveItem(*app, *reference, item)) {
        return AccessibilityError::invalidUIElement;
    }
    const SimulatedElementBehaviour& behaviour = item != nullptr ? item->accessibility : app->accessibility;
    // Timing is worked out first but applied only to the result; a late element reports
    // cannotComplete even for an unsupported action.
    const bool inTime = answersInTime(behaviour.latency, reference->timeout);
    const auto actions = actionsOf(*reference, item);
    if (std::find(actions.begin(), actions.end(), action) == actions.end()) {
        return inTime ? AccessibilityError::actionUnsupported : AccessibilityError::cannotComplete;
    }
    std::int32_t code = AccessibilityError::success;
    // A scripted error for this action replaces success.
    if (auto it = behaviour.actionErrors.find(std::string(action)); it != behaviour.actionErrors.end()) {
        code = it->second;
    }
    // A press the item takes, also one that answers too late for its caller,
    // reaches the item once its latency has passed.
    if (action == Name::pressAction &&
        (code == AccessibilityError::success || code == AccessibilityError::cannotComplete)) {
        const float timeout = reference->timeout;
        const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(timeout > 0 ? timeout : defaultMessagingTimeout));
        // How far past the caller's limit the press lands. Example: latency 800 ms with timeout
        // 0.5 gives 300 ms; in time it is 0.
        const auto late =
            inTime ? std::chrono::nanoseconds::zero() : std::chrono::nanoseconds(behaviour.latency) - limit;
        // Passes the list index, so an inner item's press reaches its group's slot; other actions
        // and other scripted errors press nothing.
        desktop_->pressItem(reference->pid, reference->index, late);
    }
    // A late caller sees cannotComplete although the press still happens.
    return inTime ? code : AccessibilityError::cannotComplete;
}

} // namespace pellacor::platform
