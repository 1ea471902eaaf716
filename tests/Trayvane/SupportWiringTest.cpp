// The support entries of the running program: the main menu's and the
// control item's "send feedback" and "check for updates", over the
// program's own clipboard and a URL handler and update fetch of the test's.
#include "Concurrency/Promise.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "MenuBarCore/Support/FeedbackReport.h"
#include "ProgramRun.h"
#include "Trayvane/App/SettingsComponent.h"
#include "Trayvane/Common/AppInfo.h"
#include "Trayvane/MainMenu/MainMenuActions.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Support/SupportMenuTitle.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using core::MenuBarState;
using core::UpdateCheck;
using pellacor::testing::Computer;
using pellacor::testing::ProgramRun;

namespace {

concurrency::Task<UpdateCheck::FetchOutcome>
awaitOutcome(concurrency::Future<UpdateCheck::FetchOutcome> future) {
    auto result = co_await std::move(future);
    co_return result ? *result : UpdateCheck::FetchOutcome::noAnswer();
}

struct Support {
    std::vector<std::string> opened;
    std::vector<concurrency::Promise<UpdateCheck::FetchOutcome>> fetches;
    Computer computer;
    ProgramRun run{computer, computer.scenario(), [this](app::AppDelegate::Environment& environment) {
                       environment.openURL = [this](const std::string& url) {
                           opened.push_back(url);
                           return true;
                       };
                       environment.updateFetch = [this] {
                           fetches.emplace_back();
                           return awaitOutcome(fetches.back().future());
                       };
                   }};

    std::optional<app::ControlMenuEntry> controlEntry(const std::string& title) const {
        for (const auto& entry : parts(*run.delegate).statusItems().controlItem()->menuModel()) {
            if (entry.title == title) {
                return entry;
            }
        }
        return std::nullopt;
    }
};

// The applications on the bar other than Apple's and the program itself.
int otherApplications(const ProgramRun& run) {
    std::set<std::string> others;
    for (const auto& item : run.coordinator().currentItems()) {
        if (!item.isApple() && item.ownerBundleID() != core::bundleIdentifier) {
            others.insert(item.ownerBundleID());
        }
    }
    return static_cast<int>(others.size());
}

void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

} // namespace

