#pragma once

#include "MenuBarCore/Support/RegularFileReader.h"
#include "Platform/PropertyListValue.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellacor::platform {

// Property-list files whose top level is a dictionary, read in the binary or the
// XML form and written in the binary form. A write replaces the file atomically
// (a temporary file in the same folder, flushed to disk, then renamed over it),
// so a reader sees the old file or the new one, never a part; the file keeps its
// mode, and temporaries a killed write left behind are removed by the next one.
//
// The two forms take the same values: a value the binary form cannot hold
// (an integer beyond 64 bits, a date that is not a finite number), or one
// written wrong, makes the file unreadable instead of becoming another value
// (see `XmlPropertyListReader`); a date is the double the file holds, of any
// year. The files can come from anyone, so reading is bounded: a file nested
// deeper, or asking for more values or bytes of text and data (a value
// referred to from several places counting once per reference), is
// unreadable. The bounds lie far above any real preference file (which holds
// a few hundred values at a depth of three or four). The reason of a refusal
// names what was refused and where: the key path, and the value or the bound.
//
// A write stores every entry exactly as given or not at all, and what a read
// gave is always written back exactly, whoever wrote it: text that is not
// UTF-8 keeps its bytes (see `BinaryPropertyListWriter`), a NUL in a string
// too, and a value the file shared stays one object. Only a dictionary key
// with a NUL, which no file can be read with, a value past the bounds, or a
// result larger than a read takes refuses the write, with a log line saying
// which.
class PropertyListFile {
public:
    static constexpr std::size_t maximumDepth = 256;
    static constexpr std::size_t maximumValues = 262'144;
    static constexpr std::size_t maximumBytes = std::size_t{32} * 1024 * 1024;
    // Only a regular file of at most this size is read at all (a link to a
    // device, a FIFO or a larger file is unreadable, and is never waited on).
    // A larger file is refused from its size alone, before a byte is read: a
    // preference file is read on the main thread, and parsing tens of
    // megabytes there stalls the program for seconds.
    static constexpr std::size_t maximumFileBytes = std::size_t{16} * 1024 * 1024;

    struct ReadResult {
        enum class Status {
            ok,         // `dictionary` holds the file's contents
            missing,    // there is no file
            unreadable, // it cannot be opened, is not a property list, or its top level is not a dictionary
        };
        Status status = Status::missing;
        PropertyListValue::Dictionary dictionary;
        // Why an unreadable file could not be read, in words for a log; empty otherwise.
        std::string reason;
        // Unreadable for a reason that says nothing about the file (descriptors
        // or memory ran out, a signal came): a later read may well succeed, so
        // this is no verdict on the file to remember.
        bool passing = false;
    };

    static ReadResult read(const std::filesystem::path& file);
    // The same, for a caller that reads again after a passing failure and
    // says itself, once, that the file cannot be read for now.
    static ReadResult readRetrying(const std::filesystem::path& file);
    // False when the file could not be written, or `dictionary` could not be
    // stored exactly; the old file is then untouched. Creates no folders.
    static bool write(const std::filesystem::path& file, const PropertyListValue::Dictionary& dictionary);

    // The bytes a file holding `dictionary` is written with, as `write`
    // writes them; none when there are none a read gives back exactly, or
    // when the file would be larger than a read takes, with why not.
    struct Encoding {
        std::string bytes;
        // Why there are no bytes, in words for the person and the log.
        std::string refusal;
    };
    static Encoding encodeForFile(const PropertyListValue::Dictionary& dictionary);
    // Replaces the file with bytes `encodeForFile` made, as `write` does:
    // nothing when that was done, else why not (a full disk, a folder that
    // cannot be written, bytes no read takes), the old file then untouched.
    static std::optional<std::string> replace(const std::filesystem::path& file, std::string_view bytes);

    struct DecodeResult {
        std::optional<PropertyListValue::Dictionary> dictionary;
        // Why there is none, in words for a log: what was refused and where.
        std::string refusal;
    };
    // The contents of a property list in either form; nothing when it is not one,
    // passes a bound, or its top level is not a dictionary.
    static DecodeResult decodeWithReason(std::string_view bytes);
    static std::optional<PropertyListValue::Dictionary> decode(std::string_view bytes);
    // The binary form, which `decode` reads back as the same dictionary; empty
    // when the dictionary cannot be stored exactly.
    static std::string encodeBinary(const PropertyListValue::Dictionary& dictionary);
    // The XML form, which `decode` reads back as the same dictionary; empty
    // when there is none: XML cannot hold text that is not UTF-8, most control
    // characters, a date outside the years 1 to 9999 or a NaN with a payload
    // (see `XmlPropertyListWriter`). A keyed-archive reference is written as a
    // dictionary holding only "CF$UID" and read back as the reference, so a
    // dictionary of just that shape has no XML form of its own.
    static std::string encodeXml(const PropertyListValue::Dictionary& dictionary);

private:
    static ReadResult readFile(const std::filesystem::path& file,
                               core::RegularFileReader::PassingFailures passing);
};

} // namespace pellacor::platform
