#include "Platform/BinaryPropertyListWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellacor::platform {

namespace {

// The fewest of 1, 2, 4 or 8 bytes that hold `value`.
std::size_t widthOf(std::uint64_t value) {
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    return value <= 0xFFFF'FFFF ? 4 : 8;
}

unsigned exponentOf(std::size_t width) {
    return static_cast<unsigned>(std::countr_zero(width));
}

void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A marker with its count: in the low nibble below 15, else an integer after it.
void appendHeader(std::string& out, unsigned kind, std::uint64_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((kind << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((kind << 4) | 0x0F));
    const std::size_t width = widthOf(count);
    out.push_back(static_cast<char>(0x10 | exponentOf(width)));
    appendBigEndian(out, count, width);
}

// The code points of UTF-8 text, surrogates standing alone allowed; nothing
// for any other byte sequence, and for a high surrogate followed by a low one
// (UTF-16 would join the two into one character).
std::optional<std::vector<std::uint32_t>> codePoints(std::string_view text) {
    std::vector<std::uint32_t> points;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned lead = bytes[at];
        std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
        if (length == 0 || at + length > text.size()) {
            return std::nullopt;
        }
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[at + i] & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (bytes[at + i] & 0x3F);
        }
        constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF) {
            return std::nullopt;
        }
        const bool lowSurrogate = point >= 0xDC00 && point < 0xE000;
        if (lowSurrogate && !points.empty() && points.back() >= 0xD800 && points.back() < 0xDC00) {
            return std::nullopt;
        }
        points.push_back(point);
        at += length;
    }
    return points;
}

void appendText(std::string& out, const std::string& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (auto points = ascii ? std::nullopt : codePoints(text)) {
        std::vector<std::uint16_t> units;
        units.reserve(points->size());
        for (std::uint32_t point : *points) {
            if (point < 0x10000) {
                units.push_back(static_cast<std::uint16_t>(point));
            } else {
                units.push_back(static_cast<std::uint16_t>(0xD800 + ((point - 0x10000) >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
            }
        }
        appendHeader(out, 0x6, units.size());
        for (std::uint16_t unit : units) {
            appendBigEndian(out, unit, 2);
        }
        return;
    }
    appendHeader(out, 0x5, text.size());
    out += text;
}

void appendScalar(std::string& out, const PropertyListValue& value) {
    using Kind = PropertyListValue::Kind;
    switch (value.kind()) {
    case Kind::boolean:
        out.push_back(*value.booleanValue() ? '\x09' : '\x08');
        break;
    case Kind::integer: {
        // One, two and four bytes are read unsigned, eight bytes signed.
        const std::int64_t number = *value.integerValue();
        const std::size_t width = number < 0 ? 8 : widthOf(static_cast<std::uint64_t>(number));
        out.push_back(static_cast<char>(0x10 | exponentOf(width)));
        appendBigEndian(out, static_cast<std::uint64_t>(number), width);
        break;
    }
    case Kind::real:
        out.push_back('\x23');
        appendBigEndian(out, std::bit_cast<std::uint64_t>(*value.realValue()), 8);
        break;
    case Kind::date:
        out.push_back('\x33');
        appendBigEndian(out, std::bit_cast<std::uint64_t>(value.dateValue()->seconds), 8);
        break;
    case Kind::data: {
        const auto& data = *value.dataValue();
        appendHeader(out, 0x4, data.size());
        out.append(reinterpret_cast<const char*>(data.data()), data.size());
        break;
    }
    case Kind::string:
        appendText(out, *value.stringValue());
        break;
    case Kind::uid: {
        const std::size_t width = widthOf(value.uidValue()->value);
        out.push_back(static_cast<char>(0x80 | (width - 1)));
        appendBigEndian(out, value.uidValue()->value, width);
        break;
    }
    case Kind::array:
    case Kind::dictionary:
        break;
    }
}

// Lays the objects out once each: equal values are one object that every
// place holding them refers to, as other writers share them, so a file read
// and written again is no larger than it was (a text under three keys stays
// one text, not three). Scalars are equal when their bytes are; containers
// when they hold the same objects, which their children being laid out first
// makes a comparison of references.
class Writer {
public:
    explicit Writer(const PropertyListValue& top) : top_(add(top)) {}

    std::string bytes() const {
        const std::size_t referenceWidth = widthOf(objects_.size() - 1);
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            if (object.kind == 0) {
                out += object.scalar;
                continue;
            }
            const std::size_t count =
                object.kind == 0xD ? object.references.size() / 2 : object.references.size();
            appendHeader(out, object.kind, count);
            for (std::uint64_t reference : object.references) {
                appendBigEndian(out, reference, referenceWidth);
            }
        }
        const std::uint64_t table = out.size();
        const std::size_t offsetWidth = widthOf(offsets.empty() ? 0 : offsets.back());
        for (std::uint64_t offset : offsets) {
            appendBigEndian(out, offset, offsetWidth);
        }
        out.append(6, '\0'); // unused, and the sort version
        out.push_back(static_cast<char>(offsetWidth));
        out.push_back(static_cast<char>(referenceWidth));
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, top_, 8);
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    struct Object {
        unsigned kind = 0;                     // 0xA or 0xD for a container, 0 for a scalar
        std::string scalar;                    // a scalar's bytes, marker included
        std::vector<std::uint64_t> references; // a container's: keys then values for a dictionary
    };

    std::uint64_t add(const PropertyListValue& value) {
        if (const auto* array = value.arrayValue()) {
            std::vector<std::uint64_t> references;
            references.reserve(array->size());
            for (const auto& element : *array) {
                references.push_back(add(element));
            }
            return container(0xA, std::move(references));
        }
        if (const auto* dictionary = value.dictionaryValue()) {
            std::vector<std::uint64_t> references(2 * dictionary->size());
            std::size_t i = 0;
            for (const auto& [key, element] : *dictionary) {
                std::string bytes;
                appendText(bytes, key);
                references[i] = scalar(std::move(bytes));
                references[dictionary->size() + i] = add(element);
                ++i;
            }
            return container(0xD, std::move(references));
        }
        std::string bytes;
        appendScalar(bytes, value);
        return scalar(std::move(bytes));
    }

    std::uint64_t scalar(std::string bytes) {
        if (auto found = scalars_.find(bytes); found != scalars_.end()) {
            return found->second;
        }
        const std::uint64_t number = objects_.size();
        objects_.push_back(Object{0, std::move(bytes), {}});
        // The deque never moves its elements, so the key can view the object's own bytes.
        scalars_.emplace(objects_.back().scalar, number);
        return number;
    }

    std::uint64_t container(unsigned kind, std::vector<std::uint64_t> references) {
        std::string identity(1, static_cast<char>(kind));
        for (std::uint64_t reference : references) {
            appendBigEndian(identity, reference, 8);
        }
        const auto [found, added] = containers_.try_emplace(std::move(identity), objects_.size());
        if (added) {
            objects_.push_back(Object{kind, {}, std::move(references)});
        }
        return found->second;
    }

    std::deque<Object> objects_;
    std::unordered_map<std::string_view, std::uint64_t> scalars_;
    std::unordered_map<std::string, std::uint64_t> containers_;
    std::uint64_t top_;
};

} // namespace

std::string BinaryPropertyListWriter::write(const PropertyListValue& top) {
    return Writer(top).bytes();
}

} // namespace pellacor::platform
