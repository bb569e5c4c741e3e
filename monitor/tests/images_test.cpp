// The artwork as the program loads it: every image the monitor names exists
// at 1x and 2x in its size, tray icons and the application's icon at every
// size hosts ask for, tray icons take the panel's colour, and go by their
// symbolic drawings where a panel colours those.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdlib>
#include <set>

#include "attention_mark.h"
#include "images.h"

namespace {

QImage resource(const QString& name) {
    QImageReader reader(":/images/" + name);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

struct NamedImage {
    const char* name;
    const char* doubled;
    int width;
    int height;
};

constexpr NamedImage kImages[] = {
    {"vx.tiff", "vx@2x.tiff", 22, 22},
    {"running.tiff", "running@2x.tiff", 22, 22},
    {"complete.tiff", "complete@2x.tiff", 16, 16},
    {"caution_small.tiff", "caution_small@2x.tiff", 16, 16},
    {"full_disk_access_1", "full_disk_access_1@2x", 440, 280},  // the assistant's first
    {"full_disk_access_2", "full_disk_access_2@2x", 440, 280},
    {"full_disk_access_4", "full_disk_access_4@2x", 440, 280},
    {"full_disk_access_6", "full_disk_access_6@2x", 440, 280},
    {"full_disk_access_8", "full_disk_access_8@2x", 440, 280},
    {"full_disk_access_9", "full_disk_access_9@2x", 440, 280},
};

TEST(Images, EveryNamedImageAtOneAndTwoTimes) {
    for (const auto& image : kImages) {
        SCOPED_TRACE(image.name);
        EXPECT_EQ(resource(image.name).size(), QSize(image.width, image.height));
        EXPECT_EQ(resource(image.doubled).size(), QSize(2 * image.width, 2 * image.height));
        const QIcon icon = vx::namedImage(image.name);
        ASSERT_FALSE(icon.isNull());
        // Both renderings reach the icon: a sharp one for double-density screens.
        const QPixmap sharp = icon.pixmap(QSize(image.width, image.height), 2.0);
        EXPECT_EQ(sharp.size(), QSize(2 * image.width, 2 * image.height));
    }
    EXPECT_TRUE(vx::namedImage("no_such_image.tiff").isNull());
}

// The colours of the pixels that show (faint edges left out), alpha left out.
std::set<QRgb> coloursOf(const QImage& image) {
    std::set<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) >= 32) colours.insert(argb.pixel(x, y) & 0xffffffu);
    return colours;
}

// Pixels of the image drawn on a panel of that colour that stand out from it.
int standingOut(const QImage& image, const QColor& panel) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const int drawn = (qGray(p) * qAlpha(p) + panel.lightness() * (255 - qAlpha(p))) / 255;
            if (std::abs(drawn - panel.lightness()) > 80) ++count;
        }
    return count;
}

TEST(Images, TrayIconsTakeThePanelsColourAndReadOnPanelsOfEitherLightness) {
    for (const char* name : {"vx.tiff", "running.tiff"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(coloursOf(resource(name)).size(), 1u);
        for (const QColor colour : {QColor(Qt::white), QColor("#303030")}) {
            const QIcon icon = vx::namedImage(name, true, colour);
            EXPECT_TRUE(icon.isMask());
            for (const qreal ratio : {1.0, 2.0}) {
                const QImage image = icon.pixmap(QSize(22, 22), ratio)
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32);
                // The glyph itself in the panel's colour.
                int glyph = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (qAlpha(image.pixel(x, y)) == 255 &&
                            (image.pixel(x, y) & 0xffffffu) == (colour.rgb() & 0xffffffu))
                            ++glyph;
                EXPECT_GT(glyph, 10);
                // Visible on a dark panel, a light one, and one of its own colour.
                for (const QColor panel : {QColor(Qt::black), QColor(Qt::white), colour})
                    EXPECT_GT(standingOut(image, panel), 10) << panel.name().toStdString();
            }
        }
    }
}

