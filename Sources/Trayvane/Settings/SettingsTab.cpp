/*
 * Builds and draws one settings-window tab as a checkable button. The constructor names and labels
 * it from its page in the body font. `setSelected` changes the checked state and the font
 * together, then asks for a new layout and a repaint. `sizeHint` always measures in the heading
 * font, and `paintEvent` draws the selected look under the label.
 */
#include "Trayvane/Settings/SettingsTab.h"

#include "Trayvane/Panels/PanelColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/QtText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <string>

namespace pellacor::app {

SettingsTab::SettingsTab(SettingsPage page, QWidget* parent) : QAbstractButton(parent) {
    // The object name is "tab:" followed by the page's raw value, so each page's tab can be found
    // by name.
    setObjectName(QStringLiteral("tab:") + qtText(std::string(rawValue(page))));
    setText(qtTitle(title(page)));
    setAccessibleName(text());
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFont(AppFont::body());
}

void SettingsTab::setSelected(bool selected) {
    // An unchanged state returns early, skipping the font change, relayout and repaint.
    if (selected == isChecked()) {
        return;
    }
    setChecked(selected);
    setFont(selected ? AppFont::heading() : AppFont::body());
    updateGeometry();
    update();
}

QSize SettingsTab::sizeHint() const {
    // Measured in the heading font, so selecting a tab never shifts its neighbours.
    const QFontMetrics metrics(AppFont::heading());
    const QSize label = metrics.size(Qt::TextSingleLine, text());
    // A label measuring 80×17 in the heading font gives a hint of 112×29 (80 + 2·16, 17 + 2·6).
    return {label.width() + 2 * horizontalMargin, label.height() + 2 * verticalMargin};
}

void SettingsTab::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    // Only the selected tab gets the rounded fill and the accent bar; an unselected one draws its
    // label alone.
    if (isSelected()) {
        QPainterPath fill;
        fill.addRoundedRect(area, cornerRadius, cornerRadius);
        painter.fillPath(fill, PanelColor::controlBackground.resolved());
        // The bar sits on the bottom edge, 3 high and inset 10 on each side, so a 112-wide tab
        // gets a 92-wide bar.
        const QRectF barArea(area.left() + barInset, area.bottom() - barHeight, area.width() - 2 * barInset,
                             barHeight);
        QPainterPath bar;
        bar.addRoundedRect(barArea, barHeight / 2, barHeight / 2);
        painter.fillPath(bar, PanelColor::controlAccent.resolved());
    }
    // This is the widget's own font, which `setSelected` switches between body and heading.
    painter.setFont(font());
    painter.setPen(PanelColor::label.resolved());
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace pellacor::app
