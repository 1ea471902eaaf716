#include "Trayvane/Settings/RowOrderHold.h"

#include <utility>

namespace pellacor::app {

RowOrderHold::RowOrderHold(std::function<void()> show) : show_(std::move(show)) {}

void RowOrderHold::rowsChanged() {
    if (isHeld() && edits_ == 0) {
        waiting_ = true;
        return;
    }
    show();
}

void RowOrderHold::setPointerOver(bool over) {
    pointerOver_ = over;
    released();
}

void RowOrderHold::menuOpened() {
    ++menus_;
}

void RowOrderHold::menuClosed() {
    menus_ = menus_ > 0 ? menus_ - 1 : 0;
    released();
}

void RowOrderHold::dragStarted() {
    ++drags_;
}

void RowOrderHold::dragEnded() {
    drags_ = drags_ > 0 ? drags_ - 1 : 0;
    released();
}

void RowOrderHold::stop() {
    show_ = nullptr;
}

void RowOrderHold::released() {
    if (!isHeld() && waiting_) {
        show();
    }
}

void RowOrderHold::show() {
    waiting_ = false;
    if (show_) {
        show_();
    }
}

RowOrderHold::Edit::Edit(RowOrderHold* hold) : hold_(hold) {
    if (hold_ != nullptr) {
        ++hold_->edits_;
    }
}

RowOrderHold::Edit::~Edit() {
    if (hold_ != nullptr) {
        --hold_->edits_;
    }
}

} // namespace pellacor::app
