#include "Platform/PreferencesDomain.h"
#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/SimulatedPreferencesDomain.h"
#include "Support/FileFaults.h"
#include "Support/HookedPreferencesDomain.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
using pellacor::testing::FileWritesFail;
using pellacor::testing::TempDir;
using Dictionary = PropertyListValue::Dictionary;

namespace {

// What every preferences domain the tests use promises when a write fails,
// checked on the real domain and on the test double over it alike, so that
// the double can never fail differently from the real one. The faults lie
// in the file calls themselves, below either.
struct Subject {
    const char* name;
    std::function<std::shared_ptr<PreferencesDomain>(std::shared_ptr<SimulatedDesktop>)> make;

    friend void PrintTo(const Subject& subject, std::ostream* os) { *os << subject.name; }
};

class PreferencesDomainContractTest : public ::testing::TestWithParam<Subject> {
protected:
    PreferencesDomainContractTest() { desktop->setHomeFolder(home.path()); }

    // A preference file holding these entries, written by another program.
    std::string fileHolding(const Dictionary& entries) const {
        const auto file = home.write("Library/Preferences/com.example.plist", "");
        EXPECT_TRUE(PropertyListFile::write(file, entries));
        return file.string();
    }
    static Dictionary fileContents(const std::string& domain) {
        const auto read = PropertyListFile::read(domain);
        EXPECT_EQ(read.status, PropertyListFile::ReadResult::Status::ok) << domain;
        return read.dictionary;
    }

    TempDir home;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>();
    std::shared_ptr<PreferencesDomain> preferences = GetParam().make(desktop);
};

} // namespace

TEST_P(PreferencesDomainContractTest, WhatTheDiskRefusedStaysPendingUntilASynchroniseStoresIt) {
    const auto domain =
        fileHolding({{"kept", PropertyListValue("as it was")}, {"gone", PropertyListValue::integer(1)}});
    const auto before = TempDir::read(domain);
    {
        const FileWritesFail diskFull;
        ASSERT_TRUE(diskFull.holds());
        preferences->setValue("set", PropertyListValue::boolean(true), domain);
        preferences->setValue("gone", std::nullopt, domain);
        EXPECT_FALSE(preferences->synchronize(domain));
        preferences->setValue("later", PropertyListValue::real(2.5), domain);
        EXPECT_FALSE(preferences->synchronize(domain)) << "still full";
    }
    EXPECT_EQ(TempDir::read(domain), before) << "untouched";
    EXPECT_EQ(preferences->copyValue("set", domain), PropertyListValue::boolean(true)) << "read back as set";
    EXPECT_EQ(preferences->copyValue("gone", domain), std::nullopt);

    // The disk takes writes again: the next synchronise stores all of them.
    ASSERT_TRUE(preferences->synchronize(domain));
    const Dictionary stored{{"kept", PropertyListValue("as it was")},
                            {"set", PropertyListValue::boolean(true)},
                            {"later", PropertyListValue::real(2.5)}};
    EXPECT_EQ(fileContents(domain), stored);
    // Nothing is left over to be written again.
    const auto written = TempDir::read(domain);
    EXPECT_TRUE(preferences->synchronize(domain));
    EXPECT_EQ(TempDir::read(domain), written);
}

TEST_P(PreferencesDomainContractTest, AFileThatCannotBeReadKeepsWhatIsSetPendingUntilItReads) {
    const auto domain = home.write("Library/Preferences/com.example.plist", "half a file").string();
    preferences->setValue("set", PropertyListValue::integer(1), domain);
    EXPECT_FALSE(preferences->synchronize(domain));
    EXPECT_EQ(TempDir::read(domain), "half a file") << "never overwritten";
    EXPECT_EQ(preferences->copyValue("set", domain), PropertyListValue::integer(1));

    // Repaired by its owner: the values still pending join what it now holds.
    std::filesystem::remove(domain);
    fileHolding({{"theirs", PropertyListValue("kept")}});
    ASSERT_TRUE(preferences->synchronize(domain));
    EXPECT_EQ(fileContents(domain),
              (Dictionary{{"theirs", PropertyListValue("kept")}, {"set", PropertyListValue::integer(1)}}));
}

// Left pending, values that no file can hold would fail every synchronise after.
TEST_P(PreferencesDomainContractTest, ValuesNoFileCanHoldAreDroppedAndLaterWritesWork) {
    const auto domain = fileHolding({{"kept", PropertyListValue::integer(1)}});
    const std::string unwritable("a\0b", 3);
    preferences->setValue(unwritable, PropertyListValue::integer(2), domain);
    EXPECT_FALSE(preferences->synchronize(domain));
    EXPECT_EQ(preferences->copyValue(unwritable, domain), std::nullopt);

    preferences->setValue("next", PropertyListValue::integer(3), domain);
    ASSERT_TRUE(preferences->synchronize(domain));
    EXPECT_EQ(fileContents(domain),
              (Dictionary{{"kept", PropertyListValue::integer(1)}, {"next", PropertyListValue::integer(3)}}));
}

TEST_P(PreferencesDomainContractTest, DiscardedValuesAreNeitherReadBackNorStoredLater) {
    const auto domain = fileHolding({{"kept", PropertyListValue::integer(1)}});
    const auto before = TempDir::read(domain);
    {
        const FileWritesFail diskFull;
        ASSERT_TRUE(diskFull.holds());
        preferences->setValue("kept", PropertyListValue::integer(2), domain);
        EXPECT_FALSE(preferences->synchronize(domain));
    }
    preferences->discardPending(domain);
    EXPECT_EQ(preferences->copyValue("kept", domain), PropertyListValue::integer(1));
    EXPECT_TRUE(preferences->synchronize(domain));
    EXPECT_EQ(TempDir::read(domain), before);
}

INSTANTIATE_TEST_SUITE_P(
    RealAndDouble, PreferencesDomainContractTest,
    ::testing::Values(
        Subject{"SimulatedDomain",
                [](std::shared_ptr<SimulatedDesktop> desktop) -> std::shared_ptr<PreferencesDomain> {
                    return std::make_shared<SimulatedPreferencesDomain>(std::move(desktop));
                }},
        Subject{"HookedDouble",
                [](std::shared_ptr<SimulatedDesktop> desktop) -> std::shared_ptr<PreferencesDomain> {
                    return std::make_shared<pellacor::testing::HookedPreferencesDomain>(
                        std::make_shared<SimulatedPreferencesDomain>(std::move(desktop)));
                }}),
    [](const ::testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

} // namespace PELLACOR_TEST_FILE
