#include "Trayvane/Panels/FloatingPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cmath>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace pellacor::app {

namespace {

// Whether a compositing manager runs on an X11 display: one owns the
// selection "_NET_WM_CM_S<n>" of some screen n while it composes that screen.
// Nothing when the program does not run on X11 or the display cannot be asked.
std::optional<bool> x11CompositorRunning() {
    const auto* x11 =
        qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 == nullptr ? nullptr : x11->connection();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(
                connection,
                xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
                nullptr),
            &std::free);
        if (!atom) {
            return std::nullopt;
        }
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                          nullptr),
            &std::free);
        if (!owner) {
            return std::nullopt;
        }
        if (owner->owner != XCB_NONE) {
            return true;
        }
    }
    return false;
}

} // namespace

FloatingPanel::FloatingPanel(const char* identifier)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(identifier);
    setAccessibleName(identifier);
    // Where clear pixels would show black, the panel is opaque and what it
    // holds draws a card without rounded corners.
    setAttribute(Qt::WA_TranslucentBackground, screenShowsThroughClearPixels());
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool FloatingPanel::showsThroughClearPixels(std::string_view platform,
                                            std::optional<bool> compositorRunning) {
    if (platform == "xcb") {
        return compositorRunning.value_or(false);
    }
    return true;
}

bool FloatingPanel::screenShowsThroughClearPixels() {
    const std::string platform = QGuiApplication::platformName().toStdString();
    return showsThroughClearPixels(platform, platform == "xcb" ? x11CompositorRunning() : std::nullopt);
}

QPoint FloatingPanel::onScreen(core::Point topDown) {
    return {static_cast<int>(std::lround(topDown.x)), static_cast<int>(std::lround(topDown.y))};
}

void FloatingPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (actions_->onCancel) {
        actions_->onCancel();
    }
    event->accept();
}

} // namespace pellacor::app
