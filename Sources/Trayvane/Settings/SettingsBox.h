#pragma once

class QWidget;

namespace pellacor::app {

// Gives a box of a settings page (a list of rows, a note) its ground: the
// control background on a rectangle with rounded corners, painted under
// what the box draws itself. The colour is resolved at every paint, so the
// box follows the appearance by being repainted. A style sheet would instead
// make its background part of the palette of the box and of every widget
// inside it, fixed in the appearance it was made in.
void paintSettingsBoxGround(QWidget& box);

} // namespace pellacor::app
