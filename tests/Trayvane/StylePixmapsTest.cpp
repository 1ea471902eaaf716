#include "Trayvane/App/StylePixmaps.h"

#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/OffscreenApplication.h"

#include <QApplication>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <gtest/gtest.h>

namespace PELLACOR_TEST_FILE {

using pellacor::app::StylePixmaps;
using pellacor::demo::DesktopAppearance;

class StylePixmapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application_ = &pellacor::testing::offscreenApplication();
        limit_ = QPixmapCache::cacheLimit();
        palette_ = QApplication::palette();
        QPixmapCache::clear();
    }
    void TearDown() override {
        QApplication::setPalette(palette_);
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(limit_);
    }

    static QPixmap filled(int side) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::red);
        return pixmap;
    }

    QApplication* application_ = nullptr;
    int limit_ = 0;
    QPalette palette_;
};

// Keys that are never asked for again (each appearance switch and each row
// made again draws under a new palette) must not pile up to Qt's 10 MB.
TEST_F(StylePixmapsTest, TheCacheKeepsNoMoreThanItsLimitWhateverTheNumberOfKeys) {
    const StylePixmaps pixmaps(*application_);
    constexpr int side = 64; // 16 KiB a pixmap
    const int count = 3 * StylePixmaps::limitKiB / 16;
    for (int index = 0; index < count; ++index) {
        QPixmapCache::insert(QStringLiteral("style-%1").arg(index), filled(side));
    }
    int kept = 0;
    QPixmap found;
    for (int index = 0; index < count; ++index) {
        kept += QPixmapCache::find(QStringLiteral("style-%1").arg(index), &found) ? 1 : 0;
    }
    EXPECT_LE(kept * 16, StylePixmaps::limitKiB);
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral("style-%1").arg(count - 1), &found))
        << "the newest pixmap was not kept";
}

// What was drawn in one appearance is no use in the other: a switch empties
// the cache; a view's own palette changing (which the appearance followers
// do all the time) keeps it.
TEST_F(StylePixmapsTest, OnlyAChangeOfTheApplicationsPaletteEmptiesTheCache) {
    const StylePixmaps pixmaps(*application_);
    QPixmap found;
    QPixmapCache::insert(QStringLiteral("drawn"), filled(8));
    QPushButton button(QStringLiteral("OK"));
    QPalette own = button.palette();
    own.setColor(QPalette::Button, Qt::blue);
    button.setPalette(own);
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral("drawn"), &found))
        << "a view's own palette emptied the cache";

    QApplication::setPalette(DesktopAppearance::palette(true));
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("drawn"), &found))
        << "the dark appearance kept the light one's";
    QPixmapCache::insert(QStringLiteral("drawn"), filled(8));
    QApplication::setPalette(DesktopAppearance::palette(false));
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("drawn"), &found))
        << "the light appearance kept the dark one's";
}

} // namespace PELLACOR_TEST_FILE
