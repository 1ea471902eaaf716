#pragma once

#include <functional>

namespace pellacor::app {

// Keeps the rows of the sections page in their places while a person is about
// to act on one: while the pointer is over the list, while a row's menu is open
// and while a drag is under way. New rows wait meanwhile and are shown once,
// when the last of these ends; a change the person makes on the page shows at
// once. Without it the rows would change places under the pointer whenever the
// bar's order changed (every reveal and collapse, while the rows follow the
// items' places on the bar), just before a click on the wrong row's "移す".
// Main thread only.
class RowOrderHold {
public:
    // `show` puts the model's rows on the page.
    explicit RowOrderHold(std::function<void()> show);

    // The model's rows changed: shown now, or once the hold ends.
    void rowsChanged();
    bool isHeld() const { return pointerOver_ || menus_ > 0 || drags_ > 0; }
    // New rows wait to be shown.
    bool isWaiting() const { return waiting_; }

    void setPointerOver(bool over);
    // Each opening is followed by one closing, each start by one end.
    void menuOpened();
    void menuClosed();
    void dragStarted();
    void dragEnded();
    // Nothing is shown any more: the page is going.
    void stop();

    // Around an edit the person makes on the page (a menu entry, a drop):
    // the rows it leads to are shown at once, held or not.
    class Edit {
    public:
        explicit Edit(RowOrderHold* hold);
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

    private:
        RowOrderHold* hold_;
    };

private:
    // Shows the rows that waited once nothing holds them any more.
    void released();
    void show();

    std::function<void()> show_;
    bool pointerOver_ = false;
    int menus_ = 0;
    int drags_ = 0;
    int edits_ = 0;
    bool waiting_ = false;
};

} // namespace pellacor::app
