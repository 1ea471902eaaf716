/*
 * Builds the demo desktop's one window from the view and the controls panel, each in its own
 * frameless scroll area, laid side by side with no margins. The view is fixed at its own size
 * hint, so the window scrolls over it rather than stretching it. After `showWithinScreen`,
 * `fitToScreen` cuts the window to the screen's usable area, rounded to whole pixels, and moves it
 * inside; a refresh that changes the view's size does the same again. The panel's area is as wide
 * as the panel, plus a scroll bar only while it scrolls, and each resize works this out again.
 */
#include "DemoDesktop/DesktopWindow.h"

#include "DemoDesktop/DesktopAppearance.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace pellacor::demo {

namespace {

// The area is given `parent`, so it lives as long as the window, and it holds `content` from
// `setWidget` on.
QScrollArea* scrolling(QWidget* content, const char* name, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The view and the panel take the keyboard themselves.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

} // namespace

DesktopWindow::DesktopWindow(const std::shared_ptr<platform::SimulatedPlatform>& platform, QWidget* parent)
    : QWidget(parent), view_(new DesktopView(platform)), controls_(new ControlsPanel(platform)),
      desktopArea_(scrolling(view_, "desktop-scroll", this)),
      controlsArea_(scrolling(controls_, "controls-scroll", this)) {
    setObjectName("desktop-window");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_->setFixedSize(view_->sizeHint());
    // The panel's width is its own; its height the window's, or its own where that is more.
    controlsArea_->setWidgetResizable(true);
    controlsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is not yet visible here, so no scroll bar is counted and the area starts as wide as
    // the panel.
    fitControlsArea();
    // Stretch 1: the desktop's area takes all the width the panel's area leaves.
    layout->addWidget(desktopArea_, 1);
    layout->addWidget(controlsArea_);
    // The switch stands for the system's: the desktop and every program on it change.
    connect(controls_, &ControlsPanel::darkAppearanceChanged, this, [this](bool dark) {
        view_->setDarkAppearance(dark);
        DesktopAppearance::apply(dark);
    });
    // The panel's switches and the view's size follow the desktop (a quit from
    // elsewhere, a screen change).
    connect(view_, &DesktopView::refreshed, this, [this] {
        controls_->refresh();
        // The hint moves only when the simulated screen changes size. The window is fitted again
        // only after `showWithinScreen`, so a window shown any other way keeps its size.
        if (view_->size() != view_->sizeHint()) {
            view_->setFixedSize(view_->sizeHint());
            if (withinScreen_) {
                fitToScreen();
            }
        }
    });
}

QSize DesktopWindow::sizeHint() const {
    return {view_->width() + controlsArea_->width(),
            std::max(view_->height(), controls_->sizeHint().height())};
}

QRect DesktopWindow::fitted(const QPoint& at, const QSize& natural, const QSize& frame, const QRect& area) {
    // Example: natural 1600×1000, frame 0×28, area at (0,25) of 1440×875: size 1440×847, outer
    // 1440×875, and `at` (100,50) becomes (0,25). `expandedTo` keeps the size at least 1×1 when
    // the frame fills the area.
    const QSize size = natural.boundedTo((area.size() - frame).expandedTo(QSize(1, 1)));
    const QSize outer = size + frame;
    const int x = std::max(area.x(), std::min(at.x(), area.x() + area.width() - outer.width()));
    const int y = std::max(area.y(), std::min(at.y(), area.y() + area.height() - outer.height()));
    return {QPoint(x, y), size};
}

QRect DesktopWindow::withinPixels(const QRect& area, double scale) {
    if (scale <= 0) {
        return area;
    }
    const auto kept = [scale](int points) {
        // The fewest pixels Qt would show as that many points.
        int pixels = static_cast<int>(std::floor((points - 0.5) * scale));
        while (qRound(pixels / scale) < points) {
            ++pixels;
        }
        // Then the most points, never fewer than one, that round to no more than those pixels. At
        // scale 1.5, 875 points need 1312 pixels, but 875 points round to 1313, so 874 is kept.
        int fitting = points;
        while (fitting > 1 && qRound(fitting * scale) > pixels) {
            --fitting;
        }
        return fitting;
    };
    // Only the size is cut; the top left stays where the screen puts it.
    return {area.topLeft(), QSize(kept(area.width()), kept(area.height()))};
}

void DesktopWindow::showWithinScreen() {
    // Set first, so refreshes from here on fit the window again.
    withinScreen_ = true;
    fitToScreen();
    show();
    // Once on screen, the window system's frame is known.
    fitToScreen();
    // Vertical 0 keeps the menu-bar strip, at the view's top, in sight.
    desktopArea_->horizontalScrollBar()->setValue(desktopArea_->horizontalScrollBar()->maximum());
    desktopArea_->verticalScrollBar()->setValue(0);
}

void DesktopWindow::fitToScreen() {
    const QScreen* on = screen();
    // Without a screen there is nothing to fit to, and the window is left as it is.
    if (on == nullptr) {
        return;
    }
    // The frame is what the window system adds around the client area: frame geometry less the
    // window's own size.
    const QSize frame = frameGeometry().size() - size();
    const QRect kept =
        fitted(pos(), sizeHint(), frame, withinPixels(on->availableGeometry(), on->devicePixelRatio()));
    resize(kept.size());
    move(kept.topLeft());
}

void DesktopWindow::fitControlsArea() {
    const bool scrolls =
        controlsArea_->height() < controls_->sizeHint().height() && controlsArea_->isVisible();
    const int bar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, controlsArea_) : 0;
    // The horizontal bar is off, so only the vertical bar's width is added, which keeps it from
    // taking width from the panel.
    controlsArea_->setFixedWidth(controls_->width() + bar);
}

void DesktopWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new height decides whether the panel scrolls, and with that the area's width.
    fitControlsArea();
}

void DesktopWindow::keepSettingsIn(const DesktopStateFolder& state,
                                   const std::function<void(const std::string&)>& unsaved) {
    // This is set before the saving connections exist, so loading the saved appearance never
    // writes it back to `state`.
    controls_->setDarkAppearance(state.darkAppearance());
    // Each lambda holds its own copy of `state` and `unsaved`. A write that returns false is
    // reported by the setting's name, and only when a callback was given.
    connect(controls_, &ControlsPanel::darkAppearanceChanged, this, [state, unsaved](bool dark) {
        if (!state.setDarkAppearance(dark) && unsaved) {
            unsaved("デスクトップの外観");
        }
    });
    connect(controls_, &ControlsPanel::shiftAtNextLaunchChanged, this, [state, unsaved](bool held) {
        if (!state.setShiftAtNextLaunch(held) && unsaved) {
            unsaved("次の起動で ⇧ Shift を押しておくかどうか");
        }
    });
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A handler that ignored the event keeps the window open, and then `closed` is not sent.
    if (event->isAccepted()) {
        emit closed();
    }
}

} // namespace pellacor::demo
