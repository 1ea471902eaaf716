#include "Platform/Simulated/SimulatedPreferencesDomain.h"

#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/MenuBarLayoutFile.h"
#include "Platform/Simulated/SimulatedFileManager.h"
#include "Support/FileFaults.h"
#include "Support/LogCapture.h"
#include "Support/PlistlibFile.h"
#include "Support/SlowFile.h"
#include "Support/TempDir.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
using pellacor::testing::TempDir;
using Dictionary = PropertyListValue::Dictionary;

namespace {

class SimulatedPreferencesDomainTest : public ::testing::Test {
protected:
    SimulatedPreferencesDomainTest() {
        desktop->setHomeFolder(home.path());
        desktop->setMenuBarContainerGranted(true);
    }

    std::string domainIn(const std::string& relative) const { return (home / relative).string(); }

    TempDir home;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>();
    SimulatedPreferencesDomain preferences{desktop};
    const std::string menuBarDomain = MenuBarLayoutFile::location(home.path()).string();
};

TEST_F(SimulatedPreferencesDomainTest, SetValuesShowAtOnceAndReachTheFileOnSynchronise) {
    const auto domain = domainIn("Library/Preferences/com.example.plist");
    ASSERT_TRUE(PropertyListFile::write(
        home.write("Library/Preferences/com.example.plist", ""),
        Dictionary{{"kept", PropertyListValue("as it was")}, {"dropped", PropertyListValue::integer(1)}}));
    const auto before = TempDir::read(domain);

    preferences.setValue("added", PropertyListValue::real(2.5), domain);
    preferences.setValue("dropped", std::nullopt, domain);
    EXPECT_EQ(preferences.copyValue("added", domain), PropertyListValue::real(2.5));
    EXPECT_EQ(preferences.copyValue("dropped", domain), std::nullopt);
    EXPECT_EQ(TempDir::read(domain), before);

    ASSERT_TRUE(preferences.synchronize(domain));
    EXPECT_EQ(
        PropertyListFile::read(domain).dictionary,
        (Dictionary{{"kept", PropertyListValue("as it was")}, {"added", PropertyListValue::real(2.5)}}));
    EXPECT_EQ(preferences.copyValue("kept", domain), PropertyListValue("as it was"));
}

TEST_F(SimulatedPreferencesDomainTest, SynchroniseCreatesTheFileAndItsFolders) {
    const auto domain = domainIn("Library/Group Containers/g/Library/Preferences/g.plist");
    preferences.setValue("key", PropertyListValue::boolean(true), domain);
    ASSERT_TRUE(preferences.synchronize(domain));
    EXPECT_EQ(PropertyListFile::read(domain).dictionary,
              (Dictionary{{"key", PropertyListValue::boolean(true)}}));
    // Nothing pending: synchronising again changes nothing and succeeds.
    const auto written = TempDir::read(domain);
    EXPECT_TRUE(preferences.synchronize(domain));
    EXPECT_EQ(TempDir::read(domain), written);
}

TEST_F(SimulatedPreferencesDomainTest, AnUnreadableFileIsNeverOverwritten) {
    const auto domain = home.write("Library/Preferences/broken.plist", "half a file").string();
    EXPECT_EQ(preferences.copyValue("key", domain), std::nullopt);
    preferences.setValue("key", PropertyListValue::integer(1), domain);
    EXPECT_FALSE(preferences.synchronize(domain));
    EXPECT_EQ(TempDir::read(domain), "half a file");
    // Not written, the value waits for the file to read (see the contract
    // every preferences domain keeps).
    EXPECT_EQ(preferences.copyValue("key", domain), PropertyListValue::integer(1));
    EXPECT_EQ(preferences.copyValue("other", domain), std::nullopt);
}

// A write that did not happen must not look as if it had: the file's own value
// reads again after the failed synchronise.
TEST_F(SimulatedPreferencesDomainTest, AFailedSynchroniseDropsWhatItCouldNotWrite) {
    const auto domain = domainIn("Library/Preferences/com.example.plist");
    std::filesystem::create_directories(std::filesystem::path(domain).parent_path());
    ASSERT_TRUE(PropertyListFile::write(domain, Dictionary{{"key", PropertyListValue::integer(1)}}));
    const auto before = TempDir::read(domain);
    // A key with a NUL has no form in any property-list file: the write fails,
    // and takes the value set beside it down too.
    const std::string unwritable("a\0b", 3);
    preferences.setValue(unwritable, PropertyListValue::integer(2), domain);
    preferences.setValue("key", PropertyListValue::integer(2), domain);
    EXPECT_EQ(preferences.copyValue("key", domain), PropertyListValue::integer(2)) << "pending until then";
    const bool written = preferences.synchronize(domain);
    EXPECT_FALSE(written);
    EXPECT_EQ(TempDir::read(domain), before);
    EXPECT_EQ(preferences.copyValue(unwritable, domain), std::nullopt);
    EXPECT_EQ(preferences.copyValue("key", domain), PropertyListValue::integer(1));
    // Nothing is left over to be written later behind the caller's back.
    EXPECT_TRUE(preferences.synchronize(domain));
    EXPECT_EQ(TempDir::read(domain), before);
}

// A file that cannot be read is logged as an error, with its path and why,
// once however often it is read, and again once it broke anew after reading.
TEST_F(SimulatedPreferencesDomainTest, AnUnreadableFileIsLoggedOnceWithItsPathAndReason) {
    struct Case {
        const char* what;
        std::function<std::filesystem::path()> make;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"not a property list",
         [this] { return home.write("Library/Preferences/broken.plist", "half a file"); },
         "プロパティリストではありません（XML でもバイナリ形式でもありません）"},
        {"a folder in its place",
         [this] {
             std::filesystem::create_directories(home / "Library/Preferences/folder.plist");
             return home / "Library/Preferences/folder.plist";
         },
         "通常のファイルではありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pellacor::testing::LogCapture log;
        const auto file = c.make();
        const auto domain = file.string();
        EXPECT_EQ(preferences.copyValue("key", domain), std::nullopt);
        EXPECT_EQ(preferences.copyValue("other", domain), std::nullopt);
        preferences.setValue("key", PropertyListValue::integer(1), domain);
        EXPECT_FALSE(preferences.synchronize(domain));
        const auto lines = log.lines("preferences");
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0], "error: 設定のファイル " + domain + " を読めません（" + c.reason +
                                "）。中の値は使わず、上書きもしません");
        EXPECT_EQ(log.records()[0].subsystem, "app.trayvane.pellacor");

