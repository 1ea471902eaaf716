/*
 * Drives the feedback notice. `prepare` fills the window's model with the title, the explanation,
 * the details and three buttons. The copy and mail buttons call `copy` and `openMail` with the
 * environment captured when the notice was shown. Their outcome appears only as the model's note
 * and a log line. The mail answer arrives through the URL opener's callback, possibly on a later
 * turn, and lands in `mailAnswered`.
 */
#include "Trayvane/Support/FeedbackAction.h"

#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Support/NoticeModel.h"

#include <utility>

namespace pellacor::app {

using concurrency::whileAlive;
using core::FeedbackReport;

// The constructor is private, so every instance is owned by a `shared_ptr`; `weak_from_this` in
// `prepare` and `openMail` depends on that.
std::shared_ptr<FeedbackAction> FeedbackAction::create(NoticeWindowController::Services windowServices,
                                                       OpenURL openURL, CopyText copyText) {
    return std::shared_ptr<FeedbackAction>(
        new FeedbackAction(std::move(windowServices), std::move(openURL), std::move(copyText)));
}

FeedbackAction::FeedbackAction(NoticeWindowController::Services windowServices, OpenURL openURL,
                               CopyText copyText)
    : window_("feedback", std::move(windowServices)), openURL_(std::move(openURL)),
      copyText_(std::move(copyText)) {}

// The content is prepared before showing, so the window never appears with the previous opening's
// note.
void FeedbackAction::show(const FeedbackReport::Environment& environment) {
    core::Log::app().info("「ご意見・不具合を送る」の窓を出します");
    prepare(environment);
    window_.show();
}

void FeedbackAction::prepare(const FeedbackReport::Environment& environment) {
    auto& model = window_.model();
    model.setTitle(core::localized("ご意見・不具合を送る"));
    model.setMessage(
        core::localized("メールの下書きを開きます。送る前に中身を読んで、消したり書き足したりできます。"
                        "このアプリが自分で送ることはありません。"));
    model.setDetails({
        {core::localized("宛先"), std::string(FeedbackReport::recipient)},
        {core::localized("下書きに入れるもの"), FeedbackReport::includedSummary()},
        {core::localized("入れないもの"), FeedbackReport::excludedSummary()},
    });
    // Clears any note left from an earlier copy or mail attempt.
    model.setNote(std::nullopt);
    // The buttons live in the window's model, which this object owns. Holding only a weak pointer
    // keeps them from forming an ownership cycle with it. Each button takes its own copy of
    // `environment`.
    const std::weak_ptr<FeedbackAction> weak = weak_from_this();
    model.setButtons({
        NoticeButton{.title = core::localized("閉じる"),
                     .isCancel = true,
                     .identifier = "feedback:close",
                     .action = whileAlive(weak, [](FeedbackAction& self) { self.window_.close(); })},
        NoticeButton{.title = core::localized("送る内容をコピー"),
                     .identifier = "feedback:copy",
                     .action =
                         whileAlive(weak, [environment](FeedbackAction& self) { self.copy(environment); })},
        NoticeButton{
            .title = core::localized("メールの下書きを開く"),
            .prominent = true,
            .identifier = "feedback:mail",
            .action = whileAlive(weak, [environment](FeedbackAction& self) { self.openMail(environment); })},
    });
}

// The note names the recipient and says the clipboard's old content was replaced.
void FeedbackAction::copy(const FeedbackReport::Environment& environment) {
    if (copyText_) {
        copyText_(FeedbackReport::clipboardText(environment));
    }
    core::Log::app().info("ご意見の送る内容をコピーしました");
    window_.model().setNote(core::localized("コピーしました（前にコピーしていたものは置き換わりました）。メー"
                                            "ルに貼り付けて、%@ 宛にお送りください。",
                                            {FeedbackReport::recipient}));
}

// When no mailto URL can be built, a problem note points to the copy button and nothing is handed
// to the desktop.
void FeedbackAction::openMail(const FeedbackReport::Environment& environment) {
    const auto url = FeedbackReport::mailtoURL(environment);
    if (!url) {
        core::Log::app().error("ご意見のメールの下書きを作れませんでした");
        window_.model().setNote(core::localized("メールの下書きを作れませんでした。「送る内容をコピー」を押し"
                                                "て、メールに貼り付けてください。"),
                                NoticeModel::NoteTone::problem);
        return;
    }
    // The answer callback holds only a weak pointer, so an answer arriving after this object is
    // gone is dropped.
    openURL_(*url, whileAlive(weak_from_this(),
                              [](FeedbackAction& self, bool opened) { self.mailAnswered(opened); }));
}

// Opened gives a done-toned note that still mentions copying; not opened gives a problem-toned
// note with the recipient.
void FeedbackAction::mailAnswered(bool opened) {
    core::Log::app().info("ご意見のメールの下書きを開きました（{}）", opened ? "開けた" : "開けなかった");
    if (opened) {
        window_.model().setNote(
            core::localized("メールの下書きを開きました。開かないときは「送る内容をコピー」を押して、"
                            "ブラウザのメール（Gmail など）に貼り付けてください。"));
        return;
    }
    window_.model().setNote(core::localized("メールのアプリを開けませんでした。「送る内容をコピー」を押して、"
                                            "ブラウザのメール（Gmail など）から %@ 宛にお送りください。",
                                            {FeedbackReport::recipient}),
                            NoticeModel::NoteTone::problem);
}

} // namespace pellacor::app
