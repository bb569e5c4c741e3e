#include "images.h"

#include "application_id.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace vx {
namespace {

QPixmap loadResource(const QString& path) {
    if (!QFile::exists(path)) return {};
    // The names keep their historical suffix; every one is a PNG rendered
    // when the program is built. Read as such, by Qt's own PNG reader: left
    // to detect the format, the reader would load every image format plugin
    // Qt has, with its libraries, to ask each one.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// "name.tiff" -> "name@2x.tiff", "name" -> "name@2x".
QString doubledPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.indexOf('.', slash + 1);
    if (dot < 0) return path + "@2x";
    return path.left(dot) + "@2x" + path.mid(dot);
}

// Qt's raster painter shares a fill or a blend taller than about 96 rows
// among the threads of a pool, which then idle on for half a minute, each
// holding a stack and a heap arena. An icon is painted in bands low enough to
// stay on this thread: at a few hundred pixels at most, threads save nothing.
constexpr int kBand = 64;

void paint(QPixmap& pixmap, const QColor& colour) {
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    for (int y = 0; y < pixmap.height(); y += kBand)
        painter.fillRect(QRect(0, y, pixmap.width(), kBand).intersected(pixmap.rect()), colour);
}

// `source` drawn at (x, y), band by band.
void drawInBands(QPainter& painter, int x, int y, const QPixmap& source) {
    for (int top = 0; top < source.height(); top += kBand) {
        const int rows = std::min(kBand, source.height() - top);
        painter.drawPixmap(QRect(x, y + top, source.width(), rows), source,
                           QRect(0, top, source.width(), rows));
    }
}

// Light around a dark glyph, dark around a light one.
QColor outlineColour(const QColor& colour) {
    return colour.lightnessF() < 0.5 ? QColor(255, 255, 255, 192) : QColor(0, 0, 0, 192);
}

// The glyph in `colour` with an outline `width` pixels wide in the opposite
// lightness beneath it: it reads on a panel of either kind, whatever colour
// the palette claims the panel has.
void paintOutlined(QPixmap& pixmap, const QColor& colour, int width) {
    QPixmap outline = pixmap;
    paint(outline, outlineColour(colour));
    paint(pixmap, colour);
    QPixmap result(pixmap.size());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    for (int dy = -width; dy <= width; ++dy)
        for (int dx = -width; dx <= width; ++dx)
            if (dx != 0 || dy != 0) drawInBands(painter, dx, dy, outline);
    drawInBands(painter, 0, 0, pixmap);
    painter.end();
    pixmap = result;
}

// An icon under another name: everything else is the wrapped icon's.
class NamedIconEngine : public QIconEngine {
  public:
    NamedIconEngine(QIcon icon, QString name, bool withPixels)
        : icon_(std::move(icon)), name_(std::move(name)), withPixels_(withPixels) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon_.pixmap(size / std::max<qreal>(scale, 1.0), scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    bool isNull() override { return !withPixels_ || icon_.isNull(); }
    QIconEngine* clone() const override { return new NamedIconEngine(icon_, name_, withPixels_); }
    QString key() const override { return QStringLiteral("vx-named"); }

  private:
    QIcon icon_;
    QString name_;
    bool withPixels_;
};

}  // namespace

QString symbolicImageFile(const std::string& name) {
    const QString drawing = imageDrawing(name).chopped(4) + "-symbolic.svg";
    QFile source(":/symbolic/" + drawing);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !source.open(QIODevice::ReadOnly)) return {};
    const QByteArray content = source.readAll();
    // The runtime folder is the user's alone; the monitor's folder in it is
    // taken only as a folder, never through a link.
    const QString folder = runtime + "/" + QLatin1String(kApplicationId);
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir())) return {};
    if (!info.exists() &&
        !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    const QString path = folder + "/" + drawing;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == content.size() &&
        existing.readAll() == content)
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return {};
    return path;
}

QIcon withIconName(const QIcon& icon, const QString& name, bool withPixels) {
    if (icon.isNull() || name.isEmpty()) return icon;
    QIcon named(new NamedIconEngine(icon, name, withPixels));
    // (A change to an icon that counts as null would drop its engine.)
    if (withPixels) named.setIsMask(icon.isMask());
    return named;
}

QString imageDrawing(const std::string& name) {
    const QString image = QString::fromStdString(name);
    return image.left(image.indexOf('.')) + ".svg";
}

// The renderings of a drawing at every icon size; none for drawings that
// are not icons.
static std::vector<QPixmap> iconSizes(const QString& drawing) {
    std::vector<QPixmap> pixmaps;
    for (const int size : kIconSizes) {
        const QPixmap pixmap = loadResource(QString(":/icons/%1/%2.png").arg(drawing).arg(size));
        if (!pixmap.isNull()) pixmaps.push_back(pixmap);
    }
    return pixmaps;
}

QIcon applicationIcon() {
    QIcon icon;
    for (const QPixmap& pixmap : iconSizes("vxmonitor")) icon.addPixmap(pixmap);
    return icon;
}

QIcon namedImage(const std::string& name, bool isTemplate, const QColor& templateColour) {
    const QString path = ":/images/" + QString::fromStdString(name);
    QPixmap normal = loadResource(path);
    if (normal.isNull()) return {};
    QPixmap doubled = loadResource(doubledPath(path));
    const bool tint = isTemplate && templateColour.isValid();
    if (tint) paintOutlined(normal, templateColour, 1);
    QIcon icon(normal);
    if (!doubled.isNull()) {
        if (tint) paintOutlined(doubled, templateColour, 2);
        doubled.setDevicePixelRatio(2.0);
        icon.addPixmap(doubled);
    }
    // A tray icon at every size a host may ask for, each drawn for its size.
    const QString drawing = imageDrawing(name).chopped(4);
    for (QPixmap sized : iconSizes(drawing)) {
        if (sized.size() == normal.size()) continue;
        if (tint) paintOutlined(sized, templateColour, std::max(1, sized.width() / 22));
        icon.addPixmap(sized);
    }
    // A result image keeps its colours on the status line, an item that only
    // informs and so is never enabled.
    if (!isTemplate) {
        icon.addPixmap(normal, QIcon::Disabled);
        if (!doubled.isNull()) icon.addPixmap(doubled, QIcon::Disabled);
    }
    // Drawn by the desktop in its own colour where it can.
    icon.setIsMask(isTemplate);
    return icon;
}

}  // namespace vx
