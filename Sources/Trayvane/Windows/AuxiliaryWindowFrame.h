#pragma once

#include "Trayvane/Common/HandedOnce.h"

#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QScrollArea;

namespace pellacor::app {

// The top-level widget of every auxiliary window (settings, help, About, the
// notices, the permission guide): a plain window kept for the run, so closing
// only hides it, and none of them is what ends the program. It tells when it
// is hidden, however that came about (its close button, the close command,
// the program), so its entry in the window list goes with it. A window that
// needs more of its events tells them from a subclass.
//
// On a screen too small for it, it keeps to the size the screen's usable area
// allows (`setSizeLimit`, which its placement sets), its content scrolling:
// a window of a fixed size, its content's, is cut to the limit and takes its
// whole size again, whenever its content changes it too, as far as the limit
// lets it; a resizable window is shrunk to the limit and may then be made as
// small as the limit, though not smaller than it otherwise allows.
class AuxiliaryWindowFrame : public QWidget {
    Q_OBJECT

public:
    explicit AuxiliaryWindowFrame(QWidget* parent = nullptr);

    // What the frame reports, handed over once by `setActions`.
    struct Actions {
        // The frame left the screen (not by a minimise).
        std::function<void()> onHidden{};
    };
    void setActions(Actions actions) { actions_.take(std::move(actions)); }
    // Lets go of them for good: a controller that goes before its frame.
    void dropActions() { actions_.cut(); }

    // Nothing: no limit.
    void setSizeLimit(std::optional<QSize> limit);
    const std::optional<QSize>& sizeLimit() const { return limit_; }
    // The size a fixed-size window's content asks for, whether or not the
    // limit cuts it; nothing for a resizable window.
    std::optional<QSize> naturalSize() const;

    // Puts `content` in the frame, filling it, inside an area that scrolls
    // it up and down while the limit cuts the window; otherwise the window is
    // the content's size and shows no scroll bar.
    QScrollArea* holdScrolling(QWidget* content);

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isFixedSize() const { return minimumSize() == maximumSize(); }
    // Keeps the window to the limit, or gives it its own sizes again.
    void keepToLimit();

    std::optional<QSize> limit_;
    // What a fixed-size window was last given, other than by the limit.
    std::optional<QSize> natural_;
    // The size the limit last cut a fixed-size window to.
    std::optional<QSize> cut_;
    // A resizable window's own least size.
    std::optional<QSize> naturalMinimum_;
    // The area `holdScrolling` made, if it did.
    QScrollArea* scrolling_ = nullptr;
    HandedOnce<Actions> actions_{"AuxiliaryWindowFrame"};
};

} // namespace pellacor::app
