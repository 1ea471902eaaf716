/*
 * Decodes a JSON scenario into a Scenario for the simulated desktop, or into a ScenarioError
 * naming the first problem by a dotted path such as "applications[2].menu.opens". `decode` parses
 * the text, then reads the top-level members in a fixed order. Each decode helper reads through
 * one shared Reader, which keeps only the first failure and answers defaults afterwards, so
 * decoding always runs to the end. When nothing has failed, completeApplications assigns the
 * missing process identifiers and checks for clashes. `load` reads a size-limited file, prefixes
 * any error with the file name and resolves relative icon paths beside the file.
 */
#include "Platform/Simulated/Scenario.h"

#include "MenuBarCore/Support/AppIdentity.h"
#include "MenuBarCore/Support/JsonCoding.h"
#include "MenuBarCore/Support/RegularFileReader.h"
#include "Platform/InputState.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

namespace pellacor::platform {

namespace {

// Exactly "#" followed by six hexadecimal digits in either case: "#1a2B3c" passes, while "#123"
// and "#12345g" fail.
bool isColour(const std::string& text) {
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

using nlohmann::json;

// Reads members with their types checked; the first problem is kept and every
// later read answers a default, so decoding runs to the end without throwing.
std::string join(const std::string& path, const char* key) {
    // At the top level the path is empty and the key stands alone. "screens[0]" with "frame" gives
    // "screens[0].frame".
    return path.empty() ? key : path + "." + key;
}

class Reader {
public:
    // Empty while nothing has failed; decode turns a set value into the ScenarioError.
    std::optional<std::string> error;

    void fail(const std::string& path, const std::string& what) {
        // Later failures are dropped, so the message reports the earliest problem in reading
        // order. That order is the decoder's order, not the order of members in the text.
        if (!error) {
            error = path + "：" + what;
        }
    }

    static const json* member(const json& object, const char* key) {
        auto it = object.find(key);
        // A member set to null counts as absent, so "x": null behaves exactly like leaving x out,
        // and a required null member is reported as missing.
        return it == object.end() || it->is_null() ? nullptr : &*it;
    }

    // The member, or nothing; a required one that is absent is a problem.
    const json* present(const json& object, const char* key, const std::string& path, bool required) {
        const json* value = member(object, key);
        if (value == nullptr && required) {
            fail(join(path, key), "ありません（必ず書いてください）");
        }
        return value;
    }

    // The member when it has the type `is` asks for; otherwise nothing, and a
    // problem when it is there with another type (or required and absent).
    const json* ofType(const json& object, const char* key, const std::string& path, bool required,
                       bool (json::*is)() const noexcept, const char* expected) {
        const json* value = present(object, key, path, required);
        // Calls the pointer-to-member test, for example &json::is_array. A mismatch is reported
        // with the caller's message and yields nullptr, so the caller skips the member.
        if (value != nullptr && !(value->*is)()) {
            fail(join(path, key), expected);
            return nullptr;
        }
        return value;
    }

    std::optional<std::string> string(const json& object, const char* key, const std::string& path,
                                      bool required = false) {
        const json* value = present(object, key, path, required);
        if (value == nullptr) {
            return std::nullopt;
        }
        // An empty string is accepted here. Callers that refuse it (bundleIdentifier, icon file,
        // accountName) check it themselves.
        if (!value->is_string()) {
            fail(join(path, key), "文字列にしてください");
            return std::nullopt;
        }
        return value->get<std::string>();
    }

    bool boolean(const json& object, const char* key, const std::string& path, bool fallback) {
        // An absent or null member never fails here and simply yields the fallback; this reader
        // has no required form.
        const json* value = member(object, key);
        if (value == nullptr) {
            return fallback;
        }
        if (!value->is_boolean()) {
            fail(join(path, key), "true か false にしてください");
            return fallback;
        }
        return value->get<bool>();
    }

    std::optional<double> number(const json& object, const char* key, const std::string& path, double minimum,
                                 bool required = false) {
        const json* value = present(object, key, path, required);
        if (value == nullptr) {
            return std::nullopt;
        }
        // Any JSON number is accepted, whole or fractional, as long as it is at least `minimum`.
        // With minimum 1, a screen width of 0.5 fails. The message prints `minimum` with default
        // stream formatting, so -DBL_MAX appears as "-1.79769e+308".
        if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < minimum) {
            fail(join(path, key), format(minimum) + " 以上の数にしてください");
            return std::nullopt;
        }
        return value->get<double>();
    }

    std::optional<std::int64_t> integer(const json& object, const char* key, const std::string& path,
                                        std::int64_t minimum, std::int64_t maximum, bool required = false) {
        const json* value = present(object, key, path, required);
        if (value == nullptr) {
            return std::nullopt;
        }
        bool inRange = false;
        std::int64_t result = 0;
        // A non-negative integer is tested first as unsigned. It is compared with `maximum` before
        // the cast, so 2^64 - 1 fails instead of wrapping to -1. A fractional literal such as 3.0
        // takes neither branch and fails even though it is whole.
        if (value->is_number_unsigned()) {
            auto raw = value->get<std::uint64_t>();
            inRange = raw <= static_cast<std::uint64_t>(maximum);
            result = inRange ? static_cast<std::int64_t>(raw) : 0;
        } else if (value->is_number_integer()) {
            result = value->get<std::int64_t>();
            inRange = true;
        }
        // Both branches meet here. For example, -3 with minimum 0 comes from the signed branch and
        // fails on `result < minimum`.
        if (!inRange || result < minimum || result > maximum) {
            fail(join(path, key),
                 std::to_string(minimum) + " から " + std::to_string(maximum) + " までの整数にしてください");
            return std::nullopt;
        }
        return result;
    }

    const json* array(const json& object, const char* key, const std::string& path, bool required = false) {
        return ofType(object, key, path, required, &json::is_array, "配列にしてください");
    }

    const json* object(const json& parent, const char* key, const std::string& path, bool required = false) {
        return ofType(parent, key, path, required, &json::is_object, "オブジェクトにしてください");
    }

    bool isObject(const json& value, const std::string& path) {
        // Used for array elements, which have no key of their own, so the path is the element's
        // indexed path.
        if (!value.is_object()) {
            fail(path, "オブジェクトにしてください");
            return false;
        }
        return true;
    }

    // One of a fixed set of words; the index of the word, or the fallback.
    template <std::size_t N>
    std::size_t choice(const json& object, const char* key, const std::string& path,
                       const std::array<const char*, N>& words, std::size_t fallback) {
        // An absent word yields the fallback without failing, so callers that need the member
        // check its presence themselves, as decodeFault and decodeCaptureDevice do.
        auto word = string(object, key, path);
        if (!word) {
            return fallback;
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (*word == words[i]) {
                return i;
            }
        }
        // The message lists every allowed word, each quoted and joined by "・"; for the words
        // {"a","b"} that is "\"a\"・\"b\"".
        std::string expected;
        for (std::size_t i = 0; i < N; ++i) {
            expected += (i == 0 ? "\"" : "・\"") + std::string(words[i]) + "\"";
        }
        fail(join(path, key), expected + " のどれかにしてください");
        return fallback;
    }

private:
    static std::string format(double value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }
};

// Process identifiers are stored as int32, so any value given must fit in it.
constexpr std::int64_t maxProcessIdentifier = std::numeric_limits<std::int32_t>::max();
// System item numbers run from 0 to 63.
constexpr int systemItemCount = 64;

SimulatedScreen decodeScreen(Reader& reader, const json& value, const std::string& path) {
    SimulatedScreen screen;
    if (!reader.isObject(value, path)) {
        return screen;
    }
    // The frame is required. x and y may be any finite number, while width and height must be at
    // least 1. The frame is set only when all four are valid; otherwise the screen keeps its
    // default frame and the error is already recorded.
    if (const json* frame = reader.object(value, "frame", path, true)) {
        const std::string framePath = path + ".frame";
        auto x = reader.number(*frame, "x", framePath, -std::numeric_limits<double>::max(), true);
        auto y = reader.number(*frame, "y", framePath, -std::numeric_limits<double>::max(), true);
        auto width = reader.number(*frame, "width", framePath, 1, true);
        auto height = reader.number(*frame, "height", framePath, 1, true);
        if (x && y && width && height) {
            screen.frame = core::Rect(*x, *y, *width, *height);
        }
    }
    // When absent, the default bar height stays; cameraHousingWidth, by contrast, stays empty when
    // absent.
    if (auto height = reader.number(value, "menuBarHeight", path, 0)) {
        screen.menuBarHeight = *height;
    }
    screen.cameraHousingWidth = reader.number(value, "cameraHousingWidth", path, 0);
    return screen;
}

// How an element answers accessibility messages.
SimulatedElementBehaviour decodeAccessibility(Reader& reader, const json& parent,
                                              const std::string& parentPath) {
    SimulatedElementBehaviour behaviour;
    const json* value = reader.object(parent, "accessibility", parentPath);
    if (value == nullptr) {
        return behaviour;
    }
    const std::string path = join(parentPath, "accessibility");
    // Latency is limited to 0 through 600,000 ms, that is, up to ten minutes.
    if (auto latency = reader.integer(*value, "latencyMilliseconds", path, 0, 600'000)) {
        behaviour.latency = std::chrono::milliseconds(*latency);
    }
    if (const json* errors = reader.object(*value, "attributeErrors", path)) {
        constexpr auto low = std::numeric_limits<std::int32_t>::min();
        constexpr auto high = std::numeric_limits<std::int32_t>::max();
        // Each key is an attribute name, and its value must be an int32 error code. The key is
        // read back as a required member, so an "attr": null entry is reported as missing.
        for (const auto& entry : errors->items()) {
            const std::string& attribute = entry.key();
            if (auto number =
                    reader.integer(*errors, attribute.c_str(), path + ".attributeErrors", low, high, true)) {
                behaviour.attributeErrors[attribute] = static_cast<std::int32_t>(*number);
            }
        }
    }
    if (const json* actions = reader.array(*value, "actions", path)) {
        // A present array replaces the default actions entirely, so an empty array means no
        // actions. When it is absent, the defaults stay. A non-string element is reported and
        // skipped.
        behaviour.actions.clear();
        for (std::size_t i = 0; i < actions->size(); ++i) {
            if (!(*actions)[i].is_string()) {
                reader.fail(path + ".actions[" + std::to_string(i) + "]", "文字列にしてください");
                continue;
            }
            behaviour.actions.push_back((*actions)[i].get<std::string>());
        }
    }
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    if (const json* errors = reader.object(*value, "actionErrors", path)) {
        for (const auto& entry : errors->items()) {
            const std::string& action = entry.key();
            if (auto number =
                    reader.integer(*errors, action.c_str(), path + ".actionErrors", low, high, true)) {
                behaviour.actionErrors[action] = static_cast<std::int32_t>(*number);
            }
        }
    }
    // The action-names error is set only when given, as an int32.
    if (auto code = reader.integer(*value, "actionNamesError", path, low, high)) {
        behaviour.actionNamesError = static_cast<std::int32_t>(*code);
    }
    return behaviour;
}

// What pressing an item opens.
SimulatedMenu decodeMenu(Reader& reader, const json& parent, const std::string& parentPath) {
    SimulatedMenu menu;
    const json* value = reader.object(parent, "menu", parentPath);
    if (value == nullptr) {
        return menu;
    }
    const std::string path = join(parentPath, "menu");
    // Fallback index 1 makes an absent or wrong word mean "whenPlaced".
    const std::size_t opens =
        reader.choice(*value, "opens", path, std::array{"always", "whenPlaced", "never"}, 1);
    // choice answers an index below 3 or the fallback, so indexing this array stays in range. Its
    // order must match the words above.
    menu.opens = std::array{SimulatedMenu::Opening::always, SimulatedMenu::Opening::whenPlaced,
                            SimulatedMenu::Opening::never}[opens];
    if (auto delay = reader.integer(*value, "openDelayMilliseconds", path, 0, 600'000)) {
        menu.openDelay = std::chrono::milliseconds(*delay);
    }
    // Menu open time is limited to 0 through 3,600,000 ms, that is, up to one hour.
    if (auto openFor = reader.integer(*value, "openForMilliseconds", path, 0, 3'600'000)) {
        menu.openFor = std::chrono::milliseconds(*openFor);
    }
    // Read after openFor so that staysOpen: true wins and clears any openForMilliseconds given
    // alongside it.
    if (reader.boolean(*value, "staysOpen", path, false)) {
        menu.openFor.reset();
    }
    menu.ownerBundleIdentifier = reader.string(*value, "owner", path);
    if (auto width = reader.number(*value, "width", path, 0)) {
        menu.size.width = *width;
    }
    if (auto height = reader.number(*value, "height", path, 0)) {
        menu.size.height = *height;
    }
    return menu;
}

SimulatedWindow decodeWindow(Reader& reader, const json& value, const std::string& path) {
    SimulatedWindow window;
    if (!reader.isObject(value, path)) {
        return window;
    }
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // An absent or invalid layer is 0. Window bounds may be 0 wide or high, unlike a screen frame.
    window.layer = reader.integer(value, "layer", path, low, high).value_or(0);
    if (const json* bounds = reader.object(value, "bounds", path)) {
        const std::string boundsPath = path + ".bounds";
        auto x = reader.number(*bounds, "x", boundsPath, -std::numeric_limits<double>::max(), true);
        auto y = reader.number(*bounds, "y", boundsPath, -std::numeric_limits<double>::max(), true);
        auto width = reader.number(*bounds, "width", boundsPath, 0, true);
        auto height = reader.number(*bounds, "height", boundsPath, 0, true);
        if (x && y && width && height) {
            window.bounds = core::Rect(*x, *y, *width, *height);
        }
    }
    // A window is on screen unless it says otherwise.
    window.isOnScreen = reader.boolean(value, "onScreen", path, true);
    return window;
}

SimulatedStatusItem decodeItem(Reader& reader, const json& value, const std::string& path) {
    SimulatedStatusItem item;
    if (!reader.isObject(value, path)) {
        return item;
    }
    item.identifier = reader.string(value, "identifier", path);
    item.description = reader.string(value, "description", path);
    item.title = reader.string(value, "title", path);
    if (auto width = reader.number(value, "width", path, 0)) {
        item.width = *width;
    }
    if (auto role = reader.string(value, "role", path)) {
        item.role = *role;
    }
    const std::size_t kind = reader.choice(value, "kind", path, std::array{"standard", "system"}, 0);
    // Any answer other than index 1 means standard, including the fallback 0 for an absent or
    // wrong kind.
    item.kind = kind == 1 ? SimulatedStatusItem::Kind::system : SimulatedStatusItem::Kind::standard;
    item.name = reader.string(value, "name", path);
    item.hiddenWhileRestricted = reader.boolean(value, "hiddenWhileRestricted", path, false);
    item.isOverflowChevron = reader.boolean(value, "overflowChevron", path, false);
    if (item.kind == SimulatedStatusItem::Kind::system) {
        // The number is required only for system items. For a standard item the member is never
        // read, so any value there passes unchecked.
        if (auto number = reader.integer(value, "systemItemNumber", path, 0, systemItemCount - 1, true)) {
            item.systemItemNumber = static_cast<int>(*number);
        }
    }
    // These nested members are read last, so their errors surface only when the item's own members
    // were clean.
    item.accessibility = decodeAccessibility(reader, value, path);
    item.menu = decodeMenu(reader, value, path);
    return item;
}

SimulatedApplication decodeApplication(Reader& reader, const json& value, const std::string& path) {
    SimulatedApplication app;
    if (!reader.isObject(value, path)) {
        return app;
    }
    app.bundleIdentifier = reader.string(value, "bundleIdentifier", path);
    // An empty identifier is refused, while an absent one is allowed and leaves the optional
    // empty.
    if (app.bundleIdentifier && app.bundleIdentifier->empty()) {
        reader.fail(path + ".bundleIdentifier", "空にはできません（無いときは書かないでください）");
    }
    // When absent, the identifier is left as constructed. completeApplications treats 0 as
    // unassigned and fills it in.
    if (auto pid = reader.integer(value, "processIdentifier", path, 1, maxProcessIdentifier)) {
        app.processIdentifier = static_cast<std::int32_t>(*pid);
    }
    if (auto name = reader.string(value, "localizedName", path)) {
        app.localizedName = *name;
    } else {
        // Without a localized name, the bundle identifier is used, or an empty name when that is
        // absent too.
        app.localizedName = app.bundleIdentifier.value_or("");
    }
    if (auto bundlePath = reader.string(value, "bundlePath", path)) {
        app.bundlePath = *bundlePath;
    }
    const std::size_t policy =
        reader.choice(value, "activationPolicy", path, std::array{"regular", "accessory", "prohibited"}, 0);
    // The word's index is converted directly to the enum, so the word order and the enum order go
    // together.
    app.activationPolicy = static_cast<SimulatedApplication::ActivationPolicy>(policy);
    app.isRunning = reader.boolean(value, "running", path, true);
    app.isActive = reader.boolean(value, "active", path, false);
    // Checked after both flags are read, because "running" defaults to true and the clash only
    // arises when it is explicitly false.
    if (app.isActive && !app.isRunning) {
        reader.fail(path + ".active", "動いていないアプリは前面（active）にできません");
    }
    if (const json* items = reader.array(value, "statusItems", path)) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            app.statusItems.push_back(
                decodeItem(reader, (*items)[i], path + ".statusItems[" + std::to_string(i) + "]"));
        }
    }
    app.accessibility = decodeAccessibility(reader, value, path);
    if (auto delay = reader.integer(value, "placementDelayMilliseconds", path, 0, 600'000)) {
        app.placementDelay = std::chrono::milliseconds(*delay);
    }
    if (const json* icon = reader.object(value, "icon", path)) {
        const std::string iconPath = path + ".icon";
        app.iconGlyph = reader.string(*icon, "glyph", iconPath);
        app.iconColor = reader.string(*icon, "color", iconPath);
        if (app.iconColor && !isColour(*app.iconColor)) {
            reader.fail(iconPath + ".color", "#RRGGBB の形の色にしてください");
        }
        if (auto file = reader.string(*icon, "file", iconPath)) {
            // The path is still stored after the failure, but the recorded error means decode
            // returns no scenario.
            if (file->empty()) {
                reader.fail(iconPath + ".file",
                            "空にはできません（作ったアイコンにするときは書かないでください）");
            }
            // A relative path stays relative here; load resolves it against the scenario file's
            // folder.
            app.iconFile = std::filesystem::path(*file);
        }
    }
    if (const json* windows = reader.array(value, "windows", path)) {
        for (std::size_t i = 0; i < windows->size(); ++i) {
            app.windows.push_back(
                decodeWindow(reader, (*windows)[i], path + ".windows[" + std::to_string(i) + "]"));
        }
    }
    return app;
}

SimulatedRuntimeLoader::Fault decodeFault(Reader& reader, const json& value, const std::string& path) {
    using Fault = SimulatedRuntimeLoader::Fault;
    Fault fault;
    if (!reader.isObject(value, path)) {
        return fault;
    }
    const std::size_t kind = reader.choice(value, "kind", path,
                                           std::array{"frameworkMissing", "libraryMissing", "classMissing",
                                                      "methodMissing", "wrongArgumentCount"},
                                           0);
    // choice accepts an absent kind silently with fallback 0, so absence is reported here. This
    // comes after choice, so a wrong word is still the error that wins.
    if (Reader::member(value, "kind") == nullptr) {
        reader.fail(path + ".kind", "ありません（必ず書いてください）");
    }
    switch (kind) {
    case 0:
        fault.kind = Fault::Kind::libraryMissing;
        // "frameworkMissing" is a libraryMissing fault whose library defaults to the restriction
        // service's framework path; "libraryMissing" (case 1) requires the library member.
        fault.libraryPath = reader.string(value, "library", path)
                                .value_or(std::string(SimulatedRestrictionService::frameworkPath));
        break;
    case 1:
        fault.kind = Fault::Kind::libraryMissing;
        fault.libraryPath = reader.string(value, "library", path, true).value_or("");
        break;
    case 2:
        fault.kind = Fault::Kind::classMissing;
        fault.className = reader.string(value, "class", path, true).value_or("");
        break;
    default:
        // Indices 3 and 4 share the class and selector members, and only wrongArgumentCount also
        // needs a count.
        fault.kind = kind == 3 ? Fault::Kind::methodMissing : Fault::Kind::wrongArgumentCount;
        fault.className = reader.string(value, "class", path, true).value_or("");
        fault.selector = reader.string(value, "selector", path, true).value_or("");
        fault.classMethod = reader.boolean(value, "classMethod", path, false);
        if (fault.kind == Fault::Kind::wrongArgumentCount) {
            // The argument count is required, from 0 through 64.
            fault.argumentCount =
                static_cast<unsigned>(reader.integer(value, "argumentCount", path, 0, 64, true).value_or(0));
        }
        break;
    }
    return fault;
}

Scenario::RestrictionBehaviour decodeRestriction(Reader& reader, const json& value, const std::string& path) {
    using Mode = SimulatedRestrictionService::CompletionMode;
    Scenario::RestrictionBehaviour behaviour;
    const std::size_t mode =
        reader.choice(value, "completion", path, std::array{"immediate", "delayed", "held", "never"}, 0);
    // immediate is the fallback when completion is absent or wrong.
    behaviour.completion = std::array{Mode::immediate, Mode::delayed, Mode::held, Mode::never}[mode];
    if (auto delay = reader.integer(value, "delayMilliseconds", path, 0, 600'000)) {
        behaviour.delay = std::chrono::milliseconds(*delay);
    }
    // The code is limited to 0 through INT64_MAX before being stored unsigned, so values above
    // that cannot be written in a scenario.
    if (auto error =
            reader.integer(value, "completionError", path, 0, std::numeric_limits<std::int64_t>::max())) {
        behaviour.completionError = static_cast<std::uint64_t>(*error);
    }
    behaviour.refusesConfiguration = reader.boolean(value, "refusesConfiguration", path, false);
    // Defaults to activating after invalidation unless it is set to false.
    behaviour.activatesAfterInvalidation = reader.boolean(value, "activatesAfterInvalidation", path, true);
    return behaviour;
}

SimulatedHotkeyManager::SymbolicHotKey decodeSymbolicHotKey(Reader& reader, const json& value,
                                                            const std::string& path) {
    SimulatedHotkeyManager::SymbolicHotKey hotKey;
    if (!reader.isObject(value, path)) {
        return hotKey;
    }
    constexpr std::int64_t maxCode = std::numeric_limits<std::uint32_t>::max();
    // Both fields are required and range over the full uint32 span; the 0 from value_or appears
    // only alongside a recorded error.
    hotKey.keyCode =
        static_cast<std::uint32_t>(reader.integer(value, "keyCode", path, 0, maxCode, true).value_or(0));
    hotKey.modifiers =
        static_cast<std::uint32_t>(reader.integer(value, "modifiers", path, 0, maxCode, true).value_or(0));
    hotKey.enabled = reader.boolean(value, "enabled", path, true);
    return hotKey;
}

Scenario::LoginItemBehaviour decodeLoginItem(Reader& reader, const json& value, const std::string& path) {
    using Status = LoginItemService::Status;
    Scenario::LoginItemBehaviour behaviour;
    const std::size_t status = reader.choice(
        value, "status", path, std::array{"notRegistered", "enabled", "requiresApproval", "notFound"}, 0);
    // notRegistered is used when status is absent or wrong; the array follows the order of the
    // words.
    behaviour.status = std::array{Status::notRegistered, Status::enabled, Status::requiresApproval,
                                  Status::notFound}[status];
    behaviour.requiresApproval = reader.boolean(value, "requiresApproval", path, false);
    constexpr auto low = std::numeric_limits<std::int64_t>::min();
    constexpr auto high = std::numeric_limits<std::int64_t>::max();
    // Absent error codes stay empty, and any int64 value is accepted.
    behaviour.registerError = reader.integer(value, "registerError", path, low, high);
    behaviour.unregisterError = reader.integer(value, "unregisterError", path, low, high);
    return behaviour;
}

Scenario::LoginWindowBehaviour decodeLoginWindow(Reader& reader, const json& value, const std::string& path) {
    Scenario::LoginWindowBehaviour behaviour;
    behaviour.available = reader.boolean(value, "available", path, true);
    // The result must fit int32 and is 0 when absent.
    behaviour.result = static_cast<std::int32_t>(reader
                                                     .integer(value, "result", path,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max())
                                                     .value_or(0));
    return behaviour;
}

SimulatedCaptureDevices::Device decodeCaptureDevice(Reader& reader, const json& value,
                                                    const std::string& path) {
    using Framework = CaptureDevices::Framework;
    SimulatedCaptureDevices::Device device;
    if (!reader.isObject(value, path)) {
        return device;
    }
    // Absence is reported before choice runs, since choice would silently take the fallback
    // "camera".
    if (Reader::member(value, "kind") == nullptr) {
        reader.fail(path + ".kind", "ありません（必ず書いてください）");
    }
    const std::size_t kind = reader.choice(value, "kind", path, std::array{"camera", "audio"}, 0);
    device.framework = kind == 0 ? Framework::coreMediaIO : Framework::coreAudio;
    constexpr std::int64_t maxCode = std::numeric_limits<std::uint32_t>::max();
    // Identifier 1 is the framework's system object.
    device.objectID =
        static_cast<CaptureDevices::ObjectID>(reader.integer(value, "id", path, 2, maxCode).value_or(0));
    // An absent or invalid id leaves objectID 0, which decode's duplicate check skips. A missing
    // name becomes empty.
    device.name = reader.string(value, "name", path).value_or("");
    constexpr std::int64_t maxStreams = 64;
    // Input and output stream counts are each limited to 0 through 64.
    device.inputStreams =
        static_cast<std::uint32_t>(reader.integer(value, "inputStreams", path, 0, maxStreams).value_or(0));
    device.outputStreams =
        static_cast<std::uint32_t>(reader.integer(value, "outputStreams", path, 0, maxStreams).value_or(0));
    device.runningSomewhere = reader.boolean(value, "running", path, false);
    return device;
}

Scenario::HomeBehaviour decodeHome(Reader& reader, const json& value, const std::string& path) {
    Scenario::HomeBehaviour behaviour;
    // The folder is required and must be absolute; an empty string is not absolute, so it fails
    // too.
    if (auto folder = reader.string(value, "folder", path, true)) {
        behaviour.folder = *folder;
        if (!behaviour.folder.is_absolute()) {
            reader.fail(path + ".folder", "絶対パスにしてください");
        }
    }
    behaviour.menuBarContainerGranted = reader.boolean(value, "menuBarContainerGranted", path, false);
    if (const json* table = reader.object(value, "layoutTable", path)) {
        for (const auto& [key, position] : table->items()) {
            // Any finite JSON number is taken as a position, whole or fractional. A non-number
            // entry is reported and skipped, and keys pass through unchanged as menu bar table
            // keys.
            if (!position.is_number() || !std::isfinite(position.get<double>())) {
                std::string where = path + ".layoutTable.";
                where += key;
                reader.fail(where, "数にしてください");
                continue;
            }
            behaviour.layoutTable.emplace(key, position.get<double>());
        }
    }
    return behaviour;
}

Scenario::SystemBehaviour decodeSystem(Reader& reader, const json& value, const std::string& path) {
    Scenario::SystemBehaviour behaviour;
    if (auto version = reader.string(value, "osVersion", path)) {
        std::array<int, 3> parts{0, 0, 0};
        std::size_t count = 0;
        std::size_t start = 0;
        bool ok = !version->empty();
        // Splits on dots and checks each part as digits only. Tracing "15.1": part "15" is read
        // and start becomes 3; no dot is found, so dot is the size 4, part "1" is read and start
        // becomes 5, which ends the loop. With count 2 the version is {15,1,0}.
        while (ok && start <= version->size()) {
            const std::size_t dot = std::min(version->find('.', start), version->size());
            const std::string part = version->substr(start, dot - start);
            ok = count < parts.size() && !part.empty() && part.size() <= 4 &&
                 std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (ok) {
                parts[count++] = std::stoi(part);
            }
            start = dot + 1;
        }
        // A single number such as "15" fails because there must be at least two parts.
        if (!ok || count < 2) {
            reader.fail(path + ".osVersion", "\"15.1\" や \"15.1.2\" のようなバージョンにしてください");
        } else {
            behaviour.version = {parts[0], parts[1], parts[2]};
        }
    }
    if (auto model = reader.string(value, "machineModel", path)) {
        behaviour.machineModel = *model;
    }
    return behaviour;
}

Scenario::UserBehaviour decodeUser(Reader& reader, const json& value, const std::string& path) {
    Scenario::UserBehaviour behaviour;
    if (auto name = reader.string(value, "fullName", path)) {
        behaviour.fullName = *name;
    }
    if (auto name = reader.string(value, "accountName", path)) {
        // An empty account name is refused; fullName, by contrast, may be empty.
        if (name->empty()) {
            reader.fail(path + ".accountName", "空でない名前にしてください");
        } else {
            behaviour.accountName = *name;
        }
    }
    return behaviour;
}

std::optional<std::filesystem::path> absolutePath(Reader& reader, const json& object, const char* key,
                                                  const std::string& path) {
    // An absent member yields nothing without failing, while a relative path fails.
    auto text = reader.string(object, key, path);
    if (!text) {
        return std::nullopt;
    }
    std::filesystem::path result(*text);
    if (!result.is_absolute()) {
        reader.fail(join(path, key), "絶対パスにしてください");
        return std::nullopt;
    }
    return result;
}

// Gives applications without a process identifier one that no other has, and
// refuses duplicates and a second active application.
void completeApplications(Reader& reader, std::vector<SimulatedApplication>& apps) {
    std::set<std::int32_t> taken;
    // Starting at 400 means assigned numbers begin at 401 or above and always exceed every
    // explicit one. For example, pids {0, 700, 0} give 701 and 702, and no pids at all give 401,
    // 402 and so on.
    std::int32_t highest = 400;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const auto pid = apps[i].processIdentifier;
        if (pid == 0) {
            continue;
        }
        // A clash is reported at the later application's index. That application's identifier
        // still counts toward `highest`.
        if (!taken.insert(pid).second) {
            reader.fail("applications[" + std::to_string(i) + "].processIdentifier",
                        "ほかのアプリが使っています");
        }
        highest = std::max(highest, pid);
    }
    for (auto& app : apps) {
        if (app.processIdentifier == 0) {
            // Without this check, ++highest would overflow int32 once an explicit identifier is
            // INT32_MAX.
            if (highest == std::numeric_limits<std::int32_t>::max()) {
                reader.fail("applications", "割り当てられるプロセス番号が残っていません");
                return;
            }
            app.processIdentifier = ++highest;
        }
    }
    // Reached only when every identifier could be assigned; an earlier return has already recorded
    // an error.
    const auto active = std::count_if(apps.begin(), apps.end(), [](const auto& app) { return app.isActive; });
    if (active > 1) {
        reader.fail("applications", "前面（active）のアプリが2つ以上あります");
    }
}

// Where the parser stopped, as a person finds it in an editor (line and
// column from 1), and what it found there.
std::string notJsonMessage(std::string_view text, const core::JsonSyntaxError& error) {
    if (!error.offset) {
        return "シナリオを JSON として読めません（" + error.reason + "）";
    }
    const std::size_t at = std::min(*error.offset, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return "シナリオを JSON として読めません（" + std::to_string(line) + " 行目、" +
           std::to_string(at - lineStart + 1) + " 文字目：" + error.reason + "）";
}

} // namespace

std::variant<Scenario, ScenarioError> Scenario::decode(std::string_view text) {
    auto parsed = core::parseJsonText(text);
    if (const auto* error = std::get_if<core::JsonSyntaxError>(&parsed)) {
        return ScenarioError{notJsonMessage(text, *error)};
    }
    const json root = std::move(std::get<json>(parsed));
    // A root that is an array or a scalar is refused with a fixed message before any member is
    // read.
    if (!root.is_object()) {
        return ScenarioError{"シナリオは JSON のオブジェクトにしてください"};
    }
    Reader reader;
    Scenario scenario;
    // An empty path makes top-level member paths bare keys, such as "screens".
    const std::string path;
    if (const json* screens = reader.array(root, "screens", path)) {
        // When present, the array replaces the default screens, and it must then hold at least one
        // screen. When absent, the Scenario's defaults stay.
        scenario.screens.clear();
        for (std::size_t i = 0; i < screens->size(); ++i) {
            scenario.screens.push_back(
                decodeScreen(reader, (*screens)[i], "screens[" + std::to_string(i) + "]"));
        }
        if (scenario.screens.empty()) {
            reader.fail("screens", "画面が1つ以上要ります");
        }
    }
    // Applications are required, though an empty array is accepted.
    if (const json* apps = reader.array(root, "applications", path, true)) {
        for (std::size_t i = 0; i < apps->size(); ++i) {
            scenario.applications.push_back(
                decodeApplication(reader, (*apps)[i], "applications[" + std::to_string(i) + "]"));
        }
    }
    if (const json* faults = reader.array(root, "loaderFaults", path)) {
        for (std::size_t i = 0; i < faults->size(); ++i) {
            scenario.loaderFaults.push_back(
                decodeFault(reader, (*faults)[i], "loaderFaults[" + std::to_string(i) + "]"));
        }
    }
    if (const json* restriction = reader.object(root, "restriction", path)) {
        scenario.restriction = decodeRestriction(reader, *restriction, "restriction");
    }
    if (const json* hotKeys = reader.array(root, "symbolicHotKeys", path)) {
        // When present, the array replaces the default hot keys, as screens do.
        scenario.symbolicHotKeys.clear();
        for (std::size_t i = 0; i < hotKeys->size(); ++i) {
            scenario.symbolicHotKeys.push_back(
                decodeSymbolicHotKey(reader, (*hotKeys)[i], "symbolicHotKeys[" + std::to_string(i) + "]"));
        }
    }
    if (const json* loginItem = reader.object(root, "loginItem", path)) {
        scenario.loginItem = decodeLoginItem(reader, *loginItem, "loginItem");
    }
    if (const json* loginWindow = reader.object(root, "loginWindow", path)) {
        scenario.loginWindow = decodeLoginWindow(reader, *loginWindow, "loginWindow");
    }
    // Accessibility counts as trusted unless it is set to false.
    scenario.accessibilityTrusted = reader.boolean(root, "accessibilityTrusted", path, true);
    if (const json* devices = reader.array(root, "captureDevices", path)) {
        scenario.captureDevices.clear();
        // Ids need only be unique within one framework, so a camera and an audio device may share
        // a number. Devices with id 0 are not checked.
        std::set<std::pair<CaptureDevices::Framework, CaptureDevices::ObjectID>> ids;
        for (std::size_t i = 0; i < devices->size(); ++i) {
            const std::string devicePath = "captureDevices[" + std::to_string(i) + "]";
            auto device = decodeCaptureDevice(reader, (*devices)[i], devicePath);
            if (device.objectID != 0 && !ids.insert({device.framework, device.objectID}).second) {
                reader.fail(devicePath + ".id", "同じ種類のほかの装置が使っています");
            }
            scenario.captureDevices.push_back(std::move(device));
        }
    }
    if (const json* home = reader.object(root, "home", path)) {
        scenario.home = decodeHome(reader, *home, "home");
    }
    // The root changes only when a present member holds an absolute path.
    if (auto folder = absolutePath(reader, root, "root", path)) {
        scenario.root = *folder;
    }
    scenario.ownBundlePath = absolutePath(reader, root, "ownBundlePath", path);
    if (const json* system = reader.object(root, "system", path)) {
        scenario.system = decodeSystem(reader, *system, "system");
    }
    if (const json* user = reader.object(root, "user", path)) {
        scenario.user = decodeUser(reader, *user, "user");
    }
    if (const json* modifiers = reader.array(root, "launchModifiers", path)) {
        constexpr std::array flags{InputState::shiftFlag, InputState::optionFlag, InputState::controlFlag,
                                   InputState::commandFlag};
        for (std::size_t i = 0; i < modifiers->size(); ++i) {
            const std::string itemPath = "launchModifiers[" + std::to_string(i) + "]";
            constexpr std::array names{"shift", "option", "control", "command"};
            const json& name = (*modifiers)[i];
            // A non-string element matches no word and is reported the same way as an unknown
            // word.
            const auto found = std::find_if(names.begin(), names.end(), [&](const char* word) {
                return name.is_string() && name.get<std::string>() == word;
            });
            if (found == names.end()) {
                reader.fail(itemPath, R"("shift"・"option"・"control"・"command" のどれかにしてください)");
                continue;
            }
            // names and flags run in parallel, so the index of the matched word picks the flag. A
            // repeated word ORs the same bit again.
            scenario.launchModifierFlags |= flags[static_cast<std::size_t>(found - names.begin())];
        }
    }
    // Runs only on a clean decode, so a pid clash among the explicit identifiers is reported only
    // when nothing else failed first.
    if (!reader.error) {
        completeApplications(reader, scenario.applications);
    }
    // Checked again because completeApplications can itself fail.
    if (reader.error) {
        return ScenarioError{*reader.error};
    }
    return scenario;
}

// The explicit ownBundlePath wins. Next comes the first application carrying the program's own
// bundle identifier and a non-empty path, and last the desktop's default.
std::filesystem::path Scenario::effectiveOwnBundlePath() const {
    if (ownBundlePath) {
        return *ownBundlePath;
    }
    for (const auto& app : applications) {
        if (app.bundleIdentifier == core::bundleIdentifier && !app.bundlePath.empty()) {
            return app.bundlePath;
        }
    }
    return SimulatedDesktop::defaultOwnBundlePath;
}

bool Scenario::addProgramWhenMissing() {
    // Returns false and changes nothing when any application already has the program's bundle
    // identifier.
    const bool present = std::any_of(applications.begin(), applications.end(), [](const auto& app) {
        return app.bundleIdentifier == core::bundleIdentifier;
    });
    if (present) {
        return false;
    }
    std::set<std::int32_t> taken;
    for (const auto& app : applications) {
        taken.insert(app.processIdentifier);
    }
    // The built-in desktop's number for it, or the next one free.
    std::int32_t pid = 520;
    // For example, with 520 and 521 taken, the program gets 522.
    while (taken.contains(pid)) {
        ++pid;
    }
    SimulatedApplication program;
    program.bundleIdentifier = std::string(core::bundleIdentifier);
    program.processIdentifier = pid;
    program.localizedName = "Pellacor";
    // Computed before the push, so the lookup sees only the other applications.
    program.bundlePath = effectiveOwnBundlePath();
    program.activationPolicy = SimulatedApplication::ActivationPolicy::accessory;
    applications.push_back(std::move(program));
    return true;
}

std::variant<Scenario, ScenarioError> Scenario::load(const std::filesystem::path& file) {
    // Any status other than ok, including a file over maximumFileBytes, becomes an error naming
    // the full path, with the reader's reason when it gives one.
    auto contents = core::RegularFileReader::read(file, maximumFileBytes);
    if (contents.status != core::RegularFileReader::Result::Status::ok) {
        return ScenarioError{"シナリオのファイル " + file.string() + " を読めません" +
                             (contents.reason.empty() ? std::string() : "（" + contents.reason + "）")};
    }
    auto result = decode(contents.content);
    if (auto* error = std::get_if<ScenarioError>(&result)) {
        // Only the file's name, not its folder, is put in front of the decoded error.
        error->message = file.filename().string() + "：" + error->message;
    } else {
        // Icon files named relative to the scenario lie beside it.
        for (auto& app : std::get<Scenario>(result).applications) {
            if (app.iconFile && app.iconFile->is_relative()) {
                // absolute() resolves a relative scenario path against the current working
                // directory. For example, file "s/a.json" with icon "i.png" gives <cwd>/s/i.png.
                // Absolute icon paths are left as they are.
                app.iconFile = std::filesystem::absolute(file).parent_path() / *app.iconFile;
            }
        }
    }
    return result;
}

} // namespace pellacor::platform
