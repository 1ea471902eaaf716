#pragma once

#include "DemoDesktop/ControlsPanel.h"
#include "DemoDesktop/DesktopStateFolder.h"
#include "DemoDesktop/DesktopView.h"

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QScrollArea;

namespace pellacor::demo {

// The one window of the demo desktop: the desktop view, and the controls panel
// beside it. Its natural size shows the whole simulated screen and the panel;
// on a real screen too small for that (or scaled), the view and the panel
// scroll in a window that fits the screen (`showWithinScreen`).
class DesktopWindow final : public QWidget {
    Q_OBJECT

public:
    explicit DesktopWindow(const std::shared_ptr<platform::SimulatedPlatform>& platform,
                           QWidget* parent = nullptr);

    DesktopView& view() { return *view_; }
    ControlsPanel& controls() { return *controls_; }

    // Shows the window at its natural size, or no larger than the usable area
    // of the screen it opens on allows, the window system's frame included,
    // and lying inside it; scrolled to the menu bar's right end, where the
    // status items and the program's control item are. It keeps within the
    // screen when the simulated screen changes its size.
    void showWithinScreen();

    // The whole simulated screen beside the whole panel.
    QSize sizeHint() const override;
    // A window of `natural` size, whose window system's frame adds `frame`,
    // placed at `at` on a screen whose usable area is `area`: no larger than
    // the area, moved by as little as it takes to lie inside it (its top left
    // first). The window's own rectangle, frame excluded from its size.
    static QRect fitted(const QPoint& at, const QSize& natural, const QSize& frame, const QRect& area);
    // `area`, a screen's usable area in points at `scale` device pixels a
    // point, cut to the points whose pixels stay within the screen's: Qt
    // rounds the screen's pixels to points and a window's points back to
    // pixels, so at a scale that is no whole number a window as wide as the
    // area would come out a pixel past the screen's edge.
    static QRect withinPixels(const QRect& area, double scale);

    // Shows the desktop in the appearance the person left it in, and keeps
    // the appearance and the wish to hold Shift at the next launch in `state`
    // as the person changes them on the controls panel; `unsaved` is told
    // what could not be written, named in Japanese for the program's message.
    void keepSettingsIn(const DesktopStateFolder& state,
                        const std::function<void(const std::string& what)>& unsaved = {});

signals:
    // The person closed the window: the desktop, and whatever runs on it, ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToScreen();
    // The panel's area is as wide as the panel, and its scroll bar when it shows one.
    void fitControlsArea();

    DesktopView* view_;
    ControlsPanel* controls_;
    QScrollArea* desktopArea_;
    QScrollArea* controlsArea_;
    bool withinScreen_ = false;
};

} // namespace pellacor::demo
