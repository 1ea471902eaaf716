#include "Concurrency/ManualExecutor.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Support/Rewire.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfileBar.h"
#include "Trayvane/Settings/ProfileDeleteSheet.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RuleRowView.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/RulesSettingsView.h"
#include "Trayvane/Settings/SectionRowView.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SectionsSettingsView.h"
#include "Trayvane/Settings/SettingsRootView.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FittingLabel.h"
#include "Trayvane/Theme/MenuButton.h"
#include "TwinNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <gtest/gtest.h>
#include <set>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::SettingsPage;
using app::SettingsWindowController;
using core::AppKey;
using core::Section;
using core::Uuid;

namespace {

// Names as long as a person meets them: 40 Japanese characters, and 63 Latin
// ones, with blanks between words and without.
const QString japanese =
    QStringLiteral("とても長い名前のアプリで天気と潮の満ち引きと月の満ち欠けと星座の見え方を表示する");
const QString latin = QStringLiteral("Comprehensive Weather, Tides and Moon Phase Monitor for Sailors");
const QString unbroken = QStringLiteral("MeteorologicalObservatoryCompanionForTheMenuBarWithTidesAndMoon");

// Profile names as long as allowed.
const QString latinProfile = unbroken.left(40);
const QString japaneseProfile =
    QStringLiteral("夏休みに家族で海と山へ出かけるときだけ使う、旅行用のとても長い名前のプロファイル");

const std::map<std::string, std::string> appNames{
    {"com.example.japanese", japanese.toStdString()},
    {"com.example.latin", latin.toStdString()},
    {"com.example.unbroken", unbroken.toStdString()},
};

std::string nameOf(const std::string& id) {
    const auto found = appNames.find(id);
    return found == appNames.end() ? id : found->second;
}

core::ItemSnapshot item(const std::string& owner, double x) {
    return core::ItemSnapshot(owner, 300 + static_cast<int>(x), owner + ".status", std::nullopt, std::nullopt,
                              0, core::Rect(x, 0, 24, 24));
}

// Where `widget` lies in `frame`'s coordinates.
QRect placed(const QWidget& widget, const QWidget& frame) {
    return {widget.mapTo(&frame, QPoint(0, 0)), widget.size()};
}

// Every widget shown inside `content` lies across `frame`'s width, and no
// label or button is squeezed below the least width its text needs (past
// which it draws the text cut off rather than shortened), nor a wrapping one
// below the height its lines need.
void expectInside(const QWidget& content, const QWidget& frame) {
    for (const QWidget* shown : content.findChildren<QWidget*>()) {
        if (!shown->isVisibleTo(&content) || shown->isWindow()) {
            continue;
        }
        const QString what = shown->objectName().isEmpty()
                                 ? QString::fromLatin1(shown->metaObject()->className())
                                 : shown->objectName();
        const QRect at = placed(*shown, frame);
        EXPECT_GE(at.left(), 0) << what.toStdString();
        EXPECT_LE(at.right(), frame.width() - 1) << what.toStdString() << " reaches " << at.right();
        if (qobject_cast<const QLabel*>(shown) || qobject_cast<const QAbstractButton*>(shown)) {
            EXPECT_GE(shown->width(), shown->minimumSizeHint().width())
                << what.toStdString() << " is squeezed";
            // A wrapping text lower than its lines cuts its first and last.
            if (shown->hasHeightForWidth()) {
                EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()))
                    << what.toStdString() << " is too low";
            }
        }
    }
}

