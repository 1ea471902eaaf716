#include "Trayvane/StatusItem/ControlMenu.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/Support/SupportMenuTitle.h"

#include <algorithm>

namespace pellacor::app {

using core::localized;
using core::MenuBarState;

namespace {

bool isHiding(MenuBarState state) {
    return state == MenuBarState::collapsed || state == MenuBarState::revealed ||
           state == MenuBarState::revealedAll;
}

ControlMenuEntry notice(std::string title, HelpTopic topic) {
    ControlMenuEntry entry = ControlMenuEntry::item(std::move(title), ControlAction::notice);
    entry.topic = topic;
    return entry;
}

constexpr std::string_view keptOffForRoomKey = "ノッチの横に場所が無く、出していないアプリ：%@";
constexpr std::string_view foldedWhileRevealedKey = "ノッチの横に場所が無く、出しきれなかったアプリ：%@";

std::string joinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) {
        joined += (joined.empty() ? "" : localized("、")) + name;
    }
    return joined;
}

} // namespace

std::string ControlMenu::keptOffForRoomText(const std::vector<std::string>& names) {
    return localized(keptOffForRoomKey, {joinedNames(names)});
}

std::string ControlMenu::foldedWhileRevealedText(const std::vector<std::string>& names) {
    return localized(foldedWhileRevealedKey, {joinedNames(names)});
}

std::string ControlMenu::namesAndMore(const std::string& names, std::size_t more) {
    return more == 0 ? names : localized("%@ ほか %lld 個", {names, static_cast<long long>(more)});
}

HelpTopic ControlMenu::noticeTopic(MenuBarState state,
                                   const std::optional<coordinator::PauseReason>& reason) {
    using Kind = coordinator::PauseReason::Kind;
    switch (state) {
    case MenuBarState::needsPermission:
        return HelpTopic::permission;
    case MenuBarState::paused:
        if (!reason) {
            return HelpTopic::nothingHidden;
        }
        switch (reason->kind()) {
        case Kind::osVersionChanged:
            return HelpTopic::osUpdated;
        case Kind::controlRemoved:
        case Kind::healthProblems:
            return HelpTopic::warning;
        case Kind::manual:
        case Kind::optionKeyAtLaunch:
            return HelpTopic::nothingHidden;
        }
        return HelpTopic::nothingHidden;
    default:
        return HelpTopic::nothingHidden;
    }
}

std::optional<ControlMenuEntry> ControlMenu::profileMenu(const std::vector<ProfileChoice>& profiles,
                                                         bool profileIsAutomatic) {
    if (profiles.empty()) {
        return std::nullopt;
    }
    ControlMenuEntry parent;
    for (const auto& choice : profiles) {
        ControlMenuEntry entry = ControlMenuEntry::item(choice.name, ControlAction::profile);
        entry.profileID = choice.id;
        entry.isChecked = choice.isActive;
        entry.shortenable = choice.name;
        parent.submenu.push_back(std::move(entry));
    }
    parent.submenu.push_back(ControlMenuEntry::separator());
    parent.submenu.push_back(
        ControlMenuEntry::item(localized("プロファイルを編集…"), ControlAction::manageProfiles));
    const auto active =
        std::find_if(profiles.begin(), profiles.end(), [](const ProfileChoice& c) { return c.isActive; });
    if (active == profiles.end()) {
        parent.title = localized("プロファイル");
    } else {
        parent.title = localized("プロファイル：") + active->name;
        parent.shortenable = active->name;
        if (profileIsAutomatic) {
            parent.title += localized("（自動）");
        }
    }
    return parent;
}

