#pragma once

#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace pellacor::app {

// A note from another part of the program on a settings page (the layout
// folder's grant, why edits are not saved): warning text on a rounded box in
// the control background, both following the appearance. Hidden until the
// page gives it a text.
QLabel* settingsNote(QWidget* parent);

// Gives a note, or any other line of a settings page that says something
// only at times, its text and shows it; hides it while there is none.
void showSettingsNote(QLabel& note, const std::optional<std::string>& text);

} // namespace pellacor::app
