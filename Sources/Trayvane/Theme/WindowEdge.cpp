/*
 * Draws a one-pixel line along a window's border and a black shade fading inwards from it, using a
 * child widget that covers the whole window and ignores input. `of` creates the edge once per
 * window and returns the same one on later calls. An event filter on the parent keeps the edge the
 * window's size and raises it above children added later. Each paint reads the appearance from the
 * palette again, so the opacity and line colour follow it.
 */
#include "Trayvane/Theme/WindowEdge.h"

#include "Trayvane/Theme/Appearance.h"

#include <QChildEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace pellacor::app {

WindowEdge& WindowEdge::of(QWidget& window) {
    // Only direct children are searched, which is where the constructor puts the edge, so a second
    // call returns it rather than adding another.
    if (auto* made = window.findChild<WindowEdge*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *made;
    }
    // The window owns it as its Qt parent, so the returned reference lasts as long as the window.
    return *new WindowEdge(window);
}

WindowEdge::WindowEdge(QWidget& window) : QWidget(&window) {
    setObjectName(QStringLiteral("windowEdge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The filter follows later resizes only; the starting geometry is set here.
    setGeometry(window.rect());
    window.installEventFilter(this);
    // Puts it above the children that already exist; later ones are handled by the filter.
    raise();
}

bool WindowEdge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            // The parent's rect always starts at 0,0, so the edge covers it exactly.
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this) {
            // Content made after the edge would otherwise lie over it.
            raise();
        }
    }
    // Never consumes an event; the window still gets its own resizes and children.
    return QWidget::eventFilter(watched, event);
}

void WindowEdge::paintEvent(QPaintEvent* /*event*/) {
    const Appearance appearance = appearanceOf(palette());
    const double opacity = appearance == Appearance::dark ? shadeOpacityDark : shadeOpacityLight;
    QPainter painter(this);
    const QRectF whole(rect());
    // The shade: one band along each side, from the line inwards, the
    // corners drawn twice where two bands meet, as a shadow's corner is darker.
    const auto band = [&](const QRectF& area, const QPointF& from, const QPointF& to) {
        QLinearGradient fade(from, to);
        fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
        fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        painter.fillRect(area, fade);
    };
    const double w = shadeWidth;
    band(QRectF(whole.left(), whole.top(), whole.width(), w), whole.topLeft(),
         whole.topLeft() + QPointF(0, w));
    band(QRectF(whole.left(), whole.bottom() - w, whole.width(), w), whole.bottomLeft(),
         whole.bottomLeft() - QPointF(0, w));
    band(QRectF(whole.left(), whole.top(), w, whole.height()), whole.topLeft(),
         whole.topLeft() + QPointF(w, 0));
    band(QRectF(whole.right() - w, whole.top(), w, whole.height()), whole.topRight(),
         whole.topRight() - QPointF(w, 0));
    // The line, inside the window's outermost pixels.
    painter.setPen(QPen(line.resolved(appearance), 1));
    painter.setBrush(Qt::NoBrush);
    // Half-pixel inset puts the 1-pixel pen on pixel centres: 200x100 becomes 0.5..199.5 by
    // 0.5..99.5, covering exactly the outermost rows and columns.
    painter.drawRect(whole.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace pellacor::app
