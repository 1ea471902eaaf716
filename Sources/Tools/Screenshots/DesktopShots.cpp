// The demo desktop alone in each of its named states, and its whole window.
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopView.h"
#include "DemoDesktop/DesktopWindow.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"

#include <QComboBox>
#include <QLayout>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellacor::screenshots {

namespace {

struct State {
    const char* name;
    std::function<void(platform::SimulatedPlatform&)> arrange;
};

// The first half of the running applications that own items, allowed with every system item.
platform::MenuBarRestriction halfTheApplications(const platform::SimulatedDesktop& desktop) {
    platform::MenuBarRestriction restriction;
    for (int number = 0; number < 8; ++number) {
        restriction.allowedSystemItems.insert(number);
    }
    std::vector<std::string> owners;
    for (const auto& app : desktop.runningApplications()) {
        if (app.bundleIdentifier && !app.statusItems.empty() &&
            app.statusItems.front().kind == platform::SimulatedStatusItem::Kind::standard) {
            owners.push_back(*app.bundleIdentifier);
        }
    }
    for (std::size_t i = 0; i < owners.size(); i += 2) {
        restriction.allowedBundleIdentifiers.insert(owners[i]);
    }
    return restriction;
}

// Presses the first application item on the bar and lets its menu open.
void openAMenu(platform::SimulatedPlatform& platform) {
    auto& desktop = *platform.desktop();
    for (const auto& placed : desktop.menuBarItems()) {
        if (placed.item.kind != platform::SimulatedStatusItem::Kind::standard || !placed.item.title) {
            continue;
        }
        const auto app = desktop.application(placed.ownerProcessIdentifier);
        for (std::size_t i = 0; app && i < app->statusItems.size(); ++i) {
            if (app->statusItems[i] == placed.item) {
                desktop.pressItem(placed.ownerProcessIdentifier, i);
                return;
            }
        }
    }
}

// Gives the program a control item drawn from its own pixels: a template ring
// (drawn in the bar's text colour) at twice the pixels per point.
void ownItemFromPixels(platform::SimulatedPlatform& platform) {
    constexpr int size = 32;
    platform::StatusItemImage image{size, size, 2, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0),
                                    true};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - size / 2.0 + 0.5;
            const double dy = y - size / 2.0 + 0.5;
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (distance > 9 && distance < 13) {
                image.rgba[(static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4 + 3] = 255;
            }
        }
    }
    // The bar keeps the item for as long as the platform lives.
    const auto item = platform.statusBar()->statusItem(platform::StatusItem::squareLength);
    item->setAutosaveName("Item-0");
    item->setAccessibilityIdentifier("trv-control");
    item->setImage(std::move(image));
}

} // namespace

// The demo desktop alone in each of its named states.
int saveDesktopStates(const QString& folder) {
    const std::vector<State> states{
        {"default-desktop", [](platform::SimulatedPlatform&) {}},
        {"restricted-half",
         [](platform::SimulatedPlatform& p) {
             p.desktop()->setRestriction(halfTheApplications(*p.desktop()));
         }},
        {"pressed-item-menu", openAMenu},
        {"notch-folded",
         [](platform::SimulatedPlatform& p) {
             // A smaller laptop screen: more of the items fold under the chevron.
             p.desktop()->setScreens({platform::SimulatedScreen{core::Rect(0, 0, 1280, 800), 32, 200}});
         }},
        {"dark-appearance", [](platform::SimulatedPlatform&) {}},
        {"own-item-pixels", ownItemFromPixels},
    };
    return saveEach(states, folder, [](const State& state) {
        auto platform = std::make_shared<platform::SimulatedPlatform>();
        // A clock that stands still, so a pressed menu is open when it is drawn.
        std::chrono::nanoseconds now{1'000'000'000};
        platform->desktop()->setClock([&now] { return now; });
        state.arrange(*platform);
        now += std::chrono::seconds(1);
        platform->desktop()->passTime();
        demo::DesktopView view(platform);
        view.setDarkAppearance(std::string(state.name) == "dark-appearance");
        view.refresh();
        view.resize(view.sizeHint());
        return view.grab().toImage();
    });
}

// The desktop's whole window, the controls panel beside the view: the mail
// application launched and clicked to the front, then a menu-bar application
// brought to the front over it and chosen in the panel, whose note says why
// the bar still shows the mail application's menus; light and dark.
int saveDesktopWindows(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        auto platform = std::make_shared<platform::SimulatedPlatform>();
        auto& desktop = *platform->desktop();
        const auto mail = desktop.launch(590);
        for (const auto& window : desktop.windows()) {
            if (mail && window.ownerProcessIdentifier == *mail) {
                desktop.bringToFront(window.number);
            }
        }
        if (const auto menuBarApplication = desktop.runningApplication("com.example.fernlight")) {
            desktop.activate(menuBarApplication->processIdentifier);
        }
        demo::DesktopAppearance::apply(dark);
        demo::DesktopWindow window(platform);
        window.controls().setDarkAppearance(dark);
        auto* list = window.controls().findChild<QComboBox*>("controls-applications");
        list->setCurrentIndex(list->findText("Fernlight", Qt::MatchStartsWith));
        window.view().refresh();
        window.layout()->activate();
        window.resize(window.sizeHint());
        const std::string name =
            std::string("desktop-window-menu-bar-application-in-front") + (dark ? "-dark" : "-light");
        failures += save(window.grab().toImage(), folder, name.c_str()) ? 0 : 1;
    }
    return failures;
}

} // namespace pellacor::screenshots
