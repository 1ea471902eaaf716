#pragma once

#include "Platform/BinaryPropertyListReader.h"
#include "Platform/PropertyListRefusal.h"

#include <string_view>

namespace pellacor::platform {

// Reads the XML property-list form, taking exactly the values the binary form
// takes, so that a file means the same whichever form it is in and a value
// this program cannot keep is never turned into another one.
//
// The text is parsed as XML (libxml2), as any XML reader reads it: line ends
// become LF, the declared encoding is honoured (one the parser does not know
// refuses the file), a UTF-8 byte-order mark is accepted, character
// references and the five predefined entities are expanded, CDATA is text and
// comments are skipped. A document that is not well formed, or that declares
// or refers to entities of its own, is refused; nothing is fetched.
//
// Each element must hold a value of its kind and nothing else (XML white space
// around a number, a date or base64 aside): an integer of 64 bits signed
// (decimal, or hexadecimal after "0x"), a finite real in decimal or one of
// "nan", "inf", "infinity" in either case with a sign or none ("-nan" being
// the NaN with its sign bit set), a date "YYYY-MM-DDTHH:MM:SSZ" of the years
// 1 to 9999 with any fraction of a second before the "Z" (see
// `PropertyListDateText`), base64 with its padding. Every key
// has a value, a container holds only elements (white space, comments and
// processing instructions aside), and the top level is one element inside
// "plist". A dictionary holding only "CF$UID" with an integer of 32 bits is a
// keyed-archive reference. Anything else refuses the whole file, and the
// refusal says what was refused and where (the key path, the value as it
// stood, its line). The limits count as in the binary form, the top-level
// container being depth 1.
class XmlPropertyListReader {
public:
    using Limits = BinaryPropertyListReader::Limits;

    static PropertyListReadResult read(std::string_view bytes, Limits limits);
};

} // namespace pellacor::platform
