/*
 * Builds the placement picker: a heading, an explanation, and a RadioGroup with one choice per
 * section in allSections order. A pick only asks the model. The mark is moved only by showChoice,
 * which runs at construction and again when the profile changes. chosen_ and shown_ skip a
 * setChosen call when the section has not changed.
 */
#include "Trayvane/Settings/NewItemPlacement.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Common/SectionText.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/RadioGroup.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace pellacor::app {

using core::localized;

NewItemPlacement::NewItemPlacement(SectionsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("sections:newItem");
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(qtText(localized("新しいアイコンの置き場所")), this);
    appHeading(*heading);
    auto* explanation =
        new QLabel(qtText(localized("初めて見るアプリのアイコンを、どの置き場所に入れるかを選びます。"
                                    "もう並んでいるアプリは動きません。")),
                   this);
    explanation->setWordWrap(true);
    appSecondary(*explanation);
    stack->addWidget(heading);
    stack->addWidget(explanation);
    // The choices stand as close as their rings' room lets them.
    auto* choices = new QVBoxLayout;
    choices->setSpacing(0);
    choices_ = new RadioGroup(*this);
    for (const core::Section section : core::allSections) {
        choices_->add(qtTitle(SectionText::title(section)),
                      qtText("newItem:" + std::string(core::rawValue(section))), *choices);
    }
    // Picking the chosen section again is asked too; the model ignores it.
    choices_->setActions(
        {.onPick = [this](std::size_t index) { model_.setNewItemSection(core::allSections[index]); }});
    stack->addLayout(choices);
    // Only the profile carries newItemSection, so every other property is ignored.
    changes_ = model_.observers.observe([this](SectionsModel::Property property) {
        if (property == SectionsModel::Property::profile) {
            showChoice();
        }
    });
    // The first call always sets the mark, because shown_ is still false even if the section
    // equals the default hidden.
    showChoice();
}

QPushButton& NewItemPlacement::choice(core::Section section) const {
    for (std::size_t i = 0; i < core::allSections.size(); ++i) {
        if (core::allSections[i] == section) {
            return *choices_->choices()[i];
        }
    }
    // A section not found in allSections falls back to the first choice.
    return *choices_->choices().front();
}

void NewItemPlacement::showChoice() {
    const core::Section chosen = model_.profile().newItemSection;
    // A profile change that leaves the section the same does not reset the radio group.
    if (shown_ && chosen == chosen_) {
        return;
    }
    chosen_ = chosen;
    shown_ = true;
    const auto at = std::find(core::allSections.begin(), core::allSections.end(), chosen);
    choices_->setChosen(static_cast<std::size_t>(at - core::allSections.begin()));
}

} // namespace pellacor::app
