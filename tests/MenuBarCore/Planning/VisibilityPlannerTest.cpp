#include "MenuBarCore/Planning/VisibilityPlanner.h"

#include "MenuBarCore/Support/AppIdentity.h"
#include "Support/ModelPrinters.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::core;

namespace {

const std::string self(bundleIdentifier);

std::vector<AppKey> keys(std::initializer_list<const char*> ids) {
    std::vector<AppKey> out;
    for (auto id : ids) {
        out.emplace_back(id);
    }
    return out;
}

std::set<AppKey> keySet(std::initializer_list<const char*> ids) {
    auto list = keys(ids);
    return {list.begin(), list.end()};
}

// A profile with one application per section, an Apple application the user
// could never have put anywhere, and a shown application that is not running.
VisibilityInput baseInput(MenuBarState state) {
    Profile profile(Uuid::random(), "ふだん",
                    {{AppKey("com.example.shown"), Section::shown},
                     {AppKey("com.example.hidden"), Section::hidden},
                     {AppKey("com.example.always"), Section::alwaysHidden},
                     {AppKey("com.example.notrunning"), Section::shown},
                     {AppKey("com.apple.finder"), Section::alwaysHidden}},
                    {}, Section::hidden);
    return VisibilityInput{
        .state = state,
        .profile = std::move(profile),
        .currentOwners =
            keys({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.applesoft.tool",
                  "com.example.always", "com.example.hidden", "com.example.new", "com.example.shown"}),
        .notchOverflow = {},
        .temporarilyShown = {},
        .temporarilyUnrestricted = false,
        .selfBundleID = self,
    };
}

VisibilityPlan allow(std::vector<std::string> ids) {
    return VisibilityPlan::allow(std::move(ids));
}

struct Case {
    std::string name;
    MenuBarState state;
    std::function<void(VisibilityInput&)> change;
    VisibilityPlan expected;
};

} // namespace

