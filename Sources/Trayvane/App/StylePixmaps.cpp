#include "Trayvane/App/StylePixmaps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmapCache>

namespace pellacor::app {

StylePixmaps::StylePixmaps(QCoreApplication& application) : application_(application) {
    QPixmapCache::setCacheLimit(limitKiB);
    application_.installEventFilter(this);
}

bool StylePixmaps::eventFilter(QObject* watched, QEvent* event) {
    // Every widget hears of the new palette too; the application hears it once.
    if (watched == &application_ && event->type() == QEvent::ApplicationPaletteChange) {
        QPixmapCache::clear();
    }
    return false;
}

} // namespace pellacor::app
