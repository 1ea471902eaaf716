#include "Trayvane/App/SignalWatch.h"

#include "Trayvane/App/AppDelegate.h"
#include "Trayvane/App/PanelsComponent.h"
#include "Trayvane/App/SignalPipe.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

namespace pellacor::app {

void watchSignals(QApplication& application, QSocketNotifier& notifier, AppDelegate* const& program,
                  const std::function<void()>& report) {
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, [&program, report] {
        const auto signal = SignalPipe::next();
        if (!signal) {
            return;
        }
        if (*signal == SIGUSR2) {
            report();
            return;
        }
        if (*signal == SIGUSR1) {
            // One new instance, however often it is asked for before this one ends.
            if (program != nullptr && program->hasLaunched()) {
                program->panels().permissionGuide().model().relaunch();
            }
            return;
        }
        // Not quit(): that asks every window to close and gives up when one
        // refuses (the search panel answers a close as Escape), and a
        // termination signal must end the program whatever is open.
        QCoreApplication::exit(0);
    });
}

} // namespace pellacor::app
