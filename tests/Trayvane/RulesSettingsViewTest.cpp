#include "Trayvane/Settings/RulesSettingsView.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "Support/Rewire.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RuleLayoutChooser.h"
#include "Trayvane/Settings/RuleRowView.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/MenuButton.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace pellacor::app;
using core::Uuid;
using Condition = core::AppRule::Condition;
using Layout = RuleLayoutChooser::Layout;

namespace {

void press(QWidget& target, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &up);
}

// A page on screen over two profiles, the second active, with every callback
// recorded; the shell's answer to an add is the fixture's to choose.
struct RulesPage : ::testing::Test {
    Uuid home = Uuid::random();
    Uuid work = Uuid::random();
    RulesModel model;
    std::vector<std::string> calls;
    bool answer = true;
    std::optional<RuleAppChoice> other;
    std::unique_ptr<RulesSettingsView> page;

    void SetUp() override {
        pellacor::testing::offscreenApplication();
        model.setProfiles({{home, "家", false}, {work, "仕事", true}});
        rewire(model, [&](auto& actions) {
            actions.onAdd = [this](const std::string& bundleID, Condition condition, const Uuid& profile) {
                calls.push_back("add:" + bundleID + ":" + core::toString(condition) + ":" +
                                (profile == home ? "home" : "work"));
                return answer;
            };
            actions.onSetCondition = [this](const Uuid& id, Condition condition) {
                calls.push_back("condition:" + name(id) + ":" + core::toString(condition));
                return true;
            };
            actions.onSetProfile = [this](const Uuid& id, const Uuid& profile) {
                calls.push_back("profile:" + name(id) + ":" + (profile == home ? "home" : "work"));
                return true;
            };
            actions.onMoveUp = [this](const Uuid& id) { calls.push_back("up:" + name(id)); };
            actions.onDelete = [this](const Uuid& id) { calls.push_back("delete:" + name(id)); };
            actions.runningApps = [] {
                return std::vector<RuleAppChoice>{{"com.example.mail", "Mail"},
                                                  {"com.example.notes", "Notes"}};
            };
            actions.chooseOtherApp = [this](const RulesModel::AppCompletion& done) {
                done(other);
                return std::function<void()>();
            };
        });
        page = std::make_unique<RulesSettingsView>(model, nullptr);
        page->resize(640, 600);
        page->show();
    }

    std::string name(const Uuid& id) const {
        for (const auto& row : model.rows()) {
            if (row.id == id) {
                return row.appName + "/" + core::toString(row.condition);
            }
        }
        return "?";
    }

    RuleRow rule(std::string bundleID, std::string appName, Condition condition,
                 bool applying = false) const {
        return {Uuid::random(), std::move(bundleID), std::move(appName), condition, home, "家", applying};
    }

    template <typename T> T& find(const QString& name) const {
        auto* found = page->findChild<T*>(name);
        if (!found && page->addSheet()) {
            found = page->addSheet()->findChild<T*>(name);
        }
        EXPECT_TRUE(found) << name.toStdString();
        return *found;
    }

    RuleAddSheet& openSheet() {
        find<QPushButton>("rules:add").click();
        EXPECT_TRUE(page->addSheet());
        return *page->addSheet();
    }

    std::string problem() const {
        const auto& shown = page->addSheet()->problem();
        return shown ? *shown : "";
    }
};

TEST_F(RulesPage, WithoutRulesItSaysSoAndShowsNoList) {
    EXPECT_TRUE(find<QLabel>("rules:empty").isVisible());
    EXPECT_EQ(find<QLabel>("rules:empty").text().toStdString(), "ルールはまだありません。");
    EXPECT_FALSE(find<QFrame>("rules:list").isVisible());
    EXPECT_FALSE(find<QLabel>("rules:applying").isVisible()) << "no rule, so none in force";
    EXPECT_TRUE(find<QPushButton>("rules:add").isEnabled());
    EXPECT_FALSE(find<QLabel>("rules:needsProfiles").isVisible());

    model.setRows({rule("com.example.mail", "Mail", Condition::frontmost, true)});
    EXPECT_FALSE(find<QLabel>("rules:empty").isVisible());
    EXPECT_TRUE(find<QFrame>("rules:list").isVisible());
    EXPECT_EQ(find<QLabel>("rules:applying").text().toStdString(),
              "いまは「Mail」が前面にあるので、「家」に切り替えています。");
    EXPECT_TRUE(page->findChild<QLabel*>("rule:applying:com.example.mail:frontmost"));
}

