#pragma once

#include "Concurrency/FutureResult.h"
#include "Concurrency/MainExecutor.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskHandle.h"
#include "Concurrency/TaskSlot.h"
#include "Concurrency/Time.h"
#include "MenuBarCore/Geometry/Geometry.h"
#include "MenuBarCore/Model/AppKey.h"
#include "MenuBarCore/Model/FeatureSwitch.h"
#include "MenuBarCore/Model/ItemSnapshot.h"
#include "MenuBarCore/Model/MenuBarState.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Model/ProfileEdit.h"
#include "MenuBarCore/Planning/BelowBarEntry.h"
#include "MenuBarCore/Planning/DragSorting.h"
#include "MenuBarCore/Planning/NotchPlanner.h"
#include "MenuBarCore/Planning/VisibilityPlan.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarSystem/Pressing/ItemPressing.h"
#include "MenuBarSystem/Pressing/PressRevealing.h"
#include "MenuBarSystem/Reading/ItemReading.h"
#include "MenuBarSystem/Reordering/ItemReordering.h"
#include "MenuBarSystem/Safety/AccessibilityTrustChecking.h"
#include "MenuBarSystem/Safety/HealthChecking.h"
#include "MenuBarSystem/Support/SystemResult.h"
#include "MenuBarSystem/Visibility/VisibilityControlling.h"
#include "MenuBarSystem/Watching/AppActivity.h"
#include "MenuBarSystem/Watching/AppActivityWatching.h"
#include "MenuBarSystem/Watching/CaptureUse.h"
#include "MenuBarSystem/Watching/CaptureUseWatching.h"
#include "MenuBarSystem/Watching/HoverSensing.h"
#include "MenuBarSystem/Watching/MenuBarDragEvent.h"
#include "MenuBarSystem/Watching/MenuBarDragWatching.h"
#include "MenuBarSystem/Watching/PointerSensing.h"
#include "MenuBarSystem/Watching/ScreenSensing.h"
#include "Trayvane/Coordinator/BarReading.h"
#include "Trayvane/Coordinator/NoRoom.h"
#include "Trayvane/Coordinator/NotchWatch.h"
#include "Trayvane/Coordinator/OrderOutcome.h"
#include "Trayvane/Coordinator/OrderWriting.h"
#include "Trayvane/Coordinator/PauseReason.h"
#include "Trayvane/Coordinator/PressSource.h"
#include "Trayvane/Coordinator/ProfileSource.h"
#include "Trayvane/Coordinator/TemporaryReveals.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellacor::coordinator {

