#include "MenuBarCore/Storage/Store.h"

#include "MenuBarCore/Support/JsonCoding.h"
#include "Support/FileFaults.h"
#include "Support/ForkedChild.h"
#include "Support/ForwardingFileSystem.h"
#include "Support/ModelPrinters.h"
#include "Support/OddFiles.h"
#include "Support/StoragePrinters.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::core;
using pellacor::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string P1 = "11111111-1111-1111-1111-111111111111";
const std::string P2 = "22222222-2222-2222-2222-222222222222";
const std::string R1 = "33333333-3333-3333-3333-333333333333";

// A version-1 document with every member, written by hand in another member
// order and spacing than the store writes.
const std::string goodDocument = R"({
  "rules": [{"profileID": ")" + P2 +
                                 R"(", "condition": "frontmost", "appBundleID": "com.example.editor",
             "id": ")" + R1 + R"("}],
  "version": 1,
  "activeProfileID": ")" + P2 + R"(",
  "ruleTracker": {"activeRuleID": ")" +
                                 R1 + R"(", "baseProfileID": ")" + P1 + R"(", "overridden": false},
  "profiles": [
    {"id": ")" + P1 + R"(", "name": "ふだん", "sections": {}, "order": [], "newItemSection": "hidden"},
    {"id": ")" + P2 + R"(", "name": "仕事", "newItemSection": "alwaysHidden",
     "sections": {"com.example.chat": "hidden", "com.example.clock": "shown"},
     "order": ["com.example.clock", "com.example.chat"]}
  ],
  "somethingNewer": true
})";

StoredState goodState() {
    Profile first(*Uuid::parse(P1), "ふだん", {}, {}, Section::hidden);
    Profile work(
        *Uuid::parse(P2), "仕事",
        {{AppKey("com.example.chat"), Section::hidden}, {AppKey("com.example.clock"), Section::shown}},
        {AppKey("com.example.clock"), AppKey("com.example.chat")}, Section::alwaysHidden);
    AppRule rule(*Uuid::parse(R1), "com.example.editor", AppRule::Condition::frontmost, *Uuid::parse(P2));
    return StoredState{
        1, {first, work}, {rule}, *Uuid::parse(P2), RuleTracker(*Uuid::parse(R1), *Uuid::parse(P1), false)};
}

// A one-profile document whose members can be swapped in by text.
std::string document(const std::string& version, const std::string& extra = "",
                     const std::string& newItemSection = "hidden") {
    return R"({"version": )" + version + R"(, "rules": [], "profiles": [{"id": ")" + P1 +
           R"(", "name": "n", "sections": {}, "order": [], "newItemSection": ")" + newItemSection + "\"}]" +
           extra + "}";
}

StoredState oneProfile(std::optional<Uuid> active = std::nullopt,
                       std::optional<RuleTracker> tracker = std::nullopt) {
    return StoredState{1, {Profile(*Uuid::parse(P1), "n", {}, {}, Section::hidden)}, {}, active, tracker};
}

const std::string noVersion = "version が無い・JSON ではない";
const std::string badShape = "形が合わない（DecodeError）";

} // namespace

TEST(StoreTest, LoadReportsEveryOutcome) {
    using LR = Store::LoadResult;
    struct Case {
        const char* name;
        std::string contents;
        LR expected;
    };
    const std::vector<Case> cases{
        {"a good document", goodDocument, LR::loaded(goodState())},
        {"empty file", "", LR::unreadable(noVersion)},
        {"not JSON", "version: 1", LR::unreadable(noVersion)},
        {"JSON with trailing text", document("1") + " x", LR::unreadable(noVersion)},
        {"JSON, a NUL and trailing text", document("1") + std::string("\0garbage{", 9),
         LR::unreadable(noVersion)},
        {"JSON and a NUL", document("1") + std::string(1, '\0'), LR::unreadable(noVersion)},
        {"a JSON array", "[1]", LR::unreadable(noVersion)},
        {"no version", R"({"profiles": [], "rules": []})", LR::unreadable(noVersion)},
        {"version as text", R"({"version": "1"})", LR::unreadable(noVersion)},
        {"version 1.0", document("1.0"), LR::unreadable(noVersion)},
        {"version 1e0", document("1e0"), LR::unreadable(noVersion)},
        {"version null", document("null"), LR::unreadable(noVersion)},
        {"version beyond 63 bits", R"({"version": 9223372036854775808})", LR::unreadable(noVersion)},
        {"version beyond 64 bits", R"({"version": 18446744073709551616})", LR::unreadable(noVersion)},
        {"version 2 alone", R"({"version": 2})", LR::newerVersion(2)},
        {"version 7 with a wrong shape", R"({"version": 7, "profiles": 5})", LR::newerVersion(7)},
        {"largest version", R"({"version": 9223372036854775807})", LR::newerVersion(INT64_MAX)},
        {"version 0", R"({"version": 0})", LR::unreadable("version 0 から移せない")},
        {"version -1", document("-1"), LR::unreadable("version -1 から移せない")},
        {"version 1 alone", R"({"version": 1})", LR::unreadable(badShape)},
        {"capitalised section", document("1", "", "Hidden"), LR::unreadable(badShape)},
        {"profiles not an array", R"({"version": 1, "profiles": {}, "rules": []})", LR::unreadable(badShape)},
        {"active id not a UUID", document("1", R"(, "activeProfileID": "P1")"), LR::unreadable(badShape)},
        {"active id a number", document("1", R"(, "activeProfileID": 1)"), LR::unreadable(badShape)},
        {"a broken rule", R"({"version": 1, "profiles": [], "rules": [{"id": ")" + R1 + R"("}]})",
         LR::unreadable(badShape)},
        {"no activeProfileID", document("1"), LR::loaded(oneProfile())},
        {"activeProfileID null", document("1", R"(, "activeProfileID": null)"), LR::loaded(oneProfile())},
        {"ruleTracker null", document("1", R"(, "ruleTracker": null)"), LR::loaded(oneProfile())},
        // A damaged tracker costs the rules' memory, not the document: it reads
        // as a fresh tracker, present.
        {"ruleTracker a number", document("1", R"(, "ruleTracker": 5)"),
         LR::loaded(oneProfile(std::nullopt, RuleTracker()))},
        {"ruleTracker with wrong members", document("1", R"(, "ruleTracker": {"overridden": "x"})"),
         LR::loaded(oneProfile(std::nullopt, RuleTracker()))},
        {"no profiles", R"({"version": 1, "profiles": [], "rules": []})", LR::loaded(StoredState{1, {}, {}})},
        // A repeated member name: the last occurrence counts, in both passes.
        {"repeated version, last is 1", document("2", R"(, "version": 1)"), LR::loaded(oneProfile())},
        {"repeated version, last is 3", document("1", R"(, "version": 3)"), LR::newerVersion(3)},
        {"repeated active id",
         document("1", R"(, "activeProfileID": "bad", "activeProfileID": ")" + P1 + "\""),
         LR::loaded(oneProfile(*Uuid::parse(P1)))},
        // Values other readers take but no double or UTF-16 text holds: where
        // the program ignores them they decide nothing; where it reads them
        // they are as wrong as any value of another type.
        {"a foreign number beyond any double", document("1", R"(, "x-big": 1e400)"),
         LR::loaded(oneProfile())},
        {"foreign values deep inside",
         document("1", R"(, "x": {"a": [-1e999, "\udc00", {"b": "x\ud800y"}]})"), LR::loaded(oneProfile())},
        {"a foreign member of a profile",
         R"({"version": 1, "rules": [], "profiles": [{"id": ")" + P1 +
             R"(", "x-big": 123456789e400, "name": "n", "sections": {}, "order": [], "newItemSection": "hidden"}]})",
         LR::loaded(oneProfile())},
        {"a tracker member beyond any double", document("1", R"(, "ruleTracker": {"overridden": 1e400})"),
         LR::loaded(oneProfile(std::nullopt, RuleTracker()))},
        {"a version beyond any double", R"({"version": 1e400})", LR::unreadable(noVersion)},
        {"an active id beyond any double", document("1", R"(, "activeProfileID": 1e400)"),
         LR::unreadable(badShape)},
        {"an active id with half a pair", document("1", R"(, "activeProfileID": "\ud800")"),
         LR::unreadable(badShape)},
        {"a section beyond any double",
         R"({"version": 1, "rules": [], "profiles": [{"id": ")" + P1 +
             R"(", "name": "n", "sections": {"com.example.a": 1e400}, "order": [], "newItemSection": "hidden"}]})",
         LR::unreadable(badShape)},
        {"an application key with half a pair",
         R"({"version": 1, "rules": [], "profiles": [{"id": ")" + P1 +
             R"(", "name": "n", "sections": {"com.example.\ud800": "shown"}, "order": [], "newItemSection": "hidden"}]})",
         LR::unreadable(noVersion)},
        {"a malformed number beside a large one", document("1", R"(, "x": 01e400)"),
         LR::unreadable(noVersion)},
        {"a large number in a broken text", document("1", R"(, "x": 1e400)") + "}",
         LR::unreadable(noVersion)},
        {"half a pair in a string with a control character", document("1", ", \"x\": \"\\ud800\x01\""),
         LR::unreadable(noVersion)},
    };
    for (const auto& c : cases) {
        TempDir temp;
        auto file = temp.write("Trayvane/state.json", c.contents);
        EXPECT_EQ(Store(file).load(), c.expected) << c.name;
        EXPECT_EQ(TempDir::read(file), c.contents) << c.name << ": load must not touch the file";
        EXPECT_EQ(TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"}) << c.name;
    }
}

