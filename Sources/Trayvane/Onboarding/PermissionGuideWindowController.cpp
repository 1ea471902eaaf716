/*
 * Owns the guide's model and one AuxiliaryWindowController, which builds the view on the first
 * show and keeps it afterwards. show builds when needed, then presents the window. close logs only
 * when the window controller reports that it closed something. placement runs the shared
 * permission-guide placement in top-down coordinates and converts the result back to screen
 * coordinates.
 */
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"

#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Windows/AuxiliaryWindowPlacement.h"

#include <utility>

namespace pellacor::app {

// The services are moved into one AuxiliaryWindowServices together with the permission guide's
// placement rule.
PermissionGuideWindowController::PermissionGuideWindowController(
    std::shared_ptr<platform::Screens> screens, std::shared_ptr<platform::InputState> input,
    ScreenMapping mapping, std::shared_ptr<platform::ProgramWindows> programWindows,
    AuxiliaryWindowServices::UsableArea usableArea)
    : window_(AuxiliaryWindowServices{std::move(screens), std::move(input), std::move(mapping),
                                      std::move(programWindows), std::move(usableArea)},
              AuxiliaryWindowPlacement::permissionGuide()) {}

PermissionGuideWindowController::~PermissionGuideWindowController() = default;

PermissionGuideView* PermissionGuideWindowController::window() const {
    return window_.frame<PermissionGuideView>();
}

std::optional<core::Point>
PermissionGuideWindowController::placement(const std::vector<platform::Screen>& screens, core::Point pointer,
                                           core::Size size) {
    // The placement rule returns nothing when it has no screen to use, and the caller then leaves
    // the window where it is.
    const auto topDown = AuxiliaryWindowPlacement::permissionGuide().frame(screens, pointer, size);
    if (!topDown) {
        return std::nullopt;
    }
    // Back to the screens' own upward coordinates: the flip is its own inverse.
    return core::convertScreenSpace(*topDown, screens.front().frame).origin;
}

void PermissionGuideWindowController::show() {
    // The view is built once; each later show only presents it again.
    if (!window_.isBuilt()) {
        build();
    }
    window_.present();
    core::Log::app().info("許可の案内を出しました");
}

void PermissionGuideWindowController::close() {
    // A close while nothing is shown returns false and writes no log line.
    if (window_.close()) {
        core::Log::app().info("許可の案内を閉じました");
    }
}

void PermissionGuideWindowController::build() {
    // The view is built around model_, which outlives it because the model is declared before
    // window_.
    auto& view = window_.build<PermissionGuideView>(model_);
    view.setWindowTitle(QStringLiteral("Pellacor"));
    // Titled and closable only: no resizing (the size is fixed), no minimising.
    view.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
}

} // namespace pellacor::app
