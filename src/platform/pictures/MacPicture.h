#pragma once

#include <QByteArrayView>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;

namespace pictures {

// A QuickDraw picture (version 1 or 2), as Mac programs put pictures in RTF (\macpict).
// Its bitmaps and its basic drawing operations (lines, rectangles, ovals, rounded
// rectangles, arcs, polygons, regions as their bounding rectangles, text) are read once,
// every length checked, into a list of shapes that is drawn as vectors at the
// painter's resolution. Operations it does not know end the reading: what came before
// them is drawn.
class MacPicture {
public:
    // nullopt when the bytes are not a picture or nothing in it can be drawn.
    static std::optional<MacPicture> parse(QByteArrayView bytes);

    QSizeF naturalSize() const; // points (1/72 inch)
    void draw(QPainter& painter, const QRectF& target) const;

    struct Data;

private:
    std::shared_ptr<const Data> d_;
};

} // namespace pictures
