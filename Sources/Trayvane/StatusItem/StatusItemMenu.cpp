#include "Trayvane/StatusItem/StatusItemMenu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <optional>
#include <utility>

namespace pellacor::app {

void StatusItemMenu::runOnPrimaryScreen(QMenu& menu, const core::Rect& buttonFrame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double height = screen != nullptr ? screen->geometry().height() : 0;
    menu.popup(QPoint(static_cast<int>(std::lround(buttonFrame.minX())),
                      static_cast<int>(std::lround(height - buttonFrame.minY()))));
}

void StatusItemMenu::open(platform::StatusItem& item, QMenu& menu, const Runner& run,
                          std::shared_ptr<platform::ProgramWindows> programWindows,
                          std::function<void()> closed) {
    item.performClickWithMenu(
        [&menu, &run, programWindows = std::move(programWindows),
         closed = std::move(closed)](const core::Rect& frame, std::function<void()> detach) {
            // Below the button, in top-down bounds: the bar stands at the top of
            // the first screen, so the button's bottom lies its height down.
            std::optional<std::uint32_t> window;
            if (programWindows) {
                const QSize size = menu.sizeHint();
                window = programWindows->windowOpened(
                    platform::ProgramWindows::menuLayer,
                    core::Rect(frame.minX(), frame.height(), size.width(), size.height()));
            }
            if (run) {
                run(menu, frame);
            } else {
                runOnPrimaryScreen(menu, frame);
            }
            whenClosed(menu, [programWindows, window, detach = std::move(detach), closed] {
                if (window) {
                    programWindows->windowClosed(*window);
                }
                detach();
                if (closed) {
                    closed();
                }
            });
        });
}

// The program waits for no menu in a loop of its own: a menu still open
// reports its closing when it hides.
void StatusItemMenu::whenClosed(QMenu& menu, std::function<void()> closed) {
    if (!menu.isVisible()) {
        closed();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(&menu, &QMenu::aboutToHide, &menu, [connection, &menu, closed = std::move(closed)] {
            QObject::disconnect(*connection);
            // A chosen entry is triggered right after the menu
            // hides; it acts while the menu is still attached.
            QTimer::singleShot(0, &menu, closed);
        });
}

} // namespace pellacor::app
