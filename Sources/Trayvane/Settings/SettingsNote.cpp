#include "Trayvane/Settings/SettingsNote.h"

#include "Trayvane/Panels/PanelColor.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/Appearance.h"
#include "Trayvane/Theme/AppearanceFollower.h"

#include <QApplication>
#include <QLabel>

namespace pellacor::app {

QLabel* settingsNote(QWidget* parent) {
    auto* box = new QLabel(parent);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setFont(AppFont::secondary());
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    AppearanceFollower::follow(*box, QStringLiteral("note"), [](QWidget& shown) {
        const Appearance appearance = appearanceOf(QApplication::palette());
        const QColor fill = PanelColor::controlBackground.colour.resolved(appearance);
        shown.setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 10px; }")
                .arg(AppColor::warningText.resolved(appearance).name(), fill.name()));
    });
    box->hide();
    return box;
}

} // namespace pellacor::app
