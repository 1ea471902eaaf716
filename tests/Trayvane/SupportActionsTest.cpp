/*
 * Tests the feedback action and the update-check action through the notice model each of them
 * fills: the tests read its title, details, message, note, tone and buttons, press buttons by
 * identifier, and check the lines logged under "app". The feedback tests hand the action a URL
 * opener and a clipboard writer that only record their calls, or an opener whose answer the test
 * gives later through a held Done callback. The update tests drive a ManualExecutor and settle
 * each fetch by hand through a promise, so a check gets only as far as the test lets the executor
 * run. Several tests drop the action while buttons or callbacks still exist, and check that those
 * later calls do nothing.
 */
#include "Concurrency/ManualExecutor.h"
#include "Concurrency/Promise.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "MenuBarCore/Support/FeedbackReport.h"
#include "Support/LogCapture.h"
#include "Trayvane/Support/FeedbackAction.h"
#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Support/UpdateCheckAction.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::FeedbackAction;
using app::NoticeButton;
using app::NoticeModel;
using app::UpdateCheckAction;
using core::FeedbackReport;
using core::UpdateCheck;
using Outcome = UpdateCheck::FetchOutcome;

namespace {

// The comparable parts of a NoticeButton, without its action callable, so that whole button lists
// can be checked with one EXPECT_EQ through the defaulted ==.
struct ButtonFacts {
    std::string title;
    bool prominent;
    bool isCancel;
    std::string identifier;
    bool operator==(const ButtonFacts&) const = default;
};

// Keeps the buttons' order, so a comparison against an expected list also checks which button
// comes first.
std::vector<ButtonFacts> facts(const std::vector<NoticeButton>& buttons) {
    std::vector<ButtonFacts> result;
    for (const auto& button : buttons) {
        result.push_back({button.title, button.prominent, button.isCancel, button.identifier});
    }
    return result;
}

// Runs the action of the first button with that identifier; when none matches it records a failure
// but lets the test go on, so the expectations after it still report.
void press(const app::NoticeModel& model, const std::string& identifier) {
    for (const auto& button : model.buttons()) {
        if (button.identifier == identifier) {
            button.action();
            return;
        }
    }
    ADD_FAILURE() << "no button " << identifier;
}

// OS version and model are fixed, so the clipboard text and mailto URL built from an environment
// can be rebuilt in an expectation; only the version varies, to show that a later show uses the
// newer facts.
FeedbackReport::Environment environment(const std::string& version = "1.4.2") {
    FeedbackReport::Environment made;
    made.appVersion = version;
    made.osVersion = "15.1";
    made.model = "Mac15,3";
    return made;
}

// Records each URL the action tries to open and keeps only the latest clipboard text, because the
// writer assigns a one-element vector; a size of 1 after two copies therefore shows the text was
// replaced, not added. The lambdas capture this, so a Feedback is used where it is built.
struct Feedback {
    std::vector<std::string> opened;
    std::vector<std::string> clipboard;
    bool opens = true;
    std::shared_ptr<FeedbackAction> action = FeedbackAction::create(
        {},
        [this](const std::string& url) {
            opened.push_back(url);
            // Whatever opens holds when the button is pressed is the opener's answer, which picks
            // the note and log line the action gives.
            return opens;
        },
        [this](const std::string& text) { clipboard = {text}; });
    // Goes through the action's window each time, so it is valid only while the action is held.
    app::NoticeModel& model() { return action->window().model(); }
};

} // namespace

