#include "Trayvane/Settings/GeneralSettingsView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Common/FeatureSwitchTable.h"
#include "Trayvane/Onboarding/SymbolView.h"
#include "Trayvane/Settings/GeneralPageLook.h"
#include "Trayvane/Settings/SettingsCheckBox.h"
#include "Trayvane/Settings/SettingsNote.h"
#include "Trayvane/Settings/SettingsPageArea.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/Appearance.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellacor::app {

using core::localized;

namespace {

QLabel* heading(std::string_view key, QWidget* parent) {
    auto* label = new QLabel(qtText(localized(key)), parent);
    appHeading(*label);
    return label;
}

// Wraps onto as many lines as it needs; never cut short.
QLabel* wrapping(const QString& value, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* helpText(std::string_view key, QWidget* parent) {
    auto* label = wrapping(qtText(localized(key)), parent);
    appSecondary(*label);
    return label;
}

QVBoxLayout* section() {
    // No alignment of its own: the texts take the full width and wrap in it;
    // boxes and buttons are placed on the left one by one.
    auto* stack = new QVBoxLayout;
    stack->setSpacing(8);
    return stack;
}

// Runs a callback of the model only when the delegate has set it.
void call(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

SymbolView::Colour themed(ThemeColor colour) {
    return [colour](const QWidget& view) { return colour.resolved(appearanceOf(view.palette())); };
}

} // namespace

GeneralSettingsView::GeneralSettingsView(GeneralModel& model, QWidget* parent)
    : QScrollArea(parent), model_(model) {
    setObjectName("general");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of the keyboard, which would show nothing: Tab goes from
    // control to control, and the page scrolls to show the one it reaches.
    setFocusPolicy(Qt::NoFocus);
    scrollToFocus(*this);
    setFont(AppFont::body());

    auto* content = new QWidget;
    content->setObjectName("general:content");
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(24);
    stack->setContentsMargins(20, 20, 20, 20);
    // The widgets are made with the content as parent, so each section can
    // be laid out before it is added.
    setWidget(content);
    stack->addLayout(loginSection());
    stack->addLayout(revealSection());
    stack->addLayout(permissionSection());
    stack->addLayout(pauseSection());
    stack->addStretch(1);

    changes_ = model_.observers.observe([this](GeneralModel::Property) { showModel(); });
    showModel();
}

GeneralSettingsView::~GeneralSettingsView() = default;

QVBoxLayout* GeneralSettingsView::loginSection() {
    QWidget* content = widget();
    auto* stack = section();
    stack->addWidget(heading("ログイン時に起動", content));
    loginBox_ = new SettingsCheckBox(qtText(localized("Mac にログインしたら、自動で起動する")), content);
    loginBox_->setObjectName("general:loginItem");
    loginBox_->setActions({.onRequest = [this](bool wanted) {
        if (model_.actions().onSetLoginItem) {
            model_.actions().onSetLoginItem(wanted);
        }
    }});
    stack->addWidget(loginBox_, 0, Qt::AlignLeft);
    loginNote_ = wrapping({}, content);
    loginNote_->setObjectName("general:loginNote");
    appSecondary(*loginNote_);
    stack->addWidget(loginNote_);
    loginSettings_ = appButton(qtText(localized("ログイン項目の設定を開く")), false, content);
    connect(loginSettings_, &QPushButton::clicked, this,
            [this] { call(model_.actions().onOpenLoginSettings); });
    stack->addWidget(loginSettings_, 0, Qt::AlignLeft);
    return stack;
}

QVBoxLayout* GeneralSettingsView::revealSection() {
    QWidget* content = widget();
    auto* stack = section();
    stack->addWidget(heading("出し方", content));
    // The same note as the sections page's when its changes cannot be saved.
    saveWarning_ = settingsNote(content);
    saveWarning_->setObjectName("general:saveWarning");
    stack->addWidget(saveWarning_);
    for (const FeatureSwitchInfo& row : FeatureSwitchTable::all()) {
        auto* box = new SettingsCheckBox(qtText(localized(row.label)), content);
        box->setObjectName(qtText("general:" + std::string(row.name)));
        // Never disabled: the notch box stays clickable while the below-bar
        // switch is off; only its help text says it then does nothing.
        box->setActions({.onRequest = [this, which = row.which](bool wanted) {
            if (model_.actions().onSetSwitch) {
                model_.actions().onSetSwitch(which, wanted);
            }
        }});
        stack->addWidget(box, 0, Qt::AlignLeft);
        stack->addWidget(helpText(row.help, content));
        switchBoxes_[core::indexOf(row.which)] = box;
    }
    return stack;
}

QVBoxLayout* GeneralSettingsView::permissionSection() {
    QWidget* content = widget();
    auto* stack = section();
    stack->addWidget(heading("アクセシビリティの許可", content));
    // One element for assistive tools: the line's text, the icon left out.
    permission_ = new QWidget(content);
    permission_->setObjectName("general:permission");
    auto* row = new QHBoxLayout(permission_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const int lineHeight = QFontMetrics(AppFont::body()).height();
    permissionSymbol_ = new SymbolView("exclamationmark.triangle", 16, {}, lineHeight, permission_);
    permissionText_ = wrapping({}, permission_);
    permissionText_->setFont(AppFont::body());
    row->addWidget(permissionSymbol_, 0, Qt::AlignTop);
    row->addWidget(permissionText_, 1);
    stack->addWidget(permission_);
    permissionGuide_ = appButton(qtText(localized("許可の案内を開く")), true, content);
    connect(permissionGuide_, &QPushButton::clicked, this,
            [this] { call(model_.actions().onOpenPermissionGuide); });
    stack->addWidget(permissionGuide_, 0, Qt::AlignLeft);
    return stack;
}

QVBoxLayout* GeneralSettingsView::pauseSection() {
    QWidget* content = widget();
    auto* stack = section();
    stack->addWidget(heading("一時停止", content));
    stack->addWidget(
        helpText("一時停止すると、隠すのをやめて全部のアイコンを見せます。自動の動きも全部止めます。"
                 "⇧ を押しながらこのアプリを起動しても、一時停止で始まります。",
                 content));
    stateText_ = wrapping({}, content);
    stateText_->setObjectName("general:state");
    stateText_->setFont(AppFont::body());
    stack->addWidget(stateText_);
    resume_ = appButton(qtText(localized("再開")), true, content);
    resume_->setObjectName("general:resume");
    connect(resume_, &QPushButton::clicked, this, [this] { call(model_.actions().onResume); });
    pause_ = appButton(qtText(localized("一時停止（再開するまで全部見せる）")), false, content);
    pause_->setObjectName("general:pause");
    connect(pause_, &QPushButton::clicked, this, [this] { call(model_.actions().onPause); });
    stack->addWidget(resume_, 0, Qt::AlignLeft);
    stack->addWidget(pause_, 0, Qt::AlignLeft);
    return stack;
}

void GeneralSettingsView::showModel() {
    const GeneralPageLook look = GeneralPageLook::of(model_);
    loginBox_->setOn(look.loginBoxOn);
    showSettingsNote(*loginNote_, look.loginNote);
    loginSettings_->setVisible(look.showsLoginSettings);

    for (const core::FeatureSwitch which : core::allFeatureSwitches) {
        switchBoxes_[core::indexOf(which)]->setOn(model_.switchOn(which));
    }
    showSettingsNote(*saveWarning_, look.saveWarning);

    permissionSymbol_->setSymbol(
        look.permissionSymbol,
        themed(look.permissionGranted ? AppColor::successText : AppColor::warningText));
    permissionText_->setText(qtText(look.permissionText));
    permission_->setAccessibleName(permissionText_->text());
    permissionGuide_->setVisible(look.showsPermissionGuide);

    stateText_->setText(qtText(look.stateText));
    // The button that takes the other's place takes its keyboard too: the
    // person who paused with the keyboard resumes with the next key.
    AppButton* offered = look.offersResume ? resume_ : pause_;
    AppButton* withdrawn = look.offersResume ? pause_ : resume_;
    offered->setVisible(true);
    // The window's keyboard control, whether or not the window is active now
    // (a pause from the control item's menu).
    if (window()->focusWidget() == withdrawn) {
        offered->setFocus(Qt::OtherFocusReason);
    }
    withdrawn->setVisible(false);
}

} // namespace pellacor::app
