/*
 * Builds the panel that drives the simulated desktop. The constructor makes and names every widget
 * so scripts can find them, lays them out and wires each control to a setter of the platform.
 * `refresh` reads the platform back into the controls. A settings observer reaches the panel only
 * through the shared `Relay`: it posts `showSettingsPage` as a queued call, and the destructor
 * cuts it off under the relay's mutex. `showSettingsPage` and the button handlers end by calling
 * `refresh`, so the list, buttons and switches follow every change they make.
 */
#include "DemoDesktop/ControlsPanel.h"

#include <QAbstractItemView>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <mutex>

namespace pellacor::demo {

namespace {

// Makes a check box owned by `parent` and gives it the object name a script looks it up by.
QCheckBox* checkBox(const char* name, const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// What the settings' observer reaches from whichever thread opened a page; the
// panel leaves it when it goes.
struct ControlsPanel::Relay {
    // Serialises the observer's read of `panel` with the destructor's reset, so a callback never
    // posts to a panel being destroyed.
    std::mutex mutex;
    // Null once the destructor has run; the observer then posts nothing.
    ControlsPanel* panel = nullptr;
};

ControlsPanel::ControlsPanel(std::shared_ptr<platform::SimulatedPlatform> platform, QWidget* parent)
    : QWidget(parent), platform_(std::move(platform)), applications_(new QComboBox(this)),
      launch_(new QPushButton(tr("Launch"), this)), quit_(new QPushButton(tr("Quit"), this)),
      front_(new QPushButton(tr("Bring to front"), this)), frontNote_(new QLabel(this)),
      camera_(checkBox("controls-camera", tr("Camera on"), this)),
      microphone_(checkBox("controls-microphone", tr("Microphone on"), this)),
      accessibility_(checkBox("controls-accessibility", tr("Accessibility granted"), this)),
      layoutFolder_(checkBox("controls-layout-folder", tr("Layout folder granted"), this)),
      notch_(checkBox("controls-notch", tr("Screen with a notch"), this)),
      dark_(checkBox("controls-dark", tr("Dark appearance"), this)),
      shiftAtNextLaunch_(
          checkBox("controls-shift-at-next-launch", tr("Hold ⇧ Shift at the next launch"), this)),
      settingsPage_(new QLabel(this)), relay_(std::make_shared<Relay>()) {
    setObjectName("controls-panel");
    applications_->setObjectName("controls-applications");
    // Its open list is a window of its own, the frame around the list: named,
    // a script sees when it shows.
    applications_->view()->parentWidget()->setObjectName("controls-applications-list");
    launch_->setObjectName("controls-launch");
    quit_->setObjectName("controls-quit");
    front_->setObjectName("controls-front");
    frontNote_->setObjectName("controls-front-note");
    frontNote_->setWordWrap(true);
    frontNote_->hide();
    // Keeps the main screen's own housing width when it has one, else `usualHousingWidth`, so
    // `setNotch(true)` later restores the same width.
    if (auto width = platform_->desktop()->mainScreen().cameraHousingWidth) {
        housingWidth_ = *width;
    }

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("<b>The outside world</b>"), this);
    layout->addWidget(title);
    layout->addWidget(applications_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(launch_);
    buttons->addWidget(quit_);
    layout->addLayout(buttons);
    layout->addWidget(front_);
    layout->addWidget(frontNote_);
    // The switches appear top to bottom in this order.
    for (QCheckBox* box :
         {camera_, microphone_, accessibility_, layoutFolder_, notch_, dark_, shiftAtNextLaunch_}) {
        layout->addWidget(box);
    }
    settingsPage_->setObjectName("controls-settings-page");
    settingsPage_->setWordWrap(true);
    settingsPage_->setFrameShape(QFrame::StyledPanel);
    settingsPage_->hide();
    layout->addWidget(settingsPage_);
    auto* keys = new QLabel(tr("Ctrl stands for ⌘ Command,\n"
                               "Alt for ⌥ Option,\n"
                               "Super (the logo key) for ⌃ Control:\n"
                               "⌃⇧B is Super+Shift+B.\n"
                               "Ctrl-drag an item in the bar to move it."),
                            this);
    keys->setObjectName("controls-keys");
    keys->setWordWrap(true);
    layout->addWidget(keys);
    layout->addStretch();
    setFixedWidth(240);

    // Both buttons go through `launchOrQuit`, which acts on the application chosen in the list and
    // then refreshes.
    connect(launch_, &QPushButton::clicked, this, [this] { launchOrQuit(true); });
    connect(quit_, &QPushButton::clicked, this, [this] { launchOrQuit(false); });
    connect(front_, &QPushButton::clicked, this, [this] {
        // The chosen application becomes the active one with its windows in
        // front, as the system's application switcher makes it.
        if (const QVariant pid = applications_->currentData(); pid.isValid()) {
            platform_->desktop()->activate(pid.toInt());
        }
        refresh();
    });
    // Another choice in the list re-enables the buttons and rewrites the front note for that
    // application.
    connect(applications_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(camera_, &QCheckBox::toggled, this,
            [this](bool on) { platform_->captureDevices()->setCameraRunning(on); });
    connect(microphone_, &QCheckBox::toggled, this, [this](bool on) { setMicrophone(on); });
    connect(accessibility_, &QCheckBox::toggled, this,
            [this](bool on) { platform_->accessibility()->setTrusted(on); });
    connect(layoutFolder_, &QCheckBox::toggled, this,
            [this](bool on) { platform_->desktop()->setMenuBarContainerGranted(on); });
    connect(notch_, &QCheckBox::toggled, this, [this](bool on) { setNotch(on); });
    // The appearance and Shift switches only re-emit their state as signals; the panel itself
    // changes nothing on the platform for them.
    connect(dark_, &QCheckBox::toggled, this, &ControlsPanel::darkAppearanceChanged);
    connect(shiftAtNextLaunch_, &QCheckBox::toggled, this, &ControlsPanel::shiftAtNextLaunchChanged);

    // The list is filled once, in the desktop's order, with each process identifier as item data;
    // `refresh` later rewrites items by position.
    for (const auto& app : platform_->desktop()->applications()) {
        applications_->addItem(QString::fromStdString(app.localizedName), app.processIdentifier);
    }
    // Set before the observer is added, so a callback that fires right away already reaches the
    // panel.
    relay_->panel = this;
    // The callback holds the relay, not the panel, so it stays valid after the panel has gone.
    settingsObserver_ = platform_->systemSettings()->addObserver([relay = relay_] {
        std::lock_guard lock(relay->mutex);
        if (relay->panel != nullptr) {
            // Queued, so `showSettingsPage` runs in the panel's event loop rather than on
            // whichever thread opened the page.
            QMetaObject::invokeMethod(relay->panel, &ControlsPanel::showSettingsPage, Qt::QueuedConnection);
        }
    });
    refresh();
}

ControlsPanel::~ControlsPanel() {
    // The observer is removed first; clearing the pointer under the lock then waits out any
    // callback still posting.
    platform_->systemSettings()->removeObserver(settingsObserver_);
    std::lock_guard lock(relay_->mutex);
    relay_->panel = nullptr;
}

void ControlsPanel::showSettingsPage() {
    using Settings = platform::SimulatedSystemSettings;
    // No open page hides the label, so closing the page also clears it here.
    const auto page = platform_->systemSettings()->openPage();
    if (!page) {
        settingsPage_->hide();
        return;
    }
    // Only the Accessibility anchor of the security pane gets its own text and focus; any other
    // page is named by pane and anchor.
    const bool accessibility =
        page->pane == Settings::securityPane && page->anchor == Settings::accessibilityAnchor;
    if (accessibility) {
        settingsPage_->setText(tr("System Settings: Privacy & Security › Accessibility.\n"
                                  "Switch the permission on above."));
    } else {
        settingsPage_->setText(
            tr("System Settings: %1 %2")
                .arg(QString::fromStdString(page->pane), QString::fromStdString(page->anchor)));
    }
    settingsPage_->show();
    // Re-reads the switches so the Accessibility box shows the current trust before it takes
    // focus.
    refresh();
    // The settings come to the front, as the system brings its window forward.
    window()->raise();
    window()->activateWindow();
    if (accessibility) {
        accessibility_->setFocus(Qt::OtherFocusReason);
    }
}

void ControlsPanel::refresh() {
    const auto& desktop = *platform_->desktop();
    const auto apps = desktop.applications();
    // Launching gives an application a fresh process identifier: the list follows by position.
    for (int i = 0; i < applications_->count() && i < static_cast<int>(apps.size()); ++i) {
        const auto& app = apps[static_cast<std::size_t>(i)];
        applications_->setItemData(i, app.processIdentifier);
        applications_->setItemText(i, QString::fromStdString(app.localizedName) +
                                          (app.isRunning ? QString() : tr(" (not running)")));
    }
    const int current = applications_->currentIndex();
    // False with no selection (index -1) or an index past the desktop's list.
    const bool running = current >= 0 && current < static_cast<int>(apps.size()) &&
                         apps[static_cast<std::size_t>(current)].isRunning;
    // Launch needs a chosen application that is not running, Quit a running one; with no selection
    // both are disabled.
    launch_->setEnabled(current >= 0 && !running);
    quit_->setEnabled(running);
    showFront(running ? &apps[static_cast<std::size_t>(current)] : nullptr);

    // Blocks `toggled` while the boxes are set from the platform, so reading state back never
    // calls the setters wired above. The appearance and Shift boxes are not set here.
    const QSignalBlocker blocks[] = {QSignalBlocker(camera_), QSignalBlocker(microphone_),
                                     QSignalBlocker(accessibility_), QSignalBlocker(layoutFolder_),
                                     QSignalBlocker(notch_)};
    const auto devices = platform_->captureDevices()->devices();
    bool cameraOn = false;
    bool microphoneOn = false;
    for (const auto& device : devices) {
        // Core Media IO devices count as the camera; any other device with input streams counts as
        // the microphone. One device running somewhere checks the box.
        if (device.framework == platform::CaptureDevices::Framework::coreMediaIO) {
            cameraOn = cameraOn || device.runningSomewhere;
        } else if (device.inputStreams > 0) {
            microphoneOn = microphoneOn || device.runningSomewhere;
        }
    }
    camera_->setChecked(cameraOn);
    microphone_->setChecked(microphoneOn);
    accessibility_->setChecked(platform_->accessibility()->isProcessTrusted());
    layoutFolder_->setChecked(desktop.isMenuBarContainerGranted());
    notch_->setChecked(desktop.mainScreen().cameraHousingWidth.has_value());
}

void ControlsPanel::showFront(const platform::SimulatedApplication* chosen) {
    using Policy = platform::SimulatedApplication::ActivationPolicy;
    // A background application cannot be activated on the real system.
    front_->setEnabled(chosen != nullptr && !chosen->isActive &&
                       chosen->activationPolicy != Policy::prohibited);
    // A regular application comes wholly to the front, so it needs no note.
    if (chosen == nullptr || chosen->activationPolicy == Policy::regular) {
        frontNote_->hide();
        return;
    }
    const QString name = QString::fromStdString(chosen->localizedName);
    frontNote_->setText(chosen->activationPolicy == Policy::prohibited
                            ? tr("%1 runs in the background and never comes to the front.").arg(name)
                            : tr("%1 is a menu-bar application: in front it takes the keyboard, and the "
                                 "bar keeps the menus of the regular application in front before it.")
                                  .arg(name));
    frontNote_->show();
}

void ControlsPanel::setDarkAppearance(bool dark) {
    dark_->setChecked(dark);
}

void ControlsPanel::launchOrQuit(bool launch) {
    const QVariant pid = applications_->currentData();
    // No selection, so there is no identifier to act on.
    if (!pid.isValid()) {
        return;
    }
    auto& desktop = *platform_->desktop();
    if (launch) {
        desktop.launch(pid.toInt());
    } else {
        // Quit is done by marking the process not running; launching goes through `launch`, which
        // may give a new identifier.
        desktop.setRunning(pid.toInt(), false);
    }
    refresh();
}

void ControlsPanel::setNotch(bool notched) {
    auto screens = platform_->desktop()->screens();
    if (notched) {
        // Changes only the first screen of the list and hands the whole list back to the desktop.
        screens.front().cameraHousingWidth = housingWidth_;
    } else {
        screens.front().cameraHousingWidth.reset();
    }
    platform_->desktop()->setScreens(std::move(screens));
}

void ControlsPanel::setMicrophone(bool on) {
    auto& devices = *platform_->captureDevices();
    // Switches only the first Core Audio device with input streams; with none, the toggle changes
    // nothing.
    for (const auto& device : devices.devices(platform::CaptureDevices::Framework::coreAudio)) {
        if (device.inputStreams > 0) {
            devices.setRunningSomewhere(device.framework, device.objectID, on);
            return;
        }
    }
}

} // namespace pellacor::demo