        std::filesystem::remove_all(file);
        // The value the failed synchronise left pending is stored now.
        EXPECT_TRUE(preferences.synchronize(domain)) << "readable again: the value is stored";
        EXPECT_EQ(preferences.copyValue("key", domain), PropertyListValue::integer(1));
        std::filesystem::remove_all(file);
        c.make();
        EXPECT_EQ(preferences.copyValue("other", domain), std::nullopt);
        EXPECT_EQ(log.lines("preferences").size(), 2U) << "broken anew, it is logged anew";
    }
}

// A value written by hand that neither form of the file can hold (here from
// another writer's files) makes the file unreadable: the program's own write
// beside it fails and leaves the file as it was, instead of storing the value
// changed (18446744073709551615 as -1).
TEST_F(SimulatedPreferencesDomainTest, AFileHoldingAValueOutOfRangeIsNeverRewritten) {
    for (const char* name : {"integer-2pow64-minus-1.xml.plist", "integer-2pow63.xml.plist",
                             "integer-10pow30.binary.plist", "integer-below-smallest.binary.plist"}) {
        SCOPED_TRACE(name);
        const auto file = home / "Library/Preferences/app.trayvane.pellacor.plist";
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(std::filesystem::path(PELLACOR_PROPERTY_LIST_FIXTURES) / name, file,
                                   std::filesystem::copy_options::overwrite_existing);
        const auto before = TempDir::read(file);
        pellacor::testing::LogCapture log;

        EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", file.string()), std::nullopt);
        preferences.setValue("belowBarEnabled", PropertyListValue::boolean(true), file.string());
        EXPECT_FALSE(preferences.synchronize(file.string()));
        EXPECT_EQ(TempDir::read(file), before);
        const auto lines = log.lines("preferences");
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_NE(lines[0].find(file.string()), std::string::npos);
        // Gone, it reads as empty, and the next file's refusal is logged anew.
        std::filesystem::remove(file);
        EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", file.string()), std::nullopt);
    }
}

// A date of any year (another writer's, in either form) is a value like any
// other: the switches beside it are read, and a write beside it keeps it.
TEST_F(SimulatedPreferencesDomainTest, AFileHoldingADateOfAnyYearIsReadAndKeptByAWrite) {
    for (const char* name : {"date-4001.binary.plist", "date-2100.xml.plist", "date-0001.binary.plist",
                             "date-9999.xml.plist", "date-fractions.binary.plist"}) {
        SCOPED_TRACE(name);
        const auto file = home / "Library/Preferences/app.trayvane.pellacor.plist";
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(std::filesystem::path(PELLACOR_PROPERTY_LIST_FIXTURES) / name, file,
                                   std::filesystem::copy_options::overwrite_existing);
        const auto before = PropertyListFile::read(file);
        ASSERT_EQ(before.status, PropertyListFile::ReadResult::Status::ok) << before.reason;
        pellacor::testing::LogCapture log;

        EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", file.string()),
                  PropertyListValue::boolean(true));
        preferences.setValue("belowBarEnabled", PropertyListValue::boolean(true), file.string());
        ASSERT_TRUE(preferences.synchronize(file.string()));
        auto expected = before.dictionary;
        expected.insert_or_assign("belowBarEnabled", PropertyListValue::boolean(true));
        EXPECT_EQ(PropertyListFile::read(file).dictionary, expected);
        EXPECT_EQ(log.lines("preferences"), std::vector<std::string>{});
    }
}

