#include "Trayvane/Theme/ThemeViews.h"

#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/AppearanceFollower.h"

#include <QApplication>

namespace pellacor::app {

void appHeading(QWidget& view) {
    view.setFont(AppFont::heading());
}

void appSecondary(QWidget& view) {
    view.setFont(AppFont::secondary());
    appSecondaryColour(view);
}

void appSecondaryColour(QWidget& view) {
    appTextColour(view, AppColor::secondaryText);
}

void appTextColour(QWidget& view, ThemeColor colour) {
    AppearanceFollower::follow(view, QStringLiteral("text"), [colour](QWidget& shown) {
        // Only these roles are the view's own; the rest follow the application.
        QPalette palette;
        const QColor resolved = colour.resolved(appearanceOf(QApplication::palette()));
        palette.setColor(QPalette::WindowText, resolved);
        palette.setColor(QPalette::Text, resolved);
        shown.setPalette(palette);
    });
}

void appSecondaryFont(QWidget& view) {
    view.setFont(AppFont::secondary());
}

AppButton* appButton(const QString& text, bool prominent, QWidget* parent) {
    return new AppButton(text, prominent, parent);
}

} // namespace pellacor::app
