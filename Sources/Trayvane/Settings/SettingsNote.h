#pragma once

class QLabel;
class QWidget;

namespace pellacor::app {

// A note from another part of the program on a settings page (the layout
// folder's grant, why edits are not saved): warning text on a rounded box in
// the control background, both following the appearance. Hidden until the
// page gives it a text.
QLabel* settingsNote(QWidget* parent);

} // namespace pellacor::app
