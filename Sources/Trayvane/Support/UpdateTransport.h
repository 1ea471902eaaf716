#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::app {

// How the update request reaches the network. The program uses the default:
// the system's trusted certificates and its proxy settings. A test points the
// request at a server of its own without changing the address it asks for:
// `connectTo` entries ("HOST:PORT:CONNECT-HOST:CONNECT-PORT") redirect the
// connection only, so the host name and the name sent in the handshake stay.
struct UpdateTransport {
    // Whether `entry` has the form of a `connectTo` entry: four fields split
    // by ":" (a host may be an IPv6 address in brackets), each port empty or a
    // number from 1 to 65535, no host with a space or control character.
    static bool isConnectTarget(std::string_view entry);

    std::vector<std::string> connectTo;
    // PEM certificates to trust instead of the system's.
    std::optional<std::string> trustedCertificates;
    // Ignore every proxy setting of the environment.
    bool bypassProxies = false;
    // Set when the program quits: a request still waiting on a slow or silent
    // server gives up within about a second instead of holding the quit for
    // its whole time-out.
    std::shared_ptr<const std::atomic<bool>> abandoned;
};

} // namespace pellacor::app
