#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

// The pictures of documents: the kinds RTF stores, decoded from untrusted bytes into
// a bitmap or a picture drawn as vectors.
namespace pictures {

enum class Kind : std::uint8_t { Unknown, Png, Jpeg, Dib, DeviceBitmap, Wmf, Emf, MacPict };

// A picture's bytes and what the file says about them besides.
struct Source {
    Kind kind = Kind::Unknown;
    QByteArray bytes;
    int wmfMapMode = 8;                               // \wmetafileN
    int picW = 0, picH = 0;                           // \picw, \pich as the file gives them
    int bitsPerPixel = 1, planes = 1, widthBytes = 0; // \wbmbitspixel, \wbmplanes, \wbmwidthbytes
};

// A metafile or a QuickDraw picture: drawn as vectors at the resolution of the device
// it is drawn on. Immutable and cheap to copy.
class VectorPicture {
public:
    VectorPicture() = default;
    QSizeF naturalSize() const; // points
    void draw(QPainter& painter, const QRectF& target) const;
    // The same for every copy of one picture, for caches.
    const void* identity() const { return d_.get(); }
    bool isNull() const { return !d_; }

    struct Data; // defined where pictures are decoded
    explicit VectorPicture(std::shared_ptr<const Data> d) : d_(std::move(d)) {}

private:
    std::shared_ptr<const Data> d_;
};

// A picture that could be decoded: a bitmap, or vectors.
struct Decoded {
    QImage image;
    VectorPicture vectors;
    // Points (1/72 inch): the vectors' own extent, a bitmap's pixels at 96 to the inch.
    QSizeF naturalSize() const;
};

// nullopt for a picture that cannot be drawn: an unknown kind, data cut short or damaged.
std::optional<Decoded> decode(const Source& source);

// The size, in twips, that the file's \picw and \pich give a picture of this kind.
QSizeF declaredSizeTwips(const Source& source);

} // namespace pictures

Q_DECLARE_METATYPE(pictures::VectorPicture)