// Every read of every key comes to the domain; a file refused is looked at,
// not read again, until it changes. A 54 MB file used to be read and parsed
// again at each of them, on the main thread, for tens of seconds at start-up.
TEST(SimulatedPreferencesDomainReadsTest, ARefusedFileIsReadOnceUntilItChanges) {
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    int reads = 0;
    SimulatedPreferencesDomain preferences(desktop, [&reads](const std::filesystem::path& file) {
        ++reads;
        return PropertyListFile::read(file);
    });
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    std::filesystem::resize_file(file, 54'000'000); // sparse: it takes no room on disk
    const std::string domain = file.string();
    pellacor::testing::LogCapture log;

    for (int access = 0; access < 6; ++access) {
        EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), std::nullopt);
    }
    preferences.setValue("belowBarEnabled", PropertyListValue::boolean(true), domain);
    EXPECT_FALSE(preferences.synchronize(domain));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(std::filesystem::file_size(file), 54'000'000U) << "never overwritten";
    EXPECT_EQ(log.lines("preferences").size(), 1U);

    // Changed, it is read again: here cut to a size that is read, still no property list.
    std::filesystem::resize_file(file, 1'000);
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), std::nullopt);
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), std::nullopt);
    EXPECT_EQ(reads, 2);

    // Readable, it is read once too (see below).
    ASSERT_TRUE(
        PropertyListFile::write(file, Dictionary{{"hoverRevealEnabled", PropertyListValue::boolean(true)}}));
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
    EXPECT_EQ(reads, 3);
}

// A file refused for its permissions reads again once they are granted,
// although its content, and so its size and modification time, stay the same.
// The reads refuse as they do for a user without the right (the tests may run
// as root, who reads anything).
TEST(SimulatedPreferencesDomainReadsTest, ARefusedFileReadsAgainOnceItsPermissionsChange) {
    using std::filesystem::perms;
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    int reads = 0;
    SimulatedPreferencesDomain preferences(desktop, [&reads](const std::filesystem::path& file) {
        ++reads;
        if ((std::filesystem::status(file).permissions() & perms::owner_read) == perms::none) {
            PropertyListFile::ReadResult refused;
            refused.status = PropertyListFile::ReadResult::Status::unreadable;
            refused.reason = "Permission denied";
            return refused;
        }
        return PropertyListFile::read(file);
    });
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    ASSERT_TRUE(
        PropertyListFile::write(file, Dictionary{{"hoverRevealEnabled", PropertyListValue::boolean(true)}}));
    const std::string domain = file.string();
    pellacor::testing::LogCapture log;

    std::filesystem::permissions(file, perms::none);
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), std::nullopt);
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), std::nullopt);
    EXPECT_EQ(reads, 1);

    std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(log.lines("preferences").size(), 1U);
}

// A file that reads is parsed once and its dictionary kept until the file
// changes: a 15 MB file used to be parsed again at every read of a key, on
// the main thread, for a second or more each time.
TEST(SimulatedPreferencesDomainReadsTest, AFileIsParsedOnceUntilItChanges) {
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    int parses = 0;
    SimulatedPreferencesDomain preferences(desktop, [&parses](const std::filesystem::path& file) {
        ++parses;
        return PropertyListFile::read(file);
    });
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    const std::string domain = file.string();
    ASSERT_TRUE(PropertyListFile::write(
        file, Dictionary{{"a", PropertyListValue::integer(1)}, {"b", PropertyListValue("text")}}));

    for (int access = 0; access < 20; ++access) {
        EXPECT_EQ(preferences.copyValue("a", domain), PropertyListValue::integer(1));
        EXPECT_EQ(preferences.copyValue("b", domain), PropertyListValue("text"));
        EXPECT_EQ(preferences.copyValue("absent", domain), std::nullopt);
    }
    EXPECT_EQ(parses, 1);

    // Another writer changes it in place to as many bytes and sets the
    // modification time back, as a copy that keeps times does: a change all
    // the same.
    const auto modified = std::filesystem::last_write_time(file);
    const std::string changed = PropertyListFile::encodeBinary(
        Dictionary{{"a", PropertyListValue::integer(2)}, {"b", PropertyListValue("text")}});
    ASSERT_EQ(changed.size(), std::filesystem::file_size(file));
    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << changed;
    std::filesystem::last_write_time(file, modified);
    EXPECT_EQ(preferences.copyValue("a", domain), PropertyListValue::integer(2));
    EXPECT_EQ(preferences.copyValue("b", domain), PropertyListValue("text"));
    EXPECT_EQ(parses, 2);

    // Its own write merges into what it kept, then reads the new file once.
    preferences.setValue("c", PropertyListValue::boolean(true), domain);
    ASSERT_TRUE(preferences.synchronize(domain));
    EXPECT_EQ(parses, 2);
    for (int access = 0; access < 5; ++access) {
        EXPECT_EQ(preferences.copyValue("c", domain), PropertyListValue::boolean(true));
        EXPECT_EQ(preferences.copyValue("a", domain), PropertyListValue::integer(2));
    }
    EXPECT_EQ(parses, 3);
}