TEST(VisibilityPlannerTest, PlansEveryStateAndItsExceptions) {
    auto none = [](VisibilityInput&) {};
    const auto collapsedList = allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder",
                                      "com.example.notrunning", "com.example.shown"});
    const std::vector<Case> cases{
        {"starting", MenuBarState::starting, none, VisibilityPlan::noRestriction()},
        {"needsPermission", MenuBarState::needsPermission, none, VisibilityPlan::noRestriction()},
        {"paused", MenuBarState::paused, none, VisibilityPlan::noRestriction()},
        {"revealedAll", MenuBarState::revealedAll, none, VisibilityPlan::noRestriction()},
        {"privacyOverride", MenuBarState::privacyOverride, none, VisibilityPlan::noRestriction()},
        {"collapsed: shown, Apple and self; new owners take the hidden new-item section",
         MenuBarState::collapsed, none, collapsedList},
        {"revealed: shown and hidden, new owners included", MenuBarState::revealed, none,
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.applesoft.tool",
                "com.example.hidden", "com.example.new", "com.example.notrunning", "com.example.shown"})},
        {"collapsed with a shown new-item section", MenuBarState::collapsed,
         [](VisibilityInput& in) { in.profile.newItemSection = Section::shown; },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.applesoft.tool",
                "com.example.new", "com.example.notrunning", "com.example.shown"})},
        {"revealed with an always-hidden new-item section", MenuBarState::revealed,
         [](VisibilityInput& in) { in.profile.newItemSection = Section::alwaysHidden; },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.example.hidden",
                "com.example.notrunning", "com.example.shown"})},
        {"collapsed: notch overflow leaves out shown applications but never Apple ones",
         MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.notchOverflow = keySet({"com.example.shown", "com.apple.finder"});
         },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.example.notrunning"})},
        // A reveal that brought back what the notch keeps off would push the
        // control item behind the notch.
        {"revealed: the notch overflow stays off", MenuBarState::revealed,
         [](VisibilityInput& in) {
             in.notchOverflow = keySet({"com.example.shown", "com.example.notrunning"});
         },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.applesoft.tool",
                "com.example.hidden", "com.example.new"})},
        {"revealedAll: every section but the notch overflow", MenuBarState::revealedAll,
         [](VisibilityInput& in) { in.notchOverflow = keySet({"com.example.shown"}); },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.applesoft.tool",
                "com.example.always", "com.example.hidden", "com.example.new", "com.example.notrunning"})},
        {"collapsed: temporarily shown applications whatever their section, overflow or presence",
         MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.temporarilyShown = keySet(
                 {"com.example.always", "com.example.hidden", "com.example.shown", "org.elsewhere.app", ""});
             in.notchOverflow = keySet({"com.example.shown"});
         },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.example.always",
                "com.example.hidden", "com.example.notrunning", "com.example.shown", "org.elsewhere.app"})},
        {"collapsed during a temporary lift", MenuBarState::collapsed,
         [](VisibilityInput& in) { in.temporarilyUnrestricted = true; }, VisibilityPlan::noRestriction()},
        {"revealed during a temporary lift", MenuBarState::revealed,
         [](VisibilityInput& in) { in.temporarilyUnrestricted = true; }, VisibilityPlan::noRestriction()},
        {"a lift does not matter when nothing is restricted anyway", MenuBarState::paused,
         [](VisibilityInput& in) { in.temporarilyUnrestricted = true; }, VisibilityPlan::noRestriction()},
        // Room made for an application the bar let show but had no room to
        // draw: only it, Apple's applications and the program stay.
        {"revealed, making room", MenuBarState::revealed,
         [](VisibilityInput& in) {
             in.temporarilyShown = keySet({"com.example.hidden"});
             in.makeRoom = true;
         },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.example.hidden"})},
        {"revealedAll, making room", MenuBarState::revealedAll,
         [](VisibilityInput& in) {
             in.temporarilyShown = keySet({"com.example.always"});
             in.makeRoom = true;
         },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.example.always"})},
        {"collapsed, making room", MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.temporarilyShown = keySet({"com.example.shown"});
             in.makeRoom = true;
         },
         allow({"app.trayvane.pellacor", "com.apple.clock", "com.apple.finder", "com.example.shown"})},
        {"making room hides nothing while paused", MenuBarState::paused,
         [](VisibilityInput& in) { in.makeRoom = true; }, VisibilityPlan::noRestriction()},
        {"making room hides nothing under the privacy override", MenuBarState::privacyOverride,
         [](VisibilityInput& in) { in.makeRoom = true; }, VisibilityPlan::noRestriction()},
        {"a lift outweighs making room", MenuBarState::revealedAll,
         [](VisibilityInput& in) {
             in.makeRoom = true;
             in.temporarilyUnrestricted = true;
         },
         VisibilityPlan::noRestriction()},
        {"blank own identifier in collapsed", MenuBarState::collapsed,
         [](VisibilityInput& in) { in.selfBundleID = " \t\n\u2028\u3000"; }, VisibilityPlan::noRestriction()},
        {"blank own identifier in revealed", MenuBarState::revealed,
         [](VisibilityInput& in) { in.selfBundleID = ""; }, VisibilityPlan::noRestriction()},
        {"own identifier is listed trimmed", MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.selfBundleID = "\n  app.trayvane.pellacor \t";
             in.currentOwners = keys({"com.example.shown"});
         },
         allow({"app.trayvane.pellacor", "com.apple.finder", "com.example.notrunning", "com.example.shown"})},
        {"own application listed once although owner, shown and temporarily shown", MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.profile.sections.emplace(AppKey(self), Section::shown);
             in.temporarilyShown = keySet({"app.trayvane.pellacor"});
         },
         collapsedList},
        {"own application allowed even when the profile hides it", MenuBarState::collapsed,
         [](VisibilityInput& in) { in.profile.sections.emplace(AppKey(self), Section::alwaysHidden); },
         collapsedList},
        {"other identifiers are used untrimmed", MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.profile = Profile(Uuid::random(), "x", {{AppKey(" com.example.padded"), Section::shown}}, {},
                                  Section::alwaysHidden);
             in.currentOwners = keys({" com.example.padded", "com.apple.clock "});
         },
         allow({" com.example.padded", "app.trayvane.pellacor", "com.apple.clock "})},
        {"sorted by code point: upper case first, a prefix before its extensions", MenuBarState::collapsed,
         [](VisibilityInput& in) {
             in.selfBundleID = "m.self";
             in.profile = Profile(Uuid::random(), "x", {}, {}, Section::shown);
             in.currentOwners = keys({"b.two", "com.apple.x", "a.one.more", "a.one", "B.upper", "b.two"});
         },
         allow({"B.upper", "a.one", "a.one.more", "b.two", "com.apple.x", "m.self"})},
    };
    for (const auto& c : cases) {
        auto input = baseInput(c.state);
        c.change(input);
        EXPECT_EQ(VisibilityPlanner::plan(input), c.expected) << c.name;
    }
}

