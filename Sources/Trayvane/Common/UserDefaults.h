#pragma once

#include "Platform/FileManager.h"
#include "Platform/PreferencesDomain.h"
#include "Platform/PropertyListValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pellacor::app {

// The program's own user defaults: the preference domain of its bundle
// identifier, which the platform keeps in the property-list file
// "Library/Preferences/<bundle identifier>.plist" of the home folder. A small
// value, cheap to copy; every copy reads and writes the same domain.
//
// Reads are typed: a value of another type than the one asked for reads as
// absent, so the caller's default applies. `number` takes an integer as well
// as a real; `boolValue` and `string` take only a Boolean and a text.
//
// `boolean` alone converts, for the switches whose stored value may have been
// written by hand:
//   - a Boolean is itself;
//   - an integer or a real is true when it is not zero (a NaN is false);
//   - a text is true when, trimmed of white space at both ends, it is "yes" or
//     "true" in any letter case, or a decimal number other than zero ("1",
//     "-2", "+0.5"); every other text ("no", "0", "on", "") is false;
//   - every other kind, and an absent key, is false.
//
// Every write is stored in the file at once. When storing fails (a full disk,
// a file that cannot be read now, a file that would grow past what a read
// takes) the file is untouched and the value stays pending in the domain:
// this run reads it, and the next write to the domain that is stored takes
// it along. `pending` says which values wait, and why; whoever warns about
// them follows that, whichever write stored them in the end.
// A value holding text that is not UTF-8, or a NUL, is refused and changes
// nothing: the file would keep it, but other readers of the file would not
// take it as text.
// May be used from any thread (the domain serialises its calls).
class UserDefaults {
public:
    UserDefaults(std::shared_ptr<platform::PreferencesDomain> preferences, std::filesystem::path file);

    // The domain of the program's bundle identifier in the home folder the file manager gives.
    static UserDefaults standard(std::shared_ptr<platform::PreferencesDomain> preferences,
                                 const platform::FileManager& fileManager);
    // Another application's domain, as a suite of that name reads it.
    static UserDefaults suite(std::shared_ptr<platform::PreferencesDomain> preferences,
                              const platform::FileManager& fileManager, std::string_view name);
    // The global domain, whose keys every application sees.
    static UserDefaults global(std::shared_ptr<platform::PreferencesDomain> preferences,
                               const platform::FileManager& fileManager);
    // A domain's values for the current user on this computer only.
    static UserDefaults currentHost(std::shared_ptr<platform::PreferencesDomain> preferences,
                                    const platform::FileManager& fileManager, std::string_view name);
    // "<home>/Library/Preferences/<bundleID>.plist".
    static std::filesystem::path domainFile(const std::filesystem::path& home, std::string_view bundleID);
    // "<home>/Library/Preferences/.GlobalPreferences.plist".
    static std::filesystem::path globalDomainFile(const std::filesystem::path& home);
    // "<home>/Library/Preferences/ByHost/<name>.plist": one computer is all there is here.
    static std::filesystem::path currentHostFile(const std::filesystem::path& home, std::string_view name);

    const std::filesystem::path& file() const { return file_; }

    // The stored value as it is; nothing when absent or the file cannot be read.
    std::optional<platform::PropertyListValue> object(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    // The converting Bool accessor described above.
    bool boolean(const std::string& key) const;

    // True when the file now holds the value (or no longer holds the key),
    // and every value left pending by earlier writes.
    bool set(const std::string& key, const platform::PropertyListValue& value);
    bool setBool(const std::string& key, bool value);
    bool setString(const std::string& key, const std::string& value);
    bool setNumber(const std::string& key, double value);
    bool remove(const std::string& key);
    // Stores what earlier writes left pending; true when nothing waits any more.
    bool storePending();

    // What waits to be stored, and why (see PreferencesDomain::pending).
    platform::PreferencesDomain::Pending pending() const;
    bool isPending(const std::string& key) const;
    // `onChange` hears of every change of `pending`, on the thread that made it.
    std::unique_ptr<platform::PreferencesObserving::Observation>
    observePending(std::function<void()> onChange) const;
    // False while the file cannot be read for a passing reason: a value read
    // as absent then says nothing about the file.
    bool isKnown() const;

    // What `boolean` makes of a stored value.
    static bool booleanOf(const platform::PropertyListValue& value);

private:
    bool store(const std::string& key, std::optional<platform::PropertyListValue> value);

    std::shared_ptr<platform::PreferencesDomain> preferences_;
    std::filesystem::path file_;
};

} // namespace pellacor::app