// Descriptors that ran out (connections holding them all, say) say nothing
// about the file: it is read again at the next access, and never taken for a
// refused file, which would lose every write of the run.
TEST(SimulatedPreferencesDomainReadsTest, AReadThatFailsForWantOfDescriptorsIsTriedAgain) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object through a pipe of its own: with no
    // descriptor left it judges the log's sink invalid. The other builds run it.
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    SimulatedPreferencesDomain preferences(desktop);
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    const std::string domain = file.string();
    ASSERT_TRUE(
        PropertyListFile::write(file, Dictionary{{"hoverRevealEnabled", PropertyListValue::boolean(true)}}));
    const auto before = TempDir::read(file);
    pellacor::testing::LogCapture log;

    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), std::nullopt)
            << "cannot be opened now";
        preferences.setValue("belowBarEnabled", PropertyListValue::boolean(true), domain);
        EXPECT_FALSE(preferences.synchronize(domain));
    }
    EXPECT_EQ(TempDir::read(file), before);
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
    EXPECT_TRUE(preferences.synchronize(domain)) << "the pending value is stored";
    EXPECT_EQ(PropertyListFile::read(file).dictionary,
              (Dictionary{{"hoverRevealEnabled", PropertyListValue::boolean(true)},
                          {"belowBarEnabled", PropertyListValue::boolean(true)}}));
    // No refusal, and no error at every read: one line as the shortage
    // began, whichever reads met it, and one as it ended.
    const auto lines = log.lines("preferences");
    ASSERT_EQ(lines.size(), 2U) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("default: ") && lines[0].find("今は読めません") != std::string::npos)
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("default: ") &&
                lines[1].find("また読めるようになりました") != std::string::npos)
        << lines[1];
    for (const auto& record : log.records()) {
        EXPECT_NE(record.level, pellacor::core::LogLevel::error) << record.message;
    }

    // Kept from the last read, an unchanged file needs no descriptor at all.
    EXPECT_EQ(preferences.copyValue("belowBarEnabled", domain), PropertyListValue::boolean(true));
    const pellacor::testing::DescriptorsRunOut exhausted;
    ASSERT_TRUE(exhausted.holds());
    EXPECT_EQ(preferences.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
}

// The log says why the file is refused now: when a refused file turns into
// something refused for another reason, that reason is logged too.
TEST_F(SimulatedPreferencesDomainTest, TheLoggedReasonFollowsARefusedFile) {
    const auto file = home / "Library/Preferences/com.example.plist";
    std::filesystem::create_directories(file.parent_path());
    const auto large = home.write("large", "");
    std::filesystem::resize_file(large, PropertyListFile::maximumFileBytes + 1); // sparse
    std::filesystem::create_directories(home / "folder");
    struct Step {
        const char* what;
        std::function<void()> make;
        const char* newReason; // part of the new reason; nothing when it stays as logged
    };
    const std::vector<Step> steps{
        {"not a property list", [&] { home.write("Library/Preferences/com.example.plist", "half a file"); },
         ""},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "通常のファイルではありません"},
        {"a link to a large file", [&] { std::filesystem::create_symlink(large, file); },
         "バイトを超えています"},
        {"a link to a folder", [&] { std::filesystem::create_directory_symlink(home / "folder", file); },
         "通常のファイルではありません"},
        {"another FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, nullptr},
    };
    pellacor::testing::LogCapture log;
    std::size_t logged = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        std::filesystem::remove(file);
        step.make();
        EXPECT_EQ(preferences.copyValue("key", file.string()), std::nullopt);
        EXPECT_EQ(preferences.copyValue("key", file.string()), std::nullopt);
        const auto lines = log.lines("preferences");
        if (step.newReason == nullptr) {
            EXPECT_EQ(lines.size(), logged);
            continue;
        }
        ASSERT_EQ(lines.size(), logged + 1);
        logged = lines.size();
        EXPECT_NE(lines.back().find(file.string()), std::string::npos);
        EXPECT_NE(lines.back().find(step.newReason), std::string::npos) << lines.back();
    }
}

