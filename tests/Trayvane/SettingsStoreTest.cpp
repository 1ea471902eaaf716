#include "Trayvane/Settings/SettingsStore.h"

#include "Concurrency/ManualExecutor.h"
#include "Support/FileFaults.h"
#include "Support/ForwardingFileSystem.h"
#include "Support/LogCapture.h"
#include "Support/StoragePrinters.h"
#include "Support/TempDir.h"
#include "Trayvane/Settings/ProfileEditor.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesDocumentText.h"
#include "Trayvane/Settings/SectionsDocumentText.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/StoreFollowers.h"
#include "Trayvane/StatusItem/DocumentMenuNotice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::SettingsStore;
using core::Profile;
using core::Section;
using core::StoredState;
using core::Uuid;

namespace {

// What the store's news of a turn tell, in the order its followers take them.
enum class Change { document, activeProfile, saved, read };

void append(std::vector<Change>& told, const SettingsStore::News& news) {
    if (news.document) {
        told.push_back(Change::document);
    }
    if (news.activeProfile) {
        told.push_back(Change::activeProfile);
    }
    if (news.saved) {
        told.push_back(Change::saved);
    }
    if (news.read) {
        told.push_back(Change::read);
    }
}

const std::string newerText = "新しいバージョンのアプリが書いた保存なので、変えた振り分けは保存しません"
                              "（ファイルはそのまま残しています）。";
const std::string unreadableText = "保存のファイルが読めないので、変えた振り分けは保存しません"
                                   "（ファイルはそのまま残しています）。";
const std::string saveFailedText =
    "振り分けを保存できませんでした。アプリを終了すると、変えた分は元に戻ります。";
const std::string notYetReadText = "保存のファイルをまだ読めていないので、変えた振り分けは保存しません"
                                   "（ファイルはそのまま残しています）。";
const std::string notYetReadNotice = "⚠ 保存のファイルをまだ読めていません（変えた設定は保存しません）";

// Two profiles, the second active, and a rule for it.
StoredState twoProfiles() {
    Profile work(Uuid::random(), "仕事", {{core::AppKey("com.example.chat"), Section::alwaysHidden}},
                 {core::AppKey("com.example.chat")}, Section::shown);
    StoredState state = StoredState::initial();
    state.profiles.push_back(work);
    state.activeProfileID = work.id();
    state.rules.emplace_back(Uuid::random(), "com.example.editor", core::AppRule::Condition::running,
                             work.id());
    return state;
}

struct SettingsStoreTest : ::testing::Test {
    pellacor::testing::TempDir dir;
    std::filesystem::path file = dir / "Trayvane/state.json";
    pellacor::testing::LogCapture log;

    void writeFile(const std::string& bytes) const { dir.write("Trayvane/state.json", bytes); }
    std::string fileBytes() const { return pellacor::testing::TempDir::read(file); }
    std::shared_ptr<SettingsStore> open() const { return std::make_shared<SettingsStore>(core::Store(file)); }

    std::vector<std::string> lines() const { return log.lines("app"); }
    // The one profile a newer or unreadable file leaves the program with.
    static void expectShowEverything(const StoredState& state) {
        ASSERT_EQ(state.profiles.size(), 1u);
        EXPECT_EQ(state.version, 1);
        EXPECT_EQ(state.profiles[0].name, "ふだん");
        EXPECT_EQ(state.profiles[0].newItemSection, Section::shown);
        EXPECT_TRUE(state.profiles[0].sections.empty());
        EXPECT_TRUE(state.profiles[0].order.empty());
        EXPECT_EQ(state.activeProfileID, state.profiles[0].id());
        EXPECT_TRUE(state.rules.empty());
        EXPECT_EQ(state.ruleTracker, std::nullopt);
    }
};

} // namespace

TEST_F(SettingsStoreTest, NoFileRunsOnTheInitialDocumentAndWritesNothingYet) {
    const auto store = open();
    ASSERT_EQ(store->state().profiles.size(), 1u);
    EXPECT_EQ(store->state().profiles[0].name, "ふだん");
    EXPECT_EQ(store->state().profiles[0].newItemSection, Section::hidden);
    EXPECT_EQ(store->activeProfile(), store->state().profiles[0]);
    EXPECT_EQ(store->saveBlock(), std::nullopt);
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
    EXPECT_EQ(lines(), std::vector<std::string>{"info: 保存がまだありません。初めの中身で動きます"});
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(SettingsStoreTest, AReadableDocumentIsTakenAsItIs) {
    const StoredState stored = twoProfiles();
    ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
    const auto store = open();
    EXPECT_EQ(store->state(), stored);
    EXPECT_EQ(store->activeProfile(), stored.profiles[1]);
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
    EXPECT_EQ(app::documentMenuNotice(store->notice()), std::nullopt);
    EXPECT_TRUE(lines().empty());
}

TEST_F(SettingsStoreTest, ADocumentWithoutProfilesGetsTheEverydayProfileInMemoryOnly) {
    const std::string bytes = R"({"profiles": [], "rules": [], "version": 1})";
    writeFile(bytes);
    const auto store = open();
    ASSERT_EQ(store->state().profiles.size(), 1u);
    const Profile& added = store->state().profiles[0];
    EXPECT_EQ(added.name, "ふだん");
    EXPECT_EQ(added.newItemSection, Section::hidden);
    EXPECT_EQ(store->state().activeProfileID, added.id());
    EXPECT_EQ(store->saveBlock(), std::nullopt);
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
    EXPECT_EQ(lines(),
              std::vector<std::string>{"error: 保存にプロファイルがありません。初めの中身を足します"});
    EXPECT_EQ(fileBytes(), bytes) << "the file changes only with the first saved edit";

    Profile edited = added;
    edited.newItemSection = Section::shown;
    EXPECT_TRUE(store->updateActive(edited, core::EditOrigin::person));
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
}

TEST_F(SettingsStoreTest, ANewerOrDamagedFileShowsEverythingAndSaysItIsNotSaved) {
    struct Case {
        const char* name;
        std::string bytes;
        SettingsStore::SaveBlock block;
        std::string warning;
        std::string line;
        std::string notice;
    };
    const std::string place = file.string();
    const Case cases[] = {
        {"newer", R"({"profiles": [], "rules": [], "version": 2, "future": true})",
         SettingsStore::SaveBlock::newerVersion(2), newerText,
         "error: 保存のファイル（" + place +
             "）は新しいバージョン（2）の形です。全部見せる中身で動きます（上書きしません）",
         "⚠ 保存のファイルは新しいバージョンのものです（変えた設定は保存しません）"},
        {"not JSON", R"({"profiles": [{"id": "nope"}], "version": 1)", SettingsStore::SaveBlock::unreadable(),
         unreadableText,
         "error: 保存のファイル（" + place +
             "）が読めません（version が無い・JSON "
             "ではない）。全部見せる中身で動きます（保存は上書きしません）",
         "⚠ 保存のファイルが読めません（変えた設定は保存しません）"},
        {"damaged", R"({"profiles": [{"id": "nope"}], "version": 1, "rules": []})",
         SettingsStore::SaveBlock::unreadable(), unreadableText,
         "error: 保存のファイル（" + place +
             "）が読めません（形が合わない（DecodeError））。全部見せる中身で動きます（保存は上書きしません"
             "）",
         "⚠ 保存のファイルが読めません（変えた設定は保存しません）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        log.clear();
        const auto store = open();
        expectShowEverything(store->state());
        EXPECT_EQ(store->activeProfile(), store->state().profiles[0]);
        EXPECT_EQ(store->saveBlock(), c.block);
        EXPECT_EQ(app::sectionsSaveWarning(store->notice()), c.warning);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(app::documentMenuNotice(store->notice()), c.notice);
        EXPECT_EQ(fileBytes(), c.bytes);
    }
}

TEST_F(SettingsStoreTest, ANewerOrDamagedFileStaysByteForByteThroughAnyNumberOfEdits) {
    for (const std::string& bytes :
         std::vector<std::string>{R"({"profiles": [], "rules": [], "version": 7})", "{\x01 broken"}) {
        SCOPED_TRACE(bytes);
        writeFile(bytes);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const auto store = open();
        concurrency::ManualExecutor executor;
        app::ProfileEditor editor(store, {});

        for (int round = 0; round < 5; ++round) {
            EXPECT_TRUE(editor.edit(true, "追加", [&](StoredState& s) {
                return s.addProfile(fmt::format("p{}", round)).has_value();
            }));
            const Uuid first = store->state().profiles.front().id();
            EXPECT_TRUE(
                editor.edit(true, "切り替え", [&](StoredState& s) { return s.switchProfile(first); }));
            Profile changed = store->activeProfile();
            changed.assign(core::AppKey(fmt::format("com.example.app{}", round)), Section::hidden);
            EXPECT_FALSE(store->updateActive(changed, core::EditOrigin::person)) << "not saved";
            EXPECT_EQ(store->activeProfile(), changed) << "but in effect";
        }
        executor.runUntilIdle();
        EXPECT_EQ(store->state().profiles.size(), 6u);
        EXPECT_FALSE(store->lastSaveFailed()) << "a blocked save is no failure";

        EXPECT_EQ(fileBytes(), bytes);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not even replaced by an equal file";
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
                  std::vector<std::string>{"state.json"});
    }
}

TEST_F(SettingsStoreTest, UpdateActiveReplacesTheStoredProfileWithItsIdAndRefusesAStrangerOne) {
    const StoredState stored = twoProfiles();
    ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
    const auto store = open();

    Profile first = stored.profiles[0];
    first.order = {core::AppKey("com.example.b"), core::AppKey("com.example.a")};
    EXPECT_TRUE(store->updateActive(first, core::EditOrigin::person));
    EXPECT_EQ(store->state().profiles[0], first);
    EXPECT_EQ(store->state().activeProfileID, stored.activeProfileID) << "replacing does not switch";
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));

    const std::string saved = fileBytes();
    const StoredState inMemory = store->state();
    log.clear();
    EXPECT_FALSE(store->updateActive(Profile(Uuid::random(), "よそ", {}, {}, Section::hidden),
                                     core::EditOrigin::person));
    EXPECT_EQ(store->state(), inMemory);
    EXPECT_EQ(fileBytes(), saved);
    EXPECT_EQ(lines(),
              std::vector<std::string>{"error: 保存に無いプロファイルの変更が届きました（足しません）"});
}

