#pragma once

// The whole program run on the demo desktop, for the pictures of it in use.
#include "Concurrency/Qt/QtExecutor.h"
#include "DemoDesktop/DesktopView.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Trayvane/App/AppDelegate.h"

#include <QImage>
#include <QRectF>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::screenshots {

// The program itself on the demo desktop, run as the executable runs it (the
// Qt event loop's executor, real time) over a computer of its own in a
// temporary folder, and used as a person uses it: clicks on the desktop and
// the panels, keys on the desktop's keyboard, the real folder dialog.
class RunningProgram {
public:
    // How the program is started: with the below-bar switch on; with Shift
    // held, so it starts paused; with the layout folder granted, as after the
    // first move that asked for it.
    // With `shownRightOfTheControlItem`, it starts on a bar whose state
    // document has these applications in the shown section (the others
    // hidden) and whose layout table keys each of their items right of the
    // control item, as the order writing leaves them once a person has moved
    // them there.
    struct Launch {
        bool belowBar = false;
        bool shiftAtLaunch = false;
        bool layoutFolderGranted = false;
        std::vector<std::string> shownRightOfTheControlItem{};
    };

    explicit RunningProgram(const Launch& launch);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    app::AppDelegate& delegate() const { return *delegate_; }

    // Waits for the program to collapse the bar after its start; says so when it does not.
    bool collapsed() const;

    // Grants or withdraws the accessibility permission, as System Settings would.
    void setTrusted(bool trusted) const { platform_->accessibility()->setTrusted(trusted); }

    void clickControlItem();
    // A right click on the control item: its menu opens.
    void rightClickControlItem();
    // Where the control item stands in the picture; nothing while it is off the bar.
    std::optional<QRectF> controlItemRect() const;
    // ⌃⇧F on the desktop's keyboard.
    void pressSearchKey() const;
    bool onBar(const std::string& bundleID) const;
    // The control item itself, not just an item of the program.
    bool controlItemOnBar() const;
    bool menuOpenOf(const std::string& bundleID) const;

    // The desktop with the program's visible panels drawn where they stand.
    QImage picture() const;

private:
    QTemporaryDir folder_;
    concurrency::QtExecutor executor_;
    std::shared_ptr<platform::SimulatedPlatform> platform_;
    std::unique_ptr<demo::DesktopView> view_;
    std::shared_ptr<app::AppDelegate> delegate_;
};

constexpr const char* programHiddenApp = "com.example.fernlight";
// A first run's application that the revealed bar has no room for beside the notch.
constexpr const char* notchFoldedApp = "com.example.brambleclip";

// The bar revealed by a click on the control item, once the program has read
// where it draws what: beside the notch it lets every hidden application show
// but has room for only some of them.
bool revealedBesideTheNotch(RunningProgram& program);

// The settings window of the running program on its sections page, `height`
// points tall, saved as NAME-light and NAME-dark (ProgramSettingsShots.cpp).
int saveRunningSections(RunningProgram& program, const QString& folder, int height, const std::string& name);

} // namespace pellacor::screenshots
