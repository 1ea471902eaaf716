#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/OffscreenApplication.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Trayvane/Support/NoticeModel.h"
#include "Trayvane/Support/NoticeView.h"
#include "Trayvane/Support/NoticeWindowController.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/WindowEdge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::NoticeButton;
using app::NoticeModel;
using app::NoticeView;
using app::NoticeWindowController;
using Property = NoticeModel::Property;

namespace {

void key(QWidget* to, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
}

std::vector<QString> buttonNames(const QWidget* window) {
    std::vector<QString> names;
    for (const auto* button : window->findChildren<app::AppButton*>()) {
        if (button->isVisible()) {
            names.push_back(button->objectName());
        }
    }
    return names;
}

} // namespace

TEST(NoticeModelTest, TextsNotifyOnChangeListsOnEveryAssignment) {
    NoticeModel model;
    std::vector<Property> told;
    const auto subscription = model.observe([&](const Property& property) { told.push_back(property); });
    model.setTitle("");
    model.setMessage("");
    model.setNote(std::nullopt);
    EXPECT_TRUE(told.empty()) << "equal texts are stored silently";
    model.setDetails({});
    model.setButtons({});
    model.setTitle("a");
    model.setTitle("a");
    model.setNote("n");
    model.setNote("n");
    model.setNote("n", NoticeModel::NoteTone::problem);
    model.setNote(std::nullopt);
    model.setMessage("m");
    EXPECT_EQ(told,
              (std::vector<Property>{Property::details, Property::buttons, Property::title, Property::note,
                                     Property::note, Property::note, Property::message}))
        << "the same text as a problem is a change";
    EXPECT_EQ(model.noteTone(), NoticeModel::NoteTone::done) << "a cleared note tells of nothing wrong";
    const NoticeButton first{.title = "x"};
    const NoticeButton second{.title = "x"};
    EXPECT_NE(first.id, second.id) << "every button has an identity of its own";
}

