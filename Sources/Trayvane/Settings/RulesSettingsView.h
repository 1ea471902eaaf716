#pragma once

#include "MenuBarCore/Support/Subscription.h"
#include "Trayvane/Settings/RulesModel.h"

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace pellacor::app {

class AppButton;
class IconStore;
class RuleAddSheet;
class RuleRowView;

// The settings' rules page: what automatic switching does, why the stored
// rules are not listed when the state document could not be read, which rule
// is in force, the rules in priority order (or a line saying there are none), and
// "ルールを追加…", which wants at least two profiles and says so while there
// are fewer. It draws the model and acts only through the model's callbacks;
// its rows are made afresh from each new list the shell writes. The add sheet
// is a window-modal dialog made for each opening. Main thread only.
class RulesSettingsView final : public QScrollArea {
    Q_OBJECT

public:
    RulesSettingsView(RulesModel& model, std::shared_ptr<IconStore> icons, QWidget* parent = nullptr);
    RulesSettingsView(const RulesSettingsView&) = delete;
    RulesSettingsView& operator=(const RulesSettingsView&) = delete;
    ~RulesSettingsView() override;

    // The add sheet on screen; nothing while it is closed.
    RuleAddSheet* addSheet() const;
    void openAddSheet();

private:
    // Which rule's control had the keyboard before the rows are made afresh,
    // and which kind of control ("rule:condition"): the new row's control of
    // that kind takes it again, so a change made by keyboard leaves the
    // keyboard where the person acted.
    struct KeptFocus {
        std::optional<core::Uuid> rule;
        QString control;
    };
    KeptFocus keptFocus() const;
    static void refocus(RuleRowView& row, const QString& control);
    void showModel();

    RulesModel& model_;
    std::shared_ptr<IconStore> icons_;
    core::Subscription changes_;
    QLabel* documentWarning_ = nullptr;
    QLabel* applying_ = nullptr;
    QLabel* empty_ = nullptr;
    QFrame* list_ = nullptr;
    QVBoxLayout* listStack_ = nullptr;
    AppButton* add_ = nullptr;
    QLabel* needsProfiles_ = nullptr;
    QPointer<RuleAddSheet> addSheet_;
};

} // namespace pellacor::app
