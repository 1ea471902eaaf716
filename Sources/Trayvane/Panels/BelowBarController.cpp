/*
 * Runs the below-bar panel's life. show stores the entries, prefetches their icons, makes the
 * panel once and picks the screen under the pointer. It then lays the panel out, shows and lists
 * its frame, and starts global mouse and key monitors. update relays out only while the panel is
 * open and the entries have changed. close and closeByUser both hide the panel and withdraw its
 * listing, but only closeByUser reports to onClosedByUser, and it does nothing when already
 * closed. layout works out a bottom-up frame and a top-left point on the real screen, and narrows
 * the columns where the usable area is too small.
 */
#include "Trayvane/Panels/BelowBarController.h"

#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/BelowBarPlacement.h"
#include "Trayvane/Panels/BelowBarView.h"

#include <tuple>

namespace pellacor::app {

using platform::GlobalEventMonitor;

// With no place function given, FloatingPanel::onScreen is used, so placement can call
// services_.place unconditionally.
BelowBarController::BelowBarController(Services services)
    : services_(std::move(services)),
      listed_(services_.programWindows, services_.screens, BelowBarPanel::level) {
    if (!services_.place) {
        services_.place = FloatingPanel::onScreen;
    }
}

// The monitor callbacks capture this, so they are removed here.
BelowBarController::~BelowBarController() {
    stopWatchingOutside();
}

std::vector<std::string> BelowBarController::bundleIDs() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) {
        result.push_back(entry.bundleID);
    }
    return result;
}

void BelowBarController::show(std::vector<core::BelowBarEntry> entries, std::optional<core::Rect> anchor) {
    entries_ = std::move(entries);
    if (services_.icons) {
        services_.icons->prefetch(bundleIDs());
    }
    if (!panel_) {
        makePanel();
    }
    anchor_ = anchor;
    // Without an input service the pointer counts as the origin. The screen picked here is kept
    // through every later update until the next show.
    const core::Point mouse = services_.input ? services_.input->mouseLocation() : core::Point{};
    screen_ = BelowBarPlacement::screenUnder(mouse, services_.screens ? services_.screens->screens()
                                                                      : std::vector<platform::Screen>{});
    layout();
    panel_->show();
    panel_->raise();
    isOpen_ = true;
    announce();
    startWatchingOutside();
    core::Log::app().info("下の段の窓を出しました（{} 個・位置 {}）", entries_.size(),
                          frame_ ? frame_->description() : core::Rect::null().description());
}

void BelowBarController::update(std::vector<core::BelowBarEntry> entries) {
    // Equal entries skip the layout and the new listing.
    if (!isOpen_ || entries == entries_) {
        return;
    }
    entries_ = std::move(entries);
    if (services_.icons) {
        services_.icons->prefetch(bundleIDs());
    }
    layout();
    announce();
}

void BelowBarController::close() {
    // Unlike closeByUser, this runs even when already closed and reports to nobody.
    stopWatchingOutside();
    isOpen_ = false;
    if (panel_) {
        panel_->hide();
    }
    listed_.withdraw();
}

void BelowBarController::closeByUser() {
    if (!isOpen_) {
        return; // a second Escape or click calls nobody
    }
    stopWatchingOutside();
    isOpen_ = false;
    panel_->hide();
    listed_.withdraw();
    if (actions_->onClosedByUser) {
        actions_->onClosedByUser();
    }
}

void BelowBarController::makePanel() {
    panel_ = std::make_unique<BelowBarPanel>();
    // The view is a child of the panel, so it is destroyed with it. The press callback reads
    // actions_ when a cell is pressed, not when the panel is made.
    view_ = new BelowBarView(services_.icons, services_.name, cellFrames_, panel_.get());
    view_->setActions({.onPress = [this](const core::BelowBarEntry& entry) {
        if (actions_->onPress) {
            actions_->onPress(entry);
        }
    }});
    view_->move(0, 0);
    panel_->setActions({.onCancel = [this] { closeByUser(); }});
}

