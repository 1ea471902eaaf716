#include "Trayvane/Support/NoticeWindowController.h"

#include "MenuBarCore/Support/ProductInfo.h"
#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Support/NoticeView.h"
#include "Trayvane/Theme/WindowEdge.h"
#include "Trayvane/Windows/AuxiliaryWindowPlacement.h"
#include "Trayvane/Windows/ListedPanel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pellacor::app {

namespace {

// Every notice window of the run, so that one coming up can see the others.
std::vector<const NoticeWindowController*>& notices() {
    static std::vector<const NoticeWindowController*> all;
    return all;
}

} // namespace

NoticeWindowController::NoticeWindowController(std::string identifier, Services services)
    : model_(std::make_shared<NoticeModel>()), identifier_(std::move(identifier)),
      window_(std::move(services), AuxiliaryWindowPlacement::notice()) {
    notices().push_back(this);
}

NoticeWindowController::~NoticeWindowController() {
    std::erase(notices(), this);
}

void NoticeWindowController::show() {
    if (!window_.isBuilt()) {
        build();
    }
    const bool placed = !window_.isVisible();
    window_.present();
    if (placed) {
        stepAside();
    }
}

bool NoticeWindowController::coversAnother(const QRect& frame) const {
    // Over another's top left corner, it hides that one's left edge and its
    // window's title; over its own title, it leaves two notices that read
    // as one, the lower one's title gone.
    return std::any_of(notices().begin(), notices().end(), [&](const NoticeWindowController* other) {
        return other != this && other->isVisible() &&
               (frame.contains(other->window()->frameGeometry().topLeft()) ||
                frame.intersects(other->titleOnScreen()));
    });
}

QRect NoticeWindowController::titleOnScreen() const {
    const QWidget* frame = window();
    const QWidget* title =
        frame != nullptr ? frame->findChild<QWidget*>(QStringLiteral("notice:title")) : nullptr;
    if (title == nullptr || !title->isVisibleTo(frame)) {
        return {};
    }
    return {frame->geometry().topLeft() + title->mapTo(frame, QPoint(0, 0)), title->size()};
}

void NoticeWindowController::stepAside() {
    // Every notice comes up at the same place; one already there would be
    // hidden, with no window manager to stack them. Down and to the right by
    // a title bar's height, as windows cascade, until none is: its corner and
    // its title stay in sight above this one's edge.
    constexpr int step = 28;
    constexpr int mostSteps = 12;
    auto* frame = window_.frame<AuxiliaryWindowFrame>();
    QRect at = frame->frameGeometry();
    int steps = 0;
    while (steps < mostSteps && coversAnother(at)) {
        at.translate(step, step);
        ++steps;
    }
    if (steps == 0) {
        return;
    }
    frame->move(frame->pos() + QPoint(steps * step, steps * step));
    const auto& services = window_.services();
    if (ListedPanel* listed = window_.listed(); listed != nullptr && services.screens) {
        const auto all = services.screens->screens();
        if (!all.empty()) {
            // The window list's frame follows it, as the placement lists it.
            const QPoint origin = services.place(core::Point{0, 0});
            const core::Rect topDown(frame->x() - origin.x(), frame->y() - origin.y(), frame->width(),
                                     frame->height());
            listed->list(core::convertScreenSpace(topDown, all.front().frame));
        }
    }
    // Still inside the usable area of the screen it stands on.
    services.keepWithin(*frame, window_.listed());
}

void NoticeWindowController::build() {
    auto& frame = window_.build<AuxiliaryWindowFrame>();
    frame.setObjectName(QString::fromStdString(identifier_));
    frame.setWindowTitle(QString::fromUtf8(core::ProductInfo::name.data(),
                                           static_cast<qsizetype>(core::ProductInfo::name.size())));
    // Titled and closable only: the size is the content's.
    frame.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
    view_ = new NoticeView(model_, &frame);
    // On a screen too low for it, the notice scrolls.
    frame.holdScrolling(view_);
    frame.setFixedSize(NoticeView::width, view_->contentHeight());
    // Over another notice, or a window of its colour, it shows where it ends.
    WindowEdge::of(frame);
}

} // namespace pellacor::app
