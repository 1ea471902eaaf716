#include "Trayvane/Settings/ProfileDeleteSheet.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/FittingLabel.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace pellacor::app {

using core::localized;

ProfileDeleteSheet::ProfileDeleteSheet(ProfileChoice choice, ProfilesModel& model, QWidget* parent)
    : Sheet("profile:deleteSheet", sheetWidth, parent), choice_(std::move(choice)), model_(model) {
    const std::string question = localized("「%@」を削除しますか？", {choice_.name});
    setWindowTitle(qtWindowTitle(question));

    auto* stack = makeStack(12);

    // On two lines at the most: a long name is cut short, the question's end kept.
    auto* title = new FittingLabel(2, this);
    title->setObjectName("profile:sheetTitle");
    const QString asked = qtText(question);
    const QString name = qtText(choice_.name);
    title->setText(asked);
    if (const qsizetype at = asked.indexOf(name); at >= 0 && !name.isEmpty()) {
        title->setKeptEnding(asked.mid(at + name.size()));
    }
    appHeading(*title);
    stack->addWidget(title);
    text_ = new QLabel(this);
    text_->setObjectName("profile:deleteText");
    text_->setWordWrap(true);
    appSecondary(*text_);
    stack->addWidget(text_);
    // The rules that switch to the profile go with it: said apart, so the
    // sheet's own text stays as it is.
    rules_ = new QLabel(this);
    rules_->setObjectName("profile:deleteRules");
    rules_->setWordWrap(true);
    appSecondary(*rules_);
    stack->addWidget(rules_);

    // No default button at all: Return must not delete a profile.
    auto* confirm = addButtons("profile:cancel", localized("削除"), "profile:confirmDelete", false);
    connect(confirm, &QPushButton::clicked, this, [this] {
        if (model_.actions().onDelete) {
            model_.actions().onDelete(choice_.id);
        }
        accept();
    });
    changes_ = model_.observers.observe([this](ProfilesModel::Property) { showText(); });
    showText();
}

bool ProfileDeleteSheet::isActive() const {
    const auto& choices = model_.choices();
    const auto found = std::find_if(choices.begin(), choices.end(),
                                    [&](const ProfileChoice& listed) { return listed.id == choice_.id; });
    return found == choices.end() ? choice_.isActive : found->isActive;
}

void ProfileDeleteSheet::showText() {
    text_->setText(qtText(isActive()
                              ? localized("このプロファイルの振り分けと順番は消えます。元に戻せません。"
                                          "削除すると、一覧のいちばん上のプロファイルに切り替わります。")
                              : localized("このプロファイルの振り分けと順番は消えます。元に戻せません。")));
    const int rules = model_.actions().ruleCount ? model_.actions().ruleCount(choice_.id) : 0;
    if (rules > 0) {
        rules_->setText(qtText(localized("このプロファイルに切り替えるルール %lld 件も消えます。", {rules})));
    }
    rules_->setVisible(rules > 0);
    fitHeight();
}

} // namespace pellacor::app
