// Windows that stand over others without a window manager: a sheet over its
// settings window and two notices shown one after the other, each drawn where
// it stands on the screen, with nothing added: what shows where one ends is
// the edge it draws itself.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Support/FeedbackReport.h"
#include "MenuBarCore/Support/UpdateCheck.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/SettingsWindowScene.h"
#include "Trayvane/Support/FeedbackAction.h"
#include "Trayvane/Support/UpdateCheckAction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The windows as they stand on the screen, later ones over earlier ones, on
// the desktop's ground around them.
QImage asPlaced(const std::vector<QWidget*>& windows, const QColor& ground) {
    QRect all;
    for (const QWidget* window : windows) {
        all |= window->geometry();
    }
    all.adjust(-24, -24, 24, 24);
    const double scale = windows.front()->devicePixelRatioF();
    QImage image(all.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    QPainter painter(&image);
    for (QWidget* window : windows) {
        painter.drawImage(window->geometry().topLeft() - all.topLeft(), window->grab().toImage());
    }
    return image;
}

QColor desktopGround(bool dark) {
    return dark ? QColor(0x1C, 0x1B, 0x2E) : QColor(0x8F, 0x9B, 0xC4);
}

} // namespace

// The add-rule sheet over the rules page, where Qt puts it on a desktop
// without a window manager, light and dark: sheet-edge-light, -dark.
int saveSheetEdges(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        SettingsWindowScene scene;
        scene.show(app::SettingsPage::rules);
        QWidget& window = *scene.controller->window();
        window.findChild<QAbstractButton*>("rules:add")->click();
        QWidget* sheet = QApplication::activeModalWidget();
        if (sheet == nullptr || !waitFor([sheet] { return sheet->isVisible(); }, std::chrono::seconds(5))) {
            std::fprintf(stderr, "pellacor-screenshots: the add sheet did not open\n");
            ++failures;
            continue;
        }
        for (int turn = 0; turn < 5; ++turn) {
            QApplication::processEvents();
        }
        failures += save(asPlaced({&window, sheet}, desktopGround(dark)), folder,
                         dark ? "sheet-edge-dark" : "sheet-edge-light")
                        ? 0
                        : 1;
        sheet->close();
    }
    return failures;
}

// The feedback notice, then the update check's, shown while the first is
// still up, light and dark: notices-stacked-light, -dark.
int saveStackedNotices(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        const auto feedback = app::FeedbackAction::create(
            {}, [](const std::string&) { return true; }, [](const std::string&) {});
        core::FeedbackReport::Environment facts;
        facts.appVersion = "1.4.2";
        feedback->show(facts);
        const auto updates = app::UpdateCheckAction::create({});
        updates->prepare(core::UpdateCheck::Status::upToDate("1.4.2"));
        updates->window().show();
        QApplication::processEvents();
        failures +=
            save(asPlaced({feedback->window().window(), updates->window().window()}, desktopGround(dark)),
                 folder, dark ? "notices-stacked-dark" : "notices-stacked-light")
                ? 0
                : 1;
        updates->window().close();
        feedback->window().close();
    }
    return failures;
}

} // namespace pellacor::screenshots
