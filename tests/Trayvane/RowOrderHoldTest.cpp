#include "Trayvane/Settings/RowOrderHold.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace PELLACOR_TEST_FILE {

using pellacor::app::RowOrderHold;

namespace {

struct Reason {
    const char* name;
    std::function<void(RowOrderHold&)> start;
    std::function<void(RowOrderHold&)> end;
};

const Reason reasons[] = {
    {"the pointer over the list", [](RowOrderHold& hold) { hold.setPointerOver(true); },
     [](RowOrderHold& hold) { hold.setPointerOver(false); }},
    {"a row's menu open", [](RowOrderHold& hold) { hold.menuOpened(); },
     [](RowOrderHold& hold) { hold.menuClosed(); }},
    {"a drag under way", [](RowOrderHold& hold) { hold.dragStarted(); },
     [](RowOrderHold& hold) { hold.dragEnded(); }},
};

} // namespace

// Each reason holds new rows back, however many arrive, and they show once,
// when it ends; with nothing new, its end shows nothing.
TEST(RowOrderHoldTest, EachReasonHoldsNewRowsUntilItEndsThenShowsThemOnce) {
    for (const Reason& reason : reasons) {
        SCOPED_TRACE(reason.name);
        int shown = 0;
        RowOrderHold hold([&] { ++shown; });
        hold.rowsChanged();
        EXPECT_EQ(shown, 1) << "not held: at once";

        reason.start(hold);
        EXPECT_TRUE(hold.isHeld());
        hold.rowsChanged();
        hold.rowsChanged();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(hold.isWaiting());
        reason.end(hold);
        EXPECT_EQ(shown, 2);
        EXPECT_FALSE(hold.isWaiting());

        reason.start(hold);
        reason.end(hold);
        EXPECT_EQ(shown, 2) << "nothing waited";
    }
}

// Reasons overlap: the rows wait for the last to end. Two menus open (a
// row's own and its context menu) wait for both to close, and a closing
// without an opening ends nothing.
TEST(RowOrderHoldTest, TheRowsWaitForTheLastReasonToEnd) {
    for (const Reason& first : reasons) {
        for (const Reason& second : reasons) {
            if (&first == &second) {
                continue;
            }
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            int shown = 0;
            RowOrderHold hold([&] { ++shown; });
            first.start(hold);
            second.start(hold);
            hold.rowsChanged();
            first.end(hold);
            EXPECT_EQ(shown, 0);
            second.end(hold);
            EXPECT_EQ(shown, 1);
        }
    }
    int shown = 0;
    RowOrderHold hold([&] { ++shown; });
    hold.menuClosed();
    hold.dragEnded();
    hold.menuOpened();
    hold.menuOpened();
    hold.rowsChanged();
    hold.menuClosed();
    EXPECT_EQ(shown, 0) << "one menu is still open";
    hold.menuClosed();
    EXPECT_EQ(shown, 1);
}

// The person's own edit shows its rows at once, held or not, and takes
// along whatever waited; after it the hold is as it was.
TEST(RowOrderHoldTest, ThePersonsOwnEditShowsAtOnceAndAStoppedHoldShowsNothing) {
    int shown = 0;
    RowOrderHold hold([&] { ++shown; });
    hold.setPointerOver(true);
    hold.rowsChanged();
    EXPECT_TRUE(hold.isWaiting());
    {
        const RowOrderHold::Edit edit(&hold);
        hold.rowsChanged();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(hold.isWaiting());
    hold.rowsChanged();
    EXPECT_EQ(shown, 1) << "held again once the edit is over";
    { const RowOrderHold::Edit none(nullptr); }

    hold.stop();
    hold.setPointerOver(false);
    hold.rowsChanged();
    EXPECT_EQ(shown, 1);
}

} // namespace PELLACOR_TEST_FILE
