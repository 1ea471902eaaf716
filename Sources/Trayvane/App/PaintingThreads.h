#pragma once

class QThreadPool;

namespace pellacor::app {

// Qt draws large fills and scales large images on the threads of its global
// pool, and lets a thread that has been idle for 30 s go. Each new one makes
// an event loop whose wake-up needs a descriptor, and when the process has
// none left (other processes reach the program, and may keep it short), GLib
// cannot make it and ends the process. So the pool makes its threads once,
// at start, and keeps them for the process's life: no drawing ever needs a
// new one.
struct PaintingThreads {
    PaintingThreads() = delete;

    // At most this many: drawing a menu bar and its windows needs no more.
    static constexpr int most = 4;

    // Makes `pool`'s threads now (as many as the machine runs at once, up to
    // `most`, at least one) and keeps them; Qt's global pool unless given.
    // Returns how many it made. Any thread, once the application exists.
    static int keep(QThreadPool* pool = nullptr);
};

} // namespace pellacor::app
