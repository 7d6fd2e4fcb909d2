#pragma once
// Windows metafiles (WMF) and enhanced metafiles (EMF) as documents store them, drawn as
// vectors on any QPainter. The bytes are untrusted: parse() checks every record's size and
// draw() stops after a fixed amount of work, so a hostile file costs bounded time.
#include <QByteArrayView>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;

namespace metafile {

enum class Format { Wmf, Emf };

// What the container tells about a metafile that the bytes may not (a WMF in RTF has no
// placeable header, so its mapping mode and size come from \wmetafileN, \picw and \pich).
struct Hints {
    int wmfMapMode = 8;    // MM_TEXT = 1 ... MM_ANISOTROPIC = 8
    QSizeF extentHiMetric; // the picture's size in 0.01 mm (may be empty)
};

struct PictureData;

// A parsed, validated metafile: immutable, cheap to copy (the data is implicitly shared).
class Picture {
public:
    // nullopt when the bytes are not a metafile we can draw (damaged, cut short, refused).
    static std::optional<Picture> parse(QByteArrayView bytes, Format format, const Hints& hints = {});

    // In points (1/72 inch): the header's frame, or the extent in its mapping mode.
    QSizeF naturalSize() const;

    // Draws the whole picture scaled into target on any painter (screen, QImage, printer) as
    // vectors at the painter's device resolution. Bounded in time: stops after a fixed budget.
    void draw(QPainter& painter, const QRectF& target) const;

    Format format() const;
    // How many records the file holds (for diagnostics and tests).
    int recordCount() const;

private:
    explicit Picture(std::shared_ptr<const PictureData> data) : d(std::move(data)) {}
    std::shared_ptr<const PictureData> d;
};

} // namespace metafile
