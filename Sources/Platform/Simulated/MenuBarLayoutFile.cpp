/*
 * Reads and writes the layout table in the simulated menu bar's preference file through
 * PropertyListFile. `positions` and `read` turn each table entry that holds a finite real or any
 * integer into a double and skip every other entry. `withPositions` merges new positions into the
 * stored table and leaves alone each entry that already reads as the same position; `store` writes
 * that merge after creating the folders. `write` replaces the whole table but keeps the other
 * top-level settings, and refuses when the existing file is unreadable.
 */
#include "Platform/Simulated/MenuBarLayoutFile.h"

#include "Platform/PropertyListFile.h"

#include <cmath>
#include <optional>

namespace pellacor::platform {

std::filesystem::path MenuBarLayoutFile::container(const std::filesystem::path& home) {
    return home / containerFolder;
}

std::filesystem::path MenuBarLayoutFile::location(const std::filesystem::path& home) {
    return container(home) / preferencesFile;
}

namespace {

// The position an entry of the table holds, as the menu bar reads it.
std::optional<double> positionOf(const PropertyListValue& value) {
    // A NaN or infinite real is not taken here, and `integerValue` answers nothing for a real, so
    // such an entry yields nullopt and is passed over.
    if (auto real = value.realValue(); real && std::isfinite(*real)) {
        return *real;
    }
    if (auto integer = value.integerValue()) {
        // The conversion can round: the integer 2^63 - 1 becomes the double 2^63.
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

} // namespace

MenuBarLayoutFile::Positions MenuBarLayoutFile::positions(const PropertyListValue::Dictionary& contents) {
    Positions result;
    auto table = contents.find(std::string(positionsKey));
    // A missing table, or a table key holding something other than a dictionary (a string, say),
    // gives empty positions rather than a failure.
    if (table == contents.end() || table->second.dictionaryValue() == nullptr) {
        return result;
    }
    for (const auto& [key, value] : *table->second.dictionaryValue()) {
        if (auto position = positionOf(value)) {
            // Booleans, texts, nested dictionaries and non-finite reals are left out. The map's
            // keys are unique, so emplace never meets a duplicate.
            result.emplace(key, *position);
        }
    }
    return result;
}

PropertyListValue::Dictionary MenuBarLayoutFile::withPositions(PropertyListValue::Dictionary contents,
                                                               const Positions& positions) {
    PropertyListValue::Dictionary table;
    // The merge starts from the stored table so that entries this program does not know survive. A
    // non-dictionary value under the key is replaced by a fresh table.
    if (auto stored = contents.find(std::string(positionsKey));
        stored != contents.end() && stored->second.dictionaryValue() != nullptr) {
        table = *stored->second.dictionaryValue();
    }
    for (const auto& [key, position] : positions) {
        // An integer the bar reads as this very position stays the integer it
        // is: as a real it could come out as another number (2^63 - 1 as 2^63).
        if (auto entry = table.find(key); entry != table.end() && positionOf(entry->second) == position) {
            continue;
        }
        // Example: the table holds {"a": integer 3}. Positions {"a": 3.0} leave the integer as it
        // is, while {"a": 4.5} store the real 4.5. A NaN or non-number entry under a given key is
        // overwritten, and table entries not named in `positions` are kept.
        table.insert_or_assign(key, PropertyListValue::real(position));
    }
    // The table is stored back even when nothing changed. `contents` is this function's own copy,
    // so the caller's dictionary is untouched.
    contents.insert_or_assign(std::string(positionsKey), PropertyListValue(std::move(table)));
    return contents;
}

bool MenuBarLayoutFile::store(const std::filesystem::path& file, PropertyListValue::Dictionary contents,
                              const Positions& positions) {
    std::error_code error;
    // An existing folder sets no error. A failed creation returns false without attempting the
    // write.
    std::filesystem::create_directories(file.parent_path(), error);
    return !error && PropertyListFile::write(file, withPositions(std::move(contents), positions));
}

MenuBarLayoutFile::Positions MenuBarLayoutFile::read(const std::filesystem::path& file) {
    // The read's status is not checked here; whatever dictionary the read produced is searched for
    // the table.
    return positions(PropertyListFile::read(file).dictionary);
}

bool MenuBarLayoutFile::write(const std::filesystem::path& file, const Positions& positions) {
    auto current = PropertyListFile::read(file);
    // Only an unreadable file stops the write. Any other status goes on with the dictionary that
    // was read, so a new file gets just the table.
    if (current.status == PropertyListFile::ReadResult::Status::unreadable) {
        return false;
    }
    PropertyListValue::Dictionary table;
    // The new table holds exactly `positions`: stored entries not named there are dropped, and
    // every value becomes a real, even one that was an integer.
    for (const auto& [key, position] : positions) {
        table.emplace(key, PropertyListValue::real(position));
    }
    current.dictionary[std::string(positionsKey)] = PropertyListValue(std::move(table));
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    return !error && PropertyListFile::write(file, current.dictionary);
}

std::string MenuBarLayoutFile::key(std::string_view ownerBundleIdentifier, std::string_view itemName) {
    // Example: key("com.example.app", "Clock") gives "status:com.example.app::Clock", the same
    // form as the keys positions() returns.
    return "status:" + std::string(ownerBundleIdentifier) + "::" + std::string(itemName);
}

} // namespace pellacor::platform
