#include "Trayvane/Windows/KeyboardReturn.h"

#include "Trayvane/Theme/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace pellacor::app {

namespace {

const QString followerName = QStringLiteral("keyboardReturn");

// Every followed window, lowest first, as they were shown or raised: on a
// display without a window manager, the order they are stacked in.
std::vector<QPointer<QWidget>>& stacking() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

QPointer<QWidget>& desktopWindow() {
    static QPointer<QWidget> desktop;
    return desktop;
}

void putOnTop(QWidget& window) {
    auto& windows = stacking();
    std::erase_if(windows, [&window](const QPointer<QWidget>& kept) { return !kept || kept == &window; });
    windows.emplace_back(&window);
}

bool onScreen(const QWidget& window) {
    return window.isVisible() && !window.isMinimized();
}

// The windows of the program standing on `window`, children before their own
// children: its sheets, then a panel over one of them.
std::vector<QWidget*> sheetsOn(const QWidget& window) {
    std::vector<QWidget*> sheets;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        const Qt::WindowType type = child->windowType();
        if (child->isWindow() && child->isVisible() && type != Qt::Popup && type != Qt::ToolTip) {
            sheets.push_back(child);
        }
    }
    return sheets;
}

// Where a person would start in `window`: its first stop of Tab.
QWidget* firstStop(QWidget& window) {
    for (QWidget* next = window.nextInFocusChain(); next != nullptr && next != &window;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled() && next->isVisibleTo(&window) &&
            next->window() == &window) {
            return next;
        }
    }
    return nullptr;
}

// The topmost window on screen other than `closing` and what stands on it;
// the desktop's own when the program has none left.
QWidget* nextForKeyboard(const QWidget& closing) {
    const auto& windows = stacking();
    for (auto kept = windows.rbegin(); kept != windows.rend(); ++kept) {
        QWidget* window = *kept;
        if (window != nullptr && window != &closing && !closing.isAncestorOf(window) && onScreen(*window)) {
            // A sheet on it waits for an answer: the keyboard goes there.
            const auto sheets = sheetsOn(*window);
            return sheets.empty() ? window : sheets.back();
        }
    }
    QWidget* desktop = desktopWindow();
    return desktop != nullptr && desktop != &closing && onScreen(*desktop) ? desktop : nullptr;
}

// Makes `window` the one with the keyboard, at the control that had it last
// there, its ring shown.
void handKeyboardTo(QWidget& window) {
    const bool program = &window != desktopWindow();
    if (program) {
        window.setAttribute(Qt::WA_KeyboardFocusChange);
    }
    // Active, not raised: the windows keep the order the person left them in.
    window.activateWindow();
    QWidget* focus = window.focusWidget();
    if (focus == nullptr || !focus->isVisible() || !focus->isEnabled()) {
        focus = firstStop(window);
        if (focus != nullptr) {
            focus->setFocus(Qt::OtherFocusReason);
        }
    }
    FocusRing::redraw(window);
}

// Watches one window: its place in the program's order, and whether it still
// has the keyboard when it closes.
class KeyboardFollower final : public QObject {
public:
    explicit KeyboardFollower(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(followerName);
        window.installEventFilter(this);
        if (window.isVisible()) {
            putOnTop(window);
        }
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
        case QEvent::ZOrderChange:
            // The program raises its windows and never lowers one.
            putOnTop(window_);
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
        putOnTop(window_);
        QWidget* previous = QApplication::activeWindow();
        if (previous == &window_) {
            return;
        }
        openedFrom_ = previous;
        active_ = false;
    }

    void closed() {
        // Still the window with the keyboard as far as the program knows, or
        // the window system already gave it back to the one it was opened
        // from (the window a sheet stands on): either way it goes on from here.
        QWidget* active = QApplication::activeWindow();
        const bool hadKeyboard =
            active_ || active == &window_ || (active != nullptr && active == openedFrom_);
        active_ = false;
        if (!hadKeyboard) {
            return;
        }
        if (QWidget* next = nextForKeyboard(window_)) {
            handKeyboardTo(*next);
        }
    }

    QWidget& window_;
    QPointer<QWidget> openedFrom_;
    bool active_ = false;
};

} // namespace

void KeyboardReturn::follow(QWidget& window) {
    if (window.findChild<KeyboardFollower*>(followerName, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    new KeyboardFollower(window);
}

void KeyboardReturn::setDesktop(QWidget* desktop) {
    desktopWindow() = desktop;
}

void KeyboardReturn::showRing(QWidget& window) {
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    FocusRing::redraw(window);
}

bool KeyboardReturn::hasSheet(const QWidget& window) {
    return !sheetsOn(window).empty();
}

void KeyboardReturn::raiseWithSheets(QWidget& window) {
    window.raise();
    QWidget* last = &window;
    for (QWidget* sheet : sheetsOn(window)) {
        sheet->raise();
        last = sheet;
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
