// What one change of the profiles costs in the whole program over the
// simulated desktop: the state document's saves, counted on the file system
// it is written through, and the sections page's rebuilds, counted as the
// page takes another profile. Whoever makes the change (the rules, the
// control item's menu, the sections page), and whatever follows from it
// (the engine adopting what it has seen, the rules page applying a rule at
// once), it is saved once, on the turn after, and rebuilds the page once.
// What the engine learns from the bar afterwards (the bar's order, read back
// once written) is a change of its own, with its own save.
#include "ProgramRun.h"
#include "Support/FileFaults.h"
#include "Support/ForwardingFileSystem.h"
#include "Trayvane/Settings/RulesModel.h"

#include <functional>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using core::AppKey;
using core::AppRule;
using core::MenuBarState;
using core::Section;
using pellacor::testing::Computer;
using pellacor::testing::hiddenApp;
using pellacor::testing::ProgramRun;

namespace {

constexpr const char* mailApp = "com.example.pebblemail";

// Every save writes one temporary beside the document first.
class CountingDisk final : public pellacor::testing::ForwardingFileSystem {
public:
    int saves = 0;
    std::optional<TemporaryFile> createTemporary(const path& folder, std::string_view prefix) override {
        ++saves;
        return ForwardingFileSystem::createTemporary(folder, prefix);
    }
};

struct Cost {
    int saves = 0;
    int rebuilds = 0;
    bool operator==(const Cost&) const = default;
};

void PrintTo(const Cost& cost, std::ostream* out) {
    *out << cost.saves << " saves, " << cost.rebuilds << " rebuilds";
}

// The desktop, the layout folder granted to the program or not.
platform::Scenario desktop(const Computer& computer, bool layoutFolderGranted) {
    platform::Scenario scenario = computer.scenario();
    scenario.home.menuBarContainerGranted = layoutFolderGranted;
    return scenario;
}

// The program with two profiles, "everyday" in use and "Writing", on a disk
// that counts its saves, and the sections page's rebuilds counted; the
// layout folder granted (as the README has every person do in the first
// minutes, so the order of the bar is written and read back) or not.
struct Program {
    explicit Program(bool layoutFolderGranted) : granted(layoutFolderGranted) {}
    bool granted;
    Computer computer;
    std::shared_ptr<CountingDisk> disk = std::make_shared<CountingDisk>();
    ProgramRun run{computer, desktop(computer, granted), [this](app::AppDelegate::Environment& environment) {
                       environment.stateFileSystem = disk;
                   }};
    app::AppDelegate* delegate = nullptr;
    core::Uuid everyday;
    core::Uuid writing;
    int rebuilds = 0;
    core::Subscription counting;

    void launch() {
        delegate = &run.launch();
        ASSERT_TRUE(run.reaches(MenuBarState::collapsed));
        everyday = active();
        ASSERT_TRUE(delegate->settings().profilesModel()->actions().onAdd("Writing"));
        writing = active();
        delegate->settings().profilesModel()->actions().onSwitch(everyday);
        run.time->runFor(10s);
        counting = delegate->settings().sectionsModel()->observers.observe(
            [this](app::SectionsModel::Property property) {
                rebuilds += property == app::SectionsModel::Property::profile ? 1 : 0;
            });
    }
    core::Uuid active() const { return *parts(*delegate).settingsStore()->state().activeProfileIDResolved(); }
    Cost counted() const { return {disk->saves, rebuilds}; }
    // What `change` and everything it sets off cost, once all has happened.
    Cost costOf(const std::function<void()>& change) {
        const Cost before = counted();
        change();
        run.time->runFor(10s);
        const Cost after = counted();
        return {after.saves - before.saves, after.rebuilds - before.rebuilds};
    }
    void start(const std::string& bundleID) const {
        for (const auto& app : run.simulated->desktop()->applications()) {
            if (app.bundleIdentifier == bundleID) {
                run.simulated->desktop()->launch(app.processIdentifier);
                return;
            }
        }
        FAIL() << "no application " << bundleID;
    }
    // The profile as the file on disk holds it.
    core::Profile saved(const core::Uuid& id) const {
        const auto loaded = core::Store(computer.folder / "data/Trayvane/state.json").load();
        EXPECT_EQ(loaded.kind(), core::Store::LoadResult::Kind::loaded);
        for (const auto& profile : loaded.state() ? loaded.state()->profiles : std::vector<core::Profile>{}) {
            if (profile.id() == id) {
                return profile;
            }
        }
        ADD_FAILURE() << "no profile " << id.uuidString() << " on disk";
        return core::Profile(id, "", {}, {}, Section::hidden);
    }
};

} // namespace