// Rules that could not be read are not "no rules": the page says why they
// are not listed, and where the document lies, in place of the empty line.
TEST_F(RulesPage, RulesThatCouldNotBeReadAreNeverCalledNone) {
    const std::string warning = "保存のファイルが読めないので、そこにあるルールはここには出ていません。\n保存"
                                "のファイルの場所：/x/state.json";
    EXPECT_FALSE(find<QLabel>("rules:documentWarning").isVisible());
    model.setDocumentWarning(warning);
    auto& shown = find<QLabel>("rules:documentWarning");
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.text().toStdString(), warning);
    EXPECT_FALSE(find<QLabel>("rules:empty").isVisible());
    EXPECT_FALSE(find<QFrame>("rules:list").isVisible());
    EXPECT_LT(shown.y(), find<QPushButton>("rules:add").y());

    // Rules added in this run are listed under it.
    model.setRows({rule("com.example.mail", "Mail", Condition::running)});
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(find<QFrame>("rules:list").isVisible());
    EXPECT_LT(shown.y(), find<QFrame>("rules:list").y());

    model.setRows({});
    model.setDocumentWarning(std::nullopt);
    EXPECT_FALSE(shown.isVisible());
    EXPECT_TRUE(find<QLabel>("rules:empty").isVisible());
}

TEST_F(RulesPage, AddingWantsTwoProfiles) {
    for (const auto& profiles :
         {std::vector<ProfileChoice>{{home, "家", true}}, std::vector<ProfileChoice>{}}) {
        model.setProfiles(profiles);
        EXPECT_FALSE(find<QPushButton>("rules:add").isEnabled());
        EXPECT_TRUE(find<QLabel>("rules:needsProfiles").isVisible());
        page->openAddSheet();
        EXPECT_FALSE(page->addSheet()) << "no sheet opens with " << profiles.size() << " profiles";
    }
}

TEST_F(RulesPage, TheConditionMenuOffersOnlyAConditionNoOtherRuleHolds) {
    model.setRows({rule("com.example.mail", "Mail", Condition::running),
                   rule("com.example.mail", "Mail", Condition::frontmost),
                   rule("com.example.notes", "Notes", Condition::running)});
    struct Case {
        const char* row;
        bool runningEnabled;
        bool frontmostEnabled;
    };
    const Case cases[] = {
        {"com.example.mail:running", true, false},
        {"com.example.mail:frontmost", false, true},
        {"com.example.notes:running", true, true},
    };
    for (const auto& c : cases) {
        const auto items = find<QPushButton>(QStringLiteral("rule:condition:") + c.row).menu()->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0]->isEnabled(), c.runningEnabled) << c.row;
        EXPECT_EQ(items[1]->isEnabled(), c.frontmostEnabled) << c.row;
        EXPECT_EQ(items[0]->text().toStdString(), "動いている間");
    }
    find<QPushButton>("rule:condition:com.example.notes:running").menu()->actions()[1]->trigger();
    find<QPushButton>("rule:profile:com.example.notes:running").menu()->actions()[1]->trigger();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"condition:Notes/running:frontmost", "profile:Notes/running:work"}));
}

TEST_F(RulesPage, UpIsOffOnTheFirstRowAndDeleteActsAtOnce) {
    model.setRows({rule("a", "A", Condition::running), rule("b", "B", Condition::running),
                   rule("c", "C", Condition::frontmost)});
    EXPECT_FALSE(find<QPushButton>("rule:up:a:running").isEnabled());
    EXPECT_TRUE(find<QPushButton>("rule:up:b:running").isEnabled());
    EXPECT_TRUE(find<QPushButton>("rule:up:c:frontmost").isEnabled());
    find<QPushButton>("rule:up:b:running").click();
    find<QPushButton>("rule:delete:c:frontmost").click();
    EXPECT_EQ(calls, (std::vector<std::string>{"up:B/running", "delete:C/frontmost"}));
    EXPECT_FALSE(QApplication::activeModalWidget()) << "no confirmation";

    // The shell's new order: the raised rule comes first and loses its Up.
    model.setRows({model.rows()[1], model.rows()[0]});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find<QPushButton>("rule:up:b:running").isEnabled());
    EXPECT_TRUE(find<QPushButton>("rule:up:a:running").isEnabled());
}