// The store alone decides when it saves: a change is on disk on the turn
// after it was made, whatever the engine is doing meanwhile; what the engine
// takes in later (the bar's order) is a change of its own, saved on the turn
// after it, or with a change whose save is still due.
TEST_F(SettingsStoreTest, AChangeIsSavedOnTheTurnAfterAndTheEnginesLaterChangeHasItsOwnSave) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    concurrency::ManualExecutor executor;
    const auto store =
        std::make_shared<SettingsStore>(core::Store(file), std::chrono::system_clock::now, &executor);
    int saves = 0;
    const auto counting =
        store->observers.observe([&](const SettingsStore::News& news) { saves += news.saved ? 1 : 0; });
    const Uuid active = store->activeProfile().id();
    const core::AppKey app("com.example.a");

    EXPECT_TRUE(
        store->edit(core::ProfileEdit::assigning(active, {{app, Section::shown}}, core::EditOrigin::person)));
    executor.runUntilIdle();
    EXPECT_EQ(saves, 1) << "on the turn after";
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    EXPECT_TRUE(store->edit(core::ProfileEdit::ordering(active, {app}, core::EditOrigin::engine)));
    executor.runUntilIdle();
    EXPECT_EQ(saves, 2) << "the engine's own change, its own save";
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));

    // Made on one turn, the person's and the engine's go into one save.
    EXPECT_TRUE(store->edit(
        core::ProfileEdit::assigning(active, {{app, Section::hidden}}, core::EditOrigin::person)));
    EXPECT_TRUE(store->edit(
        core::ProfileEdit::ordering(active, {core::AppKey("com.example.b"), app}, core::EditOrigin::engine)));
    executor.runUntilIdle();
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));

    // Termination does not wait for the turn.
    EXPECT_TRUE(
        store->edit(core::ProfileEdit::assigning(active, {{app, Section::shown}}, core::EditOrigin::person)));
    EXPECT_TRUE(store->saveNow());
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    executor.runUntilIdle();
    EXPECT_EQ(saves, 4) << "nothing was left to save on the turn after";
}

// The store's followers are told once for a turn's changes, once they are
// in place and saved, each in the order the code gives them: the profile
// bar, the sections page's warning and then its profile, the panels (for
// the engine's own change only when it places or orders an application
// otherwise), and for a document read on a later turn where it lies and then
// the rules.
TEST_F(SettingsStoreTest, TheFollowersTakeATurnsNewsOnceInTheirOrder) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    concurrency::ManualExecutor executor;
    const auto store =
        std::make_shared<SettingsStore>(core::Store(file), std::chrono::system_clock::now, &executor);
    const auto profiles = std::make_shared<app::ProfilesModel>();
    profiles->setChoices(store->choices());
    const auto sections =
        std::make_shared<app::SectionsModel>(store->activeProfile(), "app.trayvane.pellacor");
    std::vector<std::string> told;
    const auto bar =
        profiles->observers.observe([&](app::ProfilesModel::Property) { told.emplace_back("bar"); });
    const auto page = sections->observers.observe([&](app::SectionsModel::Property property) {
        if (property == app::SectionsModel::Property::saveWarning) {
            told.emplace_back("warning");
        } else if (property == app::SectionsModel::Property::profile) {
            told.emplace_back("page profile");
        }
    });
    const app::StoreFollowers followers{
        .profiles = profiles,
        .sections = sections,
        .coordinator = {},
        .afterActiveProfile = [&] { told.emplace_back("panels"); },
        .afterRead = [&] { told.emplace_back("rules"); },
    };
    const auto following = followers.follow(store);
    const Uuid active = store->activeProfile().id();
    const core::AppKey seen("com.example.seen");
    const core::AppKey moved("com.example.moved");

    // The engine takes in what it saw, into the section for new ones:
    // nothing the panels list changes (the read that saw it refreshed them).
    EXPECT_TRUE(
        store->edit(core::ProfileEdit::adopting(active, {{seen, Section::shown}}, core::EditOrigin::engine)));
    EXPECT_TRUE(told.empty()) << "nobody is told on the turn of the change";
    executor.runUntilIdle();
    EXPECT_EQ(told, std::vector<std::string>{"page profile"});

    // The engine takes in the bar's order, by which the panels list: they
    // follow.
    told.clear();
    EXPECT_TRUE(store->edit(core::ProfileEdit::ordering(active, {seen}, core::EditOrigin::engine)));
    executor.runUntilIdle();
    EXPECT_EQ(told, (std::vector<std::string>{"page profile", "panels"}));

    // A person's Command-drag moves an application: the panels follow.
    told.clear();
    EXPECT_TRUE(store->edit(
        core::ProfileEdit::assigning(active, {{moved, Section::hidden}}, core::EditOrigin::person)));
    executor.runUntilIdle();
    EXPECT_EQ(told, (std::vector<std::string>{"page profile", "panels"}));

    // A profile added as a copy of the one in use and made active: the bar,
    // the page, the panels.
    told.clear();
    StoredState added = store->state();
    ASSERT_TRUE(added.addProfile("外出"));
    EXPECT_TRUE(store->replace(added, "追加", core::EditOrigin::person));
    executor.runUntilIdle();
    EXPECT_EQ(told, (std::vector<std::string>{"bar", "page profile", "panels"}));
    EXPECT_EQ(sections->profile(), store->activeProfile());
}

