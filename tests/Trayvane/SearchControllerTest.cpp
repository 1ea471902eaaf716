/*
 * Tests for SearchController, which opens a SearchModel in a window, keeps it while open and
 * closes it for a stated reason. Each test drives the controller and checks three things: the
 * order of strings in `events`, the state of the shared model, and the "app" log lines it wrote.
 * The fake window either answers at once whether it became key or holds that answer until told.
 * Through `rewire`, the controller's press, open and busy hooks are set to write to `events` or
 * read `busy`, so the tests can see the outcome of each show, press and close.
 */
#include "Trayvane/Panels/SearchController.h"

#include "Concurrency/ManualExecutor.h"
#include "ProgramOnDesktop.h"
#include "Support/LogCapture.h"
#include "Support/Rewire.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::SearchController;
using app::SearchModel;
using core::BelowBarEntry;
using core::LogLevel;
using core::SearchCandidate;
using core::Section;

namespace {

// A window that becomes key or not as told, at once or when told, and writes
// down what it was asked.
class FakeSearchWindow final : public app::SearchWindowing {
public:
    // Holds a reference to the fixture's vector, so the vector must outlive the window; the
    // fixture declares `events` first for that reason.
    explicit FakeSearchWindow(std::vector<std::string>& events) : events_(events) {}

    // The answer given at once when `answersLater` is false.
    bool becomesKey = true;
    // Whether the answer waits for `answer` (a window system that takes its time).
    bool answersLater = false;
    // The last model shown, so a test can check that the controller showed the model it was given.
    std::shared_ptr<SearchModel> presented;
    // The held answer, cleared by `answer`; tests also copy it out to call it after its showing is
    // over.
    std::function<void(bool)> owed;

    // Records "present" before answering, so an immediate answer's "open" or "dismiss" always
    // follows it in `events`.
    void present(std::shared_ptr<SearchModel> model, std::function<void(bool)> answer) override {
        events_.push_back("present");
        presented = std::move(model);
        if (answersLater) {
            owed = std::move(answer);
        } else {
            answer(becomesKey);
        }
    }
    // Answers the showing that waits, as the window system would once it decided.
    void answer(bool key) { std::exchange(owed, nullptr)(key); }
    void dismiss() override { events_.push_back("dismiss"); }
    // A fixed frame, so the position text in the expected log lines is the same on every run.
    std::string frameDescription() const override { return "(496, 451, 520, 417)"; }

private:
    std::vector<std::string>& events_;
};

// The entry id shown in events is the bundle id plus "#" and the index, for example
// "com.example.cobalt#0".
SearchCandidate candidate(const std::string& app, int index = 0) {
    return {BelowBarEntry{"com.example." + app, index, 600 + index, std::nullopt}, Section::hidden};
}

// Any other id, such as "com.example.new" or "old", falls through to "Murmurtask".
std::string nameOf(const std::string& id) {
    return id == "com.example.fern" ? "Fernlight" : id == "com.example.cobalt" ? "Cobaltide" : "Murmurtask";
}

// Members are built in declaration order, and `controller = make()` relies on model, window,
// icons, beeps and busy already existing.
struct SearchControllerTest : ::testing::Test {
    std::vector<std::string> events;
    std::shared_ptr<SearchModel> model = std::make_shared<SearchModel>(nameOf);
    std::shared_ptr<FakeSearchWindow> window = std::make_shared<FakeSearchWindow>(events);
    concurrency::ManualExecutor executor;
    // Icon loads are queued on the manual executor and stay loading until it runs, which is how
    // tests see icons "on their way".
    std::shared_ptr<app::IconStore> icons = app::IconStore::create(
        executor, nullptr, pellacor::testing::inlineRuns(), [](const std::optional<std::string>&) {
            return std::optional(QImage(2, 2, QImage::Format_ARGB32_Premultiplied));
        });
    int beeps = 0;
    bool busy = false;
    std::unique_ptr<SearchController> controller = make();
    pellacor::testing::LogCapture log;
    const std::vector<SearchCandidate> three{candidate("fern"), candidate("cobalt"), candidate("murmur")};

