// The permission guide as it comes up over the desktop.
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopView.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"

#include <QPainter>
#include <optional>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The permission guide as it comes up over the desktop: placed under the
// pointer, waiting for the permission or with it granted.
struct GuideState {
    const char* name;
    std::optional<bool> trusted;
    bool dark;
};

QImage renderGuide(const GuideState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);
    view.setDarkAppearance(shot.dark);
    // The pointer rests on the bar's right half, as after a click on the control item.
    const auto screen = platform->desktop()->mainScreen().frame.standardized();
    platform->input()->moveMouse({screen.maxX() - 300, screen.maxY() - 10});
    app::PermissionGuideWindowController guide(
        platform->screens(), platform->input(),
        [&view](const core::Point& topDown) { return view.viewPoint(topDown).toPoint(); });
    guide.model().setTrusted(shot.trusted);
    guide.show();
    app::PermissionGuideView& window = *guide.window();
    const QImage content = window.grab().toImage();
    const QPoint at = window.pos();
    window.hide();
    view.refresh();
    view.resize(view.sizeHint());
    QImage image = view.grab().toImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(at, QSizeF(content.width() / content.devicePixelRatio(),
                                  content.height() / content.devicePixelRatio()));
    for (int i = 1; i <= 6; ++i) {
        painter.setPen(QColor(0, 0, 0, 40 - 6 * i));
        painter.drawRoundedRect(frame.adjusted(-i, -i, i, i), 6 + i, 6 + i);
    }
    painter.drawImage(frame.topLeft(), content);
    return image;
}

} // namespace

int saveGuides(const QString& folder) {
    const std::vector<GuideState> guides{
        {"permission-guide-waiting-light", std::nullopt, false},
        {"permission-guide-granted-light", true, false},
        {"permission-guide-waiting-dark", false, true},
        {"permission-guide-granted-dark", true, true},
    };
    return saveEach(guides, folder, renderGuide);
}

} // namespace pellacor::screenshots
