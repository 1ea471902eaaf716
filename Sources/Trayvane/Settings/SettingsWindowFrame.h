#pragma once

#include "Trayvane/Common/HandedOnce.h"
#include "Trayvane/Windows/AuxiliaryWindowFrame.h"

#include <functional>
#include <utility>

namespace pellacor::app {

// The settings window's top-level widget, an auxiliary window's frame (so
// closing it only hides it, and it tells when it leaves the screen, a
// minimise excepted) that also tells when it is closed (its close button,
// the close command, the program) and when it moves or changes size.
class SettingsWindowFrame final : public AuxiliaryWindowFrame {
    Q_OBJECT

public:
    explicit SettingsWindowFrame(QWidget* parent = nullptr);

    // What the settings window's frame reports beyond the frame's own,
    // handed over once by `setWindowActions`; one that is not set is skipped.
    struct WindowActions {
        std::function<void()> onClose{};
        std::function<void()> onGeometryChange{};
    };
    void setWindowActions(WindowActions actions) { windowActions_.take(std::move(actions)); }
    // Lets go of them for good: a controller that goes before its frame.
    void dropWindowActions() { windowActions_.cut(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HandedOnce<WindowActions> windowActions_{"SettingsWindowFrame"};
};

} // namespace pellacor::app
