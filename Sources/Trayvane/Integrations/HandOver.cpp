#include "Trayvane/Integrations/HandOver.h"

#include "MenuBarCore/Integrations/IntentProblem.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace pellacor::app {

using core::InstanceReply;
using core::UrlVerdict;

namespace {

// The length of the well-formed UTF-8 sequence `text` begins with; 0 when it
// begins with none.
std::size_t sequenceLength(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong form, no surrogate.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // No overlong form, nothing above U+10FFFF.
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Why a URL did not run, after the URL; a profile's name typed with what a
// URL cannot carry as it is gets told how to write it.
std::string notRun(const UrlVerdict& verdict, std::string_view url) {
    const std::string hint = HandOver::escapingHint(url);
    const std::string told = hint.empty() ? std::string() : "。" + hint;
    switch (verdict.outcome) {
    case UrlVerdict::Outcome::rejected:
        return fmt::format(" を受け付けませんでした（{}）{}",
                           core::ExternalCommand::rawValue(
                               verdict.rejection.value_or(core::ExternalCommand::Rejection::unknownCommand)),
                           told);
    case UrlVerdict::Outcome::noProfile:
        return "：その名前のプロファイルはありません" + told;
    case UrlVerdict::Outcome::unavailable:
        return "：Pellacor が終わる途中なので、動かしませんでした";
    case UrlVerdict::Outcome::resumeNeedsUser:
        return "：" + std::string(core::IntentProblem::message(core::IntentProblem::Case::resumeNeedsUser));
    case UrlVerdict::Outcome::done:
    case UrlVerdict::Outcome::waiting:
        break;
    }
    return {};
}

// The status for the running program's reply, each URL that did not run told.
int judged(const std::vector<std::string>& urls, const InstanceReply& reply, std::ostream& err) {
    if (reply.problem) {
        err << "pellacor: " << core::IntentProblem::message(*reply.problem) << '\n';
        return HandOver::failed;
    }
    if (reply.refused) {
        err << "pellacor: 動いている Pellacor が、渡した知らせを読めませんでした\n";
        return HandOver::failed;
    }
    if (!reply.urls) {
        return HandOver::succeeded;
    }
    int status = HandOver::succeeded;
    const auto& verdicts = *reply.urls;
    for (std::size_t i = 0; i < verdicts.size() && i < urls.size(); ++i) {
        if (!verdicts[i].ran()) {
            err << "pellacor: " << HandOver::shown(urls[i]) << notRun(verdicts[i], urls[i]) << '\n';
            status = HandOver::failed;
        }
    }
    // The program runs at most so many of one delivery; those past it did not
    // run, which a caller counting on them has to learn as it learns a refusal.
    if (verdicts.size() < urls.size()) {
        err << fmt::format(
            "pellacor: 一度に渡せる数を超えたので、{} 本目から後の {} 本の URL は動かしませんでした\n",
            verdicts.size() + 1, urls.size() - verdicts.size());
        status = HandOver::failed;
    }
    return status;
}

} // namespace

std::string HandOver::shown(std::string_view url) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < url.size() && i < shownLimit) {
        const std::size_t length = sequenceLength(url.substr(i));
        const auto byte = static_cast<unsigned char>(url[i]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0F]);
            ++i;
            continue;
        }
        out.append(url.substr(i, length));
        i += length;
    }
    if (i < url.size()) {
        out += "…";
    }
    return out;
}

std::string HandOver::escapingHint(std::string_view url) {
    const auto query = url.find('?');
    if (query == std::string_view::npos) {
        return {};
    }
    // The name: the item named "name" (in any case), at the query's start or after an "&".
    std::size_t at = query + 1;
    std::optional<std::size_t> name;
    while (at <= url.size()) {
        const std::size_t end = std::min(url.find('&', at), url.size());
        const auto item = url.substr(at, end - at);
        if (item.size() >= 5 && (item[0] | 0x20) == 'n' && (item[1] | 0x20) == 'a' &&
            (item[2] | 0x20) == 'm' && (item[3] | 0x20) == 'e' && item[4] == '=') {
            name = at + 5;
            break;
        }
        at = end + 1;
    }
    if (!name) {
        return {};
    }
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    };
    bool blank = false;
    bool ampersand = false;
    bool hash = false;
    bool percent = false;
    for (std::size_t i = *name; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '&') {
            // An item after it with a value of its own is the next parameter:
            // the name ended there. One without is the rest of the name.
            const std::size_t end = std::min(url.find('&', i + 1), url.size());
            if (url.substr(i + 1, end - i - 1).find('=') != std::string_view::npos) {
                break;
            }
            ampersand = true;
        } else if (c == ' ') {
            blank = true;
        } else if (c == '#') {
            hash = true;
        } else if (c == '%' && !(i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2]))) {
            percent = true;
        }
    }
    std::vector<std::string> ways;
    if (blank) {
        ways.emplace_back("空白は %20");
    }
    if (ampersand) {
        ways.emplace_back("「&」は %26");
    }
    if (hash) {
        ways.emplace_back("「#」は %23");
    }
    if (percent) {
        ways.emplace_back("「%」は %25");
    }
    if (ways.empty()) {
        return {};
    }
    return fmt::format("名前の{} と書いてください", fmt::join(ways, "、"));
}

std::optional<int> HandOver::run(const std::filesystem::path& socket, const std::vector<std::string>& urls,
                                 bool waitForListener) {
    InstanceClient::Patience waiting;
    waiting.limit = patience;
    waiting.waitForListener = waitForListener;
    const auto result =
        InstanceClient::askWaiting(socket, core::InstanceRequest::open(urls), replyLimit, waiting);
    // Nearly every start finds no program and makes no stream: a process's
    // first stream sets up the C++ library's locale with all its facets,
    // code the program has no other use for and would keep in memory.
    if (const auto* failure = std::get_if<InstanceClient::Failure>(&result);
        failure != nullptr && *failure == InstanceClient::Failure::noInstance) {
        return std::nullopt;
    }
    std::ostringstream err;
    const auto status = conclude(socket, urls, result, err);
    const std::string told = err.str();
    std::fwrite(told.data(), 1, told.size(), stderr);
    return status;
}

std::optional<int> HandOver::conclude(const std::filesystem::path& socket,
                                      const std::vector<std::string>& urls,
                                      const InstanceClient::Result& result, std::ostream& err) {
    if (const auto* reply = std::get_if<InstanceReply>(&result)) {
        return judged(urls, *reply, err);
    }
    switch (std::get<InstanceClient::Failure>(result)) {
    case InstanceClient::Failure::noInstance:
        return std::nullopt;
    case InstanceClient::Failure::stranger:
        // Told nothing; this process replaces the socket once it holds the lock.
        err << "pellacor: " << socket.string() << " はほかの利用者のものなので、何も渡しませんでした\n";
        return std::nullopt;
    case InstanceClient::Failure::busy:
        err << fmt::format("pellacor: 動いている Pellacor がほかのつなぎでふさがったまま {} 秒たったので、"
                           "何も渡せませんでした\n",
                           patience.count());
        return failed;
    case InstanceClient::Failure::timedOut:
        err << fmt::format("pellacor: 動いている Pellacor が {} 秒のうちに答えませんでした。渡したものが"
                           "動いたかどうかはわかりません\n",
                           replyLimit.count());
        return failed;
    case InstanceClient::Failure::broken:
        err << "pellacor: 動いている Pellacor がつなぎを途中で切りました。渡したものが動いたかどうかは"
               "わかりません\n";
        return failed;
    }
    return failed;
}

} // namespace pellacor::app
