/*
 * Builds the program's support windows (help, about, and the notice windows behind the feedback
 * and update-check actions) from the environment's platform services, and closes them all in
 * `takeDown`. The update check uses the environment's own `updateFetch` when one is given, else a
 * fetch that asks the update host. `takeDown` first raises the abandoned flag that the host
 * fetch's transport carries, then closes each window.
 */
#include "Trayvane/App/SupportWindowsComponent.h"

#include "Concurrency/SerialQueue.h"
#include "Trayvane/Common/AppInfo.h"
#include "Trayvane/Support/UpdateChecker.h"

#include <chrono>
#include <string>
#include <utility>

namespace pellacor::app {

namespace {

// Each check asks anew; the request's blocking wait runs on a thread of its
// own, started by the first check.
std::function<concurrency::Task<core::UpdateCheck::FetchOutcome>()>
updateHostFetch(UpdateTransport transport, std::shared_ptr<std::atomic<bool>> abandoned) {
    // The flag goes into the transport that the lambda captures, so every checker it builds sees
    // the same flag that `takeDown` sets.
    transport.abandoned = std::move(abandoned);
    // The transport and the serial queue are made once, with the lambda, so every check of this
    // component shares them.
    return [transport = std::move(transport),
            queue = std::make_shared<concurrency::SerialQueue>("app.trayvane.pellacor.update-check")] {
        // A new checker for each call, so nothing carries over from one check to the next.
        return UpdateChecker(core::UpdateCheck::host, std::chrono::seconds(15), transport, queue)
            .fetchLatestVersion();
    };
}

} // namespace

SupportWindowsComponent::SupportWindowsComponent(const ProgramEnvironment& environment) {
    const auto& platform = environment.platform;
    help_ = std::make_unique<HelpWindow>(HelpWindow::Services{
        .screens = platform.screens,
        .input = platform.inputState,
        .place = environment.place,
        .programWindows = platform.programWindows,
        .usableArea = environment.usableArea,
    });
    about_ = std::make_unique<AboutWindow>(AboutWindow::Services{
        .screens = platform.screens,
        .input = platform.inputState,
        .place = environment.place,
        .programWindows = platform.programWindows,
        .usableArea = environment.usableArea,
    });
    // The feedback and update-check actions each get these same notice-window services.
    const NoticeWindowController::Services notices{
        .screens = platform.screens,
        .input = platform.inputState,
        .place = environment.place,
        .programWindows = platform.programWindows,
        .usableArea = environment.usableArea,
    };
    feedback_ = FeedbackAction::create(notices, environment.openURL, environment.copyText);
    // An injected `updateFetch` wins; only the host fetch is tied to `updateAbandoned_`.
    updateCheck_ = UpdateCheckAction::create({
        .executor = environment.executor,
        .fetch = environment.updateFetch ? environment.updateFetch
                                         : updateHostFetch(environment.updateTransport, updateAbandoned_),
        .openURL = environment.openURL,
        .language = std::string(language),
        .currentVersion = [] { return std::optional<std::string>(AppInfo::version()); },
        .window = notices,
    });
}

void SupportWindowsComponent::takeDown() {
    // Raised before the windows close; an injected fetch never sees this flag.
    updateAbandoned_->store(true);
    help_->close();
    about_->close();
    feedback_->window().close();
    updateCheck_->window().close();
}

} // namespace pellacor::app
