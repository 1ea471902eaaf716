#pragma once

#include "Trayvane/App/AppDelegate.h"

#include <memory>
#include <string>
#include <vector>

namespace pellacor::testing {

// What the tests read of the application delegate's insides, which the
// program itself never asks for: the components it made and the facts of its
// start. A friend of the delegate; reached as `parts(delegate)`.
class AppDelegateParts {
public:
    explicit AppDelegateParts(const app::AppDelegate& delegate) : delegate_(delegate) {}

    const app::SharedServices& services() const { return delegate_.services_; }
    const app::SupportWindowsComponent& support() const { return delegate_.support_; }
    app::MainMenuActions* mainMenu() const { return delegate_.mainMenu_.get(); }
    app::StatusItemsComponent& statusItems() const { return *delegate_.statusItems_; }
    const std::shared_ptr<app::SettingsStore>& settingsStore() const { return delegate_.settingsStore_; }
    app::RulesComponent& rules() const { return *delegate_.rules_; }
    app::IntegrationsComponent& integrations() const { return *delegate_.integrations_; }
    bool modifierAtLaunch() const { return delegate_.modifierAtLaunch_; }
    bool isRelaunching() const { return delegate_.isRelaunching_; }
    const std::vector<std::string>& pendingURLs() const { return delegate_.pendingURLs_; }

private:
    const app::AppDelegate& delegate_;
};

} // namespace pellacor::testing

namespace pellacor::app {

// Beside the delegate, so that a test finds it by the argument's type.
inline testing::AppDelegateParts parts(const AppDelegate& delegate) {
    return testing::AppDelegateParts(delegate);
}

} // namespace pellacor::app
