#pragma once

#include "MenuBarCore/Model/FeatureSwitch.h"
#include "MenuBarCore/Model/MenuBarState.h"
#include "MenuBarCore/Support/Observers.h"
#include "MenuBarSystem/Login/LoginItemStatus.h"
#include "Trayvane/Common/HandedOnce.h"
#include "Trayvane/Coordinator/PauseReason.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellacor::app {

// The model behind the settings' General page: the login item's status and
// whether its last change failed, the Accessibility trust, whether the program
// runs from the Applications folder, the coordinator's state and pause reason,
// and the feature switches, one per row of the table of switches (which also
// gives their values before the delegate sets them). The page only reads it
// and calls its callbacks; the application delegate performs each action and writes the
// result back, so a switch flips only once the delegate has stored it. Plain
// C++, observable; every setter stores an equal value without telling
// anyone. Main thread.
class GeneralModel {
public:
    enum class Property {
        loginStatus,
        loginChangeFailed,
        trusted,
        inApplicationsFolder,
        state,
        pauseReason,
        unsavedSwitches,
        // Then one value per feature switch, in the switches' order: see
        // `switchProperty`.
        firstSwitch,
    };
    // What observers are told when a feature switch changes.
    static constexpr Property switchProperty(core::FeatureSwitch which) {
        return static_cast<Property>(static_cast<std::size_t>(Property::firstSwitch) + core::indexOf(which));
    }

    system::LoginItemStatus loginStatus() const { return loginStatus_; }
    void setLoginStatus(system::LoginItemStatus status) {
        observers.assign(loginStatus_, status, Property::loginStatus);
    }
    // The last attempt to switch the login item did not reach the wanted status.
    bool loginChangeFailed() const { return loginChangeFailed_; }
    void setLoginChangeFailed(bool failed) {
        observers.assign(loginChangeFailed_, failed, Property::loginChangeFailed);
    }
    // Nothing until the coordinator has asked.
    std::optional<bool> trusted() const { return trusted_; }
    void setTrusted(std::optional<bool> trusted) { observers.assign(trusted_, trusted, Property::trusted); }
    bool inApplicationsFolder() const { return inApplicationsFolder_; }
    void setInApplicationsFolder(bool inside) {
        observers.assign(inApplicationsFolder_, inside, Property::inApplicationsFolder);
    }
    // The coordinator's effective state, and why it is paused.
    core::MenuBarState state() const { return state_; }
    void setState(core::MenuBarState state) { observers.assign(state_, state, Property::state); }
    const std::optional<coordinator::PauseReason>& pauseReason() const { return pauseReason_; }
    void setPauseReason(std::optional<coordinator::PauseReason> reason) {
        observers.assign(pauseReason_, std::move(reason), Property::pauseReason);
    }

    // A feature switch, as stored in the user defaults.
    bool switchOn(core::FeatureSwitch which) const { return switches_[core::indexOf(which)]; }
    void setSwitch(core::FeatureSwitch which, bool on) {
        observers.assign(switches_[core::indexOf(which)], on, switchProperty(which));
    }

    // The switches whose values wait in the defaults to be stored, in the
    // page's order: they work for this run, and are stored by the next write
    // to the defaults that is stored, whoever makes it (without one they fall
    // back at the next launch). The delegate keeps the list to what the
    // defaults say is pending.
    const std::vector<core::FeatureSwitch>& unsavedSwitches() const { return unsavedSwitches_; }
    void setUnsavedSwitches(std::vector<core::FeatureSwitch> switches) {
        observers.assign(unsavedSwitches_, std::move(switches), Property::unsavedSwitches);
    }
    // Adds a switch to those not stored, in the page's order.
    void markUnsaved(core::FeatureSwitch which);
    // Why they could not be stored, in words for the person; empty when not
    // known. Told as `unsavedSwitches`.
    const std::string& unsavedReason() const { return unsavedReason_; }
    void setUnsavedReason(std::string reason) {
        observers.assign(unsavedReason_, std::move(reason), Property::unsavedSwitches);
    }
    // The warning the page shows above the switches while one could not be
    // stored, naming them by their labels, with the reason when known;
    // nothing when all are stored.
    std::optional<std::string> saveWarning() const;

    // The note under the login check box, or nothing: a failed change first,
    // then what the status asks of the user. Worked out on every read.
    std::optional<std::string> loginNote() const;
    // The permission section's status line, from the trust and the state.
    std::string permissionText() const;

    // What the page reports, handed over once by `connect`; each is called only
    // when set.
    struct Actions {
        std::function<void(bool)> onSetLoginItem{};
        // A switch's box asks for the value given.
        std::function<void(core::FeatureSwitch, bool)> onSetSwitch{};
        std::function<void()> onOpenLoginSettings{};
        std::function<void()> onOpenPermissionGuide{};
        std::function<void()> onPause{};
        std::function<void()> onResume{};
        std::function<void()> onOpenHelp{};
    };
    void connect(Actions actions) { actions_.take(std::move(actions)); }
    const Actions& actions() const { return actions_.get(); }

    core::Observers<Property> observers;

private:
    system::LoginItemStatus loginStatus_ = system::LoginItemStatus::notRegistered;
    bool loginChangeFailed_ = false;
    std::optional<bool> trusted_;
    bool inApplicationsFolder_ = true;
    core::MenuBarState state_ = core::MenuBarState::starting;
    std::optional<coordinator::PauseReason> pauseReason_;
    std::array<bool, core::featureSwitchCount> switches_ = defaultSwitches();
    std::vector<core::FeatureSwitch> unsavedSwitches_;
    std::string unsavedReason_;

    // Each switch as it reads when absent from the defaults.
    static std::array<bool, core::featureSwitchCount> defaultSwitches();
    HandedOnce<Actions> actions_{"GeneralModel"};
};

} // namespace pellacor::app
