#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

#include "platform/pictures/Picture.h"

// Sizes and draws the pictures that stand inline in a document's text. The picture
// comes from the document's resources under the format's name and is drawn at the
// format's width and height, which are the screen's pixels; a side that is not given
// follows the picture's own proportions. On a device of another resolution, such as a
// printer the document is laid out for, the picture keeps its size in inches.
//
// Bitmaps are drawn scaled. Vector pictures (metafiles, QuickDraw pictures) are drawn as
// vectors on any device but the screen, so a printed figure is as sharp as the printer;
// on the screen each is drawn once per size into an image kept in a cache, so that
// scrolling past it costs what scrolling past text does. A picture that cannot be drawn
// stands as a framed box with the word "Picture" in it.
class InlineImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit InlineImageHandler(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    struct CacheKey {
        const void* picture;
        int width, height;
        QRectF crop;
        bool operator==(const CacheKey&) const = default;
    };

private:
    struct Shown {
        pictures::VectorPicture picture; // keeps the picture, and so its identity, alive
        QImage image;
    };
    void drawVectors(QPainter& painter, const QRectF& rect, const pictures::VectorPicture& picture, const QRectF& crop);

    QCache<CacheKey, Shown> shown_;
};

size_t qHash(const InlineImageHandler::CacheKey& key, size_t seed = 0) noexcept;
