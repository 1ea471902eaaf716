#pragma once

#include "MenuBarCore/Planning/BelowBarEntry.h"
#include "MenuBarCore/Planning/SearchCandidate.h"
#include "MenuBarCore/Planning/SearchList.h"
#include "MenuBarCore/Support/Observers.h"
#include "Trayvane/Common/HandedOnce.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pellacor::app {

// What the search panel shows: the candidates with their applications' names,
// the query typed so far and the selected row of the results. Plain C++ (no
// Qt), so every rule here is tested without a display. Observers are told of
// each property that really changed, after the model is consistent again.
// Main thread only.
class SearchModel {
public:
    using NameFunction = std::function<std::string(const std::string& bundleID)>;
    // The observed properties.
    enum class Property { query, selection, candidates, names, notice };

    // `name` gives an application's display name by bundle identifier; it is
    // asked once per application whenever the candidates change.
    explicit SearchModel(NameFunction name);

    const std::string& query() const { return query_; }
    // A different text puts the selection back on the first row, even when
    // the results stay the same; the same text changes nothing.
    void setQuery(std::string query);
    // An index into `results()`; 0 at first.
    int selection() const { return selection_; }
    void setSelection(int selection);
    const std::vector<core::SearchCandidate>& candidates() const { return candidates_; }
    // Replaces the candidates and looks up their applications' names afresh;
    // the selection and the query stay as they are.
    void setCandidates(std::vector<core::SearchCandidate> candidates);
    // Display name per bundle identifier of the current candidates.
    const std::map<std::string, std::string>& names() const { return names_; }
    // A line above the list that says why the latest press opened nothing;
    // empty when there is none.
    const std::string& notice() const { return notice_; }
    void setNotice(std::string notice);

    // The candidates that match the query, best first, computed anew on every
    // read from the current query and candidates. The candidates' names were
    // folded when the candidates were set, so a read folds only the query.
    std::vector<core::SearchCandidate> results() const;
    // The name a row shows: the looked-up name, or the bundle identifier.
    std::string displayName(const std::string& bundleID) const;

    // Candidates re-read while the panel is open: nothing when the list is
    // unchanged; otherwise the selected item (by bundle identifier and index)
    // stays selected when it is still among the results, else the first row.
    void update(std::vector<core::SearchCandidate> candidates);
    // Moves the selection by `step` rows, stopping at the first and the last
    // (no wrap-around); 0 with no results.
    void move(int step);
    // Selects the first result equal to the candidate; nothing when it is not listed.
    void select(const core::SearchCandidate& candidate);
    // Hands the selected result's entry to `onPress`; nothing without one.
    void submit();

    // What the model reports, handed over once by `connect`; one that is not
    // set is skipped.
    struct Actions {
        std::function<void(const core::BelowBarEntry&)> onPress{};
        std::function<void()> onCancel{};
    };
    void connect(Actions actions) { actions_.take(std::move(actions)); }
    const Actions& actions() const { return actions_.get(); }
    // Lets go of them for good: a controller that goes before its model.
    void disconnect() { actions_.cut(); }

    core::Observers<Property> observers;

private:
    struct Changes {
        bool names = false;
        bool candidates = false;
        bool selection = false;
    };
    // Stores the candidates, their names and their folded form, telling nobody.
    Changes assign(std::vector<core::SearchCandidate> candidates);
    void announce(const Changes& changes);

    NameFunction name_;
    std::string query_;
    int selection_ = 0;
    std::vector<core::SearchCandidate> candidates_;
    std::map<std::string, std::string> names_;
    std::string notice_;
    // The candidates with their names folded; rebuilt with them.
    core::SearchList::Prepared prepared_;
    HandedOnce<Actions> actions_{"SearchModel"};
};

} // namespace pellacor::app
