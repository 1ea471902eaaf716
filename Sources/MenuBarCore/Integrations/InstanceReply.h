#pragma once

#include "MenuBarCore/Integrations/ExternalCommand.h"
#include "MenuBarCore/Integrations/IntentProblem.h"
#include "MenuBarCore/Integrations/ProfileEntity.h"
#include "MenuBarCore/Support/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::core {

// What became of one URL another process handed over, as the running program
// knew it at once: run, kept to run once start-up has ended, or not run and
// why. A command that runs is judged when it was started, never waited for.
struct UrlVerdict {
    enum class Outcome { done, waiting, rejected, noProfile, unavailable, resumeNeedsUser };
    static constexpr Outcome allOutcomes[] = {Outcome::done,        Outcome::waiting,
                                              Outcome::rejected,    Outcome::noProfile,
                                              Outcome::unavailable, Outcome::resumeNeedsUser};

    Outcome outcome = Outcome::done;
    // Why the grammar refused the URL; only with `rejected`.
    std::optional<ExternalCommand::Rejection> rejection;

    static UrlVerdict refused(ExternalCommand::Rejection why) { return {Outcome::rejected, why}; }
    // Ran, or will run once start-up has ended.
    bool ran() const { return outcome == Outcome::done || outcome == Outcome::waiting; }
    // The word that names the outcome between two processes ("done", …).
    static std::string_view word(Outcome outcome);

    bool operator==(const UrlVerdict&) const = default;
};

// The running program's answer to one request: done (with the profiles for a
// query, or with what became of each URL handed over), a problem the person
// is told about, a refusal of a request it did not understand, or "busy" for
// a connection turned away before its request was read. One line of JSON, at
// most `sizeLimit` bytes with its newline.
struct InstanceReply {
    static constexpr std::size_t sizeLimit = std::size_t{64} * 1024;

    std::optional<IntentProblem::Case> problem;
    bool refused = false;
    bool busy = false;
    // For a profile query: the profiles in choice order, and the active one.
    std::optional<std::vector<ProfileEntity>> profiles;
    std::optional<Uuid> activeProfile;
    // For URLs handed over: one verdict for each URL the program took in, in
    // their order; the URLs after the last were not taken in (one delivery
    // runs only so many). Still "ok": the request itself was taken, and a
    // process that knows nothing of verdicts reads it as it always did.
    // Absent from a program that does not tell.
    std::optional<std::vector<UrlVerdict>> urls;

    static InstanceReply done() { return {}; }
    static InstanceReply failed(IntentProblem::Case why) {
        InstanceReply reply;
        reply.problem = why;
        return reply;
    }
    static InstanceReply refusal() {
        InstanceReply reply;
        reply.refused = true;
        return reply;
    }

    static InstanceReply turnedAway() {
        InstanceReply reply;
        reply.busy = true;
        return reply;
    }

    bool isDone() const { return !problem && !refused && !busy; }

    // One line without its newline, within the limit: the profiles and the
    // verdicts are kept in order as far as they fit, the rest left out.
    std::string encoded() const;
    // Nothing for a line that is not a well-formed reply, or that holds a NUL byte.
    static std::optional<InstanceReply> decode(std::string_view line);

    bool operator==(const InstanceReply&) const = default;
};

} // namespace pellacor::core