TEST(FeedbackActionTest, ShowFillsTheNoticeFresh) {
    pellacor::testing::offscreenApplication();
    pellacor::testing::LogCapture log;
    Feedback feedback;
    feedback.action->show(environment());
    auto& model = feedback.model();
    EXPECT_EQ(model.title(), "ご意見・不具合を送る");
    ASSERT_EQ(model.details().size(), 3U);
    EXPECT_EQ(model.details()[0], (app::NoticeDetail{"宛先", "feedback@pellacor.app"}));
    EXPECT_EQ(model.details()[1],
              (app::NoticeDetail{"下書きに入れるもの", FeedbackReport::includedSummary()}));
    EXPECT_EQ(model.details()[2], (app::NoticeDetail{"入れないもの", FeedbackReport::excludedSummary()}));
    // Close is the cancel button and opening the mail draft the only prominent one; the order is
    // part of what is checked.
    EXPECT_EQ(facts(model.buttons()), (std::vector<ButtonFacts>{
                                          {"閉じる", false, true, "feedback:close"},
                                          {"送る内容をコピー", false, false, "feedback:copy"},
                                          {"メールの下書きを開く", true, false, "feedback:mail"},
                                      }));
    EXPECT_TRUE(feedback.action->window().isVisible());
    EXPECT_TRUE(log.contains("app", "「ご意見・不具合を送る」の窓を出します"));

    // Copy twice: one note, the clipboard holding the latest text only.
    press(model, "feedback:copy");
    // The second copy still logs (two matching lines below) but leaves one clipboard text and one
    // note.
    press(model, "feedback:copy");
    ASSERT_EQ(feedback.clipboard.size(), 1U);
    EXPECT_EQ(feedback.clipboard[0], FeedbackReport::clipboardText(environment()));
    EXPECT_EQ(model.note(), "コピーしました（前にコピーしていたものは置き換わりました）。メールに貼り付けて、"
                            "feedback@pellacor.app 宛にお送りください。");
    EXPECT_EQ(log.matching("ご意見の送る内容をコピーしました").size(), 2U);
    EXPECT_TRUE(feedback.action->window().isVisible()) << "copying keeps the notice open";

    // Closed and shown again with newer facts: no note, the new facts.
    press(model, "feedback:close");
    EXPECT_FALSE(feedback.action->window().isVisible());
    // Showing again after a note was set clears it, and the copy after it must use the 2.0
    // environment, not the one from the first show.
    feedback.action->show(environment("2.0"));
    EXPECT_EQ(model.note(), std::nullopt);
    press(model, "feedback:copy");
    EXPECT_EQ(feedback.clipboard[0], FeedbackReport::clipboardText(environment("2.0")));
    feedback.action->window().close();
}

TEST(FeedbackActionTest, MailHandsTheDraftOnAndSaysWhatHappened) {
    pellacor::testing::offscreenApplication();
    struct Case {
        bool opens;
        std::string note;
        NoticeModel::NoteTone tone;
        std::string log;
    };
    const std::vector<Case> cases{
        {true,
         "メールの下書きを開きました。開かないときは「送る内容をコピー」を押して、ブラウザのメール（Gmail "
         "など）に貼り付けてください。",
         NoticeModel::NoteTone::done, "ご意見のメールの下書きを開きました（開けた）"},
        {false,
         "メールのアプリを開けませんでした。「送る内容をコピー」を押して、ブラウザのメール（Gmail など）から "
         "feedback@pellacor.app 宛にお送りください。",
         NoticeModel::NoteTone::problem, "ご意見のメールの下書きを開きました（開けなかった）"},
    };
    // Each case gets its own LogCapture and Feedback, so back() of the app lines is the line this
    // case's press produced.
    for (const auto& c : cases) {
        pellacor::testing::LogCapture log;
        Feedback feedback;
        feedback.opens = c.opens;
        feedback.action->show(environment());
        press(feedback.model(), "feedback:mail");
        EXPECT_EQ(feedback.opened, (std::vector<std::string>{*FeedbackReport::mailtoURL(environment())}));
        EXPECT_EQ(feedback.model().note(), c.note);
        EXPECT_EQ(feedback.model().noteTone(), c.tone);
        EXPECT_EQ(log.lines("app").back(), "info: " + c.log);
        EXPECT_TRUE(feedback.action->window().isVisible());
        feedback.action->window().close();
    }

    // A draft that cannot be made: nothing handed on, an error line.
    pellacor::testing::LogCapture log;
    Feedback feedback;
    auto broken = environment();
    // A model string the draft cannot be built from: nothing may reach the opener, and the note
    // and an error line say the draft could not be made.
    broken.model = "bad\xff";
    feedback.action->show(broken);
    press(feedback.model(), "feedback:mail");
    EXPECT_TRUE(feedback.opened.empty());
    EXPECT_EQ(feedback.model().note(),
              "メールの下書きを作れませんでした。「送る内容をコピー」を押して、メールに貼り付けてください。");
    EXPECT_EQ(feedback.model().noteTone(), NoticeModel::NoteTone::problem);
    EXPECT_EQ(log.lines("app").back(), "error: ご意見のメールの下書きを作れませんでした");
    feedback.action->window().close();
}

