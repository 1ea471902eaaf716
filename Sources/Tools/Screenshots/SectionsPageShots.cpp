// The settings' sections page over eight applications, with a drag and a move menu.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Tools/Screenshots/Names.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/SectionRowView.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SectionsSettingsView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The settings' sections page over eight applications: every band filled, or
// the always-hidden band empty; a drag hovering over a row; a row's move menu
// open below its button.
struct SectionsPageState {
    enum class Extra { none, hover, menu, lastRowMenu };
    const char* name;
    bool emptyBand;
    Extra extra;
    bool dark;
};

// The sections page's applications: two shown, two hidden (the second not
// running), two always hidden unless the band is empty.
const AppNames sectionsPageApps{
    {"com.example.brambleclip", "Bramble Clip"},   {"com.example.cobaltide", "Cobaltide"},
    {"com.example.driftkey", "DriftKey"},          {"com.example.fernlight", "Fernlight"},
    {"com.example.lanternmeter", "Lantern Meter"}, {"com.example.orbitab", "Orbitab"},
};

core::Profile sectionsPageProfile(bool emptyBand) {
    const AppNames& apps = sectionsPageApps;
    const core::Section last = emptyBand ? core::Section::hidden : core::Section::alwaysHidden;
    std::map<core::AppKey, core::Section> sections{
        {core::AppKey(apps[0].first), core::Section::shown},
        {core::AppKey(apps[1].first), core::Section::shown},
        {core::AppKey(apps[2].first), core::Section::hidden},
        {core::AppKey(apps[3].first), core::Section::hidden},
        {core::AppKey(apps[4].first), last},
        {core::AppKey(apps[5].first), last},
    };
    std::vector<core::AppKey> order;
    for (const auto& app : apps) {
        order.emplace_back(app.first);
    }
    return core::Profile(core::Uuid::random(), "ふだん", sections, order, core::Section::hidden);
}

// Every application of the page runs but the fourth, beside the program and two of Apple's.
std::set<std::string> sectionsPageRunning(const std::string& self) {
    std::set<std::string> running{self, "com.apple.clock", "com.apple.battery"};
    for (std::size_t i = 0; i < sectionsPageApps.size(); ++i) {
        if (i != 3) {
            running.insert(sectionsPageApps[i].first);
        }
    }
    return running;
}

// The page's items as a read gives them: one each (two of the third), Apple's
// two and the program's own.
std::vector<core::ItemSnapshot> sectionsPageItems(const std::string& self) {
    const AppNames& apps = sectionsPageApps;
    std::vector<core::ItemSnapshot> items;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        // One not running, so without items: its row says so.
        if (i == 3) {
            continue;
        }
        const int count = i == 2 ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            items.emplace_back(apps[i].first, 500 + static_cast<int>(i * 2) + k, apps[i].first + ".status",
                               std::nullopt, std::nullopt, 0,
                               core::Rect(100.0 + 30.0 * static_cast<double>(i) + k, 0, 24, 24));
        }
    }
    for (const char* apple : {"com.apple.clock", "com.apple.battery"}) {
        items.emplace_back(apple, 900, std::string(apple) + ".status", std::nullopt, std::nullopt, 0,
                           core::Rect(800, 0, 24, 24));
    }
    items.emplace_back(self, 950, self + ".status", std::nullopt, std::nullopt, 0,
                       core::Rect(700, 0, 24, 24));
    return items;
}

// A drag of the third application's row hovering over the second's.
void hoverADrag(app::SectionsSettingsView& page, QMimeData& dragged) {
    app::SectionRowView* target = page.row(sectionsPageApps[1].first);
    if (target == nullptr) {
        return;
    }
    dragged.setText(QString::fromStdString(sectionsPageApps[2].first));
    QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
}

// The row's move menu opened and drawn into the picture, right-aligned under
// its button as it is at the window's right edge.
void drawMoveMenu(QImage& image, app::SectionsSettingsView& page, app::SectionRowView& row) {
    QMenu* menu = row.moveMenu();
    QPushButton* button = row.menuButton();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QApplication::processEvents();
    const QImage open = menu->grab().toImage();
    const double openWidth = open.width() / open.devicePixelRatio();
    const QPoint under = button->mapTo(&page, QPoint(button->width(), button->height()));
    const QPointF at(std::max(0.0, under.x() - openWidth), under.y());
    QPainter painter(&image);
    painter.drawImage(at, open);
    menu->close();
}

QImage renderSectionsPage(const SectionsPageState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    const std::string self = "app.trayvane.pellacor";
    app::SectionsModel model(sectionsPageProfile(shot.emptyBand), self);
    model.update(sectionsPageItems(self), sectionsPageRunning(self), std::nullopt);
    app::ProfilesModel profiles;
    profiles.setChoices({{core::Uuid::random(), "ふだん", true}, {core::Uuid::random(), "仕事", false}});
    std::map<std::string, std::string> names(sectionsPageApps.begin(), sectionsPageApps.end());
    app::SectionsSettingsView page(model, profiles, nullptr, [names](const std::string& id) {
        const auto found = names.find(id);
        return found == names.end() ? id : found->second;
    });
    page.resize(640, 400);
    page.show();
    page.resize(640, page.widget()->sizeHint().height());
    QApplication::processEvents();

    QMimeData dragged;
    if (shot.extra == SectionsPageState::Extra::hover) {
        hoverADrag(page, dragged);
    }
    QImage image = page.grab().toImage();
    // The first row of the hidden band cannot go up; its last one cannot go down.
    const bool lastRow = shot.extra == SectionsPageState::Extra::lastRowMenu;
    app::SectionRowView* menuRow = page.row(sectionsPageApps[lastRow ? 3 : 2].first);
    if ((shot.extra == SectionsPageState::Extra::menu || lastRow) && menuRow && menuRow->menuButton()) {
        drawMoveMenu(image, page, *menuRow);
    }
    return image;
}

} // namespace

int saveSectionsPages(const QString& folder) {
    using Extra = SectionsPageState::Extra;
    const std::vector<SectionsPageState> sectionsPages{
        {"sections-page-light", false, Extra::none, false},
        {"sections-page-dark", false, Extra::none, true},
        {"sections-page-empty-band-light", true, Extra::none, false},
        {"sections-page-empty-band-dark", true, Extra::none, true},
        {"sections-page-drag-over-row-light", false, Extra::hover, false},
        {"sections-page-drag-over-row-dark", false, Extra::hover, true},
        {"sections-page-move-menu-light", false, Extra::menu, false},
        {"sections-page-move-menu-dark", false, Extra::menu, true},
        {"sections-page-move-menu-last-row-light", false, Extra::lastRowMenu, false},
        {"sections-page-move-menu-last-row-dark", false, Extra::lastRowMenu, true},
    };
    return saveEach(sectionsPages, folder, renderSectionsPage);
}

} // namespace pellacor::screenshots
