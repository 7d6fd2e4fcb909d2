/*
 * Sizes the pictures that stand in a document's text and draws them. A side the format gives is
 * kept; a side it lacks follows the picture's own proportions. Bitmaps are drawn scaled into their
 * box, clipped there when cropped. Vector pictures go to drawVectors, which draws straight onto
 * any device that is not the screen. On the screen it draws each picture once per pixel size and
 * crop into an image kept in shown_, a QCache bounded by cost in kilobytes. A format with no
 * drawable picture behind it gets a placeholder.
 */
#include "platform/richtext/InlineImageHandler.h"

#include "platform/pictures/PictureFormat.h"
#include "platform/richtext/ParagraphLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include <cmath>
#include <memory>

namespace {

// The screen's images of vector pictures: in kilobytes, about 64 MB.
constexpr int CacheKilobytes = 64 * 1024;
// Larger than this on the screen, a picture is drawn as vectors each time.
constexpr qint64 MaxCachedPixels = 4096 * 4096;

// The resource may be held as an image, a pixmap or encoded bytes, and each becomes a QImage.
// Anything else gives a null image, which the callers take as a picture that cannot be drawn.
QImage imageOf(QTextDocument* doc, const QTextImageFormat& format)
{
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.userType() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    if (data.userType() == QMetaType::QByteArray)
        return QImage::fromData(data.toByteArray());
    return {};
}

// The image's size in the screen's pixels.
QSizeF sizeOnScreen(QTextDocument* doc, const QTextImageFormat& image)
{
    // With both sides given, they are used as they stand. With one, the other keeps the natural
    // proportions: a natural size of 200×100 with a width of 50 gives a height of 25. With
    // neither, the natural size is used.
    const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
    if (hasWidth && hasHeight)
        return {image.width(), image.height()};
    QSizeF natural;
    if (pictures::isVector(image))
        natural = pictures::vectorResource(*doc, QUrl(image.name())).naturalSize() * 96.0 / 72.0;
    else if (!pictures::isPlaceholder(image))
        natural = imageOf(doc, image).size();
    // With no natural size (a placeholder, or a resource that is missing or unreadable), each side
    // that is not given is 16 pixels.
    if (natural.isEmpty())
        return {hasWidth ? image.width() : 16.0, hasHeight ? image.height() : 16.0};
    if (hasWidth)
        return {image.width(), natural.height() * image.width() / natural.width()};
    if (hasHeight)
        return {natural.width() * image.height() / natural.height(), image.height()};
    return natural;
}

// Only widgets and pixmaps count as the screen. Printers, images and a null device get the vectors
// drawn each time.
bool isScreen(const QPaintDevice* device)
{
    return device && (device->devType() == QInternal::Widget || device->devType() == QInternal::Pixmap);
}

} // namespace

size_t qHash(const InlineImageHandler::CacheKey& key, size_t seed) noexcept
{
    // Hashes every field that operator== compares, so equal keys hash alike. The picture counts by
    // its address alone.
    return qHashMulti(seed, quintptr(key.picture), key.width, key.height, key.crop.x(), key.crop.y(), key.crop.width(),
                      key.crop.height());
}

// The cache's limit is in kilobytes, the unit drawVectors gives as each entry's cost.
InlineImageHandler::InlineImageHandler(QObject* parent) : QObject(parent), shown_(CacheKilobytes) {}

QSizeF InlineImageHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    // On a printer the picture keeps the size in inches that it has on the screen.
    return sizeOnScreen(doc, format.toImageFormat()) * ParagraphLayout::scaleFor(doc->documentLayout()->paintDevice());
}

void InlineImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                                    const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    const qreal scale = ParagraphLayout::scaleFor(painter->device());
    const QRectF crop = pictures::cropOf(image);
    if (pictures::isVector(image)) {
        const pictures::VectorPicture picture = pictures::vectorResource(*doc, QUrl(image.name()));
        if (!picture.isNull()) {
            drawVectors(*painter, rect, picture, crop);
            return;
        }
    } else if (!pictures::isPlaceholder(image)) {
        const QImage picture = imageOf(doc, image);
        if (!picture.isNull()) {
            // An uncropped picture fills rect. A cropped one is drawn at the box
            // pictures::uncropped gives for the whole picture, clipped to rect, so only the
            // cropped part shows.
            if (crop == QRectF(0, 0, 1, 1)) {
                painter->drawImage(rect, picture);
            } else {
                painter->save();
                painter->setClipRect(rect, Qt::IntersectClip);
                painter->drawImage(pictures::uncropped(rect, crop), picture);
                painter->restore();
            }
            return;
        }
    }
    // A picture that cannot be drawn still shows where it stands, and how large it is.
    pictures::drawPlaceholder(*painter, rect, scale);
}

void InlineImageHandler::drawVectors(QPainter& painter, const QRectF& rect, const pictures::VectorPicture& picture,
                                     const QRectF& crop)
{
    // The vectors themselves, straight onto the device, clipped to what is shown.
    const auto drawDirect = [&] {
        painter.save();
        if (crop != QRectF(0, 0, 1, 1))
            painter.setClipRect(rect, Qt::IntersectClip);
        picture.draw(painter, pictures::uncropped(rect, crop));
        painter.restore();
    };
    const QTransform toDevice = painter.deviceTransform();
    // The box's size in device pixels is part of the key, so the same picture at another zoom gets
    // an entry of its own.
    const QRectF onDevice = toDevice.mapRect(rect);
    const QSize pixels(int(std::lround(onDevice.width())), int(std::lround(onDevice.height())));
    // A transform beyond scaling, such as a rotation or a shear, would turn an axis-aligned image
    // wrongly, so it gets the vectors too. So does a box that is empty or larger than 4096×4096
    // pixels.
    if (!isScreen(painter.device()) || toDevice.type() > QTransform::TxScale || pixels.isEmpty() ||
        qint64(pixels.width()) * pixels.height() > MaxCachedPixels) {
        // Paper, and whatever else is not the screen, gets the vectors themselves.
        drawDirect();
        return;
    }
    const CacheKey key{picture.identity(), pixels.width(), pixels.height(), crop};
    Shown* shown = shown_.object(key);
    if (!shown) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // When the image cannot be allocated, nothing is drawn at all.
        if (image.isNull())
            return;
        image.fill(Qt::transparent);
        {
            QPainter onImage(&image);
            onImage.setRenderHint(QPainter::Antialiasing);
            onImage.setRenderHint(QPainter::TextAntialiasing);
            onImage.setRenderHint(QPainter::SmoothPixmapTransform);
            picture.draw(onImage, pictures::uncropped(QRectF(QPointF(0, 0), QSizeF(pixels)), crop));
        }
        // Every entry costs at least one kilobyte. For example, 100×100 ARGB pixels take 40000
        // bytes, a cost of 39.
        const int kilobytes = int(std::max<qint64>(1, image.sizeInBytes() / 1024));
        // Shown keeps the picture alive, so the identity pointer in the key stays valid while the
        // entry does.
        auto made = std::make_unique<Shown>(Shown{picture, std::move(image)});
        shown = made.get();
        // QCache owns the entry once it is inserted, even when it refuses it, so shown is not used
        // after a refusal.
        if (!shown_.insert(key, made.release(), kilobytes)) {
            // Too large to keep: shown_ deleted it; draw this once without keeping it.
            drawDirect();
            return;
        }
    }
    painter.drawImage(rect, shown->image);
}
