#include "Trayvane/Theme/MenuCheckMark.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace pellacor::app {

namespace {

// The side of the mark and its distance from the entry's leading edge, in
// the column the style keeps for marks before the texts.
constexpr int markSide = 14;
constexpr int markInset = 7;

class CheckMarkStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || item == nullptr ||
            item->checkType != QStyleOptionMenuItem::NonExclusive) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The entry as one that takes no mark, in a menu that keeps the
        // marks' column, so its text stays where the others' are.
        QStyleOptionMenuItem plain(*item);
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        plain.checked = false;
        plain.menuHasCheckableItems = true;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        if (item->checked) {
            drawMark(*item, *painter);
        }
    }

private:
    static void drawMark(const QStyleOptionMenuItem& item, QPainter& painter) {
        QRect box(item.rect.left() + markInset, item.rect.center().y() - markSide / 2, markSide, markSide);
        box = visualRect(item.direction, item.rect, box);
        const bool enabled = (item.state & State_Enabled) != 0;
        const bool selected = (item.state & State_Selected) != 0 && enabled;
        const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
        const QColor colour = item.palette.color(enabled ? QPalette::Active : QPalette::Disabled, role);
        QPainterPath mark;
        mark.moveTo(box.left() + 0.18 * markSide, box.top() + 0.52 * markSide);
        mark.lineTo(box.left() + 0.42 * markSide, box.top() + 0.76 * markSide);
        mark.lineTo(box.left() + 0.84 * markSide, box.top() + 0.24 * markSide);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
        painter.restore();
    }
};

// One style for every menu, made on first use over the application's style
// and kept until the application ends.
QStyle* checkMarkStyle() {
    static QPointer<CheckMarkStyle> style;
    if (style.isNull()) {
        style = new CheckMarkStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void MenuCheckMark::apply(QMenu& menu) {
    menu.setStyle(checkMarkStyle());
}

} // namespace pellacor::app
