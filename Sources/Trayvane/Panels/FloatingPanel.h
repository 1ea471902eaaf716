#pragma once

#include "MenuBarCore/Geometry/Geometry.h"
#include "Trayvane/Common/HandedOnce.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace pellacor::app {

// A panel window of the program: borderless, transparent where the screen
// can show what lies behind a window (what it holds draws the visible card),
// floating above ordinary windows, kept for the whole run (closing only hides
// it). Escape that reaches it calls its `onCancel`.
class FloatingPanel : public QWidget {
    Q_OBJECT

public:
    // What the panel reports, handed over once by `setActions`; one that is
    // not set is skipped.
    struct Actions {
        // Escape reached the panel (or, for the search panel, a close).
        std::function<void()> onCancel{};
        // The panel was the active window and is no longer; told by a panel
        // that follows its activation, as the search panel does.
        std::function<void()> onResignKey{};
        // The panel has become the active window; told likewise.
        std::function<void()> onBecomeKey{};
    };
    void setActions(Actions actions) { actions_.take(std::move(actions)); }
    const Actions& actions() const { return actions_.get(); }

    // Whether a window's clear pixels show what lies behind it on a display
    // of the Qt platform `platform`: on X11 only while a compositing manager
    // runs (`compositorRunning`, nothing when it could not be asked), since
    // without one they show black; every other platform composes itself.
    static bool showsThroughClearPixels(std::string_view platform, std::optional<bool> compositorRunning);
    // The same for the display the program runs on, asked now.
    static bool screenShowsThroughClearPixels();

    // Where a top-down point of the screens lies on the real screen when the
    // desktop maps them one to one: the point itself, rounded.
    static QPoint onScreen(core::Point topDown);

protected:
    // `identifier` is its accessibility identifier (and object name).
    explicit FloatingPanel(const char* identifier);

    void keyPressEvent(QKeyEvent* event) override;

private:
    HandedOnce<Actions> actions_{"FloatingPanel"};
};

} // namespace pellacor::app