std::pair<core::Rect, QPoint>
BelowBarController::placement(const platform::Screen& screen,
                              const std::vector<platform::Screen>& screens) const {
    // The frame takes the view's sizeHint, so the view's entries and column limit must be set
    // before this is called.
    const QSize fitting = view_->sizeHint();
    const double thickness = services_.statusBar ? services_.statusBar->thickness() : 0;
    const core::Rect frame = BelowBarPlacement::frame(
        {static_cast<double>(fitting.width()), static_cast<double>(fitting.height())}, screen, thickness,
        anchor_);
    // Screen coordinates are measured from the first screen's bottom; the real
    // screen's from its top.
    const core::Rect first = screens.empty() ? screen.frame : screens.front().frame;
    const core::Rect topDown = core::convertScreenSpace(frame, first);
    // The frame stays in screen coordinates, measured upward; the place function is given its
    // top-left corner in top-down coordinates.
    return {frame, services_.place({topDown.minX(), topDown.minY()})};
}

void BelowBarController::layout() {
    if (!panel_ || view_ == nullptr) {
        return;
    }
    // Each layout starts again from the full column count before it narrows anything.
    view_->setColumnLimit(BelowBarModel::maxColumns);
    view_->setEntries(entries_);
    std::vector<platform::Screen> screens =
        services_.screens ? services_.screens->screens() : std::vector<platform::Screen>{};
    std::optional<platform::Screen> screen = screen_;
    if (!screen && !screens.empty()) {
        screen = screens.front();
    }
    if (!screen) {
        return; // no screen at all: the panel keeps its frame
    }
    auto [frame, at] = placement(*screen, screens);
    if (const auto area = services_.usableArea ? services_.usableArea(at) : std::nullopt) {
        // A real screen too narrow for the whole row takes fewer cells in a row.
        const int columns = BelowBarPlacement::columnsWithin(area->width());
        // Example: if the area holds 4 columns and 6 entries want 6, the limit becomes 4, the
        // entries are set again and the placement is worked out anew for the taller view.
        if (columns < BelowBarModel::columns(entries_.size())) {
            view_->setColumnLimit(columns);
            view_->setEntries(entries_);
            std::tie(frame, at) = placement(*screen, screens);
        }
        const QPoint kept = BelowBarPlacement::keptWithin(QRect(at, view_->sizeHint()), *area).topLeft();
        // The desktop's points lie on the real screen by a shift alone; up is
        // down there.
        frame = frame.offsetBy(kept.x() - at.x(), at.y() - kept.y());
        at = kept;
    }
    frame_ = frame;
    // The panel is exactly the view's ideal size.
    panel_->setFixedSize(view_->sizeHint());
    panel_->move(at);
    panel_->update();
}

void BelowBarController::announce() {
    // With no screen, frame_ keeps its earlier value, or none, and nothing is listed.
    if (frame_) {
        listed_.list(*frame_);
    }
}

void BelowBarController::startWatchingOutside() {
    // Stopping first means a second show does not leave two sets of monitors running.
    stopWatchingOutside();
    if (!services_.monitor) {
        return;
    }
    const GlobalEventMonitor::MonitorId mouse = services_.monitor->addGlobalMonitor(
        GlobalEventMonitor::mouseDownMask, [this](const GlobalEventMonitor::Event& event) {
            // The event's modifier flags are combined with the input state's current ones, and the
            // input state's pointer location is used when there is one.
            const std::uint64_t flags =
                event.modifierFlags | (services_.input ? services_.input->modifierFlags() : 0);
            const core::Point pointer = services_.input ? services_.input->mouseLocation() : event.location;
            const std::optional<core::Rect> control =
                actions_->controlFrame ? actions_->controlFrame() : std::nullopt;
            if (BelowBarModel::mouseDownCloses(event.kind, flags, pointer, control)) {
                closeByUser();
            }
        });
    const GlobalEventMonitor::MonitorId keys =
        services_.monitor->addGlobalMonitor(GlobalEventMonitor::mask(GlobalEventMonitor::EventKind::keyDown),
                                            [this](const GlobalEventMonitor::Event& event) {
                                                if (BelowBarModel::keyDownCloses(event.keyCode)) {
                                                    closeByUser();
                                                }
                                            });
    // A monitor the system refused is left out.
    for (const auto id : {mouse, keys}) {
        // A monitor id of 0 is never stored, so it is never removed later.
        if (id != 0) {
            monitors_.push_back(id);
        }
    }
}

void BelowBarController::stopWatchingOutside() {
    if (services_.monitor) {
        for (const auto id : monitors_) {
            services_.monitor->removeMonitor(id);
        }
    }
    monitors_.clear();
}

} // namespace pellacor::app
