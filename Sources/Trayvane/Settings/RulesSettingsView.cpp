#include "Trayvane/Settings/RulesSettingsView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RuleRowView.h"
#include "Trayvane/Settings/SettingsBox.h"
#include "Trayvane/Settings/SettingsDivider.h"
#include "Trayvane/Settings/SettingsNote.h"
#include "Trayvane/Settings/SettingsPageArea.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FittingLabel.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellacor::app {

using core::localized;

namespace {

QLabel* wrapping(std::string_view key, QWidget* parent) {
    auto* label = new QLabel(qtText(localized(key)), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    appSecondary(*label);
    return label;
}

} // namespace

RulesSettingsView::RulesSettingsView(RulesModel& model, std::shared_ptr<IconStore> icons, QWidget* parent)
    : QScrollArea(parent), model_(model), icons_(std::move(icons)) {
    QVBoxLayout* stack = settingsPageColumn(*this, QStringLiteral("rules"));
    QWidget* page = stack->parentWidget();

    auto* headingBlock = new QVBoxLayout;
    headingBlock->setSpacing(6);
    auto* heading = new QLabel(qtText(localized("自動で切り替える")), page);
    appHeading(*heading);
    headingBlock->addWidget(heading);
    headingBlock->addWidget(
        wrapping("決めたアプリが動いている間、または前面にある間だけ、プロファイルを切り替えます。"
                 "そのアプリが終わる（前面でなくなる）と、前のプロファイルに戻ります。",
                 page));
    headingBlock->addWidget(
        wrapping("条件が重なったときは、上のルールが勝ちます。ルールで切り替わっている間に、"
                 "自分でプロファイルを選ぶと、そのアプリが終わっても戻しません。",
                 page));
    stack->addLayout(headingBlock);

    documentWarning_ = settingsNote(page);
    documentWarning_->setObjectName("rules:documentWarning");
    stack->addWidget(documentWarning_);

    // It names an application and a profile: a long name goes on over the
    // next line, broken inside a word where it must, never past the window.
    applying_ = new FittingLabel(0, page);
    applying_->setContentsMargins(10, 10, 10, 10);
    appSecondaryFont(*applying_);
    applying_->setObjectName("rules:applying");
    paintSettingsBoxGround(*applying_);
    stack->addWidget(applying_);

    empty_ = wrapping("ルールはまだありません。", page);
    empty_->setObjectName("rules:empty");
    stack->addWidget(empty_);

    list_ = new QFrame(page);
    list_->setObjectName("rules:list");
    paintSettingsBoxGround(*list_);
    listStack_ = new QVBoxLayout(list_);
    listStack_->setSpacing(0);
    listStack_->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(list_);

    auto* addLine = new QHBoxLayout;
    addLine->setSpacing(10);
    add_ = appButton(qtText(localized("ルールを追加…")), false, page);
    add_->setObjectName("rules:add");
    connect(add_, &QPushButton::clicked, this, &RulesSettingsView::openAddSheet);
    addLine->addWidget(add_, 0, Qt::AlignVCenter);
    addLine->addStretch(1);
    stack->addLayout(addLine);

    needsProfiles_ =
        wrapping("切り替える先が要るので、プロファイルが2つ以上のときに使えます。「レイアウト」の画面の"
                 "「追加…」で、プロファイルを増やしてください。",
                 page);
    needsProfiles_->setObjectName("rules:needsProfiles");
    stack->addWidget(needsProfiles_);
    stack->addStretch(1);
    setWidget(page);

    changes_ = model_.observers.observe([this](RulesModel::Property) { showModel(); });
    showModel();
}

RulesSettingsView::~RulesSettingsView() {
    // A sheet still open must not reach back into a page that is gone.
    changes_.reset();
    delete addSheet_.data();
}

RuleAddSheet* RulesSettingsView::addSheet() const {
    return addSheet_;
}

void RulesSettingsView::openAddSheet() {
    if (addSheet_ || model_.profiles().size() < 2) {
        return;
    }
    addSheet_ = new RuleAddSheet(model_, icons_, this);
    addSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(addSheet_, &QDialog::finished, addSheet_, &QWidget::close);
    addSheet_->open();
}

RulesSettingsView::KeptFocus RulesSettingsView::keptFocus() const {
    // The window's keyboard control, whether or not the window is active now.
    QWidget* focus = window()->focusWidget();
    if (focus == nullptr || !list_->isAncestorOf(focus)) {
        return {};
    }
    for (QWidget* up = focus; up != nullptr && up != list_; up = up->parentWidget()) {
        if (auto* row = qobject_cast<RuleRowView*>(up)) {
            // "rule:condition:<application>:<condition>": the kind of control
            // stays when the condition changes.
            return {row->row().id, focus->objectName().section(QLatin1Char(':'), 0, 1)};
        }
    }
    return {};
}

void RulesSettingsView::refocus(RuleRowView& row, const QString& control) {
    QWidget* target = nullptr;
    for (QWidget* candidate : row.findChildren<QWidget*>()) {
        if (candidate->focusPolicy() == Qt::NoFocus || !candidate->isEnabled() || candidate->isHidden()) {
            continue;
        }
        if (!control.isEmpty() && candidate->objectName().startsWith(control + QLatin1Char(':'))) {
            target = candidate;
            break;
        }
        // The rule's first control where that one is gone ("1つ上へ" of the first rule).
        if (target == nullptr) {
            target = candidate;
        }
    }
    if (target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

void RulesSettingsView::showModel() {
    showSettingsNote(*applying_, model_.applyingNote());

    const auto& warning = model_.documentWarning();
    showSettingsNote(*documentWarning_, warning);

    const auto& rows = model_.rows();
    // Rules that could not be read are not "no rules": the warning says so instead.
    empty_->setVisible(rows.empty() && !warning);
    list_->setVisible(!rows.empty());
    const KeptFocus kept = keptFocus();
    // The old rows go later: this may run while one of their buttons is
    // being pressed.
    while (QLayoutItem* item = listStack_->takeAt(0)) {
        if (QWidget* shown = item->widget()) {
            shown->hide();
            shown->deleteLater();
        }
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            listStack_->addWidget(settingsDivider(list_));
        }
        auto* row = new RuleRowView(rows[i], i == 0, model_, icons_, list_);
        listStack_->addWidget(row);
        if (kept.rule && *kept.rule == rows[i].id) {
            // Shown now, so that it can take the keyboard before the next turn.
            row->show();
            refocus(*row, kept.control);
        }
    }

    const bool enoughProfiles = model_.profiles().size() >= 2;
    add_->setEnabled(enoughProfiles);
    needsProfiles_->setVisible(!enoughProfiles);
    // The rows just made come before the add button for Tab too.
    followReadingOrder(*widget());
}

} // namespace pellacor::app