TEST(VisibilityPlannerTest, AnAllowListAlwaysHoldsTheProgramInEveryRestrictingState) {
    for (auto state : allMenuBarStates) {
        auto input = baseInput(state);
        input.currentOwners.clear();
        input.profile.sections.clear();
        auto plan = VisibilityPlanner::plan(input);
        bool restricting = state == MenuBarState::collapsed || state == MenuBarState::revealed;
        ASSERT_EQ(plan.isNoRestriction(), !restricting) << toString(state);
        if (restricting) {
            EXPECT_EQ(plan, allow({self})) << toString(state);
        }
    }
}

// The engine hands the owners over in order; any other order, repeats, or
// owners the profile names and a temporarily shown one among them, give the
// same plan.
TEST(VisibilityPlannerTest, TheOwnersOrderAndRepeatsDoNotChangeThePlan) {
    for (auto state : {MenuBarState::collapsed, MenuBarState::revealed}) {
        auto ordered = baseInput(state);
        ordered.temporarilyShown = keySet({"com.example.always", "com.example.zzz"});
        const auto expected = VisibilityPlanner::plan(ordered);
        auto shuffled = ordered;
        shuffled.currentOwners =
            keys({"com.example.shown", "com.example.new", "app.trayvane.pellacor", "com.example.hidden",
                  "com.apple.finder", "com.example.new", "com.example.always", "com.applesoft.tool",
                  "com.apple.clock", "com.example.shown"});
        EXPECT_EQ(VisibilityPlanner::plan(shuffled), expected) << toString(state);
        const auto* list = expected.allowedBundleIDs();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(std::is_sorted(list->begin(), list->end())) << expected.description();
        EXPECT_EQ(std::adjacent_find(list->begin(), list->end()), list->end()) << expected.description();
    }
}

// The plan as the rules read, over plain sets: every profile entry and every
// owner the profile does not name (in the new-item section) that its section
// lets show, Apple's always, and the temporarily shown and the program.
std::vector<std::string> planByTheRules(const VisibilityInput& input, bool showShown, bool showHidden) {
    const auto lets = [&](const AppKey& app, Section section) {
        if (app.isApple()) {
            return true;
        }
        const bool shows =
            (section == Section::shown && showShown) || (section == Section::hidden && showHidden);
        return shows && !input.notchOverflow.contains(app);
    };
    std::set<std::string> allowed{input.selfBundleID};
    for (const auto& [app, section] : input.profile.sections) {
        if (lets(app, section)) {
            allowed.insert(app.bundleID());
        }
    }
    for (const auto& owner : input.currentOwners) {
        if (!input.profile.sections.contains(owner) && lets(owner, input.profile.newItemSection)) {
            allowed.insert(owner.bundleID());
        }
    }
    for (const auto& app : input.temporarilyShown) {
        if (!app.bundleID().empty()) {
            allowed.insert(app.bundleID());
        }
    }
    return {allowed.begin(), allowed.end()};
}

