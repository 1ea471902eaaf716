/*
 * Shows the program's control on the status bar and keeps its icon and tooltip in step with the
 * menu bar state. `show` records `state_` and `pauseReason_`, and those two values then drive the
 * icon, the tooltip, how a click is decided and which facts the menu is built from. A click goes
 * to `ControlClick::decide` together with the held modifier keys and the state. The result opens
 * the permission guide, toggles, or opens the menu. The menu is rebuilt on every open from facts
 * queried through `actions_`. Entries with no handler lose their action, and a chosen entry is
 * dispatched by `choose`.
 */
#include "Trayvane/StatusItem/ControlItem.h"

#include "MenuBarCore/Planning/DragSorting.h"
#include "MenuBarCore/Planning/OwnItemPlacement.h"
#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/StatusItem/ControlClick.h"
#include "Trayvane/StatusItem/ControlMenuView.h"
#include "Trayvane/StatusItem/StatusItemMenu.h"
#include "Trayvane/StatusItem/SymbolImage.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/BroomIcon.h"

#include <QCoreApplication>
#include <QMenu>

namespace pellacor::app {

using coordinator::PauseReason;
using core::localized;
using core::MenuBarState;

namespace {

// An empty `std::function` would throw `std::bad_function_call` if called, so an action that was
// never set does nothing instead.
void call(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

} // namespace

// An empty `runMenu` falls back to `StatusItemMenu::runOnPrimaryScreen`. Without a status bar, or
// when the bar gives no item, `statusItem_` stays empty: every call that touches the button is
// skipped, but state is still recorded.
ControlItem::ControlItem(std::shared_ptr<platform::StatusBar> statusBar,
                         std::shared_ptr<platform::InputState> input, MenuRunner runMenu,
                         std::shared_ptr<platform::ProgramWindows> programWindows)
    : statusBar_(std::move(statusBar)), input_(std::move(input)),
      runMenu_(runMenu ? std::move(runMenu) : MenuRunner(StatusItemMenu::runOnPrimaryScreen)),
      programWindows_(std::move(programWindows)), menu_(std::make_unique<QMenu>()) {
    if (statusBar_) {
        statusItem_ = statusBar_->statusItem(platform::StatusItem::squareLength);
    }
    if (statusItem_) {
        statusItem_->setAccessibilityLabel("Pellacor");
        statusItem_->setAccessibilityIdentifier(std::string(core::DragSorting::dividerIdentifier));
        // The handler captures `this`, which is why the destructor clears it.
        statusItem_->setAction(
            [this](const platform::StatusItem::ClickEvent& event) { buttonPressed(event); });
    }
    menu_->setObjectName("trv-control-menu");
    menu_->setFont(AppFont::nsBody());
    // Gives the button the starting icon and tooltip before anything else reports a state, so it
    // never shows blank.
    show(MenuBarState::starting, std::nullopt);
    // The button's window exists only when there is a status item and it has a window. Its absence
    // is logged as an error and is not fatal.
    const auto window = statusItem_ ? statusItem_->buttonWindow() : std::nullopt;
    if (window) {
        core::Log::app().info("操作口を置きました（窓 {}・位置 {}）", window->number,
                              window->frame.description());
    } else {
        core::Log::app().error("操作口の窓がありません");
    }
}

void ControlItem::quitApplication() {
    QCoreApplication::quit();
}

ControlItem::~ControlItem() {
    if (statusItem_) {
        // The button outlives this object on the bar; its clicks must not reach it.
        statusItem_->setAction(nullptr);
    }
}

// The return after the switch covers a kind value outside the listed enumerators. It reuses the
// generic "cannot read" text.
std::string ControlItem::problemText(const system::HealthProblem& problem) {
    using Kind = system::HealthProblem::Kind;
    switch (problem.kind()) {
    case Kind::cannotRead:
        return localized("アイコンを読めません");
    case Kind::readTimedOut:
        return localized("アイコンを読むのに時間がかかりすぎました");
    case Kind::noItems:
        return localized("アイコンが1つも読めません");
    case Kind::ownItemMissing:
        return localized("自分の操作口が見つかりません");
    case Kind::hidingComponentMissing:
        return localized("隠す仕組みが macOS に見つかりません");
    case Kind::notInApplicationsFolder:
        return localized("アプリケーションフォルダに入れてください");
    case Kind::hidingDidNotTakeEffect:
        return localized("隠す指示が効きませんでした");
    }
    return localized("アイコンを読めません");
}

// Most states map straight to a text. `paused` breaks out so the text can come from the pause
// reason instead.
std::string ControlItem::stateText(MenuBarState state, const std::optional<PauseReason>& reason) {
    using Kind = PauseReason::Kind;
    switch (state) {
    case MenuBarState::starting:
        return localized("起動しています");
    case MenuBarState::needsPermission:
        return localized("アクセシビリティの許可を待っているので、何も隠していません");
    case MenuBarState::paused:
        break;
    case MenuBarState::collapsed:
        return localized("アイコンをしまっています");
    case MenuBarState::revealed:
        return localized("隠したアイコンを出しています");
    case MenuBarState::revealedAll:
        return localized("「いつも隠す」も全部出しています");
    case MenuBarState::privacyOverride:
        return localized("カメラを使用中なので、全部見せています");
    }
    // A pause with no reason reads exactly like a manual pause.
    if (!reason) {
        return localized("一時停止中（全部見せています）");
    }
    switch (reason->kind()) {
    case Kind::manual:
        return localized("一時停止中（全部見せています）");
    case Kind::optionKeyAtLaunch:
        return localized("⇧ か ⌥ を押して起動したので、一時停止中です");
    case Kind::osVersionChanged:
        return localized("macOS が新しくなったので、念のため一時停止中です。下の「再開」を選んでください");
    case Kind::controlRemoved:
        return localized("⚠ 一時停止中：メニューバーへの表示が切られています");
    case Kind::healthProblems:
        break;
    }
    // Health problems are joined after the warning prefix. Two problems A and B give prefix + A +
    // separator + B. An empty list leaves only the prefix.
    std::string text = localized("⚠ 一時停止中：");
    const std::string separator = localized("・");
    bool first = true;
    for (const auto& problem : reason->problems()) {
        if (!first) {
            text += separator;
        }
        text += problemText(problem);
        first = false;
    }
    return text;
}

// The strings returned here are symbol names. `image` maps the two broom names to `BroomIcon` and
// looks up any other name as a symbol, so the names must match on both sides.
std::string_view ControlItem::iconName(MenuBarState state, const std::optional<PauseReason>& reason) {
    switch (state) {
    case MenuBarState::starting:
    case MenuBarState::collapsed:
        return "broom";
    case MenuBarState::revealed:
    case MenuBarState::revealedAll:
        return "broom.circle";
    case MenuBarState::needsPermission:
        return "exclamationmark.triangle";
    case MenuBarState::privacyOverride:
        return "video.circle";
    case MenuBarState::paused:
        break;
    }
    // A pause caused by a removed control or by health problems gets the same warning triangle as
    // a missing permission. Any other pause gets the plain pause icon.
    if (reason && (reason->kind() == PauseReason::Kind::controlRemoved ||
                   reason->kind() == PauseReason::Kind::healthProblems)) {
        return "exclamationmark.triangle";
    }
    return "pause.circle";
}

std::optional<platform::StatusItemImage> ControlItem::image(MenuBarState state,
                                                            const std::optional<PauseReason>& reason) {
    const std::string_view name = iconName(state, reason);
    if (name == "broom") {
        return BroomIcon::image(false);
    }
    if (name == "broom.circle") {
        return BroomIcon::image(true);
    }
    return SymbolImage::named(name);
}

// Both values are stored before the status item check, so click decisions and the menu use the
// newest state even when there is no button.
void ControlItem::show(MenuBarState state, std::optional<PauseReason> reason) {
    state_ = state;
    pauseReason_ = std::move(reason);
    if (!statusItem_) {
        return;
    }
    statusItem_->setImage(image(state_, pauseReason_));
    statusItem_->setToolTip(localized("Pellacor：") + stateText(state_, pauseReason_));
}

std::optional<core::Rect> ControlItem::buttonFrame() const {
    const auto window = statusItem_ ? statusItem_->buttonWindow() : std::nullopt;
    return window ? std::optional<core::Rect>(window->frame) : std::nullopt;
}

// With no button window there is nothing to judge, hence `nullopt`. The replica window count is
// logged only when it differs from the last count seen, which keeps repeated polls out of the log.
// The verdict itself is left to `OwnItemPlacement::judgeReplicas`.
std::optional<bool> ControlItem::isShownInMenuBar() {
    if (!statusItem_ || !statusItem_->buttonWindow()) {
        return std::nullopt;
    }
    const int count = statusItem_->replicaWindowCount();
    if (lastReplicaCount_ != count) {
        core::Log::app().notice("メニューバーの写しの窓：{} 個", count);
        lastReplicaCount_ = count;
    }
    return core::OwnItemPlacement::judgeReplicas(count, sawReplicas_);
}

void ControlItem::buttonPressed(const std::optional<platform::StatusItem::ClickEvent>& event) {
    // With no input source, the click is decided as if no modifier keys were held.
    const std::uint64_t keyboard = input_ ? input_->modifierFlags() : 0;
    const ControlClick click = ControlClick::decide(event, keyboard, state_);
    switch (click.kind) {
    case ControlClick::Kind::openPermissionGuide:
        call(actions_->onOpenPermissionGuide);
        return;
    case ControlClick::Kind::openMenu:
        openMenu();
        return;
    case ControlClick::Kind::toggle:
        if (actions_->onToggle) {
            actions_->onToggle(click.withAll);
        }
        return;
    }
}

std::vector<ControlMenuEntry> ControlItem::menuModel() const {
    // Each fact is queried when the menu opens, so the menu shows current values. An optional
    // query that is unset leaves its fact at the default. An unset boolean query counts as false.
    ControlMenu::Facts facts;
    facts.state = state_;
    facts.pauseReason = pauseReason_;
    facts.hotkeyNote = hotkeyNote;
    if (actions_->documentNotice) {
        facts.documentNotice = actions_->documentNotice();
    }
    if (actions_->keptOffForRoom) {
        facts.keptOffForRoom = actions_->keptOffForRoom();
    }
    if (actions_->foldedWhileRevealed) {
        facts.foldedWhileRevealed = actions_->foldedWhileRevealed();
    }
    facts.userSwitchAvailable = userSwitchAvailable;
    if (actions_->profileChoices) {
        facts.profiles = actions_->profileChoices();
    }
    facts.profileIsAutomatic = actions_->profileIsAutomatic && actions_->profileIsAutomatic();
    facts.isCheckingForUpdate = actions_->isCheckingForUpdate && actions_->isCheckingForUpdate();
    auto entries = ControlMenu::build(facts);
    // Runs last, so that every entry the builder produced, including nested ones, is checked
    // against the handlers.
    withoutUnhandled(entries);
    return entries;
}

// Both `help` and `notice` depend on `onOpenHelp`. `none` is never handled. The final return
// covers values outside the enumerators.
bool ControlItem::handles(ControlAction action) const {
    switch (action) {
    case ControlAction::none:
        return false;
    case ControlAction::revealAll:
        return static_cast<bool>(actions_->onToggle);
    case ControlAction::pause:
        return static_cast<bool>(actions_->onPause);
    case ControlAction::resume:
        return static_cast<bool>(actions_->onResume);
    case ControlAction::permissionGuide:
        return static_cast<bool>(actions_->onOpenPermissionGuide);
    case ControlAction::switchUser:
        return static_cast<bool>(actions_->onSwitchUser);
    case ControlAction::settings:
        return static_cast<bool>(actions_->onOpenSettings);
    case ControlAction::help:
    case ControlAction::notice:
        return static_cast<bool>(actions_->onOpenHelp);
    case ControlAction::about:
        return static_cast<bool>(actions_->onOpenAbout);
    case ControlAction::feedback:
        return static_cast<bool>(actions_->onSendFeedback);
    case ControlAction::update:
        return static_cast<bool>(actions_->onCheckForUpdate);
    case ControlAction::profile:
        return static_cast<bool>(actions_->onSwitchProfile);
    case ControlAction::manageProfiles:
        return static_cast<bool>(actions_->onManageProfiles);
    case ControlAction::quit:
        return static_cast<bool>(actions_->terminate);
    }
    return false;
}

// Recurses into each entry's submenu, so nested entries are stripped by the same rule as top-level
// ones.
void ControlItem::withoutUnhandled(std::vector<ControlMenuEntry>& entries) const {
    for (auto& entry : entries) {
        // An entry nobody acts on stays in the menu, greyed, so that its text still reads.
        if (!handles(entry.action)) {
            entry.action = ControlAction::none;
        }
        withoutUnhandled(entry.submenu);
    }
}

void ControlItem::openMenu() {
    core::Log::app().info("操作口のメニューを開きます");
    // The menu is filled before the status item check. Without an item it is populated but never
    // opened.
    ControlMenuView::populate(*menu_, menuModel(), [this](const ControlMenuEntry& entry) { choose(entry); });
    if (!statusItem_) {
        return;
    }
    // Opening goes through the runner and program windows given at construction.
    StatusItemMenu::open(*statusItem_, *menu_, runMenu_, programWindows_);
}

void ControlItem::choose(const ControlMenuEntry& entry) {
    switch (entry.action) {
    case ControlAction::none:
        return;
    case ControlAction::revealAll:
        // The state may have moved on while the menu was open.
        if (state_ == MenuBarState::collapsed && actions_->onToggle) {
            actions_->onToggle(true);
        }
        return;
    case ControlAction::pause:
        call(actions_->onPause);
        return;
    case ControlAction::resume:
        call(actions_->onResume);
        return;
    case ControlAction::permissionGuide:
        call(actions_->onOpenPermissionGuide);
        return;
    case ControlAction::switchUser:
        core::Log::app().info("操作口のメニューで利用者の切り替えが押されました");
        call(actions_->onSwitchUser);
        return;
    case ControlAction::settings:
        core::Log::app().info("「設定…」が押されました");
        call(actions_->onOpenSettings);
        return;
    // `help` opens help with no topic. `notice` passes the entry's own topic, so the same handler
    // serves both.
    case ControlAction::help:
        if (actions_->onOpenHelp) {
            actions_->onOpenHelp(std::nullopt);
        }
        return;
    case ControlAction::notice:
        if (actions_->onOpenHelp) {
            actions_->onOpenHelp(entry.topic);
        }
        return;
    case ControlAction::about:
        call(actions_->onOpenAbout);
        return;
    case ControlAction::feedback:
        call(actions_->onSendFeedback);
        return;
    case ControlAction::update:
        call(actions_->onCheckForUpdate);
        return;
    case ControlAction::profile:
        // A profile entry without an id does nothing, even when a switch handler is set.
        if (entry.profileID && actions_->onSwitchProfile) {
            actions_->onSwitchProfile(*entry.profileID);
        }
        return;
    case ControlAction::manageProfiles:
        call(actions_->onManageProfiles);
        return;
    case ControlAction::quit:
        call(actions_->terminate);
        return;
    }
}

} // namespace pellacor::app
