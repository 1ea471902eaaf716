/*
 * Writes a minimal "Contents/Info.plist" for each qualifying application, at the application's
 * bundle path placed below the given root. An application qualifies when it has a non-empty bundle
 * identifier and its bundle path is an ".app" whose parent is "/Applications". If the plist
 * already exists, the existence check fails or the folders cannot be made, that application is
 * skipped and the rest are still tried. The count returned holds only the plists the property-list
 * writer reported as written.
 */
#include "Platform/Simulated/SimulatedBundles.h"

#include "Platform/PropertyListFile.h"

#include <string_view>
#include <system_error>

namespace pellacor::platform {

std::size_t SimulatedBundles::install(const std::filesystem::path& root,
                                      const std::vector<SimulatedApplication>& applications) {
    std::error_code error;
    // An empty root, or a root equal to its own root path such as "/", returns 0. A root without
    // an "Applications" folder also returns 0, and so does an error from the folder check, because
    // the check then reads as false.
    if (root.empty() || root == root.root_path() ||
        !std::filesystem::is_directory(root / "Applications", error)) {
        return 0;
    }
    std::size_t written = 0;
    for (const auto& app : applications) {
        const std::filesystem::path path(app.bundlePath);
        // Only a bundle directly inside "/Applications": helpers nested in
        // another bundle and system folders stay out of the folder.
        if (!app.bundleIdentifier || app.bundleIdentifier->empty() || path.extension() != ".app" ||
            path.parent_path() != "/Applications") {
            continue;
        }
        // relative_path drops the leading "/", so "/Applications/Foo.app" under root "/tmp/r"
        // becomes "/tmp/r/Applications/Foo.app/Contents". Appending the absolute path itself would
        // replace the root.
        const std::filesystem::path contents = root / path.relative_path() / "Contents";
        const std::filesystem::path info = contents / "Info.plist";
        // An error from the existence check counts as the file being present, so a plist that
        // cannot be checked is never overwritten.
        if (std::filesystem::exists(info, error) || error) {
            continue;
        }
        std::filesystem::create_directories(contents, error);
        if (error) {
            continue;
        }
        PropertyListValue::Dictionary declared{
            {"CFBundleIdentifier", *app.bundleIdentifier},
            {"CFBundleName", app.localizedName},
            {"CFBundlePackageType", "APPL"},
        };
        // A regular application declares neither key.
        if (app.activationPolicy == SimulatedApplication::ActivationPolicy::accessory) {
            declared.emplace("LSUIElement", PropertyListValue::boolean(true));
        } else if (app.activationPolicy == SimulatedApplication::ActivationPolicy::prohibited) {
            declared.emplace("LSBackgroundOnly", PropertyListValue::boolean(true));
        }
        if (PropertyListFile::write(info, declared)) {
            ++written;
        }
    }
    return written;
}

} // namespace pellacor::platform
