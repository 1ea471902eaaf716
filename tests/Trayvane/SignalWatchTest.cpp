#include "Trayvane/App/SignalWatch.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "Trayvane/App/SignalPipe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;

namespace {

// A window that answers a close as something else, as the search panel
// takes it for Escape and stays.
class RefusesToClose : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// A termination signal ends the program even while a window on screen
// refuses to close; asking the windows first left it running until the
// person closed that window by hand.
TEST(SignalWatchTest, ATerminationSignalEndsTheProgramThoughAWindowRefusesToClose) {
    // SIGHUP stands for the termination signals here: the test runner may
    // send SIGTERM to this process, which must still end it.
    ASSERT_TRUE(app::SignalPipe::install({SIGHUP}));
    QApplication& application = pellacor::testing::offscreenApplication();
    QSocketNotifier notifier(app::SignalPipe::readEnd(), QSocketNotifier::Read);
    app::AppDelegate* program = nullptr;
    app::watchSignals(application, notifier, program, [] {});
    RefusesToClose window;
    window.show();

    QTimer::singleShot(0, [] { ::raise(SIGHUP); });
    // Still running after this long means the signal was refused.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    const int status = QCoreApplication::exec();
    ::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(status, 0) << "99: still running ten seconds after the signal";
}

} // namespace

} // namespace PELLACOR_TEST_FILE