// The desktop's handler answers on a later turn: the note and the log line
// wait for its answer, and an answer for an action that is gone does nothing.
TEST(FeedbackActionTest, TheNoteWaitsForTheHandlersAnswer) {
    pellacor::testing::offscreenApplication();
    pellacor::testing::LogCapture log;
    // Holds the Done callback of each open request; calling one later is the handler answering on
    // a later turn.
    std::vector<app::UrlOpener::Done> pending;
    auto action = FeedbackAction::create(
        {}, [&](const std::string&, app::UrlOpener::Done done) { pending.push_back(std::move(done)); }, {});
    auto& model = action->window().model();
    action->show(environment());
    press(model, "feedback:mail");
    ASSERT_EQ(pending.size(), 1U);
    // Before the answer there is neither a note nor a log line about the draft.
    EXPECT_EQ(model.note(), std::nullopt);
    EXPECT_TRUE(log.matching("ご意見のメールの下書きを開きました").empty());
    pending[0](false);
    EXPECT_EQ(model.note(),
              "メールのアプリを開けませんでした。「送る内容をコピー」を押して、ブラウザのメール（Gmail "
              "など）から feedback@pellacor.app 宛にお送りください。");
    EXPECT_EQ(log.lines("app").back(), "info: ご意見のメールの下書きを開きました（開けなかった）");

    press(model, "feedback:mail");
    ASSERT_EQ(pending.size(), 2U);
    action->window().close();
    // The action is dropped while the second request is still pending, so the answer given next
    // arrives for an action that is gone.
    action.reset();
    pending[1](true);
    // The late answer true must log nothing.
    EXPECT_TRUE(log.matching("（開けた）").empty());
}

TEST(FeedbackActionTest, ButtonsOutlivingTheActionDoNothing) {
    pellacor::testing::offscreenApplication();
    Feedback feedback;
    feedback.action->prepare(environment());
    // The buttons are copied out of the model, so their actions outlive the action that made them.
    const auto buttons = feedback.model().buttons();
    feedback.action.reset();
    for (const auto& button : buttons) {
        button.action();
    }
    EXPECT_TRUE(feedback.clipboard.empty());
    EXPECT_TRUE(feedback.opened.empty());
}

namespace {

// Turns the Future of a hand-settled promise into the Task the fetch must return; an empty awaited
// result becomes noAnswer.
concurrency::Task<Outcome> awaitOutcome(concurrency::Future<Outcome> future) {
    auto result = co_await std::move(future);
    co_return result ? *result : Outcome::noAnswer();
}

// An update check over a fetch the test answers by hand.
struct Updates {
    // Nothing of a started check runs until the test runs this executor.
    concurrency::ManualExecutor executor;
    // One promise per fetch the action starts; answer settles only the last one.
    std::vector<concurrency::Promise<Outcome>> fetches;
    std::vector<std::string> opened;
    bool opens = true;
    // Read through currentVersion on each check, so a case can set it to nullopt before run to
    // make the app's own version unreadable.
    std::optional<std::string> current = "1.4.2";
    std::shared_ptr<UpdateCheckAction> action;

    explicit Updates(std::optional<std::string> language = "ja") {
        action = UpdateCheckAction::create({
            .executor = &executor,
            .fetch =
                [this] {
                    fetches.emplace_back();
                    return awaitOutcome(fetches.back().future());
                },
            .openURL =
                [this](const std::string& url) {
                    opened.push_back(url);
                    return opens;
                },
            .language = std::move(language),
            .currentVersion = [this] { return current; },
            .window = {},
        });
    }
    app::NoticeModel& model() { return action->window().model(); }
    // Lets a started check reach its fetch, then answers the latest one.
    void answer(const Outcome& outcome) {
        // The first run lets a started check reach its fetch, so there is a promise to settle; the
        // second delivers the verdict that setValue makes ready.
        executor.runUntilIdle();
        ASSERT_FALSE(fetches.empty()) << "no fetch started";
        fetches.back().setValue(outcome);
        executor.runUntilIdle();
    }
};

} // namespace

