#include "platform/pictures/Bitmaps.h"

#include "platform/bytes/ByteReader.h"

#include <QBuffer>
#include <QImageReader>

#include <array>

namespace pictures {

using bytes::ByteReader;

namespace {

bool sizeAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height <= MaxPixels;
}

// The bytes of one row of pixels, padded to whole 32-bit words as DIBs keep them.
qint64 dibStride(qint64 width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

void put(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// The 16 colours of a 4-bit device.
constexpr std::array<QRgb, 16> DevicePalette16 = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

} // namespace

std::optional<QImage> decodeDib(QByteArrayView bytes)
{
    ByteReader r(bytes);
    const std::uint32_t headerSize = r.u32();
    qint64 width = 0, height = 0;
    int bits = 0;
    std::uint32_t compression = 0, colorsUsed = 0;
    qint64 paletteBytes = 0;
    if (headerSize == 12) { // the old core header
        width = r.u16();
        height = r.u16();
        r.skip(2);
        bits = r.u16();
        paletteBytes = bits <= 8 ? 3 * (qint64(1) << bits) : 0;
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = r.i32();
        height = r.i32();
        r.skip(2);
        bits = r.u16();
        compression = r.u32();
        r.skip(12);
        colorsUsed = r.u32();
        if (colorsUsed > 256)
            return std::nullopt;
        paletteBytes = 4 * qint64(colorsUsed ? colorsUsed : bits <= 8 ? 1u << bits : 0);
        if (headerSize == 40 && compression == 3)
            paletteBytes += 12; // the three colour masks
        else if (headerSize == 40 && compression == 6)
            paletteBytes += 16;
    } else {
        return std::nullopt;
    }
    if (!r.ok() || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return std::nullopt;
    const qint64 rows = height < 0 ? -height : height;
    if (!sizeAllowed(width, rows))
        return std::nullopt;
    const qint64 offset = headerSize + paletteBytes;
    // Uncompressed bits must all be there; compressed ones are checked as they are read.
    const bool compressed = compression == 1 || compression == 2;
    if (offset > bytes.size() || (!compressed && bytes.size() - offset < dibStride(width, bits) * rows))
        return std::nullopt;
    // The bytes with a file header before them, for Qt's reader of such files.
    QByteArray file;
    file.reserve(14 + bytes.size());
    file.append("BM", 2);
    put(file, std::uint32_t(14 + bytes.size()), 4);
    put(file, 0, 4);
    put(file, std::uint32_t(14 + offset), 4);
    file.append(bytes.data(), bytes.size());
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> decodeDeviceBitmap(QByteArrayView bytes, const DeviceBitmap& s)
{
    const int bits = s.bitsPerPixel;
    if (s.planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return std::nullopt;
    if (!sizeAllowed(s.width, s.height))
        return std::nullopt;
    const qint64 needed = (qint64(s.width) * bits + 7) / 8;
    const qint64 stride = s.widthBytes > 0 ? s.widthBytes : (needed + 1) / 2 * 2;
    if (stride < needed || stride * s.height > bytes.size())
        return std::nullopt;
    QImage image(s.width, s.height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* row = data + stride * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < s.width; ++x) {
            QRgb c = 0;
            switch (bits) {
            case 1: // a set bit is the background: white
                c = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFF : 0xFF000000;
                break;
            case 4: c = DevicePalette16[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
            case 8: {
                const unsigned v = row[x]; // three bits of red, three of green, two of blue
                c = qRgb(int((v >> 5) * 255 / 7), int(((v >> 2) & 7) * 255 / 7), int((v & 3) * 255 / 3));
                break;
            }
            case 16: {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                c = qRgb(int(((v >> 10) & 31) * 255 / 31), int(((v >> 5) & 31) * 255 / 31), int((v & 31) * 255 / 31));
                break;
            }
            case 24: c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            case 32: c = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
            out[x] = c;
        }
    }
    return image;
}

} // namespace pictures
