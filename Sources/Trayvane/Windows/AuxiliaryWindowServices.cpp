/*
 * Places auxiliary windows in several steps. The rule gives a frame in top-down desktop points
 * from the screens and the pointer, and `place` maps its origin to a Qt position. With a usable
 * area, `fitted` limits the window's size to that real screen, counting the window system's frame,
 * and moves it inside. The window list then receives the shown rectangle converted back to y-up
 * screen coordinates. `placeWindow` runs before showing; `keepWithin` repeats the fit afterwards,
 * once the frame's decorations exist.
 */
#include "Trayvane/Windows/AuxiliaryWindowServices.h"

#include "Trayvane/Windows/AuxiliaryWindowFrame.h"
#include "Trayvane/Windows/ListedPanel.h"

#include <QGuiApplication>
#include <QScreen>

namespace pellacor::app {

std::optional<QRect> AuxiliaryWindowServices::realUsableArea(const QPoint& real) {
    // A point on no screen falls back to the primary screen; there is no area only when Qt has no
    // screen at all.
    const QScreen* screen = QGuiApplication::screenAt(real);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? std::optional(screen->availableGeometry()) : std::nullopt;
}

void AuxiliaryWindowServices::placeWindow(AuxiliaryWindowFrame& window, const AuxiliaryWindowPlacement& rule,
                                          ListedPanel* listed, bool takeSize) const {
    if (!screens) {
        return;
    }
    const auto all = screens->screens();
    const core::Size size{static_cast<double>(window.width()), static_cast<double>(window.height())};
    // Without input state the pointer is 0,0, which the rule handles like any pointer: the screen
    // holding it, else the first one.
    const core::Point pointer = input ? input->mouseLocation() : core::Point{};
    auto topDown = rule.frame(all, pointer, size);
    if (!topDown) {
        return;
    }
    if (takeSize) {
        // The rule's clamped sides are rounded: 612.4 becomes 612.
        window.resize(static_cast<int>(std::lround(topDown->width())),
                      static_cast<int>(std::lround(topDown->height())));
    }
    const QPoint placed = place(topDown->origin);
    // `fitted` may also cut the window through `setSizeLimit`, so the window list below reads its
    // size afterwards.
    const QPoint at = fitted(window, placed);
    window.move(at);
    if (listed != nullptr) {
        // The desktop's points lie on the real screen by a shift alone.
        const QPoint shift = at - placed;
        // The same shift is applied in top-down points, with the window's possibly cut size, and
        // converted against the first screen as the rule was.
        const core::Rect shown(topDown->minX() + shift.x(), topDown->minY() + shift.y(), window.width(),
                               window.height());
        listed->list(core::convertScreenSpace(shown, all.front().frame));
    }
}

QPoint AuxiliaryWindowServices::fitted(AuxiliaryWindowFrame& window, const QPoint& at) const {
    if (!usableArea) {
        return at;
    }
    // The window system's frame around the window, once it is known (the
    // window has been on screen): the whole of it must fit.
    const QSize frame = window.frameGeometry().size() - window.size();
    // The real screen is chosen by the window's centre, not its corner.
    const auto area = usableArea(QRect(at, window.size()).center());
    if (!area) {
        return at;
    }
    // Area 1280x800 gives a limit of 1280x760; a 0x30 title frame leaves 1280x730. `expandedTo`
    // stops negative sides.
    const QSize limit = AuxiliaryWindowPlacement::sizeLimit(*area) - frame;
    window.setSizeLimit(limit.expandedTo(QSize(0, 0)));
    return AuxiliaryWindowPlacement::fitted(QRect(at, window.size() + frame), *area).topLeft();
}

void AuxiliaryWindowServices::keepWithin(AuxiliaryWindowFrame& window, ListedPanel* listed) const {
    const QPoint at = window.pos();
    const QPoint kept = fitted(window, at);
    // Already inside: nothing moves and the window list keeps its entry.
    if (kept == at) {
        return;
    }
    window.move(kept);
    if (listed != nullptr && screens) {
        const auto all = screens->screens();
        if (!all.empty()) {
            // Where the window stood in the list, shifted as it was.
            const QPoint origin = place(core::Point{0, 0});
            const core::Rect topDown(kept.x() - origin.x(), kept.y() - origin.y(), window.width(),
                                     window.height());
            listed->list(core::convertScreenSpace(topDown, all.front().frame));
        }
    }
}

} // namespace pellacor::app