TEST(UpdateCheckActionTest, OneCheckAtATimeAndTheFlagDropsBeforeTheVerdict) {
    pellacor::testing::offscreenApplication();
    pellacor::testing::LogCapture log;
    Updates updates;
    // Two runs before the executor runs and one after it still give a single fetch and one log
    // line, because the first check is still waiting on its fetch.
    updates.action->run();
    updates.action->run();
    updates.executor.runUntilIdle();
    updates.action->run();
    EXPECT_EQ(updates.fetches.size(), 1U);
    EXPECT_EQ(log.matching("アップデートを確認します").size(), 1U);
    EXPECT_TRUE(updates.action->isChecking());

    std::optional<bool> checkingWhenFilled;
    // Records isChecking at the first change to the model only, that is, when the verdict starts
    // to fill it.
    const auto subscription = updates.model().observe([&](const app::NoticeModel::Property&) {
        if (!checkingWhenFilled) {
            checkingWhenFilled = updates.action->isChecking();
        }
    });
    updates.answer(Outcome::version("1.4.2"));
    EXPECT_EQ(checkingWhenFilled, false) << "a new check may start while the verdict is shown";
    EXPECT_FALSE(updates.action->isChecking());
    EXPECT_TRUE(updates.action->window().isVisible());
    EXPECT_EQ(updates.model().title(), UpdateCheck::title(UpdateCheck::Status::upToDate("1.4.2")));
    EXPECT_EQ(log.lines("app").back(), "info: アップデートの確認：最新");

    // The window from the first verdict is still open, and a second run must still start a fetch.
    updates.action->run();
    updates.executor.runUntilIdle();
    EXPECT_EQ(updates.fetches.size(), 2U) << "the next check runs while the window is open";
    updates.answer(Outcome::unreachable());
    EXPECT_EQ(updates.model().message(), UpdateCheck::message(UpdateCheck::Status::unknown(false)));
    updates.action->window().close();
}

TEST(UpdateCheckActionTest, TheVerdictPicksTheButtonsAndTheLogLabel) {
    pellacor::testing::offscreenApplication();
    const std::vector<ButtonFacts> ok{{"OK", true, false, "update:ok"}};
    const std::vector<ButtonFacts> later{{"あとで", false, true, "update:later"},
                                         {"ダウンロードのページを開く", true, false, "update:open"}};
    struct Case {
        Outcome outcome;
        std::optional<std::string> current;
        UpdateCheck::Status status;
        std::string label;
        std::vector<ButtonFacts> buttons;
    };
    // The fetch outcome together with the current version picks the status and the log label; only
    // updateAvailable and ownVersionUnreadable give the later and open buttons, the other three
    // only OK.
    const std::vector<Case> cases{
        {Outcome::version("1.4.2"), "1.4.2", UpdateCheck::Status::upToDate("1.4.2"), "最新", ok},
        {Outcome::version("1.5"), "1.4.2", UpdateCheck::Status::updateAvailable("1.5", "1.4.2"),
         "新しいバージョンあり", later},
        {Outcome::noAnswer(), "1.4.2", UpdateCheck::Status::unknown(true), "答えが無い", ok},
        {Outcome::unreachable(), "1.4.2", UpdateCheck::Status::unknown(false), "届かない", ok},
        {Outcome::version("1.5"), std::nullopt, UpdateCheck::Status::ownVersionUnreadable(),
         "自分のバージョンが読めない", later},
    };
    for (const auto& c : cases) {
        pellacor::testing::LogCapture log;
        Updates updates;
        updates.current = c.current;
        updates.action->run();
        updates.answer(c.outcome);
        EXPECT_EQ(log.lines("app").back(), "info: アップデートの確認：" + c.label) << c.label;
        EXPECT_EQ(updates.model().title(), UpdateCheck::title(c.status)) << c.label;
        EXPECT_EQ(updates.model().message(), UpdateCheck::message(c.status)) << c.label;
        EXPECT_TRUE(updates.model().details().empty());
        EXPECT_EQ(updates.model().note(), std::nullopt);
        EXPECT_EQ(facts(updates.model().buttons()), c.buttons) << c.label;
        // The first button, update:ok or update:later, must close the window in every case.
        const auto closing = c.buttons.front().identifier;
        press(updates.model(), closing);
        EXPECT_FALSE(updates.action->window().isVisible()) << c.label << ": " << closing << " closes";
    }
}

