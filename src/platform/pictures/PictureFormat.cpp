/*
 * Keeps a picture's description, crop and drawability as properties of its text format, and stores
 * vector pictures as document resources under a resource type of their own. When drawing, cropOf
 * gives the shown share of a picture and uncropped turns the shown rectangle into the whole
 * picture's rectangle. drawPlaceholder draws the box that takes the place of a picture that cannot
 * be drawn.
 */
#include "platform/pictures/PictureFormat.h"

#include <QFont>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace pictures {

// Keeps vector pictures out of QTextDocument's own resource types, which lie below UserResource.
static_assert(VectorResource > QTextDocument::UserResource);

QString alternativeText(const QTextFormat& format)
{
    return format.stringProperty(AlternativeTextProperty);
}

QRectF cropOf(const QTextFormat& format)
{
    const QVariant v = format.property(CropProperty);
    // A missing crop, or one of another type, falls back below to the whole picture, so uncropped
    // never divides by zero.
    const QRectF crop = v.userType() == QMetaType::QRectF ? v.toRectF() : QRectF();
    return crop.isValid() && !crop.isEmpty() ? crop : QRectF(0, 0, 1, 1);
}

bool isPlaceholder(const QTextFormat& format)
{
    return format.boolProperty(PlaceholderProperty);
}

bool isVector(const QTextFormat& format)
{
    return format.boolProperty(VectorProperty);
}

void addVectorResource(QTextDocument& document, const QUrl& name, const VectorPicture& picture)
{
    document.addResource(VectorResource, name, QVariant::fromValue(picture));
}

VectorPicture vectorResource(QTextDocument& document, const QUrl& name)
{
    const QVariant v = document.resource(VectorResource, name);
    return v.canConvert<VectorPicture>() ? v.value<VectorPicture>() : VectorPicture();
}

void drawPlaceholder(QPainter& painter, const QRectF& rect, qreal scale)
{
    painter.save();
    // The frame is at least one device pixel wide; at scale 2.4 it is 2.
    const qreal line = std::max<qreal>(1, std::round(scale));
    QPen pen(QColor(96, 96, 96), line);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Inset by half the pen so the stroke stays inside rect.
    painter.drawRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(11 * scale))));
    painter.setFont(font);
    painter.setClipRect(rect.adjusted(line, line, -line, -line), Qt::IntersectClip);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("Picture"));
    painter.restore();
}

QRectF uncropped(const QRectF& shown, const QRectF& crop)
{
    // With shown at 10,20 50x40 and crop 0.5,0.25 0.5x0.5, the whole is 100x80 at -40,0.
    const qreal w = shown.width() / crop.width(), h = shown.height() / crop.height();
    return QRectF(shown.x() - crop.x() * w, shown.y() - crop.y() * h, w, h);
}

} // namespace pictures
