#include "Trayvane/Panels/SearchWindow.h"

#include "Trayvane/Panels/BelowBarPlacement.h"
#include "Trayvane/Panels/SearchPanel.h"
#include "Trayvane/Panels/SearchView.h"
#include "Trayvane/Windows/KeyboardReturn.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pellacor::app {

SearchWindow::SearchWindow(Services services)
    : services_(std::move(services)),
      listed_(services_.programWindows, services_.screens, SearchPanel::level) {
    if (!services_.place) {
        services_.place = FloatingPanel::onScreen;
    }
    keyDeadline_.setSingleShot(true);
    keyDeadline_.setInterval(activationWait);
    QObject::connect(&keyDeadline_, &QTimer::timeout, &keyDeadline_, [this] { answerKey(); });
}

SearchWindow::~SearchWindow() {
    presenting_ = false;
    pendingAnswer_ = nullptr;
}

core::Rect SearchWindow::placement(core::Size size, const core::Rect& screen) {
    const double x = std::max(screen.midX() - size.width / 2, screen.minX());
    const double y = std::max(screen.maxY() - 0.2 * screen.height() - size.height, screen.minY());
    return {x, y, size.width, size.height};
}

void SearchWindow::present(std::shared_ptr<SearchModel> model, std::function<void(bool key)> answer) {
    if (!panel_) {
        makePanel();
    }
    // The content is built afresh over the model; the previous one goes.
    delete view_;
    view_ = new SearchView(std::move(model), services_.icons, panel_.get());
    view_->move(0, 0);
    QSize fitting = view_->sizeHint();
    view_->resize(fitting);
    panel_->setFixedSize(fitting);
    const auto area = place({static_cast<double>(fitting.width()), static_cast<double>(fitting.height())});
    if (area && fitting.height() > area->height()) {
        // A real screen too low for the whole list: a lower one.
        view_->limitHeight(area->height());
        fitting = view_->sizeHint();
        view_->resize(fitting);
        panel_->setFixedSize(fitting);
        place({static_cast<double>(fitting.width()), static_cast<double>(fitting.height())});
    }
    presenting_ = true;
    announce();
    activate(std::move(answer));
}

void SearchWindow::dismiss() {
    // Not presenting first: the loss of the activation that hiding causes reports nothing.
    presenting_ = false;
    pendingAnswer_ = nullptr;
    keyDeadline_.stop();
    if (panel_) {
        panel_->hide();
        // The platform window goes with it (the widget stays), so that no
        // window system keeps it as its focused window: the next showing makes
        // a fresh one, which can become key again.
        if (QWindow* handle = panel_->windowHandle()) {
            handle->destroy();
            // Destroyed while still the focused window, it stops being so
            // without Qt undoing the link it made from its focus changes to
            // the application when it became so; the next showing adds
            // another, and every showing one more, for as long as the panel lives.
            QObject::disconnect(handle, &QWindow::focusObjectChanged, qApp, nullptr);
        }
    }
    listed_.withdraw();
}

std::string SearchWindow::frameDescription() const {
    return frame_.description();
}

void SearchWindow::makePanel() {
    panel_ = std::make_unique<SearchPanel>();
    // Closed, it hands the keyboard back to the window that had it.
    KeyboardReturn::follow(*panel_);
    panel_->setActions({
        .onCancel =
            [this] {
                if (presenting_ && actions().onDismissedByUser) {
                    actions().onDismissedByUser("Esc");
                }
            },
        .onResignKey =
            [this] {
                if (presenting_ && actions().onDismissedByUser) {
                    actions().onDismissedByUser("ほかを押した");
                }
            },
        .onBecomeKey =
            [this] {
                if (pendingAnswer_) {
                    answerKey();
                }
            },
    });
}

std::optional<QRect> SearchWindow::place(core::Size size) {
    const std::vector<platform::Screen> screens =
        services_.screens ? services_.screens->screens() : std::vector<platform::Screen>{};
    const core::Point mouse = services_.input ? services_.input->mouseLocation() : core::Point{};
    const auto screen = BelowBarPlacement::screenUnder(mouse, screens);
    if (!screen) {
        return std::nullopt; // no screen: the panel keeps its frame
    }
    frame_ = placement(size, screen->frame);
    // Screen coordinates are measured from the first screen's bottom; the real
    // screen's from its top.
    const core::Rect topDown = core::convertScreenSpace(frame_, screens.front().frame);
    const QPoint at = services_.place({topDown.minX(), topDown.minY()});
    const auto area = services_.usableArea ? services_.usableArea(at) : std::nullopt;
    if (!area) {
        panel_->move(at);
        return std::nullopt;
    }
    // On a real screen smaller than the screens (or scaled), on that one too;
    // the desktop's points lie on it by a shift alone, and up is down there.
    const QSize shown(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    const QPoint kept = BelowBarPlacement::keptWithin(QRect(at, shown), *area).topLeft();
    frame_ = frame_.offsetBy(kept.x() - at.x(), at.y() - kept.y());
    panel_->move(kept);
    return area;
}

void SearchWindow::activate(std::function<void(bool key)> answer) {
    pendingAnswer_ = nullptr;
    keyDeadline_.stop();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    if (panel_->isActiveWindow()) {
        answer(true);
        return;
    }
    // The window system answers on its own time: the panel's activation, or
    // the deadline, gives the answer.
    pendingAnswer_ = std::move(answer);
    keyDeadline_.start();
}

void SearchWindow::answerKey() {
    keyDeadline_.stop();
    // Taken out first: the answer may close the panel or present it again.
    const auto answer = std::exchange(pendingAnswer_, nullptr);
    if (answer) {
        answer(panel_ && panel_->isActiveWindow());
    }
}

void SearchWindow::announce() {
    if (!frame_.isEmpty()) {
        listed_.list(frame_);
    }
}

} // namespace pellacor::app