// The program's engine: owns the menu-bar state machine, the model read from the
// bar and every task that keeps the system in line with the user's plan. It lives
// on the main executor; every field is touched there only. The engine component
// holds the one strong reference; tasks and watcher handlers hold it weakly, so
// dropping it ends them at their next check. It tells the shell what changed
// through one set of callbacks, given once (`connect`).
//
// Its member functions are spread over one file per concern (Coordinator.cpp for
// the lifecycle and the state hub, CoordinatorVisibility.cpp for enforcement, …),
// each with the task bodies and rules only it uses; the reading of the bar,
// the temporary reveals, the notch handling and the order writing are parts
// of their own (BarReading, TemporaryReveals, NotchWatch, OrderWriting) that
// keep their state and tasks and that it runs through a few operations, and
// each kind of task of its own has its TaskSlot. No task holds it across a
// suspension: each locks it again afterwards and goes on only while it is
// still current (`docs/concurrency.md`).
class Coordinator final : public system::PressRevealing,
                          public NotchWatch::Checker,
                          public OrderWriting::Placer,
                          public BarReading::Absorber,
                          public std::enable_shared_from_this<Coordinator> {
public:
    using Duration = concurrency::Duration;
    using Instant = concurrency::Instant;
    using Generation = concurrency::Generation;

    // The services the coordinator talks to. The first five and `profiles`
    // are required; an absent optional one switches its feature off.
    struct Services {
        std::shared_ptr<system::ItemReading> reader;
        std::shared_ptr<system::VisibilityControlling> visibility;
        std::shared_ptr<system::AppActivityWatching> appWatcher;
        std::shared_ptr<system::CaptureUseWatching> captureWatcher;
        std::shared_ptr<system::HealthChecking> health;
        std::shared_ptr<system::PointerSensing> pointer;
        std::shared_ptr<system::HoverSensing> hover;
        std::shared_ptr<system::AccessibilityTrustChecking> trust;
        std::shared_ptr<system::MenuBarDragWatching> dragWatcher;
        std::shared_ptr<system::ScreenSensing> screens;
        std::shared_ptr<system::ItemReordering> reorderer;
        // The active profile's owner, required: the engine reads the profile
        // there and asks it for its own changes.
        std::shared_ptr<ProfileSource> profiles;
        // Makes the presser that the panels' and the stand-in's presses go
        // through, given the coordinator as the revealer it shows items
        // through (to be held weakly). Called once, by `create`, and not
        // kept; none: nothing is pressed.
        std::function<std::shared_ptr<system::ItemPressing>(std::weak_ptr<system::PressRevealing>)>
            makePresser;
        // The control item has a place on screen.
        std::function<bool()> ownItemPlaced;
        // The control item is on the menu bar; nothing = unknown.
        std::function<std::optional<bool>()> ownItemOnBar;
    };

    // The fixed values: timings, limits and the own identifier.
    struct Timings {
        std::string selfBundleID;
        std::optional<Duration> autoCollapseAfter = std::chrono::seconds(10);
        std::optional<Duration> trustCheckInterval = std::chrono::seconds(2);
        Duration hoverTick = std::chrono::milliseconds(50);
        Duration hoverIdleTick = std::chrono::milliseconds(150);
        Duration autoCollapseTick = std::chrono::milliseconds(500);
        std::vector<Duration> rereadDelays{std::chrono::milliseconds(1500), std::chrono::seconds(5)};
        std::vector<Duration> quickReadDelays = Coordinator::quickReadDelays();
        std::vector<Duration> startRetryDelays{std::chrono::seconds(1), std::chrono::seconds(2)};
        std::vector<Duration> foldedCheckDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                std::chrono::seconds(3)};
        std::vector<Duration> hiddenBarPollDelays{std::chrono::seconds(1), std::chrono::seconds(1),
                                                  std::chrono::seconds(2), std::chrono::seconds(2),
                                                  std::chrono::seconds(3)};
        Duration temporaryRevealLimit = std::chrono::seconds(15);
        Duration temporaryLiftLimit = std::chrono::seconds(40);
        Duration temporaryLeaveLimit = std::chrono::seconds(100);
        // The longest a panel press is waited for, so that a press that never
        // ends cannot refuse every later one.
        Duration pressLimit = std::chrono::seconds(30);
        // The longest one request to write the layout order is waited for,
        // so that a layout service that never answers cannot hold every
        // later request.
        Duration orderLimit = std::chrono::seconds(30);
        // How long after the start the bar may take to record the control
        // item's key in the layout table; a table without it is a fault
        // only after that.
        Duration controlKeyWait = std::chrono::seconds(10);
        std::optional<Duration> notchTick = std::chrono::milliseconds(2500);
        // How often a revealed bar is read again for what it folded away.
        Duration foldedRevealRecheck = std::chrono::seconds(5);
    };

    // The executor all work runs on and the clocks and sleeps every timing uses.
    // Made from the executor, they are its clocks and the runtime's sleep.
    struct Clocks {
        explicit Clocks(concurrency::MainExecutor& executor)
            : executor(&executor), now(concurrency::nowOf(executor)), sleep(concurrency::defaultSleep()),
              revealSleep(concurrency::defaultSleep()), wallClock(concurrency::wallClockOf(executor)) {}

        concurrency::MainExecutor* executor;
        // The clock of every elapsed-time test.
        concurrency::Now now;
        // Every wait of every task but the temporary reveals'.
        concurrency::Sleep sleep;
        // The waits of the temporary reveals.
        concurrency::Sleep revealSleep;
        // The date, for the notch planner.
        concurrency::WallClock wallClock;
    };

    // What the coordinator tells the shell and the one thing it asks it, all
    // optional (one left empty is not told; the query then answers false).
    // Given once, through `connect`, before `start`.
    struct Callbacks {
        // The below-bar panel is on screen.
        std::function<bool()> belowBarVisible;
        // The effective state changed.
        std::function<void(core::MenuBarState)> onStateChange;
        // A read changed the items.
        std::function<void(const std::vector<core::ItemSnapshot>&)> onItemsChange;
        // A write of the layout order that the person's change on the
        // sections page set off needs the layout folder, not granted yet.
        std::function<void()> onOrderNeedsFolder;
        // The Accessibility trust became known or changed.
        std::function<void(bool)> onTrustChange;
        // The base state entered (true) or left (false) `needsPermission`.
        std::function<void(bool)> onPermissionWaitChange;
        // A restriction took effect.
        std::function<void()> onRestrictionConfirmed;
        // The below-bar panel is to be shown or closed.
        std::function<void(bool)> onBelowBar;
        // The stand-in item is to be shown or hidden.
        std::function<void(bool)> onUserSwitcherStandIn;
        // What the notch handling keeps off the bar changed.
        std::function<void(const std::set<core::AppKey>&)> onNotchOverflowChange;
        // The bar's order of applications; nothing when the layout folder is not granted.
        std::function<void(const std::optional<std::vector<core::AppKey>>&)> onLayoutOrder;
        // The real user switcher was found in or missing from the bar.
        std::function<void(bool)> onUserSwitcherAnswer;
        // The real user switcher was measured, in points.
        std::function<void(double)> onUserSwitcherWidth;
    };

    // Nothing when a required service or clock is missing, the hidden-bar wait
    // has no delay, or a loop's step is not positive.
    static std::shared_ptr<Coordinator> create(Services services, Timings timings, Clocks clocks);

    // Gives the shell's callbacks and query, once. A second call is refused
    // (false, logged as a fault) and changes nothing: each callback has one
    // receiver, which fans the news out to whoever follows it, and a second
    // wiring would silently take the first one's place.
    bool connect(Callbacks given);

    // The quick reads after an application launch: 0.3, 0.4, 0.5, 0.8, 1.0, 1.5 s.
    static std::vector<Duration> quickReadDelays();
    // The attempts to place the stand-in item: at once, then after 1, 2 and 3 s.
    static std::vector<Duration> standInPlacementDelays();

    ~Coordinator() override;
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    // -- Lifecycle and entry points --------------------------------------------

    // Once, after wiring: starts the watchers and the trust checks, then either
    // begins starting or stays paused for the given reason.
    void start(std::optional<PauseReason> pauseAtLaunch);
    // At termination: lifts the restriction first, then stops every task and
    // watch. Final; a second call does nothing.
    void shutdown();
    // The user's or an external command's pause.
    void pause();
    // A precaution learnt after the start (the system version changed since
    // the last confirmed restriction, found once the user defaults read):
    // paused for that reason, unless paused already.
    void pause(PauseReason reason);
    // The user's resume; only while paused.
    void resume();

    // What the callbacks and the planner see: the privacy override while a camera
    // is in use and hiding is not paused, else the base state.
    core::MenuBarState effectiveState() const;
    core::MenuBarState baseState() const { return base; }
    const std::optional<PauseReason>& currentPauseReason() const { return pauseReason; }
    // The active profile as its owner holds it, the coordinator's own bundle
    // identifier as given, and whether it has been shut down: what the shell reads.
    const core::Profile& currentProfile() const { return profile(); }
    // The items of the latest read, every one of them.
    const std::vector<core::ItemSnapshot>& currentItems() const { return reading->items(); }
    const std::string& ownBundleID() const { return timings.selfBundleID; }
    bool hasShutDown() const { return isShutDown; }
    // What else the shell's panels, pages and guide read: whether the
    // below-bar panel is shown and a panel's press is under way, the notch
    // planner's state, whether the fold rescue is on, the Accessibility trust
    // (nothing before the first check) and the applications running now.
    bool belowBarShown() const { return isBelowBarShown; }
    bool pressingItem() const { return isPressingItem; }
    const core::NotchPlanner::State& currentNotchState() const { return notch->state(); }
    bool foldRescueActive() const { return foldRescue; }
    // The shown applications the notch handling keeps off the bar because it
    // has no room for them: what the sections page and the control item's
    // menu name, and the panels list.
    std::set<core::AppKey> keptOffForRoom() const;
    // The revealed applications the bar had no room for: while revealed on a
    // bar whose chevron shows, those with every item folded behind it (one
    // with an item on the bar is there to be found), as the latest read of
    // the settled bar found them. What the control item's menu names;
    // nothing while collapsed.
    const std::set<core::AppKey>& foldedWhileRevealed() const { return foldedRevealed; }
    std::optional<bool> trusted() const { return accessibilityTrusted; }
    // The applications of the latest read that `into` does not place yet,
    // taken in as the engine takes in what it sees: one edit of that
    // profile, logged; nothing when there are none. What a profile that
    // becomes active takes in the same change.
    std::optional<core::ProfileEdit> adoptionInto(const core::Profile& into) const;
    const std::set<std::string>& runningBundleIDs() const { return services.appWatcher->runningBundleIDs(); }
    // The applications whose items the program lets the bar show: those both
    // the restriction in force and the one last asked for allow (the bar holds
    // the old one until the new one takes effect), and that were let show
    // before the restriction last changed, until the bar has had
    // `restrictionSettle` to put back what it newly may. Nothing while nothing
    // restricts the bar. An application outside them is off the bar because
    // the program keeps it off, whatever else may hide it.
    std::optional<std::set<std::string>> allowedOnBar() const;
    // How long the bar takes, after a change of the restriction, to show
    // every item it newly may.
    static constexpr Duration restrictionSettle = std::chrono::seconds(3);

    // -- Enforcement -----------------------------------------------------------

    // Plans what may be shown from the model now and asks for it. Every change
    // that can alter what may be shown ends here.
    void enforce();

    // -- Reading -----------------------------------------------------------------

    // A full read at once, for a panel that opens or a settings page that wants
    // fresh items. Dropped while one is in flight.
    void refreshItems();

    // -- Toggle, reveal, collapse -------------------------------------------------

    // The click on the control item and the reveal hot key: reveals (everything
    // with `option`) or collapses; with the below-bar panel switched on, a plain
    // toggle while collapsed opens or closes the panel instead.
    void toggle(bool option);
    // Reveals the hidden (or every) section, opens the below-bar panel instead, or
    // remembers the wish while starting.
    void reveal(bool all);
    // Back to collapsed from a revealed state; closes the panel and forgets a
    // reveal wished for while starting.
    void collapse();
    // Starts or stops the hover-reveal watch to suit the state, the switch and the
    // panel; `setSwitch` calls it when the hover switch changes.
    void updateHoverWatch();

    // -- The below-bar panel and the notch switches, for the hub and the shell -

    // Below-bar panel state: shown on request, and closed from outside.
    void setBelowBar(bool show);
    void belowBarDidClose();
    // A notch or fold-rescue switch changed: starts or stops the watch, and
    // brings every overflowed application back once the handling is off.
    void notchSettingChanged();

    // -- Notch -------------------------------------------------------------------

    // The screen sensor's change notice: a check, at most one a second.
    void screenMayHaveChanged() override;
    // Reads the bar and takes one notch planner step; true when the overflow
    // changed. The notch watch runs it on its ticks.
    concurrency::Task<bool> checkNotch() override;
    // Nothing is revealed, pressed or open, the bar is collapsed and the handling on.
    bool canCheckNotch() const;

    // -- Pressing ----------------------------------------------------------------

    // Presses a hidden item for one of the panels, closing the below-bar panel
    // first. Nothing when nothing was pressed: no presser, shut down, another
    // press under way, or the press outlasted `pressLimit`.
    concurrency::Task<std::optional<system::PressOutcome>> pressItem(core::BelowBarEntry entry,
                                                                     PressSource source);
    // Why the latest panel press gave its item no room on the bar, which had
    // not drawn it; nothing when room was made or not needed. Read once the
    // press has its outcome, for a panel to say why nothing opened.
    const std::optional<NoRoom>& noRoomForPress() const { return pressNoRoom; }
    // What both panels offer: the items read, the remembered ones of running
    // applications missing from the read (or a placeholder), in a stable order.
    std::vector<core::ItemSnapshot> pressableItems() const;

    // -- PressRevealing ----------------------------------------------------------

    using system::PressRevealing::beginReveal;
    bool isHidden(const std::string& bundleID) override;
    concurrency::Task<std::optional<system::RevealTicket>>
    beginReveal(std::string bundleID, system::RevealPurpose purpose) override;
    concurrency::Task<std::optional<system::RevealTicket>> beginLift() override;
    void endReveal(const system::RevealTicket& ticket) override;

    // -- Layout order ---------------------------------------------------------------

    // The profile's owner changed the active profile (`change` says how; told
    // once the turn that made it is over, never of a change all the
    // coordinator's own): the coordinator enforces again and decides, here
    // alone and from `change`, whether the change is put on the bar by
    // writing the layout order. Another profile's id forgets a reorder that
    // waits for the layout folder.
    void profileChanged(const ProfileChange& change);
    // Writes the order the active profile asks for into the layout table;
    // `reordered` when the user changed the order itself, so the profile's order
    // is imposed on the bar instead of taken from it.
    concurrency::Task<OrderOutcome> applyOrder(bool reordered) override;
    // Reads the table and tells the bar's order of applications (nothing when the
    // layout folder is not granted) through `onLayoutOrder`.
    concurrency::Task<void> refreshLayoutOrder();
    // The person granted the layout folder: tells the bar's order, then
    // writes the profile's, as a reorder when one of the person's waited for
    // the folder (forgotten once it no longer needs the folder).
    concurrency::Task<void> layoutFolderGranted();

    // -- Command-drag sorting ------------------------------------------------------

    // Starts or stops the Command-drag watch: it runs while the drag-sort switch is
    // on, the coordinator is not shut down and the bar is collapsed, revealed or
    // revealedAll. `setSwitch` calls it when the switch changes.
    void updateDragWatch();
    // A drag may change sections now: collapsed, revealed or revealedAll, nothing
    // revealed for a press and no lift under way.
    bool canSortByDrag() const;

    // -- User-switcher stand-in ------------------------------------------------------

    // Starts from whether the real user switcher was in the bar in the previous
    // run; only while nothing is known yet.
    void restoreUserSwitcherAnswer(std::optional<bool> answer);
    // Shows or hides the stand-in to suit the switch, the state and what is known
    // of the real user switcher; `setSwitch` calls it when the switch changes.
    // Showing it places it right of the control item.
    void updateStandIn();
    // Presses the real user switcher for the stand-in, lifting the restriction
    // for a moment. `notFound` at once when the real one is known to be out of
    // reach; nothing when nothing was pressed (no presser, shut down, another
    // press under way, the real menu still open, or the press outlasted
    // `pressLimit`).
    concurrency::Task<std::optional<system::PressOutcome>> pressUserSwitcher();
    // The real user switcher's measured width, in points.
    std::optional<double> userSwitcherWidth() const { return realUserSwitcherWidth; }
    // Forgets the measured width (the system drew the real item anew); the next
    // read that finds it measures and tells it again.
    void forgetUserSwitcherWidth() { realUserSwitcherWidth.reset(); }

    // -- The user's feature switches ----------------------------------------------

    // The user's feature switches, all off until set. A change brings what
    // the switch governs in line at once (hover: the hover watch; below bar:
    // an open panel closes when switched off, then the notch handling is
    // judged again; stand-in: the stand-in item; drag sort: the drag watch;
    // notch overflow: the notch handling); a value it holds already changes
    // nothing. Before `start` only the value is kept: the watches begin with
    // the start's first state change, which reads every switch.
    void setSwitch(core::FeatureSwitch which, bool on);
    bool switchOn(core::FeatureSwitch which) const { return switches[core::indexOf(which)]; }
    // The notch handling is switched on, and the below-bar panel or the fold
    // rescue makes use of it: what it keeps off the bar shows in the panel.
    bool isNotchHandlingActive() const {
        return switchOn(core::FeatureSwitch::notchOverflow) &&
               (switchOn(core::FeatureSwitch::belowBar) || foldRescue);
    }

