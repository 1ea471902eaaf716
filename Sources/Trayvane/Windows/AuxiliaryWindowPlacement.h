#pragma once

#include "MenuBarCore/Geometry/Geometry.h"
#include "Platform/Screen.h"

#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace pellacor::app {

// Where one of the program's auxiliary windows (settings, help, About, the
// notices, the permission guide) comes up: on the screen under the pointer,
// else on the first screen; centred horizontally on that screen's visible
// area, its top edge a fixed gap below the area's top. A window that may be
// taller or wider than a small screen is shrunk to the visible area less a
// margin, so its title bar and its bottom stay reachable. Plain geometry, so
// every window places itself the same way and it is tested without a display.
class AuxiliaryWindowPlacement {
public:
    // What a shrunk side leaves free of the visible area.
    static constexpr double clampMargin = 40;

    struct Clamp {
        bool width = false;
        bool height = false;
    };

    // No side shrunk.
    explicit AuxiliaryWindowPlacement(double topGap) : topGap_(topGap) {}
    AuxiliaryWindowPlacement(double topGap, Clamp clamp) : topGap_(topGap), clamp_(clamp) {}

    // The windows' own placements.
    static AuxiliaryWindowPlacement settings() { return AuxiliaryWindowPlacement(40, {.height = true}); }
    static AuxiliaryWindowPlacement help() {
        return AuxiliaryWindowPlacement(40, {.width = true, .height = true});
    }
    static AuxiliaryWindowPlacement notice() { return AuxiliaryWindowPlacement(60); }
    static AuxiliaryWindowPlacement about() { return AuxiliaryWindowPlacement(120); }
    static AuxiliaryWindowPlacement permissionGuide() { return AuxiliaryWindowPlacement(60); }

    double topGap() const { return topGap_; }

    // The frame a window of `size` takes, in the desktop's top-down
    // coordinates (origin at the top left of the first screen, y down).
    // `screens` and `pointer` are as the platform gives them: screen
    // coordinates, y up. The pointer is on a screen when it lies inside its
    // frame, the left and top edges included, the right and bottom ones not.
    // Nothing without a screen: the window then stays where it is.
    std::optional<core::Rect> frame(const std::vector<platform::Screen>& screens, core::Point pointer,
                                    core::Size size) const;

    // Where the desktop's screens are shown on a real screen smaller than
    // they are (or the real screen is scaled), a window placed by its rule
    // must still fit the usable area of the real screen it comes up on, in
    // real pixels: `area`. It may be no larger than the area, its height
    // keeping `clampMargin` free above it, as the rule keeps it free on the
    // desktop's screen. Any window, however it clamps on the desktop's
    // screens: one that cannot shrink scrolls its content.
    static QSize sizeLimit(const QRect& area);
    // A window's frame in real pixels (`frame`, its size already within the
    // limit or not) within `area`: cut to the limit, then moved by as little
    // as it takes to lie inside it.
    static QRect fitted(const QRect& frame, const QRect& area);

private:
    double topGap_;
    Clamp clamp_{};
};

} // namespace pellacor::app
