// The add-rule sheet after the appearance changed while it was open, the
// sections page while the program waits for the permission, and the radio
// choices with the keyboard on them.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Model/AppRule.h"
#include "MenuBarCore/Model/MenuBarState.h"
#include "MenuBarCore/Model/Profile.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/RulesSettingsView.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SectionsSettingsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdio>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The rules page over one rule with its add sheet open on the second
// condition, its request for an application shown.
struct RulesWithSheet {
    app::RulesModel model;
    std::unique_ptr<app::RulesSettingsView> page;

    RulesWithSheet() {
        const core::Uuid usual = core::Uuid::random();
        const core::Uuid work = core::Uuid::random();
        model.setProfiles({{usual, "ふだん", true}, {work, "仕事", false}});
        model.setRows({{core::Uuid::random(), "com.example.driftkey", "DriftKey",
                        core::AppRule::Condition::running, work, "仕事", false}});
        model.connect({.runningApps = [] {
            return std::vector<app::RuleAppChoice>{{"com.example.driftkey", "DriftKey"},
                                                   {"com.example.fernlight", "Fernlight"}};
        }});
        page = std::make_unique<app::RulesSettingsView>(model, nullptr);
        page->resize(640, 560);
        page->show();
        page->openAddSheet();
        sheet().chooseCondition(core::AppRule::Condition::frontmost);
        sheet().commit();
        QApplication::processEvents();
    }

    app::RuleAddSheet& sheet() const { return *page->addSheet(); }
};

// Gives the window the keyboard and presses Tab `times` on whatever has it.
bool pressTab(QWidget& window, QWidget& from, int times) {
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 5000) {
        QApplication::processEvents();
    }
    from.setFocus(Qt::OtherFocusReason);
    for (int tab = 0; tab < times; ++tab) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    QApplication::processEvents();
    return window.isActiveWindow();
}

} // namespace

int saveRuleSheetsAfterAppearanceSwitch(const QString& folder) {
    int failures = 0;
    for (const bool toDark : {true, false}) {
        demo::DesktopAppearance::apply(!toDark);
        RulesWithSheet shown;
        // The keyboard on the chosen condition, so its ring shows too.
        if (QWidget* app = shown.sheet().findChild<QWidget*>("ruleAdd:app");
            app == nullptr || !pressTab(shown.sheet(), *app, 1)) {
            std::fprintf(stderr, "pellacor-screenshots: the add-rule sheet did not take the keyboard\n");
            ++failures;
        }
        demo::DesktopAppearance::apply(toDark);
        QApplication::processEvents();
        failures += save(withSheet(*shown.page, &shown.sheet()), folder,
                         toDark ? "rule-sheet-switched-to-dark" : "rule-sheet-switched-to-light")
                        ? 0
                        : 1;
        shown.sheet().reject();
    }
    return failures;
}

int saveSectionsPagesWithoutPermission(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        app::SectionsModel model(core::Profile(core::Uuid::random(), "ふだん", {}, {}, core::Section::hidden),
                                 "app.trayvane.pellacor");
        model.setMenuBarState(core::MenuBarState::needsPermission);
        app::ProfilesModel profiles;
        profiles.setChoices({{model.profile().id(), "ふだん", true}});
        app::SectionsSettingsView page(model, profiles, nullptr, {});
        page.resize(600, 1100);
        page.show();
        QApplication::processEvents();
        failures +=
            save(page.grab().toImage(), folder,
                 dark ? "sections-page-without-permission-dark" : "sections-page-without-permission-light")
                ? 0
                : 1;
    }
    return failures;
}

int saveRadioFocus(const QString& folder) {
    int failures = 0;
    for (const bool dark : {false, true}) {
        demo::DesktopAppearance::apply(dark);
        {
            // The new icons' place at the foot of the sections page, reached with Tab.
            app::SectionsModel model(
                core::Profile(core::Uuid::random(), "ふだん", {}, {}, core::Section::hidden),
                "app.trayvane.pellacor");
            app::ProfilesModel profiles;
            profiles.setChoices({{model.profile().id(), "ふだん", true}});
            app::SectionsSettingsView page(model, profiles, nullptr, {});
            page.resize(600, 900);
            page.show();
            QApplication::processEvents();
            page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
            // Tab from the profile bar on, to the group.
            QWidget* from = page.findChild<QWidget*>("profile:add");
            const bool reached = from != nullptr && pressTab(page, *from, 0);
            for (int tab = 0; reached && tab < 8; ++tab) {
                const QWidget* focus = QApplication::focusWidget();
                if (focus != nullptr && focus->objectName().startsWith(QStringLiteral("newItem:"))) {
                    break;
                }
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(QApplication::focusWidget(), &press);
            }
            QApplication::processEvents();
            if (QApplication::focusWidget() == nullptr ||
                QApplication::focusWidget()->objectName() != "newItem:hidden") {
                std::fprintf(stderr, "pellacor-screenshots: Tab did not reach the new icons' place\n");
                ++failures;
            }
            failures += save(page.grab().toImage(), folder,
                             dark ? "radio-focus-new-item-dark" : "radio-focus-new-item-light")
                            ? 0
                            : 1;
        }
        {
            // The rule's conditions, the second chosen with the arrow key.
            RulesWithSheet shown;
            QWidget* app = shown.sheet().findChild<QWidget*>("ruleAdd:app");
            if (app == nullptr || !pressTab(shown.sheet(), *app, 1)) {
                std::fprintf(stderr, "pellacor-screenshots: Tab did not reach the rule's conditions\n");
                ++failures;
            }
            failures += save(withSheet(*shown.page, &shown.sheet()), folder,
                             dark ? "radio-focus-rule-condition-dark" : "radio-focus-rule-condition-light")
                            ? 0
                            : 1;
            shown.sheet().reject();
        }
    }
    return failures;
}

} // namespace pellacor::screenshots
