#include "DemoDesktop/DesktopStateFolder.h"

#include "Platform/InputState.h"
#include "Platform/PropertyListFile.h"

#include <cstdint>
#include <cstdlib>

namespace pellacor::demo {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> DesktopStateFolder::location() {
    return location(environment("XDG_STATE_HOME"), environment("HOME"));
}

std::optional<std::filesystem::path>
DesktopStateFolder::location(const std::optional<std::string>& xdgStateHome,
                             const std::optional<std::string>& home) {
    // The base-directory rules ignore a relative (or empty) value.
    if (xdgStateHome && std::filesystem::path(*xdgStateHome).is_absolute()) {
        return std::filesystem::path(*xdgStateHome) / "pellacor" / "desktop";
    }
    if (home && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / ".local" / "state" / "pellacor" / "desktop";
    }
    return std::nullopt;
}

bool DesktopStateFolder::prepare(platform::Scenario& scenario, std::string* problem) const {
    if (scenario.home.folder.empty()) {
        scenario.home.folder = home();
    }
    if (scenario.root == std::filesystem::path("/")) {
        scenario.root = disk();
    }
    std::error_code error;
    for (const auto& folder : {scenario.home.folder, scenario.root / "Applications"}) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            if (problem != nullptr) {
                *problem = folder.string() + " を作れません（" + error.message() + "）";
            }
            return false;
        }
    }
    const auto settings = saved();
    const auto flag = [&](const char* key) -> std::optional<bool> {
        auto found = settings.find(key);
        return found != settings.end() ? found->second.booleanValue() : std::nullopt;
    };
    if (auto trusted = flag(accessibilityKey)) {
        scenario.accessibilityTrusted = *trusted;
    }
    if (auto granted = flag(layoutFolderKey)) {
        scenario.home.menuBarContainerGranted = *granted;
    }
    if (auto found = settings.find(loginItemKey); found != settings.end()) {
        using Status = platform::LoginItemService::Status;
        const auto status = found->second.integerValue();
        // A value no status has (the file edited by hand) leaves the scenario's.
        if (status && *status >= static_cast<std::int64_t>(Status::notRegistered) &&
            *status <= static_cast<std::int64_t>(Status::notFound)) {
            scenario.loginItem.status = static_cast<Status>(*status);
        }
    }
    if (flag(shiftAtNextLaunchKey).value_or(false)) {
        scenario.launchModifierFlags |= platform::InputState::shiftFlag;
        // A launch that cannot forget the wish would start paused every time.
        if (!update([](auto& kept) { kept.erase(shiftAtNextLaunchKey); })) {
            if (problem != nullptr) {
                *problem = settingsFile().string() + " に書けません";
            }
            return false;
        }
    }
    return true;
}

namespace {

// The grants and the login item as they stand on the desktop.
void putKept(platform::PropertyListValue::Dictionary& settings, platform::SimulatedDesktop& desktop,
             platform::SimulatedAccessibility& accessibility,
             platform::SimulatedLoginItemService& loginItem) {
    using Value = platform::PropertyListValue;
    settings.insert_or_assign(DesktopStateFolder::accessibilityKey,
                              Value::boolean(accessibility.isProcessTrusted()));
    settings.insert_or_assign(DesktopStateFolder::layoutFolderKey,
                              Value::boolean(desktop.isMenuBarContainerGranted()));
    settings.insert_or_assign(DesktopStateFolder::loginItemKey,
                              Value::integer(static_cast<std::int64_t>(loginItem.mainAppStatus())));
}

} // namespace

bool DesktopStateFolder::save(const platform::SimulatedPlatform& platform) const {
    return update([&](auto& settings) {
        putKept(settings, *platform.desktop(), *platform.accessibility(), *platform.loginItemService());
    });
}

// What a keeping watches, and where it writes. The services' observers reach
// it weakly: it holds the services, never the other way round.
struct DesktopStateFolder::Keeping::Watched {
    DesktopStateFolder folder;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::shared_ptr<platform::SimulatedAccessibility> accessibility;
    std::shared_ptr<platform::SimulatedLoginItemService> loginItem;
    std::function<void()> unsaved;
    platform::SimulatedDesktop::ObserverId desktopObserver = 0;
    platform::SimulatedAccessibility::TrustObserverId trustObserver = 0;
    platform::SimulatedLoginItemService::ObserverId loginItemObserver = 0;

