#pragma once

#include "Trayvane/Common/HandedOnce.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace pellacor::app {

class SearchModel;

// What the search controller needs of the panel's window, so that the
// controller is tested without one: bring it up over the model, take it
// away, describe where it is, and hear when the user dismissed it.
class SearchWindowing {
public:
    virtual ~SearchWindowing() = default;

    // What the window reports, handed over once by `connect`.
    struct Actions {
        // Called with a close reason ("Esc", "ほかを押した") when the user
        // dismissed the panel while it was presented.
        std::function<void(const std::string& reason)> onDismissedByUser{};
    };
    void connect(Actions actions) { actions_.take(std::move(actions)); }
    const Actions& actions() const { return actions_.get(); }
    // Lets go of them for good: a controller that goes before its window.
    void disconnect() { actions_.cut(); }

    // Shows the panel over the model (content built afresh) and makes it the
    // key window; `answer` hears whether it became key: at once when it did
    // at once, else once the window system has made it key or given up.
    virtual void present(std::shared_ptr<SearchModel> model, std::function<void(bool key)> answer) = 0;
    // Takes the panel away without reporting it as dismissed by the user; an
    // answer still owed by `present` is dropped.
    virtual void dismiss() = 0;
    // The panel's frame as text, the zero rectangle's before the first showing.
    virtual std::string frameDescription() const = 0;

protected:
    SearchWindowing() = default;
    SearchWindowing(const SearchWindowing&) = default;
    SearchWindowing& operator=(const SearchWindowing&) = default;

private:
    HandedOnce<Actions> actions_{"SearchWindowing"};
};

} // namespace pellacor::app
