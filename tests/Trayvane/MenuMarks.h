#pragma once

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <cstdlib>

namespace pellacor::testing {

// What is drawn in the column a menu keeps before its entries' texts, on
// `action`'s row: how many pixels differ from the menu's own background there
// (none where the row carries no mark), and how tall the drawing stands at its
// leftmost column (a box's whole side, a check mark's tip only). The menu is
// opened for the picture and closed again.
struct MarkColumn {
    int ink = 0;
    int leftEdgeHeight = 0;
};

inline MarkColumn markColumn(QMenu& menu, QAction* action) {
    const bool wasOpen = menu.isVisible();
    if (!wasOpen) {
        menu.popup(QPoint(40, 40));
        QApplication::processEvents();
    }
    const QImage picture = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!wasOpen) {
        menu.close();
    }
    const double ratio = picture.devicePixelRatio();
    const QRect row = menu.actionGeometry(action);
    const QRect column(
        QPoint(static_cast<int>((row.left() + 2) * ratio), static_cast<int>((row.top() + 2) * ratio)),
        QPoint(static_cast<int>((row.left() + 24) * ratio) - 1,
               static_cast<int>((row.bottom() - 1) * ratio) - 1));
    const QRgb background =
        picture.pixel(static_cast<int>((row.left() + 1) * ratio), static_cast<int>(row.center().y() * ratio));
    const auto inked = [&](int x, int y) {
        const QRgb pixel = picture.pixel(x, y);
        return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
                   std::abs(qBlue(pixel) - qBlue(background)) >
               60;
    };
    MarkColumn result;
    for (int x = column.left(); x <= column.right(); ++x) {
        int height = 0;
        for (int y = column.top(); y <= column.bottom(); ++y) {
            height += inked(x, y) ? 1 : 0;
        }
        if (height > 0 && result.ink == 0) {
            result.leftEdgeHeight = static_cast<int>(height / ratio);
        }
        result.ink += height;
    }
    return result;
}

} // namespace pellacor::testing
