/*
 * A top-level window that survives closing and reports each non-spontaneous hide through a
 * callback handed over once. For a fixed-size window, the size limit remembers the content's
 * natural size and the size it was cut to. A later resize to anything else is therefore read as a
 * new natural size and cut again. A resizable window has its minimum bounded and is shrunk to the
 * limit. `holdScrolling` wraps the content so a cut height scrolls.
 */
#include "Trayvane/Windows/AuxiliaryWindowFrame.h"

#include <QFrame>
#include <QHideEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellacor::app {

AuxiliaryWindowFrame::AuxiliaryWindowFrame(QWidget* parent) : QWidget(parent) {
    // Closing only hides it, so it is reused, and closing it does not count towards quitting.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void AuxiliaryWindowFrame::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide is the window system minimising it: still open.
    if (actions_->onHidden && !event->spontaneous()) {
        actions_->onHidden();
    }
}

void AuxiliaryWindowFrame::setSizeLimit(std::optional<QSize> limit) {
    limit_ = limit;
    keepToLimit();
}

std::optional<QSize> AuxiliaryWindowFrame::naturalSize() const {
    if (!isFixedSize()) {
        return std::nullopt;
    }
    // A size equal to the last cut means the limit is showing: natural 500x900, limit 500x700, cut
    // 500x700, so 500x900 is answered. Any other size is the content's own.
    return natural_ && cut_ == size() ? natural_ : size();
}

void AuxiliaryWindowFrame::keepToLimit() {
    if (isFixedSize()) {
        // Read before `natural_` is overwritten, since `naturalSize` depends on it and on `cut_`.
        const QSize natural = naturalSize().value_or(size());
        natural_ = natural;
        // `boundedTo` takes the smaller of each side: 500x900 within 800x700 gives 500x700.
        const QSize wanted = limit_ ? natural.boundedTo(*limit_) : natural;
        cut_ = wanted;
        if (scrolling_ != nullptr) {
            scrolling_->setVerticalScrollBarPolicy(
                wanted.height() < natural.height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        }
        // Setting the cut size triggers a resize whose size equals `cut_`, which `resizeEvent`
        // ignores.
        if (wanted != size()) {
            setFixedSize(wanted);
        }
        return;
    }
    // The minimum is captured on the first call only, so later limits bound the window's own
    // minimum rather than an earlier bounded one.
    if (!naturalMinimum_) {
        naturalMinimum_ = minimumSize();
    }
    setMinimumSize(limit_ ? naturalMinimum_->boundedTo(*limit_) : *naturalMinimum_);
    if (limit_) {
        // Only shrinks; a window already within the limit keeps its size.
        resize(size().boundedTo(*limit_));
    }
}

void AuxiliaryWindowFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A fixed-size window whose content gave it a new size: the limit holds
    // for that one too.
    if (limit_ && isFixedSize() && size() != cut_) {
        natural_ = size();
        keepToLimit();
    }
}

QScrollArea* AuxiliaryWindowFrame::holdScrolling(QWidget* content) {
    // The layout goes on the frame itself, with no margins, so the area fills it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(this);
    area->setObjectName(objectName() + QStringLiteral(":scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Until the limit cuts the window.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of the keyboard: Tab goes from control to control.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    layout->addWidget(area);
    // Kept so `keepToLimit` can switch the vertical bar as the cut changes.
    scrolling_ = area;
    return area;
}

} // namespace pellacor::app