TEST_F(RulesPage, AShellThatRefreshesDuringAClickLeavesThePageWhole) {
    model.setRows({rule("a", "A", Condition::running), rule("b", "B", Condition::running)});
    // As the shell does: the edit and the refresh of the rows happen inside
    // the click, while the pressed button's row is still on the stack.
    rewire(model, [&](auto& actions) {
        actions.onDelete = [this](const Uuid& id) {
            std::vector<RuleRow> rows;
            for (const auto& row : model.rows()) {
                if (row.id != id) {
                    rows.push_back(row);
                }
            }
            model.setRows(std::move(rows));
        };
    });
    find<QPushButton>("rule:delete:a:running").click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->findChild<QPushButton*>("rule:delete:a:running"));
    EXPECT_FALSE(find<QPushButton>("rule:up:b:running").isEnabled()) << "the remaining rule is now the first";
    find<QPushButton>("rule:delete:b:running").click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find<QLabel>("rules:empty").isVisible());
}

TEST_F(RulesPage, TheSheetPreselectsTheFirstProfileThatIsNotActive) {
    struct Case {
        std::vector<ProfileChoice> profiles;
        const char* chosen;
    };
    const Case cases[] = {
        {{{home, "家", false}, {work, "仕事", true}}, "家"},
        {{{home, "家", true}, {work, "仕事", false}}, "仕事"},
        {{{home, "家", true}, {work, "仕事", true}}, "家"},
    };
    for (const auto& c : cases) {
        model.setProfiles(c.profiles);
        RuleAddSheet sheet(model, nullptr);
        EXPECT_EQ(find<QPushButton>("rules:add").isEnabled(), true);
        ASSERT_TRUE(sheet.profileID());
        EXPECT_EQ(sheet.findChild<QPushButton*>("ruleAdd:profile")->text().toStdString(), c.chosen);
        EXPECT_EQ(sheet.condition(), Condition::running);
        EXPECT_FALSE(sheet.app());
        EXPECT_EQ(sheet.apps().size(), 2U);
    }
    model.setProfiles({{home, "家", true}});
    RuleAddSheet lone(model, nullptr);
    EXPECT_EQ(lone.profileID(), home) << "only the active profile: that one";
    model.setProfiles({});
    RuleAddSheet none(model, nullptr);
    EXPECT_FALSE(none.profileID());
    EXPECT_EQ(none.findChild<QPushButton*>("ruleAdd:profile")->text().toStdString(), "選んでください");
}

TEST_F(RulesPage, CommitNamesTheFirstThingMissingInOrder) {
    model.setRows({rule("com.example.mail", "Mail", Condition::frontmost)});
    model.setProfiles({});
    RuleAddSheet sheet(model, nullptr);
    sheet.commit();
    EXPECT_EQ(sheet.problem(), "アプリを選んでください。") << "even with no profile either";

    sheet.chooseApp({"com.example.mail", "Mail"});
    sheet.commit();
    EXPECT_EQ(sheet.problem(), "切り替える先のプロファイルを選んでください。");

    model.setProfiles({{home, "家", false}, {work, "仕事", true}});
    sheet.chooseProfile(work);
    sheet.chooseCondition(Condition::frontmost);
    EXPECT_EQ(sheet.problem(), "切り替える先のプロファイルを選んでください。")
        << "a problem stays until the next commit";
    sheet.commit();
    EXPECT_EQ(sheet.problem(), "「Mail」の「前面にある間」のルールは、もうあります。");

    answer = false;
    sheet.chooseCondition(Condition::running);
    sheet.commit();
    EXPECT_EQ(sheet.problem(), "追加できませんでした。もう一度試してください。");
    EXPECT_EQ(calls, std::vector<std::string>{"add:com.example.mail:running:work"});

    rewire(model, [&](auto& actions) { actions.onAdd = nullptr; });
    sheet.commit();
    EXPECT_EQ(sheet.problem(), "追加できませんでした。もう一度試してください。") << "no one to add it";
}