// Whatever changed the document, its observers hear of it once it is in
// place and saved; of the active profile only when that really changed.
TEST_F(SettingsStoreTest, ObserversAreToldOfEveryChangeAndOfTheActiveProfileOnlyWhenItChanged) {
    using Act = std::function<void(SettingsStore&, StoredState)>;
    const auto withOrder = [](Profile profile) {
        profile.order = {core::AppKey("com.example.b"), core::AppKey("com.example.a")};
        return profile;
    };
    struct Case {
        const char* name;
        Act act;
        std::vector<Change> told;
    };
    const Case cases[] = {
        {"the active profile's content",
         [&](SettingsStore& store, const StoredState& s) {
             store.updateActive(withOrder(s.profiles[1]), core::EditOrigin::person);
         },
         {Change::document, Change::activeProfile}},
        {"the active profile as it is",
         [](SettingsStore& store, const StoredState& s) {
             store.updateActive(s.profiles[1], core::EditOrigin::person);
         },
         {Change::document}},
        {"a profile not in use",
         [&](SettingsStore& store, const StoredState& s) {
             store.updateActive(withOrder(s.profiles[0]), core::EditOrigin::person);
         },
         {Change::document}},
        {"a profile the document does not hold",
         [](SettingsStore& store, const StoredState&) {
             store.updateActive(Profile(Uuid::random(), "よそ", {}, {}, Section::hidden),
                                core::EditOrigin::person);
         },
         {}},
        {"a switch",
         [](SettingsStore& store, StoredState s) {
             s.switchProfile(s.profiles[0].id());
             store.replace(s, "切り替え", core::EditOrigin::person);
         },
         {Change::document, Change::activeProfile}},
        {"the active profile renamed",
         [](SettingsStore& store, StoredState s) {
             s.renameProfile(s.profiles[1].id(), "出張");
             store.replace(s, "名前の変更", core::EditOrigin::person);
         },
         {Change::document, Change::activeProfile}},
        {"a rule removed",
         [](SettingsStore& store, StoredState s) {
             s.removeRule(s.rules[0].id());
             store.replace(s, "ルールの削除", core::EditOrigin::person);
         },
         {Change::document}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredState stored = twoProfiles();
        ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
        const auto store = open();
        std::vector<Change> told;
        const auto subscription = store->observers.observe([&](const SettingsStore::News& news) {
            append(told, news);
            EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()))
                << "told once saved";
        });
        c.act(*store, stored);
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(SettingsStoreTest, AFailedSaveIsLoggedAndWarnedAboutUntilASaveSucceeds) {
    // A file where the document's folder should be: the folder cannot be made.
    const auto blocked = dir.write("blocker", "not a folder");
    SettingsStore store(core::Store(blocked / "state.json"));
    log.clear();

    Profile changed = store.activeProfile();
    changed.newItemSection = Section::alwaysHidden;
    EXPECT_FALSE(store.updateActive(changed, core::EditOrigin::person));
    EXPECT_TRUE(store.lastSaveFailed());
    EXPECT_EQ(app::sectionsSaveWarning(store.notice()), saveFailedText);
    EXPECT_EQ(store.activeProfile(), changed) << "the edit stays in memory";
    EXPECT_EQ(lines(), std::vector<std::string>{"error: 保存できませんでした（FolderCreationError）"});

    std::filesystem::remove(blocked);
    changed.newItemSection = Section::shown;
    EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
    EXPECT_FALSE(store.lastSaveFailed());
    EXPECT_EQ(app::sectionsSaveWarning(store.notice()), std::nullopt);
    EXPECT_EQ(core::Store(blocked / "state.json").load(), core::Store::LoadResult::loaded(store.state()));
}

// The engine reads the active profile where the store holds it, again and
// again: the fallback stays one profile, or every read would be another one.
TEST_F(SettingsStoreTest, WithoutAnyProfileTheActiveOneIsOneFallbackHeldInMemory) {
    const auto store = open();
    concurrency::ManualExecutor executor;
    app::ProfileEditor editor(store, {});
    ASSERT_TRUE(editor.edit(false, "テスト", [](StoredState& s) {
        s.profiles.clear();
        return true;
    }));
    const Profile a = store->activeProfile();
    const Profile b = store->activeProfile();
    EXPECT_EQ(a.name, "ふだん");
    EXPECT_EQ(a.newItemSection, Section::hidden);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(editor.choices().empty());
    // The engine's change of it is made in memory; there is nowhere to save it.
    EXPECT_TRUE(store->edit(core::ProfileEdit::assigning(
        a.id(), {{core::AppKey("com.example.a"), Section::shown}}, core::EditOrigin::engine)));
    EXPECT_EQ(store->activeProfile().section(core::AppKey("com.example.a")), Section::shown);
    EXPECT_TRUE(store->state().profiles.empty());
    executor.runUntilIdle();
}

TEST_F(SettingsStoreTest, ANewerOrDamagedFileIsNamedWithItsPlaceForThePagesThatShowItsContent) {
    const std::string place = "保存のファイルの場所：" + file.string();
    const std::string notSaved =
        "ここで足したり変えたりしたルールは保存しません（ファイルはそのまま残しています）。";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> rules;
    };
    const Case cases[] = {
        {"newer", R"({"version": 99, "profiles": [], "rules": []})",
         "新しいバージョンのアプリが書いた保存なので、そこにあるルールは読めず、ここには出ていません。" +
             notSaved + "\n" + place},
        {"damaged", "garbage",
         "保存のファイルが読めないので、そこにあるルールはここには出ていません。" + notSaved + "\n" + place},
        {"readable", R"({"version": 1, "profiles": [], "rules": []})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        const auto store = open();
        EXPECT_EQ(app::rulesDocumentWarning(store->notice()), c.rules);
        EXPECT_EQ(app::documentPlaceLine(store->notice()), c.rules ? std::optional(place) : std::nullopt);
    }
}

// A file of no bytes holds nothing to lose: the program starts afresh as with
// no file, says so, and its first save fills the file.
TEST_F(SettingsStoreTest, AnEmptyFileIsTakenAsNoFileAndTheFirstSaveFillsIt) {
    writeFile("");
    const auto store = open();
    ASSERT_EQ(store->state().profiles.size(), 1u);
    EXPECT_EQ(store->state().profiles[0].name, "ふだん");
    EXPECT_EQ(store->state().profiles[0].newItemSection, Section::hidden);
    EXPECT_EQ(store->saveBlock(), std::nullopt);
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
    EXPECT_EQ(app::rulesDocumentWarning(store->notice()), std::nullopt);
    EXPECT_EQ(lines(), std::vector<std::string>{"default: 保存のファイル（" + file.string() +
                                                "）は空でした。初めの中身で動き、次の保存で書き込みます"});
    EXPECT_EQ(fileBytes(), "") << "loading never writes";

    Profile changed = store->activeProfile();
    changed.assign(core::AppKey("com.example.chat"), Section::shown);
    EXPECT_TRUE(store->updateActive(changed, core::EditOrigin::person));
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"})
        << "nothing of the empty file was kept";
}

namespace {

// How another program (a sync tool, an editor) puts its own version in place.
struct OtherProgram {
    const char* name;
    bool fileBefore;
    std::function<void(const std::filesystem::path&, const std::string&)> write;
};

void replaceWhole(const std::filesystem::path& file, const std::string& bytes) {
    const auto beside = file.parent_path() / ".sync-tool-part";
    std::ofstream(beside, std::ios::binary) << bytes;
    std::filesystem::rename(beside, file);
}

void rewriteInPlace(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A fixed moment, and the name of what is kept at it.
const std::chrono::system_clock::time_point keptAt = std::chrono::system_clock::from_time_t(1748770205);

std::string keptName() {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(keptAt);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return "state.json." + core::Store::keptSuffix(local);
}

} // namespace

TEST_F(SettingsStoreTest, AVersionWrittenElsewhereIsKeptBesideTheDocumentBeforeItIsReplaced) {
    const std::string theirs = R"({"profiles": [], "rules": [], "version": 1, "writtenBy": "elsewhere"})";
    const std::vector<OtherProgram> others{
        {"replaced whole, as a sync tool does", true, replaceWhole},
        {"rewritten in place, as an editor does", true, rewriteInPlace},
        {"made where there was none", false, replaceWhole},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        std::filesystem::remove_all(file.parent_path());
        if (other.fileBefore) {
            ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
        }
        SettingsStore store(core::Store(file), [] { return keptAt; });
        std::filesystem::create_directories(file.parent_path());
        other.write(file, theirs);
        log.clear();

        Profile changed = store.activeProfile();
        changed.assign(core::AppKey("com.example.chat"), Section::shown);
        EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
        EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store.state()));
        const auto kept = file.parent_path() / keptName();
        EXPECT_EQ(pellacor::testing::TempDir::read(kept), theirs) << "their version, byte for byte";
        EXPECT_EQ(lines(), std::vector<std::string>{"default: 保存のファイルがほかで書き換えられていたので、"
                                                    "上書きする前のものを " +
                                                    kept.string() + " に残しました"});

        // What the program wrote itself is no one else's version.
        changed.assign(core::AppKey("com.example.notes"), Section::hidden);
        EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
        EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
                  (std::vector<std::string>{"state.json", keptName()}));
        EXPECT_EQ(lines().size(), 1U);
    }
}