    std::unique_ptr<SearchController> make() {
        auto result = std::make_unique<SearchController>(model, window, icons, [this] {
            events.push_back("beep");
            ++beeps;
        });
        // Swaps the controller's outgoing hooks for recorders; `isBusy` reads the fixture's flag
        // so a test can mark an earlier press as pending.
        rewire(*result, [&](auto& actions) {
            actions.onPress = [this](const BelowBarEntry& entry) { events.push_back("press " + entry.id()); };
            actions.onOpen = [this] { events.push_back("open"); };
            actions.isBusy = [this] { return busy; };
        });
        return result;
    }
    // The "app" lines written since the last look, as "level: message".
    std::vector<std::string> lines() {
        // Clearing after each read means every call sees only new lines; a bare `lines()` call
        // throws away what came before.
        auto result = log.lines("app");
        log.clear();
        return result;
    }
};

} // namespace

TEST_F(SearchControllerTest, ShowOpensWithAnEmptyQueryTheFirstRowAndTheIconsOnTheirWay) {
    // Stale query and candidates, to show that `show` replaces both.
    model->setCandidates({candidate("old")});
    model->setQuery("old");
    controller->show(three);
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(window->presented, model);
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->selection(), 0);
    EXPECT_EQ(model->candidates(), three);
    EXPECT_EQ(model->names().at("com.example.fern"), "Fernlight");
    for (const auto& c : three) {
        EXPECT_TRUE(icons->isLoading(c.entry.bundleID)) << c.id();
    }
    // "open" comes only after the window answered that it became key.
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open"}));
    EXPECT_EQ(lines(),
              std::vector<std::string>{"info: 検索の窓を出しました（候補 3 個・キー true・位置 (496, 451, "
                                       "520, 417)）"});

    // Open already: the hot key's second show is ignored, and nothing is logged.
    controller->show({candidate("other")});
    EXPECT_EQ(model->candidates(), three);
    EXPECT_EQ(events.size(), 2U);
    EXPECT_TRUE(lines().empty());
}

TEST_F(SearchControllerTest, AKeyAnswerThatComesLaterOpensOnlyTheShowingItBelongsTo) {
    window->answersLater = true;
    controller->show(three);
    // The controller counts as open from `present` on, before any answer arrives.
    EXPECT_TRUE(controller->isOpen()) << "open while the window system decides";
    EXPECT_EQ(events, std::vector<std::string>{"present"});
    EXPECT_TRUE(lines().empty());
    window->answer(true);
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open"}));
    EXPECT_EQ(lines(),
              std::vector<std::string>{"info: 検索の窓を出しました（候補 3 個・キー true・位置 (496, 451, "
                                       "520, 417)）"});

    // Closed before the answer came: the answer belongs to a showing that is over.
    controller->close("Esc");
    events.clear();
    lines();
    controller->show(three);
    // Keeps the answer of a showing that the next line ends.
    auto stale = window->owed;
    controller->close("ホットキー");
    controller->show(three);
    // Both the true and the false stale answer are ignored: neither "open" nor a second "dismiss"
    // appears.
    stale(true);
    stale(false);
    EXPECT_EQ(events, (std::vector<std::string>{"present", "dismiss", "present"}));
    EXPECT_EQ(lines(), std::vector<std::string>{"info: 検索の窓を閉じました（ホットキー）"});
    // Still open, because the current showing is waiting for its own answer.
    EXPECT_TRUE(controller->isOpen());

    // The current showing's late "not key" closes it as at once.
    window->answer(false);
    EXPECT_FALSE(controller->isOpen());
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "info: 検索の窓を出しました（候補 3 個・キー false・位置 (496, 451, 520, 417)）",
                           "error: 検索の窓がキーになれませんでした。閉じます",
                           "info: 検索の窓を閉じました（キーになれない）"}));

    // Gone before the answer came: nothing is called.
    controller->show(three);
    stale = window->owed;
    // The controller is destroyed while an answer is still held, and the later call must not reach
    // it.
    controller.reset();
    events.clear();
    stale(true);
    EXPECT_TRUE(events.empty());
}