TEST(NoticeWindowTest, ShowsTheModelAndFollowsItsChanges) {
    pellacor::testing::offscreenApplication();
    NoticeWindowController controller("feedback", {});
    EXPECT_EQ(controller.window(), nullptr) << "made on the first show";
    auto& model = controller.model();
    model.setTitle("題");
    std::string longMessage;
    for (int word = 0; word < 60; ++word) {
        longMessage += "wrapped ";
    }
    model.setMessage(longMessage + "never cut");
    model.setDetails({{"宛先", "feedback@pellacor.app"}, {"入れないもの", "名前"}});
    model.setButtons({NoticeButton{.title = "閉じる", .isCancel = true, .identifier = "x:close"},
                      NoticeButton{.title = "開く", .prominent = true, .identifier = "x:open"}});
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "feedback");
    EXPECT_EQ(window->windowTitle(), "Pellacor");
    EXPECT_EQ(window->width(), NoticeView::width);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    const auto* title = window->findChild<QLabel*>("notice:title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "題");
    EXPECT_EQ(title->font().pointSizeF(), 17);
    const auto* message = window->findChild<QLabel*>("notice:message");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->wordWrap());
    EXPECT_GT(message->height(), message->fontMetrics().height() * 2)
        << "the long message takes several lines";
    const auto texts = window->findChildren<QLabel*>("notice:detailText");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(), "feedback@pellacor.app");
    EXPECT_TRUE(texts[0]->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(window->findChild<QLabel*>("notice:note"), nullptr);
    EXPECT_EQ(buttonNames(window), (std::vector<QString>{"x:close", "x:open"}));
    const auto* close = window->findChild<app::AppButton*>("x:close");
    const auto* open = window->findChild<app::AppButton*>("x:open");
    EXPECT_LT(close->geometry().right(), open->geometry().left()) << "in list order";
    EXPECT_GE(open->mapTo(window, QPoint(open->width(), 0)).x(), NoticeView::width - NoticeView::inset - 1)
        << "at the right end of the row";

    const int before = window->height();
    model.setNote("コピーしました");
    const auto* note = window->findChild<QLabel*>("notice:note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "コピーしました");
    EXPECT_GT(window->height(), before) << "the window grows with its content";
    const auto noteColour = [&] {
        return window->findChild<QLabel*>("notice:note")->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(noteColour(), app::AppColor::successText.resolved(app::Appearance::light));
    model.setNote("開けませんでした", NoticeModel::NoteTone::problem);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(noteColour(), app::AppColor::warningText.resolved(app::Appearance::light))
        << "a failure never reads as done";
    model.setButtons({NoticeButton{.title = "OK", .prominent = true, .identifier = "update:ok"}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(buttonNames(window), (std::vector<QString>{"update:ok"}));
    controller.close();
    EXPECT_FALSE(window->isVisible());
}

TEST(NoticeWindowTest, ReturnPressesTheProminentButtonEscapeTheCancelOne) {
    pellacor::testing::offscreenApplication();
    struct Case {
        const char* what;
        bool cancelButton;
        bool prominentButton;
        int key;
        std::vector<std::string> pressed;
        bool staysOpen;
    };
    const std::vector<Case> cases{
        {"Return with a prominent button", true, true, Qt::Key_Return, {"prominent"}, true},
        {"Enter alike", true, true, Qt::Key_Enter, {"prominent"}, true},
        {"Escape with a cancel button", true, true, Qt::Key_Escape, {"cancel"}, true},
        {"Escape without one closes", false, true, Qt::Key_Escape, {}, false},
        {"Return without a prominent button", true, false, Qt::Key_Return, {}, true},
    };
    for (const auto& c : cases) {
        NoticeWindowController controller("n", {});
        std::vector<std::string> pressed;
        std::vector<NoticeButton> buttons;
        if (c.cancelButton) {
            buttons.push_back({.title = "c", .isCancel = true, .identifier = "c", .action = [&] {
                                   pressed.emplace_back("cancel");
                               }});
        }
        if (c.prominentButton) {
            // A prominent button marked cancel too still answers Return only.
            buttons.push_back(
                {.title = "p", .prominent = true, .isCancel = true, .identifier = "p", .action = [&] {
                     pressed.emplace_back("prominent");
                 }});
        }
        controller.model().setButtons(std::move(buttons));
        controller.show();
        key(controller.view(), c.key);
        EXPECT_EQ(pressed, c.pressed) << c.what;
        EXPECT_EQ(controller.isVisible(), c.staysOpen) << c.what;
    }
}

TEST(NoticeWindowTest, CentredOnThePointersScreen60PointsBelowTheTop) {
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    platform->desktop()->setScreens(
        {platform::SimulatedScreen{}, platform::SimulatedScreen{core::Rect(1512, 0, 1000, 800)}});
    platform->input()->moveMouse({2000, 400});
    NoticeWindowController controller(
        "n", {platform->screens(), platform->input(), {}, platform->programWindows()});
    controller.model().setTitle("t");
    controller.show();
    QWidget* window = controller.window();
    const QSize size = window->size();
    // The second screen's top lies 182 points below the first one's; its bar is 24 high.
    EXPECT_EQ(window->pos(), QPoint(1512 + 500 - size.width() / 2, 182 + 24 + 60));

    platform->input()->moveMouse({700, 400});
    controller.show();
    EXPECT_EQ(window->pos().x(), 1512 + 500 - size.width() / 2) << "a notice on screen is not moved";
    controller.close();
    controller.show();
    EXPECT_EQ(window->pos(), QPoint(756 - size.width() / 2, 24 + 60)) << "placed anew under the pointer";
    controller.close();
}

// Notices come up at the same place; with no window manager to stack them,
// the second would hide the first (all of it, or all but the foot of a
// taller one): it steps aside, down and to the right, leaving the first one's
// title and left edge in sight, and the first stays. Shown alone it comes up
// at its place again; a third steps further.
TEST(NoticeWindowTest, ANewNoticeNeverCoversAnotherWhole) {
    pellacor::testing::offscreenApplication();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    platform->input()->moveMouse({700, 400});
    const NoticeWindowController::Services services{
        platform->screens(), platform->input(), {}, platform->programWindows()};
    NoticeWindowController feedback("feedback", services);
    NoticeWindowController update("update", services);
    NoticeWindowController third("third", services);
    for (auto* notice : {&feedback, &update, &third}) {
        notice->model().setTitle("t");
        notice->model().setMessage("m");
    }
    // The first one taller than the next.
    feedback.model().setMessage("m\n\nm\n\nm\n\nm");
    feedback.show();
    const QRect first = feedback.window()->frameGeometry();
    update.show();
    const QRect second = update.window()->frameGeometry();
    EXPECT_EQ(feedback.window()->frameGeometry(), first) << "the notice on screen stays";
    EXPECT_GT(first.height(), second.height());
    EXPECT_FALSE(second.contains(first.topLeft())) << "the first one's title stays in sight";
    EXPECT_GT(second.top(), first.top());
    EXPECT_GT(second.left(), first.left());
    third.show();
    EXPECT_FALSE(third.window()->frameGeometry().contains(first.topLeft()));
    EXPECT_FALSE(third.window()->frameGeometry().contains(second.topLeft()));

    update.close();
    third.close();
    feedback.close();
    update.show();
    EXPECT_EQ(update.window()->frameGeometry().topLeft(), first.topLeft()) << "alone, at its own place";
    update.close();
}

// A notice shown while another stands where it comes up reads as a window
// of its own, in either appearance, without a window manager: it leaves the
// other's title in sight, and its own edge marks where it ends over the
// other, which is of its colour.
TEST(NoticeWindowTest, ANoticeOverAnotherLeavesItsTitleInSightAndShowsWhereItEnds) {
    pellacor::testing::offscreenApplication();
    const QPalette saved = QApplication::palette();
    const auto platform = std::make_shared<platform::SimulatedPlatform>();
    platform->input()->moveMouse({700, 400});
    const NoticeWindowController::Services services{
        platform->screens(), platform->input(), {}, platform->programWindows()};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        demo::DesktopAppearance::apply(dark);
        NoticeWindowController feedback("feedback", services);
        NoticeWindowController update("update", services);
        feedback.model().setTitle("ご意見・不具合を送る");
        feedback.model().setMessage("メールの下書きを開きます。");
        update.model().setTitle("最新版をお使いです");
        update.model().setMessage("何もする必要はありません。");
        feedback.show();
        update.show();
        QWidget* first = feedback.window();
        QWidget* second = update.window();
        const auto* title = first->findChild<QWidget*>("notice:title");
        ASSERT_NE(title, nullptr);
        const QRect titleOnScreen(first->geometry().topLeft() + title->mapTo(first, QPoint(0, 0)),
                                  title->size());
        EXPECT_FALSE(second->frameGeometry().intersects(titleOnScreen)) << "the first one's title is hidden";

        const QImage picture = second->grab().toImage();
        const QColor ground = second->palette().color(QPalette::Window);
        const QColor line =
            app::WindowEdge::line.resolved(dark ? app::Appearance::dark : app::Appearance::light);
        const int middle = picture.height() / 2;
        for (const QPoint border : {QPoint(0, middle), QPoint(picture.width() - 1, middle), QPoint(20, 0),
                                    QPoint(20, picture.height() - 1)}) {
            EXPECT_EQ(picture.pixelColor(border), line) << border.x() << "," << border.y();
        }
        EXPECT_NE(picture.pixelColor(2, middle), ground) << "no shade inside the line";
        update.close();
        feedback.close();
    }
    QApplication::setPalette(saved);
}

} // namespace PELLACOR_TEST_FILE
