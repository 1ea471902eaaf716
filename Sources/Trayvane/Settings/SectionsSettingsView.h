#pragma once

#include "MenuBarCore/Model/Section.h"
#include "MenuBarCore/Support/Subscription.h"
#include "Trayvane/Settings/RowOrderHold.h"
#include "Trayvane/Settings/SectionRowView.h"

#include <QScrollArea>
#include <array>
#include <map>
#include <memory>
#include <string>

class QLabel;

namespace pellacor::app {

class IconStore;
class NewItemPlacement;
class ProfileBar;
class ProfilesModel;
class SectionBand;
class SectionsModel;

// The layout page of the settings: the profile bar, what the page is for, the
// notes on the layout folder and on saving when there are any, one band per
// section with its applications, and where new applications go. It draws the
// sections model and calls it; a drag, a drop and the rows' menus change the
// model's profile, which hands the change to the shell, and the page follows
// the model's new rows. A row is made once per application and moved from
// band to band, so a drop never destroys the row being dragged or dropped
// on. Rows keep their places while the pointer is over the bands, while a
// row's menu is open and while a drag is under way; the model's new rows are
// shown when that ends, the person's own edits at once. What a row says (its
// note, its name's mark, its icon's state) follows the model meanwhile, in
// the row's place: a person watching the page sees the bar change under it.
// Main thread only.
class SectionsSettingsView final : public QScrollArea {
    Q_OBJECT

public:
    SectionsSettingsView(SectionsModel& model, ProfilesModel& profiles, std::shared_ptr<IconStore> icons,
                         SectionRowView::NameLookup name, QWidget* parent = nullptr);
    ~SectionsSettingsView() override;

    SectionBand& band(core::Section section) const;
    // The row of an application on the page; nothing for Apple's, which are only counted.
    SectionRowView* row(const std::string& bundleID) const;
    NewItemPlacement& newItemPlacement() const { return *newItem_; }
    // "sections:layoutFolderNote", shown only while the model has a note.
    QLabel& layoutFolderNote() const { return *folderNote_; }
    // The warning that edits are not being saved, shown only while there is one.
    QLabel& saveWarning() const { return *saveWarning_; }
    // The three bands, one under the other: the list the pointer holds still.
    QWidget& list() const { return *list_; }
    const RowOrderHold& hold() const { return *hold_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands every band its rows in the model's order; rows of applications
    // that are gone go with them.
    void showRows();
    // While the places wait: each row on the page that stays in its band
    // shows its new state where it is.
    void restateRows();
    void showNotes();

    SectionsModel& model_;
    std::shared_ptr<IconStore> icons_;
    SectionRowView::NameLookup name_;
    core::Subscription changes_;
    ProfileBar* profileBar_ = nullptr;
    QLabel* folderNote_ = nullptr;
    QLabel* saveWarning_ = nullptr;
    QWidget* list_ = nullptr;
    std::array<SectionBand*, 3> bands_{};
    // Shared with the rows, which tell it of their menus and drags and run
    // the person's edits inside it; it may outlive the page by a moment.
    std::shared_ptr<RowOrderHold> hold_;
    NewItemPlacement* newItem_ = nullptr;
    std::map<std::string, SectionRowView*> rows_;
};

} // namespace pellacor::app