TEST(StoreTest, LoadedDocumentsKeepTheirMeaning) {
    TempDir temp;
    auto file = temp.write("state.json", document("1"));
    auto result = Store(file).load();
    ASSERT_EQ(result.kind(), Store::LoadResult::Kind::loaded);
    EXPECT_EQ(result.state()->activeProfile()->id(), *Uuid::parse(P1)) << "the first profile is active";

    file = temp.write("empty.json", R"({"version": 1, "profiles": [], "rules": []})");
    result = Store(file).load();
    ASSERT_EQ(result.kind(), Store::LoadResult::Kind::loaded);
    EXPECT_FALSE(result.state()->activeProfile().has_value());
}

TEST(StoreTest, LoadWithoutAFileIsMissing) {
    TempDir temp;
    EXPECT_EQ(Store(temp / "Trayvane/state.json").load(), Store::LoadResult::missing());
    EXPECT_FALSE(fs::exists(temp / "Trayvane")) << "load creates nothing";
    // A path that runs through a regular file has no file either.
    auto blocker = temp.write("plain", "x");
    EXPECT_EQ(Store(blocker / "state.json").load(), Store::LoadResult::missing());
}

TEST(StoreTest, LoadOfSomethingThatCannotBeReadSaysWhy) {
    TempDir temp;
    fs::create_directories(temp / "state.json");
    EXPECT_EQ(Store(temp / "state.json").load(), Store::LoadResult::unreadable("読めない（ReadError）"));
}

// Descriptors that ran out (connections holding them all, say) say nothing
// about the file: the load is no verdict on it, and names the reason; the
// same file reads once they are back.
TEST(StoreTest, ALoadThatFailsForWantOfDescriptorsIsNoVerdictOnTheFile) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    TempDir temp;
    const auto file = temp.write("Trayvane/state.json", document("1"));
    const Store store(file);
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        const auto reading = store.read();
        EXPECT_EQ(reading.result, Store::LoadResult::unavailable(std::strerror(EMFILE)));
        EXPECT_EQ(reading.seen.bytes, std::nullopt);
        EXPECT_NE(reading.seen.stamp, std::nullopt) << "looking at a file takes no descriptor";
    }
    EXPECT_EQ(store.load(), Store::LoadResult::loaded(oneProfile()));
    EXPECT_EQ(TempDir::read(file), document("1"));
}