TEST_F(SearchControllerTest, APanelThatCannotBecomeKeyIsClosedAtOnceWithoutOnOpen) {
    window->becomesKey = false;
    controller->show(three);
    EXPECT_FALSE(controller->isOpen());
    // "dismiss" and no "open": the outside hook hears nothing of a showing that failed.
    EXPECT_EQ(events, (std::vector<std::string>{"present", "dismiss"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "info: 検索の窓を出しました（候補 3 個・キー false・位置 (496, 451, 520, 417)）",
                           "error: 検索の窓がキーになれませんでした。閉じます",
                           "info: 検索の窓を閉じました（キーになれない）"}));
    window->becomesKey = true;
    controller->show(three);
    EXPECT_TRUE(controller->isOpen()) << "the next show tries again";
}

TEST_F(SearchControllerTest, CloseAndUpdateDoNothingWhileClosed) {
    // The closed state is the starting state, so none of these may present, log or start icon
    // loads.
    controller->close("司令塔");
    controller->update(three);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(model->candidates().empty());
    EXPECT_TRUE(icons->images().empty() && !icons->isLoading("com.example.fern"))
        << "no icon prefetch either";
    EXPECT_TRUE(lines().empty());

    controller->show(three);
    model->setQuery("m");
    model->setSelection(1);
    lines();
    controller->close("ホットキー");
    EXPECT_FALSE(controller->isOpen());
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->selection(), 0);
    // Closing clears the query and selection but leaves the list, so the next `show` is what
    // replaces it.
    EXPECT_EQ(model->candidates(), three) << "the candidates stay until the next show";
    controller->close("司令塔");
    EXPECT_EQ(lines(), std::vector<std::string>{"info: 検索の窓を閉じました（ホットキー）"}) << "closed once";
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open", "dismiss"}));
}

TEST_F(SearchControllerTest, UpdateWhileOpenKeepsTheQueryAndTheSelectedItemAndFetchesNewIcons) {
    controller->show(three);
    // Lets the first icon loads finish, so the later loading check refers only to the new entry.
    executor.runUntilIdle();
    model->setQuery("t"); // Fernlight, Cobaltide, Murmurtask all hold a "t"
    model->select(candidate("murmur"));
    const int before = model->selection();
    // All three old names and "Murmurtask" (the fallback name of "new") contain "t". The new list
    // therefore moves murmur to a different row: the index changes while the selected item stays
    // the same.
    controller->update({candidate("new"), candidate("murmur"), candidate("fern")});
    EXPECT_EQ(model->query(), "t");
    EXPECT_EQ(model->results().at(static_cast<std::size_t>(model->selection())), candidate("murmur"));
    EXPECT_NE(model->selection(), before);
    EXPECT_TRUE(icons->isLoading("com.example.new"));
}

TEST_F(SearchControllerTest, APressClosesThePanelFirstThenHandsOnTheEntry) {
    controller->show(three);
    model->setQuery("cobalt");
    lines();
    // The query "cobalt" leaves Cobaltide as the only match, so the submit presses cobalt.
    model->submit();
    EXPECT_FALSE(controller->isOpen());
    // The panel is dismissed before the press is handed on.
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open", "dismiss", "press com.example.cobalt#0"}));
    EXPECT_EQ(lines(), std::vector<std::string>{"info: 検索の窓を閉じました（押した）"});

    model->submit(); // closed: a late Return presses nothing
    EXPECT_EQ(events.size(), 4U);
}

