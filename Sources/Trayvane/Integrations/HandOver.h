#pragma once

#include "Trayvane/Integrations/InstanceClient.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pellacor::app {

// A process started while the program runs: it hands its URLs to the running
// program (or, with none, asks it to show itself again) and ends with what
// became of them, as the running program judged each one when it took it in.
// Status 0 when every URL ran or waits for the program's start-up to end; 1
// with a line on standard error for each URL refused or not run, and when the
// program could not be reached or broke off. URLs beyond what one delivery
// runs (the program runs the first ones of a delivery by its rule) are not
// run either: they are named on standard error and the status is 1. A
// program that tells no verdicts (an older one) took the URLs in, which is
// all it says: 0.
class HandOver {
public:
    static constexpr int succeeded = 0;
    static constexpr int failed = 1;

    // How long it waits for the running program's answer, and how long for a
    // program that is busy or just starting to take the request.
    static constexpr std::chrono::seconds replyLimit{5};
    static constexpr std::chrono::seconds patience{10};

    HandOver() = delete;

    // Hands the URLs over, trying again while the program is busy (and, with
    // `waitForListener`, while no program of this user listens yet). Nothing
    // when no program runs: this process then becomes it. Else the status
    // this process ends with, what went wrong told on standard error.
    static std::optional<int> run(const std::filesystem::path& socket, const std::vector<std::string>& urls,
                                  bool waitForListener);

    // The same for an answer already had (or the failure to have one).
    static std::optional<int> conclude(const std::filesystem::path& socket,
                                       const std::vector<std::string>& urls,
                                       const InstanceClient::Result& result, std::ostream& err);

    // How to write a profile's name that was typed with what a URL cannot
    // carry in it as it is: a blank, an "&" that the name goes on after, a
    // "#", a "%" not followed by two hex digits; empty when it holds none.
    // The refusal of such a URL, or the profile it did not find, says so.
    static std::string escapingHint(std::string_view url);

    // A URL as a line shows it: control characters and bytes that are not
    // UTF-8 written as "\xHH", and cut after `shownLimit` bytes.
    static std::string shown(std::string_view url);
    static constexpr std::size_t shownLimit = 200;
};

} // namespace pellacor::app
