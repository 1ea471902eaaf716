#include "Trayvane/Theme/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pellacor::app {

namespace {

// Drawn over its control and the margin around it, as the control's sibling,
// so the ring may stand outside the control's own rectangle without moving
// it; it takes no click and follows the control's place, size and focus.
class FocusRingLayer final : public QWidget {
public:
    FocusRingLayer(QWidget& control, double radius, int outset)
        : QWidget(control.parentWidget()), control_(control), radius_(radius), outset_(outset) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        control.installEventFilter(this);
        // Gone with its control, at once: it must not paint for a control that is no more.
        connect(&control, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
        follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                follow();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    // Shown only while the ring shows, so it covers nothing otherwise.
    void follow() {
        const bool shows = FocusRing::showsOn(control_) && control_.isVisible();
        if (shows) {
            setGeometry(control_.geometry().adjusted(-outset_, -outset_, outset_, outset_));
            raise();
        }
        setVisible(shows);
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), radius_ + outset_, appearanceOf(control_.palette()));
    }

private:
    QWidget& control_;
    double radius_;
    int outset_;
};

// Makes the layer once the control has a parent to hold it.
class FocusRingAttacher final : public QObject {
public:
    FocusRingAttacher(QWidget& control, double radius, int outset)
        : QObject(&control), control_(control), radius_(radius), outset_(outset) {
        control.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_ && event->type() == QEvent::ParentChange && control_.parentWidget()) {
            control_.removeEventFilter(this);
            new FocusRingLayer(control_, radius_, outset_);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& control_;
    double radius_;
    int outset_;
};

} // namespace

bool FocusRing::showsOn(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusRing::redraw(QWidget& window) {
    if (QWidget* focus = window.focusWidget()) {
        focus->update();
    }
    // A ring drawn by a layer follows its control's focus, not the window.
    for (QWidget* layer : window.findChildren<QWidget*>(QStringLiteral("focusRing"))) {
        if (auto* ring = dynamic_cast<FocusRingLayer*>(layer)) {
            ring->follow();
        }
    }
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = width / 2;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, double radius, Appearance appearance) {
    paint(painter, rect, radius, colour.resolved(appearance));
}

void FocusRing::attach(QWidget& control, double radius, int outset) {
    if (control.parentWidget() != nullptr) {
        new FocusRingLayer(control, radius, outset);
    } else {
        new FocusRingAttacher(control, radius, outset);
    }
}

} // namespace pellacor::app
