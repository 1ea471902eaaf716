#pragma once

#include "MenuBarCore/Integrations/InstanceRequest.h"
#include "Trayvane/Integrations/InstanceClient.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::app {

// The command-line stand-in for the system's shortcuts (pellacor-shortcuts):
// lists the ready-made phrases and the actions, lists or matches the
// profiles, and runs an action against the running program, waiting for it
// to start as a shortcut would.
//
//   pellacor-shortcuts phrases | intents
//   pellacor-shortcuts profiles [TEXT] | profiles --id ID [--id ID...]
//   pellacor-shortcuts run reveal [--all] | collapse | pause | resume
//   pellacor-shortcuts run switch-profile ID | NAME | --next
//
// "--" ends the options, as everywhere: what follows it is never one, even
// when it begins with a dash (`run switch-profile -- -Draft`, `profiles --
// --id`).
//
// Ends with 0 when done, 1 with the problem's text on standard error, 2 for
// a usage error (a profile text or list of ids too long for one request
// among them).
class ShortcutsCommand {
public:
    static constexpr int succeeded = 0;
    static constexpr int failed = 1;
    static constexpr int usageError = 2;

    // One request to the running program and its reply (waiting for it as the gate does).
    using Ask = std::function<InstanceClient::Result(const core::InstanceRequest&)>;

    // Why the program's address may not be used (its folder is another
    // user's, say); nothing when it may. Asked before the first request.
    using AddressProblem = std::function<std::optional<std::string>()>;

    // `socketName` names the program's socket in what the command tells.
    ShortcutsCommand(Ask ask, std::ostream& out, std::ostream& err,
                     std::string socketName = "Pellacor のソケット", AddressProblem addressProblem = {})
        : ask_(std::move(ask)), out_(out), err_(err), socketName_(std::move(socketName)),
          addressProblem_(std::move(addressProblem)) {}

    // The arguments after the program's name; answers the exit status.
    int run(const std::vector<std::string>& arguments);

    static void printUsage(std::ostream& to);

private:
    // Arguments, with where the options end: those from `operandsFrom` on
    // came after "--" (which is left out).
    struct Words {
        std::vector<std::string> words;
        std::size_t operandsFrom = 0;

        bool empty() const { return words.empty(); }
        std::size_t size() const { return words.size(); }
        const std::string& operator[](std::size_t i) const { return words[i]; }
        // Whether the word at `i` is the option `name`.
        bool isOption(std::size_t i, std::string_view name) const {
            return i < operandsFrom && words[i] == name;
        }
        // Whether the word at `i` is an option of any name.
        bool isAnOption(std::size_t i) const { return i < operandsFrom && words[i].starts_with("-"); }
        // The words after the first.
        Words rest() const;
    };

    int phrases();
    int intents();
    int profiles(const Words& arguments);
    int action(const Words& arguments);
    int switchProfile(const Words& arguments);
    // Asks; on a failure or a problem says so and answers nothing.
    std::optional<core::InstanceReply> askOrSay(const core::InstanceRequest& request);
    int usage(const std::string& why);

    Ask ask_;
    std::ostream& out_;
    std::ostream& err_;
    std::string socketName_;
    AddressProblem addressProblem_;
};

} // namespace pellacor::app