// A handler often holds what writes to the domain (the defaults, and through
// them the domain itself): once its observation ends, the domain lets the
// handler go, so that the two never keep each other alive. One that ends its
// own observation while it runs is let go once it has returned.
TEST_F(SimulatedPreferencesDomainTest, AnEndedObservationLetsItsHandlerGo) {
    const auto domain = domainIn("Library/Preferences/com.example.plist");
    const auto held = std::make_shared<int>(0);

    auto value = preferences.observeValue("key", domain, [held](const std::string&) { ++*held; });
    auto pendingWatch = preferences.observePending(domain, [held] { ++*held; });
    ASSERT_EQ(held.use_count(), 3);
    preferences.setValue("key", PropertyListValue::integer(1), domain);
    EXPECT_EQ(*held, 2) << "the value's and the pending values' observers were told";
    value.reset();
    pendingWatch.reset();
    EXPECT_EQ(held.use_count(), 1) << "both handlers let go";
    preferences.setValue("key", PropertyListValue::integer(2), domain);
    EXPECT_EQ(*held, 2) << "an ended observation hears nothing";

    std::unique_ptr<PreferencesObserving::Observation> own;
    int calls = 0;
    own = preferences.observeValue("key", domain, [&own, &calls, held](const std::string&) {
        ++calls;
        own.reset(); // ends its own observation while it runs
        ++*held;     // and its captures are still there
    });
    preferences.setValue("key", PropertyListValue::integer(3), domain);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*held, 3);
    EXPECT_EQ(held.use_count(), 1) << "let go once it returned";
    preferences.setValue("key", PropertyListValue::integer(4), domain);
    EXPECT_EQ(calls, 1);
}

TEST_F(SimulatedPreferencesDomainTest, OnlyAbsolutePathsNameDomains) {
    preferences.setValue("key", PropertyListValue::integer(1), "com.example.app");
    EXPECT_FALSE(preferences.synchronize("com.example.app"));
    EXPECT_EQ(preferences.copyValue("key", "com.example.app"), std::nullopt);
}

TEST_F(SimulatedPreferencesDomainTest, TheMenuBarContainerIsClosedUntilGranted) {
    ASSERT_TRUE(PropertyListFile::write(
        home.write(MenuBarLayoutFile::location(home.path()).lexically_relative(home.path()).string(), ""),
        Dictionary{{"key", PropertyListValue::integer(1)}}));
    std::filesystem::create_directory_symlink(MenuBarLayoutFile::container(home.path()), home / "link");
    const auto throughLink = (home / "link" / MenuBarLayoutFile::preferencesFile).string();
    const auto before = TempDir::read(menuBarDomain);

    desktop->setMenuBarContainerGranted(false);
    for (const auto& domain : {menuBarDomain, throughLink}) {
        EXPECT_EQ(preferences.copyValue("key", domain), std::nullopt) << domain;
        preferences.setValue("key", PropertyListValue::integer(2), domain);
        EXPECT_FALSE(preferences.synchronize(domain)) << domain;
    }
    EXPECT_EQ(TempDir::read(menuBarDomain), before);
    // The rest of the home folder stays open.
    const auto elsewhere = domainIn("Library/Preferences/com.example.plist");
    preferences.setValue("key", PropertyListValue::integer(3), elsewhere);
    EXPECT_TRUE(preferences.synchronize(elsewhere));

    // What was set while closed waits: once granted, the file is read, and
    // the next synchronise stores it (the menu bar's own writer, the layout
    // table access, discards a write that failed instead).
    desktop->setMenuBarContainerGranted(true);
    EXPECT_EQ(preferences.copyValue("key", menuBarDomain), PropertyListValue::integer(2));
    EXPECT_EQ(TempDir::read(menuBarDomain), before);
    EXPECT_TRUE(preferences.synchronize(menuBarDomain));
    EXPECT_EQ(PropertyListFile::read(menuBarDomain).dictionary,
              (Dictionary{{"key", PropertyListValue::integer(2)}}));
}