const std::string frontmostNote =
    "メニューバーだけのアプリは前面に来ないので、「前面にある間」では切り替わりません。";

// The text of a label that is shown, or nothing when there is none or it is hidden.
std::optional<std::string> shownText(const QWidget& parent, const QString& name) {
    const auto* label = parent.findChild<QLabel*>(name);
    if (label == nullptr || !label->isVisibleTo(&parent)) {
        return std::nullopt;
    }
    return label->text().toStdString();
}

// An application that lives in the menu bar only never counts as being in
// front: the sheet says so in one line once it is chosen, from the list or
// from the panel, and leaves both conditions to choose.
TEST_F(RulesPage, TheSheetSaysWhenTheChosenApplicationNeverComesToTheFront) {
    std::vector<std::string> asked;
    rewire(model, [&](auto& actions) {
        actions.isMenuBarOnly = [&asked](const std::string& bundleID) {
            asked.push_back(bundleID);
            return bundleID == "com.example.notes" || bundleID == "org.example.clock";
        };
    });
    RuleAddSheet& sheet = openSheet();
    const QString note = "ruleAdd:frontmostNote";
    EXPECT_EQ(shownText(sheet, note), std::nullopt) << "no application chosen yet";
    const int plain = sheet.height();

    find<QPushButton>("ruleAdd:app").menu()->actions()[1]->trigger();
    EXPECT_EQ(shownText(sheet, note), frontmostNote);
    EXPECT_GT(sheet.height(), plain) << "the sheet makes room for the line";
    EXPECT_EQ(sheet.condition(), Condition::running) << "the choice stays the person's";
    EXPECT_TRUE(find<QPushButton>("ruleAdd:condition:frontmost").isEnabled());
    find<QPushButton>("ruleAdd:condition:frontmost").click();
    EXPECT_EQ(shownText(sheet, note), frontmostNote);

    sheet.chooseApp({"com.example.mail", "Mail"});
    EXPECT_EQ(shownText(sheet, note), std::nullopt);
    other = RuleAppChoice{"org.example.clock", "Clock"};
    find<QPushButton>("ruleAdd:app").menu()->actions().back()->trigger();
    EXPECT_EQ(shownText(sheet, note), frontmostNote) << "an application chosen in the panel";
    EXPECT_EQ(asked, (std::vector<std::string>{"com.example.notes", "com.example.mail", "org.example.clock"}))
        << "asked once per choice";

    // Adding such a rule is still the person's to decide.
    find<QPushButton>("ruleAdd:commit").click();
    EXPECT_EQ(calls, std::vector<std::string>{"add:org.example.clock:frontmost:home"});

    // Nobody to ask: nothing said.
    rewire(model, [&](auto& actions) { actions.isMenuBarOnly = nullptr; });
    RuleAddSheet unknown(model, nullptr);
    unknown.chooseApp({"com.example.notes", "Notes"});
    EXPECT_EQ(shownText(unknown, note), std::nullopt);
}

// A rule already stored "while in front" for such an application is kept as
// it is, and its row says why it never switches; a rule "while running" for
// it, or "while in front" for another application, says nothing.
TEST_F(RulesPage, ARowSaysWhenItsRuleNeverSwitches) {
    rewire(model, [&](auto& actions) {
        actions.isMenuBarOnly = [](const std::string& bundleID) { return bundleID == "com.example.notes"; };
    });
    model.setRows({rule("com.example.notes", "Notes", Condition::frontmost),
                   rule("com.example.notes", "Notes", Condition::running),
                   rule("com.example.mail", "Mail", Condition::frontmost)});
    const struct Case {
        const char* row;
        std::optional<std::string> note;
    } cases[] = {
        {"rule:com.example.notes:frontmost", frontmostNote},
        {"rule:com.example.notes:running", std::nullopt},
        {"rule:com.example.mail:frontmost", std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto& row = find<RuleRowView>(testCase.row);
        EXPECT_EQ(shownText(row, QString("rule:note:") + QString(testCase.row).mid(5)), testCase.note)
            << testCase.row;
    }
    const auto& condition = find<QPushButton>("rule:condition:com.example.notes:frontmost");
    EXPECT_EQ(condition.text().toStdString(), "前面にある間") << "the stored rule is kept";
}

TEST_F(RulesPage, ASuccessfulCommitClosesTheSheetAndEscapeCancels) {
    RuleAddSheet& sheet = openSheet();
    EXPECT_TRUE(sheet.isVisible());
    find<QPushButton>("ruleAdd:app").menu()->actions()[1]->trigger();
    find<QPushButton>("ruleAdd:condition:frontmost").click();
    press(find<QPushButton>("ruleAdd:condition:frontmost"), Qt::Key_Return);
    EXPECT_EQ(calls, std::vector<std::string>{"add:com.example.notes:frontmost:home"});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->addSheet());

    RuleAddSheet& again = openSheet();
    EXPECT_FALSE(again.app()) << "a fresh sheet each time";
    press(find<QPushButton>("ruleAdd:app"), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->addSheet());
    EXPECT_EQ(calls.size(), 1U) << "cancelling calls nothing";
}