TEST_F(SettingsStoreTest, WhatHoldsNothingOfItsOwnIsNotKept) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> others{
        {"the same bytes again, replaced whole",
         [this](const std::string& bytes) { replaceWhole(file, bytes); }},
        {"the same bytes again, in place", [this](const std::string& bytes) { rewriteInPlace(file, bytes); }},
    };
    for (const auto& [name, write] : others) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(file.parent_path());
        ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
        SettingsStore store(core::Store(file), [] { return keptAt; });
        write(fileBytes());
        log.clear();
        Profile changed = store.activeProfile();
        changed.assign(core::AppKey("com.example.chat"), Section::shown);
        EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
        EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store.state()));
        EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
                  std::vector<std::string>{"state.json"});
        EXPECT_TRUE(lines().empty());
    }
}

// A document emptied behind the program's back may be another program's
// version on its way in (a redirection truncates, then writes): it is kept,
// as any other version, and said.
TEST_F(SettingsStoreTest, AnEmptiedDocumentIsKeptAsAnotherProgramsVersion) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    SettingsStore store(core::Store(file), [] { return keptAt; });
    rewriteInPlace(file, "");
    log.clear();

    Profile changed = store.activeProfile();
    changed.assign(core::AppKey("com.example.chat"), Section::shown);
    EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store.state()));
    const auto kept = file.parent_path() / keptName();
    EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
              (std::vector<std::string>{"state.json", keptName()}));
    EXPECT_EQ(pellacor::testing::TempDir::read(kept), "");
    EXPECT_EQ(lines(), std::vector<std::string>{"default: 保存のファイルがほかで書き換えられていたので、"
                                                "上書きする前のものを " +
                                                kept.string() + " に残しました"});
}

// A version an earlier run's save took out of place and could not keep (it
// was killed first) lies under that save's exchange name; the next save keeps
// it and says from where.
TEST_F(SettingsStoreTest, AVersionAnEarlierSaveLeftOutOfPlaceIsKeptAndSaid) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    const std::string theirs = R"({"profiles": [], "rules": [], "version": 1, "writtenBy": "elsewhere"})";
    // The name records another file than the one under it: what is under it
    // came out of the document's place.
    const auto left = dir.write("Trayvane/.state.json.Ab12Cd.exchange-1", theirs);
    SettingsStore store(core::Store(file), [] { return keptAt; });
    log.clear();

    Profile changed = store.activeProfile();
    changed.assign(core::AppKey("com.example.chat"), Section::shown);
    EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
    const auto kept = file.parent_path() / keptName();
    EXPECT_EQ(pellacor::testing::TempDir::read(kept), theirs);
    EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
              (std::vector<std::string>{"state.json", keptName()}));
    EXPECT_EQ(lines(),
              std::vector<std::string>{
                  "default: 前の保存が途中で終わり、ほかで書き換えられた保存のファイルが " + left.string() +
                  " に置かれたままだったので、" + kept.string() + " に移して残しました"});
}

TEST_F(SettingsStoreTest, VersionsKeptInTheSameSecondEachGetANameOfTheirOwn) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    SettingsStore store(core::Store(file), [] { return keptAt; });
    Profile changed = store.activeProfile();
    for (const char* version : {"first", "second", "third"}) {
        replaceWhole(file,
                     fmt::format(R"({{"version": 1, "profiles": [], "rules": [], "v": "{}"}})", version));
        changed.assign(core::AppKey(fmt::format("com.example.{}", version)), Section::shown);
        EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person));
    }
    const auto folder = file.parent_path();
    EXPECT_EQ(pellacor::testing::TempDir::entries(folder),
              (std::vector<std::string>{"state.json", keptName(), keptName() + "-2", keptName() + "-3"}));
    EXPECT_NE(pellacor::testing::TempDir::read(folder / keptName()).find("first"), std::string::npos);
    EXPECT_NE(pellacor::testing::TempDir::read(folder / (keptName() + "-2")).find("second"),
              std::string::npos);
    EXPECT_NE(pellacor::testing::TempDir::read(folder / (keptName() + "-3")).find("third"),
              std::string::npos);
}

// Only the ten newest versions kept beside the document stay: each save that
// keeps one more removes the oldest and says which.
TEST_F(SettingsStoreTest, KeepingAnEleventhVersionRemovesTheOldestAndSaysSo) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    SettingsStore store(core::Store(file), [] { return keptAt; });
    Profile changed = store.activeProfile();
    for (int version = 1; version <= 11; ++version) {
        replaceWhole(file, fmt::format(R"({{"version": 1, "profiles": [], "rules": [], "v": {}}})", version));
        log.clear();
        changed.assign(core::AppKey(fmt::format("com.example.app{}", version)), Section::shown);
        EXPECT_TRUE(store.updateActive(changed, core::EditOrigin::person)) << version;
    }
    const auto folder = file.parent_path();
    const auto lastKept = folder / (keptName() + "-11");
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "default: 保存のファイルがほかで書き換えられていたので、上書きする前のものを " +
                      lastKept.string() + " に残しました",
                  "default: ほかで書き換えられた保存のファイルは新しい 10 個まで残すので、いちばん古い " +
                      (folder / keptName()).string() + " を消しました"}));
    EXPECT_EQ(pellacor::testing::TempDir::entries(folder).size(), 11U) << "the document and ten kept";
    EXPECT_FALSE(std::filesystem::exists(folder / keptName()));
}

