/*
 * Holds a program's status-item properties behind one mutex and asks the owning bar, which it
 * holds only weakly, to republish the desktop after each effective change. Getters copy a value
 * out under the lock. Setters go through store, which drops unchanged values and notifies the bar
 * only after unlocking. A menu click highlights the item until the presenter reports the menu
 * closed, and plain clicks reach the action only while no menu is attached. The bar sizes the item
 * through width, which derives a variable item's width from its image and title.
 */
#include "Platform/Simulated/SimulatedProgramStatusItem.h"

#include "Platform/Simulated/SimulatedStatusBar.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace pellacor::platform {

namespace {

// Roughly the width of the bar's font per character, and the button's margins.
constexpr double characterWidth = 7;
constexpr double margin = 8;

// Counts UTF-8 code points by skipping continuation bytes (top bits 10), so "é" encoded in two
// bytes counts as one character.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

SimulatedProgramStatusItem::SimulatedProgramStatusItem(std::weak_ptr<SimulatedStatusBar> bar, double length,
                                                       std::uint32_t windowNumber)
    : bar_(std::move(bar)), windowNumber_(windowNumber), length_(length) {}

// Returns a copy taken under the lock, so the caller holds no reference into state that another
// thread may be changing.
template <typename Value> Value SimulatedProgramStatusItem::read(const Value& member) const {
    std::lock_guard lock(mutex_);
    return member;
}

// Stores a changed property and has the bar put the item on the desktop anew.
template <typename Value> void SimulatedProgramStatusItem::store(Value& member, Value value) {
    {
        std::lock_guard lock(mutex_);
        // Setting an equal value returns before notifying, so repeated identical sets cause no
        // republish.
        if (member == value) {
            return;
        }
        member = std::move(value);
    }
    // Called after the lock is released: the mutex is not recursive, so publishing under it would
    // deadlock if the bar read this item back.
    changed();
}

double SimulatedProgramStatusItem::length() const {
    return read(length_);
}

std::optional<std::string> SimulatedProgramStatusItem::autosaveName() const {
    return read(autosaveName_);
}

void SimulatedProgramStatusItem::setAutosaveName(std::optional<std::string> value) {
    store(autosaveName_, std::move(value));
}

bool SimulatedProgramStatusItem::isVisible() const {
    return read(visible_);
}

void SimulatedProgramStatusItem::setVisible(bool value) {
    store(visible_, value);
}

std::optional<StatusItemImage> SimulatedProgramStatusItem::image() const {
    return read(image_);
}

void SimulatedProgramStatusItem::setImage(std::optional<StatusItemImage> value) {
    store(image_, std::move(value));
}

std::string SimulatedProgramStatusItem::title() const {
    return read(title_);
}

void SimulatedProgramStatusItem::setTitle(std::string value) {
    store(title_, std::move(value));
}

std::string SimulatedProgramStatusItem::toolTip() const {
    return read(toolTip_);
}

void SimulatedProgramStatusItem::setToolTip(std::string value) {
    store(toolTip_, std::move(value));
}

std::optional<std::string> SimulatedProgramStatusItem::accessibilityIdentifier() const {
    return read(accessibilityIdentifier_);
}

void SimulatedProgramStatusItem::setAccessibilityIdentifier(std::optional<std::string> value) {
    store(accessibilityIdentifier_, std::move(value));
}

std::optional<std::string> SimulatedProgramStatusItem::accessibilityLabel() const {
    return read(accessibilityLabel_);
}

void SimulatedProgramStatusItem::setAccessibilityLabel(std::optional<std::string> value) {
    store(accessibilityLabel_, std::move(value));
}

void SimulatedProgramStatusItem::setAction(Action action) {
    std::lock_guard lock(mutex_);
    action_ = std::move(action);
}

void SimulatedProgramStatusItem::click(const ClickEvent& event) {
    Action action;
    {
        std::lock_guard lock(mutex_);
        // With a menu attached the click belongs to the menu, not the action.
        if (highlighted_) {
            return;
        }
        // The action is copied and run outside the lock, so it may call this item's setters
        // without deadlocking.
        action = action_;
    }
    if (action) {
        action(event);
    }
}

void SimulatedProgramStatusItem::performClickWithMenu(const MenuPresenter& present) {
    // The frame is read before highlighting, and an item whose bar is gone presents at an empty
    // rectangle.
    const auto window = buttonWindow();
    setHighlighted(true);
    // Without a presenter there is no menu to close, so the highlight is undone at once.
    if (!present) {
        setHighlighted(false);
        return;
    }
    // Detached once, whenever the menu says it closed; an item already gone
    // has nothing to detach.
    auto detached = std::make_shared<bool>(false);
    present(window ? window->frame : core::Rect(), [weak = weak_from_this(), detached] {
        // The first call flips the flag and proceeds. Any repeat of the close callback returns
        // here, so the highlight is cleared once.
        if (std::exchange(*detached, true)) {
            return;
        }
        // The weak reference keeps an open menu from extending the item's life.
        if (const auto self = weak.lock()) {
            self->setHighlighted(false);
        }
    });
}

// Unlike store, this publishes even when the value is unchanged.
void SimulatedProgramStatusItem::setHighlighted(bool highlighted) {
    {
        std::lock_guard lock(mutex_);
        highlighted_ = highlighted;
    }
    changed();
}

bool SimulatedProgramStatusItem::isHighlighted() const {
    std::lock_guard lock(mutex_);
    return highlighted_;
}

std::optional<StatusItem::ButtonWindow> SimulatedProgramStatusItem::buttonWindow() const {
    auto bar = bar_.lock();
    if (!bar) {
        return std::nullopt;
    }
    return ButtonWindow{windowNumber_, bar->screenFrameOf(*this)};
}

int SimulatedProgramStatusItem::replicaWindowCount() const {
    auto bar = bar_.lock();
    // One replica window while the bar still exists and has a frame for this item, otherwise none.
    return bar && bar->frameOf(*this) ? 1 : 0;
}

double SimulatedProgramStatusItem::width(double thickness) const {
    std::lock_guard lock(mutex_);
    if (length_ == squareLength) {
        return thickness;
    }
    // A fixed length is used as given, with negatives clamped to 0.
    if (length_ != variableLength) {
        return std::max(0.0, length_);
    }
    double content = 0;
    if (image_ && image_->isWellFormed()) {
        content += image_->width / image_->scale;
    }
    if (!title_.empty()) {
        // The title takes 7 per character, plus a 4-point gap when an image precedes it. For
        // example, a 32-wide image at scale 2 and the title "Hi" give 16 + 4 + 14 = 34, and 42
        // after the margin.
        content += (content > 0 ? 4 : 0) + characterWidth * static_cast<double>(characters(title_));
    }
    // The margin is added even with no content, so an empty variable item is 8 wide.
    return content + margin;
}

void SimulatedProgramStatusItem::changed() {
    // A bar already destroyed makes changes silent.
    if (auto bar = bar_.lock()) {
        bar->publish();
    }
}

} // namespace pellacor::platform
