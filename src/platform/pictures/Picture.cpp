/*
 * Decodes one picture Source by kind: PNG and JPEG through QImageReader, DIB and device bitmaps
 * through the bitmap decoders, and QuickDraw, WMF and EMF pictures into a VectorPicture that
 * forwards size and drawing to the MacPicture or metafile::Picture it holds. Any failure returns
 * nullopt. declaredSizeTwips converts the declared width and height to twips, whose unit depends
 * on the kind.
 */
#include "platform/pictures/Picture.h"

#include "platform/pictures/Bitmaps.h"
#include "platform/pictures/MacPicture.h"

#include "platform/metafile/Metafile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <variant>

namespace pictures {

struct VectorPicture::Data {
    // std::visit calls the same-named naturalSize or draw of whichever alternative is held.
    std::variant<metafile::Picture, MacPicture> picture;
};

QSizeF VectorPicture::naturalSize() const
{
    // A VectorPicture without data has no size and draws nothing.
    if (!d_)
        return {};
    return std::visit([](const auto& p) { return p.naturalSize(); }, d_->picture);
}

void VectorPicture::draw(QPainter& painter, const QRectF& target) const
{
    if (!d_ || target.isEmpty())
        return;
    std::visit([&](const auto& p) { p.draw(painter, target); }, d_->picture);
}

QSizeF Decoded::naturalSize() const
{
    if (!vectors.isNull())
        return vectors.naturalSize();
    // Pixels are taken at 96 to the inch, so 96 pixels give 72 points.
    return QSizeF(image.size()) * 72.0 / 96.0;
}

namespace {

std::optional<QImage> decodeCompressed(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The reader refuses an image larger than its allocation limit; pixels are counted too.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<Decoded> decode(const Source& s)
{
    Decoded out;
    switch (s.kind) {
    case Kind::Png:
    case Kind::Jpeg: {
        auto image = decodeCompressed(s.bytes, s.kind == Kind::Png ? "PNG" : "JPEG");
        if (!image)
            return std::nullopt;
        out.image = std::move(*image);
        return out;
    }
    case Kind::Dib: {
        auto image = decodeDib(s.bytes);
        if (!image)
            return std::nullopt;
        out.image = std::move(*image);
        return out;
    }
    case Kind::DeviceBitmap: {
        auto image = decodeDeviceBitmap(s.bytes, {s.picW, s.picH, s.widthBytes, s.bitsPerPixel, s.planes});
        if (!image)
            return std::nullopt;
        out.image = std::move(*image);
        return out;
    }
    case Kind::MacPict: {
        auto pict = MacPicture::parse(s.bytes);
        if (!pict)
            return std::nullopt;
        out.vectors = VectorPicture(std::make_shared<const VectorPicture::Data>(VectorPicture::Data{*pict}));
        return out;
    }
    case Kind::Wmf:
    case Kind::Emf: {
        metafile::Hints hints;
        hints.wmfMapMode = s.wmfMapMode;
        // The extent is passed only when both declared dimensions are positive.
        if (s.picW > 0 && s.picH > 0)
            hints.extentHiMetric = QSizeF(s.picW, s.picH);
        auto picture = metafile::Picture::parse(
            s.bytes, s.kind == Kind::Wmf ? metafile::Format::Wmf : metafile::Format::Emf, hints);
        if (!picture)
            return std::nullopt;
        out.vectors = VectorPicture(std::make_shared<const VectorPicture::Data>(VectorPicture::Data{*picture}));
        return out;
    }
    case Kind::Unknown: break;
    }
    return std::nullopt;
}

QSizeF declaredSizeTwips(const Source& s)
{
    // Without a declared size the result is an empty size.
    if (s.picW <= 0 || s.picH <= 0)
        return {};
    const QSizeF given(s.picW, s.picH);
    switch (s.kind) {
    case Kind::Wmf:
    // E.g. 2540 hundredths of a millimetre, one inch, give 1440 twips, as do 72 points and 96
    // pixels below.
    case Kind::Emf: return given * 1440.0 / 2540.0; // hundredths of a millimetre
    case Kind::MacPict: return given * 20.0;        // points
    default: return given * 15.0;                   // pixels at 96 to the inch
    }
}

} // namespace pictures
