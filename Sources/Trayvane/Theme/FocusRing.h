#pragma once

#include "Trayvane/Theme/Appearance.h"
#include "Trayvane/Theme/ThemeColor.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace pellacor::app {

// The mark of the control the keyboard is on: a ring of the program's accent
// colour, thick enough to be told at a glance from a control's own outline in
// either appearance. It shows while a control has the focus and the focus was
// last moved with the keyboard (Tab, Shift-Tab, a shortcut) in its window, as
// the system shows it; a click that gives a control the focus shows none.
struct FocusRing {
    static constexpr ThemeColor colour = ThemeColor::dynamic(0x0A4AA6, 0x8CC4FF);
    static constexpr double width = 2;

    // Whether `control` shows the ring now.
    static bool showsOn(const QWidget& control);
    // Draws the ring of `window`'s control with the keyboard anew, shown or
    // not, after the window's way of showing it changed (the keyboard moved
    // there by keys, or by a click) without the keyboard moving.
    static void redraw(QWidget& window);
    // Strokes the ring along a rounded rectangle, inside it.
    static void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);
    static void paint(QPainter& painter, const QRectF& rect, double radius, Appearance appearance);
    // A ring drawn over the control, `outset` beyond its edges, by a layer
    // beside it in its parent while the ring shows: for a control whose
    // painting is not the theme's (one drawn by a style sheet), or whose ring
    // stands outside it so that it keeps its place in line with the text
    // around it. `radius` is the control's corner radius. The layer goes with
    // the parent; a control without a parent yet gets it once it has one.
    static void attach(QWidget& control, double radius, int outset = 0);
};

} // namespace pellacor::app