// The tip a person gets pointing at `widget`; nothing when it offers none.
QString tipOf(QWidget& widget) {
    QHelpEvent pointed(QEvent::ToolTip, QPoint(2, 2), widget.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&widget, &pointed);
    return pointed.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The text `widget` shows in place of its whole text, when it shows less;
// nothing when it shows all of it.
std::optional<QString> shortened(QWidget& widget) {
    if (const auto* fitting = qobject_cast<app::FittingLabel*>(&widget)) {
        const auto shown = fitting->shown();
        return shown.shortened ? std::optional(shown.lines.back()) : std::nullopt;
    }
    if (const auto* menu = qobject_cast<app::MenuButton*>(&widget)) {
        return menu->shownText() == menu->text() ? std::nullopt : std::optional(menu->shownText());
    }
    return std::nullopt;
}

// The widgets in `content` whose text holds `name`.
std::vector<QWidget*> holding(QWidget& content, const QString& name) {
    std::vector<QWidget*> found;
    for (QWidget* shown : content.findChildren<QWidget*>()) {
        if (!shown->isVisibleTo(&content)) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(shown);
        const auto* button = qobject_cast<QAbstractButton*>(shown);
        if ((label && label->text().contains(name)) || (button && button->text().contains(name))) {
            found.push_back(shown);
        }
    }
    return found;
}

// The settings window over the three applications, one of each section (the
// unbroken one hidden by the system), two long-named profiles and a rule for
// each application, the first in force.
struct LongNames : ::testing::Test {
    Uuid usual = Uuid::random();
    Uuid work = Uuid::random();
    concurrency::ManualExecutor executor;
    std::shared_ptr<platform::SimulatedPlatform> platform = std::make_shared<platform::SimulatedPlatform>();
    std::shared_ptr<app::SectionsModel> sections;
    std::shared_ptr<app::ProfilesModel> profiles = std::make_shared<app::ProfilesModel>();
    std::shared_ptr<app::RulesModel> rules = std::make_shared<app::RulesModel>();
    std::shared_ptr<app::GeneralModel> general = std::make_shared<app::GeneralModel>();
    std::shared_ptr<SettingsWindowController> controller;

    void SetUp() override {
        pellacor::testing::offscreenApplication();
        ASSERT_EQ(japanese.size(), 40);
        ASSERT_EQ(latin.size(), 63);
        ASSERT_EQ(unbroken.size(), 63);
        ASSERT_EQ(japaneseProfile.size(), 40);
        sections = std::make_shared<app::SectionsModel>(
            core::Profile(
                usual, "ふだん",
                {{AppKey("com.example.japanese"), Section::shown},
                 {AppKey("com.example.latin"), Section::hidden},
                 {AppKey("com.example.unbroken"), Section::alwaysHidden}},
                {AppKey("com.example.japanese"), AppKey("com.example.latin"), AppKey("com.example.unbroken")},
                Section::hidden),
            "app.trayvane.pellacor");
        const core::ItemSnapshot below("com.example.unbroken", 800, "unbroken.status", std::nullopt,
                                       std::nullopt, 0, core::Rect(500, 400, 24, 24));
        sections->update(
            {item("app.trayvane.pellacor", 700), item("com.example.japanese", 100),
             item("com.example.latin", 200), below},
            {"app.trayvane.pellacor", "com.example.japanese", "com.example.latin", "com.example.unbroken"},
            std::nullopt);
        sections->refresh(sections->running(), {core::Rect(0, 0, 1440, 900)}, std::nullopt);
        // Profiles named as long as names may be, in both scripts.
        profiles->setChoices(
            {{usual, latinProfile.toStdString(), true}, {work, japaneseProfile.toStdString(), false}});
        rules->setProfiles(profiles->choices());
        using Condition = core::AppRule::Condition;
        std::vector<app::RuleRow> rows;
        bool first = true;
        for (const auto& [id, name] : appNames) {
            rows.push_back(
                {Uuid::random(), id, name, Condition::running, work, japaneseProfile.toStdString(), first});
            first = false;
        }
        rules->setRows(rows);
        rewire(*rules, [&](auto& actions) {
            actions.runningApps = [] {
                std::vector<app::RuleAppChoice> running;
                for (const auto& [id, name] : appNames) {
                    running.push_back({id, name});
                }
                return running;
            };
        });
        controller = SettingsWindowController::create(
            sections, profiles, rules, general,
            SettingsWindowController::Services{
                .executor = &executor,
                .now = {},
                .windows = {platform->screens(), platform->input(), {}, platform->programWindows()},
                .pages = {.icons = nullptr, .name = nameOf},
            });
    }
    ~LongNames() override {
        if (controller) {
            controller->close();
        }
    }

    // The window on `page` at `width`, laid out.
    QScrollArea& show(SettingsPage page, int width) {
        controller->show(page);
        controller->window()->resize(width, 720);
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        auto* pane = qobject_cast<QScrollArea*>(controller->rootView()->currentPane());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }

    // Each long name is readable where it is shown: whole, or cut with "…"
    // and whole in the tip. Some place shows each one cut.
    static void expectReadable(QWidget& content) {
        for (const QString& name : {japanese, latin, unbroken}) {
            SCOPED_TRACE(name.toStdString());
            const auto shown = holding(content, name);
            EXPECT_FALSE(shown.empty());
            bool cut = false;
            for (QWidget* widget : shown) {
                const QString tip = tipOf(*widget);
                if (const auto part = shortened(*widget)) {
                    cut = true;
                    EXPECT_TRUE(part->contains(QChar(0x2026))) << part->toStdString();
                    EXPECT_TRUE(tip.contains(name))
                        << widget->objectName().toStdString() << ": " << tip.toStdString();
                } else {
                    EXPECT_EQ(tip, QString()) << "a tip over a text shown whole";
                }
            }
            EXPECT_TRUE(cut) << "shown whole everywhere";
        }
    }
};

const int widths[] = {app::SettingsRootView::minimumWidth, SettingsWindowController::contentWidth};

} // namespace

