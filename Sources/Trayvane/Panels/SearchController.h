#pragma once

#include "MenuBarCore/Planning/BelowBarEntry.h"
#include "MenuBarCore/Planning/SearchCandidate.h"
#include "Trayvane/Common/HandedOnce.h"
#include "Trayvane/Common/IconStore.h"
#include "Trayvane/Panels/SearchModel.h"
#include "Trayvane/Panels/SearchWindowing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellacor::app {

// The search panel's controller: opens the panel with the candidates, keeps
// an open panel's candidates current, closes it with a reason (each close
// logged once), and turns a press of a row into `onPress` after the panel has
// closed, unless an earlier press is still pending, in which case it beeps and
// leaves the panel as it is. Main thread only; the closures it hands the model
// and the window live no longer than it.
class SearchController {
public:
    // `icons` may be null (no prefetching); `beep` is the system's alert
    // sound, the application's beep when not given.
    SearchController(std::shared_ptr<SearchModel> model, std::shared_ptr<SearchWindowing> window,
                     std::shared_ptr<IconStore> icons, std::function<void()> beep = {});
    ~SearchController();
    SearchController(const SearchController&) = delete;
    SearchController& operator=(const SearchController&) = delete;

    // What the controller reports and asks, handed over once by `connect`;
    // one that is not set is skipped.
    struct Actions {
        // Called with the entry to press, after the panel has closed.
        std::function<void(const core::BelowBarEntry&)> onPress{};
        // Called once the panel is open and key.
        std::function<void()> onOpen{};
        // Whether an earlier press is still pending; not set counts as not busy.
        std::function<bool()> isBusy{};
    };
    void connect(Actions actions) { actions_.take(std::move(actions)); }
    const Actions& actions() const { return actions_.get(); }

    // Opens the panel with these candidates, the query empty and the first row
    // selected; nothing while it is open.
    void show(std::vector<core::SearchCandidate> candidates);
    // Says in the panel why the latest press opened nothing: opens it with
    // these candidates (the query empty, the first row selected) or, when it
    // is open, refreshes them, and shows `notice` above the list until the
    // panel closes.
    void tell(std::vector<core::SearchCandidate> candidates, std::string notice);
    // Refreshes an open panel's candidates; nothing while closed.
    void update(std::vector<core::SearchCandidate> candidates);
    // Closes an open panel and logs the reason; nothing while closed.
    void close(const std::string& reason);

    bool isOpen() const { return isOpen_; }
    SearchModel& model() const { return *model_; }

private:
    // Presents the panel over the model as it stands now.
    void present(std::size_t candidateCount);
    void presented(std::size_t candidateCount, bool key);
    void press(const core::BelowBarEntry& entry);
    void prefetch(const std::vector<core::SearchCandidate>& candidates);

    std::shared_ptr<SearchModel> model_;
    std::shared_ptr<SearchWindowing> window_;
    std::shared_ptr<IconStore> icons_;
    std::function<void()> beep_;
    bool isOpen_ = false;
    // Counts the showings; the window's answer for an earlier one, or one
    // arriving after the controller has gone, is not heard.
    std::shared_ptr<std::uint64_t> showing_ = std::make_shared<std::uint64_t>(0);
    HandedOnce<Actions> actions_{"SearchController"};
};

} // namespace pellacor::app