// "Choose an application" goes as soon as one is chosen, from the panel or
// from the menu; a cancelled panel chooses nothing and leaves it.
TEST_F(RulesPage, TheRequestForAnApplicationGoesOnceOneIsChosen) {
    const struct Case {
        const char* how;
        std::optional<RuleAppChoice> other;
        bool fromMenu;
        bool goes;
    } cases[] = {
        {"from the panel", RuleAppChoice{"org.example.clock", "Clock"}, false, true},
        {"from the menu", std::nullopt, true, true},
        {"a cancelled panel", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RuleAddSheet& sheet = openSheet();
        find<QPushButton>("ruleAdd:commit").click();
        ASSERT_EQ(problem(), "アプリを選んでください。");
        ASSERT_EQ(shownText(sheet, "ruleAdd:problem"), "アプリを選んでください。");
        other = c.other;
        const auto actions = find<QPushButton>("ruleAdd:app").menu()->actions();
        (c.fromMenu ? actions.front() : actions.back())->trigger();
        EXPECT_EQ(sheet.app().has_value(), c.goes);
        EXPECT_EQ(sheet.problem().has_value(), !c.goes);
        EXPECT_EQ(shownText(sheet, "ruleAdd:problem").has_value(), !c.goes);
        sheet.reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RulesPage, CancellingAnotherAppKeepsTheEarlierChoice) {
    RuleAddSheet& sheet = openSheet();
    sheet.chooseApp({"com.example.mail", "Mail"});
    QAction* chooseOther = find<QPushButton>("ruleAdd:app").menu()->actions().back();
    EXPECT_EQ(chooseOther->text().toStdString(), "ほかのアプリを選ぶ…");
    chooseOther->trigger();
    EXPECT_EQ(sheet.app(), (RuleAppChoice{"com.example.mail", "Mail"}));
    EXPECT_EQ(find<QPushButton>("ruleAdd:app").text().toStdString(), "Mail");

    other = RuleAppChoice{"org.example.paint", "Paint & Draw"};
    chooseOther->trigger();
    EXPECT_EQ(sheet.app(), other);
    EXPECT_EQ(find<QPushButton>("ruleAdd:app").text().toStdString(), "Paint && Draw");
}

// The panel answers on a later turn: the sheet takes the answer only while it
// is there, and a sheet that goes takes its panel with it.
TEST_F(RulesPage, AnotherAppIsTakenWhenThePanelEndsAndTheSheetGoingTakesThePanelAway) {
    RulesModel::AppCompletion pending;
    int dismissed = 0;
    rewire(model, [&](auto& actions) {
        actions.chooseOtherApp = [&](RulesModel::AppCompletion done) {
            pending = std::move(done);
            return std::function<void()>([&] { ++dismissed; });
        };
    });
    const RuleAppChoice paint{"org.example.paint", "Paint"};
    RuleAddSheet& sheet = openSheet();
    QAction* chooseOther = find<QPushButton>("ruleAdd:app").menu()->actions().back();
    chooseOther->trigger();
    ASSERT_TRUE(pending);
    EXPECT_FALSE(sheet.app()) << "nothing chosen while the panel is up";
    std::exchange(pending, nullptr)(paint);
    EXPECT_EQ(sheet.app(), paint);
    EXPECT_EQ(dismissed, 0) << "an ended panel is not taken away again";

    // Closed while the panel is up (Escape, the window closing, termination):
    // the panel goes with the sheet, and its late answer reaches nothing.
    chooseOther->trigger();
    ASSERT_TRUE(pending);
    press(find<QPushButton>("ruleAdd:app"), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(page->addSheet());
    EXPECT_EQ(dismissed, 1);
    pending(RuleAppChoice{"org.example.late", "Late"});

    // The page itself going with a sheet and its panel up.
    openSheet();
    chooseOther = find<QPushButton>("ruleAdd:app").menu()->actions().back();
    chooseOther->trigger();
    page.reset();
    EXPECT_EQ(dismissed, 2);
    pending(paint);
    EXPECT_EQ(calls, std::vector<std::string>{}) << "nothing was added";
}

TEST(RuleLayoutChooserTest, TheFirstArrangementThatFitsWins) {
    const RuleLayoutChooser::Widths widths{120, 20, 100, 50, 150};
    const int sentence = RuleLayoutChooser::sentenceWidth(widths);
    EXPECT_EQ(sentence, 120 + 20 + 100 + 50 + 3 * 8);
    struct Case {
        int available;
        Layout layout;
    };
    const Case cases[] = {
        {sentence + 24 + 150, Layout::oneLine},
        {sentence + 24 + 149, Layout::buttonsBelow},
        {sentence, Layout::buttonsBelow},
        {sentence - 1, Layout::stacked},
        {10, Layout::stacked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuleLayoutChooser::choose(c.available, widths), c.layout) << c.available;
    }
    EXPECT_EQ(RuleLayoutChooser::choose(200, {10, 10, 10, 10, 400}), Layout::stacked)
        << "buttons wider than the width: the last arrangement";
}

TEST_F(RulesPage, ARowRearrangesAsItNarrows) {
    model.setRows({rule("com.example.mail", "Mail", Condition::running)});
    QApplication::processEvents();
    auto& row = *page->findChild<RuleRowView*>();
    const auto widths = row.widths();
    const int sentence = RuleLayoutChooser::sentenceWidth(widths);
    const int inset = 2 * RuleRowView::padding;
    const std::pair<int, Layout> cases[] = {
        {sentence + 24 + widths.buttons + inset + 40, Layout::oneLine},
        {sentence + inset + 4, Layout::buttonsBelow},
        {sentence + inset - 20, Layout::stacked},
    };
    for (const auto& [width, layout] : cases) {
        row.resize(width, row.height());
        EXPECT_EQ(row.layout(), layout) << width;
    }
}

// A window resized once (maximised, restored) gives the row its new width
// once: the controls stand where the new arrangement puts them at once, each
// in its own place and all inside the row.
TEST_F(RulesPage, OneResizeOfTheWindowPutsTheControlsWhereTheNewArrangementSays) {
    // A profile name long enough for every arrangement to have a width the page can take.
    RuleRow shown = rule("com.example.mail", "Mail", Condition::running);
    shown.profileName = "週末の長い旅行のときだけ使うとても長い名前のプロファイル";
    model.setRows({shown});
    page->resize(2000, 600);
    QApplication::processEvents();
    auto& row = *page->findChild<RuleRowView*>();
    const auto widths = row.widths();
    const int sentence = RuleLayoutChooser::sentenceWidth(widths);
    const int inset = 2 * RuleRowView::padding;
    const int around = page->width() - row.width();
    auto at = [&row](const char* prefix) {
        const auto* control =
            row.findChild<QWidget*>(QString::fromLatin1(prefix) + "com.example.mail:running");
        EXPECT_NE(control, nullptr) << prefix;
        return control ? QRect(control->mapTo(&row, QPoint(0, 0)), control->size()) : QRect();
    };
    const std::pair<int, Layout> cases[] = {
        {sentence + inset - 20, Layout::stacked},
        {sentence + 24 + widths.buttons + inset + 40, Layout::oneLine},
        {sentence + inset + 4, Layout::buttonsBelow},
        {sentence + 24 + widths.buttons + inset + 40, Layout::oneLine},
        {sentence + inset - 20, Layout::stacked},
    };
    for (const auto& [width, layout] : cases) {
        page->resize(width + around, page->height());
        QApplication::processEvents();
        ASSERT_EQ(row.width(), width);
        ASSERT_EQ(row.layout(), layout) << width;
        const QRect condition = at("rule:condition:");
        const QRect profile = at("rule:profile:");
        const QRect up = at("rule:up:");
        const QRect remove = at("rule:delete:");
        for (const QRect& control : {condition, profile, up, remove}) {
            EXPECT_TRUE(row.rect().contains(control)) << width << ": every control inside the row";
        }
        EXPECT_LE(up.right(), remove.left()) << width;
        EXPECT_EQ(up.top(), remove.top()) << width;
        switch (layout) {
        case Layout::oneLine:
            EXPECT_EQ(condition.center().y(), profile.center().y()) << width;
            EXPECT_EQ(condition.center().y(), up.center().y()) << width;
            EXPECT_LT(profile.right(), up.left()) << width;
            break;
        case Layout::buttonsBelow:
            EXPECT_EQ(condition.center().y(), profile.center().y()) << width;
            EXPECT_GT(up.top(), profile.bottom()) << width;
            break;
        case Layout::stacked:
            EXPECT_GT(profile.top(), condition.bottom()) << width;
            EXPECT_GT(up.top(), profile.bottom()) << width;
            break;
        }
        if (layout != Layout::stacked) {
            EXPECT_LT(condition.right(), profile.left()) << width << ": one sentence on one line";
        }
    }
}

// A rule switching to a profile named up to the longest allowed keeps every
// control of its row inside the row at the window's default width: the
// profile's menu shows the name cut short with "…".
TEST_F(RulesPage, ALongProfileNameKeepsTheRowsControlsInsideIt) {
    const std::string longest =
        "夏休みに家族で海と山へ出かけるときだけ使う、旅行用のとても長い名前のプロファイル";
    model.setProfiles({{home, longest, false}, {work, "仕事", true}});
    RuleRow shown = rule("com.example.mail", "Mail", Condition::running);
    shown.profileName = longest;
    model.setRows({shown});
    page->resize(SettingsWindowController::contentWidth, 600);
    // The row's new height goes up the page one widget at a time.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    auto& row = *page->findChild<RuleRowView*>();
    EXPECT_LE(page->widget()->width(), page->viewport()->width());
    for (const char* prefix : {"rule:condition:", "rule:profile:", "rule:up:", "rule:delete:"}) {
        const auto* control =
            row.findChild<QWidget*>(QString::fromLatin1(prefix) + "com.example.mail:running");
        ASSERT_NE(control, nullptr) << prefix;
        const QRect at(control->mapTo(&row, QPoint(0, 0)), control->size());
        EXPECT_LE(at.right(), row.width() - RuleRowView::padding) << prefix;
        EXPECT_LE(at.bottom(), row.height() - RuleRowView::padding) << prefix;
        // Squeezed below its least size, a control draws its text cut at both ends.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << prefix;
    }
    auto* profile = row.findChild<MenuButton*>("rule:profile:com.example.mail:running");
    ASSERT_NE(profile, nullptr);
    // Cut in its middle: its start and its end stay.
    EXPECT_TRUE(profile->shownText().contains(QChar(0x2026))) << profile->shownText().toStdString();
    EXPECT_EQ(profile->shownText().right(2), QString::fromStdString(longest).right(2))
        << profile->shownText().toStdString();
    // The keyboard reaching it gets the whole name, as pointing at it does.
    QToolTip::hideText();
    QApplication::setActiveWindow(profile->window());
    profile->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(QToolTip::isVisible() && QToolTip::text() == QString::fromStdString(longest))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    // The add sheet, which picks that profile first, keeps its menu inside it too.
    RuleAddSheet& sheet = openSheet();
    sheet.chooseApp({"com.example.long", longest});
    QApplication::processEvents();
    for (const char* name : {"ruleAdd:app", "ruleAdd:profile"}) {
        const auto& menu = find<MenuButton>(name);
        EXPECT_LE(QRect(menu.mapTo(&sheet, QPoint(0, 0)), menu.size()).right(), sheet.width() - 20) << name;
        EXPECT_GE(menu.width(), menu.minimumSizeHint().width()) << name;
        EXPECT_TRUE(menu.shownText().contains(QChar(0x2026))) << name;
        EXPECT_EQ(menu.shownText().right(2), QString::fromStdString(longest).right(2)) << name;
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
