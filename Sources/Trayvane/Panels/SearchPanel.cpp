#include "Trayvane/Panels/SearchPanel.h"

#include <QCloseEvent>
#include <QEvent>

namespace pellacor::app {

SearchPanel::SearchPanel() : FloatingPanel("search:panel") {}

void SearchPanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (actions().onCancel) {
        actions().onCancel();
    }
}

void SearchPanel::changeEvent(QEvent* event) {
    FloatingPanel::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    const auto& report = isActiveWindow() ? actions().onBecomeKey : actions().onResignKey;
    if (report) {
        report();
    }
}

} // namespace pellacor::app
