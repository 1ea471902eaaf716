#include "DemoDesktop/OffscreenApplication.h"
#include "Trayvane/Settings/NewItemPlacement.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RulesModel.h"
#include "Trayvane/Settings/SectionsModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using core::Section;

namespace {

// The application's palette in one appearance while it lives.
struct ScopedAppearance {
    QPalette saved = QApplication::palette();
    explicit ScopedAppearance(bool dark) {
        QPalette palette = saved;
        palette.setColor(QPalette::Window, dark ? QColor(0x32, 0x32, 0x32) : QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1E, 0x1E, 0x1E));
        QApplication::setPalette(palette);
    }
    ~ScopedAppearance() { QApplication::setPalette(saved); }
    ScopedAppearance(const ScopedAppearance&) = delete;
    ScopedAppearance& operator=(const ScopedAppearance&) = delete;
};

// One group of radio choices as the program shows it, on screen and active:
// its choices in order, the stops of Tab on either side of it, and which
// choice is chosen now.
struct Group {
    std::shared_ptr<void> owner;
    QWidget* window = nullptr;
    std::vector<QWidget*> choices;
    QWidget* before = nullptr;
    QWidget* after = nullptr;
    std::function<std::size_t()> chosen;
};

// The sections page's choice of where new icons go, between two text fields
// and flush with the window's left edge, as a page puts it at its margin.
Group newItemPlacement() {
    struct Held {
        app::SectionsModel model{core::Profile(core::Uuid::random(), "ふだん", {}, {}, Section::hidden),
                                 "com.pellacor"};
        QWidget window;
    };
    auto held = std::make_shared<Held>();
    // Tab goes the way they were made; the layout puts the choices last,
    // flush with the window's left and bottom edges.
    auto* before = new QLineEdit(&held->window);
    auto* placement = new app::NewItemPlacement(held->model, &held->window);
    auto* after = new QLineEdit(&held->window);
    auto* column = new QVBoxLayout(&held->window);
    column->setContentsMargins(0, 12, 12, 0);
    column->addWidget(after);
    column->addWidget(before);
    column->addWidget(placement);
    Group group{held, &held->window, {}, before, after, [held] {
                    const Section chosen = held->model.profile().newItemSection;
                    return static_cast<std::size_t>(
                        std::find(core::allSections.begin(), core::allSections.end(), chosen) -
                        core::allSections.begin());
                }};
    for (const Section section : core::allSections) {
        group.choices.push_back(&placement->choice(section));
    }
    return group;
}

// The add-rule sheet's two conditions, between its application and profile menus.
Group ruleConditions() {
    struct Held {
        app::RulesModel model;
        std::unique_ptr<app::RuleAddSheet> sheet;
    };
    auto held = std::make_shared<Held>();
    held->model.setProfiles({{core::Uuid::random(), "ふだん", true}, {core::Uuid::random(), "仕事", false}});
    held->sheet = std::make_unique<app::RuleAddSheet>(held->model, nullptr);
    app::RuleAddSheet& sheet = *held->sheet;
    Group group{held,
                &sheet,
                {},
                sheet.findChild<QPushButton*>("ruleAdd:app"),
                sheet.findChild<QPushButton*>("ruleAdd:profile"),
                [held] {
                    return static_cast<std::size_t>(std::find(std::begin(core::allConditions),
                                                              std::end(core::allConditions),
                                                              held->sheet->condition()) -
                                                    std::begin(core::allConditions));
                }};
    for (const char* name : {"ruleAdd:condition:running", "ruleAdd:condition:frontmost"}) {
        group.choices.push_back(sheet.findChild<QPushButton*>(name));
    }
    return group;
}

struct Case {
    const char* name;
    Group (*make)();
};
const Case cases[] = {
    {"the new icons' place", newItemPlacement},
    {"the rule's condition", ruleConditions},
};

void show(Group& group) {
    group.window->show();
    group.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group.window, 30000));
}

// The widget that has the keyboard after `key` on the one that has it.
QWidget* afterKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    return QApplication::focusWidget();
}