// A save stopped by a fault of the moment (the process out of descriptors)
// says so, for its caller to try again; one stopped by what lies where the
// document goes, or by a limit that stays, does not. Each fault is the
// system's own, below the store. Either way the document stays as it was.
TEST(StoreTest, ASaveStoppedForAPassingReasonSaysSoAndNoOtherDoes) {
    struct Case {
        const char* name;
        // Makes the fault; what it returns holds it while it lives.
        std::function<std::shared_ptr<void>(const fs::path& folder)> fault;
        Store::SaveResult expected;
    };
    const std::vector<Case> cases{
        {"descriptors ran out",
         [](const fs::path&) {
             auto exhausted = std::make_shared<pellacor::testing::DescriptorsRunOut>();
             EXPECT_TRUE(exhausted->holds());
             return exhausted;
         },
         Store::SaveResult::failed("TemporaryFileError", true)},
        {"no file grows",
         [](const fs::path&) {
             auto full = std::make_shared<pellacor::testing::FileWritesFail>();
             EXPECT_TRUE(full->holds());
             return full;
         },
         Store::SaveResult::failed("WriteError")},
        {"a file where its folder goes",
         [](const fs::path& folder) {
             fs::remove_all(folder);
             std::ofstream(folder) << "not a folder";
             return std::shared_ptr<void>();
         },
         Store::SaveResult::failed("FolderCreationError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef __SANITIZE_ADDRESS__
        // UBSan checks a virtual call's object through a pipe of its own: with
        // no descriptor left it judges the log's sink invalid.
        if (std::string_view(c.name) == "descriptors ran out") {
            continue;
        }
#endif
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const Store store(file);
        std::optional<Store::Saving> saving;
        {
            const auto held = c.fault(file.parent_path());
            saving = store.save(goodState(), {}, std::chrono::system_clock::now());
        }
        EXPECT_EQ(saving->result, c.expected);
        std::error_code error;
        EXPECT_FALSE(fs::exists(file, error)) << "nothing written";
    }
    EXPECT_TRUE(Store::isPassingError(ENOSPC)) << "a full disk may well have room later";
    EXPECT_FALSE(Store::isPassingError(EACCES));
}

TEST(StoreTest, SaveThenLoadGivesTheSameDocument) {
    TempDir temp;
    Store store(temp / "deep/er/Trayvane/state.json");
    const std::vector<StoredState> states{goodState(), StoredState::initial(), StoredState{1, {}, {}},
                                          oneProfile(std::nullopt, RuleTracker())};
    for (const auto& state : states) {
        ASSERT_EQ(store.save(state), Store::SaveResult::saved());
        EXPECT_EQ(store.load(), Store::LoadResult::loaded(state));
        EXPECT_EQ(TempDir::entries(temp / "deep/er/Trayvane"), std::vector<std::string>{"state.json"});
    }
}

TEST(StoreTest, SaveWritesSortedPrettyJsonTheSameWayEveryTime) {
    TempDir temp;
    Store store(temp / "state.json");
    ASSERT_EQ(store.save(goodState()), Store::SaveResult::saved());
    auto first = TempDir::read(store.fileURL());
    ASSERT_EQ(store.save(goodState()), Store::SaveResult::saved());
    EXPECT_EQ(TempDir::read(store.fileURL()), first);

    EXPECT_EQ(first, R"({
  "activeProfileID": "22222222-2222-2222-2222-222222222222",
  "profiles": [
    {
      "id": "11111111-1111-1111-1111-111111111111",
      "name": "ふだん",
      "newItemSection": "hidden",
      "order": [],
      "sections": {}
    },
    {
      "id": "22222222-2222-2222-2222-222222222222",
      "name": "仕事",
      "newItemSection": "alwaysHidden",
      "order": [
        "com.example.clock",
        "com.example.chat"
      ],
      "sections": {
        "com.example.chat": "hidden",
        "com.example.clock": "shown"
      }
    }
  ],
  "ruleTracker": {
    "activeRuleID": "33333333-3333-3333-3333-333333333333",
    "baseProfileID": "11111111-1111-1111-1111-111111111111",
    "overridden": false
  },
  "rules": [
    {
      "appBundleID": "com.example.editor",
      "condition": "frontmost",
      "id": "33333333-3333-3333-3333-333333333333",
      "profileID": "22222222-2222-2222-2222-222222222222"
    }
  ],
  "version": 1
})");
}

TEST(StoreTest, TheInitialDocumentHasNoTracker) {
    TempDir temp;
    Store store(temp / "state.json");
    auto state = StoredState::initial();
    ASSERT_EQ(store.save(state), Store::SaveResult::saved());
    auto json = Json::parse(TempDir::read(store.fileURL()));
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["activeProfileID"], state.profiles.front().id().uuidString());
    EXPECT_EQ(json["profiles"][0]["sections"], Json::object());
    EXPECT_EQ(json["rules"], Json::array());
    EXPECT_FALSE(json.contains("ruleTracker"));
}

TEST(StoreTest, SaveThatCannotMakeItsFolderFailsAndChangesNothing) {
    TempDir temp;
    auto blocker = temp.write("Trayvane", "a regular file where the folder should be");
    EXPECT_EQ(Store(blocker / "state.json").save(goodState()),
              Store::SaveResult::failed("FolderCreationError"));
    EXPECT_EQ(TempDir::read(blocker), "a regular file where the folder should be");
}

TEST(StoreTest, SaveOverAFolderIsRefusedAndLeavesNothingBehind) {
    TempDir temp;
    fs::create_directories(temp / "state.json/inside");
    EXPECT_EQ(Store(temp / "state.json").save(goodState()), Store::SaveResult::failed("TemporaryFileError"));
    EXPECT_TRUE(fs::is_directory(temp / "state.json/inside"));
    EXPECT_EQ(TempDir::entries(temp.path()), std::vector<std::string>{"state.json"});
}

