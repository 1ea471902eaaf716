#pragma once

#include "MenuBarCore/Geometry/Geometry.h"
#include "Platform/InputState.h"
#include "Platform/ProgramWindows.h"
#include "Platform/Screens.h"
#include "Trayvane/Windows/AuxiliaryWindowPlacement.h"

#include <QPoint>
#include <QRect>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace pellacor::app {

class AuxiliaryWindowFrame;
class ListedPanel;

// What a help, About or notice window needs of the desktop: the screens and
// the pointer to place it by, how a top-down point becomes a Qt position, and
// the window list it is entered in while shown. Any of them may be absent in
// a test; a window without `place` maps points one to one.
struct AuxiliaryWindowServices {
    using ScreenMapping = std::function<QPoint(const core::Point& topDown)>;
    // The usable area (Qt's pixels) of the real screen that holds a real
    // point; nothing where no screen does.
    using UsableArea = std::function<std::optional<QRect>(const QPoint& real)>;

    std::shared_ptr<platform::Screens> screens;
    std::shared_ptr<platform::InputState> input;
    ScreenMapping place;
    std::shared_ptr<platform::ProgramWindows> programWindows;
    // Unset: the desktop's screens are the real ones, and a window placed on
    // them fits. Set where they are shown on a real screen, which may be
    // smaller (or scaled): every window then fits that one's usable area too.
    UsableArea usableArea = {};

    // The usable area of the real screen at a point as Qt knows it: what the
    // program on the demo desktop gives as `usableArea`.
    static std::optional<QRect> realUsableArea(const QPoint& real);

    // These services with the one-to-one mapping where none was given.
    AuxiliaryWindowServices withDefaultPlacement() && {
        if (!place) {
            place = [](const core::Point& point) {
                return QPoint(static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y)));
            };
        }
        return std::move(*this);
    }

    // Places `window` by `rule` on the screen under the pointer and enters
    // its frame in the window list (when `listed`); with `takeSize` it also
    // takes the size the rule clamped it to. With a usable area it is then
    // kept to that area's limit and moved into it. Without screens nothing moves.
    void placeWindow(AuxiliaryWindowFrame& window, const AuxiliaryWindowPlacement& rule, ListedPanel* listed,
                     bool takeSize = false) const;
    // Once a placed window is on screen, the window system's frame around it
    // is known: it is moved (and cut) so that the frame too fits the usable
    // area, its entry in the window list following it.
    void keepWithin(AuxiliaryWindowFrame& window, ListedPanel* listed) const;

private:
    // Where a window at `at` (real pixels) goes to fit the usable area, its
    // size kept to the area's limit; `at` itself without a usable area.
    QPoint fitted(AuxiliaryWindowFrame& window, const QPoint& at) const;
};

} // namespace pellacor::app
