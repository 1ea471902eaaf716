#include "Trayvane/Panels/BelowBarCell.h"

#include "Trayvane/Panels/BelowBarModel.h"
#include "Trayvane/Panels/PanelColor.h"
#include "Trayvane/Panels/PanelPainting.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FittingLabel.h"

#include <QHelpEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <algorithm>
#include <cmath>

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

} // namespace

BelowBarCell::Label BelowBarCell::layOut(const QString& text, const QString& keptEnding) {
    Label label{labelFont(text), {}, 0};
    label.lines = FittedText::fit(text, label.font, labelWidth, maxLabelLines, keptEnding);
    label.height = std::ceil(static_cast<double>(label.lines.lines.size()) * label.lines.lineHeight);
    return label;
}

BelowBarCell::BelowBarCell(core::BelowBarEntry entry, const QString& label, QWidget* parent)
    : QAbstractButton(parent), entry_(std::move(entry)),
      label_(layOut(label, QString::fromStdString(BelowBarModel::ordinalMark(entry_)))) {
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

std::vector<QString> BelowBarCell::labelLines(const QString& label, const QString& keptEnding) {
    return layOut(label, keptEnding).lines.lines;
}

QSize BelowBarCell::sizeHint() const {
    return {static_cast<int>(BelowBarModel::cellWidth),
            static_cast<int>(std::ceil(BelowBarModel::cellHeight(label_.height)))};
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
    // Centred in lines a little narrower than the cell, so that the labels
    // of neighbouring cells stand apart.
    painter.setPen(PanelColor::label.resolved());
    painter.setFont(label_.font);
    double top = iconRect.bottom() + BelowBarModel::iconLabelSpacing;
    for (const QString& line : label_.lines.lines) {
        painter.drawText(QRectF((bounds.width() - labelWidth) / 2, top, labelWidth, label_.lines.lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, line);
        top += label_.lines.lineHeight;
    }
}

bool BelowBarCell::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (label_.lines.shortened) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractButton::event(event);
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
