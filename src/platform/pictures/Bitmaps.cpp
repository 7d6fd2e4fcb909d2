/*
 * Decodes bitmaps for pictures: device-independent bitmaps go to the metafile DIB decoder, while
 * device-dependent bitmaps are converted pixel by pixel to RGB32. Before converting, it checks the
 * depth, the single plane, the pixel count and that every row fits in the given bytes.
 */
#include "platform/pictures/Bitmaps.h"

#include <array>

namespace pictures {

namespace {

bool sizeAllowed(qint64 width, qint64 height)
{
    // Taking qint64 keeps width times height from overflowing for any int size.
    return width > 0 && height > 0 && width * height <= MaxPixels;
}

// The 16 colours of a 4-bit device.
constexpr std::array<QRgb, 16> DevicePalette16 = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

} // namespace

std::optional<QImage> decodeDib(QByteArrayView bytes)
{
    return metafile::decodePackedDib(bytes);
}

std::optional<QImage> decodeDeviceBitmap(QByteArrayView bytes, const DeviceBitmap& s)
{
    const int bits = s.bitsPerPixel;
    if (s.planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return std::nullopt;
    if (!sizeAllowed(s.width, s.height))
        return std::nullopt;
    const qint64 needed = (qint64(s.width) * bits + 7) / 8;
    // Without a given row width, rows are rounded up to whole 16-bit words: 10 pixels at 4 bits
    // need 5 bytes and take 6.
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
            // The high nibble is the left pixel of each byte and indexes the fixed 16-colour
            // table.
            case 4: c = DevicePalette16[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
            case 8: {
                const unsigned v = row[x]; // three bits of red, three of green, two of blue
                // Each field is scaled to 0 to 255, so 0xFF is white and 0x00 black.
                c = qRgb(int((v >> 5) * 255 / 7), int(((v >> 2) & 7) * 255 / 7), int((v & 3) * 255 / 3));
                break;
            }
            case 16: {
                // Two bytes little-endian, five bits each of red, green and blue; the top bit is
                // ignored.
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
