#include "Trayvane/Panels/BelowBarCell.h"

#include "Trayvane/Panels/BelowBarModel.h"
#include "Trayvane/Panels/PanelColor.h"
#include "Trayvane/Panels/PanelPainting.h"
#include "Trayvane/Theme/AppFont.h"

#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace pellacor::app {

namespace {

// The widest run of the text that a line cannot break (a word), in `font`.
double widestUnbreakable(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    double widest = 0;
    qsizetype start = 0;
    while (breaks.toNextBoundary() != -1) {
        const qsizetype end = breaks.position();
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
        start = end;
    }
    return widest;
}

// The body font, a little smaller for a label with a word too wide for a
// line, so the word keeps whole rather than lose its last letters to a line
// of their own; down to the smallest size, past which it breaks.
QFont labelFont(const QString& text) {
    QFont font = AppFont::body();
    while (font.pixelSize() > BelowBarCell::smallestLabelSize &&
           widestUnbreakable(text, font) > BelowBarCell::labelWidth) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

// The label laid out centred in lines a little narrower than the cell, so
// that the labels of neighbouring cells stand apart; broken between words
// where it can and inside a word where it must; its height comes back.
std::unique_ptr<QTextLayout> wrapped(const QString& text, double& height) {
    auto layout = std::make_unique<QTextLayout>(text, labelFont(text));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    height = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(BelowBarCell::labelWidth);
        line.setPosition(QPointF((BelowBarModel::cellWidth - BelowBarCell::labelWidth) / 2, height));
        height += line.height();
    }
    layout->endLayout();
    height = std::ceil(height);
    return layout;
}

} // namespace

BelowBarCell::BelowBarCell(core::BelowBarEntry entry, const QString& label, QWidget* parent)
    : QAbstractButton(parent), entry_(std::move(entry)), label_(wrapped(label, labelHeight_)) {
    setText(label);
    // A button makes "&" in its text the mark of a shortcut letter; a name
    // is shown as it is and is no shortcut.
    setShortcut(QKeySequence());
    setAccessibleName(label);
    setObjectName(QString::fromStdString("belowbar:" + entry_.id()));
    setFont(AppFont::body());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void BelowBarCell::setIcon(std::optional<QImage> icon) {
    icon_ = std::move(icon);
    update();
}

BelowBarCell::~BelowBarCell() = default;

std::vector<QString> BelowBarCell::labelLines(const QString& label) {
    double height = 0;
    const auto layout = wrapped(label, height);
    std::vector<QString> lines;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        lines.push_back(label.mid(line.textStart(), line.textLength()).trimmed());
    }
    return lines;
}

QSize BelowBarCell::sizeHint() const {
    return {static_cast<int>(BelowBarModel::cellWidth),
            static_cast<int>(std::ceil(BelowBarModel::cellHeight(labelHeight_)))};
}

void BelowBarCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (isDown() || hovering_) {
        const PanelColor& fill = isDown() ? PanelColor::selectedContentBackground : PanelColor::controlAccent;
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, fill.resolved(isDown() ? pressedOpacity : hoverOpacity));
    }
    const QRectF iconRect((bounds.width() - BelowBarModel::iconSide) / 2, BelowBarModel::cellVerticalPadding,
                          BelowBarModel::iconSide, BelowBarModel::iconSide);
    PanelPainting::icon(painter, iconRect, icon_);
    painter.setPen(PanelColor::label.resolved());
    label_->draw(&painter, QPointF(0, iconRect.bottom() + BelowBarModel::iconLabelSpacing));
}

void BelowBarCell::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BelowBarCell::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pellacor::app
