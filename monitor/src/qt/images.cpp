#include "images.h"

#include "application_id.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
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

namespace {

// One rendering that comes with the program: a PNG resource, its size in
// pixels, and the outline a template tint gives it at that size.
struct Rendering {
    QString path;
    QSize size;
    int outline = 1;
};

// The rendering's size from its header alone; empty for none.
QSize renderingSize(const QString& path) {
    if (!QFile::exists(path)) return {};
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

// An image drawn when it is asked for, at the size asked for: from the
// smallest rendering at least that large, scaled down to it, else from the
// largest as it is (a pixmap is never drawn larger than the program's own
// largest rendering, whatever size a panel gives its icon: a painter scales
// it on the way to the screen), tinted when it is a template. Only the last
// pixmap drawn is kept: a tray or a menu asks again and again for the one
// size it shows, and every size of every image held at once would weigh more
// than the rest of the program's own memory.
class RenderedIconEngine : public QIconEngine {
  public:
    RenderedIconEngine(std::vector<Rendering> renderings, bool isTemplate, QColor tint)
        : renderings_(std::move(renderings)), isTemplate_(isTemplate), tint_(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        paintCentred(*painter, rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty()) return {};
        if (size != cachedSize_ || mode != cachedMode_ || state != cachedState_ ||
            cached_.isNull()) {
            cached_ = draw(size, mode);
            cachedSize_ = size;
            cachedMode_ = mode;
            cachedState_ = state;
        }
        return cached_;
    }
    // `pixels` is in device pixels, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize& pixels, QIcon::Mode mode, QIcon::State state,
                         qreal) override {
        return pixmap(pixels, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const Rendering* rendering = best(size);
        return rendering ? drawnSize(*rendering, size) : QSize();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const Rendering& rendering : renderings_) sizes.append(rendering.size);
        return sizes;
    }
    bool isNull() override { return renderings_.empty(); }
    QIconEngine* clone() const override {
        return new RenderedIconEngine(renderings_, isTemplate_, tint_);
    }
    QString key() const override { return QStringLiteral("vx-rendered"); }

  private:
    static int side(const QSize& size) { return std::max(size.width(), size.height()); }

    // The smallest rendering at least `size` large, else the largest.
    const Rendering* best(const QSize& size) const {
        const int wanted = side(size);
        const Rendering* best = nullptr;
        for (const Rendering& rendering : renderings_) {
            const int have = side(rendering.size);
            const int bestHave = best ? side(best->size) : 0;
            const bool fits = have >= wanted;
            const bool bestFits = bestHave >= wanted;
            if (best == nullptr || (fits && (!bestFits || have < bestHave)) ||
                (!fits && !bestFits && have > bestHave))
                best = &rendering;
        }
        return best;
    }
    // A rendering larger than `size` is scaled down into it; none is scaled up.
    static QSize drawnSize(const Rendering& rendering, const QSize& size) {
        if (rendering.size.width() <= size.width() && rendering.size.height() <= size.height())
            return rendering.size;
        return rendering.size.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap draw(const QSize& size, QIcon::Mode mode) const {
        const Rendering* rendering = best(size);
        if (rendering == nullptr) return {};
        QPixmap pixmap = loadResource(rendering->path);
        if (pixmap.isNull()) return {};
        if (isTemplate_ && tint_.isValid()) paintOutlined(pixmap, tint_, rendering->outline);
        const QSize drawn = drawnSize(*rendering, size);
        if (pixmap.size() != drawn)
            pixmap = pixmap.scaled(drawn, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A result image keeps its colours when disabled: the status line is
        // an item that only informs and so is never enabled. Other modes are
        // drawn as the style draws them (straight from the style: through a
        // QIcon each new pixmap would leave a copy in Qt's pixmap cache).
        if (mode == QIcon::Normal || mode == QIcon::Active ||
            (mode == QIcon::Disabled && !isTemplate_))
            return pixmap;
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }

    std::vector<Rendering> renderings_;
    bool isTemplate_;
    QColor tint_;
    QPixmap cached_;
    QSize cachedSize_;
    QIcon::Mode cachedMode_ = QIcon::Normal;
    QIcon::State cachedState_ = QIcon::Off;
};

// The renderings of a drawing at every icon size that it comes in, each with
// its outline, apart from those of `except`'s size.
void addIconSizes(std::vector<Rendering>& renderings, const QString& drawing,
                  const QSize& except = {}) {
    for (const int side : kIconSizes) {
        const QString path = QString(":/icons/%1/%2.png").arg(drawing).arg(side);
        const QSize size = renderingSize(path);
        if (size.isEmpty() || size == except) continue;
        renderings.push_back({path, size, std::max(1, size.width() / 22)});
    }
}

}  // namespace

QIcon applicationIcon() {
    std::vector<Rendering> renderings;
    addIconSizes(renderings, "vxmonitor");
    if (renderings.empty()) return {};
    return QIcon(new RenderedIconEngine(std::move(renderings), false, {}));
}

void paintCentred(QPainter& painter, const QRect& rect, const QPixmap& pixmap) {
    if (pixmap.isNull()) return;
    const QSizeF fitted = QSizeF(pixmap.size()).scaled(QSizeF(rect.size()), Qt::KeepAspectRatio);
    const QRectF target(rect.x() + (rect.width() - fitted.width()) / 2,
                        rect.y() + (rect.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

void setApplicationIcon(QWidget& window) { window.setWindowIcon(applicationIcon()); }

QIcon namedImage(const std::string& name, bool isTemplate, const QColor& templateColour) {
    const QString path = ":/images/" + QString::fromStdString(name);
    const QSize size = renderingSize(path);
    if (size.isEmpty()) return {};
    std::vector<Rendering> renderings{{path, size, 1}};
    const QString doubled = doubledPath(path);
    const QSize doubledSize = renderingSize(doubled);
    if (!doubledSize.isEmpty()) renderings.push_back({doubled, doubledSize, 2});
    // A tray icon at every size a host may ask for, each drawn for its size.
    addIconSizes(renderings, imageDrawing(name).chopped(4), size);
    QIcon icon(new RenderedIconEngine(std::move(renderings), isTemplate, templateColour));
    // Drawn by the desktop in its own colour where it can.
    icon.setIsMask(isTemplate);
    return icon;
}

}  // namespace vx
