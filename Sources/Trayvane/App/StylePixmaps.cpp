#include "Trayvane/App/StylePixmaps.h"

#include <QPixmapCache>

namespace pellacor::app {

void StylePixmaps::keepNone() {
    // With no room, every insertion fails and leaves no key behind.
    QPixmapCache::setCacheLimit(0);
}

} // namespace pellacor::app
