/*
 * Builds the add-rule sheet from three groups (application, condition, profile), a problem line
 * and the cancel and commit buttons, all in the Sheet's stack. Each choose method only stores its
 * choice in a member and calls showState, which fills every control from the members and refits
 * the sheet's height, so the members rather than the widgets hold the sheet's state. commit checks
 * the application, the profile and duplicates in that order before calling the model's onAdd, and
 * records which kind of problem it showed so that settle can clear just that one. The
 * other-application panel is tracked through dismissPanel_, which a second opening and the
 * destructor both call.
 */
#include "Trayvane/Settings/RuleAddSheet.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Settings/AppIconView.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/MenuButton.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/RadioGroup.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace pellacor::app {

using core::AppRule;
using core::localized;

namespace {

// Plain text, so a localized string is never read as rich text; headings take the heading font.
QLabel* label(std::string_view key, QWidget* parent, bool heading) {
    auto* text = new QLabel(qtText(localized(key)), parent);
    text->setTextFormat(Qt::PlainText);
    if (heading) {
        text->setFont(AppFont::heading());
    }
    return text;
}

// The caller adds the stack to the sheet's own stack, which then owns it.
QVBoxLayout* group() {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    return stack;
}

} // namespace

// apps_ is read before addAppGroup builds its menu from it, and showState runs last, once every
// control exists.
RuleAddSheet::RuleAddSheet(RulesModel& model, std::shared_ptr<IconStore> icons, QWidget* parent)
    : Sheet("ruleAdd", sheetWidth, parent), model_(model), icons_(std::move(icons)) {
    setWindowTitle(qtText(localized("ルールを追加")));
    // The running applications as they are now: the list is not refreshed
    // while the sheet is open.
    if (model_.actions().runningApps) {
        apps_ = model_.actions().runningApps();
    }
    preselectProfile();

    auto* stack = makeStack(14);
    auto* title = new QLabel(windowTitle(), this);
    appHeading(*title);
    stack->addWidget(title);
    addAppGroup();
    addConditionGroup();
    addProfileGroup();
    addProblemText("ruleAdd:problem");
    auto* commitButton = addButtons("ruleAdd:cancel", localized("追加"), "ruleAdd:commit", true);
    connect(commitButton, &QPushButton::clicked, this, &RuleAddSheet::commit);
    showState();
}

void RuleAddSheet::preselectProfile() {
    const auto& profiles = model_.profiles();
    // With profiles A (active), B and C this picks B; with only A it picks A; with none,
    // profileID_ stays empty and commit reports a missing profile.
    const auto notActive = std::find_if(profiles.begin(), profiles.end(),
                                        [](const ProfileChoice& choice) { return !choice.isActive; });
    if (notActive != profiles.end()) {
        profileID_ = notActive->id;
    } else if (!profiles.empty()) {
        profileID_ = profiles.front().id;
    }
}

void RuleAddSheet::addAppGroup() {
    auto* appGroup = group();
    appGroup->addWidget(label("アプリ", this, true));
    appLine_ = new QHBoxLayout;
    appLine_->setSpacing(10);
    // A long name is cut short rather than pushed past the sheet's edge.
    auto* appButton = new MenuButton(QString(), QStringLiteral("ruleAdd:app"), this);
    appButton->setShortensText(true);
    appMenuButton_ = appButton;
    QMenu* appMenu = appMenuButton_->menu();
    for (const auto& choice : apps_) {
        QAction* item = appMenu->addAction(qtTitle(choice.name));
        // Each action keeps its own copy of the choice it stands for.
        connect(item, &QAction::triggered, this, [this, choice] { chooseApp(choice); });
    }
    // Only when running applications are listed above, so the menu never opens on a lone
    // separator.
    if (!apps_.empty()) {
        appMenu->addSeparator();
    }
    QAction* other = appMenu->addAction(qtTitle(localized("ほかのアプリを選ぶ…")));
    other->setObjectName("ruleAdd:other");
    connect(other, &QAction::triggered, this, &RuleAddSheet::chooseOtherApp);
    // Index 0 of the line; showState later inserts the icon at index 1, before the stretch.
    appLine_->addWidget(appMenuButton_, 0, Qt::AlignVCenter);
    appLine_->addStretch(1);
    appGroup->addLayout(appLine_);
    auto* appHelp =
        new QLabel(qtText(localized("一覧に出るのは、いま動いているアプリです。動いていないアプリは「ほかの"
                                    "アプリを選ぶ…」から選びます。")),
                   this);
    appHelp->setWordWrap(true);
    appSecondary(*appHelp);
    appGroup->addWidget(appHelp);
    stack()->addLayout(appGroup);
}

