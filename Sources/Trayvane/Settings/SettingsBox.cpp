#include "Trayvane/Settings/SettingsBox.h"

#include "Trayvane/Panels/PanelColor.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pellacor::app {

namespace {

class BoxGround final : public QObject {
public:
    static constexpr double cornerRadius = 8;

    explicit BoxGround(QWidget& box) : QObject(&box), box_(box) { box.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_ && event->type() == QEvent::Paint) {
            QPainter painter(&box_);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(box_.rect()), cornerRadius, cornerRadius);
            painter.fillPath(shape, PanelColor::controlBackground.resolved());
        }
        return false;
    }

private:
    QWidget& box_;
};

} // namespace

void paintSettingsBoxGround(QWidget& box) {
    // Owned by the box; the box's own painting follows this one.
    new BoxGround(box);
}

} // namespace pellacor::app