namespace {

// A disk with less room than a kept version must leave.
class FullDisk final : public pellacor::testing::ForwardingFileSystem {
public:
    std::optional<std::uint64_t> freeBytes(const path&) override { return core::Store::keptReserveBytes - 1; }
};

} // namespace

// A version of their own that the disk has no room to keep stays in place;
// the log says why, and the pages that the save failed.
TEST_F(SettingsStoreTest, AVersionWrittenElsewhereWithNoRoomToKeepItIsLeftInPlaceAndTheLogSaysWhy) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    SettingsStore store(core::Store(file, std::make_shared<FullDisk>()), [] { return keptAt; });
    const std::string theirs = R"({"profiles": [], "rules": [], "version": 1, "writtenBy": "elsewhere"})";
    replaceWhole(file, theirs);
    log.clear();

    Profile changed = store.activeProfile();
    changed.assign(core::AppKey("com.example.chat"), Section::shown);
    EXPECT_FALSE(store.updateActive(changed, core::EditOrigin::person));
    EXPECT_EQ(fileBytes(), theirs);
    EXPECT_EQ(app::sectionsSaveWarning(store.notice()), saveFailedText);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "error: 保存のファイル（" + file.string() +
                               "）がほかで書き換えられていましたが、それを残すとディスクの空きが 16 MiB "
                               "を切るので、残さず、上書きもしません",
                           "error: 保存できませんでした（NoRoomError）"}));
    EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
              std::vector<std::string>{"state.json"});
}

// The engine's changes are made on the stored profile they name, whichever
// is active, and told as any other change; one that changes nothing, or
// names a profile the document does not hold, is neither saved nor told. An
// edit answers what it did to the active profile.
TEST_F(SettingsStoreTest, TheEnginesEditsAreMadeOnTheStoredProfileTheyName) {
    const core::AppKey chat("com.example.chat");
    const core::AppKey fresh("com.example.new");
    struct Case {
        const char* name;
        std::function<core::ProfileEdit(const StoredState&)> edit;
        bool changed;
        std::vector<Change> told;
    };
    const Case cases[] = {
        {"newcomers in a profile not in use",
         [&](const StoredState& s) {
             return core::ProfileEdit::adopting(s.profiles[0].id(), {{fresh, Section::shown}},
                                                core::EditOrigin::engine);
         },
         true,
         {Change::document}},
        {"the bar's order for the active profile",
         [&](const StoredState& s) {
             return core::ProfileEdit::ordering(s.profiles[1].id(), {fresh, chat}, core::EditOrigin::engine);
         },
         true,
         {Change::document, Change::activeProfile}},
        {"a newcomer the active profile places already",
         [&](const StoredState& s) {
             return core::ProfileEdit::adopting(s.profiles[1].id(), {{chat, Section::shown}},
                                                core::EditOrigin::engine);
         },
         false,
         {}},
        {"a profile the document does not hold",
         [&](const StoredState&) {
             return core::ProfileEdit::ordering(Uuid::random(), {fresh}, core::EditOrigin::engine);
         },
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredState stored = twoProfiles();
        ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
        const std::string bytes = fileBytes();
        const auto store = open();
        std::vector<Change> told;
        const auto subscription =
            store->observers.observe([&](const SettingsStore::News& news) { append(told, news); });
        const core::ProfileEdit edit = c.edit(stored);
        StoredState expected = stored;
        for (auto& profile : expected.profiles) {
            if (profile.id() == edit.profileID()) {
                edit.applyTo(profile);
            }
        }
        const auto did = store->edit(edit);
        const bool activeChanged =
            std::find(c.told.begin(), c.told.end(), Change::activeProfile) != c.told.end();
        ASSERT_EQ(did.has_value(), activeChanged) << "it answers what it did to the active profile";
        if (did) {
            EXPECT_EQ(did->after, store->activeProfile());
            EXPECT_EQ(did->before, stored.profiles[1]);
            EXPECT_TRUE(did->engineOwn);
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(store->state(), expected);
        if (c.changed) {
            EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(expected));
        } else {
            EXPECT_EQ(fileBytes(), bytes);
        }
    }
}

namespace {

// Counts the document's saves: each writes one temporary beside it first;
// and the tries, each of which makes the document's folder first.
class CountingDisk final : public pellacor::testing::ForwardingFileSystem {
public:
    int saves = 0;
    int tries = 0;
    std::optional<TemporaryFile> createTemporary(const path& folder, std::string_view prefix) override {
        ++saves;
        return ForwardingFileSystem::createTemporary(folder, prefix);
    }
    bool createDirectories(const path& folder) override {
        ++tries;
        return ForwardingFileSystem::createDirectories(folder);
    }
};

// A store that saves on the executor's next turn, over a disk that counts.
struct TurnSavingStoreTest : SettingsStoreTest {
    concurrency::ManualExecutor executor;
    std::shared_ptr<CountingDisk> disk = std::make_shared<CountingDisk>();
    std::vector<Change> told;
    core::Subscription telling;

    std::shared_ptr<SettingsStore> openOnTurns(
        const std::filesystem::path& at, SettingsStore::Clock now = [] { return keptAt; }) {
        auto store = std::make_shared<SettingsStore>(core::Store(at, disk), std::move(now), &executor);
        telling = store->observers.observe([this](const SettingsStore::News& news) { append(told, news); });
        return store;
    }
    std::shared_ptr<SettingsStore> openOnTurns() { return openOnTurns(file); }
};

} // namespace

// Whichever way the changes of one turn came, they reach the disk together
// on the next, and the observers hear of that save once, after the changes.
TEST_F(TurnSavingStoreTest, TheChangesOfOneTurnAreSavedTogetherOnTheNext) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    const std::string bytes = fileBytes();
    const auto store = openOnTurns();

    Profile work = store->activeProfile();
    work.assign(core::AppKey("com.example.notes"), Section::shown);
    EXPECT_TRUE(store->updateActive(work, core::EditOrigin::person));
    StoredState edited = store->state();
    edited.removeRule(edited.rules[0].id());
    EXPECT_TRUE(store->replace(edited, "ルールの削除", core::EditOrigin::person));
    EXPECT_FALSE(store->edit(core::ProfileEdit::ordering(
        edited.profiles[0].id(), {core::AppKey("com.example.a")}, core::EditOrigin::engine)))
        << "a profile not in use";
    EXPECT_EQ(store->state().profiles[0].order, std::vector<core::AppKey>{core::AppKey("com.example.a")});
    EXPECT_TRUE(store->isSaveDue());
    EXPECT_EQ(disk->saves, 0);
    EXPECT_EQ(fileBytes(), bytes) << "nothing is written on the turn of the changes";

    executor.runUntilIdle();
    EXPECT_EQ(disk->saves, 1);
    EXPECT_FALSE(store->isSaveDue());
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    EXPECT_EQ(told, (std::vector<Change>{Change::document, Change::activeProfile, Change::saved}))
        << "once, for the turn";

    // The next turn's change is the next save.
    work.assign(core::AppKey("com.example.notes"), Section::hidden);
    store->updateActive(work, core::EditOrigin::person);
    executor.runUntilIdle();
    EXPECT_EQ(disk->saves, 2);
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
}

// Termination makes the save still due at once; a store let go with one due
// makes it as it goes. Either way the turn that comes later finds nothing to do.
TEST_F(TurnSavingStoreTest, ASaveStillDueIsMadeBySaveNowOrAsTheStoreGoes) {
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "let go" : "saveNow");
        std::filesystem::remove_all(file.parent_path());
        disk->saves = 0;
        auto store = openOnTurns();
        EXPECT_FALSE(store->saveNow()) << "nothing was due";
        Profile changed = store->activeProfile();
        changed.assign(core::AppKey("com.example.chat"), Section::shown);
        store->updateActive(changed, core::EditOrigin::person);
        const StoredState inMemory = store->state();
        if (letGo) {
            store.reset();
        } else {
            EXPECT_TRUE(store->saveNow());
            EXPECT_FALSE(store->isSaveDue());
        }
        EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(inMemory));
        executor.runUntilIdle();
        EXPECT_EQ(disk->saves, 1);
    }
}

