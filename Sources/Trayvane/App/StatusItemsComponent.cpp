#include "Trayvane/App/StatusItemsComponent.h"

#include "Concurrency/WhileAlive.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarSystem/Input/InputClock.h"
#include "MenuBarSystem/Session/UserSwitch.h"
#include "Trayvane/App/EngineEvents.h"
#include "Trayvane/App/SharedServices.h"
#include "Trayvane/App/StandInPress.h"
#include "Trayvane/Common/DefaultsKey.h"
#include "Trayvane/Common/UserDefaults.h"
#include "Trayvane/Coordinator/Coordinator.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/StatusItem/UserSwitcherItem.h"
#include "Trayvane/StatusItem/UserSwitcherStyleObserver.h"

#include <QMenu>
#include <string_view>
#include <utility>

namespace pellacor::app {

using concurrency::whileAlive;
using coordinator::Coordinator;

namespace {

// The domain of the Control Center, where the system keeps its user switcher's settings.
constexpr std::string_view controlCenterDomain = "com.apple.controlcenter";
// Read from the current-host Control Center domain; the position key below is read from the
// Control Center suite instead.
constexpr const char* controlCenterUserSwitcherKey = "UserSwitcher";
constexpr const char* realUserSwitcherPositionKey = "NSStatusItem Preferred Position UserSwitcher";

// What the Control Center's "UserSwitcher" bits mean for the menu bar.
constexpr std::int64_t userSwitcherShownBit = 2;
// `userSwitcherAnswer` tests the shown bit first, so a value with both bits set, such as 10,
// counts as shown.
constexpr std::int64_t userSwitcherNotShownBit = 8;

// Lets `press` return a task of the same type when the coordinator is gone; its empty outcome
// means nothing was pressed.
concurrency::Task<std::optional<system::PressOutcome>> nothingPressed() {
    co_return std::nullopt;
}

// The switch to the login window, logged as it ends.
concurrency::Task<void> switchToLoginWindow(std::shared_ptr<system::UserSwitch> userSwitch) {
    // The coroutine holds `userSwitch` by value, so the switch stays alive until the result is
    // logged.
    auto switching = userSwitch->switchToLoginWindow();
    auto result = co_await std::move(switching);
    // The three outcomes each get one log line: success, a timeout, or a failure with its reason.
    if (result.isOk()) {
        core::Log::app().info("ログインウインドウへ切り替えました");
    } else if (result.isTimeout()) {
        core::Log::app().error("ログインウインドウへの切り替えが時間切れになりました");
    } else {
        core::Log::app().error("ログインウインドウへ切り替えられませんでした（{}）",
                               system::toString(*result.reason()));
    }
}

} // namespace

// `runMenu_` is set in the initializer list, so it is ready when the control item is built in the
// body.
StatusItemsComponent::StatusItemsComponent(const ProgramEnvironment& environment,
                                           const SharedServices& services)
    : platform_(environment.platform), executor_(environment.executor), runMenu_(menuRunner(environment)),
      launchPreferences_(services.launchPreferences), revealPreferences_(services.revealPreferences) {
    // The control item exists even without an engine, and it shares the menu runner with the
    // user-switcher item.
    controlItem_ = std::make_shared<ControlItem>(platform_.statusBar, platform_.inputState, runMenu_,
                                                 platform_.programWindows);
}

StatusItemsComponent::~StatusItemsComponent() = default;

// The order matters: the item must exist before `offerUserSwitch` can mark it, and `standInPress_`
// and `switchUser_` must exist before `connect` captures them.
void StatusItemsComponent::addStandIn(const std::shared_ptr<Coordinator>& coordinator, EngineEvents& events) {
    // Without an engine there is no stand-in to show, only the control item's switch of users.
    if (coordinator) {
        buildUserSwitcherItem(coordinator);
        keepUserSwitcherAnswers(*coordinator, events);
        wireStandInPress(*coordinator, events);
    }
    offerUserSwitch();
    // The press captures its own copy of the shared pointer, so the item keeps the `StandInPress`
    // alive.
    if (userSwitcherItem_) {
        userSwitcherItem_->connect({
            .onPress = [press = standInPress_] { press->pressed(); },
            .onSwitchUser = switchUser_,
        });
    }
}

// The item's look follows the system's style setting and the real
// switcher's width, as the coordinator measured it or the last run remembered.
void StatusItemsComponent::buildUserSwitcherItem(const std::weak_ptr<Coordinator>& weakCoordinator) {
    // The style key is read from the global domain, and the position from the Control Center
    // suite.
    const UserDefaults global = UserDefaults::global(platform_.preferencesDomain, *platform_.fileManager);
    const UserDefaults controlCenter =
        UserDefaults::suite(platform_.preferencesDomain, *platform_.fileManager, controlCenterDomain);
    userSwitcherItem_ = std::make_shared<UserSwitcherItem>(
        UserSwitcherItem::Defaults{platform_.preferencesDomain, launchPreferences_.defaults.file().string()},
        [global, weakCoordinator, remembered = revealPreferences_] {
            // The look is read again on each call, so `refreshLook` picks up the current style and
            // width.
            const auto style = global.object(std::string(UserSwitcherStyleObserver::keyPath));
            std::optional<double> width;
            if (const auto coordinator = weakCoordinator.lock()) {
                width = coordinator->userSwitcherWidth();
            }
            // The width the coordinator measured this run wins. The remembered one is used only
            // when the coordinator is gone or has no width yet.
            if (!width) {
                width = remembered.realUserSwitcherWidth();
            }
            // A missing or non-integer style setting passes as nullopt, and so does a missing
            // width.
            return UserSwitcherLook::from(style ? style->integerValue() : std::nullopt, width);
        },
        [controlCenter] { return controlCenter.number(realUserSwitcherPositionKey); }, platform_.statusBar,
        platform_.userAccount, runMenu_, platform_.programWindows);
}

std::optional<bool>
StatusItemsComponent::userSwitcherAnswer(std::optional<bool> remembered,
                                         const std::optional<platform::PropertyListValue>& setting) {
    // A remembered answer from an earlier run wins over the system setting, even when the setting
    // says otherwise.
    if (remembered) {
        return remembered;
    }
    // A missing or non-integer setting gives no answer, and so does a value with neither bit set,
    // such as 4.
    const auto bits = setting ? setting->integerValue() : std::nullopt;
    if (!bits) {
        return std::nullopt;
    }
    if ((*bits & userSwitcherShownBit) != 0) {
        return true;
    }
    if ((*bits & userSwitcherNotShownBit) != 0) {
        return false;
    }
    return std::nullopt;
}

// What the coordinator learns of the real switcher is remembered for the
// next run, and a change of the system's style forgets the width it measured.
void StatusItemsComponent::keepUserSwitcherAnswers(Coordinator& coordinator, EngineEvents& events) {
    const UserDefaults controlCenter =
        UserDefaults::currentHost(platform_.preferencesDomain, *platform_.fileManager, controlCenterDomain);
    // This seeds the coordinator before any of its events are observed below.
    coordinator.restoreUserSwitcherAnswer(userSwitcherAnswer(
        revealPreferences_.realUserSwitcherInBar(), controlCenter.object(controlCenterUserSwitcherKey)));

    // `shared_from_this` requires that the coordinator is owned by a shared_ptr.
    const std::weak_ptr<Coordinator> weakCoordinator = coordinator.shared_from_this();
    const std::weak_ptr<UserSwitcherItem> weakItem = userSwitcherItem_;
    UserDefaults defaults = revealPreferences_.defaults;
    engineNews_.push_back(events.onUserSwitcherAnswer.observe(
        [defaults](bool inBar) mutable { defaults.setBool(DefaultsKey::realUserSwitcherInBar, inBar); }));
    // The width is stored before the look is refreshed, though the look prefers the coordinator's
    // own measure while it lives.
    engineNews_.push_back(events.onUserSwitcherWidth.observe([defaults, weakItem](double width) mutable {
        defaults.setNumber(DefaultsKey::realUserSwitcherWidth, width);
        if (const auto item = weakItem.lock()) {
            item->refreshLook();
        }
    }));
    // A style change must clear both widths. Otherwise the look closure would fall back to the
    // remembered width measured under the old style.
    userSwitcherStyleObserver_ = std::make_unique<UserSwitcherStyleObserver>(
        platform_.preferencesObserving,
        UserDefaults::globalDomainFile(platform_.fileManager->homeDirectory()).string(), *executor_,
        [defaults, weakCoordinator, weakItem]() mutable {
            if (const auto coordinator = weakCoordinator.lock()) {
                coordinator->forgetUserSwitcherWidth();
            }
            defaults.remove(DefaultsKey::realUserSwitcherWidth);
            if (const auto item = weakItem.lock()) {
                item->refreshLook();
            }
        });
}

// The coordinator's callback shows or hides the item, and its press goes
// through one `StandInPress`. Its fallback menu opens only while a failed
// press still answers the user's click, which the input clock tells: any key
// or button pressed since means the user has moved on.
void StatusItemsComponent::wireStandInPress(Coordinator& coordinator, EngineEvents& events) {
    const std::weak_ptr<Coordinator> weakCoordinator = coordinator.shared_from_this();
    const std::weak_ptr<UserSwitcherItem> weakItem = userSwitcherItem_;
    engineNews_.push_back(events.onUserSwitcherStandIn.observe(
        whileAlive(weakItem, [](UserSwitcherItem& item, bool shown) { item.setShown(shown); })));
    standInPress_ = std::make_shared<StandInPress>(StandInPress::Services{
        .executor = executor_,
        .now = concurrency::nowOf(*executor_),
        .secondsSinceLastPress =
            [input = platform_.inputState] {
                // With no input state, this reports 0 seconds since the last press.
                return input ? system::InputClock::secondsSinceLastPress(*input) : 0.0;
            },
        .press =
            [weakCoordinator] {
                const auto coordinator = weakCoordinator.lock();
                // This always returns a task, even once the coordinator is gone.
                return coordinator ? coordinator->pressUserSwitcher() : nothingPressed();
            },
        .showFallbackMenu =
            [weakItem] {
                if (const auto item = weakItem.lock()) {
                    item->showFallbackMenu();
                }
            },
    });
}

// Switching users is offered where the system's component for it is there.
void StatusItemsComponent::offerUserSwitch() {
    // The user switch gets its own serial queue, apart from the main executor.
    userSwitch_ = std::make_shared<system::UserSwitch>(
        platform_.runtimeLoader,
        std::make_shared<concurrency::SerialQueue>(system::UserSwitch::queueLabel()));
    const bool available = userSwitch_->isAvailable();
    controlItem_->userSwitchAvailable = available;
    if (userSwitcherItem_) {
        userSwitcherItem_->userSwitchAvailable = available;
    }
    if (!available) {
        core::Log::app().error("利用者を切り替える部品が macOS に見つかりません（メニューに出しません）");
    }
    // `switchUser_` is set even when the switch is unavailable. The items get the availability
    // flag to decide what they offer.
    switchUser_ = [userSwitch = userSwitch_, executor = executor_] {
        concurrency::spawn(*executor, switchToLoginWindow(userSwitch), "switch user");
    };
}

StatusItemMenu::Runner StatusItemsComponent::menuRunner(const ProgramEnvironment& environment) {
    // The screens are read each time a menu opens, not when the runner is made.
    return [screens = environment.platform.screens, place = environment.place](QMenu& menu,
                                                                               const core::Rect& frame) {
        const auto all = screens ? screens->screens() : std::vector<platform::Screen>{};
        // With no screens known, the menu falls back to the primary screen.
        if (all.empty()) {
            StatusItemMenu::runOnPrimaryScreen(menu, frame);
            return;
        }
        // Below the button: its bottom-left corner, top-down.
        const auto topDown = core::convertScreenSpace(frame, all.front().frame);
        // The frame is converted against the first screen's frame. For example, a top-down frame
        // spanning x 100 to 130 and y 0 to 24 opens the menu at (100, 24), mapped through `place`.
        menu.popup(place({topDown.minX(), topDown.maxY()}));
    };
}

} // namespace pellacor::app
