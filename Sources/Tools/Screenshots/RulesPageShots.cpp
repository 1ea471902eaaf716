// The settings' rules page: empty, with rules at three widths, and with its add sheet.
#include "DemoDesktop/DesktopAppearance.h"
#include "MenuBarCore/Model/AppRule.h"
#include "MenuBarCore/Support/Uuid.h"
#include "Tools/Screenshots/Picture.h"
#include "Tools/Screenshots/PictureSets.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/RulesSettingsView.h"

#include <QApplication>
#include <vector>

namespace pellacor::screenshots {

namespace {

// The settings' rules page: empty (one profile only), or with four rules, the
// second in force, at the widths that give a row each of its three
// arrangements; or with the add sheet open, showing its duplicate text.
struct RulesPageState {
    enum class Extra { empty, rules, sheet };
    const char* name;
    Extra extra;
    int width;
    bool dark;
};

QImage renderRulesPage(const RulesPageState& shot) {
    demo::DesktopAppearance::apply(shot.dark);
    using Condition = core::AppRule::Condition;
    const core::Uuid usual = core::Uuid::random();
    const core::Uuid work = core::Uuid::random();
    const core::Uuid focus = core::Uuid::random();
    app::RulesModel model;
    if (shot.extra == RulesPageState::Extra::empty) {
        model.setProfiles({{usual, "ふだん", true}});
    } else {
        model.setProfiles({{usual, "ふだん", false}, {work, "仕事", true}, {focus, "集中", false}});
        model.setRows({
            {core::Uuid::random(), "com.example.fernlight", "Fernlight", Condition::frontmost, focus, "集中",
             false},
            {core::Uuid::random(), "com.example.driftkey", "DriftKey", Condition::running, work, "仕事",
             true},
            {core::Uuid::random(), "com.example.driftkey", "DriftKey", Condition::frontmost, focus, "集中",
             false},
            {core::Uuid::random(), "com.example.quillmark", "Quillmark", Condition::running, work, "仕事",
             false},
        });
    }
    model.connect({.runningApps = [] {
        return std::vector<app::RuleAppChoice>{{"com.example.driftkey", "DriftKey"},
                                               {"com.example.fernlight", "Fernlight"}};
    }});
    app::RulesSettingsView page(model, nullptr);
    page.setMinimumWidth(0);
    page.resize(shot.width, 400);
    page.show();
    QApplication::processEvents();
    page.resize(shot.width, page.widget()->heightForWidth(shot.width) > 0
                                ? page.widget()->heightForWidth(shot.width)
                                : page.widget()->sizeHint().height());
    QApplication::processEvents();
    QWidget* sheet = nullptr;
    if (shot.extra == RulesPageState::Extra::sheet) {
        page.openAddSheet();
        app::RuleAddSheet* adding = page.addSheet();
        adding->chooseApp({"com.example.fernlight", "Fernlight"});
        adding->chooseCondition(Condition::frontmost);
        adding->commit();
        QApplication::processEvents();
        sheet = adding;
    }
    return withSheet(page, sheet);
}

} // namespace

int saveRulesPages(const QString& folder) {
    using RulesExtra = RulesPageState::Extra;
    const std::vector<RulesPageState> rulesPages{
        {"rules-page-empty-light", RulesExtra::empty, 640, false},
        {"rules-page-empty-dark", RulesExtra::empty, 640, true},
        {"rules-page-wide-light", RulesExtra::rules, 640, false},
        {"rules-page-wide-dark", RulesExtra::rules, 640, true},
        {"rules-page-buttons-below-light", RulesExtra::rules, 420, false},
        {"rules-page-buttons-below-dark", RulesExtra::rules, 420, true},
        {"rules-page-stacked-light", RulesExtra::rules, 300, false},
        {"rules-page-stacked-dark", RulesExtra::rules, 300, true},
        {"rules-add-sheet-light", RulesExtra::sheet, 640, false},
        {"rules-add-sheet-dark", RulesExtra::sheet, 640, true},
    };
    return saveEach(rulesPages, folder, renderRulesPage);
}

} // namespace pellacor::screenshots