TEST_F(LongNames, TheSectionsPageStaysInsideTheWindow) {
    for (const int width : widths) {
        SCOPED_TRACE(width);
        QScrollArea& page = show(SettingsPage::sections, width);
        EXPECT_LE(page.widget()->width(), page.viewport()->width());
        expectInside(*page.widget(), *page.viewport());
        expectReadable(*page.widget());
    }
}

TEST_F(LongNames, TheRulesPageStaysInsideTheWindow) {
    for (const int width : widths) {
        SCOPED_TRACE(width);
        QScrollArea& page = show(SettingsPage::rules, width);
        EXPECT_LE(page.widget()->width(), page.viewport()->width());
        expectInside(*page.widget(), *page.viewport());
        expectReadable(*page.widget());
    }
}

// The add sheet with a long-named application chosen, saying a rule for it
// already exists: its menu and its text stay inside the sheet.
TEST_F(LongNames, TheAddSheetKeepsALongNameInsideIt) {
    for (const auto& [id, name] : appNames) {
        SCOPED_TRACE(name);
        show(SettingsPage::rules, app::SettingsRootView::minimumWidth);
        app::RulesSettingsView& page = *controller->rootView()->rulesPage();
        page.openAddSheet();
        app::RuleAddSheet* sheet = page.addSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->chooseApp({id, name});
        sheet->commit();
        ASSERT_TRUE(sheet->problem().has_value());
        QApplication::processEvents();
        expectInside(*sheet, *sheet);
        for (QWidget* widget : holding(*sheet, QString::fromStdString(name))) {
            if (const auto part = shortened(*widget)) {
                EXPECT_EQ(tipOf(*widget).toStdString(), name) << widget->objectName().toStdString();
            }
        }
        sheet->reject();
        QApplication::processEvents();
    }
}

// The delete sheet of a profile with the longest name allowed asks about it
// on at most two lines, inside the sheet, the question's end kept.
TEST_F(LongNames, TheDeleteSheetKeepsALongProfileNameInsideIt) {
    for (const QString& name : {latinProfile, japaneseProfile}) {
        SCOPED_TRACE(name.toStdString());
        profiles->setChoices({{usual, name.toStdString(), true}, {work, "仕事", false}});
        show(SettingsPage::sections, app::SettingsRootView::minimumWidth);
        app::ProfileBar* bar = controller->rootView()->findChild<app::ProfileBar*>();
        ASSERT_NE(bar, nullptr);
        bar->remove();
        app::ProfileDeleteSheet* sheet = bar->deleteSheet();
        ASSERT_NE(sheet, nullptr);
        QApplication::processEvents();
        expectInside(*sheet, *sheet);
        auto* title = sheet->findChild<app::FittingLabel*>("profile:sheetTitle");
        ASSERT_NE(title, nullptr);
        const auto fitted = title->shown();
        EXPECT_LE(fitted.lines.size(), 2U);
        EXPECT_TRUE(fitted.lines.back().endsWith(QStringLiteral("」を削除しますか？")))
            << fitted.lines.back().toStdString();
        if (fitted.shortened) {
            EXPECT_EQ(tipOf(*title), title->text());
        }
        sheet->reject();
        QApplication::processEvents();
    }
}

