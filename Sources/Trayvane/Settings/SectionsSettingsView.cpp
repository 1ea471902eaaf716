#include "Trayvane/Settings/SectionsSettingsView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Settings/NewItemPlacement.h"
#include "Trayvane/Settings/ProfileBar.h"
#include "Trayvane/Settings/SectionBand.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsDivider.h"
#include "Trayvane/Settings/SettingsNote.h"
#include "Trayvane/Settings/SettingsPageArea.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace pellacor::app {

using core::localized;

SectionsSettingsView::SectionsSettingsView(SectionsModel& model, ProfilesModel& profiles,
                                           std::shared_ptr<IconStore> icons, SectionRowView::NameLookup name,
                                           QWidget* parent)
    : QScrollArea(parent), model_(model), icons_(std::move(icons)), name_(std::move(name)) {
    QVBoxLayout* stack = settingsPageColumn(*this, QStringLiteral("sections"));
    QWidget* page = stack->parentWidget();

    profileBar_ = new ProfileBar(profiles, page);
    stack->addWidget(profileBar_);
    stack->addWidget(settingsDivider(page));

    auto* intro = new QVBoxLayout;
    intro->setSpacing(6);
    auto* heading = new QLabel(qtText(localized("置き場所")), page);
    appHeading(*heading);
    auto* explanation = new QLabel(
        qtText(localized("行の右の「移す」を押すと、置き場所を変えたり、1つ上・1つ下へ動かしたりできます。"
                         "上の行ほど、メニューバーでは左に並びます。行をドラッグしても動かせます。"
                         "動かすと、すぐにメニューバーにも効きます。")),
        page);
    explanation->setWordWrap(true);
    appSecondary(*explanation);
    folderNote_ = settingsNote(page);
    folderNote_->setObjectName("sections:layoutFolderNote");
    saveWarning_ = settingsNote(page);
    intro->addWidget(heading);
    intro->addWidget(explanation);
    intro->addWidget(folderNote_);
    intro->addWidget(saveWarning_);
    stack->addLayout(intro);

    hold_ = std::make_shared<RowOrderHold>([this] { showRows(); });
    list_ = new QWidget(page);
    list_->setObjectName("sections:list");
    auto* bands = new QVBoxLayout(list_);
    bands->setSpacing(stack->spacing());
    bands->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < core::allSections.size(); ++i) {
        bands_[i] = new SectionBand(core::allSections[i], model_, hold_, list_);
        bands->addWidget(bands_[i]);
    }
    stack->addWidget(list_);
    list_->installEventFilter(this);
    newItem_ = new NewItemPlacement(model_, page);
    stack->addWidget(newItem_);
    stack->addStretch(1);
    setWidget(page);

    changes_ = model_.observers.observe([this](SectionsModel::Property property) {
        if (property == SectionsModel::Property::rows) {
            hold_->rowsChanged();
            if (hold_->isWaiting()) {
                restateRows();
            }
        } else if (property == SectionsModel::Property::menuBarState) {
            for (SectionBand* band : bands_) {
                band->showWhyEmpty();
            }
        } else if (property != SectionsModel::Property::profile) {
            showNotes();
        }
    });
    showNotes();
    showRows();
}

SectionsSettingsView::~SectionsSettingsView() {
    // The rows and the list go after the page's own parts: nothing they do
    // on the way may reach back into it.
    list_->removeEventFilter(this);
    hold_->stop();
}

bool SectionsSettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_) {
        switch (event->type()) {
        case QEvent::Enter:
            hold_->setPointerOver(true);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            hold_->setPointerOver(false);
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

SectionBand& SectionsSettingsView::band(core::Section section) const {
    for (SectionBand* band : bands_) {
        if (band->section() == section) {
            return *band;
        }
    }
    return *bands_[0];
}

SectionRowView* SectionsSettingsView::row(const std::string& bundleID) const {
    const auto found = rows_.find(bundleID);
    return found == rows_.end() ? nullptr : found->second;
}

void SectionsSettingsView::showNotes() {
    showSettingsNote(*folderNote_, model_.layoutFolderNote());
    // The warning says what is not saved; the document's place follows on a line of its own.
    const auto& warning = model_.saveWarning();
    const auto& place = model_.documentPlace();
    QStringList lines;
    for (const auto* line : {&warning, &place}) {
        if (*line) {
            lines.push_back(qtText(**line));
        }
    }
    saveWarning_->setText(lines.join(QLatin1Char('\n')));
    saveWarning_->setVisible(!lines.isEmpty());
}

void SectionsSettingsView::restateRows() {
    for (const core::SectionRow& row : model_.rows()) {
        const auto found = rows_.find(row.id());
        if (found == rows_.end()) {
            continue;
        }
        SectionRowView& view = *found->second;
        // A row bound for another band waits with the places.
        if (view.row().section == row.section && view.row() != row) {
            view.setRow(row);
        }
    }
}

void SectionsSettingsView::showRows() {
    std::map<std::string, SectionRowView*> kept;
    for (SectionBand* band : bands_) {
        std::vector<SectionRowView*> shown;
        int appleCount = 0;
        for (const core::SectionRow& row : model_.rows(band->section())) {
            if (row.kind == core::SectionRow::Kind::apple) {
                ++appleCount;
                continue;
            }
            SectionRowView* view = nullptr;
            if (const auto found = rows_.find(row.id()); found != rows_.end()) {
                view = found->second;
                view->setRow(row);
                rows_.erase(found);
            } else {
                view = new SectionRowView(row, model_, icons_, name_, hold_, &band->box());
            }
            kept.emplace(row.id(), view);
            shown.push_back(view);
        }
        band->arrange(shown, appleCount);
    }
    // What is left has no row any more. Later, not now: one of them may be
    // the widget an event that led here is still being delivered to.
    for (const auto& [id, view] : rows_) {
        view->hide();
        view->deleteLater();
    }
    rows_ = std::move(kept);
    // A name cut short keeps what tells it from the page's other names.
    std::vector<SectionRowView*> all;
    for (const auto& [id, view] : rows_) {
        all.push_back(view);
    }
    SectionRowView::tellApart(all);
    // A row moved to another place or band keeps its place in Tab's order otherwise.
    followReadingOrder(*widget());
}

} // namespace pellacor::app
