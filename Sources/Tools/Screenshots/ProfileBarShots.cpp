// The settings' profile bar, alone, with its sheets and with its menu open.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Settings/ProfileBar.h"
#include "Trayvane/Settings/ProfileDeleteSheet.h"
#include "Trayvane/Settings/ProfileNameSheet.h"
#include "Trayvane/Settings/ProfilesModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The settings' profile bar over three profiles as the layout page holds it,
// alone, with the name sheet showing a problem, or with the delete sheet; a
// sheet hangs from the top of the page, centred, as it does from the window.
struct ProfileBarState {
    enum class Sheet { none, name, remove };
    const char* name;
    Sheet sheet;
    bool dark;
};

// The bar at the top of a page 640 wide, as the layout page holds it, shown.
app::ProfileBar* profileBarOn(QWidget& page, app::ProfilesModel& model) {
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* bar = new app::ProfileBar(model, &page);
    layout->addWidget(bar);
    layout->addStretch(1);
    page.setFixedWidth(640);
    page.show();
    page.adjustSize();
    return bar;
}

QImage renderProfileBar(const ProfileBarState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    app::ProfilesModel model;
    model.setChoices({{core::Uuid::random(), "ふだん", true},
                      {core::Uuid::random(), "仕事", false},
                      {core::Uuid::random(), "旅行", false}});
    model.connect({.suggestName = [](const std::string& base) { return base + " 2"; }});
    QWidget page;
    app::ProfileBar* bar = profileBarOn(page, model);

    QWidget* sheet = nullptr;
    if (shot.sheet == ProfileBarState::Sheet::name) {
        bar->add();
        bar->nameSheet()->findChild<QLineEdit*>("profile:name")->setText(QStringLiteral("仕事"));
        bar->nameSheet()->commit();
        sheet = bar->nameSheet();
    } else if (shot.sheet == ProfileBarState::Sheet::remove) {
        bar->remove();
        sheet = bar->deleteSheet();
    }
    return withSheet(page, sheet);
}

// The profile bar with "A&B 旅行" active, alone or with the picker's menu open
// under it: the name reads as typed in both.
QImage renderProfileBarAmpersand(bool dark, bool menuOpen) {
    demo::DesktopAppearance::apply(dark);
    app::ProfilesModel model;
    model.setChoices({{core::Uuid::random(), "ふだん", false},
                      {core::Uuid::random(), "A&B 旅行", true},
                      {core::Uuid::random(), "R&D", false}});
    QWidget page;
    app::ProfileBar* bar = profileBarOn(page, model);
    if (!menuOpen) {
        return page.grab().toImage();
    }
    auto* picker = bar->findChild<QPushButton*>("profile:picker");
    QMenu& menu = bar->profileMenu();
    menu.popup(picker->mapToGlobal(QPoint(0, picker->height())));
    QApplication::processEvents();
    const QImage open = menu.grab().toImage();
    const QSizeF openSize(open.width() / open.devicePixelRatio(), open.height() / open.devicePixelRatio());
    const QPoint under = picker->mapTo(&page, QPoint(0, picker->height()));
    const QImage content = page.grab().toImage();
    const QSize size(page.width(),
                     std::max(page.height(), under.y() + static_cast<int>(openSize.height()) + 10));
    QImage image(size * content.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(content.devicePixelRatio());
    image.fill(page.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawImage(QPointF(0, 0), content);
    painter.drawImage(QPointF(under), open);
    menu.close();
    return image;
}

} // namespace

int saveProfileBars(const QString& folder) {
    using Sheet = ProfileBarState::Sheet;
    const std::vector<ProfileBarState> profileBars{
        {"profile-bar-light", Sheet::none, false},
        {"profile-bar-dark", Sheet::none, true},
        {"profile-name-sheet-problem-light", Sheet::name, false},
        {"profile-name-sheet-problem-dark", Sheet::name, true},
        {"profile-delete-sheet-light", Sheet::remove, false},
        {"profile-delete-sheet-dark", Sheet::remove, true},
    };
    int failures = saveEach(profileBars, folder, renderProfileBar);
    for (const bool dark : {false, true}) {
        const std::string look = dark ? "-dark" : "-light";
        failures +=
            save(renderProfileBarAmpersand(dark, false), folder, ("profile-bar-ampersand" + look).c_str())
                ? 0
                : 1;
        failures +=
            save(renderProfileBarAmpersand(dark, true), folder, ("profile-bar-ampersand-menu" + look).c_str())
                ? 0
                : 1;
    }
    return failures;
}

} // namespace pellacor::screenshots
