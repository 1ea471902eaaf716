/*
 * Builds the permission guide's content: a title row, two paragraphs, the numbered steps, a status
 * row and three buttons, stacked in one widget that the frame scrolls. Clicks and Return or Escape
 * go only to the model. The model's observation calls showStatus, which redraws the status row
 * from the model and then lets fitHeight size the window to the content's height at the fixed
 * guide width. firstLine measures a text's first laid-out line, so that symbols and step numbers
 * line up with text whose fallback fonts set it taller.
 */
#include "Trayvane/Onboarding/PermissionGuideView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Onboarding/PermissionGuideText.h"
#include "Trayvane/Onboarding/SymbolView.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace pellacor::app {

using core::localized;

namespace {

// Plain text shows markup-like characters as typed. Top-left alignment makes a label that wraps
// grow downward beside a top-aligned symbol or number.
QLabel* wrapping(const std::string& value, QWidget* parent) {
    auto* label = new QLabel(qtText(value), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The title is both set and measured in this font, so the hand's line height matches the title's
// first line.
QFont titleFont() {
    QFont font;
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The first line a text lays out in, fallback fonts included: its ascent and height.
struct FirstLine {
    double ascent = 0;
    int height = 0;
};

// The line is laid out 1e6 wide, so only one line is made and nothing wraps. An empty text is
// measured as a single space, so an empty status still gives a real line height rather than zero.
// The height is rounded up, e.g. 20.3 becomes 21.
FirstLine firstLine(const QString& value, const QFont& font) {
    QTextLayout layout(value.isEmpty() ? QStringLiteral(" ") : value, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return {line.ascent(), static_cast<int>(std::ceil(line.height()))};
}

// The colour is resolved against the view's palette each time the callback runs, so a change of
// appearance is followed without setting the symbol again.
SymbolView::Colour themed(ThemeColor colour) {
    return [colour](const QWidget& view) { return colour.resolved(appearanceOf(view.palette())); };
}

// A row of a symbol and a wrapping text on one line of that text.
QHBoxLayout* symbolRow(int spacing) {
    // Top alignment keeps the symbol at the row's top while the text beside it wraps onto more
    // lines.
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignTop);
    return row;
}

// "押す場所" and the four numbered steps, each number on its text's first line.
QVBoxLayout* stepsBlock(QWidget* parent) {
    auto* steps = new QVBoxLayout;
    steps->setSpacing(8);
    auto* where = new QLabel(qtText(localized("押す場所")), parent);
    appHeading(*where);
    steps->addWidget(where);
    // Each step gets its own row, and its number label is named "permission:step" followed by the
    // step number.
    for (const auto& step : PermissionGuideText::steps()) {
        auto* row = symbolRow(8);
        auto* number = new QLabel(qtText(localized("%lld.", {step.number})), parent);
        number->setObjectName(QStringLiteral("permission:step%1").arg(step.number));
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* words = wrapping(step.text, parent);
        // The number stands on the first line's baseline, which the text's
        // fallback fonts may lower.
        const double lower = firstLine(words->text(), parent->font()).ascent -
                             firstLine(number->text(), parent->font()).ascent;
        // Example: a step text with a first-line ascent of 15.6 and a number with 12.0 gives lower
        // = 3.6, which rounds to a 4-pixel top margin. A negative difference is clamped to 0, so
        // the number is never raised.
        number->setContentsMargins(0, std::max(0, static_cast<int>(std::lround(lower))), 0, 0);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(words, 1);
        steps->addLayout(row);
    }
    return steps;
}

} // namespace

// All the widgets are parented to content_, which the frame scrolls, rather than to the view
// itself.
PermissionGuideView::PermissionGuideView(PermissionGuideModel& model, QWidget* parent)
    : AuxiliaryWindowFrame(parent), model_(model) {
    setObjectName("permissionGuide");
    setFont(AppFont::body());
    // The text scrolls in a window lower than it, on a small screen.
    content_ = new QWidget;
    content_->setObjectName("permissionGuide:content");
    holdScrolling(content_);
    auto* stack = new QVBoxLayout(content_);
    stack->setSpacing(16);
    stack->setContentsMargins(padding, padding, padding, padding);

    // Title: the raised hand in the accent colour beside the request.
    auto* title = symbolRow(10);
    const QFont heading = titleFont();
    auto* titleText = wrapping(PermissionGuideText::title(), content_);
    titleText->setFont(heading);
    // The hand is given the height of the title's first line, measured in the title's own font
    // rather than the body font.
    auto* hand = new SymbolView(
        "hand.raised", 22, [](const QWidget& view) { return view.palette().color(QPalette::Highlight); },
        firstLine(titleText->text(), heading).height, content_);
    title->addWidget(hand, 0, Qt::AlignTop);
    title->addWidget(titleText, 1);
    stack->addLayout(title);

    stack->addWidget(wrapping(PermissionGuideText::why(), content_));
    auto* safe = wrapping(PermissionGuideText::safe(), content_);
    appSecondary(*safe);
    stack->addWidget(safe);

    stack->addLayout(stepsBlock(content_));

    // Status: whether the permission is there; one element for accessibility.
    statusRow_ = new QWidget(content_);
    statusRow_->setObjectName("permission:status");
    auto* status = symbolRow(8);
    status->setParent(nullptr);
    statusRow_->setLayout(status);
    // The status text and the symbol below start empty; the showStatus call at the end of the
    // constructor fills them.
    statusText_ = wrapping({}, statusRow_);
    appSecondary(*statusText_);
    statusSymbol_ = new SymbolView({}, 16, {}, 0, statusRow_);
    status->addWidget(statusSymbol_, 0, Qt::AlignTop);
    status->addWidget(statusText_, 1);
    stack->addWidget(statusRow_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    openSettings_ = appButton(qtText(localized("システム設定を開く")), true, content_);
    openSettings_->setObjectName("permission:openSettings");
    auto* relaunch = appButton(qtText(localized("開き直す")), false, content_);
    relaunch->setObjectName("permission:relaunch");
    close_ = appButton(qtText(localized("閉じる")), false, content_);
    close_->setObjectName("permission:close");
    buttons->addWidget(openSettings_, 0, Qt::AlignVCenter);
    buttons->addWidget(relaunch, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(close_, 0, Qt::AlignVCenter);
    stack->addLayout(buttons);

    // A click does nothing here but report to the model; anything that follows on the screen comes
    // back through the model.
    connect(openSettings_, &QPushButton::clicked, this, [this] { model_.openSettings(); });
    connect(relaunch, &QPushButton::clicked, this, [this] { model_.relaunch(); });
    connect(close_, &QPushButton::clicked, this, [this] { model_.close(); });

    // The subscription is kept in statusChanges_ for the view's lifetime. The call after it draws
    // the first status, so the window has a size before any change arrives.
    statusChanges_ = model_.observe([this] { showStatus(); });
    showStatus();
}

// The order of steps matters: the text is set before its first line is measured for the symbol,
// and the window is fitted last. The row's accessible name repeats the text, so the row is read as
// one element.
void PermissionGuideView::showStatus() {
    const auto status = model_.status();
    statusText_->setText(qtText(status.text));
    statusSymbol_->setSymbol(status.symbol, themed(status.symbolColour));
    statusSymbol_->setLineHeight(firstLine(statusText_->text(), statusText_->font()).height);
    statusRow_->setAccessibleName(statusText_->text());
    fitHeight();
}

void PermissionGuideView::fitHeight() {
    // The window takes the content's size: fixed width, the height its text
    // needs now (a changed text has not reached the layouts' caches yet).
    statusRow_->layout()->invalidate();
    statusRow_->updateGeometry();
    QLayout* stack = content_->layout();
    stack->invalidate();
    stack->activate();
    // totalHeightForWidth includes the stack's padding. A status that wraps onto one more line
    // makes the window one line higher.
    setFixedSize(guideWidth, stack->totalHeightForWidth(guideWidth));
}

// Return and Enter call click(), so they pass through the same clicked connection as a mouse
// click, and so does Escape on close_. Every other key goes to the frame.
void PermissionGuideView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openSettings_->click();
        return;
    case Qt::Key_Escape:
        close_->click();
        return;
    default:
        AuxiliaryWindowFrame::keyPressEvent(event);
    }
}

} // namespace pellacor::app