// Saving later keeps every guard of saving at once: a document the program
// could not take is never written, however its save comes.
TEST_F(TurnSavingStoreTest, ABlockedDocumentIsNeverWrittenWhicheverWayItsSaveComes) {
    for (const std::string& bytes :
         std::vector<std::string>{R"({"profiles": [], "rules": [], "version": 7})", "{\x01 broken"}) {
        SCOPED_TRACE(bytes);
        writeFile(bytes);
        auto store = openOnTurns();
        Profile changed = store->activeProfile();
        changed.assign(core::AppKey("com.example.chat"), Section::hidden);
        EXPECT_FALSE(store->updateActive(changed, core::EditOrigin::person)) << "never to be saved";
        EXPECT_EQ(store->activeProfile(), changed) << "but in effect";
        EXPECT_FALSE(store->isSaveDue());
        executor.runUntilIdle();
        EXPECT_FALSE(store->saveNow());
        store.reset();
        EXPECT_EQ(fileBytes(), bytes);
        EXPECT_EQ(disk->saves, 0);
        EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
                  std::vector<std::string>{"state.json"});
    }
}

// Another program's version that arrives between a change and the turn
// that saves it is kept beside the document, as one that came earlier.
TEST_F(TurnSavingStoreTest, AVersionWrittenElsewhereBeforeTheSavesTurnIsKept) {
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    const auto store = openOnTurns();
    Profile changed = store->activeProfile();
    changed.assign(core::AppKey("com.example.chat"), Section::shown);
    store->updateActive(changed, core::EditOrigin::person);
    const std::string theirs = R"({"profiles": [], "rules": [], "version": 1, "writtenBy": "elsewhere"})";
    replaceWhole(file, theirs);
    executor.runUntilIdle();
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    EXPECT_EQ(pellacor::testing::TempDir::read(file.parent_path() / keptName()), theirs);
}

// A save that fails on its turn is told, and the warning says so until a
// later one succeeds.
TEST_F(TurnSavingStoreTest, AFailedSaveOnItsTurnIsToldAndWarnedAboutUntilOneSucceeds) {
    const auto blocked = dir.write("blocker", "not a folder");
    const auto store = openOnTurns(blocked / "state.json");
    Profile changed = store->activeProfile();
    changed.newItemSection = Section::alwaysHidden;
    EXPECT_TRUE(store->updateActive(changed, core::EditOrigin::person)) << "its save is due";
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt) << "not tried yet";
    log.clear();
    told.clear();
    executor.runUntilIdle();
    EXPECT_EQ(told, (std::vector<Change>{Change::document, Change::activeProfile, Change::saved}))
        << "the change and its save, told together";
    EXPECT_TRUE(store->lastSaveFailed());
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), saveFailedText);
    EXPECT_EQ(lines(), std::vector<std::string>{"error: 保存できませんでした（FolderCreationError）"});

    std::filesystem::remove(blocked);
    changed.newItemSection = Section::shown;
    store->updateActive(changed, core::EditOrigin::person);
    executor.runUntilIdle();
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
    EXPECT_EQ(core::Store(blocked / "state.json").load(), core::Store::LoadResult::loaded(store->state()));
}

namespace {

// The lines a save that ran out of descriptors leaves, as it fails and as
// a later one succeeds.
std::vector<std::string> shortSaveLines(const std::filesystem::path& file) {
    return {"error: 保存できませんでした（TemporaryFileError）",
            "default: 保存のファイル（" + file.string() +
                "）に一時的な理由で保存できませんでした。ファイルのせいではないので、あとで保存し直します"};
}
std::string savedAgainLine(const std::filesystem::path& file) {
    return "default: 保存のファイル（" + file.string() + "）に保存し直せました";
}

} // namespace

// A save that fails leaves its change due. One stopped by a fault of the
// moment (the process really out of descriptors as its turn comes) is tried
// again by itself a second later, and saves once the fault is over; one
// stopped by what lies where the document goes is not tried again by
// itself, since it would only fail again, but termination still tries. The
// warning stays until a save succeeds.
TEST_F(TurnSavingStoreTest, AFailedSaveStaysDueAndOnlyAPassingFailureIsTriedAgainByItself) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        bool passing;
        // The fault, held while its result lives, over the save's turn.
        std::function<std::shared_ptr<void>(const std::filesystem::path& folder)> fault;
    };
    const Case cases[] = {
        {"descriptors ran out", true,
         [](const std::filesystem::path&) {
             auto exhausted = std::make_shared<pellacor::testing::DescriptorsRunOut>();
             EXPECT_TRUE(exhausted->holds());
             return exhausted;
         }},
        {"a file where its folder goes", false,
         [](const std::filesystem::path& folder) {
             std::filesystem::rename(folder, folder.string() + ".aside");
             std::ofstream(folder) << "not a folder";
             return std::shared_ptr<void>(nullptr, [folder](void*) {
                 std::filesystem::remove(folder);
                 std::filesystem::rename(folder.string() + ".aside", folder);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
        const std::string before = fileBytes();
        disk->tries = 0;
        auto store = openOnTurns();
        Profile changed = store->activeProfile();
        changed.assign(core::AppKey("com.example.chat"), Section::shown);
        ASSERT_TRUE(store->updateActive(changed, core::EditOrigin::person));
        log.clear();
        told.clear();
        {
            const auto held = c.fault(file.parent_path());
            executor.runUntilIdle();
        }
        EXPECT_EQ(disk->tries, 1);
        EXPECT_EQ(fileBytes(), before);
        EXPECT_TRUE(store->isSaveDue()) << "the change still waits for its save";
        EXPECT_EQ(app::sectionsSaveWarning(store->notice()), saveFailedText);
        EXPECT_EQ(told, (std::vector<Change>{Change::document, Change::activeProfile, Change::saved}));
        if (c.passing) {
            EXPECT_EQ(lines(), shortSaveLines(file));
        } else {
            EXPECT_EQ(lines(),
                      std::vector<std::string>{"error: 保存できませんでした（FolderCreationError）"});
        }
        log.clear();
        told.clear();

        executor.advanceBy(SettingsStore::firstRereadDelay - 1ms);
        EXPECT_EQ(disk->tries, 1) << "not tried again before its time";
        executor.advanceBy(2min);
        if (c.passing) {
            EXPECT_EQ(disk->tries, 2) << "tried again a second after it failed, and made";
            EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
            EXPECT_FALSE(store->isSaveDue());
            EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
            EXPECT_EQ(told, std::vector<Change>{Change::saved});
            EXPECT_EQ(lines(), std::vector<std::string>{savedAgainLine(file)});
            EXPECT_FALSE(store->saveNow()) << "nothing left for termination";
        } else {
            EXPECT_EQ(disk->tries, 1) << "not tried again by itself";
            EXPECT_EQ(fileBytes(), before);
            EXPECT_EQ(app::sectionsSaveWarning(store->notice()), saveFailedText);
            EXPECT_TRUE(store->saveNow()) << "termination tries, and the fault is gone";
            EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
            EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
        }
    }
}

// The last change before quitting, whose save ran out of descriptors, is on
// disk once the program has quit: termination's save (or the store as it
// goes) makes it, before any later turn came.
TEST_F(TurnSavingStoreTest, AChangeWhoseSaveRanOutOfDescriptorsIsOnDiskAfterQuitting) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "let go" : "saveNow");
        std::filesystem::remove_all(file.parent_path());
        ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
        auto store = openOnTurns();
        Profile changed = store->activeProfile();
        changed.assign(core::AppKey("com.example.chat"), Section::shown);
        store->updateActive(changed, core::EditOrigin::person);
        {
            const pellacor::testing::DescriptorsRunOut exhausted;
            ASSERT_TRUE(exhausted.holds());
            executor.runUntilIdle();
        }
        ASSERT_TRUE(store->lastSaveFailed());
        const StoredState inMemory = store->state();
        if (letGo) {
            store.reset();
        } else {
            EXPECT_TRUE(store->saveNow());
            EXPECT_FALSE(store->lastSaveFailed());
        }
        EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(inMemory));
    }
}

