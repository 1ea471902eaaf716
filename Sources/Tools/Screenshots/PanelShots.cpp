// The below-bar panel and the search panel drawn from their models under the control item.
#include "MenuBarCore/Planning/BelowBarList.h"
#include "MenuBarCore/Planning/SearchList.h"
#include "MenuBarCore/Support/AppIdentity.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Tools/Screenshots/ProgramScene.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/SearchController.h"
#include "Trayvane/Panels/SearchPanel.h"
#include "Trayvane/Panels/SearchWindow.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The below-bar panel open under the control item with the first `count`
// entries the default desktop would list, their names and icons as the
// workspace gives them.
struct PanelState {
    const char* name;
    std::size_t count;
    bool dark;
};

QImage renderPanel(const PanelState& shot) {
    const auto platform = collapsedDesktop();
    ProgramScene scene(platform, shot.dark);
    app::BelowBarController controller({platform->screens(), platform->input(), platform->statusBar(),
                                        platform->input(), platform->programWindows(), scene.icons,
                                        scene.name(), scene.place()});
    auto entries = core::BelowBarList::entries(runningItems(*platform->desktop()), everydayProfile(false),
                                               core::bundleIdentifier, {});
    entries.resize(std::min(entries.size(), shot.count));
    const auto window = scene.item.statusItem()->buttonWindow();
    controller.show(entries, window ? std::optional(window->frame) : std::nullopt);
    const QImage image = scene.picture(*controller.panel());
    controller.close();
    constexpr int width = 1200;
    constexpr int height = 400;
    return image.copy(image.width() - width, 0, width, height);
}

// The search panel open over the desktop with every item the default desktop
// would list and a query typed.
struct SearchState {
    const char* name;
    const char* query;
    bool dark;
};

QImage renderSearch(const SearchState& shot) {
    auto platform = std::make_shared<platform::SimulatedPlatform>();
    ProgramScene scene(platform, shot.dark);
    auto window = std::make_shared<app::SearchWindow>(app::SearchWindow::Services{
        platform->screens(), platform->input(), platform->programWindows(), scene.icons, scene.place()});
    app::SearchController controller(std::make_shared<app::SearchModel>(scene.name()), window, scene.icons,
                                     [] {});
    controller.show(core::SearchList::candidates(runningItems(*platform->desktop()), everydayProfile(true),
                                                 core::bundleIdentifier));
    // The window system makes the panel key on its own time; it is pictured key.
    waitFor([&] { return !window->isAwaitingKey(); }, std::chrono::seconds(5));
    controller.model().setQuery(shot.query);
    const QImage image = scene.picture(*window->panel());
    controller.close("司令塔");
    constexpr int left = 256;
    constexpr int width = 1000;
    constexpr int height = 660;
    return image.copy(left, 0, width, height);
}

} // namespace

int savePanels(const QString& folder) {
    const std::vector<PanelState> panels{
        {"belowbar-3-light", 3, false}, {"belowbar-3-dark", 3, true},       {"belowbar-12-light", 12, false},
        {"belowbar-12-dark", 12, true}, {"belowbar-empty-light", 0, false},
    };
    return saveEach(panels, folder, renderPanel);
}

int saveSearches(const QString& folder) {
    const std::vector<SearchState> searches{
        {"search-all-light", "", false},      {"search-query-light", "ri", false},
        {"search-query-dark", "ri", true},    {"search-nomatch-light", "zzz", false},
        {"search-nomatch-dark", "zzz", true},
    };
    return saveEach(searches, folder, renderSearch);
}

// The search panel as a display without a compositing manager shows it
// (plain Xvfb): an opaque window, its card square, no corner left black.
int renderSearchWithoutCompositor(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        auto platform = std::make_shared<platform::SimulatedPlatform>();
        ProgramScene scene(platform, dark);
        auto window = std::make_shared<app::SearchWindow>(app::SearchWindow::Services{
            platform->screens(), platform->input(), platform->programWindows(), scene.icons, scene.place()});
        app::SearchController controller(std::make_shared<app::SearchModel>(scene.name()), window,
                                         scene.icons, [] {});
        controller.show(core::SearchList::candidates(runningItems(*platform->desktop()),
                                                     everydayProfile(true), core::bundleIdentifier));
        waitFor([&] { return !window->isAwaitingKey(); }, std::chrono::seconds(5));
        window->panel()->setAttribute(Qt::WA_TranslucentBackground, false);
        const QImage image = scene.picture(*window->panel());
        controller.close("司令塔");
        const char* name = dark ? "search-without-compositor-dark" : "search-without-compositor-light";
        failures += save(image.copy(256, 0, 1000, 660), folder, name) ? 0 : 1;
    }
    return failures;
}

} // namespace pellacor::screenshots
