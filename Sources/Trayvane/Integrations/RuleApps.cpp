/*
 * Turns the workspace's running applications and bundles' Info.plist files into application
 * choices for rules. `running` filters and sorts the running applications, and uses
 * `isStandaloneBundle` to admit accessories by their path alone. `chooseFromApplications` hands a
 * request to the caller's panel; once a bundle path comes back, it builds the choice from
 * `bundleIdentifier` and the file manager's display name. `isMenuBarOnly` goes by the running
 * instances first and reads the installed bundle's flags through `declaresNoWindows` only when
 * none runs. Every Info.plist is read afresh on each call, and nothing is kept between calls.
 */
#include "Trayvane/Integrations/RuleApps.h"

#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Text/Text.h"
#include "Platform/PropertyListFile.h"

#include <algorithm>
#include <set>
#include <utility>

namespace pellacor::app {

namespace {

// Matched case-sensitively, on paths and on display names alike, so "Foo.APP" is neither trimmed
// nor taken for a bundle.
constexpr std::string_view appSuffix = ".app";

// The application a chosen bundle is: its identifier and its display name
// without ".app"; nothing when it declares no identifier.
std::optional<RuleAppChoice> choiceOf(const std::filesystem::path& bundle,
                                      const platform::FileManager& files) {
    // The identifier decides first: a bundle without one yields nothing, and the display name is
    // never asked for.
    auto identifier = RuleApps::bundleIdentifier(bundle);
    if (!identifier) {
        return std::nullopt;
    }
    std::string name = files.displayName(bundle.string());
    // Trimmed only when the display name carries the suffix: "Notes.app" becomes "Notes", and a
    // name that is already bare is kept as it is.
    if (name.ends_with(appSuffix)) {
        name.erase(name.size() - appSuffix.size());
    }
    // A display name that was only ".app" trims to empty, so the identifier stands in for the
    // name.
    if (name.empty()) {
        name = *identifier;
    }
    return RuleAppChoice{std::move(*identifier), std::move(name)};
}

// A flag of an Info.plist as the system reads it: a boolean, a number other
// than 0, or a text that says yes.
bool isSet(const platform::PropertyListValue& value) {
    // Boolean first, then integer, then string; the first kind the value holds decides, and any
    // other kind, such as an array or a date, counts as unset.
    if (const auto flag = value.booleanValue()) {
        return *flag;
    }
    if (const auto number = value.integerValue()) {
        return *number != 0;
    }
    if (const std::string* text = value.stringValue()) {
        // Case-folded, so "YES", "Yes" and "True" count as set, while "on" or " yes" with a space
        // do not.
        const std::string lower = core::Text::caseFolded(*text);
        return lower == "1" || lower == "yes" || lower == "true";
    }
    return false;
}

} // namespace

bool RuleApps::isStandaloneBundle(std::string_view bundlePath) {
    // Accepts both "/Applications/Foo.app" and "/Applications/Foo.app/"; an executable path inside
    // a bundle is not a bundle.
    if (!bundlePath.ends_with(appSuffix) && !bundlePath.ends_with(".app/")) {
        return false;
    }
    std::string_view path = bundlePath;
    // One trailing slash is dropped so that the last slash found below separates the bundle from
    // its folder: "/Applications/Foo.app/" gives the folder "/Applications".
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    // Only these prefixes count as the system's folders; a bundle anywhere else under "/Library"
    // still passes.
    for (const std::string_view system : {"/System/", "/usr/", "/Library/Apple/"}) {
        if (path.starts_with(system)) {
            return false;
        }
    }
    const auto slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    // Nested when any ancestor is a bundle. "/A/Big.app/Contents/Helper.app" has ".app/" in its
    // folder. "/A/Big.app/Helper.app" has the folder "/A/Big.app", which has no slash after
    // ".app", so the second test catches it.
    return folder.find(".app/") == std::string_view::npos && !folder.ends_with(appSuffix);
}

std::vector<RuleAppChoice> RuleApps::running(const platform::Workspace& workspace,
                                             std::string_view excluding) {
    using Policy = platform::Workspace::ActivationPolicy;
    std::vector<RuleAppChoice> choices;
    std::set<std::string, std::less<>> seen;
    for (const auto& app : workspace.runningApplications()) {
        const bool offered = app.activationPolicy == Policy::regular ||
                             (app.activationPolicy == Policy::accessory && app.bundlePath &&
                              isStandaloneBundle(*app.bundlePath));
        // The identifier enters `seen` only after every other test passes, so an unoffered or
        // excluded instance does not keep a later, offered instance with the same identifier out.
        if (!offered || !app.bundleIdentifier || *app.bundleIdentifier == excluding ||
            !seen.insert(*app.bundleIdentifier).second) {
            continue;
        }
        choices.push_back(
            {*app.bundleIdentifier, app.localizedName.empty() ? *app.bundleIdentifier : app.localizedName});
    }
    // Stable, so applications whose names compare equal keep the order the workspace listed them
    // in.
    std::stable_sort(choices.begin(), choices.end(), [](const RuleAppChoice& a, const RuleAppChoice& b) {
        return core::Text::standardCompare(a.name, b.name) < 0;
    });
    return choices;
}

std::optional<std::string> RuleApps::bundleIdentifier(const std::filesystem::path& bundle) {
    const auto read = platform::PropertyListFile::read(bundle / "Contents" / "Info.plist");
    // An unreadable or missing Info.plist, a missing key, a value that is not text and empty text
    // all give nothing.
    if (read.status != platform::PropertyListFile::ReadResult::Status::ok) {
        return std::nullopt;
    }
    const auto found = read.dictionary.find("CFBundleIdentifier");
    if (found == read.dictionary.end()) {
        return std::nullopt;
    }
    const std::string* identifier = found->second.stringValue();
    if (identifier == nullptr || identifier->empty()) {
        return std::nullopt;
    }
    return *identifier;
}

bool RuleApps::declaresNoWindows(const std::filesystem::path& bundle) {
    const auto read = platform::PropertyListFile::read(bundle / "Contents" / "Info.plist");
    if (read.status != platform::PropertyListFile::ReadResult::Status::ok) {
        return false;
    }
    // Either key is enough; an unreadable Info.plist counts as declaring nothing, so the result is
    // false.
    return std::any_of(read.dictionary.begin(), read.dictionary.end(), [](const auto& entry) {
        return (entry.first == "LSUIElement" || entry.first == "LSBackgroundOnly") && isSet(entry.second);
    });
}

bool RuleApps::isMenuBarOnly(const platform::Workspace& workspace, const std::filesystem::path& root,
                             const std::string& bundleID) {
    using Policy = platform::Workspace::ActivationPolicy;
    bool runs = false;
    for (const auto& app : workspace.runningApplications()) {
        // An instance without an identifier compares unequal to `bundleID` and is skipped, as are
        // instances that have ended.
        if (app.bundleIdentifier != bundleID || app.isTerminated) {
            continue;
        }
        // The policy it runs under now is what the rules go by.
        if (app.activationPolicy == Policy::regular) {
            // One regular instance outweighs any accessory instances seen before it, so every
            // instance must be checked before the answer can be true.
            return false;
        }
        runs = true;
    }
    if (runs) {
        return true;
    }
    const auto installed = workspace.urlForApplication(bundleID);
    // The workspace gives an absolute path, which `/` would otherwise put in place of `root`; with
    // the root stripped, "/Applications/Foo.app" under root "/tmp/r" becomes
    // "/tmp/r/Applications/Foo.app".
    return installed && declaresNoWindows(root / std::filesystem::path(*installed).relative_path());
}

RuleApps::PanelDismiss RuleApps::chooseFromApplications(const Panel& panel,
                                                        const std::filesystem::path& applicationsFolder,
                                                        std::weak_ptr<const platform::FileManager> files,
                                                        ChoiceCompletion done) {
    // With no panel, `done` runs before this returns and the dismiss is empty.
    if (!panel) {
        done(std::nullopt);
        return {};
    }
    const PanelRequest request{
        .title = core::localized("アプリを選ぶ"),
        .prompt = core::localized("選ぶ"),
        .directory = applicationsFolder,
        .message = core::localized(
            "切り替えのきっかけにするアプリを選んで「選ぶ」を押すか、ダブルクリックしてください。"),
    };
    // The file manager is held weakly and locked only when the answer comes, because it may be
    // gone by the time the user closes the panel. If the panel is dismissed, this completion, and
    // so `done`, never runs.
    return panel(request, [files = std::move(files),
                           done = std::move(done)](std::optional<std::filesystem::path> chosen) {
        const auto shared = files.lock();
        // An empty path is treated like a cancel.
        if (!shared || !chosen || chosen->empty()) {
            done(std::nullopt);
            return;
        }
        done(choiceOf(*chosen, *shared));
    });
}

} // namespace pellacor::app
