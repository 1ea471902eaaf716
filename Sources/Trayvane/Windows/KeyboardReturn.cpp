#include "Trayvane/Windows/KeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace pellacor::app {

namespace {

const QString followerName = QStringLiteral("keyboardReturn");

// Watches one window: who had the keyboard when it opened, and whether it
// still has it when it closes.
class KeyboardFollower final : public QObject {
public:
    explicit KeyboardFollower(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(followerName);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) {
            return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous()) {
                opened();
            }
            break;
        case QEvent::ActivationChange:
            // Hiding an active window takes the activation away first: that
            // loss does not count, the window closed with the keyboard.
            if (window_.isActiveWindow()) {
                active_ = true;
            } else if (!window_.isHidden()) {
                active_ = false;
            }
            break;
        case QEvent::Hide:
            if (!event->spontaneous()) {
                closed();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void opened() {
        QWidget* previous = QApplication::activeWindow();
        if (previous == &window_) {
            return;
        }
        previous_ = previous;
        focus_ = previous != nullptr ? previous->focusWidget() : nullptr;
        active_ = false;
    }

    void closed() {
        // Still the window with the keyboard as far as the program knows, or
        // the window system already gave it back to the one that had it
        // (the window a sheet stands on): either way it goes on from there.
        QWidget* active = QApplication::activeWindow();
        const bool hadKeyboard = active_ || active == &window_ || (active != nullptr && active == previous_);
        active_ = false;
        if (!hadKeyboard || !previous_ || !previous_->isVisible() || previous_ == &window_) {
            return;
        }
        QWidget& previous = *previous_;
        // Active, not raised: the windows keep the order the person left
        // them in, the one that had the keyboard maybe under another.
        previous.setAttribute(Qt::WA_KeyboardFocusChange);
        previous.activateWindow();
        if (focus_ && focus_->window() == &previous && focus_->isVisible() && focus_->isEnabled()) {
            focus_->setFocus(Qt::OtherFocusReason);
        }
        if (QWidget* focus = previous.focusWidget()) {
            focus->update();
        }
    }

    QWidget& window_;
    QPointer<QWidget> previous_;
    QPointer<QWidget> focus_;
    bool active_ = false;
};

} // namespace

void KeyboardReturn::follow(QWidget& window) {
    if (window.findChild<KeyboardFollower*>(followerName, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    new KeyboardFollower(window);
}

void KeyboardReturn::showRing(QWidget& window) {
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focus = window.focusWidget()) {
        focus->update();
    }
}

void KeyboardReturn::raiseWithSheets(QWidget& window) {
    window.raise();
    QWidget* last = &window;
    // Children before their own children: a sheet, then the panel over it.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        const Qt::WindowType type = child->windowType();
        if (child->isWindow() && child->isVisible() && type != Qt::Popup && type != Qt::ToolTip) {
            child->raise();
            last = child;
        }
    }
    // A panel that holds the whole program stands over everything of it.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != &window && modal->isVisible() &&
        modal->windowModality() == Qt::ApplicationModal) {
        modal->raise();
        last = modal;
    }
    last->activateWindow();
}

} // namespace pellacor::app
