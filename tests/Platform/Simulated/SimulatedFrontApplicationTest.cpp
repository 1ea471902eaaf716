// Which application is in front on the simulated desktop, and whose menus the
// bar shows: the way the real system moves them, and so the way the rule
// runner reads them (the frontmost application counts when it is regular;
// while another kind is in front the regular one before it still does).
#include "Platform/Simulated/SimulatedDesktop.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace pellacor::platform;
using Policy = SimulatedApplication::ActivationPolicy;
using Change = SimulatedDesktop::Change;

namespace {

SimulatedApplication app(std::string bundle, std::int32_t pid, Policy policy,
                         std::vector<core::Rect> windows = {}) {
    SimulatedApplication result;
    result.bundleIdentifier = std::move(bundle);
    result.processIdentifier = pid;
    result.localizedName = *result.bundleIdentifier;
    result.activationPolicy = policy;
    for (const auto& bounds : windows) {
        result.windows.push_back(SimulatedWindow{0, bounds, true});
    }
    return result;
}

// An editor (two windows) and a mail application (one window, opened after
// the editor's, so in front), both regular and in front in turn; a menu-bar
// accessory and a background agent. The editor is active at first.
struct FrontApplicationTest : ::testing::Test {
    SimulatedDesktop desktop{
        {SimulatedScreen{}}, [] {
            auto editor = app("editor", 10, Policy::regular,
                              {core::Rect(0, 40, 300, 200), core::Rect(20, 60, 300, 200)});
            editor.isActive = true;
            return std::vector<SimulatedApplication>{
                editor, app("mail", 11, Policy::regular, {core::Rect(100, 80, 300, 200)}),
                app("accessory", 12, Policy::accessory), app("agent", 13, Policy::prohibited)};
        }()};
    std::vector<Change> changes;

    FrontApplicationTest() {
        desktop.addObserver([this](Change change) { changes.push_back(change); });
    }

    // Whose windows stand where, front to back.
    std::vector<std::uint32_t> order() const {
        std::vector<std::uint32_t> numbers;
        for (const auto& window : desktop.windows()) {
            numbers.push_back(window.number);
        }
        return numbers;
    }
    std::uint32_t windowOf(std::int32_t pid, std::size_t index) const {
        std::vector<std::uint32_t> numbers;
        for (const auto& window : desktop.windows()) {
            if (window.ownerProcessIdentifier == pid) {
                numbers.push_back(window.number);
            }
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers.at(index);
    }
    std::string active() const {
        for (const auto& app : desktop.runningApplications()) {
            if (app.isActive) {
                return *app.bundleIdentifier;
            }
        }
        return "(none)";
    }
    std::string barOwner() const {
        const auto owner = desktop.menuBarOwner();
        return owner ? *owner->bundleIdentifier : "(none)";
    }
};

} // namespace

TEST_F(FrontApplicationTest, AClickOnAWindowBringsItAndItsApplicationToTheFront) {
    const auto editorBack = windowOf(10, 0);
    const auto editorFront = windowOf(10, 1);
    const auto mail = windowOf(11, 0);
    ASSERT_EQ(order(), (std::vector<std::uint32_t>{mail, editorFront, editorBack}))
        << "newer windows in front";
    ASSERT_EQ(barOwner(), "editor");

    ASSERT_TRUE(desktop.bringToFront(mail));
    EXPECT_EQ(active(), "mail");
    EXPECT_EQ(barOwner(), "mail");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{mail, editorFront, editorBack}));
    EXPECT_EQ(changes, std::vector<Change>{Change::applications}) << "in front already: only the activation";

    changes.clear();
    ASSERT_TRUE(desktop.bringToFront(editorBack));
    EXPECT_EQ(active(), "editor");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{editorBack, editorFront, mail}))
        << "the clicked window in front, the application's other one before the others' windows";
    EXPECT_EQ(changes, (std::vector<Change>{Change::windows, Change::applications}));

    changes.clear();
    ASSERT_TRUE(desktop.bringToFront(editorBack));
    EXPECT_TRUE(changes.empty()) << "a click on the window in front changes nothing";
    EXPECT_FALSE(desktop.bringToFront(999)) << "no such window";
    EXPECT_EQ(active(), "editor");
}

TEST_F(FrontApplicationTest, ActivatingBringsTheApplicationsWindowsForwardInTheirOwnOrder) {
    const auto editorBack = windowOf(10, 0);
    const auto editorFront = windowOf(10, 1);
    const auto mail = windowOf(11, 0);
    ASSERT_TRUE(desktop.activate(11));
    ASSERT_TRUE(desktop.activate(10));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{editorFront, editorBack, mail}));
    EXPECT_EQ(changes, (std::vector<Change>{Change::applications, Change::windows, Change::applications}));
}

TEST_F(FrontApplicationTest, AnAccessoryOrABackgroundApplicationInFrontLeavesTheBarToTheRegularOneBefore) {
    struct Step {
        const char* name;
        std::int32_t activated;
        const char* active;
        const char* barOwner;
    };
    const std::vector<Step> steps{
        {"the accessory over the editor", 12, "accessory", "editor"},
        {"the mail application", 11, "mail", "mail"},
        {"the background agent over the mail application", 13, "agent", "mail"},
        {"the accessory over the agent", 12, "accessory", "mail"},
        {"the editor", 10, "editor", "editor"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(desktop.activate(step.activated)) << step.name;
        EXPECT_EQ(active(), step.active) << step.name;
        EXPECT_EQ(barOwner(), step.barOwner) << step.name;
    }
    ASSERT_TRUE(desktop.activate(12));
    ASSERT_TRUE(desktop.setRunning(10, false));
    EXPECT_EQ(barOwner(), "(none)") << "the regular application before the accessory quit";
}

TEST_F(FrontApplicationTest, ALaunchedApplicationStartsInTheBackgroundWithItsWindowsBehindTheOthers) {
    ASSERT_TRUE(desktop.setRunning(11, false));
    const auto before = order();
    changes.clear();
    const auto launched = desktop.launch(11);
    ASSERT_TRUE(launched);
    const auto windows = desktop.windows();
    ASSERT_EQ(windows.size(), before.size() + 1);
    EXPECT_EQ(windows.back().ownerProcessIdentifier, *launched) << "its window opened behind the editor's";
    EXPECT_EQ(windows.back().bounds, core::Rect(100, 80, 300, 200));
    EXPECT_EQ(active(), "editor");
    EXPECT_EQ(changes, (std::vector<Change>{Change::windows, Change::applications}));

    ASSERT_TRUE(desktop.bringToFront(windows.back().number));
    EXPECT_EQ(desktop.windows().front().number, windows.back().number);
    EXPECT_EQ(barOwner(), "mail");
}

} // namespace PELLACOR_TEST_FILE
