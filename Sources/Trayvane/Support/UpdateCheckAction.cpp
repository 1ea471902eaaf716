/*
 * Runs the update check and turns its verdict into the notice's text and buttons. `run` marks a
 * check as running and spawns `check` on the main executor. `check` awaits the fetch, clears that
 * mark, decides a status against the program's own version, fills the model through `prepare`, and
 * shows the window when `presentsWindow` is set. Button actions and the URL opener's reply hold
 * only a weak pointer, so one that arrives after the action is gone does nothing.
 */
#include "Trayvane/Support/UpdateCheckAction.h"

#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Support/NoticeModel.h"

#include <utility>

namespace pellacor::app {

using concurrency::whileAlive;
using core::UpdateCheck;

// The constructor is private, so every instance is owned by a shared_ptr, which `weak_from_this`
// in `run` and `prepare` needs.
std::shared_ptr<UpdateCheckAction> UpdateCheckAction::create(Services services) {
    return std::shared_ptr<UpdateCheckAction>(new UpdateCheckAction(std::move(services)));
}

// `window_` reads `services_` after the move; this works because `services_` is declared before
// `window_`.
UpdateCheckAction::UpdateCheckAction(Services services)
    : services_(std::move(services)), window_("updateCheck", services_.window) {}

std::string_view UpdateCheckAction::logLabel(const UpdateCheck::Status& status) {
    switch (status.kind) {
    case UpdateCheck::Status::Kind::upToDate:
        return "最新";
    case UpdateCheck::Status::Kind::updateAvailable:
        return "新しいバージョンあり";
    case UpdateCheck::Status::Kind::unknown:
        return status.reachable ? "答えが無い" : "届かない";
    case UpdateCheck::Status::Kind::ownVersionUnreadable:
        return "自分のバージョンが読めない";
    }
    // Reached only if `kind` holds a value outside the enum's cases.
    return "届かない";
}

void UpdateCheckAction::run() {
    // A second run during a check is dropped; with no executor nothing starts and `isChecking_`
    // stays false.
    if (isChecking_ || !services_.executor) {
        return;
    }
    isChecking_ = true;
    core::Log::app().info("アップデートを確認します");
    // `check` is static and gets a weak pointer, so the pending fetch keeps the action from being
    // destroyed no longer than it would be otherwise.
    task_ = concurrency::spawn(*services_.executor, check(weak_from_this(), services_.fetch), "update-check");
}

concurrency::Task<void>
UpdateCheckAction::check(std::weak_ptr<UpdateCheckAction> weak,
                         std::function<concurrency::Task<UpdateCheck::FetchOutcome>()> fetch) {
    // With no fetch function the verdict comes from a no-answer outcome.
    UpdateCheck::FetchOutcome outcome = UpdateCheck::FetchOutcome::noAnswer();
    if (fetch) {
        outcome = co_await fetch();
    }
    // An action destroyed during the fetch drops the verdict.
    const auto self = weak.lock();
    if (!self) {
        co_return;
    }
    self->isChecking_ = false;
    const auto current =
        self->services_.currentVersion ? self->services_.currentVersion() : std::optional<std::string>();
    const auto status = UpdateCheck::decide(outcome, current);
    core::Log::app().info("アップデートの確認：{}", logLabel(status));
    self->prepare(status);
    if (self->presentsWindow) {
        self->window_.show();
    }
}

void UpdateCheckAction::prepare(const UpdateCheck::Status& status) {
    auto& model = window_.model();
    model.setTitle(UpdateCheck::title(status));
    model.setMessage(UpdateCheck::message(status));
    // Clears details and any note left from an earlier check.
    model.setDetails({});
    model.setNote(std::nullopt);
    const std::weak_ptr<UpdateCheckAction> weak = weak_from_this();
    const auto closes = whileAlive(weak, [](UpdateCheckAction& self) { self.window_.close(); });
    switch (status.kind) {
    case UpdateCheck::Status::Kind::upToDate:
    case UpdateCheck::Status::Kind::unknown:
        model.setButtons(
            {NoticeButton{.title = "OK", .prominent = true, .identifier = "update:ok", .action = closes}});
        break;
    case UpdateCheck::Status::Kind::updateAvailable:
    case UpdateCheck::Status::Kind::ownVersionUnreadable:
        model.setButtons({
            NoticeButton{.title = core::localized("あとで"),
                         .isCancel = true,
                         .identifier = "update:later",
                         .action = closes},
            NoticeButton{.title = core::localized("ダウンロードのページを開く"),
                         .prominent = true,
                         .identifier = "update:open",
                         .action =
                             whileAlive(weak, [](UpdateCheckAction& self) { self.openDownloadPage(); })},
        });
        break;
    }
}

void UpdateCheckAction::openDownloadPage() {
    std::string page = UpdateCheck::downloadPageURL(services_.language);
    // `page` is captured by value so the failure note can quote it.
    services_.openURL(page, whileAlive(weak_from_this(), [page](UpdateCheckAction& self, bool opened) {
                          self.downloadPageAnswered(page, opened);
                      }));
}

void UpdateCheckAction::downloadPageAnswered(const std::string& page, bool opened) {
    // On failure the notice stays open with a problem note that gives the address to enter by
    // hand.
    if (opened) {
        window_.close();
        return;
    }
    core::Log::app().error("ダウンロードのページを開けませんでした");
    window_.model().setNote(
        core::localized("ブラウザを開けませんでした。ブラウザのアドレスバーに %@ を入れて開いてください。",
                        {page}),
        NoticeModel::NoteTone::problem);
}

} // namespace pellacor::app
