#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "MenuBarCore/Storage/Store.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Support/FileFaults.h"
#include "Support/ForwardingFileSystem.h"
#include "Support/TempDir.h"
#include "Trayvane/Onboarding/PermissionGuideModel.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsDocumentText.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SettingsStore.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/StatusItem/ControlMenu.h"
#include "Trayvane/StatusItem/DocumentMenuNotice.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using core::MenuBarState;

namespace {

// Names the help quotes that are not the program's: the system's settings and
// folders, the examples' profile names, and the folder dialog's own button.
const std::set<QString> outsideNames{QStringLiteral("プライバシーとセキュリティ"),
                                     QStringLiteral("アクセシビリティ"),
                                     QStringLiteral("アプリケーション"),
                                     QStringLiteral("仕事"),
                                     QStringLiteral("家"),
                                     QStringLiteral("開く")};

// Every text a help quotes in 「…」, its comments left out.
std::set<QString> quoted(const char* resource) {
    QFile file(QString::fromLatin1(resource));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource;
    std::set<QString> result;
    const QRegularExpression quote(QStringLiteral("「([^」]+)」"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QStringLiteral("<!--"))) {
            continue;
        }
        for (const auto& match : quote.globalMatch(line)) {
            result.insert(match.captured(1));
        }
    }
    return result;
}

void addEntries(const std::vector<app::ControlMenuEntry>& entries, std::vector<QString>& texts) {
    for (const auto& entry : entries) {
        texts.push_back(QString::fromStdString(entry.title));
        addEntries(entry.submenu, texts);
    }
}

// The texts of the labels, buttons and menu entries in a window.
void addShown(const QWidget& window, std::vector<QString>& texts) {
    for (const auto* label : window.findChildren<QLabel*>()) {
        texts.push_back(label->text());
    }
    for (const auto* button : window.findChildren<QAbstractButton*>()) {
        texts.push_back(button->text());
    }
    for (const auto* menu : window.findChildren<QMenu*>()) {
        for (const auto* action : menu->actions()) {
            texts.push_back(action->text());
        }
    }
}

// A disk on which no file can be read for now: descriptors ran out.
class DescriptorsHeld final : public pellacor::testing::ForwardingFileSystem {
public:
    Contents readFile(const path&) override { return {std::nullopt, "Too many open files", true}; }
};

// What the menu's notice and the pages' warning say over a state document
// the program could not read, one a newer version wrote, one it has not read
// yet, and a save that failed.
void addDocumentTexts(app::ControlMenu::Facts facts, std::vector<QString>& texts) {
    const pellacor::testing::TempDir folder;
    facts.state = MenuBarState::collapsed;
    facts.pauseReason.reset();
    const auto addStore = [&](const app::SettingsStore& store) {
        facts.documentNotice = app::documentMenuNotice(store.notice());
        addEntries(app::ControlMenu::build(facts), texts);
        texts.push_back(QString::fromStdString(app::sectionsSaveWarning(store.notice()).value_or("")));
    };
    for (const char* content : {"not a document", R"({"version": 99})"}) {
        addStore(app::SettingsStore{core::Store(folder.write("state.json", content))});
    }
    addStore(app::SettingsStore{
        core::Store(folder.write("state.json", R"({"version": 1})"), std::make_shared<DescriptorsHeld>())});
    app::SettingsStore store{core::Store(folder.path() / "fresh/state.json")};
    {
        const pellacor::testing::FileWritesFail diskFull;
        store.replace(store.state(), "test", core::EditOrigin::person);
    }
    texts.push_back(QString::fromStdString(app::sectionsSaveWarning(store.notice()).value_or("")));
}

