/*
 * Builds one rule's row: a title line, then a controls widget holding the condition menu, the
 * words "は" and "にする", the profile menu and a buttons widget, then an optional note. The widgets
 * are made once. arrange deletes and rebuilds only the controls' layout for one of three
 * RuleLayoutChooser layouts. resizeEvent asks the chooser for the layout that fits the new width,
 * measured against widths(), the controls' natural sizes. Each menu entry and button calls the
 * matching model_.actions() callback with row_.id, and does nothing while that callback is unset.
 */
#include "Trayvane/Settings/RuleRowView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Settings/AppIconView.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FittingLabel.h"
#include "Trayvane/Theme/MenuButton.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace pellacor::app {

using core::AppRule;
using core::localized;
using Layout = RuleLayoutChooser::Layout;

namespace {

// For example "rule:" plus the bundle identifier, a colon and the condition's raw value; the
// condition keeps two rules of one application apart.
QString identifier(const char* prefix, const RuleRow& row) {
    return QString::fromLatin1(prefix) + qtText(row.bundleID) + QLatin1Char(':') +
           qtText(std::string(core::rawValue(row.condition)));
}

// No margins, so nested lines line up with the row's own padding; the spacing matches what the
// one-line arrangement adds before its buttons.
QHBoxLayout* line() {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(RuleLayoutChooser::spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

RuleRowView::RuleRowView(RuleRow row, bool isFirst, RulesModel& model, std::shared_ptr<IconStore> icons,
                         QWidget* parent)
    : QWidget(parent), row_(std::move(row)), model_(model) {
    setObjectName(identifier("rule:", row_));
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(padding, padding, padding, padding);
    // Made first, so name_ exists when makeSentence ties it to the condition button's focus.
    stack->addLayout(makeTitleLine(std::move(icons)));

    // The sentence and buttons are made as the controls' children, so arrange can move them
    // between lines.
    controls_ = new QWidget(this);
    // Its lines must not hold the row at the one-line width: a narrower row
    // moves them instead.
    controls_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(controls_);
    makeSentence();
    makeButtons(isFirst);
    // A rule kept as stored though it never switches says why.
    if (row_.condition == AppRule::Condition::frontmost) {
        if (const auto note = model_.frontmostNote(row_.bundleID)) {
            auto* noteLabel = new QLabel(qtText(*note), this);
            noteLabel->setObjectName(identifier("rule:note:", row_));
            noteLabel->setWordWrap(true);
            appSecondary(*noteLabel);
            stack->addWidget(noteLabel);
        }
    }

    // controls_ has no layout yet; this installs the first one, and the first resize then picks
    // the one that fits.
    arrange(Layout::oneLine);
}

QHBoxLayout* RuleRowView::makeTitleLine(std::shared_ptr<IconStore> icons) {
    auto* title = line();
    auto* icon = new AppIconView(std::move(icons), row_.bundleID, this);
    title->addWidget(icon, 0, Qt::AlignVCenter);
    // A long name is cut short rather than push the row's buttons past the window.
    auto* name = new FittingLabel(1, this);
    name->setObjectName(identifier("rule:name:", row_));
    name->setText(qtText(row_.appName));
    name->setFont(AppFont::body());
    // Cut short, it keeps what tells it from the other rules' applications.
    QStringList others;
    for (const RuleRow& other : model_.rows()) {
        others.push_back(qtText(other.appName));
    }
    name->setTellingPart(TellingPart::of(name->text(), others));
    name_ = name;
    title->addWidget(name, 0, Qt::AlignVCenter);
    // Only a rule in force gets the marker; otherwise the name is followed only by the stretch.
    if (row_.isApplying) {
        auto* marker = new QLabel(qtText(localized("（いま効いています）")), this);
        marker->setObjectName(identifier("rule:applying:", row_));
        appSecondary(*marker);
        title->addWidget(marker, 0, Qt::AlignVCenter);
    }
    title->addStretch(1);
    return title;
}

void RuleRowView::makeSentence() {
    conditionButton_ =
        new MenuButton(qtTitle(core::title(row_.condition)), identifier("rule:condition:", row_), controls_);
    conditionMenu_ = conditionButton_->menu();
    // The keyboard reaches the rule at its first button: a cut name shows whole there.
    if (name_ != nullptr) {
        name_->showWholeOnFocusOf(*conditionButton_);
    }
    for (const AppRule::Condition condition : core::allConditions) {
        QAction* item = conditionMenu_->addAction(qtTitle(core::title(condition)));
        item->setCheckable(true);
        item->setChecked(condition == row_.condition);
        // Another rule of this application holds the other condition already.
        item->setEnabled(condition == row_.condition || !model_.exists(row_.bundleID, condition));
        connect(item, &QAction::triggered, this, [this, condition] {
            if (model_.actions().onSetCondition) {
                model_.actions().onSetCondition(row_.id, condition);
            }
        });
    }
    isText_ = new QLabel(qtText(localized("は")), controls_);
    isText_->setFont(AppFont::body());
    auto* profileButton =
        new MenuButton(qtTitle(row_.profileName), identifier("rule:profile:", row_), controls_);
    // A long name is cut short rather than pushed past the row's edge.
    profileButton->setShortensText(true);
    profileButton_ = profileButton;
    profileMenu_ = profileButton_->menu();
    for (const auto& choice : model_.profiles()) {
        QAction* item = profileMenu_->addAction(qtTitle(choice.name));
        item->setCheckable(true);
        // Only the row's current profile is checked.
        item->setChecked(choice.id == row_.profileID);
        connect(item, &QAction::triggered, this, [this, id = choice.id] {
            if (model_.actions().onSetProfile) {
                model_.actions().onSetProfile(row_.id, id);
            }
        });
    }
    makeText_ = new QLabel(qtText(localized("にする")), controls_);
    makeText_->setFont(AppFont::body());
}

void RuleRowView::makeButtons(bool isFirst) {
    buttons_ = new QWidget(controls_);
    auto* buttonLine = line();
    buttons_->setLayout(buttonLine);
    auto* up = appButton(qtText(localized("1つ上へ")), false, buttons_);
    up->setObjectName(identifier("rule:up:", row_));
    // onMoveUp swaps with the rule before, so the first rule has nothing to swap with.
    up->setEnabled(!isFirst);
    connect(up, &QPushButton::clicked, this, [this] {
        if (model_.actions().onMoveUp) {
            model_.actions().onMoveUp(row_.id);
        }
    });
    auto* remove = appButton(qtText(localized("削除")), false, buttons_);
    remove->setObjectName(identifier("rule:delete:", row_));
    // At once: a deleted rule is quickly added again.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (model_.actions().onDelete) {
            model_.actions().onDelete(row_.id);
        }
    });
    buttonLine->addWidget(up);
    buttonLine->addWidget(remove);
    // Fixed, so the buttons keep their natural width whichever line they end up on.
    buttons_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

RuleLayoutChooser::Widths RuleRowView::widths() const {
    // The order the chooser receives: condition, "は", profile, "にする", buttons.
    return {conditionButton_->sizeHint().width(), isText_->sizeHint().width(),
            profileButton_->sizeHint().width(), makeText_->sizeHint().width(), buttons_->sizeHint().width()};
}

void RuleRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The room inside the padding: a 400-pixel row leaves 376 for the controls.
    const Layout wanted = RuleLayoutChooser::choose(event->size().width() - 2 * padding, widths());
    // Only a change of arrangement rebuilds the lines; a resize within the same one leaves them
    // alone.
    if (wanted != layout_) {
        arrange(wanted);
        // A layout made during a resize waits for the next one to place its
        // widgets: place them now, and let the row's height follow the lines.
        controls_->layout()->activate();
    }
}

