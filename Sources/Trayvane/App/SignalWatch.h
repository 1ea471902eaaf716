#pragma once

#include <functional>

class QApplication;
class QSocketNotifier;

namespace pellacor::app {

class AppDelegate;

// Acts on the signals SignalPipe delivers to `notifier`: SIGUSR2 prints the
// report, SIGUSR1 presses the permission guide's relaunch button (once the
// program has launched), SIGINT, SIGTERM, SIGHUP and SIGQUIT quit. `program`
// is read at each signal: nothing while the delegate is not made.
void watchSignals(QApplication& application, QSocketNotifier& notifier, AppDelegate* const& program,
                  const std::function<void()>& report);

} // namespace pellacor::app