TEST_F(SimulatedPreferencesDomainTest, SynchronisingTheMenuBarDomainUpdatesTheBarsTable) {
    int menuBarChanges = 0;
    desktop->addObserver([&](SimulatedDesktop::Change change) {
        menuBarChanges += change == SimulatedDesktop::Change::menuBar ? 1 : 0;
    });
    const std::string key(MenuBarLayoutFile::positionsKey);
    preferences.setValue(
        key,
        PropertyListValue(Dictionary{{"status:com.example.a::Item-0", PropertyListValue::real(3)},
                                     {"status:com.example.b::Item-0", PropertyListValue::integer(4)},
                                     {"flag", PropertyListValue::boolean(true)}}),
        menuBarDomain);
    EXPECT_TRUE(desktop->layoutTable().empty());
    ASSERT_TRUE(preferences.synchronize(menuBarDomain));
    EXPECT_EQ(desktop->layoutTable(), (std::map<std::string, double>{{"status:com.example.a::Item-0", 3},
                                                                     {"status:com.example.b::Item-0", 4}}));
    EXPECT_EQ(menuBarChanges, 1);
    // The same table again is no change.
    ASSERT_TRUE(preferences.synchronize(menuBarDomain));
    EXPECT_EQ(menuBarChanges, 1);
}

