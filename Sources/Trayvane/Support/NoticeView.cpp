/*
 * Draws a notice model as a fixed-width column and rebuilds all of it whenever any model property
 * changes. Each rebuild replaces one content widget holding the title, message, details, button
 * row and optional note. The old widget is deleted later, and keyboard focus is carried over by
 * object name. Afterwards the view and its window are sized to the layout's height at the fixed
 * width. Return presses the prominent button and Escape the cancel button, or closes the window
 * when there is none.
 */
#include "Trayvane/Support/NoticeView.h"

#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace pellacor::app {

namespace {

// Plain-text format keeps model strings from being read as rich text.
QLabel* wrapped(const std::string& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Built once from the application font at the first call; later changes to that font are not
// followed.
const QFont& titleFont() {
    static const QFont font = [] {
        QFont made = QApplication::font();
        made.setPointSizeF(17);
        made.setWeight(QFont::DemiBold);
        return made;
    }();
    return font;
}

// A button with an empty action does nothing when pressed.
void run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

} // namespace

// The first build runs before subscribing, and every later model change rebuilds everything.
NoticeView::NoticeView(std::shared_ptr<NoticeModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("notice:view"));
    setFont(AppFont::body());
    setFixedWidth(width);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    subscription_ = model_->observe([this](const NoticeModel::Property&) { rebuild(); });
}

NoticeView::~NoticeView() = default;

void NoticeView::rebuild() {
    // The keyboard focus stays on the part of that name (a button pressed
    // from the keyboard keeps it).
    QString focused;
    // Only focus inside the current content is remembered; on the first build there is none.
    if (QWidget* focus = QApplication::focusWidget(); content_ && focus && content_->isAncestorOf(focus)) {
        focused = focus->objectName();
    }
    // A button's action may refill the model while the button is being
    // pressed: the old content goes once the press has unwound.
    if (content_) {
        // Hiding takes the old content off screen at once, even though its deletion waits.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(spacing);

    auto* title = wrapped(model_->title(), QStringLiteral("notice:title"), content_);
    title->setFont(titleFont());
    stack->addWidget(title);
    stack->addWidget(wrapped(model_->message(), QStringLiteral("notice:message"), content_));

    for (const auto& detail : model_->details()) {
        auto* block = new QWidget(content_);
        // The detail's label is part of the object name, so each detail block can be found by
        // label.
        block->setObjectName(QStringLiteral("notice:detail:") + QString::fromStdString(detail.label));
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto* label = wrapped(detail.label, QStringLiteral("notice:detailLabel"), block);
        appHeading(*label);
        auto* text = wrapped(detail.text, QStringLiteral("notice:detailText"), block);
        appSecondary(*text);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        lines->addWidget(label);
        lines->addWidget(text);
        stack->addWidget(block);
    }

    // The stretch comes first, so the buttons sit at the right.
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addStretch(1);
    for (const auto& button : model_->buttons()) {
        auto* pressed = appButton(QString::fromStdString(button.title), button.prominent, content_);
        pressed->setObjectName(QString::fromStdString(button.identifier));
        // Without auto-default a focused button does not take Return for itself, so the key
        // reaches `keyPressEvent` and the prominent button.
        pressed->setAutoDefault(false);
        // The action is copied into the slot, so it survives the model's button list being
        // replaced during the press.
        connect(pressed, &QPushButton::clicked, this, [action = button.action] { run(action); });
        row->addWidget(pressed, 0, Qt::AlignVCenter);
    }
    stack->addLayout(row);

    if (const auto& note = model_->note()) {
        auto* shown = wrapped(*note, QStringLiteral("notice:note"), content_);
        shown->setFont(AppFont::secondary());
        // A problem note is drawn in the warning colour and a done note in the success colour.
        appTextColour(*shown, model_->noteTone() == NoticeModel::NoteTone::problem ? AppColor::warningText
                                                                                   : AppColor::successText);
        stack->addWidget(shown);
    }
    column_->addWidget(content_);
    // Added to a window already on screen, the new content shows only when told to.
    content_->show();
    // Restored only if a part with the same object name exists in the new content.
    if (!focused.isEmpty()) {
        if (auto* again = content_->findChild<QWidget*>(focused)) {
            again->setFocus(Qt::OtherFocusReason);
        }
    }
    // The height is the layout's height for the fixed `width`. When the view sits inside a window,
    // that window is fixed to the same size.
    setFixedHeight(contentHeight());
    if (QWidget* top = window(); top != this) {
        top->setFixedSize(width, contentHeight());
    }
}

// Zero before any content or layout exists.
int NoticeView::contentHeight() const {
    return content_ && content_->layout() ? content_->layout()->totalHeightForWidth(width) : 0;
}

// Presses the first prominent button, if any. Returns false otherwise, so that Return falls
// through to the default handling.
bool NoticeView::pressDefault() {
    for (const auto& button : model_->buttons()) {
        if (button.prominent) {
            run(button.action);
            return true;
        }
    }
    return false;
}

// Presses the first cancel button that is not prominent; a prominent button is never used as
// cancel.
bool NoticeView::pressCancel() {
    for (const auto& button : model_->buttons()) {
        if (!button.prominent && button.isCancel) {
            run(button.action);
            return true;
        }
    }
    return false;
}

void NoticeView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so the keypad's Enter counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && pressDefault()) {
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        // Escape is always consumed. With no cancel button it closes the enclosing window, but
        // never the view itself when the view is its own window.
        if (!pressCancel() && window() != this) {
            window()->close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pellacor::app
