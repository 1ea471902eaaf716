/*
 * A login-item service for tests whose status, approval requirement and failures are set by hand
 * and whose calls are counted. Every status change goes through `change`, which stores the new
 * status and calls the observers only when it differs. The observers are copied under the lock and
 * called outside it, so an observer may call back into the service. Register and unregister count
 * each call, including the ones that fail, and a set error is returned without touching the
 * status.
 */
#include "Platform/Simulated/SimulatedLoginItemService.h"

#include <vector>

namespace pellacor::platform {

SimulatedLoginItemService::SimulatedLoginItemService(Status status) : status_(status) {}

void SimulatedLoginItemService::setStatus(Status status) {
    change(status);
}

SimulatedLoginItemService::ObserverId SimulatedLoginItemService::addObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SimulatedLoginItemService::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

// A status equal to the current one notifies nobody; for example, registering twice without
// approval reports `enabled` only once.
void SimulatedLoginItemService::change(Status status) {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        if (status_ == status) {
            return;
        }
        status_ = status;
        for (const auto& [id, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer();
    }
}

void SimulatedLoginItemService::setRequiresApproval(bool required) {
    std::lock_guard lock(mutex_);
    requiresApproval_ = required;
}

void SimulatedLoginItemService::setRegisterError(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    registerError_ = error;
}

void SimulatedLoginItemService::setUnregisterError(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    unregisterError_ = error;
}

int SimulatedLoginItemService::registerCount() const {
    std::lock_guard lock(mutex_);
    return registers_;
}

int SimulatedLoginItemService::unregisterCount() const {
    std::lock_guard lock(mutex_);
    return unregisters_;
}

int SimulatedLoginItemService::settingsOpenCount() const {
    std::lock_guard lock(mutex_);
    return settingsOpens_;
}

LoginItemService::Status SimulatedLoginItemService::mainAppStatus() {
    std::lock_guard lock(mutex_);
    return status_;
}

// The approval flag is read under the lock and the status is changed only after the lock is
// released, because `change` takes the same lock itself.
std::optional<LoginItemService::Error> SimulatedLoginItemService::registerMainApp() {
    bool approval = false;
    {
        std::lock_guard lock(mutex_);
        ++registers_;
        if (registerError_) {
            return registerError_;
        }
        approval = requiresApproval_;
    }
    // A successful registration leaves requiresApproval when approval is required, else enabled.
    change(approval ? Status::requiresApproval : Status::enabled);
    return std::nullopt;
}

std::optional<LoginItemService::Error> SimulatedLoginItemService::unregisterMainApp() {
    {
        std::lock_guard lock(mutex_);
        ++unregisters_;
        if (unregisterError_) {
            return unregisterError_;
        }
    }
    change(Status::notRegistered);
    return std::nullopt;
}

// Only counted; the status does not change and no observer is told.
void SimulatedLoginItemService::openSystemSettingsLoginItems() {
    std::lock_guard lock(mutex_);
    ++settingsOpens_;
}

} // namespace pellacor::platform
