#pragma once

#include "Concurrency/MainExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Time.h"
#include "Trayvane/Common/UrlOpener.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace pellacor::app {

// The desktop's URL handler as the program uses it: xdg-open, run for each
// URL, whose end says whether it opened it. (Qt's own way answers once the
// handler has started, so a handler that found no program for the URL, "no
// method available", would pass for one that opened it.) A handler that ends
// with status 0 opened the URL; one that cannot start, crashes or ends with
// another status did not; one still running after `grace` is running the
// program it opened in the foreground, and opened it. Main thread.
class DesktopUrlOpener {
public:
    // How one run of the handler ended: its exit status, or nothing when it
    // could not start or did not end normally.
    using Ended = std::function<void(std::optional<int> status)>;
    // Starts the handler for the URL; `ended` comes once it has ended.
    using Launch = std::function<void(const std::string& url, Ended ended)>;

    static constexpr concurrency::Duration grace = std::chrono::seconds(5);

    DesktopUrlOpener() = delete;

    // An opener over `launch` that answers once: when the handler ends, or
    // when `sleep` on `executor` has waited `grace` (no such wait without an
    // executor).
    static UrlOpener over(Launch launch, concurrency::MainExecutor* executor, concurrency::Sleep sleep);
    // Runs the program `handler` with the URL as its one argument, its output
    // thrown away and its complaints on the program's standard error.
    static Launch process(QString handler);
    // The program that opens a URL, from the PATH as it is now: xdg-open;
    // without it a browser, as the toolkit would choose one ($DEFAULT_BROWSER,
    // $BROWSER, then a few well-known ones), which it would start itself with
    // this program's raised descriptor limit. Empty when there is none.
    static QString handler();
    // The handler as it is at each opening, run as `process` runs it (so it
    // gets the program's limits back); without one, nothing opens the URL.
    static UrlOpener desktop(concurrency::MainExecutor* executor, concurrency::Sleep sleep);
};

} // namespace pellacor::app
