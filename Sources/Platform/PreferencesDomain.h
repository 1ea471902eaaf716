#pragma once

#include "Platform/PreferencesObserving.h"
#include "Platform/PropertyListValue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::platform {

// The preferences of the current user on any host, by domain, as the system's
// preferences calls give them: copy a value, set one, synchronise a domain. A
// domain is named by the absolute path of its property-list file.
//
// Values set are held until the domain is synchronised, which stores them in
// the file and makes the file's current contents visible. Reads see values set
// and not yet synchronised. A synchronise that fails keeps them pending (a
// full disk, a file that cannot be read now, may well pass), so the next one
// that succeeds stores them; only values that no file can hold at all are
// dropped, as they would fail every later synchronise. May be called from any
// thread.
class PreferencesDomain {
public:
    virtual ~PreferencesDomain() = default;

    // The value under key; nothing when absent or the domain cannot be read.
    virtual std::optional<PropertyListValue> copyValue(const std::string& key, const std::string& domain) = 0;
    // Sets (or, with nothing, removes) the value under key, to be stored by the next synchronise.
    virtual void setValue(const std::string& key, std::optional<PropertyListValue> value,
                          const std::string& domain) = 0;
    // Stores the values set since the last synchronise. False when that failed;
    // they are then still pending (see above).
    virtual bool synchronize(const std::string& domain) = 0;
    // Forgets the values set and not yet stored, for a caller whose write must
    // be stored at once or not at all (a compare-and-write): left pending, a
    // failed write would read back as if it were in the file.
    virtual void discardPending(const std::string& domain) = 0;

    // What waits in a domain to be stored: the keys set and not yet stored, in
    // key order, and why the last synchronise could not store them, in words
    // for the person (empty before one was tried).
    struct Pending {
        std::vector<std::string> keys;
        std::string reason;
        bool operator==(const Pending&) const = default;
    };
    virtual Pending pending(const std::string& domain) = 0;
    // `onChange` is called after every change of what `pending` gives for
    // the domain, on the thread that made it, until the observation ends.
    virtual std::unique_ptr<PreferencesObserving::Observation>
    observePending(const std::string& domain, std::function<void()> onChange) = 0;
    // False while the domain cannot be read for a passing reason (descriptors
    // or memory ran out, a signal came): what it holds is not known, and a
    // value that reads as absent says nothing. Reads as `copyValue` does.
    virtual bool isKnown(const std::string& domain) = 0;
};

} // namespace pellacor::platform