std::vector<ControlMenuEntry> ControlMenu::build(const Facts& facts) {
    std::vector<ControlMenuEntry> entries;
    // Notices: what keeps the program from hiding, a state document whose
    // changes are not saved, and a clashing hot key.
    if (!isHiding(facts.state)) {
        entries.push_back(notice(ControlItem::stateText(facts.state, facts.pauseReason),
                                 noticeTopic(facts.state, facts.pauseReason)));
    }
    if (facts.documentNotice) {
        entries.push_back(notice(*facts.documentNotice, HelpTopic::notSaved));
    }
    // Many or long names: those that fit, and how many more; the whole list is the tip.
    auto roomNotice = [&](const std::vector<std::string>& names, std::string_view key) {
        ControlMenuEntry entry = notice(localized(key, {joinedNames(names)}), HelpTopic::notch);
        entry.shortenable = joinedNames(names);
        entry.listed = names;
        entry.listedTitleKey = std::string(key);
        entries.push_back(std::move(entry));
    };
    if (isHiding(facts.state) && !facts.keptOffForRoom.empty()) {
        roomNotice(facts.keptOffForRoom, keptOffForRoomKey);
    }
    // Only a revealed bar holds what a reveal could not bring onto it.
    if ((facts.state == MenuBarState::revealed || facts.state == MenuBarState::revealedAll) &&
        !facts.foldedWhileRevealed.empty()) {
        roomNotice(facts.foldedWhileRevealed, foldedWhileRevealedKey);
    }
    if (facts.hotkeyNote) {
        entries.push_back(notice(*facts.hotkeyNote, HelpTopic::hotkeys));
    }
    if (!entries.empty()) {
        entries.push_back(ControlMenuEntry::separator());
    }
    if (facts.state == MenuBarState::collapsed) {
        entries.push_back(ControlMenuEntry::item(localized("全部出す（しばらくすると自動でしまう）"),
                                                 ControlAction::revealAll));
    }
    if (facts.state == MenuBarState::needsPermission) {
        entries.push_back(
            ControlMenuEntry::item(localized("許可の案内を開く…"), ControlAction::permissionGuide));
    }
    if (facts.state == MenuBarState::paused) {
        entries.push_back(ControlMenuEntry::item(localized("再開"), ControlAction::resume));
    } else {
        entries.push_back(
            ControlMenuEntry::item(localized("一時停止（再開するまで全部見せる）"), ControlAction::pause));
    }
    if (auto profiles = profileMenu(facts.profiles, facts.profileIsAutomatic)) {
        entries.push_back(std::move(*profiles));
    }
    if (facts.userSwitchAvailable) {
        entries.push_back(ControlMenuEntry::item(localized("ユーザを切り替える（ファストユーザスイッチ）…"),
                                                 ControlAction::switchUser));
    }
    // The keys of the main menu's same commands, named here as the quit entry names its own.
    ControlMenuEntry settings = ControlMenuEntry::item(localized("設定…"), ControlAction::settings);
    settings.keyEquivalent = std::string(1, ',');
    entries.push_back(std::move(settings));
    ControlMenuEntry help = ControlMenuEntry::item(localized("Pellacor のヘルプ"), ControlAction::help);
    help.keyEquivalent = std::string(1, '?');
    entries.push_back(std::move(help));
    entries.push_back(ControlMenuEntry::item(SupportMenuTitle::feedback(), ControlAction::feedback));
    // A running check shows as a disabled entry: no action until it ends.
    entries.push_back(facts.isCheckingForUpdate
                          ? ControlMenuEntry::item(SupportMenuTitle::updateChecking(), ControlAction::none)
                          : ControlMenuEntry::item(SupportMenuTitle::update(), ControlAction::update));
    entries.push_back(ControlMenuEntry::item(localized("Pellacor について"), ControlAction::about));
    entries.push_back(ControlMenuEntry::separator());
    ControlMenuEntry quit = ControlMenuEntry::item(localized("Pellacor を終了"), ControlAction::quit);
    // Not assigned from a literal: GCC 12 at -O3 warns of a false overlap there (its bug 105329).
    quit.keyEquivalent = std::string(1, 'q');
    entries.push_back(std::move(quit));
    return entries;
}

} // namespace pellacor::app
