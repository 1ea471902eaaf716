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

QImage withSheet(QWidget& page, QWidget* sheet, bool dark) {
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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QPointF(0, 0), content);
    // The page behind a sheet is dimmed a little, as behind any modal sheet.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), QColor(0, 0, 0, dark ? 90 : 40));
    const QRectF frame(QPointF((size.width() - dropSize.width()) / 2, 0), dropSize);
    for (int i = 1; i <= 6; ++i) {
        painter.setPen(QColor(0, 0, 0, 40 - 6 * i));
        painter.drawRoundedRect(frame.adjusted(-i, -i, i, i), 6 + i, 6 + i);
    }
    painter.drawImage(frame.topLeft(), drop);
    return image;
}

} // namespace pellacor::screenshots