void RuleAddSheet::addConditionGroup() {
    auto* conditionGroup = group();
    conditionGroup->addWidget(label("いつ", this, true));
    // The choices stand as close as their rings' room lets them.
    auto* choices = new QVBoxLayout;
    choices->setSpacing(0);
    conditions_ = new RadioGroup(*this);
    // The buttons are added in core::allConditions' order, so a button's index is its condition's
    // position there.
    for (const AppRule::Condition condition : core::allConditions) {
        conditions_->add(
            qtText(core::title(condition)),
            QStringLiteral("ruleAdd:condition:") + qtText(std::string(core::rawValue(condition))), *choices);
    }
    // The picked index maps back through the same array.
    conditions_->setActions(
        {.onPick = [this](std::size_t index) { chooseCondition(core::allConditions[index]); }});
    conditionGroup->addLayout(choices);
    // Why "while in front" never switches for the chosen application, while it
    // lives in the menu bar only; both choices stay the person's.
    frontmostNote_ = new QLabel(this);
    frontmostNote_->setObjectName("ruleAdd:frontmostNote");
    frontmostNote_->setWordWrap(true);
    appSecondary(*frontmostNote_);
    frontmostNote_->hide();
    conditionGroup->addWidget(frontmostNote_);
    stack()->addLayout(conditionGroup);
}

void RuleAddSheet::addProfileGroup() {
    auto* profileGroup = group();
    profileGroup->addWidget(label("切り替える先のプロファイル", this, true));
    auto* profileButton = new MenuButton(QString(), QStringLiteral("ruleAdd:profile"), this);
    profileButton->setShortensText(true);
    profileMenuButton_ = profileButton;
    profileMenu_ = profileMenuButton_->menu();
    for (const auto& choice : model_.profiles()) {
        QAction* item = profileMenu_->addAction(qtTitle(choice.name));
        item->setCheckable(true);
        // The profile's id is kept on the item so showState can check the one matching profileID_.
        item->setData(qtText(choice.id.uuidString()));
        connect(item, &QAction::triggered, this, [this, id = choice.id] { chooseProfile(id); });
    }
    profileGroup->addWidget(profileMenuButton_, 0, Qt::AlignLeft);
    stack()->addLayout(profileGroup);
}

void RuleAddSheet::chooseApp(const RuleAppChoice& choice) {
    app_ = choice;
    // Only a "choose an application" problem goes; a duplicate or failure message stays until the
    // next commit.
    settle(Problem::noApp);
    // Asked once per choice: for an application that is not running it reads its bundle.
    const auto note = model_.frontmostNote(choice.bundleID);
    if (note) {
        frontmostNote_->setText(qtText(*note));
    }
    // Hidden again when a later choice has no note, for example a windowed application after a
    // menu-bar-only one.
    frontmostNote_->setVisible(note.has_value());
    showState();
}

RuleAddSheet::~RuleAddSheet() {
    // std::exchange empties the member before the call, so the panel is taken away at most once.
    if (const auto dismiss = std::exchange(dismissPanel_, nullptr)) {
        dismiss();
    }
}

