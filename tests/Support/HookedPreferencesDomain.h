#pragma once

#include "Platform/PreferencesDomain.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellacor::testing {

// Passes every call on to another preferences domain, with two hooks a test
// can set: a value set is changed on its way, as a system that normalises
// what it stores would; and a read may be held before it goes on, as a file
// system that hangs would hold it. It fails nothing of its own: a test that
// needs a write to fail makes the file write fail below the domain (see
// `FileWritesFail`), so the double fails exactly as the real domain does.
class HookedPreferencesDomain final : public platform::PreferencesDomain {
public:
    explicit HookedPreferencesDomain(std::shared_ptr<platform::PreferencesDomain> inner)
        : inner_(std::move(inner)) {}

    std::function<platform::PropertyListValue(platform::PropertyListValue)> transformSet;
    // Called with the key before each read, on the reading thread.
    std::function<void(const std::string&)> beforeCopy;

    std::optional<platform::PropertyListValue> copyValue(const std::string& key,
                                                         const std::string& domain) override {
        if (beforeCopy) {
            beforeCopy(key);
        }
        return inner_->copyValue(key, domain);
    }
    void setValue(const std::string& key, std::optional<platform::PropertyListValue> value,
                  const std::string& domain) override {
        if (value && transformSet) {
            value = transformSet(std::move(*value));
        }
        inner_->setValue(key, std::move(value), domain);
    }
    bool synchronize(const std::string& domain) override { return inner_->synchronize(domain); }
    void discardPending(const std::string& domain) override { inner_->discardPending(domain); }
    Pending pending(const std::string& domain) override { return inner_->pending(domain); }
    std::unique_ptr<platform::PreferencesObserving::Observation>
    observePending(const std::string& domain, std::function<void()> onChange) override {
        return inner_->observePending(domain, std::move(onChange));
    }
    bool isKnown(const std::string& domain) override { return inner_->isKnown(domain); }

private:
    std::shared_ptr<platform::PreferencesDomain> inner_;
};

} // namespace pellacor::testing
