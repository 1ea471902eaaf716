/*
 * Reads and writes one preferences domain file under the home folder's Library/Preferences through
 * a platform `PreferencesDomain`, naming the file by its path on each call. The factory functions
 * pick the file: the program's own bundle domain, a named suite, the global domain or a ByHost
 * file. The typed getters all go through `object` and give nothing when the value is absent or of
 * another type, while `boolean` converts numbers and text. Every setter goes through `store`,
 * which refuses values that cannot be stored and writes at once; a failed write stays pending for
 * `storePending` and the pending queries.
 */
#include "Trayvane/Common/UserDefaults.h"

#include "MenuBarCore/Support/AppIdentity.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarCore/Text/Text.h"

#include <algorithm>
#include <cmath>

namespace pellacor::app {

using platform::PropertyListValue;

namespace {

// Only ASCII A–Z change; since `c` is unsigned, bytes of 128 and above, as in other UTF-8
// characters, pass through as they are.
std::string asciiLowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// An optional sign, then digits with at most one decimal point among them, at
// least one digit in all; true when one of the digits is not zero.
bool isNonZeroDecimal(std::string_view text) {
    // A sign is taken only in front: "+-1" drops the '+' and then fails on the '-'.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    bool sawDigit = false;
    bool sawPoint = false;
    bool nonZero = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            sawDigit = true;
            nonZero = nonZero || c != '0';
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            return false;
        }
    }
    // For example, "-0.5" is true; "0.0" is false (no digit other than zero), "." is false (no
    // digit), and "1.2.3" fails at the second point.
    return sawDigit && nonZero;
}

} // namespace

UserDefaults::UserDefaults(std::shared_ptr<platform::PreferencesDomain> preferences,
                           std::filesystem::path file)
    : preferences_(std::move(preferences)), file_(std::move(file)) {}

UserDefaults UserDefaults::standard(std::shared_ptr<platform::PreferencesDomain> preferences,
                                    const platform::FileManager& fileManager) {
    return UserDefaults(std::move(preferences),
                        domainFile(fileManager.homeDirectory(), core::bundleIdentifier));
}

UserDefaults UserDefaults::suite(std::shared_ptr<platform::PreferencesDomain> preferences,
                                 const platform::FileManager& fileManager, std::string_view name) {
    return UserDefaults(std::move(preferences), domainFile(fileManager.homeDirectory(), name));
}

UserDefaults UserDefaults::global(std::shared_ptr<platform::PreferencesDomain> preferences,
                                  const platform::FileManager& fileManager) {
    return UserDefaults(std::move(preferences), globalDomainFile(fileManager.homeDirectory()));
}

UserDefaults UserDefaults::currentHost(std::shared_ptr<platform::PreferencesDomain> preferences,
                                       const platform::FileManager& fileManager, std::string_view name) {
    return UserDefaults(std::move(preferences), currentHostFile(fileManager.homeDirectory(), name));
}

std::filesystem::path UserDefaults::domainFile(const std::filesystem::path& home, std::string_view bundleID) {
    // For a bundle identifier "a.b" this gives <home>/Library/Preferences/a.b.plist.
    return home / "Library/Preferences" / (std::string(bundleID) + ".plist");
}

std::filesystem::path UserDefaults::globalDomainFile(const std::filesystem::path& home) {
    return home / "Library/Preferences/.GlobalPreferences.plist";
}

std::filesystem::path UserDefaults::currentHostFile(const std::filesystem::path& home,
                                                    std::string_view name) {
    // The ByHost folder holds the files kept for the current host only.
    return home / "Library/Preferences/ByHost" / (std::string(name) + ".plist");
}

std::optional<PropertyListValue> UserDefaults::object(const std::string& key) const {
    // Every read asks the platform domain afresh; this object keeps no values of its own.
    return preferences_->copyValue(key, file_.string());
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const auto value = object(key);
    // A value of another type, a number say, gives nothing rather than being converted to text.
    if (const std::string* text = value ? value->stringValue() : nullptr) {
        return *text;
    }
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    const auto value = object(key);
    // Only a stored Boolean counts; a number or text gives nothing here, unlike `boolean`.
    return value ? value->booleanValue() : std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    const auto value = object(key);
    if (!value) {
        return std::nullopt;
    }
    // A real is tried before an integer; an integer is widened to a double, which is exact only up
    // to 2^53.
    if (auto real = value->realValue()) {
        return real;
    }
    if (auto integer = value->integerValue()) {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

bool UserDefaults::boolean(const std::string& key) const {
    const auto value = object(key);
    // An absent key reads as false.
    return value && booleanOf(*value);
}

bool UserDefaults::booleanOf(const PropertyListValue& value) {
    if (auto flag = value.booleanValue()) {
        return *flag;
    }
    if (auto integer = value.integerValue()) {
        return *integer != 0;
    }
    if (auto real = value.realValue()) {
        // NaN reads as false; infinities, like any other non-zero real, as true.
        return !std::isnan(*real) && *real != 0;
    }
    if (const std::string* text = value.stringValue()) {
        const std::string trimmed = asciiLowercase(core::Text::trimmed(*text));
        // Trimmed and lowercased first, so " YES ", "True", "1" and "0.5" read as true, while
        // "no", "on" and "0" read as false.
        return trimmed == "yes" || trimmed == "true" || isNonZeroDecimal(trimmed);
    }
    // Any other kind of value, such as data, a date or a collection, reads as false.
    return false;
}

bool UserDefaults::set(const std::string& key, const PropertyListValue& value) {
    return store(key, value);
}

bool UserDefaults::setBool(const std::string& key, bool value) {
    return store(key, PropertyListValue::boolean(value));
}

bool UserDefaults::setString(const std::string& key, const std::string& value) {
    return store(key, PropertyListValue(value));
}

bool UserDefaults::setNumber(const std::string& key, double value) {
    return store(key, PropertyListValue::real(value));
}

bool UserDefaults::remove(const std::string& key) {
    // Removal writes an absent value through `store`, so a failed removal stays pending just as a
    // failed write does.
    return store(key, std::nullopt);
}

bool UserDefaults::store(const std::string& key, std::optional<PropertyListValue> value) {
    // The file would keep text that is not UTF-8, but other readers of it
    // would not take it as text; the program adds none of its own.
    if (value && !value->isStorable()) {
        core::Log::app().error("{} に {} を書けません（UTF-8 でない文字列か NUL を含む値）", file_.string(),
                               key);
        return false;
    }
    // The value is set before the write is tried, so it is in effect even when `synchronize` fails
    // below.
    preferences_->setValue(key, std::move(value), file_.string());
    if (!preferences_->synchronize(file_.string())) {
        // The value stays pending: in effect for this run, and stored by the
        // next write that succeeds. The log keeps a record in case none does.
        core::Log::app().error("{} に {} を書けません（{}）", file_.string(), key,
                               preferences_->pending(file_.string()).reason);
        return false;
    }
    return true;
}

bool UserDefaults::storePending() {
    // Tries again to write whatever is pending for this file; true once the write succeeds.
    return preferences_->synchronize(file_.string());
}

platform::PreferencesDomain::Pending UserDefaults::pending() const {
    return preferences_->pending(file_.string());
}

bool UserDefaults::isPending(const std::string& key) const {
    const auto keys = pending().keys;
    // A linear search through the pending keys of this file.
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::unique_ptr<platform::PreferencesObserving::Observation>
UserDefaults::observePending(std::function<void()> onChange) const {
    return preferences_->observePending(file_.string(), std::move(onChange));
}

bool UserDefaults::isKnown() const {
    return preferences_->isKnown(file_.string());
}

} // namespace pellacor::app
