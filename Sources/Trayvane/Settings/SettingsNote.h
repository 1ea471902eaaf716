#pragma once

class QLabel;
class QWidget;

namespace pellacor::app {

// A settings page's note about another part of the program (the layout
// folder, a save that failed): wrapped warning text on a rounded box that
// follows the appearance. Hidden until the page gives it a text.
QLabel* settingsNote(QWidget* parent);

} // namespace pellacor::app