void RuleRowView::arrange(Layout layout) {
    layout_ = layout;
    // The widgets stay the controls' children; only their lines are remade.
    delete controls_->layout();
    // No minimum from the lines, so together with the Ignored policy a narrower row can trigger a
    // change of arrangement.
    const auto unconstrained = [](QLayout* made) { made->setSizeConstraint(QLayout::SetNoConstraint); };
    auto sentence = [this](QHBoxLayout* into) {
        into->addWidget(conditionButton_, 0, Qt::AlignVCenter);
        into->addWidget(isText_, 0, Qt::AlignVCenter);
        into->addWidget(profileButton_, 0, Qt::AlignVCenter);
        into->addWidget(makeText_, 0, Qt::AlignVCenter);
    };
    auto buttonsLine = [this] {
        auto* into = line();
        into->addStretch(1);
        into->addWidget(buttons_, 0, Qt::AlignVCenter);
        return into;
    };
    // Sentence, a gap, a stretch, then the buttons pushed to the right end.
    if (layout == Layout::oneLine) {
        auto* into = line();
        unconstrained(into);
        controls_->setLayout(into);
        sentence(into);
        into->addSpacing(RuleLayoutChooser::spacing);
        into->addStretch(1);
        into->addWidget(buttons_, 0, Qt::AlignVCenter);
        return;
    }
    auto* into = new QVBoxLayout;
    into->setSpacing(8);
    into->setContentsMargins(0, 0, 0, 0);
    unconstrained(into);
    controls_->setLayout(into);
    // The sentence on one line, the buttons on a line of their own below.
    if (layout == Layout::buttonsBelow) {
        auto* first = line();
        sentence(first);
        first->addStretch(1);
        into->addLayout(first);
    } else {
        auto* first = line();
        first->addWidget(conditionButton_, 0, Qt::AlignVCenter);
        first->addWidget(isText_, 0, Qt::AlignVCenter);
        first->addStretch(1);
        into->addLayout(first);
        auto* second = line();
        second->addWidget(profileButton_, 0, Qt::AlignVCenter);
        second->addWidget(makeText_, 0, Qt::AlignVCenter);
        second->addStretch(1);
        into->addLayout(second);
    }
    // Every arrangement except one line ends with the buttons right-aligned on their own line.
    into->addLayout(buttonsLine());
}

} // namespace pellacor::app
