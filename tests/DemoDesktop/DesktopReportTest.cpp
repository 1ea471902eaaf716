/*
 * Drives the desktop report through real Qt widgets on an offscreen application and checks two of
 * its six lines, the controls line and the keyboard line. Each test builds a SimulatedPlatform and
 * a DesktopView over it, sets up widgets, windows or menus, and then calls DesktopReport::of again
 * after each change, so every read reflects the widgets as they stand. The helpers split the text
 * into lines and then into words. A control is matched as a word of the form name@x,y in global
 * coordinates, so a test can count a name or look for its exact position.
 */
#include "DemoDesktop/DesktopReport.h"

#include "DemoDesktop/DesktopView.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;

namespace {

// The report's lines.
std::vector<std::string> reportLines(const platform::SimulatedPlatform& platform,
                                     const demo::DesktopView& view) {
    // std::getline drops each newline, and a final newline adds no empty line.
    std::istringstream text(demo::DesktopReport::of(platform, view));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The words of the report's controls line.
std::vector<std::string> controls(const platform::SimulatedPlatform& platform,
                                  const demo::DesktopView& view) {
    const std::vector<std::string> lines = reportLines(platform, view);
    // The report's shape is checked on every read: six lines with the hot keys last. The controls
    // line is then found by its prefix, not by position.
    EXPECT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines.back().rfind("desktop hot keys: ", 0), 0U) << "the hot keys stay last";
    const std::string prefix = "desktop controls: ";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    EXPECT_NE(line, lines.end());
    // Words are split on whitespace, which is why a name holding spaces must reach the report
    // encoded. With no controls line the result is empty, and the check above has already failed.
    std::vector<std::string> words;
    if (line != lines.end()) {
        std::istringstream split(line->substr(prefix.size()));
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
    }
    return words;
}

// Builds the word expected for a control, e.g. name "a" at global (3, 4) gives "a@3,4".
std::string at(const std::string& name, QPoint point) {
    return name + "@" + std::to_string(point.x()) + "," + std::to_string(point.y());
}

// How often a name is told, wherever.
long told(const std::vector<std::string>& words, const std::string& name) {
    // Counts by the prefix name@, whatever position follows it. Because the @ must come at once,
    // panel:go is not counted inside a longer name such as panel:gone.
    return std::count_if(words.begin(), words.end(),
                         [&](const std::string& word) { return word.rfind(name + "@", 0) == 0; });
}

} // namespace

TEST(DesktopReportControlsTest, TellsTheNamedWidgetsAPersonCanSeeAndUseWhereTheyCanBeClicked) {
    // The offscreen application must exist before any widget is made.
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);

    QWidget window;
    window.setObjectName("report:window");
    window.setGeometry(200, 150, 300, 200);
    auto* go = new QPushButton("Go", &window);
    go->setObjectName("panel:go");
    go->setGeometry(10, 10, 80, 30);
    auto* off = new QPushButton("Off", &window);
    off->setObjectName("panel:off");
    off->setGeometry(10, 50, 80, 30);
    // Disabled but still visible, so only its being disabled can keep it out.
    off->setEnabled(false);
    auto* hidden = new QPushButton("Hidden", &window);
    hidden->setObjectName("panel:hidden");
    hidden->setGeometry(10, 90, 80, 30);
    auto* spaced = new QPushButton("Two", &window);
    spaced->setObjectName("two words 100%");
    spaced->setGeometry(100, 10, 80, 30);
    auto* inner = new QPushButton("Inner", &window);
    inner->setObjectName("qt_inner");
    inner->setGeometry(100, 50, 80, 30);
    auto* unnamed = new QPushButton("Unnamed", &window);
    unnamed->setGeometry(100, 90, 80, 30);
    // Half of it lies beyond the window's right edge: a click must land on the half that shows.
    auto* clipped = new QPushButton("Clipped", &window);
    clipped->setObjectName("panel:clipped");
    clipped->setGeometry(250, 150, 100, 20);
    // A sheet over the window is a window of its own, told once.
    auto* sheet = new QDialog(&window);
    sheet->setObjectName("report:sheet");
    sheet->setGeometry(260, 200, 160, 80);
    auto* commit = new QPushButton("Commit", sheet);
    commit->setObjectName("sheet:commit");
    commit->setGeometry(20, 20, 100, 30);
    window.show();
    // Hidden after the window is shown, so it is the button's own hidden state that leaves it out.
    hidden->hide();
    sheet->show();

    auto words = controls(*platform, view);
    EXPECT_EQ(told(words, "report:window"), 1);
    EXPECT_EQ(told(words, "panel:go"), 1);
    // The expected position is the centre of the button's own rectangle mapped to global
    // coordinates.
    EXPECT_NE(std::find(words.begin(), words.end(), at("panel:go", go->mapToGlobal(go->rect().center()))),
              words.end());
    EXPECT_EQ(told(words, "panel:off"), 0) << "a disabled control is none to click";
    EXPECT_EQ(told(words, "panel:hidden"), 0);
    // The spaces and the percent sign are percent-encoded (space as %20, % as %25), which keeps
    // the whitespace split at one word per control.
    EXPECT_EQ(told(words, "two%20words%20100%25"), 1) << "a name with spaces stays one word";
    EXPECT_EQ(told(words, "qt_inner"), 0);
    // A word beginning with @ would be a control told with an empty name.
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const std::string& w) { return w[0] == '@'; }), 0)
        << "an unnamed widget is not told";
    // The button spans window x 250 to 350 in a 300-wide window, so only its local x 0 to 49
    // shows. QRect(0, 0, 50, 20).center() is (24, 9), the point expected here.
    EXPECT_NE(std::find(words.begin(), words.end(), at("panel:clipped", clipped->mapToGlobal(QPoint(24, 9)))),
              words.end())
        << "the centre of the 50 points that show, not of the whole button";
    // The dialog's button appears with its own global centre, although it sits in a second
    // top-level window.
    EXPECT_EQ(told(words, "sheet:commit"), 1);
    EXPECT_NE(std::find(words.begin(), words.end(),
                        at("sheet:commit", commit->mapToGlobal(commit->rect().center()))),
              words.end());

    // An open menu tells its named, enabled entries where they are drawn.
    QMenu menu;
    menu.setObjectName("report:menu");
    QAction* first = menu.addAction("First");
    first->setObjectName("entry:first");
    menu.addSeparator();
    QAction* disabled = menu.addAction("Disabled");
    disabled->setObjectName("entry:disabled");
    disabled->setEnabled(false);
    menu.addAction("Unnamed");
    EXPECT_EQ(told(words, "entry:first"), 0);
    // popup() shows the menu at once, so the next report already holds its entries.
    menu.popup(QPoint(400, 300));
    words = controls(*platform, view);
    EXPECT_EQ(told(words, "report:menu"), 1);
    EXPECT_NE(std::find(words.begin(), words.end(),
                        at("entry:first", menu.mapToGlobal(menu.actionGeometry(first).center()))),
              words.end());
    EXPECT_EQ(told(words, "entry:disabled"), 0);

    // Hiding alone is enough, with no event processing, for both to leave the next report.
    menu.hide();
    window.hide();
    words = controls(*platform, view);
    EXPECT_EQ(told(words, "entry:first"), 0) << "a closed menu's entries are gone";
    EXPECT_EQ(told(words, "panel:go"), 0) << "a hidden window's controls are gone";
}

