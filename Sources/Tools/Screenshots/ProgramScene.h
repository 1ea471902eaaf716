#pragma once

// The program's panels drawn from their models over the demo desktop.
#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopView.h"
#include "MenuBarCore/Model/ItemSnapshot.h"
#include "MenuBarCore/Model/Profile.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Trayvane/Common/IconStore.h"
#include "Trayvane/Settings/AppLookup.h"
#include "Trayvane/StatusItem/ControlItem.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellacor::screenshots {

// Every item of the running applications as a read would give it, without frames.
std::vector<core::ItemSnapshot> runningItems(const platform::SimulatedDesktop& desktop);

// The default desktop with the bar as the program keeps it collapsed: the
// shown applications, the program itself and the system's items.
std::shared_ptr<platform::SimulatedPlatform> collapsedDesktop();

// The desktop with the program's control item on it (collapsed) and the
// names and icons the workspace gives, for a panel of the program drawn over
// it. Icons are drawn at once, here, so the picture shows them.
struct ProgramScene {
    std::shared_ptr<platform::SimulatedPlatform> platform;
    demo::DesktopView view;
    app::ControlItem item;
    concurrency::ManualExecutor executor;
    std::shared_ptr<app::AppLookup> names;
    std::shared_ptr<app::IconStore> icons;

    ProgramScene(std::shared_ptr<platform::SimulatedPlatform> arranged, bool dark)
        : platform(std::move(arranged)), view(platform), item(platform->statusBar(), platform->input()),
          names(std::make_shared<app::AppLookup>(platform->workspace(), platform->fileManager())),
          icons(app::IconStore::create(executor, platform->workspace(),
                                       [](std::function<void()> work) -> concurrency::Task<void> {
                                           work();
                                           co_return;
                                       })) {
        demo::DesktopAppearance::apply(dark);
        view.setDarkAppearance(dark);
        view.resize(view.sizeHint());
        item.show(core::MenuBarState::collapsed, std::nullopt);
    }

    std::function<std::string(const std::string&)> name() const {
        return [lookup = names](const std::string& id) { return lookup->name(id); };
    }
    // The panel's position is given in the view's pixels here.
    std::function<QPoint(core::Point)> place() {
        return [this](core::Point topDown) { return view.viewPoint(topDown).toPoint(); };
    }
    // The desktop with the panel drawn where it stands.
    QImage picture(QWidget& panel) {
        executor.runUntilIdle();
        // A scroll bar shows or hides itself a turn after its list changed.
        QCoreApplication::processEvents();
        view.refresh();
        QImage image = view.grab().toImage();
        QPainter painter(&image);
        painter.drawImage(panel.pos(), panel.grab().toImage());
        return image;
    }
};

// The profile of the panels' pictures: every application hidden but two shown
// ones (and one always hidden, where asked).
core::Profile everydayProfile(bool oneAlwaysHidden);

} // namespace pellacor::screenshots
