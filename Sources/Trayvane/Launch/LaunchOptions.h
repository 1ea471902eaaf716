#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellacor::app {

// What the program's command line asks for:
//
//   pellacor [--scenario FILE] [--update-connect-to HOST:PORT:ADDRESS:PORT] [--] [URL…]
//
// each option also as "--name=VALUE", besides Qt's own options (one dash or
// two), which Qt reads from the same command line. "--" ends the options:
// every argument after it is a URL.
struct LaunchOptions {
    // The status of a process whose command line, or scenario, was refused.
    static constexpr int usageStatus = 2;

    std::optional<std::string> scenarioFile = {};
    std::vector<std::string> updateConnectTo = {};
    std::vector<std::string> urls = {};
    // The arguments a relaunch starts with, the program's name first: the
    // same, less the URLs, which ran once.
    std::vector<std::string> kept = {};
    // --help or -h: the usage is printed, and nothing else happens. The
    // arguments after it are not read.
    bool help = false;

    bool operator==(const LaunchOptions&) const = default;
};

// Why a command line was refused, in the program's words.
struct LaunchRefusal {
    std::string reason;

    bool operator==(const LaunchRefusal&) const = default;
};

// The options of `arguments` (the program's name first). A URL is any
// argument that begins with a scheme; the first argument that is none of
// the forms above (after "--", the first that is no URL), a missing value,
// and a value not of its option's form refuse the whole line.
std::variant<LaunchOptions, LaunchRefusal> parseLaunchOptions(const std::vector<std::string>& arguments);

// The usage line, and each option with what it does, in Japanese.
void printLaunchUsage(std::FILE* to);

// Says why on standard error, then the usage line; answers the status the
// process ends with.
int refuseLaunch(const LaunchRefusal& refusal);

} // namespace pellacor::app
