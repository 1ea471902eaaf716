#pragma once

class QWidget;

namespace pellacor::app {

// Where the keyboard goes when one of the program's windows, panels or sheets
// closes while it has it: to the topmost window of the program still on
// screen, by one order of all of them as they were shown or raised (the order
// a display without a window manager stacks them in), at the control that had
// the keyboard in it last (its first stop when that control is gone, hidden
// or disabled), its ring shown, so that the person sees at once where the
// next key goes; a window with a sheet on it hands it to the sheet. Only when
// none of the program's windows is left on screen does it go to the desktop's
// own window. On a desktop without a window manager nobody else does it: the
// keyboard would fall to the root window and keys would reach whichever
// window lies under the pointer, unseen. A window the person has already
// left for another closes without taking anything back from that one.
// Main thread only.
struct KeyboardReturn {
    // Follows `window` (a top-level widget) from now on, every time it opens,
    // is raised and closes; once per window, a second call does nothing.
    static void follow(QWidget& window);

    // The window outside the program that takes the keyboard when the last
    // of the program's windows on screen closes with it: the desktop's own.
    // Nothing: the keyboard then stays where the display leaves it.
    static void setDesktop(QWidget* desktop);

    // Shows the ring on whatever control has the keyboard in `window`, now
    // and whenever the keyboard moves inside it, as a window that opens with
    // a control chosen for the keyboard shows it: a person who reaches for
    // Tab sees where it starts.
    static void showRing(QWidget& window);

    // Whether a sheet of the program (or a panel that holds it) stands on
    // `window` now: whatever the window shows underneath waits for it.
    static bool hasSheet(const QWidget& window);

    // Brings `window` to the front with whatever windows of the program stand
    // on it (its sheets, and theirs, and a panel that holds the whole program
    // until it answers), the last of them keeping the keyboard: without a
    // window manager nothing else keeps a sheet over the window it belongs
    // to, and a window raised over its own sheet takes no key or click at all.
    static void raiseWithSheets(QWidget& window);
};

} // namespace pellacor::app
