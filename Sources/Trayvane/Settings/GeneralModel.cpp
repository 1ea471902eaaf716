#include "Trayvane/Settings/GeneralModel.h"

#include "MenuBarCore/Support/Localized.h"

#include <algorithm>

namespace pellacor::app {

using core::localized;

std::string_view GeneralModel::switchLabel(Property which) {
    switch (which) {
    case Property::hoverReveal:
        return "マウスを乗せて出す";
    case Property::belowBar:
        return "下の段に出す";
    case Property::userSwitcherStandIn:
        return "ユーザの切り替えの代わりのアイコン（ユーザ名など）を出す";
    case Property::dragSort:
        return "⌘ドラッグで置き場所を変える";
    case Property::notchOverflow:
        return "入りきらないアプリを下の段へ";
    default:
        return {};
    }
}

void GeneralModel::markUnsaved(Property which) {
    std::vector<Property> unsaved = unsavedSwitches_;
    if (std::find(unsaved.begin(), unsaved.end(), which) == unsaved.end()) {
        unsaved.push_back(which);
        std::sort(unsaved.begin(), unsaved.end());
    }
    setUnsavedSwitches(std::move(unsaved));
}

std::optional<std::string> GeneralModel::saveWarning() const {
    if (unsavedSwitches_.empty()) {
        return std::nullopt;
    }
    std::string names;
    for (const Property which : unsavedSwitches_) {
        if (!names.empty()) {
            names += "、";
        }
        names += "「" + localized(switchLabel(which)) + "」";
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
