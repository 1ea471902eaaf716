#pragma once

#include <QImage>
#include <QRectF>
#include <optional>

class QPainter;
class QWidget;

namespace pellacor::app {

// What the panels draw alike, in the current appearance's colours.
struct PanelPainting {
    // The corner radius of an icon's placeholder.
    static constexpr double placeholderRadius = 6;

    // A panel's card over the whole of `view`: a rounded rectangle filled
    // with the window background, with a one-point border in the separator
    // colour inside its edge. In a window whose clear pixels would not show
    // what lies behind it (an opaque window) the corners are square, in the
    // card's own colours.
    static void card(QPainter& painter, const QWidget& view, double cornerRadius);
    // An application's icon in `frame`, or while it has not arrived a rounded
    // placeholder in the quaternary label colour.
    static void icon(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image);
};

} // namespace pellacor::app
