#pragma once

namespace pellacor::app {

// The style draws push buttons, combo boxes and scroll bars into pixmaps it
// keeps in Qt's pixmap cache, one cache for the whole process, under text keys
// that hold the palette each was drawn with. Each appearance switch brings a
// new palette, and so does each row of a page made again (a profile switch, a
// moved application), so the keys never repeat; and Qt 6.4 keeps every key it
// was given, also once its pixmap has gone (pushed out by newer ones, or the
// cache emptied), so a limit on the pixmaps does not bound the memory. The
// program's windows are small and seldom drawn: the style draws them afresh
// each time, and the cache keeps nothing.
struct StylePixmaps {
    StylePixmaps() = delete;

    // Keeps Qt's pixmap cache empty from now on. On the main thread, once the
    // application exists.
    static void keepNone();
};

} // namespace pellacor::app
