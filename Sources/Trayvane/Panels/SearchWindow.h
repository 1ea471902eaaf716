#pragma once

#include "MenuBarCore/Geometry/Geometry.h"
#include "Platform/InputState.h"
#include "Platform/ProgramWindows.h"
#include "Platform/Screens.h"
#include "Trayvane/Common/IconStore.h"
#include "Trayvane/Panels/SearchWindowing.h"
#include "Trayvane/Windows/ListedPanel.h"

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellacor::app {

class SearchPanel;
class SearchView;

// The search panel's window owner: makes the panel on the first `present`
// and keeps it; builds the content afresh over the model on every `present`;
// centres it on the screen under the pointer with its top 20 % of the
// screen's height below the screen's top; makes it the key window, answering
// once the window system has (it answers on its own time, and the program
// does not wait for it in a loop of its own); and reports "Esc" or
// "ほかを押した" while it is presented, never after `dismiss`. While shown
// the panel is a window of the program's process in the window list. Main
// thread only.
class SearchWindow final : public SearchWindowing {
public:
    struct Services {
        std::shared_ptr<platform::Screens> screens;
        std::shared_ptr<platform::InputState> input;
        std::shared_ptr<platform::ProgramWindows> programWindows;
        std::shared_ptr<IconStore> icons;
        // Where a top-down point of the screens (origin at the first screen's
        // top left, y down) lies on the real screen; the identity unless set.
        std::function<QPoint(core::Point)> place;
        // The usable area of the real screen that holds a real point, which
        // the panel keeps within; unset: the screens are the real ones.
        std::function<std::optional<QRect>(const QPoint&)> usableArea = {};
    };

    // How long `present` gives the window system to make the panel the
    // active window before it answers that it did not.
    static constexpr std::chrono::milliseconds activationWait{500};

    explicit SearchWindow(Services services);
    ~SearchWindow() override;
    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;

    void present(std::shared_ptr<SearchModel> model, std::function<void(bool key)> answer) override;
    void dismiss() override;
    std::string frameDescription() const override;

    // The panel's frame for its size on a screen (screen coordinates, origin
    // bottom left, y up): centred horizontally, its top edge 20 % of the
    // screen's height below the screen's top, but never left of the screen's
    // left edge or below its bottom edge.
    static core::Rect placement(core::Size size, const core::Rect& screen);

    // The window and its content, once made.
    SearchPanel* panel() const { return panel_.get(); }
    SearchView* view() const { return view_; }
    // Whether `present` still owes its answer (the window system has not yet made the panel key).
    bool isAwaitingKey() const { return static_cast<bool>(pendingAnswer_); }
    // The panel's frame (screen coordinates); the zero rectangle before it was first placed.
    const core::Rect& frame() const { return frame_; }

private:
    void makePanel();
    // Places the panel; answers the usable area of the real screen it went
    // to, if there is one.
    std::optional<QRect> place(core::Size size);
    void activate(std::function<void(bool key)> answer);
    void answerKey();
    void announce();

    Services services_;
    std::unique_ptr<SearchPanel> panel_;
    SearchView* view_ = nullptr;
    bool presenting_ = false;
    // The answer `present` owes while the window system has not yet made the
    // panel key, and the time it is given.
    std::function<void(bool key)> pendingAnswer_;
    QTimer keyDeadline_;
    core::Rect frame_{0, 0, 0, 0};
    ListedPanel listed_;
};

} // namespace pellacor::app