// A rule's switch comes 0.6 s after its application launched, when the
// coordinator has already seen the application and put it into the profile
// in use (a change of its own); the profile switched to takes it too, in the
// same change as the switch.
TEST(DocumentSavesTest, EachChangeIsSavedOnceAndRebuildsTheSectionsPageOnce) {
    struct Case {
        const char* name;
        std::function<void(Program&)> before;
        std::function<void(Program&)> change;
        std::function<void(Program&)> check;
    };
    const Case cases[] = {
        {"a rule's switch",
         [](Program& p) {
             ASSERT_TRUE(p.delegate->settings().rulesModel()->actions().onAdd(
                 mailApp, AppRule::Condition::running, p.writing));
             p.run.time->runFor(1s);
             const Cost before = p.counted();
             p.start(mailApp);
             p.run.time->runFor(590ms);
             ASSERT_EQ(p.active(), p.everyday) << "the rule waits for the quiet time";
             const Cost launched = p.counted();
             EXPECT_EQ((Cost{launched.saves - before.saves, launched.rebuilds - before.rebuilds}),
                       (Cost{1, 1}))
                 << "seen before the quiet time ends, and put into the profile in use";
         },
         [](Program& p) { p.run.time->runFor(20ms); },
         [](Program& p) {
             EXPECT_EQ(p.active(), p.writing);
             EXPECT_EQ(p.saved(p.everyday).sections.count(AppKey(mailApp)), 1U);
             EXPECT_EQ(p.saved(p.writing).sections.count(AppKey(mailApp)), 1U);
         }},
        {"a switch from the control item's menu to a profile without an application seen meanwhile",
         [](Program& p) {
             p.start(mailApp);
             p.run.time->runFor(10s);
         },
         [](Program& p) {
             parts(*p.delegate).statusItems().controlItem()->actions().onSwitchProfile(p.writing);
         },
         [](Program& p) {
             EXPECT_EQ(p.run.coordinator().currentProfile().id(), p.writing);
             EXPECT_EQ(p.saved(p.writing).section(AppKey(mailApp)), Section::hidden);
             EXPECT_EQ(p.saved(p.writing).sections.count(AppKey(mailApp)), 1U);
         }},
        {"a section moved on the sections page", [](Program&) {},
         [](Program& p) {
             EXPECT_TRUE(p.delegate->settings().sectionsModel()->move({hiddenApp}, Section::shown));
         },
         [](Program& p) { EXPECT_EQ(p.saved(p.everyday).section(AppKey(hiddenApp)), Section::shown); }},
        {"a rule added on the rules page that applies at once", [](Program&) {},
         [](Program& p) {
             ASSERT_TRUE(p.delegate->settings().rulesModel()->actions().onAdd(
                 "com.example.murmurtask", AppRule::Condition::running, p.writing));
         },
         [](Program& p) {
             EXPECT_EQ(p.active(), p.writing);
             const auto loaded = core::Store(p.computer.folder / "data/Trayvane/state.json").load();
             ASSERT_TRUE(loaded.state());
             EXPECT_EQ(loaded.state()->rules.size(), 1U);
             EXPECT_EQ(loaded.state()->activeProfileID, p.writing);
         }},
    };
    for (const bool granted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (granted ? ", the layout folder granted" : ", no layout folder"));
            Program program(granted);
            program.launch();
            c.before(program);
            // With the layout folder granted, the change's order is written
            // and the bar's read back, which the profile takes in: the
            // engine's own change, with its own save.
            EXPECT_EQ(program.costOf([&] { c.change(program); }), (granted ? Cost{2, 1} : Cost{1, 1}));
            c.check(program);
        }
    }
}

