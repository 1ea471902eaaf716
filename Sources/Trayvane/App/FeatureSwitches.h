#pragma once

#include "MenuBarCore/Model/FeatureSwitch.h"
#include "Platform/PreferencesObserving.h"
#include "Trayvane/Settings/RevealPreferences.h"

#include <functional>
#include <memory>

namespace pellacor::concurrency {
class MainExecutor;
} // namespace pellacor::concurrency

namespace pellacor::coordinator {
class Coordinator;
} // namespace pellacor::coordinator

namespace pellacor::app {

class GeneralModel;

// The feature switches, one for each row of the table of switches: read at
// launch from the user defaults into the coordinator and the General page
// (and again by `reread`, when the defaults could not be read then), and live
// from then on through the page. The page's `onSetSwitch` is
// `switchAction`, which in this order writes the value into the defaults, sets
// the model, sets the coordinator's switch (which reacts only when the value
// changed), and logs the row's line ("…を入/切にしました"). The closure holds
// the page and the coordinator weakly.
//
// The page's warning follows what the defaults say is pending: the switches
// whose values wait there to be stored, and why. A switch that could not be
// stored works for this run; the warning goes as soon as any write to the
// defaults stores it (the user switcher's width, say), and a change made on
// another thread reaches the page on the executor's next turn.
class FeatureSwitches {
public:
    static std::unique_ptr<FeatureSwitches>
    connect(const std::shared_ptr<coordinator::Coordinator>& coordinator,
            const std::shared_ptr<GeneralModel>& general, const RevealPreferences& preferences,
            concurrency::MainExecutor& executor);
    ~FeatureSwitches();
    FeatureSwitches(const FeatureSwitches&) = delete;
    FeatureSwitches& operator=(const FeatureSwitches&) = delete;

    // The General page's `onSetSwitch`.
    std::function<void(core::FeatureSwitch, bool)> switchAction() const;
    // Reads every switch again into the coordinator and the page.
    void reread();

private:
    FeatureSwitches(const std::shared_ptr<coordinator::Coordinator>& coordinator,
                    const std::shared_ptr<GeneralModel>& general, RevealPreferences preferences);

    std::weak_ptr<coordinator::Coordinator> coordinator_;
    std::weak_ptr<GeneralModel> general_;
    RevealPreferences preferences_;
    std::unique_ptr<platform::PreferencesObserving::Observation> pendingWatch_;
};

} // namespace pellacor::app
