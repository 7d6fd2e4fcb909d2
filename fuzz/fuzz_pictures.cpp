// libFuzzer target: any bytes through the decoders of bitmaps and QuickDraw pictures as
// RTF hands them over. The first byte chooses the kind and the bitmap's shape, the rest is
// the picture's data; whatever decodes is drawn into a small image. It must return, in
// bounded time, without touching memory it does not own or allocating past the limits.
#include "GuiApplication.h"
#include "platform/pictures/Bitmaps.h"
#include "platform/pictures/Picture.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr pictures::Kind kinds[] = {pictures::Kind::Dib, pictures::Kind::DeviceBitmap,
                                               pictures::Kind::MacPict};
    static constexpr int depths[] = {1, 4, 8, 16, 24, 32, 2, 3};
    pictures::Source source;
    source.kind = kinds[data[0] % 3];
    source.bitsPerPixel = depths[(data[0] >> 2) % 8];
    source.planes = 1 + ((data[0] >> 5) & 1);
    source.bytes = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // A device bitmap's size comes from \picw and \pich: taken from the data's length so
    // that rows of every width are tried.
    source.picW = int(size % 61);
    source.picH = int(size % 17) + 1;
    source.widthBytes = ((source.picW * source.bitsPerPixel + 15) / 16) * 2;
    const std::optional<pictures::Decoded> decoded = pictures::decode(source);
    if (!decoded)
        return 0;
    const QSizeF natural = decoded->naturalSize();
    if (!(natural.width() >= 0) || !(natural.height() >= 0))
        std::abort(); // a size that is negative or not a number
    if (!decoded->image.isNull() && qint64(decoded->image.width()) * decoded->image.height() > pictures::MaxPixels)
        std::abort(); // a bitmap past the limit was allocated
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!decoded->vectors.isNull())
        decoded->vectors.draw(painter, QRectF(2, 2, 44, 28));
    else
        painter.drawImage(QRectF(2, 2, 44, 28), decoded->image);
    return 0;
}
