/*
 * Draws one below-bar cell and fits its label. labelFont picks one font for a whole panel: it
 * steps down one pixel at a time from the body size until the widest unbreakable run of every
 * label fits labelWidth, leaving out labels that cannot fit even at smallestLabelSize. layOut
 * wraps a label once, through FittedText::fit, into at most maxLabelLines lines, and the cell
 * keeps the result. paintEvent draws the fill, icon and lines. Tooltips appear only for shortened
 * labels, and the enter and leave events toggle hovering_.
 */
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

// The widest run of the label that a line cannot break (a word, with the
// number after it), in `font`.
double widestUnbreakable(const BelowBarCell::LabelText& label, const QFont& font) {
    QString text = label.text;
    if (label.keptEnding.startsWith(QLatin1Char(' ')) && text.size() > label.keptEnding.size() &&
        text.endsWith(label.keptEnding)) {
        // The space before the ordinal becomes a no-break space, so the last word and the number
        // measure as one run. For example, "Mail 2" with the ending " 2" measures "Mail 2" whole
        // rather than "Mail" and "2". The size test makes sure some text comes before the ending.
        text[text.size() - label.keptEnding.size()] = QChar(QChar::Nbsp);
    }
    const QFontMetricsF metrics(font);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    double widest = 0;
    qsizetype start = 0;
    // Each line-break opportunity ends a run. trimmed() drops the trailing blank, so a space after
    // a word does not widen it.
    while (breaks.toNextBoundary() != -1) {
        const qsizetype end = breaks.position();
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
        start = end;
    }
    return widest;
}

} // namespace

QFont BelowBarCell::labelFont(const std::vector<LabelText>& labels) {
    QFont smallest = AppFont::body();
    smallest.setPixelSize(smallestLabelSize);
    // A word too wide even at the smallest size breaks, and makes no label smaller.
    std::vector<const LabelText*> keepable;
    for (const LabelText& label : labels) {
        // A label that cannot fit even at the smallest size is left out, so one overlong word does
        // not drag every label down to the smallest size.
        if (widestUnbreakable(label, smallest) <= labelWidth) {
            keepable.push_back(&label);
        }
    }
    QFont font = AppFont::body();
    const auto allFit = [&keepable](const QFont& at) {
        return std::all_of(keepable.begin(), keepable.end(), [&at](const LabelText* label) {
            return widestUnbreakable(*label, at) <= labelWidth;
        });
    };
    // Example: a run that fits only at 13 px, with a 15 px body font, makes the loop try 15, then
    // 14, then 13, where it stops. The loop also stops at smallestLabelSize.
    while (font.pixelSize() > smallestLabelSize && !allFit(font)) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

BelowBarCell::Label BelowBarCell::layOut(const QString& text, const QString& keptEnding, const QFont& font,
                                         TellingPart telling) {
    Label label{font, {}, 0};
    label.lines = FittedText::fit(text, label.font, labelWidth, maxLabelLines, keptEnding, telling);
    // Example: 2 lines with a line height of 15.4 give 30.8, which is rounded up to a height of
    // 31.
    label.height = std::ceil(static_cast<double>(label.lines.lines.size()) * label.lines.lineHeight);
    return label;
}

BelowBarCell::BelowBarCell(core::BelowBarEntry entry, const QString& label, const QFont& font,
                           TellingPart telling, QWidget* parent)
    : QAbstractButton(parent), entry_(std::move(entry)),
      label_(layOut(label, QString::fromStdString(BelowBarModel::ordinalMark(entry_)), font, telling)) {
    // The full, uncut label is kept as the button's text; the tooltip shows it.
    setText(label);
    // A button makes "&" in its text the mark of a shortcut letter; a name
    // is shown as it is and is no shortcut.
    setShortcut(QKeySequence());
    setAccessibleName(label);
    setObjectName(QString::fromStdString("belowbar:" + entry_.id()));
    setFont(AppFont::body());
    setAttribute(Qt::WA_Hover);
    // Cells never take keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

void BelowBarCell::setIcon(std::optional<QImage> icon) {
    icon_ = std::move(icon);
    update();
}

BelowBarCell::~BelowBarCell() = default;

std::vector<QString> BelowBarCell::labelLines(const QString& label, const QString& keptEnding) {
    // The font is chosen for this label alone, as if it were the panel's only label, with a
    // default telling part.
    return layOut(label, keptEnding, labelFont({{label, keptEnding}}), {}).lines.lines;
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
    // A pressed cell takes the stronger fill even while the pointer is over it.
    if (isDown() || hovering_) {
        const PanelColor& fill = isDown() ? PanelColor::selectedContentBackground : PanelColor::controlAccent;
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, fill.resolved(isDown() ? pressedOpacity : hoverOpacity));
    }
    // The icon is centred horizontally and sits the vertical padding below the cell's top.
    const QRectF iconRect((bounds.width() - BelowBarModel::iconSide) / 2, BelowBarModel::cellVerticalPadding,
                          BelowBarModel::iconSide, BelowBarModel::iconSide);
    PanelPainting::icon(painter, iconRect, icon_);
    // Centred in lines a little narrower than the cell, so that the labels
    // of neighbouring cells stand apart.
    painter.setPen(PanelColor::label.resolved());
    painter.setFont(label_.font);
    double top = iconRect.bottom() + BelowBarModel::iconLabelSpacing;
    for (const QString& line : label_.lines.lines) {
        // Example: in a cell 110 wide, each line's 98-wide rectangle starts at x = 6.
        painter.drawText(QRectF((bounds.width() - labelWidth) / 2, top, labelWidth, label_.lines.lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, line);
        top += label_.lines.lineHeight;
    }
}

bool BelowBarCell::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Returning true after hiding and ignoring means an uncut label shows no tooltip at all.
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
    // hovering_ drives the fill in paintEvent, and update() repaints it.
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