// Which window of the process has the keyboard and which control in it, and
// whether it was moved there by keys (the window then draws its ring there):
// what a script checks after a window closes, beyond the window the display
// names.
TEST(DesktopReportKeyboardTest, TellsTheActiveWindowTheControlWithTheKeyboardAndWhetherKeysMovedIt) {
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    demo::DesktopView view(platform);
    // Reads the second-to-last line, which the shape check pins as the keyboard line. The fallback
    // keeps the index in range if that check has already failed.
    const auto keyboard = [&] {
        const std::vector<std::string> lines = reportLines(*platform, view);
        EXPECT_EQ(lines.size(), 6U);
        EXPECT_EQ(lines.back().rfind("desktop hot keys: ", 0), 0U) << "the hot keys stay last";
        return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
    };

    QWidget window;
    window.setObjectName("report:window");
    auto* field = new QLineEdit(&window);
    field->setObjectName("field one");
    auto* unnamed = new QPushButton("Unnamed", &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(unnamed);
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop, so events are processed until the window is
    // active, giving up after 1000 passes.
    for (int i = 0; i < 1000 && !window.isActiveWindow(); ++i) {
        QApplication::processEvents();
    }
    ASSERT_TRUE(window.isActiveWindow());
    // The focus is set as if by a click, and WA_KeyboardFocusChange is cleared because it is the
    // window attribute Qt sets when focus moves by keys; Tab below sets it again.
    field->setFocus(Qt::MouseFocusReason);
    window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The space in the field's name is encoded as %20, as in the controls line.
    EXPECT_EQ(keyboard(), "desktop keyboard: report:window field%20one") << "moved there by a click";

    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Tab moves focus to the next widget in the tab order, the unnamed button, and marks the
    // window as changed by keys.
    QApplication::sendEvent(field, &tab);
    ASSERT_EQ(QApplication::focusWidget(), unnamed);
    // A hyphen (-) stands for a control with no name. "ring" is added because keys moved the
    // focus.
    EXPECT_EQ(keyboard(), "desktop keyboard: report:window - ring") << "an unnamed control, reached by Tab";

    unnamed->clearFocus();
    // With no focused control the window is still told, with - in the control's place and no ring.
    EXPECT_EQ(keyboard(), "desktop keyboard: report:window -") << "no control has it";

    window.hide();
    // Events are processed so that the hide takes the window's activation away before the report
    // is read.
    QApplication::processEvents();
    EXPECT_EQ(keyboard(), "desktop keyboard: none") << "no window of the process has it";
}

} // namespace PELLACOR_TEST_FILE