// Hosts ask for the size they draw: a missing one is scaled, soft or blurred.
TEST(Images, TrayIconsAndTheApplicationsIconComeAtEverySizeHostsAskFor) {
    const QIcon application = vx::applicationIcon();
    const QIcon idle = vx::namedImage("vx.tiff", true, Qt::white);
    const QIcon running = vx::namedImage("running.tiff", true, Qt::white);
    for (const QIcon& icon : {application, idle, running}) {
        const QList<QSize> sizes = icon.availableSizes();
        for (const int size : vx::kIconSizes) {
            SCOPED_TRACE(size);
            EXPECT_TRUE(sizes.contains(QSize(size, size)));
            const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
            EXPECT_EQ(image.size(), QSize(size, size));
        }
    }
    // A panel that gives the icon a huge place gets it no larger than the
    // largest size: a painter scales it on the way.
    // One as long and thin as it may be gets a square that fits it.
    struct Asked {
        QSize size;
        QSize drawn;
    };
    for (const QIcon& icon : {application, idle, vx::withAttentionMark(idle)}) {
        for (const Asked& asked : {Asked{{30000, 30000}, {256, 256}}, Asked{{16, 4096}, {16, 16}},
                                   Asked{{300, 1}, {1, 1}}}) {
            SCOPED_TRACE(asked.size.width());
            EXPECT_EQ(icon.actualSize(asked.size), asked.drawn);
            EXPECT_EQ(icon.pixmap(asked.size, 1.0).size(), asked.drawn);
        }
    }
    // Each size drawn for itself, in the panel's colour: a 16 px icon is not
    // the 22 px one scaled down.
    const QImage small = idle.pixmap(QSize(16, 16), 1.0).toImage();
    EXPECT_EQ(coloursOf(resource("vx.tiff")).size(), 1u);
    EXPECT_NE(small, idle.pixmap(QSize(22, 22), 1.0).toImage().scaled(16, 16));
    EXPECT_TRUE(coloursOf(small).count(QColor(Qt::white).rgb() & 0xffffffu));
}

// A glyph of lines looks hollow beside a panel's filled icons: most of each
// tray icon is solid.
TEST(Images, TrayGlyphsAreSolid) {
    for (const char* name : {"vx.tiff", "running.tiff"}) {
        SCOPED_TRACE(name);
        const QImage image = resource(name).convertToFormat(QImage::Format_ARGB32);
        int solid = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 192) ++solid;
        EXPECT_GE(solid * 4, image.width() * image.height()) << solid << " solid pixels";
    }
}

TEST(Images, ResultImagesKeepTheirColoursOnTheDisabledStatusLine) {
    for (const char* name : {"complete.tiff", "caution_small.tiff"}) {
        SCOPED_TRACE(name);
        const QIcon result = vx::namedImage(name);
        EXPECT_GT(coloursOf(resource(name)).size(), 1u);
        EXPECT_EQ(result.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage(),
                  result.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage());
    }
}

}  // namespace

TEST(Images, TrayIconsGoBySymbolicDrawingsWrittenWholeIntoAFolderOfTheirOwn) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    const QString idle = vx::symbolicImageFile("vx.tiff");
    EXPECT_EQ(idle, runtime.path() + "/com.corvanta.VXMonitor/vx-symbolic.svg");
    QFile written(idle);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile drawing(":/symbolic/vx-symbolic.svg");
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    const QByteArray svg = drawing.readAll();
    EXPECT_EQ(written.readAll(), svg);
    // Panels that colour a symbolic icon replace its fills and keep its strokes.
    EXPECT_TRUE(svg.contains("ColorScheme-Text"));
    EXPECT_FALSE(svg.mid(svg.indexOf("-->")).contains("stroke"));
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(
        (QFileInfo(runtime.path() + "/com.corvanta.VXMonitor").permissions() & others).toInt(), 0);
    EXPECT_TRUE(vx::symbolicImageFile("running.tiff").endsWith("/running-symbolic.svg"));
    // Result images have none; a folder of that name that is a link is not taken.
    EXPECT_EQ(vx::symbolicImageFile("complete.tiff"), QString());
    QDir(runtime.path() + "/com.corvanta.VXMonitor").removeRecursively();
    QTemporaryDir elsewhere;
    QFile::link(elsewhere.path(), runtime.path() + "/com.corvanta.VXMonitor");
    EXPECT_EQ(vx::symbolicImageFile("vx.tiff"), QString());
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/vx-symbolic.svg"));

    // The icon goes by that name and keeps its pixels for panels that draw those.
    const QIcon pixels = vx::namedImage("vx.tiff", true, Qt::white);
    const QIcon named = vx::withIconName(pixels, idle);
    EXPECT_EQ(named.name(), idle);
    EXPECT_EQ(named.pixmap(22).toImage(), pixels.pixmap(22).toImage());
    EXPECT_EQ(named.availableSizes(), pixels.availableSizes());
    EXPECT_EQ(vx::withIconName(pixels, QString()).name(), QString());
    // By the name alone: a tray icon then exports no pixels.
    const QIcon nameOnly = vx::withIconName(pixels, idle, false);
    EXPECT_EQ(nameOnly.name(), idle);
    EXPECT_TRUE(nameOnly.isNull());

    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}
