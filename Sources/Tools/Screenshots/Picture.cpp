#include "Tools/Screenshots/Picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace pellacor::screenshots {

bool save(const QImage& image, const QString& folder, const char* name) {
    const QString file = folder + "/" + name + ".png";
    if (!image.save(file)) {
        std::fprintf(stderr, "pellacor-screenshots: cannot write %s\n", file.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", file.toLocal8Bit().constData());
    return true;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QImage withSheet(QWidget& page, QWidget* sheet) {
    QImage content = page.grab().toImage();
    if (sheet == nullptr) {
        return content;
    }
    const QImage drop = sheet->grab().toImage();
    const QSizeF dropSize(drop.width() / drop.devicePixelRatio(), drop.height() / drop.devicePixelRatio());
    const QSize size(page.width(), std::max(page.height(), static_cast<int>(dropSize.height()) + 30));
    QImage image(size * content.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(content.devicePixelRatio());
    image.fill(page.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawImage(QPointF(0, 0), content);
    // Nothing is added around the sheet: the edge it draws is what a person
    // sees of where it ends, with or without a window manager.
    const QRectF frame(QPointF((size.width() - dropSize.width()) / 2, 0), dropSize);
    painter.drawImage(frame.topLeft(), drop);
    return image;
}

} // namespace pellacor::screenshots
