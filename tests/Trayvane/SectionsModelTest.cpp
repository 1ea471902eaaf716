#include "Trayvane/Settings/SectionsModel.h"

#include "Support/LogCapture.h"
#include "Support/ModelPrinters.h"
#include "Support/Rewire.h"

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::SectionsModel;
using core::AppKey;
using core::Profile;
using core::Section;
using core::Uuid;
using Property = SectionsModel::Property;

namespace {

constexpr const char* selfID = "app.trayvane.pellacor";
constexpr const char* appleID = "com.apple.clock";
constexpr const char* a = "com.example.a";
constexpr const char* b = "com.example.b";
constexpr const char* c = "com.example.c";
constexpr const char* d = "com.example.d";
// Seen on the bar but not yet in the profile: its section is the new-item one.
constexpr const char* e = "com.example.e";
// In the profile's order but with no row at all.
constexpr const char* gone = "com.example.gone";

core::ItemSnapshot item(const std::string& owner, double x) {
    return core::ItemSnapshot(owner, 300 + static_cast<int>(x), owner + ".status", std::nullopt, std::nullopt,
                              0, core::Rect(x, 0, 24, 24));
}

std::vector<std::string> ids(const std::vector<AppKey>& keys) {
    std::vector<std::string> result;
    for (const auto& key : keys) {
        result.push_back(key.bundleID());
    }
    return result;
}

// A model over A (shown), B (hidden), C (shown), D (hidden) and E (not in the
// profile, so hidden as new), with Apple's clock and the program's own item
// on the bar; every property change and callback lands in one list.
struct Board {
    Profile profile{Uuid::random(),
                    "ふだん",
                    {{AppKey(a), Section::shown},
                     {AppKey(b), Section::hidden},
                     {AppKey(c), Section::shown},
                     {AppKey(d), Section::hidden}},
                    {AppKey(a), AppKey(b), AppKey(c), AppKey(d), AppKey(gone)},
                    Section::hidden};
    SectionsModel model{profile, selfID};
    std::vector<std::string> events;
    core::Subscription seen;

    Board() {
        model.update({item(selfID, 700), item(appleID, 650), item(a, 100), item(b, 200), item(c, 300),
                      item(d, 400), item(e, 500)},
                     {}, std::nullopt);
        seen = model.observers.observe([this](Property p) {
            // A new state is told too; the cases here are about what it changes.
            if (p == Property::menuBarState) {
                return;
            }
            events.emplace_back(p == Property::rows          ? "rows"
                                : p == Property::profile     ? "profile"
                                : p == Property::saveWarning ? "saveWarning"
                                                             : "layoutFolderNote");
        });
        rewire(model, [&](auto& actions) {
            actions.onChange = [this](const Profile&) { events.emplace_back("onChange"); };
            actions.onMove = [this] { events.emplace_back("onMove"); };
            actions.onReorder = [this](const Profile&) { events.emplace_back("onReorder"); };
        });
    }
    std::vector<std::string> movableOrder() const {
        std::vector<std::string> result;
        for (const auto& row : model.rows()) {
            if (row.isMovable()) {
                result.push_back(row.id());
            }
        }
        return result;
    }
    Section sectionOf(const std::string& id) const { return model.profile().section(AppKey(id)); }
};

std::string answer(bool value) {
    return value ? "true" : "false";
}
std::string answer(const std::optional<AppKey>& key) {
    return key ? key->bundleID() : "none";
}

} // namespace

