#pragma once

#include "DemoDesktop/ControlsPanel.h"
#include "DemoDesktop/DesktopStateFolder.h"
#include "DemoDesktop/DesktopView.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace pellacor::demo {

// The one window of the demo desktop: the desktop view, and the controls panel beside it.
class DesktopWindow final : public QWidget {
    Q_OBJECT

public:
    explicit DesktopWindow(const std::shared_ptr<platform::SimulatedPlatform>& platform,
                           QWidget* parent = nullptr);

    DesktopView& view() { return *view_; }
    ControlsPanel& controls() { return *controls_; }

    // Shows the desktop in the appearance the person left it in, and keeps
    // the appearance and the wish to hold Shift at the next launch in `state`
    // as the person changes them on the controls panel; `unsaved` is told
    // what could not be written.
    void keepSettingsIn(const DesktopStateFolder& state,
                        const std::function<void(const std::string& what)>& unsaved = {});

signals:
    // The person closed the window: the desktop, and whatever runs on it, ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DesktopView* view_;
    ControlsPanel* controls_;
};

} // namespace pellacor::demo
