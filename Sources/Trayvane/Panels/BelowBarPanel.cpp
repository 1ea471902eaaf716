#include "Trayvane/Panels/BelowBarPanel.h"

namespace pellacor::app {

BelowBarPanel::BelowBarPanel() : FloatingPanel("belowbar:panel") {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never the active window, yet a cut label shows whole when pointed at.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

} // namespace pellacor::app
