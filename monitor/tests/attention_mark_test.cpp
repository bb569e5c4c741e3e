// The attention mark over the tray icon, at the sizes hosts ask for.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "attention_mark.h"
#include "images.h"

namespace {

// A pixel counts as reddish only if it is nearly opaque, strongly red, and low in green and blue.
bool reddish(QRgb pixel) {
    return qAlpha(pixel) > 200 && qRed(pixel) > 150 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// QRect's bottom() and right() are inclusive, so the loops cover every pixel of the area.
int reddishPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += reddish(image.pixel(x, y));
    return count;
}

// At side 16, half is 8: the bottom-right 8×8 quadrant needs more than 16 reddish pixels, and the
// top strip of 16×4 must have none.
TEST(AttentionMark, SitsBottomRightAtEverySizeAndLeavesTheRestOfTheIcon) {
    const QIcon base = vx::namedImage("vx.tiff", true, Qt::white);
    ASSERT_FALSE(base.isNull());
    const QIcon marked = vx::withAttentionMark(base);
    EXPECT_FALSE(marked.availableSizes().isEmpty());
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const QImage image =
            marked.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        const int half = side / 2;
        EXPECT_GT(reddishPixels(image, QRect(half, half, side - half, side - half)),
                  side * side / 16);
        EXPECT_EQ(reddishPixels(image, QRect(0, 0, side, half / 2)), 0);
        // The top left of the glyph is as it was.
        const QImage plain =
            base.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // The base may render at a different size than asked for. In that case the comparison of
        // the top-left corner is skipped.
        if (plain.size() == image.size()) {
            EXPECT_EQ(plain.copy(0, 0, half / 2, half / 2), image.copy(0, 0, half / 2, half / 2));
        }
    }
    // At twice the density the pixmap has twice the pixels.
    const QPixmap doubled = marked.pixmap(QSize(22, 22), 2.0);
    EXPECT_EQ(doubled.size(), QSize(44, 44));
    // A null base icon stays null instead of becoming a mark alone.
    EXPECT_TRUE(vx::withAttentionMark(QIcon()).isNull());
}

}  // namespace
