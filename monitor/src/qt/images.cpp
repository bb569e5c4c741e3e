#include "images.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace vx {
namespace {

QPixmap loadResource(const QString& path) {
    if (!QFile::exists(path)) return {};
    QImageReader reader(path);
    // The names keep their historical suffix; the content says what it is.
    reader.setDecideFormatFromContent(true);
    return QPixmap::fromImage(reader.read());
}

// "name.tiff" -> "name@2x.tiff", "name" -> "name@2x".
QString doubledPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.indexOf('.', slash + 1);
    if (dot < 0) return path + "@2x";
    return path.left(dot) + "@2x" + path.mid(dot);
}

void paint(QPixmap& pixmap, const QColor& colour) {
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
}

}  // namespace

QIcon namedImage(const std::string& name, bool isTemplate, const QColor& templateColour) {
    const QString path = ":/images/" + QString::fromStdString(name);
    QPixmap normal = loadResource(path);
    if (normal.isNull()) return {};
    QPixmap doubled = loadResource(doubledPath(path));
    const bool tint = isTemplate && templateColour.isValid();
    if (tint) paint(normal, templateColour);
    QIcon icon(normal);
    if (!doubled.isNull()) {
        if (tint) paint(doubled, templateColour);
        doubled.setDevicePixelRatio(2.0);
        icon.addPixmap(doubled);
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