TEST(SectionsModelTest, TheEditsAndTheBarsOrderAsTheyShouldAct) {
    using Strings = std::vector<std::string>;
    const struct Case {
        const char* name;
        std::function<void(SectionsModel&)> setup;
        std::function<std::string(SectionsModel&)> act;
        std::string answer;
        Strings events;
        Strings log;
        std::function<void(const Board&)> check;
    } cases[] = {
        {"a move to the section the application is in is no change",
         {},
         [](SectionsModel& m) {
             return answer(m.move({a, c}, Section::shown));
         },
         "false",
         {},
         {},
         {}},
        {"a move with one changed and one unchanged logs one line",
         {},
         [](SectionsModel& m) {
             return answer(m.move({a, b}, Section::hidden));
         },
         "true",
         {"profile", "rows", "onChange", "onMove"},
         {"info: 区画を変えました（com.example.a → hidden）"},
         [](const Board& board) {
             EXPECT_EQ(board.sectionOf(a), Section::hidden);
             EXPECT_EQ(ids(board.model.profile().order), (Strings{a, b, c, d, gone})) << "the order stays";
             EXPECT_FALSE(board.model.layoutOrder());
         }},
        {"an Apple row and the program's own row never move",
         {},
         [](SectionsModel& m) {
             return answer(m.move({appleID, selfID, "com.example.unknown"}, Section::hidden));
         },
         "false",
         {},
         {},
         {}},
        {"reorder uses the first dragged id and takes the target's section",
         {},
         [](SectionsModel& m) {
             return answer(m.reorder({b, d}, a));
         },
         "true",
         {"profile", "rows", "onReorder"},
         {"info: 順番を変えました（com.example.b を com.example.a の前へ・区画 shown）"},
         [](const Board& board) {
             EXPECT_EQ(board.sectionOf(b), Section::shown);
             EXPECT_EQ(board.sectionOf(d), Section::hidden) << "the second dragged stays";
             // Only the movable applications, in the new order: no Apple, no self, no gone.
             EXPECT_EQ(ids(board.model.profile().order), (Strings{b, a, c, d, e}));
             ASSERT_TRUE(board.model.layoutOrder());
             EXPECT_EQ(ids(*board.model.layoutOrder()), (Strings{b, a, c, d, e}));
             EXPECT_EQ(board.movableOrder(), (Strings{b, a, c, d, e})) << "the rows follow it";
         }},
        {"reorder onto itself",
         {},
         [](SectionsModel& m) { return answer(m.reorder({a}, a)); },
         "false",
         {},
         {},
         {}},
        {"reorder onto the Apple row",
         {},
         [](SectionsModel& m) { return answer(m.reorder({a}, appleID)); },
         "false",
         {},
         {},
         {}},
        {"reorder onto the program's own row",
         {},
         [](SectionsModel& m) { return answer(m.reorder({a}, selfID)); },
         "false",
         {},
         {},
         {}},
        {"reorder of the program's own row",
         {},
         [](SectionsModel& m) { return answer(m.reorder({selfID}, a)); },
         "false",
         {},
         {},
         {}},
        {"reorder with nothing dragged",
         {},
         [](SectionsModel& m) { return answer(m.reorder({}, a)); },
         "false",
         {},
         {},
         {}},
        {"neighbor skips the rows of other sections",
         {},
         [](SectionsModel& m) { return answer(m.neighbor(a, +1)); },
         c,
         {},
         {},
         {}},
        {"neighbor up across another section",
         {},
         [](SectionsModel& m) { return answer(m.neighbor(e, -1)); },
         d,
         {},
         {},
         {}},
        {"no neighbor above the first of a section",
         {},
         [](SectionsModel& m) { return answer(m.neighbor(b, -1)); },
         "none",
         {},
         {},
         {}},
        {"no neighbor for the Apple row",
         {},
         [](SectionsModel& m) { return answer(m.neighbor(appleID, 1)); },
         "none",
         {},
         {},
         {}},
        {"step up at the top of a section does nothing",
         {},
         [](SectionsModel& m) { return answer(m.step(a, -1)); },
         "false",
         {},
         {},
         {}},
        {"step down at the bottom of a section does nothing though others follow",
         {},
         [](SectionsModel& m) { return answer(m.step(c, +1)); },
         "false",
         {},
         {},
         {}},
        {"step of the program's own row does nothing",
         {},
         [](SectionsModel& m) { return answer(m.step(selfID, -1)); },
         "false",
         {},
         {},
         {}},
        {"step up swaps only the two across another section",
         {},
         [](SectionsModel& m) { return answer(m.step(c, -1)); },
         "true",
         {"profile", "rows", "onReorder"},
         {"info: 順番を変えました（com.example.c を1つ上へ）"},
         [](const Board& board) {
             EXPECT_EQ(ids(board.model.profile().order), (Strings{c, b, a, d, e}));
             EXPECT_EQ(ids(*board.model.layoutOrder()), (Strings{c, b, a, d, e}));
             EXPECT_EQ(board.sectionOf(c), Section::shown);
         }},
        {"step down",
         {},
         [](SectionsModel& m) { return answer(m.step(d, +1)); },
         "true",
         {"profile", "rows", "onReorder"},
         {"info: 順番を変えました（com.example.d を1つ下へ）"},
         [](const Board& board) {
             EXPECT_EQ(board.movableOrder(), (Strings{a, b, c, e, d}));
         }},
        {"the new-item section as it is does nothing",
         {},
         [](SectionsModel& m) {
             m.setNewItemSection(Section::hidden);
             return std::string();
         },
         "",
         {},
         {},
         {}},
        {"another new-item section moves the unsorted application",
         {},
         [](SectionsModel& m) {
             m.setNewItemSection(Section::alwaysHidden);
             return std::string();
         },
         "",
         {"profile", "rows", "onChange"},
         {"info: 新しいアイコンの置き場所を「alwaysHidden」にしました"},
         [](const Board& board) {
             EXPECT_EQ(board.model.rows(Section::alwaysHidden).size(), 1U);
             EXPECT_EQ(board.model.rows(Section::alwaysHidden).front().id(), e);
         }},
        {"an order from the bar clears the note and rebuilds",
         [](SectionsModel& m) { m.setLayoutFolderNote("許可しなかったので"); },
         [](SectionsModel& m) {
             m.update(std::vector<AppKey>{AppKey(e), AppKey(d), AppKey(c), AppKey(b), AppKey(a)});
             return std::string();
         },
         "",
         {"layoutFolderNote", "rows"},
         {},
         [](const Board& board) {
             EXPECT_FALSE(board.model.layoutFolderNote());
             EXPECT_EQ(board.movableOrder(), (Strings{e, d, c, b, a}));
         }},
        {"an order from the bar that lacks applications: they keep the profile's places",
         {},
         [](SectionsModel& m) {
             m.update(std::vector<AppKey>{AppKey(d), AppKey(b)});
             return std::string();
         },
         "",
         {"rows"},
         {},
         [](const Board& board) {
             EXPECT_EQ(board.movableOrder(), (Strings{a, d, b, c, e}));
         }},
        {"the bar's order taken into the profile, what it lacked kept, is nothing to show",
         [](SectionsModel& m) {
             m.update(std::vector<AppKey>{AppKey(d), AppKey(b)});
         },
         [](SectionsModel& m) {
             Profile taken = m.profile();
             taken.order = taken.orderFollowingBar({AppKey(d), AppKey(b)});
             m.setProfile(taken);
             return ids(m.profile().order) == Strings{a, d, gone, b, c} ? "taken" : "not taken";
         },
         "taken",
         {},
         {},
         [](const Board& board) {
             EXPECT_EQ(board.movableOrder(), (Strings{a, d, b, c, e}));
         }},
        {"the same order again clears the note without a rebuild",
         [](SectionsModel& m) {
             m.update(std::vector<AppKey>{AppKey(b), AppKey(a)});
             m.setLayoutFolderNote("違うフォルダが選ばれました");
         },
         [](SectionsModel& m) {
             m.update(std::vector<AppKey>{AppKey(b), AppKey(a)});
             return std::string();
         },
         "",
         {"layoutFolderNote"},
         {},
         {}},
        {"no order while none is stored does nothing",
         [](SectionsModel& m) { m.setLayoutFolderNote("注意"); },
         [](SectionsModel& m) {
             m.update(std::nullopt);
             return std::string();
         },
         "",
         {},
         {},
         [](const Board& board) { EXPECT_TRUE(board.model.layoutFolderNote()) << "kept"; }},
        {"no order after one falls back to the profile's",
         [](SectionsModel& m) {
             m.update(std::vector<AppKey>{AppKey(d), AppKey(c)});
         },
         [](SectionsModel& m) {
             m.update(std::nullopt);
             return std::string();
         },
         "",
         {"rows"},
         {},
         [](const Board& board) {
             EXPECT_EQ(board.movableOrder(), (Strings{a, b, c, d, e}));
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Board board;
        if (test.setup) {
            test.setup(board.model);
        }
        board.events.clear();
        const pellacor::testing::LogCapture log;
        EXPECT_EQ(test.act(board.model), test.answer);
        EXPECT_EQ(board.events, test.events);
        EXPECT_EQ(log.lines("app"), test.log);
        if (test.check) {
            test.check(board);
        }
    }
}

TEST(SectionsModelTest, TheShellsRefreshRebuildsOnlyWhenRunningOrScreensChange) {
    Board board;
    board.model.refresh({}, {}, std::nullopt);
    board.model.rebuild();
    EXPECT_TRUE(board.events.empty()) << "an unchanged refresh or rebuild tells nobody";

    // Off every screen's menu bar: the row says macOS hides it.
    board.model.refresh({"com.example.f"}, {core::Rect(5000, 0, 1440, 900)}, std::nullopt);
    EXPECT_EQ(board.events, (std::vector<std::string>{"rows"}));
    for (const auto& row : board.model.rows()) {
        EXPECT_EQ(row.hiddenByMacOS, row.isMovable()) << row.id();
    }
    EXPECT_EQ(board.model.running(), (std::set<std::string>{"com.example.f"}));
    board.events.clear();
    board.model.refresh({"com.example.f"}, {core::Rect(5000, 0, 1440, 900)}, std::nullopt);
    EXPECT_TRUE(board.events.empty());
    EXPECT_FALSE(board.model.setScreens({core::Rect(5000, 0, 1440, 900)}));
    EXPECT_TRUE(board.model.setRunning({}));
    EXPECT_TRUE(board.events.empty()) << "the plain setters never rebuild";
}

// What the notch handling keeps off the bar marks the rows of shown
// applications only, follows every change, and is no fault of macOS's even
// when their items stand off every screen's menu bar.
TEST(SectionsModelTest, TheShownApplicationsKeptOffForRoomAreMarkedAndNotBlamedOnMacOS) {
    Board board;
    board.model.refresh({}, {core::Rect(5000, 0, 1440, 900)}, std::nullopt);
    board.events.clear();
    const auto marked = [&] {
        std::vector<std::string> ids;
        for (const auto& row : board.model.rows()) {
            if (row.keptOffForRoom) {
                ids.push_back(row.id());
                EXPECT_FALSE(row.hiddenByMacOS) << row.id();
            }
        }
        return ids;
    };
    board.model.setKeptOffForRoom({AppKey(a), AppKey(b), AppKey(selfID), AppKey(appleID)});
    EXPECT_EQ(board.events, (std::vector<std::string>{"rows"}));
    EXPECT_EQ(marked(), (std::vector<std::string>{a}));
    board.events.clear();
    board.model.setKeptOffForRoom({AppKey(a), AppKey(b), AppKey(selfID), AppKey(appleID)});
    EXPECT_TRUE(board.events.empty()) << "the same set changes nothing";
    board.model.setKeptOffForRoom({});
    EXPECT_EQ(board.events, (std::vector<std::string>{"rows"}));
    EXPECT_TRUE(marked().empty());
}

// Off the bar is macOS's doing only while the program lets the bar show the
// application: the same read says so or not by what the program allowed.
TEST(SectionsModelTest, OnlyAnApplicationTheProgramAllowsOnTheBarIsHiddenByMacOS) {
    using Allowed = std::optional<std::set<std::string>>;
    const struct Case {
        const char* what;
        Allowed allowed;
        std::vector<std::string> hiddenByMacOS;
    } cases[] = {
        {"nothing restricted", std::nullopt, {b, d}},
        {"the program allows both", Allowed{{selfID, appleID, a, b, c, d}}, {b, d}},
        {"the program keeps B off", Allowed{{selfID, appleID, a, c, d}}, {d}},
        {"collapsed: only the shown ones allowed", Allowed{{selfID, appleID, a, c}}, {}},
    };
    const std::vector<core::Rect> screens{core::Rect(0, 0, 1440, 900)};
    // B and D stand below every screen's menu bar; A and C on it.
    const std::vector<core::ItemSnapshot> items{
        item(a, 100), item(c, 300),
        core::ItemSnapshot(b, 302, "b.status", std::nullopt, std::nullopt, 0, core::Rect(200, 400, 24, 24)),
        core::ItemSnapshot(d, 304, "d.status", std::nullopt, std::nullopt, 0, core::Rect(400, 400, 24, 24))};
    for (const auto& testCase : cases) {
        Board board;
        board.model.refresh({}, screens, std::nullopt);
        board.model.update(items, {}, testCase.allowed);
        EXPECT_EQ(board.model.allowedOnBar(), testCase.allowed) << testCase.what;
        std::vector<std::string> said;
        for (const auto& row : board.model.rows()) {
            if (row.hiddenByMacOS) {
                said.push_back(row.id());
            }
        }
        EXPECT_EQ(said, testCase.hiddenByMacOS) << testCase.what;
    }

    // A new allowance alone is a change, by a read or by the refresh: the rows follow it.
    Board board;
    board.model.refresh({}, screens, std::nullopt);
    board.model.update(items, {}, Allowed{{a, c}});
    board.events.clear();
    board.model.update(items, {}, std::nullopt);
    EXPECT_EQ(board.events, (std::vector<std::string>{"rows"}));
    board.events.clear();
    board.model.refresh({}, screens, Allowed{{a, c}});
    EXPECT_EQ(board.events, (std::vector<std::string>{"rows"}));
    EXPECT_FALSE(board.model.rows(Section::hidden).front().hiddenByMacOS);
    board.events.clear();
    board.model.refresh({}, screens, Allowed{{a, c}});
    EXPECT_TRUE(board.events.empty()) << "an unchanged refresh tells nobody";
}

// While the program does not read the bar (not yet started, waiting for the
// permission, paused) the items it holds are the last ones read, perhaps while
// it kept them off the bar, and nothing restricts the bar now: no row blames
// macOS then. Once it reads the bar again the same items say so again.
TEST(SectionsModelTest, NoRowIsHiddenByMacOSWhileTheProgramDoesNotReadTheBar) {
    using core::MenuBarState;
    const std::vector<core::Rect> screens{core::Rect(0, 0, 1440, 900)};
    // B and D stand below every screen's menu bar; A and C on it.
    const std::vector<core::ItemSnapshot> items{
        item(a, 100), item(c, 300),
        core::ItemSnapshot(b, 302, "b.status", std::nullopt, std::nullopt, 0, core::Rect(200, 400, 24, 24)),
        core::ItemSnapshot(d, 304, "d.status", std::nullopt, std::nullopt, 0, core::Rect(400, 400, 24, 24))};
    const auto blamed = [](const SectionsModel& model) {
        std::vector<std::string> said;
        for (const auto& row : model.rows()) {
            if (row.hiddenByMacOS) {
                said.push_back(row.id());
            }
        }
        return said;
    };
    const std::vector<std::string> offTheBar{b, d};
    const struct Case {
        MenuBarState state;
        std::vector<std::string> hiddenByMacOS;
    } cases[] = {
        {MenuBarState::starting, {}},
        {MenuBarState::needsPermission, {}},
        {MenuBarState::paused, {}},
        {MenuBarState::collapsed, offTheBar},
        {MenuBarState::revealed, offTheBar},
        {MenuBarState::revealedAll, offTheBar},
        {MenuBarState::privacyOverride, offTheBar},
    };
    for (const auto& testCase : cases) {
        const std::string what(core::rawValue(testCase.state));
        // Told before the read lands, and after it.
        Board before;
        before.model.setMenuBarState(testCase.state);
        before.model.refresh({}, screens, std::nullopt);
        before.model.update(items, {}, std::nullopt);
        EXPECT_EQ(blamed(before.model), testCase.hiddenByMacOS) << what;
        Board after;
        after.model.refresh({}, screens, std::nullopt);
        after.model.update(items, {}, std::nullopt);
        after.events.clear();
        after.model.setMenuBarState(testCase.state);
        EXPECT_EQ(blamed(after.model), testCase.hiddenByMacOS) << what;
        EXPECT_EQ(after.events, testCase.hiddenByMacOS.empty() ? std::vector<std::string>{"rows"}
                                                               : std::vector<std::string>{})
            << what << ": the rows are told only when they change";
    }

    // The permission withdrawn while collapsed, then given back: the same items.
    Board board;
    board.model.setMenuBarState(MenuBarState::collapsed);
    board.model.refresh({}, screens, std::nullopt);
    board.model.update(items, {}, std::nullopt);
    board.model.setMenuBarState(MenuBarState::needsPermission);
    board.model.setMenuBarState(MenuBarState::starting);
    EXPECT_EQ(blamed(board.model), std::vector<std::string>{});
    board.events.clear();
    board.model.setMenuBarState(MenuBarState::collapsed);
    EXPECT_EQ(blamed(board.model), offTheBar);
    EXPECT_EQ(board.events, std::vector<std::string>{"rows"});
}

// Beside a notch, what does not fit is folded behind the system's chevron:
// while the chevron stands on the bar, an allowed application off the bar is
// off for want of room, not kept off by macOS. Without the chevron it is.
TEST(SectionsModelTest, AnApplicationFoldedBehindTheNotchsChevronIsNotHiddenByMacOS) {
    using Allowed = std::optional<std::set<std::string>>;
    static constexpr const char* agent = "com.apple.MenuBarAgent";
    const auto agentItem = [](int index, double x, double width) {
        return core::ItemSnapshot(agent, 312, std::nullopt, std::nullopt, std::nullopt, index,
                                  core::Rect(x, 0, width, 24));
    };
    const struct Case {
        const char* what;
        std::vector<core::ItemSnapshot> agentItems;
        Allowed allowed;
        std::vector<std::string> hiddenByMacOS;
    } cases[] = {
        {"no chevron: kept off by macOS", {}, std::nullopt, {b, d}},
        {"no chevron, revealed", {}, Allowed{{selfID, appleID, agent, a, b, c, d}}, {b, d}},
        {"the chevron on the bar", {agentItem(5, 80, 16)}, std::nullopt, {}},
        {"the chevron, revealed", {agentItem(5, 80, 16)}, Allowed{{selfID, appleID, agent, a, b, c, d}}, {}},
        // Only the agent's leftmost item of a chevron's width is the chevron.
        {"the agent's wide item", {agentItem(4, 80, 28)}, std::nullopt, {b, d}},
        {"not the agent's leftmost", {agentItem(4, 60, 28), agentItem(5, 80, 16)}, std::nullopt, {b, d}},
    };
    const std::vector<core::Rect> screens{core::Rect(0, 0, 1440, 900)};
    for (const auto& testCase : cases) {
        // B and D stand below every screen's menu bar; A and C on it.
        std::vector<core::ItemSnapshot> items{
            item(a, 100), item(c, 300),
            core::ItemSnapshot(b, 302, "b.status", std::nullopt, std::nullopt, 0,
                               core::Rect(200, 400, 24, 24)),
            core::ItemSnapshot(d, 304, "d.status", std::nullopt, std::nullopt, 0,
                               core::Rect(400, 400, 24, 24))};
        items.insert(items.end(), testCase.agentItems.begin(), testCase.agentItems.end());
        Board board;
        board.model.refresh({}, screens, std::nullopt);
        board.model.update(items, {}, testCase.allowed);
        std::vector<std::string> said;
        for (const auto& row : board.model.rows()) {
            if (row.hiddenByMacOS) {
                said.push_back(row.id());
            }
        }
        EXPECT_EQ(said, testCase.hiddenByMacOS) << testCase.what;
    }
}

TEST(SectionsModelTest, RowsFollowTheProfileAsItIsSetAndNothingEqualIsTold) {
    const Profile first(
        Uuid::random(), "ふだん",
        {{AppKey("com.example.chat"), Section::hidden}, {AppKey("com.example.mail"), Section::shown}}, {},
        Section::hidden);
    SectionsModel model(first, "app.trayvane.pellacor");
    ASSERT_EQ(model.rows().size(), 2u) << "built at once, with no items yet";
    std::vector<SectionsModel::Property> told;
    const auto subscription = model.observers.observe([&](SectionsModel::Property p) { told.push_back(p); });

    model.setProfile(first);
    model.rebuild();
    model.setSaveWarning(std::nullopt);
    EXPECT_TRUE(told.empty());

    Profile second = first;
    second.order = {AppKey("com.example.mail"), AppKey("com.example.chat")};
    model.setProfile(second);
    EXPECT_EQ(model.rows().front().app, AppKey("com.example.mail")) << "setting the profile rebuilds";
    model.rebuild();
    EXPECT_EQ(model.rows().front().app, AppKey("com.example.mail"));
    model.setSaveWarning("保存できません");
    EXPECT_EQ(told, (std::vector<SectionsModel::Property>{SectionsModel::Property::profile,
                                                          SectionsModel::Property::rows,
                                                          SectionsModel::Property::saveWarning}));
}

TEST(SectionsModelTest, ReadsAndTheBarsOrderRebuildOnlyWhenTheyChange) {
    const Profile profile(
        Uuid::random(), "ふだん",
        {{AppKey("com.example.chat"), Section::shown}, {AppKey("com.example.mail"), Section::shown}},
        {AppKey("com.example.chat"), AppKey("com.example.mail")}, Section::hidden);
    SectionsModel model(profile, "app.trayvane.pellacor");
    std::vector<SectionsModel::Property> told;
    const auto subscription = model.observers.observe([&](SectionsModel::Property p) { told.push_back(p); });
    const std::vector<core::ItemSnapshot> items{
        core::ItemSnapshot("com.example.chat", 301, "chat.status", std::nullopt, std::nullopt, 0,
                           std::nullopt),
        core::ItemSnapshot("com.example.mail", 302, "mail.status", std::nullopt, std::nullopt, 0,
                           std::nullopt)};
    const std::set<std::string> running{"com.example.chat", "com.example.mail"};

    model.update(items, running, std::nullopt);
    EXPECT_EQ(model.items(), items);
    EXPECT_EQ(model.running(), running);
    told.clear();
    model.update(items, running, std::nullopt);
    EXPECT_TRUE(told.empty()) << "the same read changes nothing";

    // The bar's order wins over the profile's once known; nothing falls back.
    model.setLayoutFolderNote("違うフォルダが選ばれました");
    told.clear();
    model.update(std::vector<AppKey>{AppKey("com.example.mail"), AppKey("com.example.chat")});
    EXPECT_EQ(model.rows().front().app, AppKey("com.example.mail"));
    EXPECT_FALSE(model.layoutFolderNote()) << "an order clears the note";
    EXPECT_EQ(told, (std::vector<SectionsModel::Property>{SectionsModel::Property::layoutFolderNote,
                                                          SectionsModel::Property::rows}));

    model.setLayoutFolderNote("許可しなかったので");
    told.clear();
    model.update(std::vector<AppKey>{AppKey("com.example.mail"), AppKey("com.example.chat")});
    EXPECT_EQ(told, std::vector<SectionsModel::Property>{SectionsModel::Property::layoutFolderNote})
        << "the same order clears the note without a rebuild";

    model.update(std::nullopt);
    EXPECT_EQ(model.rows().front().app, AppKey("com.example.chat")) << "not granted: the profile's order";
    told.clear();
    model.update(std::nullopt);
    EXPECT_TRUE(told.empty());
}

} // namespace PELLACOR_TEST_FILE