void RuleAddSheet::chooseOtherApp() {
    // Without the callback the entry does nothing.
    if (!model_.actions().chooseOtherApp) {
        return;
    }
    // One panel per sheet at a time.
    if (const auto dismiss = std::exchange(dismissPanel_, nullptr)) {
        dismiss();
    }
    // The panel answers on a later turn; the sheet may be gone by then.
    dismissPanel_ = model_.actions().chooseOtherApp(
        [sheet = QPointer<RuleAddSheet>(this)](std::optional<RuleAppChoice> chosen) {
            if (!sheet) {
                return;
            }
            // The panel has answered, so there is nothing left for the destructor to take away; an
            // empty answer keeps the earlier application.
            sheet->dismissPanel_ = nullptr;
            if (chosen) {
                sheet->chooseApp(*chosen);
            }
        });
}

void RuleAddSheet::chooseCondition(AppRule::Condition condition) {
    condition_ = condition;
    showState();
}

void RuleAddSheet::chooseProfile(const core::Uuid& id) {
    profileID_ = id;
    showState();
}

void RuleAddSheet::commit() {
    const auto& profiles = model_.profiles();
    // The chosen id must still be among the model's profiles, not just set.
    const bool profileListed =
        profileID_ && std::any_of(profiles.begin(), profiles.end(),
                                  [&](const ProfileChoice& choice) { return choice.id == *profileID_; });
    if (!app_) {
        problem_ = localized("アプリを選んでください。");
        problemKind_ = Problem::noApp;
    } else if (!profileID_ || !profileListed) {
        // A profile deleted while the sheet was open counts as none chosen.
        problem_ = localized("切り替える先のプロファイルを選んでください。");
        problemKind_ = Problem::noProfile;
    } else if (model_.exists(app_->bundleID, condition_)) {
        problem_ =
            localized("「%@」の「%@」のルールは、もうあります。", {app_->name, core::title(condition_)});
        problemKind_ = Problem::duplicate;
    } else if (model_.actions().onAdd && model_.actions().onAdd(app_->bundleID, condition_, *profileID_)) {
        // The sheet closes with no problem shown.
        accept();
        return;
    } else {
        problem_ = localized("追加できませんでした。もう一度試してください。");
        problemKind_ = Problem::notAdded;
    }
    showProblem(*problem_);
    showState();
}

void RuleAddSheet::settle(Problem answered) {
    // For example, a duplicate problem survives choosing an application, since only Problem::noApp
    // is answered then.
    if (problem_ && problemKind_ == answered) {
        problem_.reset();
        hideProblem();
    }
}

void RuleAddSheet::showState() {
    appMenuButton_->setText(app_ ? qtTitle(app_->name) : qtText(localized("選んでください")));
    // The icon is remade only when the bundle changes; choosing the same application again keeps
    // it.
    if (app_ && (!appIcon_ || appIcon_->bundleID() != app_->bundleID)) {
        delete appIcon_;
        appIcon_ = new AppIconView(icons_, app_->bundleID, this);
        appIcon_->setObjectName("ruleAdd:icon");
        appLine_->insertWidget(1, appIcon_, 0, Qt::AlignVCenter);
        // Shown now rather than on the next turn, so the height fitted below
        // counts the icon, which is taller than the menu beside it.
        appIcon_->show();
    }
    // The radio index is condition_'s position in core::allConditions, the order the buttons were
    // added in.
    const auto condition =
        std::find(std::begin(core::allConditions), std::end(core::allConditions), condition_);
    conditions_->setChosen(static_cast<std::size_t>(condition - std::begin(core::allConditions)));
    const auto& profiles = model_.profiles();
    // An id that is no longer listed shows the placeholder text, as if nothing were chosen.
    const auto shown = std::find_if(profiles.begin(), profiles.end(), [&](const ProfileChoice& choice) {
        return profileID_ && choice.id == *profileID_;
    });
    profileMenuButton_->setText(shown != profiles.end() ? qtTitle(shown->name)
                                                        : qtText(localized("選んでください")));
    // Every item is set, so at most the one matching item stays checked after a change.
    for (QAction* item : profileMenu_->actions()) {
        item->setChecked(profileID_ && item->data().toString() == qtText(profileID_->uuidString()));
    }
    // Last, after every text, icon and note change that can alter the height.
    fitHeight();
}

} // namespace pellacor::app
