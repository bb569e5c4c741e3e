#include "attention_mark.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "images.h"

namespace vx {
namespace {

// Sizes a host may ask for when the base icon names none of its own
// (a scalable one): panels ask for 16 to 48 px, high-density ones for more.
QList<QSize> usualSizes() {
    QList<QSize> sizes;
    for (const int size : kIconSizes) sizes.append({size, size});
    return sizes;
}

// The mark in the bottom right quarter of `area`. Red reads on dark and on
// light panels alike; a gap cut into the icon around the disc keeps it apart
// from the glyph whatever colour the glyph has.
void paintMark(QPainter& painter, const QRectF& area) {
    const qreal side = std::min(area.width(), area.height());
    const qreal diameter = std::max<qreal>(7.0, std::round(side * 0.5));
    const qreal gap = std::max<qreal>(1.0, std::round(side / 16.0));
    const QRectF disc(area.right() - diameter, area.bottom() - diameter, diameter, diameter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(disc.adjusted(-gap, -gap, gap, gap));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setBrush(QColor(0xd7, 0x26, 0x20));
    painter.setPen(QPen(QColor(0x8a, 0x10, 0x0c), std::max<qreal>(1.0, diameter / 12.0)));
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));

    // The "!": a bar and a dot, in white.
    const qreal stroke = std::max<qreal>(1.0, std::round(diameter / 6.0));
    const qreal x = disc.center().x() - stroke / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(x, disc.top() + diameter * 0.2, stroke, diameter * 0.38));
    painter.drawRect(QRectF(x, disc.top() + diameter * 0.68, stroke, stroke));
    painter.restore();
}

class AttentionIconEngine : public QIconEngine {
  public:
    explicit AttentionIconEngine(QIcon base) : base_(std::move(base)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        paintCentred(*painter, rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `asked` is the size in device pixels, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize& asked, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        const QSize pixels = bounded(asked);
        if (pixels.isEmpty()) return {};
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The base at the size asked for, centred.
        const QPixmap base = base_.pixmap(pixels / std::max<qreal>(scale, 1.0), scale, mode, state);
        // A base smaller than asked for is drawn larger, as a host would.
        const QSizeF fitted = QSizeF(base.size()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target((pixels.width() - fitted.width()) / 2,
                            (pixels.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, base, QRectF(base.rect()));
        paintMark(painter, QRectF(image.rect()));
        painter.end();
        return QPixmap::fromImage(image);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return bounded(size);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        const QList<QSize> sizes = base_.availableSizes(mode, state);
        return sizes.isEmpty() ? usualSizes() : sizes;
    }

    QIconEngine* clone() const override { return new AttentionIconEngine(base_); }
    QString key() const override { return QStringLiteral("vx-attention"); }

  private:
    // A square that fits the size asked for, no larger than the largest icon
    // size: a painter scales it on the way to a larger icon, whatever size a
    // panel gives it.
    static QSize bounded(const QSize& size) {
        const int largest = *std::max_element(std::begin(kIconSizes), std::end(kIconSizes));
        const int side = std::min({size.width(), size.height(), largest});
        return side > 0 ? QSize(side, side) : QSize();
    }

    QIcon base_;
};

}  // namespace

QIcon withAttentionMark(const QIcon& base) {
    if (base.isNull()) return {};
    QIcon marked(new AttentionIconEngine(base));
    marked.setIsMask(false);  // the mark keeps its colours
    return marked;
}

}  // namespace vx