// A wrapping text that holds a name takes the room a wrapping label of the
// page takes for the same text, its lines of Japanese as far apart as the
// page's other paragraphs, whatever the font says of its own lines.
TEST(FittingLabelTest, AWrappedTextIsAsTallAsThePagesOtherParagraphs) {
    pellacor::testing::offscreenApplication();
    const QString sentence = QStringLiteral("いまは「") + japanese +
                             QStringLiteral("」が動いているので、「仕事」に切り替えています。");
    for (const QFont& font : {app::AppFont::body(), app::AppFont::secondary()}) {
        app::FittingLabel fitting(0);
        fitting.setFont(font);
        fitting.setText(sentence);
        QLabel paragraph(sentence);
        paragraph.setFont(font);
        paragraph.setWordWrap(true);
        for (const int width : {200, 300, 445}) {
            SCOPED_TRACE(width);
            EXPECT_EQ(fitting.shown().shortened, false);
            EXPECT_NEAR(fitting.heightForWidth(width), paragraph.heightForWidth(width), 2);
        }
    }
}

// How a text is broken and cut: between words where it can, inside a word
// where it must, the rest cut in the middle of the last line allowed with
// "…" (its end kept), a kept ending whole after the cut, a number never
// alone on a line, blanks at the lines' ends and beside the "…" dropped.
TEST(FittingLabelTest, ATextBreaksBetweenWordsOrInsideOneAndItsKeptEndingStays) {
    pellacor::testing::offscreenApplication();
    const QString hidden = QStringLiteral("（非表示中）");
    const QString ellipsis(QChar(0x2026));
    const struct Case {
        const char* name;
        QString text;
        int maxLines;
        QString kept;
        std::size_t lines;
        QString lastEnds; // empty: not cut
    } cases[] = {
        {"a short name, whole", QStringLiteral("Cobaltide"), 1, {}, 1, {}},
        {"a long name on one line", latin, 1, {}, 1, QStringLiteral("Sailors")},
        {"the mark after a cut name stays", latin + hidden, 1, hidden, 1, QStringLiteral("Sailors") + hidden},
        {"a word longer than a line breaks inside", unbroken, 2, {}, 2, QStringLiteral("Moon")},
        {"two lines, the number kept", latin + QStringLiteral(" 2"), 2, QStringLiteral(" 2"), 2,
         QStringLiteral("Sailors 2")},
        {"as many lines as it takes, nothing cut", japanese + latin + unbroken, 0, {}, 0, {}},
    };
    const QFont font = app::AppFont::body();
    const double width = 200;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto fitted = app::FittedText::fit(each.text, font, width, each.maxLines, each.kept);
        if (each.lines > 0) {
            EXPECT_EQ(fitted.lines.size(), each.lines);
        } else {
            EXPECT_GT(fitted.lines.size(), 4U);
        }
        EXPECT_EQ(fitted.shortened, !each.lastEnds.isEmpty());
        if (!each.lastEnds.isEmpty()) {
            const QString& last = fitted.lines.back();
            EXPECT_TRUE(last.contains(ellipsis) && last.endsWith(each.lastEnds)) << last.toStdString();
            EXPECT_FALSE(last.contains(QStringLiteral(" ") + ellipsis) ||
                         last.contains(ellipsis + QStringLiteral(" ")))
                << last.toStdString();
        } else {
            QString all;
            for (const QString& line : fitted.lines) {
                all += line;
            }
            EXPECT_EQ(all.remove(QLatin1Char(' ')), QString(each.text).remove(QLatin1Char(' ')))
                << "all of it shown";
        }
        for (const QString& line : fitted.lines) {
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), width + 0.5) << line.toStdString();
            EXPECT_EQ(line, line.trimmed());
        }
    }
}

