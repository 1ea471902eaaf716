#pragma once

#include "DemoDesktop/DesktopView.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Trayvane/StatusItem/StatusItemMenu.h"

#include <QImage>
#include <QPointF>

class QMenu;

namespace pellacor::screenshots {

// A status item's menu drawn where the program would open it, below the
// item, instead of run; and the right-hand part of the desktop where the
// program's items stand, with that menu in it.
struct MenuShot {
    QImage image;
    QPointF at;

    app::StatusItemMenu::Runner runner(const demo::DesktopView& view,
                                       const platform::SimulatedPlatform& platform);

    // Also the profiles' submenu, open beside its entry, as hovering opens it.
    bool withProfiles = false;

    static QImage besideItsProfiles(QMenu& menu, const QImage& drawn);

    QImage rightHandPart(demo::DesktopView& view, int height, int width = 720) const;
};

} // namespace pellacor::screenshots
