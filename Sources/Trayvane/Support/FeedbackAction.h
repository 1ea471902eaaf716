#pragma once

#include "MenuBarCore/Support/FeedbackReport.h"
#include "Trayvane/Common/UrlOpener.h"
#include "Trayvane/Support/NoticeWindowController.h"

#include <functional>
#include <memory>
#include <string>

namespace pellacor::app {

// The "send feedback" command: a notice that says what a feedback mail holds
// and what it leaves out, with a button that opens the draft in the user's
// mail program and one that copies the same text. The program sends nothing
// itself. Main thread only.
class FeedbackAction : public std::enable_shared_from_this<FeedbackAction> {
public:
    // Hands a URL to the desktop and says whether a program opened it.
    using OpenURL = UrlOpener;
    // Puts plain text on the clipboard, in place of what was there.
    using CopyText = std::function<void(const std::string& text)>;

    static std::shared_ptr<FeedbackAction> create(NoticeWindowController::Services windowServices,
                                                  OpenURL openURL, CopyText copyText);

    // Refills the notice from `environment` (no note) and shows it.
    void show(const core::FeedbackReport::Environment& environment);
    void prepare(const core::FeedbackReport::Environment& environment);
    void copy(const core::FeedbackReport::Environment& environment);
    // Hands the draft on; the note and the log line follow the answer,
    // which may come on a later turn.
    void openMail(const core::FeedbackReport::Environment& environment);

    NoticeWindowController& window() { return window_; }

private:
    FeedbackAction(NoticeWindowController::Services windowServices, OpenURL openURL, CopyText copyText);
    void mailAnswered(bool opened);

    NoticeWindowController window_;
    OpenURL openURL_;
    CopyText copyText_;
};

} // namespace pellacor::app
