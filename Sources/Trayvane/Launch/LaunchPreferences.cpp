#include "Trayvane/Launch/LaunchPreferences.h"

#include "MenuBarCore/Safety/OSVersionCheck.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Common/DefaultsKey.h"

namespace pellacor::app {

using system::LoginItemStatus;

namespace {

bool isOnOrWaiting(LoginItemStatus status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

} // namespace

std::optional<coordinator::PauseReason>
LaunchPreferences::pauseReasonAtLaunch(bool modifierHeld, const std::string& currentOS) const {
    if (!defaults.isKnown()) {
        // The version hiding was last confirmed under cannot be told from a
        // first run now: it may be the one that should pause this start.
        // A held key pauses the start for a reason that is known; without
        // one the start pauses as after a system update, and is decided again
        // once the defaults read.
        if (modifierHeld) {
            return coordinator::PauseReason::optionKeyAtLaunch();
        }
        core::Log::app().info("設定のファイルをまだ読めないので、確かめた macOS のバージョンが分かりません。"
                              "アップデートの後と同じく、念のため一時停止で起動します");
        return coordinator::PauseReason::osVersionChanged();
    }
    const auto check =
        core::OSVersionCheck::compare(defaults.string(DefaultsKey::confirmedOSVersion), currentOS);
    if (check.kind() == core::OSVersionCheck::Kind::changed) {
        core::Log::app().info("macOS のバージョンが変わりました（{} → {}）。一時停止で起動します",
                              check.from(), currentOS);
        return coordinator::PauseReason::osVersionChanged();
    }
    if (modifierHeld) {
        return coordinator::PauseReason::optionKeyAtLaunch();
    }
    return std::nullopt;
}

void LaunchPreferences::confirmOSVersion(const std::string& version) {
    if (!defaults.isKnown()) {
        return;
    }
    // A version that could not be stored reads back as set while it waits in
    // the defaults; each confirmation tries again until it is in the file,
    // whoever's write stored what waited meanwhile.
    if (defaults.string(DefaultsKey::confirmedOSVersion) == version &&
        !defaults.isPending(DefaultsKey::confirmedOSVersion)) {
        return;
    }
    if (defaults.setString(DefaultsKey::confirmedOSVersion, version)) {
        core::Log::app().info("macOS {} を確かめたバージョンとして覚えました", version);
    }
}

void LaunchPreferences::applyLoginItemDefault(system::LoginItemControlling& loginItem,
                                              bool inApplicationsFolder) {
    if (!inApplicationsFolder || !defaults.isKnown() ||
        defaults.boolean(DefaultsKey::loginItemDefaultApplied)) {
        return;
    }
    // The mark is stored before the default is applied: a default applied
    // without its mark would be applied again at the next launch, over the
    // user's own choice to turn it off since.
    if (!defaults.setBool(DefaultsKey::loginItemDefaultApplied, true)) {
        forgetLoginItemDefault();
        core::Log::app().notice("ログイン時に起動の既定を覚えておけないため、今回は入れません");
        return;
    }
    if (isOnOrWaiting(loginItem.status())) {
        return;
    }
    const auto result = loginItem.setEnabled(true);
    switch (result.kind()) {
    case system::SystemResult<LoginItemStatus>::Kind::ok: {
        const LoginItemStatus status = *result.value();
        core::Log::app().notice("ログイン時に起動を入れました（既定。状態 {}）", system::toString(status));
        if (!isOnOrWaiting(status)) {
            forgetLoginItemDefault();
        }
        return;
    }
    case system::SystemResult<LoginItemStatus>::Kind::unavailable:
        core::Log::app().error("ログイン時に起動を入れられませんでした（{}）",
                               system::toString(*result.reason()));
        forgetLoginItemDefault();
        return;
    case system::SystemResult<LoginItemStatus>::Kind::timeout:
        forgetLoginItemDefault();
        return;
    }
}

void LaunchPreferences::forgetLoginItemDefault() {
    // Should this fail too, the mark that stays only keeps the default from
    // being tried again, which never goes against the user.
    defaults.remove(DefaultsKey::loginItemDefaultApplied);
}

} // namespace pellacor::app
