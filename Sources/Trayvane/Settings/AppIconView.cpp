/*
 * Shows one application's icon in a fixed square widget that ignores the mouse. The constructor
 * takes the image from the icon store, draws it directly for the program's own identifier, or
 * subscribes to the store and fills it in once when it arrives. paintEvent and picture both go
 * through draw, which applies the dimming and a grey copy that is made once and cached. setGrey
 * and setDimmed repaint only when the value actually changes.
 */
#include "Trayvane/Settings/AppIconView.h"

#include "MenuBarCore/Support/AppIdentity.h"
#include "Trayvane/Common/IconStore.h"
#include "Trayvane/Panels/PanelPainting.h"
#include "Trayvane/Theme/AppIcon.h"

#include <QPainter>

namespace pellacor::app {

namespace {

// Converting to ARGB32 first lets each scan line be read as QRgb words. Alpha is kept and only the
// colour is replaced by qGray's weighted mean. For example, opaque red (255, 0, 0) becomes (255·11
// + 0 + 0) / 32 = 87 in each channel.
QImage greys(const QImage& image) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return result;
}

} // namespace

AppIconView::AppIconView(std::shared_ptr<IconStore> icons, std::string bundleID, QWidget* parent)
    : QWidget(parent), icons_(std::move(icons)), bundleID_(std::move(bundleID)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The program's own icon is drawn by its own code, not read from an
    // application bundle: it is there at once, with or without a store.
    if (bundleID_ == core::bundleIdentifier) {
        image_ = AppIcon::pixmap(side, 2).toImage();
        return;
    }
    if (!icons_) {
        return;
    }
    image_ = icons_->image(bundleID_);
    if (!image_) {
        // The store renders it now; it says so once, when the icon is stored.
        arrivals_ = icons_->observe([this](const std::string& arrived) {
            // Reports for other identifiers are ignored, and so is any later report once an image
            // is held.
            if (arrived != bundleID_ || image_) {
                return;
            }
            image_ = icons_->image(bundleID_);
            // The cached grey copy is dropped so that it is rebuilt from the image that just
            // arrived.
            greyImage_.reset();
            update();
        });
    }
}

void AppIconView::setGrey(bool grey) {
    if (grey_ != grey) {
        grey_ = grey;
        update();
    }
}

void AppIconView::setDimmed(bool dimmed) {
    if (dimmed_ != dimmed) {
        dimmed_ = dimmed;
        update();
    }
}

QPixmap AppIconView::picture(double pixelRatio) const {
    // With pixelRatio 2 this is a 56 × 56 pixel pixmap. Because of the device pixel ratio, draw
    // still paints in 28-point coordinates. The fill is needed because a new pixmap's pixels are
    // not cleared.
    QPixmap result(static_cast<int>(side * pixelRatio), static_cast<int>(side * pixelRatio));
    result.setDevicePixelRatio(pixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(painter);
    return result;
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter);
}

void AppIconView::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(dimmed_ ? 0.5 : 1);
    // draw is const, so the mutable cache is filled here on the first grey paint that has an
    // image.
    if (image_ && grey_ && !greyImage_) {
        greyImage_ = greys(*image_);
    }
    // Until an image exists, an empty optional is passed in both colour modes.
    PanelPainting::icon(painter, QRectF(0, 0, side, side), grey_ ? greyImage_ : image_);
}

} // namespace pellacor::app
