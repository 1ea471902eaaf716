#include "Platform/Simulated/SimulatedBundles.h"

#include "Platform/PropertyListFile.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
namespace fs = std::filesystem;

namespace {

SimulatedApplication app(std::optional<std::string> id, std::string name, std::string path) {
    SimulatedApplication result;
    result.bundleIdentifier = std::move(id);
    result.localizedName = std::move(name);
    result.bundlePath = std::move(path);
    return result;
}

std::optional<std::string> declared(const fs::path& bundle, const char* key) {
    const auto read = PropertyListFile::read(bundle / "Contents" / "Info.plist");
    const auto found = read.dictionary.find(key);
    if (found == read.dictionary.end() || found->second.stringValue() == nullptr) {
        return std::nullopt;
    }
    return *found->second.stringValue();
}

TEST(SimulatedBundlesTest, TheApplicationsFolderHoldsABundleForEachApplicationInstalledThere) {
    pellacor::testing::TempDir root;
    fs::create_directories(root / "Applications");
    const std::vector<SimulatedApplication> apps = {
        app("com.example.foo", "Foo", "/Applications/Foo.app"),
        app("com.example.quill", "Quill Sync", "/Applications/Quill Sync.app"),
        app("com.apple.controlcenter", "Control Center", "/System/Library/CoreServices/ControlCenter.app"),
        app("com.example.helper", "Helper", "/Applications/Foo.app/Contents/Helper.app"),
        app(std::nullopt, "tool", "/Applications/Tool.app"),
        app("com.example.agent", "agent", "/usr/local/libexec/agent"),
    };
    EXPECT_EQ(SimulatedBundles::install(root.path(), apps), 2U);
    EXPECT_EQ(declared(root / "Applications/Foo.app", "CFBundleIdentifier"), "com.example.foo");
    EXPECT_EQ(declared(root / "Applications/Quill Sync.app", "CFBundleName"), "Quill Sync");
    EXPECT_FALSE(fs::exists(root / "System"));
    EXPECT_FALSE(fs::exists(root / "Applications/Tool.app"));
    EXPECT_FALSE(fs::exists(root / "Applications/Foo.app/Contents/Helper.app"));

    // A bundle already there is kept as it is.
    ASSERT_TRUE(PropertyListFile::write(root / "Applications/Foo.app/Contents/Info.plist",
                                        {{"CFBundleIdentifier", "com.example.edited"}}));
    EXPECT_EQ(SimulatedBundles::install(root.path(), apps), 0U);
    EXPECT_EQ(declared(root / "Applications/Foo.app", "CFBundleIdentifier"), "com.example.edited");
}

// As real bundles do, a menu-bar application declares itself an agent and a
// background process says so; an ordinary application declares neither.
TEST(SimulatedBundlesTest, ABundleDeclaresWhetherItsApplicationHasWindows) {
    using Policy = SimulatedApplication::ActivationPolicy;
    pellacor::testing::TempDir root;
    fs::create_directories(root / "Applications");
    const auto withPolicy = [](std::string name, Policy policy) {
        SimulatedApplication made = app("com.example." + name, name, "/Applications/" + name + ".app");
        made.activationPolicy = policy;
        return made;
    };
    EXPECT_EQ(SimulatedBundles::install(root.path(), {withPolicy("Meter", Policy::accessory),
                                                      withPolicy("Daemon", Policy::prohibited),
                                                      withPolicy("Editor", Policy::regular)}),
              3U);
    const auto flag = [&](const char* name, const char* key) -> std::optional<bool> {
        const auto read = PropertyListFile::read(root / "Applications" / name / "Contents" / "Info.plist");
        const auto found = read.dictionary.find(key);
        if (found == read.dictionary.end()) {
            return std::nullopt;
        }
        return found->second.booleanValue();
    };
    EXPECT_EQ(flag("Meter.app", "LSUIElement"), true);
    EXPECT_EQ(flag("Meter.app", "LSBackgroundOnly"), std::nullopt);
    EXPECT_EQ(flag("Daemon.app", "LSBackgroundOnly"), true);
    EXPECT_EQ(flag("Daemon.app", "LSUIElement"), std::nullopt);
    EXPECT_EQ(flag("Editor.app", "LSUIElement"), std::nullopt);
    EXPECT_EQ(flag("Editor.app", "LSBackgroundOnly"), std::nullopt);
}

TEST(SimulatedBundlesTest, NothingIsWrittenWithoutAnApplicationsFolderOrOnTheRealRoot) {
    pellacor::testing::TempDir root;
    const std::vector<SimulatedApplication> apps = {app("com.example.foo", "Foo", "/Applications/Foo.app")};
    EXPECT_EQ(SimulatedBundles::install(root.path(), apps), 0U);
    EXPECT_FALSE(fs::exists(root / "Applications"));
    EXPECT_EQ(SimulatedBundles::install("/", apps), 0U);
}

TEST(SimulatedBundlesTest, ThePlatformInstallsTheScenariosApplicationsBelowItsRoot) {
    pellacor::testing::TempDir root;
    fs::create_directories(root / "Applications");
    Scenario scenario = Scenario::defaultScenario();
    scenario.root = root.path();
    const SimulatedPlatform platform(scenario);
    EXPECT_EQ(declared(root / "Applications/Pebblemail.app", "CFBundleIdentifier"), "com.example.pebblemail");
}

} // namespace

} // namespace PELLACOR_TEST_FILE
