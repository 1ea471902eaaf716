#include "Trayvane/Settings/SettingsPageArea.h"

#include "Trayvane/Theme/AppFont.h"

#include <QApplication>
#include <QFrame>
#include <QLayout>
#include <QWidget>

namespace pellacor::app {

namespace {

void collect(QLayout& layout, std::vector<QWidget*>& order);

void collect(QWidget& widget, std::vector<QWidget*>& order) {
    if ((widget.focusPolicy() & Qt::TabFocus) != 0) {
        order.push_back(&widget);
    }
    if (QLayout* own = widget.layout()) {
        collect(*own, order);
    }
}

void collect(QLayout& layout, std::vector<QWidget*>& order) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* widget = item->widget()) {
            collect(*widget, order);
        } else if (QLayout* inner = item->layout()) {
            collect(*inner, order);
        }
    }
}

} // namespace

QVBoxLayout* settingsPageColumn(QScrollArea& area, const QString& identifier) {
    area.setObjectName(identifier);
    area.setWidgetResizable(true);
    area.setMinimumWidth(520);
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setFocusPolicy(Qt::NoFocus);
    scrollToFocus(area);

    auto* page = new QWidget;
    page->setObjectName(identifier + QStringLiteral(":page"));
    page->setFont(AppFont::body());
    auto* column = new QVBoxLayout(page);
    column->setSpacing(18);
    column->setContentsMargins(20, 20, 20, 20);
    return column;
}

void scrollToFocus(QScrollArea& area) {
    QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget* /*old*/, QWidget* now) {
        if (now != nullptr && area.widget() != nullptr && area.widget()->isAncestorOf(now)) {
            area.ensureWidgetVisible(now);
        }
    });
}

std::vector<QWidget*> readingOrder(QWidget& content) {
    std::vector<QWidget*> order;
    if (QLayout* own = content.layout()) {
        collect(*own, order);
    }
    return order;
}

void followReadingOrder(QWidget& content) {
    const std::vector<QWidget*> order = readingOrder(content);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

} // namespace pellacor::app
