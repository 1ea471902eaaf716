/*
 * Builds the starting document, finds or replaces the active profile, and turns a StoredState into
 * its JSON document and back. Decoding stops at the first failing step: the object, then
 * "version", "profiles", "rules" and "activeProfileID". Only the rule tracker is allowed to be
 * damaged without failing the document.
 */
#include "MenuBarCore/Storage/StoredState.h"

#include "MenuBarCore/Support/JsonCoding.h"
#include "MenuBarCore/Support/Localized.h"

#include <limits>

namespace pellacor::core {

// The id is read before the profile is moved into the vector. That id is what makes the new
// profile the active one.
StoredState StoredState::initial() {
    Profile profile(Uuid::random(), localized("ふだん"), {}, {}, Section::hidden);
    auto id = profile.id();
    return StoredState{currentVersion, {std::move(profile)}, {}, id, std::nullopt};
}

std::optional<Profile> StoredState::activeProfile() const {
    if (const Profile* active = activeProfileInPlace()) {
        return *active;
    }
    return std::nullopt;
}

// A missing activeProfileID, or one that matches no profile (for example, after that profile was
// removed), falls back to the first profile. The pointer points into `profiles`, so any append or
// erase invalidates it.
const Profile* StoredState::activeProfileInPlace() const {
    if (activeProfileID) {
        for (const auto& profile : profiles) {
            if (profile.id() == *activeProfileID) {
                return &profile;
            }
        }
    }
    return profiles.empty() ? nullptr : &profiles.front();
}

// A matching id overwrites the profile where it sits, keeping its place in menu order. A new id is
// appended last. Either way, the profile becomes active.
void StoredState::replaceActive(const Profile& profile) {
    bool replaced = false;
    for (auto& existing : profiles) {
        if (existing.id() == profile.id()) {
            existing = profile;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        profiles.push_back(profile);
    }
    activeProfileID = profile.id();
}

namespace detail {

std::optional<std::int64_t> documentVersion(const Json& value) {
    // Values held as unsigned are checked against the int64 maximum, so 2^63 is refused instead of
    // wrapping to a negative number. Floats such as 1.0 pass neither test.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

} // namespace detail

Json JsonCoding<StoredState>::encode(const StoredState& state) {
    Json json = Json::object();
    json["version"] = state.version;
    json["profiles"] = encodeJson(state.profiles);
    json["rules"] = encodeJson(state.rules);
    // Absent optional members are left out rather than written as null; decode reads both cases as
    // absent.
    if (state.activeProfileID) {
        json["activeProfileID"] = encodeJson(*state.activeProfileID);
    }
    if (state.ruleTracker) {
        json["ruleTracker"] = encodeJson(*state.ruleTracker);
    }
    return json;
}

DecodeResult<StoredState> JsonCoding<StoredState>::decode(const Json& json, const CodingPath& path) {
    if (auto error = expectObject(json, path)) {
        return *error;
    }
    auto versionMember = json.find("version");
    if (versionMember == json.end()) {
        return DecodeError{DecodeError::Kind::keyNotFound, path.member("version").text(),
                           "no member \"version\""};
    }
    auto version = detail::documentVersion(*versionMember);
    if (!version) {
        // A number that is not a fitting integer counts as corrupted data, while a non-number such
        // as "1" is a type mismatch.
        return versionMember->is_number()
                   ? dataCorrupted("the version is not a whole number written as one", path.member("version"))
                   : typeMismatch(*versionMember, "a number", path.member("version"));
    }
    // A broken profile fails the whole document before the rules are even read.
    auto profiles = decodeMember<std::vector<Profile>>(json, "profiles", path);
    if (!profiles) {
        return profiles.error();
    }
    auto rules = decodeMember<std::vector<AppRule>>(json, "rules", path);
    if (!rules) {
        return rules.error();
    }
    auto activeProfileID = decodeOptionalMember<Uuid>(json, "activeProfileID", path);
    if (!activeProfileID) {
        return activeProfileID.error();
    }
    // The tracker is only the rules' memory: when it is present but damaged, or
    // not even an object, it reads as a fresh tracker instead of costing the
    // user the whole document. It is then present (fresh), not absent; only a
    // missing member or null reads as absent.
    std::optional<RuleTracker> ruleTracker;
    if (auto tracker = json.find("ruleTracker"); tracker != json.end() && !tracker->is_null()) {
        ruleTracker = decodeJson<RuleTracker>(*tracker, path.member("ruleTracker")).value();
    }
    return StoredState{*version, std::move(profiles).value(), std::move(rules).value(), *activeProfileID,
                       ruleTracker};
}

} // namespace pellacor::core
