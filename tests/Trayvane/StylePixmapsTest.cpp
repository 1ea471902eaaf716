#include "Trayvane/App/StylePixmaps.h"

#include "DemoDesktop/OffscreenApplication.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace PELLACOR_TEST_FILE {

using pellacor::app::StylePixmaps;

class StylePixmapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pellacor::testing::offscreenApplication();
        limit_ = QPixmapCache::cacheLimit();
        QPixmapCache::clear();
    }
    void TearDown() override {
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(limit_);
    }

    static QPixmap filled(int side) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::red);
        return pixmap;
    }

    // A push button as the style draws it, with its pixmaps cached or not.
    static QImage button() {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QPushButton drawn(QStringLiteral("OK"));
        drawn.setStyle(fusion.get());
        drawn.resize(120, 32);
        return drawn.grab().toImage();
    }

    int limit_ = 0;
};

// Every appearance switch and every row made again draws under a new palette,
// so the style's keys never repeat: none of them may stay.
TEST_F(StylePixmapsTest, TheCacheKeepsNothingWhateverTheNumberOfKeys) {
    StylePixmaps::keepNone();
    QPixmap found;
    for (int index = 0; index < 100; ++index) {
        QPixmapCache::insert(QStringLiteral("style-%1").arg(index), filled(16));
    }
    for (int index = 0; index < 100; ++index) {
        EXPECT_FALSE(QPixmapCache::find(QStringLiteral("style-%1").arg(index), &found)) << index;
    }
}

// The style draws without its cache what it drew with it.
TEST_F(StylePixmapsTest, AButtonIsDrawnAsWithTheCache) {
    const QImage cached = button();
    StylePixmaps::keepNone();
    const QImage drawn = button();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn, cached);
}

} // namespace PELLACOR_TEST_FILE