namespace {
mode_t modeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

// A user who keeps the document elsewhere through a link keeps the link; the
// target is replaced in its own folder and keeps its mode.
TEST(StoreTest, SaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
    TempDir temp;
    const auto target = temp.write("elsewhere/real.json", "old");
    ::chmod(target.c_str(), 0640);
    fs::create_directories(temp / "Trayvane");
    fs::create_symlink("../elsewhere/real.json", temp / "Trayvane/state.json");
    ASSERT_EQ(Store(temp / "Trayvane/state.json").save(goodState()), Store::SaveResult::saved());
    EXPECT_TRUE(fs::is_symlink(temp / "Trayvane/state.json"));
    EXPECT_EQ(fs::read_symlink(temp / "Trayvane/state.json"), "../elsewhere/real.json");
    EXPECT_EQ(Store(temp / "Trayvane/state.json").load(), Store::LoadResult::loaded(goodState()));
    EXPECT_EQ(modeOf(target), 0640U);
    EXPECT_EQ(TempDir::entries(temp / "elsewhere"), std::vector<std::string>{"real.json"});
    EXPECT_EQ(TempDir::entries(temp / "Trayvane"), std::vector<std::string>{"state.json"});

    // A dangling link gets its target made, private to the user.
    fs::create_symlink("../elsewhere/new.json", temp / "Trayvane/other.json");
    ASSERT_EQ(Store(temp / "Trayvane/other.json").save(goodState()), Store::SaveResult::saved());
    EXPECT_TRUE(fs::is_symlink(temp / "Trayvane/other.json"));
    EXPECT_EQ(modeOf(temp / "elsewhere/new.json"), 0600U);
}

TEST(StoreTest, SaveNeverWidensTheMode) {
    TempDir temp;
    EXPECT_EQ(Store(temp / "fresh.json").save(goodState()), Store::SaveResult::saved());
    EXPECT_EQ(modeOf(temp / "fresh.json"), 0600U) << "no old file: private";
    for (const mode_t mode : {mode_t{0600}, mode_t{0400}, mode_t{0644}, mode_t{04600}}) {
        const auto file = temp.write("state.json", "old");
        ::chmod(file.c_str(), mode);
        EXPECT_EQ(Store(file).save(goodState()), Store::SaveResult::saved()) << mode;
        EXPECT_EQ(modeOf(file), mode & 0777) << mode;
    }
}

// Saving over a link to a device used to replace the link with a regular file
// carrying the device's mode (0666); nothing but a regular file is replaced.
TEST(StoreTest, SaveOverALinkToADeviceOrAFifoIsRefusedAndLeavesThemAsTheyWere) {
    TempDir temp;
    const auto devZeroMode = modeOf("/dev/zero");
    for (const auto& odd : pellacor::testing::makeOddFiles(temp, "state.json")) {
        if (std::string_view(odd.label) == "a 200 MB file") {
            continue;
        }
        SCOPED_TRACE(odd.label);
        struct stat before {};
        ASSERT_EQ(::lstat(odd.path.c_str(), &before), 0);
        EXPECT_EQ(Store(odd.path).save(goodState()), Store::SaveResult::failed("TemporaryFileError"));
        struct stat after {};
        ASSERT_EQ(::lstat(odd.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_EQ(modeOf("/dev/zero"), devZeroMode);
    EXPECT_EQ(TempDir::entries(temp.path()).size(), 4U) << "no temporary left behind";
}

TEST(StoreTest, TextThatIsNotUtf8IsNotWritten) {
    TempDir temp;
    auto file = temp.write("state.json", "old");
    auto state = oneProfile();
    state.profiles.front().name = "bad \xff byte";
    EXPECT_EQ(Store(file).save(state), Store::SaveResult::failed("EncodingError"));
    EXPECT_EQ(TempDir::read(file), "old");
    EXPECT_EQ(TempDir::entries(temp.path()), std::vector<std::string>{"state.json"});
}

namespace {

// Saves in a child process that cannot write where root could: root may write
// into any folder, so the child gives up that privilege first. Answers the
// save's text form, or why the child could not report one.
std::string saveWithoutPrivileges(const fs::path& file, const StoredState& state) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        std::ostringstream text;
        text << Store(file).save(state);
        const std::string answer = text.str();
        const bool written =
            ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return "the child did not report";
    }
    return answer;
}

} // namespace

TEST(StoreTest, SaveIntoAFolderThatCannotBeWrittenFailsAndKeepsTheOldDocument) {
    TempDir temp;
    const auto folder = temp / "Trayvane";
    const auto file = folder / "state.json";
    ASSERT_EQ(Store(file).save(oneProfile()), Store::SaveResult::saved());
    const auto old = TempDir::read(file);

    using fs::perms;
    const auto readOnly = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                          perms::others_read | perms::others_exec;
    fs::permissions(temp.path(), readOnly | perms::owner_write);
    fs::permissions(file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    fs::permissions(folder, readOnly);
    const auto answer = saveWithoutPrivileges(file, goodState());
    fs::permissions(folder, perms::owner_all);

    EXPECT_EQ(answer, "failed(TemporaryFileError)");
    EXPECT_EQ(TempDir::read(file), old);
    EXPECT_EQ(TempDir::entries(folder), std::vector<std::string>{"state.json"});
    EXPECT_EQ(Store(file).load(), Store::LoadResult::loaded(oneProfile()));
}

namespace {

// The real file system, with one chosen step made to fail. A failing write
// first writes half of its bytes, as a full disk would.
class FailingFileSystem final : public pellacor::testing::ForwardingFileSystem {
public:
    enum class Step { createTemporary, write, sync, close, rename, keep };

    explicit FailingFileSystem(Step failing) : failing_(failing) {}

    std::optional<TemporaryFile> createTemporary(const fs::path& folder, std::string_view prefix) override {
        if (failing_ == Step::createTemporary) {
            return std::nullopt;
        }
        return real_->createTemporary(folder, prefix);
    }
    bool write(int descriptor, std::string_view bytes) override {
        if (failing_ == Step::write) {
            (void)real_->write(descriptor, bytes.substr(0, bytes.size() / 2));
            return false;
        }
        return real_->write(descriptor, bytes);
    }
    bool sync(int descriptor) override { return failing_ != Step::sync && real_->sync(descriptor); }
    bool close(int descriptor) override {
        bool closed = real_->close(descriptor);
        return failing_ != Step::close && closed;
    }
    bool rename(const fs::path& from, const fs::path& to) override {
        return failing_ != Step::rename && real_->rename(from, to);
    }
    bool link(const fs::path& existing, const fs::path& name) override {
        return failing_ != Step::keep && real_->link(existing, name);
    }
    bool writeNew(const fs::path& name, std::string_view bytes) override {
        return failing_ != Step::keep && real_->writeNew(name, bytes);
    }
    Exchange exchange(const fs::path& first, const fs::path& second) override {
        return failing_ == Step::rename ? Exchange::failed : real_->exchange(first, second);
    }
    // Into the document's place it is the replace; under any other name, keeping.
    Placing moveToFreeName(const fs::path& from, const fs::path& to) override {
        const bool intoPlace = to.filename() == "state.json";
        if ((failing_ == Step::rename && intoPlace) || (failing_ == Step::keep && !intoPlace)) {
            return Placing::failed;
        }
        return real_->moveToFreeName(from, to);
    }

private:
    Step failing_;
};

} // namespace

TEST(StoreTest, AnInterruptedSaveKeepsTheOldDocumentByteForByte) {
    using Step = FailingFileSystem::Step;
    struct Case {
        Step step;
        const char* reason;
    };
    const std::vector<Case> cases{
        {Step::createTemporary, "TemporaryFileError"},
        {Step::write, "WriteError"},
        {Step::sync, "SyncError"},
        {Step::close, "WriteError"},
        {Step::rename, "RenameError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        ASSERT_EQ(Store(file).save(oneProfile()), Store::SaveResult::saved());
        const auto old = TempDir::read(file);

        Store failing(file, std::make_shared<FailingFileSystem>(c.step));
        EXPECT_EQ(failing.save(goodState()), Store::SaveResult::failed(c.reason));
        EXPECT_EQ(TempDir::read(file), old);
        EXPECT_EQ(TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"})
            << "the temporary file is removed";
        EXPECT_EQ(Store(file).load(), Store::LoadResult::loaded(oneProfile()));
    }
}

TEST(StoreTest, AnInterruptedFirstSaveLeavesNoDocument) {
    using Step = FailingFileSystem::Step;
    for (auto step : {Step::createTemporary, Step::write, Step::sync, Step::close, Step::rename}) {
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        Store failing(file, std::make_shared<FailingFileSystem>(step));
        EXPECT_EQ(failing.save(goodState()).kind(), Store::SaveResult::Kind::failed);
        EXPECT_TRUE(TempDir::entries(file.parent_path()).empty());
        EXPECT_EQ(Store(file).load(), Store::LoadResult::missing());
    }
}

// A version written elsewhere that cannot be kept is never replaced.
TEST(StoreTest, AVersionWrittenElsewhereThatCannotBeKeptStaysAndNothingIsWritten) {
    TempDir temp;
    const auto file = temp / "Trayvane/state.json";
    ASSERT_EQ(Store(file).save(oneProfile()), Store::SaveResult::saved());
    const Store failing(file, std::make_shared<FailingFileSystem>(FailingFileSystem::Step::keep));
    const Store::Seen seen = failing.read().seen;
    const std::string theirs = document("1", R"(, "writtenBy": "elsewhere")");
    temp.write("Trayvane/state.json", theirs);

    const auto saving = failing.save(goodState(), seen, std::chrono::system_clock::now());
    EXPECT_EQ(saving.result, Store::SaveResult::failed("KeepError"));
    EXPECT_EQ(saving.kept, std::nullopt);
    EXPECT_EQ(saving.seen, seen) << "the version on disk is still unknown to it";
    EXPECT_EQ(TempDir::read(file), theirs);
    EXPECT_EQ(TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"});
}

namespace {

// The real file system as another kind of disk: one that cannot exchange two
// files, one with little room, and another program that puts its version in
// place at the last moment before the replace.
class OtherDisk final : public pellacor::testing::ForwardingFileSystem {
public:
    bool exchanges = true;
    // How many exchanges it makes before it refuses them as a disk that
    // cannot exchange does; any number when nothing.
    std::optional<int> exchangesLeft;
    // Whether a file can have a second name (a disk without hard links says no).
    bool links = true;
    // Whether anything can be put under a kept version's name at all.
    bool keeps = true;
    std::optional<std::uint64_t> free;
    // Run once, just before the new document goes in place.
    std::function<void()> beforeReplace;

    Exchange exchange(const fs::path& first, const fs::path& second) override {
        arrive();
        if (!exchanges || exchangesLeft == 0) {
            return Exchange::unsupported;
        }
        if (exchangesLeft) {
            --*exchangesLeft;
        }
        return real_->exchange(first, second);
    }
    bool rename(const fs::path& from, const fs::path& to) override {
        arrive();
        return real_->rename(from, to);
    }
    bool link(const fs::path& existing, const fs::path& name) override {
        return links && keeps && real_->link(existing, name);
    }
    bool writeNew(const fs::path& name, std::string_view bytes) override {
        return keeps && real_->writeNew(name, bytes);
    }
    Placing moveToFreeName(const fs::path& from, const fs::path& to) override {
        if (!keeps && to.filename() != "state.json") {
            return Placing::failed;
        }
        return real_->moveToFreeName(from, to);
    }
    std::optional<std::uint64_t> freeBytes(const fs::path& folder) override {
        return free ? free : real_->freeBytes(folder);
    }

private:
    void arrive() {
        if (auto arriving = std::exchange(beforeReplace, nullptr)) {
            arriving();
        }
    }
};

// How a sync tool puts its version in place: written beside, renamed over.
void replaceWhole(const fs::path& file, const std::string& bytes) {
    const auto beside = file.parent_path() / ".sync-tool-part";
    std::ofstream(beside, std::ios::binary) << bytes;
    fs::rename(beside, file);
}

const std::string theirs = R"({"version": 1, "profiles": [], "rules": [], "writtenBy": "elsewhere"})";

std::string keptPrefix(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return "state.json." + Store::keptSuffix(local);
}

} // namespace

// Their version is kept whether it was there when the save began or came in
// just before the replace; where the disk cannot exchange, the one found at
// the last look.
TEST(StoreTest, AVersionWrittenElsewhereIsKeptHoweverLateItCame) {
    struct Case {
        const char* name;
        bool exchanges;
        bool late;
    };
    for (const auto& c : std::vector<Case>{{"there before, exchanged", true, false},
                                           {"just before the replace, exchanged", true, true},
                                           {"there before, on a disk that cannot exchange", false, false}}) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const auto disk = std::make_shared<OtherDisk>();
        disk->exchanges = c.exchanges;
        const Store store(file, disk);
        const auto first = store.save(oneProfile(), {}, std::chrono::system_clock::now());
        if (c.late) {
            disk->beforeReplace = [&] { replaceWhole(file, theirs); };
        } else {
            replaceWhole(file, theirs);
        }

        const auto saving = store.save(goodState(), first.seen, std::chrono::system_clock::now());
        ASSERT_EQ(saving.result, Store::SaveResult::saved());
        ASSERT_TRUE(saving.kept.has_value());
        EXPECT_EQ(TempDir::read(*saving.kept), theirs);
        EXPECT_EQ(store.load(), Store::LoadResult::loaded(goodState()));
        EXPECT_EQ(store.read().seen, saving.seen);
        EXPECT_EQ(TempDir::entries(file.parent_path()),
                  (std::vector<std::string>{"state.json", saving.kept->filename().string()}));
    }
}

// A version that would leave the disk too full is not kept, so it is not
// replaced either; with nothing to keep, the same disk takes the save.
TEST(StoreTest, AVersionWrittenElsewhereIsNeverKeptIntoTheDisksLastReserve) {
    constexpr auto reserve = Store::keptReserveBytes;
    struct Case {
        const char* name;
        std::uint64_t free;
        bool exchanges;
        enum { before, late, none } theirs;
        Store::SaveResult result;
    };
    const auto saved = Store::SaveResult::saved();
    const auto noRoom = Store::SaveResult::failed("NoRoomError");
    for (const auto& c : std::vector<Case>{
             {"there before", reserve - 1, true, Case::before, noRoom},
             {"just before the replace", reserve - 1, true, Case::late, noRoom},
             {"there before, on a disk that cannot exchange", reserve - 1, false, Case::before, noRoom},
             {"nothing of theirs", 0, true, Case::none, saved},
             {"exactly the reserve left", reserve, true, Case::late, saved},
         }) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const auto disk = std::make_shared<OtherDisk>();
        disk->exchanges = c.exchanges;
        const Store store(file, disk);
        const auto first = store.save(oneProfile(), {}, std::chrono::system_clock::now());
        const auto ours = TempDir::read(file);
        disk->free = c.free;
        if (c.theirs == Case::late) {
            disk->beforeReplace = [&] { replaceWhole(file, theirs); };
        } else if (c.theirs == Case::before) {
            replaceWhole(file, theirs);
        }

        const auto saving = store.save(goodState(), first.seen, std::chrono::system_clock::now());
        EXPECT_EQ(saving.result, c.result);
        if (c.result == saved) {
            EXPECT_EQ(store.load(), Store::LoadResult::loaded(goodState()));
            EXPECT_EQ(saving.kept.has_value(), c.theirs != Case::none);
            continue;
        }
        EXPECT_EQ(TempDir::read(file), theirs) << "theirs stays in place";
        EXPECT_EQ(saving.kept, std::nullopt);
        EXPECT_EQ(saving.seen, first.seen) << "the version on disk is still unknown to it";
        EXPECT_EQ(TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"})
            << "nothing of this save is left";
    }
}

// Where nothing can be copied but by writing it anew, the copy needs room for
// its own bytes on top of the reserve.
TEST(StoreTest, ACopyOfAVersionWrittenElsewhereNeedsRoomForItsOwnBytes) {
    constexpr auto reserve = Store::keptReserveBytes;
    struct Case {
        const char* name;
        std::uint64_t free;
        Store::SaveResult result;
    };
    for (const auto& c : std::vector<Case>{
             {"one byte short of the copy and the reserve", reserve + theirs.size() - 1,
              Store::SaveResult::failed("NoRoomError")},
             {"exactly the copy and the reserve", reserve + theirs.size(), Store::SaveResult::saved()},
         }) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const auto disk = std::make_shared<OtherDisk>();
        disk->exchanges = false;
        disk->links = false;
        const Store store(file, disk);
        const auto first = store.save(oneProfile(), {}, std::chrono::system_clock::now());
        replaceWhole(file, theirs);
        disk->free = c.free;

        const auto saving = store.save(goodState(), first.seen, std::chrono::system_clock::now());
        EXPECT_EQ(saving.result, c.result);
        if (c.result == Store::SaveResult::saved()) {
            ASSERT_TRUE(saving.kept.has_value());
            EXPECT_EQ(TempDir::read(*saving.kept), theirs);
            EXPECT_EQ(store.load(), Store::LoadResult::loaded(goodState()));
        } else {
            EXPECT_EQ(saving.kept, std::nullopt);
            EXPECT_EQ(TempDir::read(file), theirs) << "theirs stays in place";
            EXPECT_EQ(TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"});
        }
    }
}

// A version that came out of place and can neither be kept nor go back in
// (the disk refuses the exchange back as one that cannot exchange does, and
// has no second names): the save is made, says where the version lies, and
// the next save keeps it from there.
TEST(StoreTest, AVersionThatCanNeitherBeKeptNorPutBackIsSaidAndKeptByTheNextSave) {
    struct Case {
        const char* name;
        bool late;
        std::optional<std::uint64_t> free;
    };
    for (const auto& c : std::vector<Case>{
             {"no name to keep it under", false, std::nullopt},
             {"no room to keep it", true, Store::keptReserveBytes - 1},
         }) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const auto disk = std::make_shared<OtherDisk>();
        const Store store(file, disk);
        const auto first = store.save(oneProfile(), {}, std::chrono::system_clock::now());
        disk->exchangesLeft = 1;
        disk->keeps = false;
        disk->free = c.free;
        if (c.late) {
            disk->beforeReplace = [&] { replaceWhole(file, theirs); };
        } else {
            replaceWhole(file, theirs);
        }

        const auto saving = store.save(goodState(), first.seen, std::chrono::system_clock::now());
        EXPECT_EQ(saving.result, Store::SaveResult::saved()) << "the new document is in place";
        EXPECT_EQ(store.load(), Store::LoadResult::loaded(goodState()));
        EXPECT_EQ(store.read().seen, saving.seen) << "it knows the document it left";
        ASSERT_TRUE(saving.kept.has_value());
        EXPECT_EQ(TempDir::read(*saving.kept), theirs);
        EXPECT_EQ(TempDir::entries(file.parent_path()),
                  (std::vector<std::string>{saving.kept->filename().string(), "state.json"}));

        const auto now = std::chrono::system_clock::now();
        const auto next = Store(file).save(oneProfile(), saving.seen, now);
        ASSERT_EQ(next.result, Store::SaveResult::saved());
        EXPECT_EQ(next.kept, std::nullopt) << "the document in place was its own";
        ASSERT_EQ(next.recovered.size(), 1U);
        EXPECT_EQ(next.recovered[0].from, *saving.kept);
        EXPECT_EQ(next.recovered[0].kept.filename().string(), keptPrefix(now));
        EXPECT_EQ(TempDir::read(next.recovered[0].kept), theirs);
        EXPECT_EQ(TempDir::entries(file.parent_path()),
                  (std::vector<std::string>{"state.json", keptPrefix(now)}));
    }
}

namespace {

// The real file system in a save that is killed at its exchange, just before
// or just after it.
class KilledAtTheExchange final : public pellacor::testing::ForwardingFileSystem {
public:
    explicit KilledAtTheExchange(bool after) : after_(after) {}

    Exchange exchange(const fs::path& first, const fs::path& second) override {
        if (!after_) {
            ::raise(SIGKILL);
        }
        const Exchange exchanged = real_->exchange(first, second);
        if (after_ && exchanged == Exchange::done) {
            ::raise(SIGKILL);
        }
        return exchanged;
    }

private:
    bool after_;
};

} // namespace

// A save killed between the exchange and the keeping leaves the version it
// took out of place under its exchange name: the next run's first save keeps
// it. One killed before the exchange leaves only its own document, which goes
// (the next run read their version in place, and replaces it as its own).
TEST(StoreTest, AVersionLeftOutOfPlaceByAKilledSaveIsKeptByTheNextRun) {
    struct Case {
        const char* name;
        bool after;
    };
    for (const auto& c : std::vector<Case>{{"killed just after the exchange", true},
                                           {"killed just before the exchange", false}}) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const auto first = Store(file).save(oneProfile(), {}, std::chrono::system_clock::now());
        replaceWhole(file, theirs);
        const int status = pellacor::testing::ForkedChild::run([&] {
            const Store killed(file, std::make_shared<KilledAtTheExchange>(c.after));
            (void)killed.save(goodState(), first.seen, std::chrono::system_clock::now());
            return 0;
        });
        ASSERT_EQ(status, -1) << "the save was killed";
        ASSERT_EQ(TempDir::entries(file.parent_path()).size(), 2U) << "something is left beside the document";
        if (c.after) {
            EXPECT_EQ(Store(file).load(), Store::LoadResult::loaded(goodState()));
        } else {
            EXPECT_EQ(TempDir::read(file), theirs);
        }

        // The next run reads what is in place and saves.
        const Store store(file);
        const auto reading = store.read();
        const auto now = std::chrono::system_clock::now();
        const auto saving = store.save(oneProfile(), reading.seen, now);
        ASSERT_EQ(saving.result, Store::SaveResult::saved());
        EXPECT_EQ(store.load(), Store::LoadResult::loaded(oneProfile()));
        EXPECT_EQ(saving.kept, std::nullopt) << "what it read in place is its own";
        if (c.after) {
            ASSERT_EQ(saving.recovered.size(), 1U);
            EXPECT_EQ(saving.recovered[0].kept, file.parent_path() / keptPrefix(now));
            EXPECT_EQ(TempDir::read(file.parent_path() / keptPrefix(now)), theirs) << "their version, kept";
            EXPECT_EQ(TempDir::entries(file.parent_path()),
                      (std::vector<std::string>{"state.json", keptPrefix(now)}));
        } else {
            EXPECT_EQ(saving.recovered, std::vector<Store::Recovered>{});
            EXPECT_EQ(TempDir::entries(file.parent_path()), std::vector<std::string>{"state.json"})
                << "the killed save's own document is no one's version";
        }
    }
}

// Another program that writes the document in place, as a shell redirection
// does (truncated, then written), in a child process; a save falls between
// the two. The emptied file is that program's version: it is kept, and the
// bytes written into it afterwards land in the kept copy.
TEST(StoreTest, AVersionBeingWrittenInPlaceLandsInTheKeptCopy) {
    for (const bool exchanges : {true, false}) {
        SCOPED_TRACE(exchanges ? "exchanged" : "on a disk that cannot exchange");
        TempDir temp;
        const auto file = temp / "Trayvane/state.json";
        const auto disk = std::make_shared<OtherDisk>();
        disk->exchanges = exchanges;
        const Store store(file, disk);
        const auto first = store.save(oneProfile(), {}, std::chrono::system_clock::now());
        ASSERT_EQ(first.result, Store::SaveResult::saved());

        int emptied[2];
        int go[2];
        ASSERT_EQ(::pipe(emptied), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            char byte = 0;
            if (out < 0 || ::write(emptied[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1 ||
                ::write(out, theirs.data(), theirs.size()) != static_cast<ssize_t>(theirs.size()) ||
                ::close(out) != 0) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(emptied[1]);
        ::close(go[0]);
        struct Ending {
            pid_t writer;
            int go;
            ~Ending() {
                if (go >= 0) {
                    ::close(go);
                }
                if (writer > 0) {
                    ::waitpid(writer, nullptr, 0);
                }
            }
        } ending{writer, go[1]};
        char byte = 0;
        ASSERT_EQ(::read(emptied[0], &byte, 1), 1) << "the writer emptied the file";
        ::close(emptied[0]);

        const auto saving = store.save(goodState(), first.seen, std::chrono::system_clock::now());
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        ::close(std::exchange(ending.go, -1));
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ending.writer = -1;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        ASSERT_EQ(saving.result, Store::SaveResult::saved());
        ASSERT_TRUE(saving.kept.has_value()) << "the emptied file is their version";
        EXPECT_EQ(TempDir::read(*saving.kept), theirs) << "their bytes, written after the save, are kept";
        EXPECT_EQ(store.load(), Store::LoadResult::loaded(goodState()));
    }
}

// At most `mostKept` versions stay beside a document: each save that keeps
// one more removes the oldest (by the moment and the number in their names)
// and says which. Nothing else in the folder counts or goes.
TEST(StoreTest, KeptVersionsAreBoundedAndTheOldestGoFirst) {
    TempDir temp;
    const auto file = temp / "Trayvane/state.json";
    const auto now = std::chrono::system_clock::from_time_t(1748770205);
    const std::string prefix = keptPrefix(now);
    const std::vector<std::string> others{
        "other.json" + prefix.substr(std::string("state.json").size()), // another document's
        "state.json.changed-elsewhere-notes.txt",
        "state.json.changed-elsewhere-20200101-000000-x",
    };
    for (const auto& other : others) {
        temp.write("Trayvane/" + other, "not a kept version");
    }
    fs::create_directories(temp / "Trayvane/state.json.changed-elsewhere-20190101-000000");
    // Kept on an earlier day: the oldest.
    temp.write("Trayvane/state.json.changed-elsewhere-20200101-000000", "an old one");

    const Store store(file);
    auto seen = store.save(oneProfile(), {}, now).seen;
    std::vector<std::vector<std::string>> removed;
    std::vector<std::string> kept;
    for (int version = 1; version <= 12; ++version) {
        replaceWhole(file, document("1", fmt::format(R"(, "theirs": {})", version)));
        const auto saving = store.save(oneProfile(), seen, now);
        ASSERT_EQ(saving.result, Store::SaveResult::saved()) << version;
        ASSERT_TRUE(saving.kept.has_value()) << version;
        seen = saving.seen;
        kept.push_back(saving.kept->filename().string());
        std::vector<std::string> names;
        for (const auto& path : saving.removed) {
            names.push_back(path.filename().string());
        }
        removed.push_back(names);
    }

    std::vector<std::string> expectedKept{prefix};
    for (int number = 2; number <= 12; ++number) {
        expectedKept.push_back(fmt::format("{}-{}", prefix, number));
    }
    EXPECT_EQ(kept, expectedKept) << "each after the last, never in a freed name";
    const std::vector<std::vector<std::string>> expectedRemoved{
        {},       {},
        {},       {},
        {},       {},
        {},       {},
        {},       {"state.json.changed-elsewhere-20200101-000000"},
        {prefix}, {prefix + "-2"}};
    EXPECT_EQ(removed, expectedRemoved);
    auto entries = TempDir::entries(file.parent_path());
    for (const auto& other : others) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), other), entries.end()) << other;
    }
    EXPECT_TRUE(fs::is_directory(temp / "Trayvane/state.json.changed-elsewhere-20190101-000000"));
    for (int number = 3; number <= 12; ++number) {
        const auto name = fmt::format("{}-{}", prefix, number);
        EXPECT_EQ(TempDir::read(file.parent_path() / name),
                  document("1", fmt::format(R"(, "theirs": {})", number)))
            << name;
    }
    EXPECT_EQ(entries.size(), 1 + Store::mostKept + others.size() + 1);
}

TEST(StoreTest, ReadingKnowsTheVersionItReadAndSavingTheVersionItWrote) {
    TempDir temp;
    const auto file = temp / "Trayvane/state.json";
    const Store store(file);
    const auto missing = store.read();
    EXPECT_EQ(missing.result, Store::LoadResult::missing());
    EXPECT_EQ(missing.seen, Store::Seen{});

    const auto saving = store.save(oneProfile(), missing.seen, std::chrono::system_clock::now());
    EXPECT_EQ(saving.result, Store::SaveResult::saved());
    const auto reading = store.read();
    EXPECT_EQ(reading.result, Store::LoadResult::loaded(oneProfile()));
    EXPECT_EQ(reading.seen, saving.seen) << "the stamp and the bytes of the file as it wrote it";
    EXPECT_EQ(reading.seen.bytes, TempDir::read(file));

    temp.write("Trayvane/state.json", "");
    const auto empty = store.read();
    EXPECT_EQ(empty.result, Store::LoadResult::unreadable(noVersion));
    EXPECT_EQ(empty.seen.bytes, std::optional<std::string>(""));
}

namespace {

// Another program that puts versions of its own in place, whole, the way a
// sync tool does, in a child process: each version under a number of its
// own, the next only once a save has replaced the last, a moment later
// (0–2 ms). It writes each number to `reports` once the version is in place.
[[noreturn]] void renameVersionsIn(const fs::path& file, int reports) {
    const auto part = file.parent_path() / ".other-program-part";
    std::uint32_t random = 12345;
    for (int number = 1;; ++number) {
        char text[160];
        const int length = std::snprintf(
            text, sizeof text, R"({"version": 1, "profiles": [], "rules": [], "theirs": %d})", number);
        const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::write(out, text, static_cast<std::size_t>(length)) != length || ::close(out) != 0) {
            ::_exit(2);
        }
        random = random * 1103515245U + 12345U;
        const timespec pause{0, static_cast<long>((random >> 8) % 2'000'000U)};
        ::nanosleep(&pause, nullptr);
        if (::rename(part.c_str(), file.c_str()) != 0 ||
            ::write(reports, &number, sizeof number) != static_cast<ssize_t>(sizeof number)) {
            ::_exit(3);
        }
        struct stat placed {};
        ::stat(file.c_str(), &placed);
        // Waits until a save has replaced it.
        for (struct stat now = placed; now.st_ino == placed.st_ino;) {
            const timespec poll{0, 20'000};
            ::nanosleep(&poll, nullptr);
            if (::stat(file.c_str(), &now) != 0) {
                now.st_ino = placed.st_ino;
            }
        }
    }
}

// The numbers of the versions found in a text: "theirs": N.
std::optional<int> theirNumber(const std::string& bytes) {
    const auto json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("theirs")) {
        return std::nullopt;
    }
    return json["theirs"].get<int>();
}

} // namespace

// However close another program's version follows the look at the file, a
// save that replaces it has kept it first.
TEST(StoreTest, EveryVersionRenamedInWhileTheProgramSavesIsKept) {
    TempDir temp;
    const auto file = temp / "Trayvane/state.json";
    const Store store(file);
    auto first = store.save(oneProfile(), {}, std::chrono::system_clock::now());
    ASSERT_EQ(first.result, Store::SaveResult::saved());
    Store::Seen seen = first.seen;

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(channel[0]);
        renameVersionsIn(file, channel[1]);
    }
    ::close(channel[1]);
    ::fcntl(channel[0], F_SETFL, O_NONBLOCK);
    // The writer goes with the test, however the test ends.
    struct Ending {
        pid_t writer;
        int reports;
        ~Ending() {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            ::close(reports);
        }
    } ending{writer, channel[0]};
    std::vector<int> placed;
    const auto collect = [&] {
        for (int number = 0;
             ::read(channel[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number);) {
            placed.push_back(number);
        }
    };

    // Saves until many of their versions came in among them; a minute at most.
    constexpr std::size_t enough = 100;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::set<int> kept;
    for (int round = 0; placed.size() < enough && std::chrono::steady_clock::now() < deadline; ++round) {
        auto state = oneProfile();
        state.profiles.front().name = fmt::format("ours {}", round);
        const auto saving = store.save(state, seen, std::chrono::system_clock::now());
        ASSERT_EQ(saving.result, Store::SaveResult::saved()) << round;
        seen = saving.seen;
        if (saving.kept) {
            const auto number = theirNumber(TempDir::read(*saving.kept));
            ASSERT_TRUE(number.has_value())
                << "only their versions are kept: " << TempDir::read(*saving.kept);
            kept.insert(*number);
        }
        collect();
    }
    ::kill(writer, SIGSTOP);
    collect();
    ASSERT_GE(placed.size(), enough) << "the other program kept up";
    const auto current = theirNumber(TempDir::read(file));
    std::vector<int> lost;
    for (const int number : placed) {
        if (kept.count(number) == 0 && current != number) {
            lost.push_back(number);
        }
    }
    EXPECT_EQ(lost, std::vector<int>{}) << "of " << placed.size() << " versions";
}

TEST(StoreTest, AKeptVersionIsNamedForWhyAndWhen) {
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 5;
    EXPECT_EQ(Store::keptSuffix(local), "changed-elsewhere-20250601-093005");
}

TEST(StoreTest, DefaultFileIsUnderTheDataHome) {
    struct Case {
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        fs::path expected;
    };
    const std::vector<Case> cases{
        {"/data", "/home/u", "/data/Trayvane/state.json"},
        {std::nullopt, "/home/u", "/home/u/.local/share/Trayvane/state.json"},
        {"", "/home/u", "/home/u/.local/share/Trayvane/state.json"},
        {"relative/data", "/home/u", "/home/u/.local/share/Trayvane/state.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Store::defaultFileURL(c.xdgDataHome, c.home), c.expected)
            << c.xdgDataHome.value_or("<unset>");
    }
    EXPECT_EQ(Store::defaultFileURL().filename(), "state.json");
    EXPECT_EQ(Store::defaultFileURL().parent_path().filename(), "Trayvane");
}

} // namespace PELLACOR_TEST_FILE
