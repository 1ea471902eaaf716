#pragma once

#include "MenuBarCore/Support/Subscription.h"
#include "Trayvane/Settings/ProfileBarEditor.h"
#include "Trayvane/Settings/ProfilesModel.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace pellacor::app {

class AppButton;
class MenuButton;
class ProfileDeleteSheet;
class ProfileNameSheet;

// The block at the top of the layout page through which the user switches,
// adds, renames and deletes profiles: a heading, an explanation, the menu of
// profiles with the buttons "追加…", "名前を変える…" and "削除…", and a note while
// only one profile is left. It draws the model and acts only through the
// model's callbacks, so its checks and buttons follow the list the shell
// writes, not the click. Renaming and deleting apply to the active profile.
// Each sheet is a window-modal dialog made afresh for each opening (no nested
// event loop); the bar's own state is which one is open. The buttons stand
// beside the menu while the active profile's name shows whole there, and go
// onto a line of their own below it when they would cut the name short.
// Main thread only.
class ProfileBar final : public QWidget {
    Q_OBJECT

public:
    using Editor = ProfileBarEditor;

    explicit ProfileBar(ProfilesModel& model, QWidget* parent = nullptr);
    ProfileBar(const ProfileBar&) = delete;
    ProfileBar& operator=(const ProfileBar&) = delete;
    ~ProfileBar() override;

    // The opening of the name sheet on screen; nothing while it is closed.
    const std::optional<Editor>& editor() const { return editor_; }
    // The profile the delete sheet on screen asks about.
    const std::optional<ProfileChoice>& deleting() const { return deleting_; }
    ProfileNameSheet* nameSheet() const;
    ProfileDeleteSheet* deleteSheet() const;
    QMenu& profileMenu() const { return *menu_; }

    // What the three buttons do.
    void add();
    void rename();
    void remove();

    // Whether the buttons stand beside the menu (else on the line below).
    bool buttonsBeside() const { return buttonsBeside_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the buttons beside the menu when the menu, showing its whole
    // name, and they fit on one line at the bar's width; below it otherwise.
    void arrange();
    void showChoices();
    void openNameSheet(Editor editor);
    void choose(const core::Uuid& id);

    ProfilesModel& model_;
    core::Subscription changes_;
    std::optional<Editor> editor_;
    std::optional<ProfileChoice> deleting_;
    QPointer<ProfileNameSheet> nameSheet_;
    QPointer<ProfileDeleteSheet> deleteSheet_;
    MenuButton* picker_ = nullptr;
    QMenu* menu_ = nullptr;
    AppButton* rename_ = nullptr;
    AppButton* delete_ = nullptr;
    QLabel* note_ = nullptr;
    // The menu's line, and the one below it.
    QHBoxLayout* pickerLine_ = nullptr;
    QHBoxLayout* buttonLine_ = nullptr;
    std::vector<QPushButton*> buttons_;
    bool buttonsBeside_ = true;
};

} // namespace pellacor::app