// While descriptors stay short the save is tried again less and less often,
// as a read is, and said once; the first try after they are back makes it.
TEST_F(TurnSavingStoreTest, WhileDescriptorsStayShortTheSaveIsTriedLessOftenAndSaidOnce) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    using namespace std::chrono_literals;
    ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
    const auto store = openOnTurns();
    Profile changed = store->activeProfile();
    changed.assign(core::AppKey("com.example.chat"), Section::shown);
    store->updateActive(changed, core::EditOrigin::person);
    log.clear();
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        // The turn, then tries at 1, 3, 7 and 15 s.
        executor.runUntilIdle();
        executor.advanceBy(15s);
        EXPECT_EQ(disk->saves, 5);
        executor.advanceBy(15s);
        EXPECT_EQ(disk->saves, 5) << "the next try comes 16 s after the last";
    }
    EXPECT_EQ(lines(), shortSaveLines(file));
    EXPECT_TRUE(store->isSaveDue());
    executor.advanceBy(1s);
    EXPECT_EQ(disk->saves, 6);
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    std::vector<std::string> ended = shortSaveLines(file);
    ended.push_back(savedAgainLine(file));
    EXPECT_EQ(lines(), ended);
    executor.advanceBy(std::chrono::hours(1));
    EXPECT_EQ(disk->saves, 6) << "nothing more to save";
}

// Descriptors that ran out at start say nothing about the document: the
// store runs on the show-everything content meanwhile, saving nothing, and
// takes the document on the turn that reads it, telling all that shows it;
// from then on it saves as ever.
TEST_F(TurnSavingStoreTest, ADocumentNotReadForWantOfDescriptorsIsTakenOnALaterTurn) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    using namespace std::chrono_literals;
    const StoredState stored = twoProfiles();
    ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
    const std::string bytes = fileBytes();
    std::shared_ptr<SettingsStore> store;
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        store = openOnTurns();
    }
    expectShowEverything(store->state());
    EXPECT_EQ(store->saveBlock(), SettingsStore::SaveBlock::notYetRead());
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), notYetReadText);
    EXPECT_EQ(app::documentMenuNotice(store->notice()), notYetReadNotice);
    const std::string reason = std::strerror(EMFILE);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "error: 保存のファイル（" + file.string() + "）を一時的な理由で読めません（" + reason +
                  "）。ファイルのせいではないので、全部見せる中身で動き、あとで読み直します（読めるま"
                  "で保存しません）"}))
        << "one line for the attempts at once";
    Profile placeholder = store->activeProfile();
    EXPECT_TRUE(store->edit(core::ProfileEdit::adopting(
        placeholder.id(), {{core::AppKey("com.example.seen"), Section::shown}}, core::EditOrigin::engine)))
        << "the engine adopts what it sees into the content it runs on";
    executor.runUntilIdle();
    EXPECT_EQ(fileBytes(), bytes) << "never saved over";
    log.clear();
    told.clear();

    executor.advanceBy(SettingsStore::firstRereadDelay - 1ms);
    EXPECT_EQ(store->saveBlock(), SettingsStore::SaveBlock::notYetRead()) << "not read before its time";
    executor.advanceBy(1ms);
    EXPECT_EQ(store->state(), stored);
    EXPECT_EQ(store->saveBlock(), std::nullopt);
    EXPECT_EQ(app::sectionsSaveWarning(store->notice()), std::nullopt);
    EXPECT_EQ(app::documentMenuNotice(store->notice()), std::nullopt);
    EXPECT_EQ(app::documentPlaceLine(store->notice()), std::nullopt);
    EXPECT_EQ(app::rulesDocumentWarning(store->notice()), std::nullopt);
    EXPECT_EQ(told, (std::vector<Change>{Change::document, Change::activeProfile, Change::read}));
    EXPECT_EQ(lines(), std::vector<std::string>{"default: 保存のファイル（" + file.string() +
                                                "）を読み直せたので、読めたとおりに動きます"});
    EXPECT_EQ(fileBytes(), bytes) << "reading writes nothing";
    EXPECT_EQ(disk->saves, 0);

    Profile work = store->activeProfile();
    work.assign(core::AppKey("com.example.notes"), Section::shown);
    EXPECT_TRUE(store->updateActive(work, core::EditOrigin::person));
    executor.runUntilIdle();
    EXPECT_EQ(core::Store(file).load(), core::Store::LoadResult::loaded(store->state()));
    EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"})
        << "the version it read is its own: nothing to keep";
}

// While descriptors stay short the store reads again and again: the person
// is told once, as the reading again begins, and once as it ends, not at
// every attempt.
TEST_F(TurnSavingStoreTest, ReadingAgainSaysOneLineAsItBeginsAndOneAsItEnds) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    using namespace std::chrono_literals;
    const StoredState stored = twoProfiles();
    ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
    std::shared_ptr<SettingsStore> store;
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        store = openOnTurns();
        // Read again at 1, 3, 7 and 15 s.
        executor.advanceBy(15s);
        ASSERT_EQ(store->saveBlock(), SettingsStore::SaveBlock::notYetRead());
    }
    const std::vector<std::string> begun{
        "error: 保存のファイル（" + file.string() + "）を一時的な理由で読めません（" + std::strerror(EMFILE) +
        "）。ファイルのせいではないので、全部見せる中身で動き、あとで読み直します（読めるまで保存しません）"};
    EXPECT_EQ(lines(), begun);
    executor.advanceBy(SettingsStore::longestRereadDelay);
    EXPECT_EQ(store->state(), stored);
    std::vector<std::string> ended = begun;
    ended.push_back("default: 保存のファイル（" + file.string() +
                    "）を読み直せたので、読めたとおりに動きます");
    EXPECT_EQ(lines(), ended);
}

namespace {

// A disk on which the document's reads fail for want of descriptors, as many
// times as it is told, and which notes when each read came.
class ShortOfDescriptors final : public pellacor::testing::ForwardingFileSystem {
public:
    explicit ShortOfDescriptors(const concurrency::ManualExecutor& executor) : executor_(executor) {}

    int failing = 0;
    std::vector<concurrency::Duration> reads;

    Contents readFile(const path& file) override {
        reads.push_back(executor_.now().time_since_epoch());
        if (failing > 0) {
            --failing;
            return {std::nullopt, std::strerror(EMFILE), true};
        }
        return ForwardingFileSystem::readFile(file);
    }

private:
    const concurrency::ManualExecutor& executor_;
};

// A store over that disk, saving on the executor's next turn.
struct RereadingStoreTest : SettingsStoreTest {
    concurrency::ManualExecutor executor;
    std::shared_ptr<ShortOfDescriptors> disk = std::make_shared<ShortOfDescriptors>(executor);

    std::shared_ptr<SettingsStore> openFailing(int failing) {
        disk->failing = failing;
        return std::make_shared<SettingsStore>(
            core::Store(file, disk), [] { return keptAt; }, &executor);
    }
};

} // namespace

