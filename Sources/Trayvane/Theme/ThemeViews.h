#pragma once

#include "Trayvane/Theme/ThemeColor.h"

#include <QWidget>

namespace pellacor::app {

class AppButton;

// The theme applied to a view in one call, in place of setting fonts and
// colours one by one.
// The heading font.
void appHeading(QWidget& view);
// The secondary font and the secondary text colour, kept in step with the appearance.
void appSecondary(QWidget& view);
// The secondary text colour alone, kept in step with the appearance.
void appSecondaryColour(QWidget& view);
// A text colour of the theme, kept in step with the appearance; the view's
// other colours follow the application's.
void appTextColour(QWidget& view, ThemeColor colour);
// The secondary font alone.
void appSecondaryFont(QWidget& view);
// A button of the program's style.
AppButton* appButton(const QString& text, bool prominent, QWidget* parent = nullptr);

} // namespace pellacor::app
