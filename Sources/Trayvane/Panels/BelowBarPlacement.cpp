#include "Trayvane/Panels/BelowBarPlacement.h"

#include "Trayvane/Panels/BelowBarModel.h"

#include <algorithm>
#include <cmath>

namespace pellacor::app {

std::optional<std::size_t> BelowBarPlacement::pickScreen(core::Point mouse,
                                                         const std::vector<core::Rect>& screens) {
    if (screens.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].contains(mouse)) {
            return i;
        }
    }
    return 0;
}

std::optional<platform::Screen> BelowBarPlacement::screenUnder(core::Point mouse,
                                                               const std::vector<platform::Screen>& screens) {
    std::vector<core::Rect> frames;
    frames.reserve(screens.size());
    for (const auto& screen : screens) {
        frames.push_back(screen.frame);
    }
    const auto picked = pickScreen(mouse, frames);
    return picked ? std::optional(screens[*picked]) : std::nullopt;
}

core::Rect BelowBarPlacement::frame(core::Size size, const platform::Screen& screen,
                                    double statusBarThickness, const std::optional<core::Rect>& anchor) {
    const core::Rect& full = screen.frame;
    const double barHeight =
        std::max({screen.safeAreaInsets.top, full.maxY() - screen.visibleFrame.maxY(), statusBarThickness});
    double right = full.maxX() - edgeMargin;
    if (anchor && full.contains(core::Point{anchor->midX(), anchor->midY()})) {
        right = std::min(right, anchor->maxX());
    }
    const double x = std::max(full.minX() + edgeMargin, right - size.width);
    const double y = std::max(full.minY(), full.maxY() - barHeight - gapBelowBar - size.height);
    return {x, y, size.width, size.height};
}

int BelowBarPlacement::columnsWithin(int areaWidth) {
    // n cells take n × cell + (n − 1) × spacing + 2 × padding, plus the edge margins.
    const double room = areaWidth - 2 * edgeMargin - 2 * BelowBarModel::padding + BelowBarModel::spacing;
    const auto fits =
        static_cast<int>(std::floor(room / (BelowBarModel::cellWidth + BelowBarModel::spacing)));
    return std::clamp(fits, 1, BelowBarModel::maxColumns);
}

QRect BelowBarPlacement::keptWithin(const QRect& panel, const QRect& area) {
    const int margin = static_cast<int>(edgeMargin);
    // The left and top edges win over the right and bottom ones.
    const int x =
        std::max(area.x() + margin, std::min(panel.x(), area.x() + area.width() - margin - panel.width()));
    const int y = std::max(area.y(), std::min(panel.y(), area.y() + area.height() - panel.height()));
    return {QPoint(x, y), panel.size()};
}

} // namespace pellacor::app