// What the program shows a person: the control item's menu in each state
// the help speaks of, the settings window's three pages and the permission
// guide.
std::vector<QString> programTexts() {
    std::vector<QString> texts;
    app::ControlMenu::Facts facts;
    facts.profiles = {{core::Uuid::random(), "ふだん", true}, {core::Uuid::random(), "旅行", false}};
    for (const auto state : {MenuBarState::collapsed, MenuBarState::needsPermission, MenuBarState::paused}) {
        facts.state = state;
        addEntries(app::ControlMenu::build(facts), texts);
    }
    using coordinator::PauseReason;
    using system::HealthProblem;
    for (const auto& reason :
         {PauseReason::manual(), PauseReason::osVersionChanged(), PauseReason::controlRemoved(),
          PauseReason::healthProblems({HealthProblem::cannotRead(system::UnavailableReason::systemError(-1)),
                                       HealthProblem::readTimedOut})}) {
        facts.state = MenuBarState::paused;
        facts.pauseReason = reason;
        addEntries(app::ControlMenu::build(facts), texts);
    }
    addDocumentTexts(facts, texts);

    auto platform = std::make_shared<platform::SimulatedPlatform>();
    concurrency::ManualExecutor executor;
    auto settings = app::SettingsWindowController::create(
        std::make_shared<app::SectionsModel>(
            core::Profile(core::Uuid::random(), "ふだん", {}, {}, core::Section::shown), "com.pellacor"),
        std::make_shared<app::ProfilesModel>(), std::make_shared<app::RulesModel>(),
        std::make_shared<app::GeneralModel>(),
        app::SettingsWindowController::Services{
            .executor = &executor,
            .now = {},
            .windows = {platform->screens(), platform->input(), {}, platform->programWindows()},
            .pages = {},
        });
    for (const auto page :
         {app::SettingsPage::sections, app::SettingsPage::general, app::SettingsPage::rules}) {
        settings->show(page);
        addShown(*settings->window(), texts);
    }
    settings->close();

    app::PermissionGuideModel guide;
    const app::PermissionGuideView view(guide);
    addShown(view, texts);
    return texts;
}

} // namespace

// The help names the program's controls as the screen shows them: everything
// either help quotes is part of a text of the program's menus and windows, or
// a name from outside the program; and the English help names the same
// controls as the Japanese one, by their Japanese labels (its English words
// are only glosses).
TEST(HelpLabelsTest, BothHelpsNameTheControlsAsTheScreenShowsThem) {
    pellacor::testing::offscreenApplication();
    const std::vector<QString> shown = programTexts();
    const auto onScreen = [&shown](const QString& label) {
        return std::any_of(shown.begin(), shown.end(), [&label](const QString& text) {
            return text.contains(label) || QString(text).remove(QLatin1Char('&')).contains(label);
        });
    };
    std::map<std::string, std::set<QString>> named;
    for (const char* help : {":/ja.lproj/Help.md", ":/en.lproj/Help.md"}) {
        for (const QString& label : quoted(help)) {
            if (outsideNames.contains(label)) {
                continue;
            }
            EXPECT_TRUE(onScreen(label)) << help << ": 「" << label.toStdString() << "」 is on no screen";
            named[help].insert(label);
        }
    }
    EXPECT_FALSE(named[":/ja.lproj/Help.md"].empty());
    std::vector<std::string> onlyJapanese;
    std::vector<std::string> onlyEnglish;
    for (const auto& label : named[":/ja.lproj/Help.md"]) {
        if (!named[":/en.lproj/Help.md"].contains(label)) {
            onlyJapanese.push_back(label.toStdString());
        }
    }
    for (const auto& label : named[":/en.lproj/Help.md"]) {
        if (!named[":/ja.lproj/Help.md"].contains(label)) {
            onlyEnglish.push_back(label.toStdString());
        }
    }
    EXPECT_EQ(onlyJapanese, std::vector<std::string>{})
        << "the English help does not name these as on screen";
    EXPECT_EQ(onlyEnglish, std::vector<std::string>{}) << "the Japanese help does not name these";
}

} // namespace PELLACOR_TEST_FILE