QImage picture(QWidget& window) {
    QApplication::processEvents();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A group is one stop of Tab, whichever way it is reached: the chosen
// choice; the arrows move within it, each step choosing where it lands, and
// stop at its ends.
TEST(RadioChoicesTest, AGroupIsOneStopOfTabAndTheArrowsChooseWithinIt) {
    pellacor::testing::offscreenApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Group group = c.make();
        show(group);
        const std::size_t first = group.chosen();
        group.before->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(afterKey(Qt::Key_Tab), group.choices[first]) << "Tab comes to the chosen choice";
        EXPECT_EQ(afterKey(Qt::Key_Tab), group.after) << "the next Tab leaves the group";
        EXPECT_EQ(afterKey(Qt::Key_Backtab, Qt::ShiftModifier), group.choices[first])
            << "Shift-Tab comes back";

        const std::size_t last = group.choices.size() - 1;
        for (std::size_t i = first; i < last; ++i) {
            EXPECT_EQ(afterKey(Qt::Key_Down), group.choices[i + 1]);
            EXPECT_EQ(group.chosen(), i + 1) << "the arrow chooses";
        }
        EXPECT_EQ(afterKey(Qt::Key_Down), group.choices[last]) << "the end stops it";
        EXPECT_EQ(afterKey(Qt::Key_Up), group.choices[last - 1]);
        EXPECT_EQ(group.chosen(), last - 1);
        EXPECT_EQ(afterKey(Qt::Key_Tab), group.after);
        EXPECT_EQ(afterKey(Qt::Key_Backtab, Qt::ShiftModifier), group.choices[last - 1])
            << "the stop moved with the choice";
        group.window->close();
    }
}

// The ring of a choice the keyboard is on stands whole, on all four sides,
// also for the first and last choice of a group flush with its edges, and
// keeps clear of the choice's mark and title: no pixel of them changes.
TEST(RadioChoicesTest, TheRingShowsWholeAndClearOfTheMarkAndTitle) {
    pellacor::testing::offscreenApplication();
    for (const bool dark : {false, true}) {
        const ScopedAppearance appearance(dark);
        for (const auto& c : cases) {
            Group group = c.make();
            show(group);
            for (const std::size_t at : {std::size_t{0}, group.choices.size() - 1}) {
                SCOPED_TRACE(std::string(c.name) + ", choice " + std::to_string(at) + (dark ? ", dark" : ""));
                QWidget* choice = group.choices[at];
                // Chosen with the keyboard, then left and reached again with Tab.
                group.before->setFocus(Qt::OtherFocusReason);
                afterKey(Qt::Key_Tab);
                for (std::size_t step = 0; step < group.choices.size() && group.chosen() != at; ++step) {
                    afterKey(group.chosen() < at ? Qt::Key_Down : Qt::Key_Up);
                }
                ASSERT_EQ(group.chosen(), at) << "the arrows choose";
                group.before->setFocus(Qt::OtherFocusReason);
                const QImage plain = picture(*group.window);
                ASSERT_EQ(afterKey(Qt::Key_Tab), choice);
                const QImage ringed = picture(*group.window);
                const qreal ratio = ringed.devicePixelRatio();
                const QRect shown = QRect(choice->mapTo(group.window, QPoint(0, 0)), choice->size());
                const QRect inPixels(shown.topLeft() * ratio, shown.size() * ratio);
                // The ink of the mark and the title, unfocused.
                const QRgb ground = plain.pixel(inPixels.topLeft());
                QRect ink;
                for (int y = inPixels.top(); y <= inPixels.bottom(); ++y) {
                    for (int x = inPixels.left(); x <= inPixels.right(); ++x) {
                        if (plain.pixel(x, y) != ground) {
                            ink |= QRect(x, y, 1, 1);
                        }
                    }
                }
                ASSERT_FALSE(ink.isEmpty());
                int touching = 0;
                for (int y = 0; y < ringed.height(); ++y) {
                    for (int x = 0; x < ringed.width(); ++x) {
                        if (ringed.pixel(x, y) != plain.pixel(x, y) &&
                            ink.adjusted(-2, -2, 2, 2).contains(x, y)) {
                            ++touching;
                        }
                    }
                }
                EXPECT_EQ(touching, 0) << "the ring keeps two pixels clear of the mark and the title";
                // Looked for around the choice only: the field the keyboard left changes too.
                const QRect near = inPixels.adjusted(-8, -8, 8, 8) & ringed.rect();
                const int middleRow = ink.center().y();
                const int middleColumn = ink.center().x();
                const auto changed = [&](int x, int y) { return ringed.pixel(x, y) != plain.pixel(x, y); };
                bool left = false;
                bool right = false;
                bool top = false;
                bool bottom = false;
                for (int x = near.left(); x < ink.left(); ++x) {
                    left = left || changed(x, middleRow);
                }
                for (int x = ink.right() + 1; x <= near.right(); ++x) {
                    right = right || changed(x, middleRow);
                }
                for (int y = near.top(); y < ink.top(); ++y) {
                    top = top || changed(middleColumn, y);
                }
                for (int y = ink.bottom() + 1; y <= near.bottom(); ++y) {
                    bottom = bottom || changed(middleColumn, y);
                }
                EXPECT_TRUE(left && right && top && bottom)
                    << "left " << left << ", right " << right << ", top " << top << ", bottom " << bottom;
            }
            group.window->close();
        }
    }
}

} // namespace PELLACOR_TEST_FILE
