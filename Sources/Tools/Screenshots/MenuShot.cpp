#include "Tools/Screenshots/MenuShot.h"

#include "MenuBarCore/Geometry/Geometry.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace pellacor::screenshots {

app::StatusItemMenu::Runner MenuShot::runner(const demo::DesktopView& view,
                                             const platform::SimulatedPlatform& platform) {
    return [this, &view, &platform](QMenu& menu, const core::Rect& frame) {
        const auto first = platform.desktop()->screens().front().frame.standardized();
        const auto topDown = core::convertScreenSpace(frame, first);
        at = view.viewPoint({topDown.minX(), topDown.maxY()});
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
        image = menu.grab().toImage();
        if (withProfiles) {
            image = besideItsProfiles(menu, image);
        }
    };
}

QImage MenuShot::besideItsProfiles(QMenu& menu, const QImage& drawn) {
    QAction* parent = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            parent = action;
        }
    }
    if (parent == nullptr) {
        return drawn;
    }
    QMenu& profiles = *parent->menu();
    profiles.ensurePolished();
    profiles.resize(profiles.sizeHint());
    const QImage opened = profiles.grab().toImage();
    const QPoint at(menu.width() - 4, menu.actionGeometry(parent).top());
    const QSize size(at.x() + profiles.width(), std::max(menu.height(), at.y() + profiles.height()));
    QImage both(size * drawn.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    both.setDevicePixelRatio(drawn.devicePixelRatio());
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawImage(QPointF(0, 0), drawn);
    painter.drawImage(QPointF(at), opened);
    return both;
}

QImage MenuShot::rightHandPart(demo::DesktopView& view, int height, int width) const {
    view.refresh();
    view.resize(view.sizeHint());
    QImage desktop = view.grab().toImage();
    if (!image.isNull()) {
        QPainter painter(&desktop);
        // Kept on the screen as the desktop keeps a shown menu.
        const QSize size = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
        const QRect kept =
            demo::DesktopView::keptOnScreen(QRect(at.toPoint(), size), QRect(QPoint(0, 0), view.size()));
        painter.drawImage(kept.topLeft(), image);
    }
    return desktop.copy(desktop.width() - width, 0, width, height);
}

} // namespace pellacor::screenshots
