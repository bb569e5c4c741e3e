#include "images.h"

#include <QFile>
#include <QImageReader>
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

}  // namespace

QIcon namedImage(const std::string& name, bool isTemplate) {
    const QString path = ":/images/" + QString::fromStdString(name);
    const QPixmap normal = loadResource(path);
    if (normal.isNull()) return {};
    QIcon icon(normal);
    const qsizetype dot = path.lastIndexOf('.');
    QPixmap doubled = loadResource(path.left(dot) + "@2x" + path.mid(dot));
    if (!doubled.isNull()) {
        doubled.setDevicePixelRatio(2.0);
        icon.addPixmap(doubled);
    }
    // Drawn by the desktop in its own colour where it can.
    icon.setIsMask(isTemplate);
    return icon;
}

}  // namespace vx