TEST(SupportWiringTest, SendFeedbackShowsTheReportCopiesAndHandsTheDraftOn) {
    Support support;
    auto& delegate = support.run.launch();
    ASSERT_TRUE(support.run.reaches(MenuBarState::collapsed));
    ASSERT_TRUE(parts(delegate).mainMenu()->action("sendFeedback:")->isEnabled()) << "no longer greyed";
    const auto entry = support.controlEntry(app::SupportMenuTitle::feedback());
    ASSERT_TRUE(entry && entry->isEnabled());

    const auto facts = delegate.feedbackEnvironment();
    EXPECT_EQ(facts.appVersion, app::AppInfo::version());
    EXPECT_EQ(facts.osVersion, app::AppInfo::osVersion(*support.run.environment.platform.hostInfo));
    EXPECT_EQ(facts.accessibilityGranted, true);
    EXPECT_EQ(facts.stateText, app::ControlItem::stateText(MenuBarState::collapsed, std::nullopt));
    EXPECT_EQ(facts.profileCount, 1);
    EXPECT_EQ(facts.ruleCount, 0);
    EXPECT_EQ(facts.screenCount, static_cast<int>(support.run.simulated->screens()->screens().size()));
    const int others = otherApplications(support.run);
    ASSERT_GT(others, 0);
    const auto& counts = facts.sectionCounts;
    EXPECT_EQ(counts.shown + counts.hidden + counts.alwaysHidden, others)
        << "every other application once, the program itself left out";
    EXPECT_GT(counts.hidden, 0) << "the scenario's hidden applications";

    parts(delegate).statusItems().controlItem()->actions().onSendFeedback();
    QWidget* window = parts(delegate).support().feedback().window().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "feedback");
    EXPECT_EQ(window->findChild<QLabel*>("notice:title")->text(), "ご意見・不具合を送る");

    QGuiApplication::clipboard()->setText("earlier");
    click(window, "feedback:copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), core::FeedbackReport::clipboardText(facts));
    click(window, "feedback:mail");
    ASSERT_EQ(support.opened.size(), 1U);
    EXPECT_EQ(support.opened[0], core::FeedbackReport::mailtoURL(facts));
    EXPECT_TRUE(window->isVisible());

    click(window, "feedback:close");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(parts(delegate).mainMenu()->perform("sendFeedback:"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(parts(delegate).support().feedback().window().model().note(), std::nullopt)
        << "shown anew without the old note";
    delegate.applicationWillTerminate();
    EXPECT_FALSE(window->isVisible()) << "termination takes the notice down";
}

// The report's switches are read as the next launch would read them, each
// under its key from the table of switches: a text or a number counts for the
// two that convert, a Boolean only for the others; and a change on the
// General page shows in the next report.
TEST(SupportWiringTest, TheReportGivesEachSwitchAsTheDefaultsHoldIt) {
    using core::FeatureSwitch;
    Support support;
    auto defaults = support.computer.defaults(*support.run.simulated);
    ASSERT_TRUE(defaults.setNumber("hoverRevealEnabled", 1));
    ASSERT_TRUE(defaults.setString("belowBarEnabled", "YES"));
    ASSERT_TRUE(defaults.setBool("userSwitcherStandInEnabled", false));
    ASSERT_TRUE(defaults.setString("dragSortEnabled", "NO"));
    ASSERT_TRUE(defaults.setBool("notchOverflowEnabled", false));
    auto& delegate = support.run.launch();
    ASSERT_TRUE(support.run.reaches(MenuBarState::collapsed));

    using Switches = core::FeedbackReport::Switches;
    const auto facts = delegate.feedbackEnvironment();
    const Switches launched{.launchAtLogin = facts.switches.launchAtLogin,
                            .hoverReveal = true,
                            .belowBar = true,
                            .notchOverflow = false,
                            .dragSort = true,
                            .userSwitcherStandIn = false};
    EXPECT_EQ(facts.switches, launched);

    delegate.settings().general()->actions().onSetSwitch(FeatureSwitch::notchOverflow, true);
    Switches changed = launched;
    changed.notchOverflow = true;
    EXPECT_EQ(delegate.feedbackEnvironment().switches, changed);
}

// A main bundle that reports no identifier leaves the built-in one standing
// for the program, in the report's counts too.
TEST(SupportWiringTest, TheReportLeavesTheProgramOutWhenTheMainBundleReportsNoIdentifier) {
    const Computer computer;
    ProgramRun run(computer, computer.scenario(), [](app::AppDelegate::Environment& environment) {
        environment.bundleIdentifier = std::nullopt;
    });
    auto& delegate = run.launch();
    ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
    const auto& counts = delegate.feedbackEnvironment().sectionCounts;
    EXPECT_EQ(counts.shown + counts.hidden + counts.alwaysHidden, otherApplications(run));
}

TEST(SupportWiringTest, ACheckInProgressGreysItsEntryUntilTheVerdictShows) {
    Support support;
    auto& delegate = support.run.launch();
    ASSERT_TRUE(support.run.reaches(MenuBarState::collapsed));
    ASSERT_TRUE(parts(delegate).mainMenu()->action("checkForUpdate:")->isEnabled());
    const auto idle = support.controlEntry(app::SupportMenuTitle::update());
    ASSERT_TRUE(idle && idle->isEnabled());

    parts(delegate).statusItems().controlItem()->actions().onCheckForUpdate();
    EXPECT_TRUE(parts(delegate).mainMenu()->perform("checkForUpdate:"))
        << "taken, and ignored while one runs";
    support.run.time->settle();
    EXPECT_EQ(support.fetches.size(), 1U);
    const auto checking = support.controlEntry(app::SupportMenuTitle::updateChecking());
    ASSERT_TRUE(checking);
    EXPECT_FALSE(checking->isEnabled());
    EXPECT_FALSE(support.controlEntry(app::SupportMenuTitle::update()));

    support.fetches.back().setValue(UpdateCheck::FetchOutcome::unreachable());
    support.run.time->settle();
    QWidget* window = parts(delegate).support().updateCheck().window().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "updateCheck");
    EXPECT_EQ(window->findChild<QLabel*>("notice:message")->text().toStdString(),
              UpdateCheck::message(UpdateCheck::Status::unknown(false)));
    EXPECT_TRUE(support.controlEntry(app::SupportMenuTitle::update()));
    click(window, "update:ok");
    EXPECT_FALSE(window->isVisible());
}

} // namespace PELLACOR_TEST_FILE