TEST_F(SearchControllerTest, APressWhileAnEarlierOneIsPendingBeepsAndKeepsEverything) {
    controller->show(three);
    model->setQuery("t");
    // Row 2 among the "t" matches of `three` is murmur, the entry named in the log line.
    model->setSelection(2);
    lines();
    busy = true;
    model->submit();
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(model->query(), "t");
    EXPECT_EQ(model->selection(), 2);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open", "beep"}));
    EXPECT_EQ(lines(),
              std::vector<std::string>{
                  "default: 前に押したのを待っているので、検索の窓を残します（com.example.murmur）"});

    // Once nothing is pending, the same submit goes through.
    busy = false;
    model->submit();
    EXPECT_EQ(events.back(), "press com.example.murmur#0");

    // A null busy hook counts as not busy. The press above closed the panel, so this `show`
    // reopens it with an empty query and row 0, which is fern.
    rewire(*controller, [](auto& actions) { actions.isBusy = nullptr; }); // no query set: not busy
    controller->show(three);
    model->submit();
    EXPECT_EQ(events.back(), "press com.example.fern#0");
}

// The notice comes with a panel shown for it, or into the open one (its
// query and selected item kept, built afresh to fit the line), and goes
// with the panel.
TEST_F(SearchControllerTest, ANoticeOpensThePanelOrJoinsTheOpenOneAndGoesWithIt) {
    // A notice while closed shows the panel itself, with the given candidates.
    controller->tell(three, "開けませんでした");
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(model->notice(), "開けませんでした");
    EXPECT_EQ(model->candidates(), three);
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open"}));
    EXPECT_EQ(lines().front(), "info: 検索の窓で、開けなかったわけを知らせます（開けませんでした）");
    controller->close("Esc");
    // Closing drops the notice.
    EXPECT_EQ(model->notice(), "");

    controller->show(three);
    model->setQuery("murmur");
    events.clear();
    lines();
    const std::vector<SearchCandidate> more{candidate("fern"), candidate("murmur"), candidate("murmur", 1)};
    // A notice while open keeps the query but presents again with the new list; this second
    // present is why "open" appears once more after `events.clear()`.
    controller->tell(more, "まだ開けません");
    EXPECT_EQ(model->notice(), "まだ開けません");
    EXPECT_EQ(model->query(), "murmur");
    EXPECT_EQ(model->candidates(), more);
    EXPECT_EQ(events, (std::vector<std::string>{"present", "open"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "info: 検索の窓で、開けなかったわけを知らせます（まだ開けません）",
                           "info: 検索の窓を出しました（候補 3 個・キー true・位置 (496, 451, 520, 417)）"}));
    controller->close("Esc");
    controller->show(three);
    // A fresh show starts without the old notice.
    EXPECT_EQ(model->notice(), "");
}

TEST_F(SearchControllerTest, TheUserDismissesOnceWithTheReasonGiven) {
    struct Case {
        const char* what;
        std::function<void()> dismiss;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"Esc in the field", [this] { model->actions().onCancel(); }, "Esc"},
        {"Esc at the panel", [this] { window->actions().onDismissedByUser("Esc"); }, "Esc"},
        {"a click elsewhere", [this] { window->actions().onDismissedByUser("ほかを押した"); },
         "ほかを押した"},
    };
    // Each case starts with its own `show`, since the case before closed the panel.
    for (const auto& c : cases) {
        controller->show(three);
        lines();
        c.dismiss();
        // Each dismissal path fires twice, yet only one close line is logged.
        c.dismiss();
        EXPECT_FALSE(controller->isOpen()) << c.what;
        EXPECT_EQ(lines(), std::vector<std::string>{"info: 検索の窓を閉じました（" + c.reason + "）"})
            << c.what;
    }
}

TEST_F(SearchControllerTest, TheClosuresHandedOutGoWithTheController) {
    // Destroying the controller empties the closures it placed on the model and the window, so
    // later input cannot reach it.
    controller.reset();
    EXPECT_FALSE(model->actions().onPress);
    EXPECT_FALSE(model->actions().onCancel);
    EXPECT_FALSE(window->actions().onDismissedByUser);
}

} // namespace PELLACOR_TEST_FILE