TEST(UpdateCheckActionTest, TheDownloadPageFollowsTheLanguage) {
    pellacor::testing::offscreenApplication();
    struct Case {
        std::optional<std::string> language;
        std::string page;
    };
    // Only the exact tag "ja" picks the Japanese page; "ja-JP" and no language both fall back to
    // "en".
    const std::vector<Case> cases{
        {"ja", UpdateCheck::downloadPageURL("ja")},
        {"en", UpdateCheck::downloadPageURL("en")},
        {"ja-JP", UpdateCheck::downloadPageURL("en")},
        {std::nullopt, UpdateCheck::downloadPageURL("en")},
    };
    // Without distinct pages the fallback cases would pass whatever the language.
    ASSERT_NE(UpdateCheck::downloadPageURL("ja"), UpdateCheck::downloadPageURL("en"));
    for (const auto& c : cases) {
        Updates updates(c.language);
        // prepare fills the model from a given status with no fetch, and the window is shown by
        // hand.
        updates.action->prepare(UpdateCheck::Status::updateAvailable("1.5", "1.4.2"));
        updates.action->window().show();
        press(updates.model(), "update:open");
        EXPECT_EQ(updates.opened, (std::vector<std::string>{c.page})) << c.language.value_or("none");
        EXPECT_FALSE(updates.action->window().isVisible()) << "the opened page closes the notice";
    }

    // With the opener answering false the note gives the Japanese page's URL to type in, and the
    // window stays open.
    pellacor::testing::LogCapture log;
    Updates updates;
    updates.opens = false;
    updates.action->prepare(UpdateCheck::Status::ownVersionUnreadable());
    updates.action->window().show();
    press(updates.model(), "update:open");
    EXPECT_EQ(updates.model().note(), "ブラウザを開けませんでした。ブラウザのアドレスバーに " +
                                          UpdateCheck::downloadPageURL("ja") + " を入れて開いてください。");
    EXPECT_EQ(updates.model().noteTone(), NoticeModel::NoteTone::problem);
    EXPECT_TRUE(updates.action->window().isVisible());
    EXPECT_EQ(log.lines("app").back(), "error: ダウンロードのページを開けませんでした");
    updates.action->window().close();
}

TEST(UpdateCheckActionTest, TheDownloadPageWaitsForTheHandlersAnswer) {
    pellacor::testing::offscreenApplication();
    std::vector<app::UrlOpener::Done> pending;
    // With no executor, no fetch and no current version only prepare is used; the opener answers
    // later through Done.
    auto action = UpdateCheckAction::create({
        .executor = nullptr,
        .fetch = {},
        .openURL = [&](const std::string&, app::UrlOpener::Done done) { pending.push_back(std::move(done)); },
        .language = "ja",
        .currentVersion = {},
        .window = {},
    });
    action->prepare(UpdateCheck::Status::updateAvailable("1.5", "1.4.2"));
    action->window().show();
    press(action->window().model(), "update:open");
    ASSERT_EQ(pending.size(), 1U);
    // The window waits for the opener's answer: a false answer keeps it open with a note, and a
    // true answer to the second press closes it.
    EXPECT_TRUE(action->window().isVisible()) << "open until the answer";
    pending[0](false);
    EXPECT_TRUE(action->window().isVisible());
    EXPECT_NE(action->window().model().note(), std::nullopt);
    press(action->window().model(), "update:open");
    ASSERT_EQ(pending.size(), 2U);
    pending[1](true);
    EXPECT_FALSE(action->window().isVisible());
}

TEST(UpdateCheckActionTest, WithoutPresentingItFillsTheModelOnly) {
    pellacor::testing::offscreenApplication();
    Updates updates;
    // With presenting off, a verdict fills the model only; window() is still nullptr after it.
    updates.action->presentsWindow = false;
    updates.action->run();
    updates.answer(Outcome::version("1.5"));
    EXPECT_EQ(updates.model().title(),
              UpdateCheck::title(UpdateCheck::Status::updateAvailable("1.5", "1.4.2")));
    EXPECT_EQ(updates.model().buttons().size(), 2U);
    EXPECT_EQ(updates.action->window().window(), nullptr) << "no window was ever made";
}

TEST(UpdateCheckActionTest, ACheckOutlivingTheActionEndsQuietly) {
    pellacor::testing::offscreenApplication();
    pellacor::testing::LogCapture log;
    Updates updates;
    updates.action->run();
    // The action is dropped while its fetch waits; answer still settles the promise and runs the
    // executor, and the check must end without its verdict line.
    updates.action.reset();
    updates.answer(Outcome::version("1.5"));
    EXPECT_TRUE(log.matching("アップデートの確認：").empty());
}

} // namespace PELLACOR_TEST_FILE