// Identifiers alike in their first 8 or 16 bytes or more, prefixes of each
// other, with bytes above 0x7F and zeros inside: the plan orders and judges
// them by their whole texts, as the rules over plain sets do.
TEST(VisibilityPlannerTest, IdentifiersAlikeInTheirFirstBytesAreOrderedAndJudgedByTheirWholeTexts) {
    const std::vector<std::string> pieces = {"com.apple.",
                                             "com.vendor.app",
                                             "0123456",
                                             "01234567",
                                             "0123456789abcdef",
                                             std::string(1, '\0'),
                                             "\xff",
                                             "\xc3\xa9",
                                             "a",
                                             "A",
                                             "."};
    std::mt19937 random(20261213);
    const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    const auto identifier = [&] {
        std::string made;
        for (std::size_t n = 1 + pick(4); n > 0; --n) {
            made += pieces[pick(pieces.size())];
        }
        return made;
    };
    const Section anySection[] = {Section::shown, Section::hidden, Section::alwaysHidden};
    for (int round = 0; round < 300; ++round) {
        const MenuBarState state = round % 3 == 0 ? MenuBarState::collapsed : MenuBarState::revealed;
        VisibilityInput input{.state = state,
                              .profile = Profile(Uuid::random(), "x", {}, {}, anySection[pick(3)]),
                              .currentOwners = {},
                              .notchOverflow = {},
                              .temporarilyShown = {},
                              // Trimmed by the planner, which also
                              // mends text that is not UTF-8: printable.
                              .selfBundleID = "0123456789abcdef" + std::to_string(round % 7)};
        for (std::size_t n = pick(30); n > 0; --n) {
            input.profile.sections.emplace(AppKey(identifier()), anySection[pick(3)]);
        }
        for (std::size_t n = pick(30); n > 0; --n) {
            // Some owners are the profile's own entries, some repeat.
            const bool named = !input.profile.sections.empty() && pick(3) == 0;
            auto entry = input.profile.sections.begin();
            std::advance(entry, named ? pick(input.profile.sections.size()) : 0);
            input.currentOwners.push_back(named ? entry->first : AppKey(identifier()));
            if (pick(5) == 0) {
                input.currentOwners.push_back(input.currentOwners.back());
            }
            if (pick(4) == 0) {
                input.notchOverflow.insert(input.currentOwners.back());
            }
        }
        for (std::size_t n = pick(3); n > 0; --n) {
            input.temporarilyShown.insert(AppKey(identifier()));
        }
        if (pick(2) == 0) {
            std::sort(input.currentOwners.begin(), input.currentOwners.end());
        }
        const auto plan = VisibilityPlanner::plan(input);
        ASSERT_NE(plan.allowedBundleIDs(), nullptr);
        EXPECT_EQ(*plan.allowedBundleIDs(), planByTheRules(input, true, state == MenuBarState::revealed))
            << "round " << round;
    }
}

TEST(VisibilityPlanTest, EqualityGoesByCaseAndListInOrder) {
    EXPECT_EQ(VisibilityPlan::noRestriction(), VisibilityPlan::noRestriction());
    EXPECT_NE(allow({}), VisibilityPlan::noRestriction());
    EXPECT_EQ(allow({"a", "b"}), allow({"a", "b"}));
    EXPECT_NE(allow({"a", "b"}), allow({"b", "a"}));
    EXPECT_NE(allow({"a"}), allow({"a", "a"}));
    EXPECT_EQ(allow({"a", "b"}).description(), "allow(a, b)");
    EXPECT_EQ(VisibilityPlan::noRestriction().description(), "noRestriction");
    EXPECT_EQ(VisibilityPlan::noRestriction().allowedBundleIDs(), nullptr);
}

} // namespace PELLACOR_TEST_FILE