// A read that fails once for a passing reason is tried again at once, and
// what that read finds is taken; the log says why it took two.
TEST_F(RereadingStoreTest, AReadThatFailsForAPassingReasonIsTriedAgainAtOnce) {
    const StoredState stored = twoProfiles();
    ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
    const auto store = openFailing(1);
    EXPECT_EQ(store->state(), stored);
    EXPECT_EQ(store->saveBlock(), std::nullopt);
    EXPECT_EQ(lines(), std::vector<std::string>{"default: 保存のファイル（" + file.string() +
                                                "）は一時的な理由で読めませんでした（" +
                                                std::strerror(EMFILE) + "）が、読み直して読めました"});
    executor.advanceBy(std::chrono::hours(1));
    EXPECT_EQ(disk->reads.size(), 2U) << "nothing more to read";
}

// While the document stays unread, it is read again less and less often, up
// to once a minute, for as long as the store lives.
TEST_F(RereadingStoreTest, AnUnreadDocumentIsReadAgainLessOftenUntilItReads) {
    using namespace std::chrono_literals;
    const StoredState stored = twoProfiles();
    ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
    auto store = openFailing(SettingsStore::immediateReads + 7);
    executor.advanceBy(10min);
    const std::vector<concurrency::Duration> expected{0s, 0s, 0s, 1s, 3s, 7s, 15s, 31s, 63s, 123s, 183s};
    EXPECT_EQ(disk->reads, expected);
    EXPECT_EQ(store->state(), stored) << "the read at 183 s succeeded";
    EXPECT_EQ(store->saveBlock(), std::nullopt);

    // A store let go reads no more.
    disk->reads.clear();
    store = openFailing(1000);
    store.reset();
    executor.advanceBy(10min);
    EXPECT_EQ(disk->reads.size(), static_cast<std::size_t>(SettingsStore::immediateReads));
}

// What the later read finds is taken as a read at start would take it.
TEST_F(RereadingStoreTest, WhatTheLaterReadFindsIsTakenAsAtStart) {
    const std::string place = file.string();
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nothing: the file is gone
        std::optional<SettingsStore::SaveBlock> block;
        bool showsEverything;
        std::string line;
    };
    const Case cases[] = {
        {"damaged", R"({"profiles": 5, "version": 1, "rules": []})", SettingsStore::SaveBlock::unreadable(),
         true,
         "error: 保存のファイル（" + place +
             "）が読めません（形が合わない（DecodeError））。全部見せる中身で動きます（保存は上書きしません"
             "）"},
        {"newer", R"({"profiles": [], "rules": [], "version": 4})", SettingsStore::SaveBlock::newerVersion(4),
         true,
         "error: 保存のファイル（" + place +
             "）は新しいバージョン（4）の形です。全部見せる中身で動きます（上書きしません）"},
        {"gone", std::nullopt, std::nullopt, false, "info: 保存がまだありません。初めの中身で動きます"},
        {"empty", "", std::nullopt, false,
         "default: 保存のファイル（" + place + "）は空でした。初めの中身で動き、次の保存で書き込みます"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(core::Store(file).save(twoProfiles()), core::Store::SaveResult::saved());
        const auto store = openFailing(SettingsStore::immediateReads);
        if (c.bytes) {
            writeFile(*c.bytes);
        } else {
            std::filesystem::remove(file);
        }
        log.clear();
        executor.advanceBy(SettingsStore::firstRereadDelay);
        EXPECT_EQ(store->saveBlock(), c.block);
        if (c.showsEverything) {
            expectShowEverything(store->state());
        } else {
            ASSERT_EQ(store->state().profiles.size(), 1U);
            EXPECT_EQ(store->state().profiles[0].newItemSection, Section::hidden) << "the initial content";
        }
        EXPECT_EQ(lines(), (std::vector<std::string>{"default: 保存のファイル（" + place +
                                                         "）を読み直せたので、読めたとおりに動きます",
                                                     c.line}));
        EXPECT_EQ(c.bytes ? std::optional(fileBytes()) : std::nullopt, c.bytes) << "as it was";
    }
}

// A change the person makes to the content run on while the document is not
// read stays: the document is read no more in this run, so nothing takes the
// change away, and nothing is saved over it. What the program changes on its
// own (the engine taking in what it saw, the bar's order among it) is no such
// change: it makes it again once the document is read. Who made a change
// decides, whatever the change is.
TEST_F(RereadingStoreTest, AChangeMadeBeforeTheDocumentIsReadStaysAndTheDocumentIsLeftAlone) {
    using namespace std::chrono_literals;
    using core::EditOrigin;
    const core::AppKey chat("com.example.chat");
    struct Case {
        const char* name;
        std::function<void(SettingsStore&, EditOrigin)> change;
    };
    const Case cases[] = {
        {"a section changed on the sections page",
         [&](SettingsStore& store, EditOrigin origin) {
             Profile changed = store.activeProfile();
             changed.assign(chat, Section::hidden);
             store.updateActive(changed, origin);
         }},
        {"a profile added",
         [](SettingsStore& store, EditOrigin origin) {
             StoredState edited = store.state();
             ASSERT_TRUE(edited.addProfile("書きもの").has_value());
             store.replace(edited, "追加", origin);
         }},
        {"a Command-drag",
         [&](SettingsStore& store, EditOrigin origin) {
             store.edit(
                 core::ProfileEdit::assigning(store.activeProfile().id(), {{chat, Section::hidden}}, origin));
         }},
        {"the bar's order taken",
         [&](SettingsStore& store, EditOrigin origin) {
             store.edit(core::ProfileEdit::ordering(store.activeProfile().id(), {chat}, origin));
         }},
        {"an application adopted",
         [&](SettingsStore& store, EditOrigin origin) {
             store.edit(
                 core::ProfileEdit::adopting(store.activeProfile().id(), {{chat, Section::shown}}, origin));
         }},
    };
    for (const auto& c : cases) {
        for (const EditOrigin origin : {EditOrigin::person, EditOrigin::engine}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(origin == EditOrigin::person ? "by the person" : "by the program");
            const bool stays = origin == EditOrigin::person;
            const StoredState stored = twoProfiles();
            ASSERT_EQ(core::Store(file).save(stored), core::Store::SaveResult::saved());
            const std::string bytes = fileBytes();
            disk->reads.clear();
            const auto store = openFailing(SettingsStore::immediateReads);
            log.clear();
            c.change(*store, origin);
            const StoredState changed = store->state();
            executor.advanceBy(10min);
            if (!stays) {
                EXPECT_EQ(store->state(), stored);
                EXPECT_EQ(store->saveBlock(), std::nullopt);
                continue;
            }
            EXPECT_EQ(store->state(), changed);
            EXPECT_EQ(store->saveBlock(), SettingsStore::SaveBlock::notYetRead());
            EXPECT_EQ(app::sectionsSaveWarning(store->notice()), notYetReadText);
            EXPECT_EQ(disk->reads.size(), static_cast<std::size_t>(SettingsStore::immediateReads));
            ASSERT_FALSE(lines().empty());
            EXPECT_EQ(lines().front(), "default: 保存のファイル（" + file.string() +
                                           "）を読めないうちに設定が変わったので、その変更を残すため、"
                                           "この実行では読み直しません（保存もしません）")
                << "said as the change comes";
            EXPECT_EQ(fileBytes(), bytes);
            EXPECT_EQ(pellacor::testing::TempDir::entries(file.parent_path()),
                      std::vector<std::string>{"state.json"});
        }
    }
}

} // namespace PELLACOR_TEST_FILE
