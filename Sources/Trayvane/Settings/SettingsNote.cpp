#include "Trayvane/Settings/SettingsNote.h"

#include "Trayvane/Settings/SettingsBox.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QLabel>

namespace pellacor::app {

QLabel* settingsNote(QWidget* parent) {
    auto* box = new QLabel(parent);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setFont(AppFont::secondary());
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    box->setContentsMargins(10, 10, 10, 10);
    // The box is painted and only the text's colour sits in the palette: a
    // style sheet would hold the box to the appearance it was made in.
    paintSettingsBoxGround(*box);
    appTextColour(*box, AppColor::warningText);
    box->hide();
    return box;
}

void showSettingsNote(QLabel& note, const std::optional<std::string>& text) {
    note.setText(text ? qtText(*text) : QString());
    note.setVisible(text.has_value());
}

} // namespace pellacor::app
