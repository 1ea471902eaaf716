#pragma once

class QMenu;

namespace pellacor::app {

// How a menu of choices marks the chosen one: a check mark before it, and
// nothing before the others, as a pop-up menu does; never a row of boxes to
// tick. Only the mark is drawn differently: sizes, texts and colours stay the
// style's.
struct MenuCheckMark {
    // From now on `menu` marks its checked entries so. A submenu is a menu of
    // its own and is given the mark on its own.
    static void apply(QMenu& menu);
};

} // namespace pellacor::app
