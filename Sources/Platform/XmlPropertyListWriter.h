#pragma once

#include "Platform/PropertyListValue.h"

#include <optional>
#include <string>

namespace pellacor::platform {

// Writes the XML property-list form of a value, as `XmlPropertyListReader`
// reads it: reals as the shortest decimal that reads back to the bit, a NaN
// as "nan" or "-nan", dates with as many digits of a fraction of a second as
// reading back the same double takes, and a keyed-archive reference as a
// dictionary holding only "CF$UID" and its number. Nothing when a value has no
// XML form that reads back the same: a NaN with a payload, a date outside the
// years 1 to 9999 or -0.0 as a date. Text that XML cannot hold (most control
// characters, U+FFFE, bytes that are not UTF-8) is written as it is, and left
// for the read back to refuse.
class XmlPropertyListWriter {
public:
    static std::optional<std::string> write(const PropertyListValue& top);
};

} // namespace pellacor::platform