// Names cut to any width, on one line or two, never read the same: names
// that part near their ends keep their ends, names that part in their
// middles keep that part, names that part at their starts keep their starts.
TEST(FittingLabelTest, NamesCutShortNeverReadTheSame) {
    pellacor::testing::offscreenApplication();
    const QString middle = QStringLiteral("Harbour Weather Station ");
    const QStringList sets[] = {
        pellacor::testing::twinNames(),
        {middle + QStringLiteral("Personal Edition for Sailors and Anglers"),
         middle + QStringLiteral("Business Edition for Sailors and Anglers"),
         middle + QStringLiteral("Education Edition for Sailors and Anglers")},
        {QStringLiteral("個人用・") + japanese, QStringLiteral("法人用・") + japanese},
    };
    for (const QStringList& names : sets) {
        SCOPED_TRACE(names.front().toStdString());
        const std::vector<app::TellingPart> parts = app::TellingPart::among(names);
        for (const QFont& font : {app::AppFont::body(), app::AppFont::secondary()}) {
            for (const int lines : {1, 2}) {
                for (int width = 60; width <= 700; width += 10) {
                    std::set<QString> read;
                    for (qsizetype i = 0; i < names.size(); ++i) {
                        const auto fitted = app::FittedText::fit(names[i], font, width, lines, {},
                                                                 parts[static_cast<std::size_t>(i)]);
                        QStringList shown(fitted.lines.begin(), fitted.lines.end());
                        EXPECT_TRUE(read.insert(shown.join('/')).second)
                            << shown.join('/').toStdString() << " twice at " << width << " on " << lines;
                    }
                }
            }
        }
    }
}

// The one character that tells a name from its twin stays in sight wherever
// the cut falls, right beside the "…" too: twins that differ in a single
// character, at each place of the name, in Japanese and in a proportional
// Latin font, cut at every width from the least that holds a character of
// the start, the telling one and two "…".
TEST(FittingLabelTest, TheTellingCharacterIsNeverHiddenByTheCut) {
    pellacor::testing::offscreenApplication();
    const QString ellipsis(QChar(0x2026));
    const QFontMetricsF metrics(app::AppFont::body());
    const QString japaneseBase = japanese.left(24);
    const QString latinBase = QStringLiteral("Windlass Tide Moon Almanac Pilot");
    for (const QString& base : {japaneseBase, latinBase}) {
        for (qsizetype at = 0; at < base.size(); ++at) {
            if (base[at] == QLatin1Char(' ')) {
                continue;
            }
            QString one = base;
            QString twin = base;
            one[at] = QChar(0x58F1);  // 壱, in neither base
            twin[at] = QChar(0x5F10); // 弐
            const app::TellingPart part = app::TellingPart::of(one, {one, twin});
            ASSERT_EQ(part, (app::TellingPart{at, at}));
            const double least =
                metrics.horizontalAdvance(one.left(1) + ellipsis + one.mid(at, 1) + ellipsis);
            for (double width = std::ceil(least); width < metrics.horizontalAdvance(one); width += 3) {
                const QString cut = app::cutInMiddle(one, metrics, width, {}, part);
                EXPECT_TRUE(cut.contains(one[at]))
                    << cut.toStdString() << " hides character " << at << " at " << width;
            }
        }
    }
}

// The settings window over the four applications whose names part only near
// their ends, a rule for each.
struct TwinNames : ::testing::Test {
    const QStringList twins = pellacor::testing::twinNames();
    concurrency::ManualExecutor executor;
    std::shared_ptr<platform::SimulatedPlatform> platform = std::make_shared<platform::SimulatedPlatform>();
    std::shared_ptr<app::SectionsModel> sections;
    std::shared_ptr<app::ProfilesModel> profiles = std::make_shared<app::ProfilesModel>();
    std::shared_ptr<app::RulesModel> rules = std::make_shared<app::RulesModel>();
    std::shared_ptr<app::GeneralModel> general = std::make_shared<app::GeneralModel>();
    std::shared_ptr<SettingsWindowController> controller;

    static std::string id(qsizetype i) { return "com.example.twin" + std::to_string(i); }

