/*
 * Holds the General model's values that are worked out from its fields. The default switches come
 * from the switch table. The list of unsaved switches is kept sorted and without duplicates. The
 * save warning, login note and permission line are localized on every read. markUnsaved goes
 * through setUnsavedSwitches, so observers hear only of a real change.
 */
#include "Trayvane/Settings/GeneralModel.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Common/FeatureSwitchTable.h"

#include <algorithm>

namespace pellacor::app {

using core::localized;

std::array<bool, core::featureSwitchCount> GeneralModel::defaultSwitches() {
    // Zero-initialised, so a switch missing from the table reads false. Each table row then
    // overwrites its own index.
    std::array<bool, core::featureSwitchCount> values{};
    for (const FeatureSwitchInfo& row : FeatureSwitchTable::all()) {
        values[core::indexOf(row.which)] = row.whenAbsent;
    }
    return values;
}

void GeneralModel::markUnsaved(core::FeatureSwitch which) {
    // A copy is made so that the setter can compare old and new. A switch already listed leaves
    // the copy equal, and then no one is told.
    std::vector<core::FeatureSwitch> unsaved = unsavedSwitches_;
    if (std::find(unsaved.begin(), unsaved.end(), which) == unsaved.end()) {
        unsaved.push_back(which);
        // Sorting by the switches' enum order keeps the list in one fixed order, whatever order
        // the marks come in.
        std::sort(unsaved.begin(), unsaved.end());
    }
    setUnsavedSwitches(std::move(unsaved));
}

std::optional<std::string> GeneralModel::saveWarning() const {
    if (unsavedSwitches_.empty()) {
        return std::nullopt;
    }
    std::string names;
    // For two switches labelled A and B, names becomes 「A」、「B」, and the list fills the first %@.
    for (const core::FeatureSwitch which : unsavedSwitches_) {
        if (!names.empty()) {
            names += "、";
        }
        names += "「" + localized(FeatureSwitchTable::of(which).label) + "」";
    }
    if (!unsavedReason_.empty()) {
        return localized(
            "%@を保存できませんでした（%@）。今は効いていますが、アプリを終了すると元に戻ります。",
            {names, unsavedReason_});
    }
    return localized("%@を保存できませんでした。今は効いていますが、アプリを終了すると元に戻ります。",
                     {names});
}

std::optional<std::string> GeneralModel::loginNote() const {
    // A failed attempt outweighs every status: the box shows the old state,
    // and the user must learn why the click did nothing.
    if (loginChangeFailed_) {
        return localized(
            "変えられませんでした。もう一度押すか、システム設定の「ログイン項目」で変えてください。");
    }
    using Status = system::LoginItemStatus;
    // enabled gives no note, and so does notRegistered inside the Applications folder.
    // notRegistered outside it and notFound both fall through to the note about moving the app.
    switch (loginStatus_) {
    case Status::enabled:
        return std::nullopt;
    case Status::requiresApproval:
        return localized("システム設定の「ログイン項目」で、オンにするのを待っています。");
    case Status::notRegistered:
        if (inApplicationsFolder_) {
            return std::nullopt;
        }
        break;
    case Status::notFound:
        break;
    }
    return localized("アプリケーションフォルダに入れると、入れられます。");
}

std::string GeneralModel::permissionText() const {
    // No answer yet gives the checking text, and false gives not granted. When trusted is true but
    // the coordinator still needs permission, the user is told to reopen.
    if (!trusted_) {
        return localized("確かめています…");
    }
    if (!*trusted_) {
        return localized("許可されていません。許可が付くまで、何も隠しません。");
    }
    if (state_ == core::MenuBarState::needsPermission) {
        return localized(
            "許可は付いていますが、まだアイコンを読めません。許可の案内の「開き直す」を押してください。");
    }
    return localized("許可されています。");
}

} // namespace pellacor::app
