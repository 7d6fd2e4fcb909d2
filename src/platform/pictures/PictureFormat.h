#pragma once

#include "platform/pictures/Picture.h"

#include <QRectF>
#include <QString>
#include <QTextFormat>

#include <optional>

class QPainter;
class QTextDocument;
class QUrl;

// How a picture stands in a document: an image format (the object character's format)
// whose name is the picture's resource. Bitmaps are image resources; vector pictures
// are resources of their own kind, drawn at the device's resolution. The format also
// keeps the picture's description, the part of it shown, and whether it could be drawn
// at all.
namespace pictures {

inline constexpr int AlternativeTextProperty = QTextFormat::UserProperty + 0x200; // QString
inline constexpr int CropProperty = QTextFormat::UserProperty + 0x201;            // QRectF, of the whole 0,0 1x1
inline constexpr int PlaceholderProperty = QTextFormat::UserProperty + 0x202;     // bool
inline constexpr int VectorProperty = QTextFormat::UserProperty + 0x203;          // bool: a vector resource
// The resource type vector pictures are stored under (QTextDocument::UserResource + 1).
inline constexpr int VectorResource = 101;

// The picture's description, for those who cannot see it: empty when the file gave none.
QString alternativeText(const QTextFormat& format);

// The part of the picture shown, as a share of the whole (0,0 1x1 when all of it).
QRectF cropOf(const QTextFormat& format);

// Whether the picture stands as a framed box because it could not be drawn.
bool isPlaceholder(const QTextFormat& format);
// Whether the picture's resource is a vector picture rather than an image.
bool isVector(const QTextFormat& format);

void addVectorResource(QTextDocument& document, const QUrl& name, const VectorPicture& picture);
// The vector picture stored under name; a null one when there is none.
VectorPicture vectorResource(QTextDocument& document, const QUrl& name);

// What stands for a picture that cannot be drawn: a framed box with the word "Picture"
// in it. scale is the device's pixels to the screen's.
void drawPlaceholder(QPainter& painter, const QRectF& rect, qreal scale);

// The whole picture's rectangle when `shown` shows the part crop of it.
QRectF uncropped(const QRectF& shown, const QRectF& crop);

} // namespace pictures
