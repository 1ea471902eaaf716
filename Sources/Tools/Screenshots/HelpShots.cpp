// The help window and the About window.
#include "Tools/Screenshots/HelpShots.h"

#include "DemoDesktop/DesktopAppearance.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Help/AboutWindow.h"
#include "Trayvane/Help/HelpWindow.h"

#include <QWidget>
#include <string>
#include <vector>

namespace pellacor::screenshots {

QImage renderHelp(const HelpState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    app::HelpWindow help(
        {},
        [localization = std::string(shot.localization)] { return app::HelpWindow::bundled(localization); },
        shot.localization);
    help.show(shot.topic);
    QImage image = help.window()->grab().toImage();
    help.close();
    return image;
}

namespace {

QImage renderAbout(bool dark) {
    demo::DesktopAppearance::apply(dark);
    app::AboutWindow about({});
    about.show();
    QImage image = about.window()->grab().toImage();
    about.close();
    return image;
}

} // namespace

// The help window's states, then the About window in both appearances.
int saveHelpAndAbout(const QString& folder) {
    using app::HelpTopic;
    const std::vector<HelpState> helps{
        {"help-top-ja-light", "ja", std::nullopt, false},
        {"help-top-ja-dark", "ja", std::nullopt, true},
        {"help-nothing-hidden-ja-light", "ja", HelpTopic::nothingHidden, false},
        {"help-nothing-hidden-ja-dark", "ja", HelpTopic::nothingHidden, true},
        {"help-top-en-light", "en", std::nullopt, false},
        {"help-top-en-dark", "en", std::nullopt, true},
        {"help-hotkeys-en-light", "en", HelpTopic::hotkeys, false},
        {"help-hotkeys-en-dark", "en", HelpTopic::hotkeys, true},
    };
    int failures = saveEach(helps, folder, renderHelp);
    failures += save(renderAbout(false), folder, "about-light") ? 0 : 1;
    failures += save(renderAbout(true), folder, "about-dark") ? 0 : 1;
    return failures;
}

} // namespace pellacor::screenshots
