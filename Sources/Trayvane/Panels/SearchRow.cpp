#include "Trayvane/Panels/SearchRow.h"

#include "Trayvane/Panels/BelowBarModel.h"
#include "Trayvane/Panels/PanelColor.h"
#include "Trayvane/Panels/PanelPainting.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FittingLabel.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace pellacor::app {

SearchRow::SearchRow(core::SearchCandidate candidate, const QString& label, const QString& sectionTitle,
                     TellingPart telling, QWidget* parent)
    : QAbstractButton(parent), candidate_(std::move(candidate)), label_(label), sectionTitle_(sectionTitle),
      telling_(telling) {
    setText(label);
    // A button makes "&" in its text the mark of a shortcut letter; a name
    // is shown as it is and is no shortcut.
    setShortcut(QKeySequence());
    setObjectName(QString::fromStdString("search:" + candidate_.id()));
    setAccessibleName(label + "（" + sectionTitle + "）");
    setFont(AppFont::body());
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(rowHeight);
}

void SearchRow::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    update();
}

void SearchRow::setIcon(std::optional<QImage> icon) {
    icon_ = std::move(icon);
    update();
}

void SearchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (selected_) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, PanelColor::controlAccent.resolved(selectedOpacity));
    }

    const QRectF iconRect(horizontalPadding, (bounds.height() - iconSide) / 2, iconSide, iconSide);
    PanelPainting::icon(painter, iconRect, icon_);

    // The section title keeps its whole width; the label gets what is left
    // and is cut with an ellipsis when it does not fit on its line.
    const double titleWidth = QFontMetricsF(AppFont::secondary()).horizontalAdvance(sectionTitle_);
    const double titleLeft = bounds.width() - horizontalPadding - titleWidth;
    painter.setFont(AppFont::secondary());
    painter.setPen(AppColor::secondaryText.resolved());
    painter.drawText(QRectF(titleLeft, 0, titleWidth, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     sectionTitle_);

    const QRectF labelRect = labelArea();
    painter.setFont(AppFont::body());
    painter.setPen(PanelColor::label.resolved());
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
}

QRectF SearchRow::labelArea() const {
    const double titleWidth = QFontMetricsF(AppFont::secondary()).horizontalAdvance(sectionTitle_);
    const double titleLeft = width() - horizontalPadding - titleWidth;
    const double labelLeft = horizontalPadding + iconSide + spacing;
    return {labelLeft, 0, std::max(0.0, titleLeft - minimumGap - labelLeft), static_cast<double>(height())};
}

QString SearchRow::shownLabel() const {
    // A name cut short keeps its ordinal, so two items of one application
    // stay apart, and what tells it from the other labels.
    const auto fitted =
        FittedText::fit(label_, AppFont::body(), labelArea().width(), 1,
                        QString::fromStdString(BelowBarModel::ordinalMark(candidate_.entry)), telling_);
    return fitted.lines.empty() ? QString() : fitted.lines.front();
}

bool SearchRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A label cut short shows whole where it is pointed at.
        if (shownLabel() != label_) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), label_, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractButton::event(event);
}

} // namespace pellacor::app