    static void changed(const std::weak_ptr<Watched>& weak) {
        const auto watched = weak.lock();
        if (!watched) {
            return;
        }
        const bool written = watched->folder.update([&](auto& settings) {
            putKept(settings, *watched->desktop, *watched->accessibility, *watched->loginItem);
        });
        if (!written && watched->unsaved) {
            watched->unsaved();
        }
    }
};

std::unique_ptr<DesktopStateFolder::Keeping>
DesktopStateFolder::keep(const platform::SimulatedPlatform& platform, std::function<void()> unsaved) const {
    auto watched = std::make_shared<Keeping::Watched>(
        Keeping::Watched{*this, platform.desktop(), platform.accessibility(), platform.loginItemService(),
                         std::move(unsaved)});
    const std::weak_ptr<Keeping::Watched> weak = watched;
    watched->desktopObserver =
        watched->desktop->addObserver([weak](platform::SimulatedDesktop::Change change) {
            if (change == platform::SimulatedDesktop::Change::grants) {
                Keeping::Watched::changed(weak);
            }
        });
    watched->trustObserver =
        watched->accessibility->addTrustObserver([weak] { Keeping::Watched::changed(weak); });
    watched->loginItemObserver = watched->loginItem->addObserver([weak] { Keeping::Watched::changed(weak); });
    return std::unique_ptr<Keeping>(new Keeping(std::move(watched)));
}

DesktopStateFolder::Keeping::Keeping(std::shared_ptr<Watched> watched) : watched_(std::move(watched)) {}

DesktopStateFolder::Keeping::~Keeping() {
    watched_->desktop->removeObserver(watched_->desktopObserver);
    watched_->accessibility->removeTrustObserver(watched_->trustObserver);
    watched_->loginItem->removeObserver(watched_->loginItemObserver);
}

bool DesktopStateFolder::darkAppearance() const {
    const auto settings = saved();
    const auto found = settings.find(darkAppearanceKey);
    return found != settings.end() && found->second.booleanValue().value_or(false);
}

bool DesktopStateFolder::setDarkAppearance(bool dark) const {
    return update([dark](auto& settings) {
        settings.insert_or_assign(darkAppearanceKey, platform::PropertyListValue::boolean(dark));
    });
}

bool DesktopStateFolder::setShiftAtNextLaunch(bool held) const {
    return update([held](auto& settings) {
        if (held) {
            settings.insert_or_assign(shiftAtNextLaunchKey, platform::PropertyListValue::boolean(true));
        } else {
            settings.erase(shiftAtNextLaunchKey);
        }
    });
}

namespace {

// What the file holds; nothing when it is missing or cannot be read.
std::optional<platform::PropertyListValue::Dictionary> readSettings(const std::filesystem::path& file) {
    auto read = platform::PropertyListFile::read(file);
    if (read.status != platform::PropertyListFile::ReadResult::Status::ok) {
        return std::nullopt;
    }
    return std::move(read.dictionary);
}

} // namespace

platform::PropertyListValue::Dictionary DesktopStateFolder::saved() const {
    std::lock_guard lock(*fileLock_);
    return readSettings(settingsFile()).value_or(platform::PropertyListValue::Dictionary{});
}

bool DesktopStateFolder::update(
    const std::function<void(platform::PropertyListValue::Dictionary&)>& change) const {
    std::lock_guard lock(*fileLock_);
    const auto before = readSettings(settingsFile());
    auto settings = before.value_or(platform::PropertyListValue::Dictionary{});
    change(settings);
    // A file that holds all of it already is left as it is: the grants kept
    // as they change are saved once more at the end, and a switch set to what
    // it was changes nothing.
    if (before == settings) {
        return true;
    }
    return platform::PropertyListFile::write(settingsFile(), settings);
}

} // namespace pellacor::demo