TEST(SimulatedFileManagerTest, ListsFoldersTheProgramMayReach) {
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    SimulatedFileManager files(desktop);
    EXPECT_EQ(files.homeDirectory(), std::filesystem::path(SimulatedFileManager::noHome));
    EXPECT_EQ(files.contentsOfDirectory(files.homeDirectory()), std::nullopt);

    desktop->setHomeFolder(home.path());
    EXPECT_EQ(files.homeDirectory(), home.path());
    home.write("Library/Group Containers/com.apple.MenuBar/Library/Preferences/x.plist", "");
    home.write("Library/Group Containers/com.example.group/b", "");
    home.write("Library/Group Containers/com.example.group/a", "");
    const auto container = MenuBarLayoutFile::container(home.path());

    EXPECT_EQ(files.contentsOfDirectory(home / "Library/Group Containers/com.example.group"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(files.contentsOfDirectory(container), std::nullopt);
    EXPECT_EQ(files.contentsOfDirectory(container / "Library"), std::nullopt);
    EXPECT_EQ(files.contentsOfDirectory(container / "."), std::nullopt);
    EXPECT_EQ(files.contentsOfDirectory(home / "missing"), std::nullopt);
    EXPECT_EQ(files.contentsOfDirectory(home / "Library/Group Containers/com.example.group/a"), std::nullopt);

    desktop->setMenuBarContainerGranted(true);
    EXPECT_EQ(files.contentsOfDirectory(container), (std::vector<std::string>{"Library"}));
}

} // namespace
// Another program left the defaults just under the size a read takes: a write
// that would take the file past it is not made (the next read would refuse
// the file and every value in it), its values wait with the reason, and the
// file reads as it was; once the other program makes room they are stored.
TEST(SimulatedPreferencesDomainBoundTest, AWriteThatWouldMakeTheFileTooLargeToReadWaitsWithItsReason) {
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    if (!pellacor::testing::writeWithPlistlib(file, PropertyListFile::maximumFileBytes - 40)) {
        GTEST_SKIP() << "python3 with plistlib is needed to write the file";
    }
    ASSERT_EQ(std::filesystem::file_size(file), PropertyListFile::maximumFileBytes - 40);
    const std::string domain = file.string();
    const std::string before = TempDir::read(file);
    SimulatedPreferencesDomain preferences(desktop);
    ASSERT_EQ(preferences.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
    int told = 0;
    const auto watch = preferences.observePending(domain, [&told] { ++told; });

    Dictionary merged = PropertyListFile::read(file).dictionary;
    merged.insert_or_assign("loginItemDefaultApplied", PropertyListValue::boolean(true));
    merged.insert_or_assign("realUserSwitcherWidth", PropertyListValue::real(31.5));
    ASSERT_GT(PropertyListFile::encodeBinary(merged).size(), PropertyListFile::maximumFileBytes)
        << "the file leaves room for the keys";
    preferences.setValue("loginItemDefaultApplied", PropertyListValue::boolean(true), domain);
    preferences.setValue("realUserSwitcherWidth", PropertyListValue::real(31.5), domain);
    EXPECT_FALSE(preferences.synchronize(domain));
    EXPECT_TRUE(TempDir::read(file) == before) << "not written";
    const auto pending = preferences.pending(domain);
    EXPECT_EQ(pending.keys, (std::vector<std::string>{"loginItemDefaultApplied", "realUserSwitcherWidth"}));
    EXPECT_EQ(pending.reason, "書くと " + std::to_string(PropertyListFile::encodeBinary(merged).size()) +
                                  " バイトになり、読める上限の 16777216 バイトを超えます");
    EXPECT_GE(told, 1) << "told of what waits";
    EXPECT_EQ(preferences.copyValue("realUserSwitcherWidth", domain), PropertyListValue::real(31.5))
        << "in effect for this run";

    // The next launch reads every switch.
    SimulatedPreferencesDomain next(desktop);
    EXPECT_EQ(next.copyValue("hoverRevealEnabled", domain), PropertyListValue::boolean(true));
    EXPECT_EQ(next.copyValue("belowBarEnabled", domain), PropertyListValue::boolean(true));
    EXPECT_EQ(next.copyValue("dragSortEnabled", domain), PropertyListValue::boolean(false));
    EXPECT_EQ(next.copyValue("notchOverflowEnabled", domain), PropertyListValue::boolean(false));

    // The other program makes room: what waited is stored, and nothing waits.
    ASSERT_TRUE(
        PropertyListFile::write(file, Dictionary{{"dragSortEnabled", PropertyListValue::boolean(false)}}));
    told = 0;
    EXPECT_TRUE(preferences.synchronize(domain));
    EXPECT_EQ(preferences.pending(domain), PreferencesDomain::Pending{});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(PropertyListFile::read(file).dictionary,
              (Dictionary{{"dragSortEnabled", PropertyListValue::boolean(false)},
                          {"loginItemDefaultApplied", PropertyListValue::boolean(true)},
                          {"realUserSwitcherWidth", PropertyListValue::real(31.5)}}));
}

// On a file system that keeps whole seconds (ext2, FAT), another program
// rewriting the file with as many bytes within the second it was read leaves
// its identity as it was: the program's next write must not merge into what
// it kept, which would bring the replaced value back.
TEST(SimulatedPreferencesDomainReadsTest, ARewriteInTheSecondOfTheReadIsReadBeforeAWriteMergesIntoIt) {
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    const auto wholeSeconds = [](const char* path, struct stat* info) {
        const int result = ::stat(path, info);
        info->st_mtim.tv_nsec = 0;
        info->st_ctim.tv_nsec = 0;
        return result;
    };
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    const std::string domain = file.string();
    // Rewritten in place, as many bytes, its modification time set to the
    // whole second as such a file system keeps it.
    const auto rewrite = [&file](std::int64_t value, std::time_t second) {
        std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out)
            << PropertyListFile::encodeBinary(Dictionary{{"value", PropertyListValue::integer(value)}});
        const timespec times[2] = {{second, 0}, {second, 0}};
        return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    };
    const auto changedSecond = [&] {
        struct stat info {};
        wholeSeconds(file.c_str(), &info);
        return info.st_ctim.tv_sec;
    };
    ASSERT_TRUE(PropertyListFile::write(file, Dictionary{{"value", PropertyListValue::integer(10)}}));
    bool withinOneSecond = false;
    // Tried again when the second ends between the two rewrites: the
    // identities then differ, which is not the case here.
    for (int attempt = 0; attempt < 20 && !withinOneSecond; ++attempt) {
        SimulatedPreferencesDomain preferences(desktop, &PropertyListFile::read, wholeSeconds);
        const std::time_t now = std::time(nullptr);
        ASSERT_TRUE(rewrite(11, now));
        const auto first = changedSecond();
        ASSERT_EQ(preferences.copyValue("value", domain), PropertyListValue::integer(11));
        ASSERT_TRUE(rewrite(12, now));
        if (changedSecond() != first || std::time(nullptr) != now) {
            continue;
        }
        withinOneSecond = true;
        preferences.setValue("mine", PropertyListValue::boolean(true), domain);
        ASSERT_TRUE(preferences.synchronize(domain));
        EXPECT_EQ(PropertyListFile::read(file).dictionary,
                  (Dictionary{{"value", PropertyListValue::integer(12)},
                              {"mine", PropertyListValue::boolean(true)}}))
            << "the other program's value stays";
        ASSERT_TRUE(PropertyListFile::write(file, Dictionary{{"value", PropertyListValue::integer(10)}}));
    }
    EXPECT_TRUE(withinOneSecond) << "never two rewrites within one second";
}

// A file that cannot be read for want of descriptors is not known: what
// reads as absent then says nothing. A refused file is a verdict.
TEST(SimulatedPreferencesDomainReadsTest, AFileIsNotKnownWhileItCannotBeReadForAPassingReason) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "UBSan cannot check virtual calls without descriptors";
#endif
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    SimulatedPreferencesDomain preferences(desktop);
    const auto file = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    const auto refused = home.write("Library/Preferences/half.plist", "half a file").string();
    ASSERT_TRUE(PropertyListFile::write(file, Dictionary{{"a", PropertyListValue::integer(1)}}));
    {
        const pellacor::testing::DescriptorsRunOut exhausted;
        ASSERT_TRUE(exhausted.holds());
        EXPECT_FALSE(preferences.isKnown(file.string()));
    }
    EXPECT_TRUE(preferences.isKnown(file.string()));
    EXPECT_TRUE(preferences.isKnown(refused)) << "a refused file is a verdict too";
}