private:
    // The active profile, read where its owner holds it.
    const core::Profile& profile() const { return services.profiles->activeProfile(); }
    // The adoption into `into` of the applications of `read` it does not
    // place yet, each given the section it would get, logged; nothing when
    // there are none (CoordinatorReading.cpp).
    std::optional<core::ProfileEdit> adoption(const core::Profile& into,
                                              const std::vector<core::ItemSnapshot>& read) const;
    // What the bar shows depends on the profile now: hiding, or making room
    // for a press; not while starting, waiting for the permission or paused.
    bool planFollowsProfile() const;
    // The feature switches, at their places in `core::allFeatureSwitches`.
    std::array<bool, core::featureSwitchCount> switches{};

    friend class CoordinatorProbe; // the tests' window onto the model

    // The task bodies and the rules that one concern keeps to itself, each
    // defined in that concern's file: static functions over the coordinator,
    // held weakly by a task body (locked again with
    // `concurrency::lockIfCurrent` after every suspension) and given by
    // reference to a step that does not suspend.
    struct Lifecycle;  // Coordinator.cpp
    struct Start;      // CoordinatorStart.cpp
    struct Trust;      // CoordinatorTrust.cpp
    struct Visibility; // CoordinatorVisibility.cpp
    struct Reveal;     // CoordinatorReveal.cpp
    struct Pressing;   // CoordinatorPressing.cpp
    struct Notch;      // CoordinatorNotch.cpp
    struct Order;      // CoordinatorOrder.cpp
    struct Drag;       // CoordinatorDrag.cpp
    struct StandIn;    // CoordinatorStandIn.cpp

    Coordinator(Services givenServices, Timings givenTimings, Clocks givenClocks);

    // -- What the concerns share -------------------------------------------------

    // The only writer of `base` and `pauseReason` (Coordinator.cpp).
    void setBase(core::MenuBarState state, std::optional<PauseReason> reason);
    // Enters `starting` and launches a start attempt (CoordinatorStart.cpp).
    void beginStarting();
    // The hub: run after every `setBase` and every change of `captureInUse`, with
    // the effective state from before.
    void stateDidChange(core::MenuBarState previous);
    // The states in which something may be hidden: collapsed, revealed, revealedAll.
    static bool isShowingState(core::MenuBarState state);
    // The states in which the layout order may be written.
    static bool isWritableState(core::MenuBarState state);
    // Whether the bar may be narrowed for a moment to give a pressed item
    // room: in the showing states, and while paused by the person.
    bool mayMakeRoom() const;
    // The bar has no room to spare: the notch handling keeps applications
    // off it, the control item was folded away, or the last read found the
    // system's chevron (something folded behind it).
    bool barIsFull() const;
    // Waits for a press run as a task of its own, at most `limit`; the press is
    // cancelled when it outlasts that or goes away without an outcome
    // (CoordinatorPressing.cpp).
    static concurrency::Task<concurrency::FutureResult<system::PressOutcome>>
    pressWithinLimit(concurrency::MainExecutor* executor, Duration limit,
                     concurrency::Task<system::PressOutcome> press);
    // Lines written in the start-up period (the first 300 s) are progress
    // (default level), later ones routine (info).
    core::LogLevel progressLevel() const;

    // Starts the fold rescue: hiding goes on while it watches for the control
    // item (CoordinatorStart.cpp).
    void checkOwnItemAppears();
    // A read's summary for the log: count, owners and whether the chevron is there.
    static std::string describe(const system::ItemReading::Result& result);
    // Only Apple's items were read, none of them the own: the bar itself seems hidden.
    static bool menuBarLooksHidden(const system::ItemReading::Result& result,
                                   const std::string& selfBundleID);
    // Only passing problems (a time-out, no items, no own item) are worth another read.
    static bool isWorthRetrying(const system::HealthReport& report);

    // The periodic trust and own-item checks, from `start` until shutdown
    // (CoordinatorTrust.cpp).
    void startTrustChecks();
    // Whether the process is known to lack the permission (refreshing the trust).
    bool knownUntrusted();

    // What the bar's reads hand in (CoordinatorReading.cpp). The restriction
    // generation, when the bar has been without restriction for long enough
    // that a read now shows every item; nothing otherwise.
    std::optional<Generation> readMark() const override;
    void absorbFullRead(const system::ItemReading::Result& result, std::optional<Generation> mark,
                        int startedAt) override;
    void absorbQuickFind(const std::string& bundleID, std::vector<core::ItemSnapshot> merged) override;
    // Merges a read into the model; whether the set of applications changed.
    bool absorbItems(std::vector<core::ItemSnapshot> read);

    // The applications the notch handling keeps off the bar now
    // (CoordinatorVisibility.cpp).
    std::set<core::AppKey> notchPlanOverflow() const;
    void restrict(core::VisibilityPlan plan);

    // Reveals because the pointer rested on the control item or the empty band
    // right of it (the hover loop's verdict; CoordinatorReveal.cpp).
    void hoverReveal();
    // Starts or stops the auto-collapse watch to suit the state.
    void updateAutoCollapse();
    // Starts or stops the reads of a revealed bar for what it folded away,
    // and forgets what they found once the bar is no longer revealed.
    void updateFoldedRevealWatch();

    // Closes the record of an open panel that was closed from outside
    // (CoordinatorPressing.cpp).
    void syncBelowBar();

    // Starts or stops the screen notices and the backing-off watch to suit the
    // state and the switches (CoordinatorNotch.cpp).
    void updateNotchWatch();
    // Asks the notch handling to make room for a folded control item, or stops asking.
    void setFoldRescue(bool on);
    // Shown applications that `plan` newly lets onto a collapsed bar with no
    // room to spare (the notch handling keeps something off, or makes room
    // for the folded control item) are kept off until a check has made room
    // for them, which it starts; true when it held one, so that the plan is
    // made again.
    bool holdForRoom(const core::VisibilityPlan& plan);
    // The planner's input from a read and the model.
    core::NotchPlanner::Input notchInput(std::vector<core::ItemSnapshot> readItems,
                                         std::set<core::AppKey> visible,
                                         std::optional<double> notchRight) const;

    // Not shut down, a layout service, and a state in which the table may be
    // written (CoordinatorOrder.cpp).
    bool canWriteNow() const;
    // The running applications of the shown section with their number of items.
    std::map<core::AppKey, int> shownIconCounts() const;
    // Places shown applications missing from the layout table after a delay.
    void schedulePlaceShown(Duration after);
    // Adds the layout keys shown applications lack, and moves Apple's keys
    // right of the control item.
    concurrency::Task<OrderOutcome> placeMissingShown() override;
    // Tells the bar's order and lets the profile follow it, unless the profile
    // changed since the attempt began.
    void reportAndAdopt(const std::vector<core::AppKey>& barOrder,
                        const std::vector<core::AppKey>& startOrder, const core::Uuid& startID);
    // A step of the stand-in's placement, written by the one order run, so
    // that it never meets another write of the table: a run of its own, or,
    // while a run is under way, carried out by that run after its request;
    // `skipped` when the run ends without it (CoordinatorOrder.cpp).
    concurrency::Task<OrderOutcome> placeStandInThroughRun();
    // The step as the run carries it out: reads the table and, when it lists
    // the stand-in away from the control item, writes the one entry that
    // puts it right of it; `changedBeforeWrite` when the table does not list
    // it yet or moved under the write (CoordinatorStandIn.cpp).
    concurrency::Task<OrderOutcome> placeStandInStep(std::shared_ptr<system::ItemReordering> service);

    // Turns the read after a Command-drag into section changes of the active
    // profile, unless what is shown changed during the read (CoordinatorDrag.cpp).
    void finishDragSort(const core::DragSorting::Grab& grab, const system::ItemReading::Result& result,
                        const std::optional<core::VisibilityPlan>& planBefore, core::Point drop);

    // Learns from a full read whether the real user switcher is in the bar, how
    // wide it is and whether it can be reached; `mark` is the restriction
    // generation when the read began on a bar long without restriction
    // (CoordinatorStandIn.cpp).
    void noteUserSwitcher(const system::ItemReading::Result& result, std::optional<Generation> mark);

    // The stand-in's item name in the layout table; the order writing keeps it
    // next to the control item.
    static constexpr const char* standInItemName = "UserSwitcherStandIn";

    // -- What it was made with ------------------------------------------------------

    // The services, the executor with the clocks and sleeps every timing uses,
    // and the fixed timing values and limits, as given.
    const Services services;
    const Clocks clocks;
    const Timings timings;

    // -- The shell's callbacks and query, given once through `connect` -------------

    Callbacks callbacks;
    bool isConnected = false;

    // -- Model -------------------------------------------------------------------

    int offBarStreak = 0;
    core::MenuBarState base = core::MenuBarState::starting;
    bool captureInUse = false;
    std::optional<PauseReason> pauseReason;
    std::optional<core::VisibilityPlan> requestedPlan;
    // What the bar was let show before the restriction last changed, and when
    // the change was asked for or took effect (no restriction: everything).
    struct AllowanceChange {
        core::VisibilityPlan before;
        Instant at;
    };
    std::optional<AllowanceChange> allowanceChange;
    std::optional<bool> accessibilityTrusted;
    // Why the latest panel press got no room for its item.
    std::optional<NoRoom> pressNoRoom;
    std::optional<bool> realUserSwitcherInBar;
    bool userSwitcherUnreachable = false;
    std::optional<double> realUserSwitcherWidth;
    std::optional<Instant> unrestrictedSince;
    bool hasRequestedRestriction = false;
    std::optional<Instant> startedAt;
    int grantRetriesLeft = 0;
    std::optional<bool> revealAfterStart;
    // What the reads of a revealed bar found folded behind the chevron.
    std::set<core::AppKey> foldedRevealed;
    // Parts of the coordinator that keep their own state, held by it alone:
    // the notch handling's memory and its watch, the order writing's runs,
    // the requests that wait and the placement of shown applications, the
    // reveals and lifts for presses with their tickets and deadlines, and
    // the items read, the owners seen and the reads that keep them fresh.
    const std::shared_ptr<NotchWatch> notch;
    const std::shared_ptr<OrderWriting> orderWriting;
    const std::shared_ptr<TemporaryReveals> temporary;
    const std::shared_ptr<BarReading> reading;
    // What the panels' and the stand-in's presses go through; none: nothing
    // is pressed. Made by `create` with the coordinator as its revealer.
    std::shared_ptr<system::ItemPressing> presser;

    // -- Switches of the coordinator's own ---------------------------------------

    bool foldRescue = false;

    // -- Flags -------------------------------------------------------------------

    bool hasStarted = false;
    bool isShutDown = false;
    bool isBelowBarShown = false;
    bool isPressingItem = false;
    bool isUserSwitcherStandInShown = false;
    bool isDragWatchRunning = false;

    // -- Tasks and their counters ------------------------------------------------

    // A slot holds its kind of task and the generation that task checks
    // (docs/concurrency.md): the start generation is `startTask`'s, the
    // restrict generation `applyTask`'s, the collapse, hover, folded-reveal
    // and drag generations those of their tasks.
    concurrency::TaskSlot<> startTask;
    concurrency::TaskSlot<> applyTask;
    concurrency::TaskSlot<> collapseTask;
    concurrency::TaskSlot<> hoverTask;
    concurrency::TaskSlot<> foldedRevealTask;
    concurrency::TaskSlot<> trustTask;
    concurrency::TaskSlot<> dragTask;
    concurrency::TaskSlot<OrderOutcome> standInPlacement;
};

} // namespace pellacor::coordinator
