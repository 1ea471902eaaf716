#include "Trayvane/Support/UpdateTransport.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace pellacor::app {

namespace {

// One field of an entry, from `rest`, up to the next ":" outside brackets,
// and whether that ":" came (it is taken too); nothing when a bracket is left
// open or stands inside a field.
std::optional<std::string_view> nextField(std::string_view& rest, bool& separated) {
    std::size_t end = 0;
    if (rest.starts_with('[')) {
        end = rest.find(']');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        ++end;
        if (end < rest.size() && rest[end] != ':') {
            return std::nullopt;
        }
    } else {
        end = std::min(rest.find(':'), rest.size());
    }
    const auto field = rest.substr(0, end);
    separated = end < rest.size();
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return field;
}

bool isHost(std::string_view host) {
    const auto inner = host.starts_with('[') ? host.substr(1, host.size() - 2) : host;
    return std::ranges::none_of(inner, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '[' || c == ']' || c == '/';
    });
}

bool isPort(std::string_view port) {
    if (port.empty()) {
        return true;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535 &&
           port.size() <= 5;
}

} // namespace

bool UpdateTransport::isConnectTarget(std::string_view entry) {
    std::string_view rest = entry;
    std::string_view fields[4];
    for (std::size_t i = 0; i < 4; ++i) {
        bool separated = false;
        const auto field = nextField(rest, separated);
        // Three ":" between four fields, none after the last.
        if (!field || separated != (i < 3)) {
            return false;
        }
        fields[i] = *field;
    }
    return isHost(fields[0]) && isPort(fields[1]) && isHost(fields[2]) && isPort(fields[3]);
}

} // namespace pellacor::app
