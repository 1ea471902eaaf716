#pragma once

#include "Concurrency/MainExecutor.h"
#include "Trayvane/Common/RereadPolicy.h"
#include "Trayvane/Common/UserDefaults.h"

#include <functional>
#include <optional>

namespace pellacor::app {

// Whether the program's user defaults could be read at start, where the
// launch decides from them (the pause for a changed system version, the
// switches, the login item's default). A file that cannot be read for a
// passing reason (descriptors or memory ran short, a signal came) is no
// verdict on it: it is tried again at once a few times, and when it still
// cannot be read the start runs on the defaults' absent values, which count
// neither as a first run nor as a version to remember, and the file is read
// again on later turns as the state document is (`Rereading`). Once it
// reads, `onRead` is called, once, for what the start decided to be decided
// again. Main thread.
class DefaultsAtStart {
public:
    // Tries at once; without an executor, never again. `onRead` is called
    // once when the defaults read on a later turn.
    DefaultsAtStart(UserDefaults defaults, concurrency::MainExecutor* executor,
                    std::function<void()> onRead = {});
    DefaultsAtStart(const DefaultsAtStart&) = delete;
    DefaultsAtStart& operator=(const DefaultsAtStart&) = delete;

    // The defaults have been read (at start or since).
    bool isRead() const { return read_; }

private:
    // A read on a later turn: true once the defaults read.
    bool reread();

    UserDefaults defaults_;
    std::function<void()> onRead_;
    bool read_ = false;
    // Last, so that it goes first: no read is tried any more.
    Rereading rereading_;
};

} // namespace pellacor::app
