#include "Trayvane/StatusItem/UserSwitcherItem.h"

#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/StatusItem/SymbolImage.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/QtText.h"

#include <QAction>
#include <QMenu>

namespace pellacor::app {

using core::localized;

// Only the fallback menu is made here; the status item itself appears on the first
// `setShown(true)`.
UserSwitcherItem::UserSwitcherItem(Defaults defaults, LookQuery look, PositionQuery realPosition,
                                   std::shared_ptr<platform::StatusBar> statusBar,
                                   std::shared_ptr<platform::UserAccount> account,
                                   StatusItemMenu::Runner runMenu,
                                   std::shared_ptr<platform::ProgramWindows> programWindows)
    : defaults_(std::move(defaults)), look_(std::move(look)), realPosition_(std::move(realPosition)),
      statusBar_(std::move(statusBar)), account_(std::move(account)), runMenu_(std::move(runMenu)),
      programWindows_(std::move(programWindows)), fallbackMenu_(std::make_unique<QMenu>()) {
    fallbackMenu_->setObjectName("trv-user-switcher-menu");
    fallbackMenu_->setFont(AppFont::nsBody());
}

UserSwitcherItem::~UserSwitcherItem() {
    if (statusItem_) {
        // The button may outlive this object on the bar; its clicks must not reach it.
        statusItem_->setAction(nullptr);
    }
}

// Hiding while the fallback menu is open only marks the removal, and the menu's close callback
// carries it out. Showing again clears the mark, so a hide followed by a show during one menu
// leaves the item in place.
void UserSwitcherItem::setShown(bool shown) {
    if (shown) {
        removeAfterFallback_ = false;
        showItem();
        return;
    }
    removeAfterFallback_ = isShowingFallback_;
    if (!isShowingFallback_) {
        removeItem();
    }
}

// Does nothing when an item already exists, so repeated shows create no second button. Without a
// status bar there is never an item.
void UserSwitcherItem::showItem() {
    if (statusItem_ || !statusBar_) {
        return;
    }
    // The system places a new item where its autosave name's position says, so
    // the stand-in first appears where the real item sat. A position the
    // system already keeps for it is never replaced.
    const std::string key(positionKey);
    if (defaults_.preferences && !defaults_.preferences->copyValue(key, defaults_.domain)) {
        if (const auto position = realPosition_ ? realPosition_() : std::nullopt) {
            defaults_.preferences->setValue(key, platform::PropertyListValue::real(*position),
                                            defaults_.domain);
            defaults_.preferences->synchronize(defaults_.domain);
        }
    }
    // On failure `statusItem_` stays empty, so a later `setShown(true)` tries again.
    auto item = statusBar_->statusItem(platform::StatusItem::variableLength);
    if (!item) {
        core::Log::app().error("利用者の切り替えの代わりのアイコンを置けませんでした");
        return;
    }
    // The autosave name is the one `positionKey` ends with, so the position seeded above belongs
    // to this item.
    item->setAutosaveName(std::string(autosaveName));
    item->setVisible(true);
    // The system's Windows menu, from which the button's window would be
    // excluded, has no counterpart here.
    paint(*item, look_ ? look_() : UserSwitcherLook(UserSwitcherLook::icon));
    item->setAccessibilityLabel(localized("ユーザを切り替える"));
    item->setAccessibilityIdentifier(std::string(identifier));
    item->setToolTip(localized("ユーザを切り替える（しまっている間の代わりのアイコン）"));
    // The action captures `this`; both the destructor and `removeItem` clear it before the object
    // or the item goes.
    item->setAction([this](const platform::StatusItem::ClickEvent&) { buttonPressed(); });
    statusItem_ = std::move(item);
    const auto window = statusItem_->buttonWindow();
    core::Log::app().info("利用者の切り替えの代わりのアイコンを置きました（窓 {}）",
                          window ? window->number : 0);
}

// The action is cleared first, so a button still alive elsewhere (for example held by an open
// fallback menu) no longer calls in. `shownLook_` is reset to keep "no item, no painted look".
void UserSwitcherItem::removeItem() {
    if (!statusItem_) {
        return;
    }
    statusItem_->setAction(nullptr);
    if (statusBar_) {
        statusBar_->removeStatusItem(statusItem_);
    }
    statusItem_.reset();
    shownLook_.reset();
}

// Tries `iconSymbol` first and then `fallbackIconSymbol`; the first image found is marked as a
// template and returned.
std::optional<platform::StatusItemImage> UserSwitcherItem::iconImage(const SymbolSource& symbols) {
    if (!symbols) {
        return std::nullopt;
    }
    for (const std::string_view name : {iconSymbol, fallbackIconSymbol}) {
        if (auto image = symbols(name)) {
            image->isTemplate = true;
            return image;
        }
    }
    return std::nullopt;
}

// The look is recorded before painting so that `refreshLook` can compare against it. The name
// looks clear the image and fall back to an empty title when there is no account; the icon look
// clears the title.
void UserSwitcherItem::paint(platform::StatusItem& button, UserSwitcherLook look) {
    shownLook_ = look;
    switch (look) {
    case UserSwitcherLook::fullName:
        button.setImage(std::nullopt);
        button.setTitle(account_ ? account_->fullUserName() : std::string());
        return;
    case UserSwitcherLook::accountName:
        button.setImage(std::nullopt);
        button.setTitle(account_ ? account_->userName() : std::string());
        return;
    case UserSwitcherLook::icon:
        button.setImage(iconImage(SymbolImage::named));
        button.setTitle({});
        return;
    }
}

// Example: painted `icon`, query now says `fullName`, so it repaints and logs; asked again with
// `fullName`, it returns early.
void UserSwitcherItem::refreshLook() {
    if (!statusItem_) {
        return;
    }
    const UserSwitcherLook look = look_ ? look_() : UserSwitcherLook(UserSwitcherLook::icon);
    if (shownLook_ && *shownLook_ == look) {
        return;
    }
    paint(*statusItem_, look);
    core::Log::app().info("利用者の切り替えの代わりのアイコンの見た目を決め直しました（{}）",
                          look == UserSwitcherLook::icon ? "人の形" : "名前");
}

void UserSwitcherItem::buttonPressed() {
    core::Log::app().info("利用者の切り替えの代わりのアイコンが押されました");
    if (actions_->onPress) {
        actions_->onPress();
    }
}

// The menu is cleared and refilled on every opening, so a change to `userSwitchAvailable` shows up
// the next time. The first entry is a disabled notice; the switch-user command is added only when
// available.
void UserSwitcherItem::showFallbackMenu() {
    if (!statusItem_ || isShowingFallback_) {
        return;
    }
    fallbackMenu_->clear();
    QAction* notice =
        fallbackMenu_->addAction(qtText(localized("利用者の切り替えのメニューを開けませんでした")));
    notice->setEnabled(false);
    if (userSwitchAvailable) {
        QAction* command =
            fallbackMenu_->addAction(qtText(localized("ユーザを切り替える（ファストユーザスイッチ）…")));
        QObject::connect(command, &QAction::triggered, command, [this] { switchUserPressed(); });
    }
    core::Log::app().info("利用者の切り替えの代わりのアイコンで、予備のメニューを開きます");
    // The item stays alive for the menu even if it is taken off meanwhile.
    const auto item = statusItem_;
    // The flag is set before `open`, because `open` can call the close callback at once when the
    // menu never became visible. Setting it afterwards would leave it stuck true.
    isShowingFallback_ = true;
    // Runs after the chosen entry has acted; it clears the flag and performs a hide that was
    // requested while the menu was open.
    StatusItemMenu::open(*item, *fallbackMenu_, runMenu_, programWindows_, [this] {
        isShowingFallback_ = false;
        if (removeAfterFallback_) {
            removeAfterFallback_ = false;
            removeItem();
        }
    });
}

void UserSwitcherItem::switchUserPressed() {
    core::Log::app().info("予備のメニューで利用者の切り替えが押されました");
    if (actions_->onSwitchUser) {
        actions_->onSwitchUser();
    }
}

} // namespace pellacor::app
