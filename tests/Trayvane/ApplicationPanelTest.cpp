#include "Trayvane/App/ApplicationPanel.h"

#include "DemoDesktop/OffscreenApplication.h"
#include "FileDialogWords.h"
#include "Support/TempDir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::ApplicationPanel;
using app::RuleApps;

namespace {

const std::string panelMessage = "きっかけにするアプリを選んでください。";

// Runs the real panel; once it is up, `act` gets it. The answer is the panel's completion.
std::optional<std::filesystem::path> runPanel(const std::filesystem::path& folder,
                                              const std::function<void(QFileDialog&)>& act,
                                              const app::FileDialogFolders& folders = {}) {
    QTimer::singleShot(0, qApp, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no panel is up";
        EXPECT_EQ(dialog->objectName(), ApplicationPanel::identifier);
        act(*dialog);
        // Whatever the step left up ends cancelled.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    std::optional<std::optional<std::filesystem::path>> answer;
    ApplicationPanel::fileDialog(folders)(
        {.title = "アプリを選ぶ", .prompt = "選ぶ", .directory = folder, .message = panelMessage},
        [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(answer) << "the panel never answered";
    return answer.value_or(std::nullopt);
}

// The row of `name` in the view's folder, once the dialog has read the folder.
QModelIndex itemNamed(QAbstractItemView& view, const QString& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const QModelIndex root = view.rootIndex();
        for (int row = 0; row < view.model()->rowCount(root); ++row) {
            const QModelIndex index = view.model()->index(row, 0, root);
            if (index.data().toString() == name) {
                return index;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ADD_FAILURE() << "the dialog never listed " << name.toStdString();
    return {};
}

// As a person does it: a click, then the second click of the double-click.
void doubleClick(QAbstractItemView& view, const QModelIndex& index) {
    const QPoint at = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QAbstractItemView& shownList(QFileDialog& dialog) {
    for (const char* name : {"listView", "treeView"}) {
        auto* view = dialog.findChild<QAbstractItemView*>(name);
        if (view != nullptr && view->isVisible()) {
            return *view;
        }
    }
    ADD_FAILURE() << "no list on the dialog";
    return *dialog.findChild<QAbstractItemView*>();
}

struct ApplicationPanelTest : ::testing::Test {
    pellacor::testing::TempDir disk;
    std::filesystem::path applications = disk / "Applications";

    ApplicationPanelTest() {
        pellacor::testing::offscreenApplication();
        std::filesystem::create_directories(applications / "Foo.app" / "Contents");
        std::filesystem::create_directories(applications / "Utilities" / "Bar.app" / "Contents");
    }
};

TEST_F(ApplicationPanelTest, OpensInTheFolderWithItsTitleAndChoosesABundle) {
    const auto chosen = runPanel(applications, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "アプリを選ぶ");
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept).toStdString(), "選ぶ");
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()), applications);
        dialog.selectFile(QString::fromStdString((applications / "Foo.app").string()));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(chosen, applications / "Foo.app");
}

// A date as the system's language writes it may be far longer than the
// column the dialog sizes for a short one ("13 December 2026 03:54:59" in the
// C locale): the column is as wide as its dates, so none is cut.
TEST_F(ApplicationPanelTest, TheDateColumnShowsItsDatesWhole) {
    runPanel(applications, [&](QFileDialog& dialog) {
        dialog.setViewMode(QFileDialog::Detail);
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        const QModelIndex foo = itemNamed(*tree, QStringLiteral("Foo.app"));
        ASSERT_TRUE(foo.isValid());
        QApplication::processEvents();
        const QString date = foo.sibling(foo.row(), 3).data().toString();
        ASSERT_FALSE(date.isEmpty());
        EXPECT_GE(tree->header()->sectionSize(3), tree->fontMetrics().horizontalAdvance(date) + 6)
            << date.toStdString();
    });
}

TEST_F(ApplicationPanelTest, AFolderThatIsNoBundleOpensInsteadOfBeingChosen) {
    const auto chosen = runPanel(applications, [&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString((applications / "Utilities").string()));
        QMetaObject::invokeMethod(&dialog, "accept");
        EXPECT_TRUE(dialog.isVisible()) << "a plain folder is not an answer";
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                  applications / "Utilities");
        dialog.selectFile(QString::fromStdString((applications / "Utilities" / "Bar.app").string()));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(chosen, applications / "Utilities" / "Bar.app");
}

// As on the system, an application is one item: however the list opens it,
// it is chosen, never gone into.
TEST_F(ApplicationPanelTest, ABundleIsOneItemThatADoubleClickOrReturnChooses) {
    std::filesystem::create_directories(applications / "Pebblemail.app" / "Contents");
    struct Case {
        const char* how;
        QFileDialog::ViewMode mode;
        std::function<void(QAbstractItemView&, const QModelIndex&)> open;
    };
    const auto pressReturn = [](QAbstractItemView& view, const QModelIndex& index) {
        view.setFocus();
        view.setCurrentIndex(index);
        QTest::keyClick(&view, Qt::Key_Return);
    };
    const std::vector<Case> cases{
        {"a double-click in the list", QFileDialog::List, doubleClick},
        {"a double-click in the details", QFileDialog::Detail, doubleClick},
        {"Return in the list", QFileDialog::List, pressReturn},
        {"Enter in the details", QFileDialog::Detail,
         [](QAbstractItemView& view, const QModelIndex& index) {
             view.setFocus();
             view.setCurrentIndex(index);
             QTest::keyClick(&view, Qt::Key_Enter);
         }},
        // What a style that opens an item on one click does.
        {"the list's own opening", QFileDialog::List,
         [](QAbstractItemView& view, const QModelIndex& index) { view.activated(index); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const auto chosen = runPanel(applications, [&](QFileDialog& dialog) {
            dialog.setViewMode(c.mode);
            QAbstractItemView& view = shownList(dialog);
            const QModelIndex bundle = itemNamed(view, "Pebblemail.app");
            ASSERT_TRUE(bundle.isValid());
            c.open(view, bundle);
            EXPECT_FALSE(dialog.isVisible()) << "the bundle was not chosen; the dialog shows "
                                             << dialog.directory().absolutePath().toStdString();
        });
        EXPECT_EQ(chosen, applications / "Pebblemail.app");
    }
}

// The cases above leave the dialog in the list view; Qt remembers that in
// its user settings, which in a test run are the run's own and not those of
// the person running the tests (whose next real dialog would open changed).
TEST_F(ApplicationPanelTest, WhatTheDialogRemembersStaysWithTheRun) {
    const QSettings remembered(QSettings::UserScope, QStringLiteral("QtProject"));
    const std::filesystem::path file = remembered.fileName().toStdString();
    EXPECT_NE(file.parent_path().filename().string().find("pellacor-qt-settings"), std::string::npos) << file;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        EXPECT_FALSE(file.string().starts_with(std::string(home) + "/")) << file;
    }
}

TEST_F(ApplicationPanelTest, ADoubleClickOnAPlainFolderStillGoesIntoIt) {
    const auto chosen = runPanel(applications, [&](QFileDialog& dialog) {
        QAbstractItemView& view = shownList(dialog);
        const QModelIndex folder = itemNamed(view, "Utilities");
        ASSERT_TRUE(folder.isValid());
        doubleClick(view, folder);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                  applications / "Utilities");
        const QModelIndex bundle = itemNamed(view, "Bar.app");
        ASSERT_TRUE(bundle.isValid());
        doubleClick(view, bundle);
    });
    EXPECT_EQ(chosen, applications / "Utilities" / "Bar.app");
}

TEST_F(ApplicationPanelTest, ALineAboveTheListSaysWhatToChoose) {
    runPanel(applications, [&](QFileDialog& dialog) {
        auto* line = dialog.findChild<QLabel*>(ApplicationPanel::messageIdentifier);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text().toStdString(), panelMessage);
        EXPECT_TRUE(line->wordWrap());
        QAbstractItemView& view = shownList(dialog);
        const QPoint listTop = view.mapTo(&dialog, QPoint(0, 0));
        EXPECT_LE(line->geometry().bottom(), listTop.y()) << "above the list";
        auto* lookIn = dialog.findChild<QWidget*>("lookInCombo");
        ASSERT_NE(lookIn, nullptr);
        EXPECT_LE(line->geometry().bottom(), lookIn->mapTo(&dialog, QPoint(0, 0)).y())
            << "above everything else";
        dialog.reject();
    });
}

TEST_F(ApplicationPanelTest, CancellingGivesNothing) {
    EXPECT_EQ(runPanel(applications, [](QFileDialog& dialog) { dialog.reject(); }), std::nullopt);
}

// The panel runs no event loop of its own: the call returns with the panel up,
// modal to the program, and the answer comes later; taken away, it answers nobody.
TEST_F(ApplicationPanelTest, ItReturnsAtOnceAndAnswersWhenItEnds) {
    const RuleApps::PanelRequest request{
        .title = "アプリを選ぶ", .prompt = "選ぶ", .directory = applications, .message = panelMessage};
    std::vector<std::optional<std::filesystem::path>> answers;
    const auto record = [&](std::optional<std::filesystem::path> chosen) {
        answers.push_back(std::move(chosen));
    };
    const auto panel = ApplicationPanel::fileDialog();

    bool returned = false;
    QTimer::singleShot(0, qApp, [&] {
        EXPECT_TRUE(returned) << "the panel ran a loop of its own";
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(QString::fromStdString((applications / "Foo.app").string()));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    const auto dismiss = panel(request, record);
    returned = true;
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "modal to the program";
    EXPECT_EQ(dialog->objectName(), ApplicationPanel::identifier);
    const QPointer<QFileDialog> up(dialog);
    EXPECT_TRUE(answers.empty());
    for (int turn = 0; turn < 100 && answers.empty(); ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(answers, std::vector<std::optional<std::filesystem::path>>{applications / "Foo.app"});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(up) << "an ended panel is deleted";
    ASSERT_TRUE(dismiss);
    dismiss();

    const auto second = panel(request, record);
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    second();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the panel is gone";
    EXPECT_EQ(answers.size(), 1U) << "taken away, it answers nobody";
}

// The panel's own lines are the program's, in Japanese; Qt's words beside
// them, as the program sets them, are Japanese too whatever the system
// speaks: one dialog never mixes two languages.
TEST_F(ApplicationPanelTest, AsTheProgramSetsItOnAnySystemItSpeaksOneLanguage) {
    // Whatever Qt spoke before, as the system's language would have set it.
    for (const char* before : {"en", "ja"}) {
        SCOPED_TRACE(before);
        ASSERT_TRUE(app::QtTranslations::use(before));
        ASSERT_TRUE(app::QtTranslations::useProgramLanguage());
        runPanel(applications, [](QFileDialog& dialog) {
            pellacor::testing::expectWordsIn("ja", dialog);
            dialog.reject();
        });
    }
    app::QtTranslations::use("en");
}

TEST_F(ApplicationPanelTest, ItsWordsAreTheProgramsAndItsFoldersTheSystems) {
    const std::filesystem::path home = disk / "Users" / "kaito";
    std::filesystem::create_directories(home / "Library");
    const app::FileDialogFolders folders{.root = disk.path(), .home = home, .homeName = "kaito"};
    for (const char* language : {"ja", "en"}) {
        const pellacor::testing::QtLanguage qt(language);
        runPanel(
            applications,
            [&](QFileDialog& dialog) {
                pellacor::testing::expectWordsIn(language, dialog);
                const QStringList listed = pellacor::testing::listedWords(dialog);
                ASSERT_EQ(listed.size(), 4) << "two folders, each with its type and date";
                if (std::string_view(language) == "ja") {
                    EXPECT_TRUE(pellacor::testing::latinWords(listed).isEmpty())
                        << "the folders' types and dates in Japanese: " << listed.join(" | ").toStdString();
                    EXPECT_EQ(listed[0].toStdString(), "フォルダ");
                } else {
                    EXPECT_EQ(listed[0].toStdString(), "Folder");
                }
                EXPECT_EQ(pellacor::testing::lookingIn(dialog), "/Applications");
                EXPECT_EQ(pellacor::testing::sidebarPlaces(dialog),
                          (std::vector<std::string>{"Applications", "kaito"}));

                // Up to "/", then no further: the dialog stays on the simulated disk.
                auto* up = dialog.findChild<QAbstractButton*>("toParentButton");
                ASSERT_NE(up, nullptr);
                up->click();
                QCoreApplication::processEvents();
                EXPECT_EQ(pellacor::testing::lookingIn(dialog), "/");
                up->click();
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                          disk.path());
                EXPECT_EQ(pellacor::testing::lookingIn(dialog), "/");
                dialog.setDirectory(QString::fromStdString((home / "Library").string()));
                EXPECT_EQ(pellacor::testing::lookingIn(dialog), "~/Library");
                dialog.reject();
            },
            folders);
    }
}

} // namespace

// Applications named as long as names get are cut short in the list, which
// keeps the panel's size; pointing at one shows its whole name, and pointing
// at a short one shows none.
TEST_F(ApplicationPanelTest, ALongNameCutInTheListShowsWholeWhenPointedAt) {
    const std::vector<std::string> names{
        "Comprehensive Weather, Tides and Moon Phase Monitor for Sailors.app",
        "MeteorologicalObservatoryCompanionForTheMenuBarWithTidesAndMoon.app",
        "とても長い名前のアプリで天気と潮の満ち引きと月の満ち欠けと星座の見え方を表示する.app",
        "Foo.app",
    };
    for (const auto& name : names) {
        std::filesystem::create_directories(applications / name / "Contents");
    }
    runPanel(applications, [&](QFileDialog& dialog) {
        // The list with its columns, as it opens at first.
        dialog.setViewMode(QFileDialog::Detail);
        QAbstractItemView& list = shownList(dialog);
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            const QModelIndex item = itemNamed(list, QString::fromStdString(name));
            ASSERT_TRUE(item.isValid());
            const QPoint at = list.visualRect(item).center();
            QToolTip::hideText();
            QHelpEvent pointed(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
            QApplication::sendEvent(list.viewport(), &pointed);
            const bool cut = name != "Foo.app";
            EXPECT_EQ(pointed.isAccepted() && QToolTip::isVisible(), cut);
            if (cut) {
                EXPECT_EQ(QToolTip::text().toStdString(), name);
            }
        }
        EXPECT_EQ(dialog.width(), 720) << "no name widens the panel";
    });
}

} // namespace PELLACOR_TEST_FILE
