#pragma once

#include "MenuBarCore/Geometry/Geometry.h"
#include "Platform/Screen.h"

#include <QRect>
#include <cstddef>
#include <optional>
#include <vector>

namespace pellacor::app {

// Where the below-bar panel goes, in screen coordinates (origin bottom left,
// y up, points).
struct BelowBarPlacement {
    // The gap between the menu bar and the panel, and the least margin to the
    // screen's left and right edges.
    static constexpr double gapBelowBar = 4;
    static constexpr double edgeMargin = 8;

    // The index of the first screen whose frame holds the pointer, 0 when none
    // does, nothing when there is no screen.
    static std::optional<std::size_t> pickScreen(core::Point mouse, const std::vector<core::Rect>& screens);
    // The screen `pickScreen` picks among these.
    static std::optional<platform::Screen> screenUnder(core::Point mouse,
                                                       const std::vector<platform::Screen>& screens);

    // The panel's frame for its size on the screen: its top 4 points under
    // the menu bar (the tallest of the camera housing's inset, the strip above
    // the visible frame and the status bar's thickness); its right edge on the
    // control item's (`anchor`) when the anchor's centre lies on this screen,
    // never closer than 8 points to the screen's right edge; then pushed right
    // to keep 8 points from the left edge and up to stay above the bottom.
    static core::Rect frame(core::Size size, const platform::Screen& screen, double statusBarThickness,
                            const std::optional<core::Rect>& anchor);

    // Where the screens are shown on a real screen smaller than they are (or
    // the real screen is scaled), the panel also keeps within the usable area
    // of the real one (`area`, real pixels): no more cells in a row than its
    // width holds, the margin kept at each side (one at the least), and
    // moved by as little as it takes to lie inside it.
    static int columnsWithin(int areaWidth);
    static QRect keptWithin(const QRect& panel, const QRect& area);
};

} // namespace pellacor::app
