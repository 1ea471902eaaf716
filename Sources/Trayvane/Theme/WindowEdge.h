#pragma once

#include "Trayvane/Theme/ThemeColor.h"

#include <QWidget>

namespace pellacor::app {

// The edge a window of the program draws around itself: a line along its
// border and, inside it, a shade that fades towards the middle, both in the
// colours of the appearance it is drawn in. Without a window manager nothing
// else marks where a window ends; a sheet or a notice over a window of the
// same colour would read as part of it, with the text beneath cut off at an
// edge no one can see. With a window manager it is drawn all the same, inside
// the frame the manager adds.
//
// It is drawn by a widget that lies over the whole window, above its content,
// and takes no click, no pointer and no keyboard; it keeps to the window's
// size and above whatever is put into the window later.
class WindowEdge final : public QWidget {
    Q_OBJECT

public:
    static constexpr ThemeColor line = ThemeColor::dynamic(0x8A8A8E, 0x85858C);
    // The shade is black, this opaque at the line, clear this far in.
    static constexpr double shadeOpacityLight = 0.14;
    static constexpr double shadeOpacityDark = 0.45;
    static constexpr int shadeWidth = 6;

    // Gives `window` its edge for as long as it lives; answers the one it has.
    static WindowEdge& of(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit WindowEdge(QWidget& window);
};

} // namespace pellacor::app
