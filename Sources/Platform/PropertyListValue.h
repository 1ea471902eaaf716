#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellacor::platform {

// One value of a property list, with its type kept: a boolean is never an
// integer, an integer never a real. Every type a property-list file can hold has
// its own kind, so a file read and written again keeps entries the program does
// not understand.
//
// Reals and dates compare by their bits: a value always equals its own copy (a
// NaN too), and 0.0 and -0.0 differ, as they are stored differently.
class PropertyListValue {
public:
    using Dictionary = std::map<std::string, PropertyListValue>;
    using Array = std::vector<PropertyListValue>;
    using Data = std::vector<std::uint8_t>;

    // A date as the file stores it: seconds from the reference date
    // (2001-01-01 UTC), the double the file holds, any finite value, fraction
    // and all. Dates compare by their bits, as reals do.
    struct Date {
        double seconds = 0;
        bool operator==(const Date& other) const;
    };

    // Keyed-archive object reference.
    struct Uid {
        std::uint64_t value = 0;
        bool operator==(const Uid&) const = default;
    };

    enum class Kind { boolean, integer, real, string, date, data, uid, array, dictionary };

    PropertyListValue() : PropertyListValue(Dictionary{}) {}
    // A string literal is a string (it would otherwise turn into a boolean).
    PropertyListValue(const char* text) : PropertyListValue(std::string(text)) {}
    static PropertyListValue boolean(bool value);
    static PropertyListValue integer(std::int64_t value);
    static PropertyListValue real(double value);
    PropertyListValue(std::string value);
    PropertyListValue(Date value);
    PropertyListValue(Data value);
    PropertyListValue(Uid value);
    PropertyListValue(Array value);
    PropertyListValue(Dictionary value);

    Kind kind() const { return static_cast<Kind>(content_.index()); }

    // The value of that kind; nothing for any other kind.
    std::optional<bool> booleanValue() const;
    std::optional<std::int64_t> integerValue() const;
    std::optional<double> realValue() const;
    const std::string* stringValue() const;
    std::optional<Date> dateValue() const;
    const Data* dataValue() const;
    std::optional<Uid> uidValue() const;
    const Array* arrayValue() const;
    const Dictionary* dictionaryValue() const;

    // Whether it holds only what every reader of a property-list file takes
    // as it is: every text in it (strings and dictionary keys, at any depth)
    // is valid UTF-8 without a NUL, every keyed-archive reference fits 32
    // bits, and every date is finite. The program writes no other value of
    // its own. A value read from a
    // foreign file may hold more (text in another encoding, a UTF-16
    // surrogate standing alone, a NUL in a string), which a write beside it
    // keeps as it was read.
    bool isStorable() const;

    bool operator==(const PropertyListValue& other) const;

private:
    struct Real {
        double value = 0;
        bool operator==(const Real& other) const;
    };
    struct Boolean {
        bool value = false;
        bool operator==(const Boolean&) const = default;
    };
    // Containers are shared and never changed after construction, so copies stay cheap and independent.
    template <typename T> struct Shared {
        std::shared_ptr<const T> value;
        bool operator==(const Shared& other) const { return *value == *other.value; }
    };

    using Content = std::variant<Boolean, std::int64_t, Real, std::string, Date, Data, Uid, Shared<Array>,
                                 Shared<Dictionary>>;

    explicit PropertyListValue(Content content) : content_(std::move(content)) {}

    Content content_;
};

} // namespace pellacor::platform
