/*
 * Writes and reads the one-line JSON reply the running program sends another process. `encoded`
 * always writes "ok", taken from `isDone`, and writes each other key only when it is set. The URL
 * verdicts, then the profiles, go through `putFitting`, which drops entries from the tail to keep
 * the line within `sizeLimit`. `decode` is strict: a bad type, an unknown word, an unparsable
 * UUID, a rejection that does not match its outcome, or an "ok" that disagrees with the flags
 * turns the whole line into nothing. Keys it does not know are ignored.
 */
#include "MenuBarCore/Integrations/InstanceReply.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

namespace pellacor::core {

using nlohmann::json;

namespace {

// Names from the outside may be any bytes; what is not UTF-8 becomes U+FFFD.
std::string jsonLine(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string_view UrlVerdict::word(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
        return "done";
    case Outcome::waiting:
        return "waiting";
    case Outcome::rejected:
        return "rejected";
    case Outcome::noProfile:
        return "noProfile";
    case Outcome::unavailable:
        return "unavailable";
    case Outcome::resumeNeedsUser:
        return "resumeNeedsUser";
    }
    // A value outside the enumeration gets an empty word, which `verdictFrom` matches to no
    // outcome.
    return {};
}

namespace {

// Sets `out[key]` to as many of the entries, in order, as fit beside what the
// line holds already, its brackets and the newline.
void putFitting(json& out, std::string_view key, const std::vector<json>& entries) {
    // Starting cost: the line so far, the key, its quotes, colon, comma and brackets, and the
    // newline. For {"ok":true} and "urls" that is 11+4+6+1=22. {"outcome":"done"} adds 18 (40 in
    // all), and each later entry adds its size plus one comma. Entries are measured with the same
    // dump as the final line, so escaping is counted.
    std::size_t used = jsonLine(out).size() + key.size() + std::string_view(R"(,"":[])").size() + 1;
    json list = json::array();
    for (const auto& entry : entries) {
        const std::size_t size = jsonLine(entry).size() + (list.empty() ? 0 : 1);
        if (used + size > InstanceReply::sizeLimit) {
            break;
        }
        used += size;
        list.push_back(entry);
    }
    // The key is written even when nothing fit, as an empty list. The verdicts go in before the
    // profiles are measured, so they take the room first.
    out[std::string(key)] = std::move(list);
}

std::optional<UrlVerdict> verdictFrom(const json& item) {
    if (!item.is_object() || !item.contains("outcome") || !item["outcome"].is_string()) {
        return std::nullopt;
    }
    const auto& word = item["outcome"].get_ref<const std::string&>();
    const auto* found =
        std::find_if(std::begin(UrlVerdict::allOutcomes), std::end(UrlVerdict::allOutcomes),
                     [&](UrlVerdict::Outcome outcome) { return UrlVerdict::word(outcome) == word; });
    if (found == std::end(UrlVerdict::allOutcomes)) {
        return std::nullopt;
    }
    UrlVerdict verdict{*found, std::nullopt};
    const auto rejection = item.find("rejection");
    // A rejection must be present exactly when the outcome is "rejected"; a "done" that carries a
    // rejection, or a "rejected" without one, is refused.
    if ((verdict.outcome == UrlVerdict::Outcome::rejected) != (rejection != item.end())) {
        return std::nullopt;
    }
    if (rejection != item.end()) {
        verdict.rejection =
            rejection->is_string() ? ExternalCommand::rejection(rejection->get<std::string>()) : std::nullopt;
        if (!verdict.rejection) {
            return std::nullopt;
        }
    }
    return verdict;
}

} // namespace

std::string InstanceReply::encoded() const {
    json out = json::object();
    // "ok" is derived, not stored, which lets `decode` check it against the flags.
    out["ok"] = isDone();
    if (problem) {
        out["problem"] = IntentProblem::rawValue(*problem);
    }
    if (refused) {
        out["refused"] = true;
    }
    if (busy) {
        out["busy"] = true;
    }
    if (activeProfile) {
        out["active"] = activeProfile->uuidString();
    }
    if (urls) {
        std::vector<json> entries;
        for (const auto& verdict : *urls) {
            json entry = {{"outcome", UrlVerdict::word(verdict.outcome)}};
            if (verdict.outcome == UrlVerdict::Outcome::rejected) {
                // A rejected verdict that lacks a reason is written as unknownCommand, so the line
                // still meets `decode`'s rule that "rejected" carries a rejection.
                entry["rejection"] = ExternalCommand::rawValue(
                    verdict.rejection.value_or(ExternalCommand::Rejection::unknownCommand));
            }
            entries.push_back(std::move(entry));
        }
        putFitting(out, "urls", entries);
    }
    if (profiles) {
        std::vector<json> entries;
        for (const auto& profile : *profiles) {
            entries.push_back({{"id", profile.id.uuidString()}, {"name", profile.name}});
        }
        putFitting(out, "profiles", entries);
    }
    return jsonLine(out);
}

std::optional<InstanceReply> InstanceReply::decode(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // gives nothing below.
    const json in = json::parse(line, nullptr, false);
    if (!in.is_object() || !in.contains("ok") || !in["ok"].is_boolean()) {
        return std::nullopt;
    }
    InstanceReply reply;
    // Each optional key works the same way: when it is absent the default stays, and when it is
    // present with the wrong type or value the whole reply is refused.
    if (const auto problem = in.find("problem"); problem != in.end()) {
        reply.problem =
            problem->is_string() ? IntentProblem::fromRawValue(problem->get<std::string>()) : std::nullopt;
        if (!reply.problem) {
            return std::nullopt;
        }
    }
    if (const auto refused = in.find("refused"); refused != in.end()) {
        if (!refused->is_boolean()) {
            return std::nullopt;
        }
        reply.refused = refused->get<bool>();
    }
    if (const auto busy = in.find("busy"); busy != in.end()) {
        if (!busy->is_boolean()) {
            return std::nullopt;
        }
        reply.busy = busy->get<bool>();
    }
    if (const auto list = in.find("profiles"); list != in.end()) {
        if (!list->is_array()) {
            return std::nullopt;
        }
        std::vector<ProfileEntity> profiles;
        // One bad profile refuses the whole reply; entries are never dropped on reading, unlike on
        // writing.
        for (const auto& item : *list) {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_string() ||
                !item.contains("name") || !item["name"].is_string()) {
                return std::nullopt;
            }
            const auto id = Uuid::parse(item["id"].get<std::string>());
            if (!id) {
                return std::nullopt;
            }
            profiles.push_back({*id, item["name"].get<std::string>()});
        }
        reply.profiles = std::move(profiles);
    }
    if (const auto list = in.find("urls"); list != in.end()) {
        if (!list->is_array()) {
            return std::nullopt;
        }
        std::vector<UrlVerdict> verdicts;
        for (const auto& item : *list) {
            const auto verdict = verdictFrom(item);
            if (!verdict) {
                return std::nullopt;
            }
            verdicts.push_back(*verdict);
        }
        reply.urls = std::move(verdicts);
    }
    if (const auto active = in.find("active"); active != in.end()) {
        reply.activeProfile = active->is_string() ? Uuid::parse(active->get<std::string>()) : std::nullopt;
        if (!reply.activeProfile) {
            return std::nullopt;
        }
    }
    // Example: {"ok":true,"busy":true} gives `isDone` false against "ok" true, so the line is
    // refused.
    if (in["ok"].get<bool>() != reply.isDone()) {
        return std::nullopt;
    }
    return reply;
}

} // namespace pellacor::core
