#pragma once

#include "Platform/PropertyListValue.h"

#include <string>

namespace pellacor::platform {

// Writes the binary property-list form ("bplist00") of a value, each distinct
// value once: every place that holds an equal value refers to the one object,
// so what was shared in a file read stays shared when it is written back. It
// keeps what `BinaryPropertyListReader` reads: integers of 64 bits, reals and
// dates to the bit (-0.0, a NaN), references of up to 64 bits, and text as
// it came. Text goes
// out as ASCII when it is, else as UTF-16 when its bytes are UTF-8 (a UTF-16
// surrogate standing alone included, in the three-byte form the reader gives
// it), else byte for byte in the ASCII kind, the one form such bytes can have
// come from. Whether the result reads back the same is for the caller to
// check (a key with a NUL, for one, never does).
class BinaryPropertyListWriter {
public:
    static std::string write(const PropertyListValue& top);
};

} // namespace pellacor::platform