// The menu bar's file answers slowly (a stalled disk, a network home) while
// one thread reads it and another writes it, as the reorderer's does: the
// program's own preferences, which the main thread reads and writes, answer
// all the same, and a value set meanwhile for the slow file waits for its
// next synchronise. The domain once held its one lock across every file
// access, so the main thread waited for the slow file until the watchdog
// ended the program.
TEST(SimulatedPreferencesDomainSlowFileTest, AFileThatAnswersSlowlyHoldsUpOnlyTheCallsThatReadOrWriteIt) {
    using namespace std::chrono_literals;
    TempDir home;
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setHomeFolder(home.path());
    desktop->setMenuBarContainerGranted(true);
    const auto layout = MenuBarLayoutFile::location(home.path());
    const std::string layoutDomain = layout.string();
    const std::string key(MenuBarLayoutFile::positionsKey);
    ASSERT_TRUE(MenuBarLayoutFile::write(layout, {{"status:com.example.a::Item-0", 1}}));
    const auto own = home.write("Library/Preferences/app.trayvane.pellacor.plist", "");
    ASSERT_TRUE(
        PropertyListFile::write(own, Dictionary{{"hoverRevealEnabled", PropertyListValue::boolean(true)}}));
    const std::string ownDomain = own.string();
    pellacor::testing::SlowFile slow(layout);
    SimulatedPreferencesDomain preferences(desktop, slow.wrap(&PropertyListFile::readRetrying));
    const PropertyListValue written(Dictionary{{"status:com.example.a::Item-0", PropertyListValue::real(2)}});
    const PropertyListValue later(Dictionary{{"status:com.example.a::Item-0", PropertyListValue::real(3)}});

    std::optional<PropertyListValue> readSlowly;
    bool storedSlowly = false;
    std::thread reading([&] { readSlowly = preferences.copyValue(key, layoutDomain); });
    const bool readHeld = slow.waitUntilHolding(1);
    std::thread writing([&] {
        preferences.setValue(key, written, layoutDomain);
        storedSlowly = preferences.synchronize(layoutDomain);
    });
    const bool writeHeld = slow.waitUntilHolding(2, 10s);

    std::optional<PropertyListValue> hover;
    bool ownStored = false;
    bool ownKnown = false;
    std::optional<PropertyListValue> setMeanwhile;
    const bool prompt = pellacor::testing::finishesWithin(
        10s,
        [&] {
            hover = preferences.copyValue("hoverRevealEnabled", ownDomain);
            preferences.setValue("belowBarEnabled", PropertyListValue::boolean(true), ownDomain);
            ownStored = preferences.synchronize(ownDomain);
            ownKnown = preferences.isKnown(ownDomain);
            preferences.setValue(key, later, layoutDomain);
            setMeanwhile = preferences.copyValue(key, layoutDomain);
        },
        [&] { slow.release(); });
    reading.join();
    writing.join();

    EXPECT_TRUE(readHeld && writeHeld) << "the slow file's own read and write wait for it";
    EXPECT_TRUE(prompt) << "the program's own preferences waited for another file";
    EXPECT_EQ(hover, PropertyListValue::boolean(true));
    EXPECT_TRUE(ownStored);
    EXPECT_TRUE(ownKnown);
    EXPECT_EQ(PropertyListFile::read(own).dictionary,
              (Dictionary{{"hoverRevealEnabled", PropertyListValue::boolean(true)},
                          {"belowBarEnabled", PropertyListValue::boolean(true)}}));
    EXPECT_EQ(setMeanwhile, later) << "a value set reads back at once";

    // The slow calls end with what they were given, and the value set while
    // the write was under way waits for the next synchronise.
    EXPECT_EQ(readSlowly,
              PropertyListValue(Dictionary{{"status:com.example.a::Item-0", PropertyListValue::real(1)}}));
    EXPECT_TRUE(storedSlowly);
    EXPECT_EQ(PropertyListFile::read(layout).dictionary.at(key), written);
    EXPECT_EQ(preferences.pending(layoutDomain).keys, std::vector<std::string>{key});
    EXPECT_EQ(preferences.copyValue(key, layoutDomain), later);
    ASSERT_TRUE(preferences.synchronize(layoutDomain));
    EXPECT_EQ(PropertyListFile::read(layout).dictionary.at(key), later);
    EXPECT_EQ(desktop->layoutTable(), (std::map<std::string, double>{{"status:com.example.a::Item-0", 3}}));
}

} // namespace PELLACOR_TEST_FILE