    void SetUp() override {
        pellacor::testing::offscreenApplication();
        const Uuid usual = Uuid::random();
        const Uuid work = Uuid::random();
        std::map<AppKey, Section> placed;
        std::vector<core::ItemSnapshot> items{item("app.trayvane.pellacor", 700)};
        std::set<std::string> running{"app.trayvane.pellacor"};
        std::vector<app::RuleRow> rows;
        for (qsizetype i = 0; i < twins.size(); ++i) {
            placed.emplace(AppKey(id(i)), i < 2 ? Section::shown : Section::hidden);
            items.push_back(item(id(i), 100 + 30 * static_cast<double>(i)));
            running.insert(id(i));
            rows.push_back({Uuid::random(), id(i), twins[i].toStdString(), core::AppRule::Condition::running,
                            work, "仕事", false});
        }
        sections = std::make_shared<app::SectionsModel>(
            core::Profile(usual, "ふだん", placed, {}, Section::hidden), "app.trayvane.pellacor");
        sections->update(items, running, std::nullopt);
        profiles->setChoices({{usual, "ふだん", true}, {work, "仕事", false}});
        rules->setProfiles(profiles->choices());
        rules->setRows(rows);
        controller = SettingsWindowController::create(
            sections, profiles, rules, general,
            SettingsWindowController::Services{
                .executor = &executor,
                .now = {},
                .windows = {platform->screens(), platform->input(), {}, platform->programWindows()},
                .pages = {.icons = nullptr, .name = [this](const std::string& bundleID) {
                              const std::string prefix = "com.example.twin";
                              return bundleID.starts_with(prefix)
                                         ? twins.at(std::stoi(bundleID.substr(prefix.size()))).toStdString()
                                         : bundleID;
                          }}});
    }
    ~TwinNames() override {
        QToolTip::hideText();
        if (controller) {
            controller->close();
        }
    }

    QScrollArea& show(SettingsPage page, int width) {
        controller->show(page);
        controller->window()->resize(width, 720);
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        auto* pane = qobject_cast<QScrollArea*>(controller->rootView()->currentPane());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }

    // The keyboard reaches `control`: a cut `name` shows whole in a tip.
    static void expectWholeOnFocus(QWidget& control, const app::FittingLabel& name) {
        QToolTip::hideText();
        QApplication::setActiveWindow(control.window());
        control.setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
        ASSERT_TRUE(control.hasFocus());
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == name.text(), name.isShortened())
            << name.text().toStdString();
        control.clearFocus();
    }
};

// On the sections page, at every window width, the four names read apart;
// the keyboard reaching a row's button shows its cut name whole, and the
// button's accessible name holds the whole name.
TEST_F(TwinNames, TheSectionsPageReadsThemApart) {
    for (const int width :
         {app::SettingsRootView::minimumWidth, SettingsWindowController::contentWidth, 700, 900}) {
        SCOPED_TRACE(width);
        QScrollArea& page = show(SettingsPage::sections, width);
        std::set<QString> read;
        int cut = 0;
        for (qsizetype i = 0; i < twins.size(); ++i) {
            auto* row =
                page.widget()->findChild<app::SectionRowView*>(QString::fromStdString("row:" + id(i)));
            ASSERT_NE(row, nullptr) << id(i);
            const auto shown = row->nameLabel().shown();
            QStringList lines(shown.lines.begin(), shown.lines.end());
            EXPECT_TRUE(read.insert(lines.join('/')).second) << lines.join('/').toStdString() << " twice";
            cut += shown.shortened ? 1 : 0;
            ASSERT_NE(row->menuButton(), nullptr);
            EXPECT_TRUE(row->menuButton()->accessibleName().contains(twins[i]))
                << row->menuButton()->accessibleName().toStdString();
            expectWholeOnFocus(*row->menuButton(), row->nameLabel());
        }
        if (width <= 700) {
            EXPECT_GT(cut, 0) << "no name cut";
        }
    }
}

// On the rules page the four rules' names read apart, and the keyboard
// reaching a rule's first button shows its cut name whole.
TEST_F(TwinNames, TheRulesPageReadsThemApart) {
    for (const int width : {app::SettingsRootView::minimumWidth, SettingsWindowController::contentWidth}) {
        SCOPED_TRACE(width);
        QScrollArea& page = show(SettingsPage::rules, width);
        std::set<QString> read;
        for (auto* name : page.widget()->findChildren<app::FittingLabel*>()) {
            if (!name->objectName().startsWith(QStringLiteral("rule:name:"))) {
                continue;
            }
            const auto shown = name->shown();
            QStringList lines(shown.lines.begin(), shown.lines.end());
            EXPECT_TRUE(read.insert(lines.join('/')).second) << lines.join('/').toStdString() << " twice";
            const QString rest = name->objectName().mid(QStringLiteral("rule:name:").size());
            auto* condition = page.widget()->findChild<QWidget*>(QStringLiteral("rule:condition:") + rest);
            ASSERT_NE(condition, nullptr);
            expectWholeOnFocus(*condition, *name);
        }
        EXPECT_EQ(read.size(), static_cast<std::size_t>(twins.size()));
    }
}

} // namespace PELLACOR_TEST_FILE
