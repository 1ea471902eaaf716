#pragma once

#include "Platform/PropertyListValue.h"
#include "Platform/Simulated/Scenario.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pellacor::demo {

// Where the demo desktop keeps the simulated computer between runs: the
// simulated user's home folder ("home", with the menu bar's layout table and the
// program's preference files), the simulated disk ("disk", standing for "/"),
// and the grants the person gave through the controls panel ("desktop.plist"),
// with the login item's status, the desktop's appearance and the wish to hold
// Shift as the program next starts.
//
// Copies stand for the same folder, and the file is read and written by one of
// them at a time, whichever thread asks.
class DesktopStateFolder {
public:
    static constexpr const char* settingsFileName = "desktop.plist";
    static constexpr const char* accessibilityKey = "AccessibilityTrusted";
    static constexpr const char* layoutFolderKey = "MenuBarContainerGranted";
    static constexpr const char* shiftAtNextLaunchKey = "ShiftHeldAtNextLaunch";
    // The login-item service's status, as its raw value.
    static constexpr const char* loginItemKey = "LoginItemStatus";
    static constexpr const char* darkAppearanceKey = "DarkAppearance";

    // While held, the grants and the login item are kept (see `keep`).
    class Keeping;

    explicit DesktopStateFolder(std::filesystem::path folder)
        : folder_(std::move(folder)), fileLock_(std::make_shared<std::mutex>()) {}

    // "pellacor/desktop" under $XDG_STATE_HOME when it is an absolute path, else
    // under ~/.local/state; nothing without either.
    static std::optional<std::filesystem::path> location();
    static std::optional<std::filesystem::path> location(const std::optional<std::string>& xdgStateHome,
                                                         const std::optional<std::string>& home);

    std::filesystem::path home() const { return folder_ / "home"; }
    std::filesystem::path disk() const { return folder_ / "disk"; }
    std::filesystem::path settingsFile() const { return folder_ / settingsFileName; }

    // Makes the folders and points the scenario at them (unless it names its own
    // home or root), with the grants saved last time. Shift asked for at this
    // launch is held as the program starts, and only this once: the wish is
    // taken out of the file. False when a folder cannot be made or the wish
    // cannot be taken out; then `problem`, when given, says which folder or
    // file and the system's reason, in Japanese for the program's message.
    bool prepare(platform::Scenario& scenario, std::string* problem = nullptr) const;
    // Keeps the grants and the login item as they stand now, and any other
    // setting of the file.
    // False when the file cannot be written.
    bool save(const platform::SimulatedPlatform& platform) const;
    // Keeps the grants and the login item whenever they change, for as long as
    // the answer is held, so that a process killed or crashed keeps them as
    // well as one that ends: the person's grants on the controls panel, the
    // layout folder granted through the program's panel, the login item the
    // program switched. Each change is written at once, on the thread that
    // made it; `unsaved`, when given, is told there when the file cannot be
    // written.
    [[nodiscard]] std::unique_ptr<Keeping> keep(const platform::SimulatedPlatform& platform,
                                                std::function<void()> unsaved = {}) const;
    // The desktop's appearance as the person left it: dark or light (also
    // when nothing was kept).
    bool darkAppearance() const;
    // False when the file cannot be written.
    bool setDarkAppearance(bool dark) const;
    // Asks for Shift to be held (or no longer) as the program next starts,
    // whether that is a restart or a relaunch. False when the file cannot be written.
    bool setShiftAtNextLaunch(bool held) const;

private:
    platform::PropertyListValue::Dictionary saved() const;
    // Reads the file, changes what it holds and writes it back, one copy at a
    // time; a readable file the change leaves as it was is not written again.
    // False when it cannot be written.
    bool update(const std::function<void(platform::PropertyListValue::Dictionary&)>& change) const;

    std::filesystem::path folder_;
    std::shared_ptr<std::mutex> fileLock_;
};

class DesktopStateFolder::Keeping {
public:
    ~Keeping();
    Keeping(const Keeping&) = delete;
    Keeping& operator=(const Keeping&) = delete;

private:
    friend class DesktopStateFolder;
    struct Watched;
    explicit Keeping(std::shared_ptr<Watched> watched);

    std::shared_ptr<Watched> watched_;
};

} // namespace pellacor::demo