// Saves wait for the next turn; termination makes the one still due, so a
// change made just before the program ends is on disk all the same.
TEST(DocumentSavesTest, AChangeMadeJustBeforeTerminationIsSavedByIt) {
    Program program(true);
    program.launch();
    ASSERT_TRUE(program.delegate->settings().sectionsModel()->move({hiddenApp}, Section::shown));
    program.delegate->applicationWillTerminate();
    EXPECT_EQ(program.saved(program.everyday).section(AppKey(hiddenApp)), Section::shown);
}

// A change whose save comes on a turn when the process has really run out
// of descriptors is not lost at quit: the page warns, and termination saves
// it once descriptors are back.
TEST(DocumentSavesTest, AChangeWhoseSaveRanOutOfDescriptorsIsSavedByTermination) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    Program program(true);
    program.launch();
    // A change the bar does not follow, so that its save waits for nothing but its turn.
    ASSERT_TRUE(
        program.delegate->settings().profilesModel()->actions().onRename(program.writing, "書きもの"));
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        program.run.executor.runUntilIdle();
    }
    ASSERT_TRUE(parts(*program.delegate).settingsStore()->lastSaveFailed());
    EXPECT_NE(program.delegate->settings().sectionsModel()->saveWarning(), std::nullopt);
    EXPECT_EQ(program.saved(program.writing).name, "Writing") << "not saved yet";
    program.delegate->applicationWillTerminate();
    EXPECT_EQ(program.saved(program.writing).name, "書きもの");
}

// A layout table that answers slowly (each read 25 s, under the order's
// 30 s limit) never holds a save back: with a switch every 20 s, so that
// every order run still reads when the next switch comes, each switch is on
// disk on the turn after it, and a crash meanwhile would lose none of them.
TEST(DocumentSavesTest, EverySwitchIsOnDiskOnTheTurnAfterWhileTheLayoutTableAnswersSlowly) {
    Program program(true);
    program.launch();
    program.run.calls->tableReadTakes = 25s;
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE("switch " + std::to_string(i + 1));
        const core::Uuid next = i % 2 == 0 ? program.writing : program.everyday;
        parts(*program.delegate).statusItems().controlItem()->actions().onSwitchProfile(next);
        program.run.executor.runUntilIdle();
        const auto loaded = core::Store(program.computer.folder / "data/Trayvane/state.json").load();
        ASSERT_TRUE(loaded.state());
        EXPECT_EQ(loaded.state()->activeProfileID, next);
        program.run.time->runFor(20s);
    }
}

// An application seen for the first time is taken into the profile by the
// engine itself, which acts on what it did there and then: its launch asks
// the restriction once (a removal while nothing is hidden), and taking it in
// asks nothing more, however the profile's store then tells its followers.
TEST(DocumentSavesTest, ANewlySeenApplicationCostsOneRestrictionRequestAndNoMoreWhileNothingIsHidden) {
    struct Case {
        const char* name;
        std::function<void(Program&)> before;
        bool readable;
        int requests;
    };
    const Case cases[] = {
        {"collapsed, new applications shown",
         [](Program& p) {
             core::Profile profile = p.delegate->settings().sectionsModel()->profile();
             profile.newItemSection = Section::shown;
             p.delegate->settings().sectionsModel()->actions().onChange(profile);
         },
         true, 1},
        {"collapsed, new applications hidden", [](Program&) {}, true, 0},
        {"paused", [](Program& p) { p.run.coordinator().pause(); }, true, 1},
        {"waiting for the permission",
         [](Program& p) {
             p.run.simulated->accessibility()->setTrusted(false);
             ASSERT_TRUE(p.run.reaches(MenuBarState::needsPermission));
         },
         false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(false);
        program.launch();
        c.before(program);
        program.run.time->runFor(10s);
        const int before = program.run.calls->restrictionRequests;
        program.start(mailApp);
        program.run.time->runFor(10s);
        EXPECT_EQ(program.run.coordinator().currentProfile().sections.count(AppKey(mailApp)),
                  c.readable ? 1U : 0U)
            << "taken into the profile once read";
        EXPECT_EQ(program.run.calls->restrictionRequests - before, c.requests);
    }
}

} // namespace PELLACOR_TEST_FILE
