/*
 * Decodes a bitmap, given as its header and its pixel bits, into a QImage. readHeader parses a
 * 12-byte core header or an info header of 40 bytes or more, together with its masks and colour
 * table, and rejects sizes beyond MaxSide and MaxPixels. decodeDib then picks one of three paths:
 * an embedded JPEG or PNG through QImageReader, RLE data through decodeRle, or plain and bitfield
 * rows decoded pixel by pixel. Before allocating, each path charges the optional budget.
 * decodePackedDib splits one buffer holding both parts at the offset where readHeader stopped
 * reading.
 */
#include "platform/metafile/Dib.h"

#include "platform/bytes/ByteReader.h"
#include "platform/metafile/Renderer.h"

#include <QBuffer>
#include <QImageReader>

#include <QVector>

#include <bit>

namespace metafile {

using bytes::ByteReader;

namespace {

struct Header {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bpp = 0;
    quint32 compression = 0;
    quint32 masks[3] = {0, 0, 0};
    QVector<QRgb> colors;
    // This is where the pixel bits begin in a packed bitmap; decodePackedDib relies on it.
    qsizetype size = 0; // header and colour table together
};

std::optional<Header> readHeader(QByteArrayView info, const DibOptions& options)
{
    ByteReader r(info);
    Header h;
    const quint32 headerSize = r.u32();
    // The core header has unsigned 16-bit sizes and a 16-bit planes field, which is skipped. It
    // has no sign for top-down rows.
    if (headerSize == 12) {
        h.width = r.u16();
        h.height = r.u16();
        r.u16();
        h.bpp = r.u16();
    } else if (headerSize >= 40 && r.has(qsizetype(headerSize) - 4)) {
        const qint32 w = r.i32();
        const qint32 ht = r.i32();
        r.u16();
        h.bpp = r.u16();
        h.compression = r.u32();
        // Skips the image size and the two resolution fields. The next u32 read is the count of
        // colours used, and the one after it is skipped.
        r.skip(12);
        const quint32 used = r.u32();
        r.u32();
        // Negating INT_MIN would overflow, so that height is rejected along with zero.
        if (w <= 0 || ht == 0 || ht == std::numeric_limits<qint32>::min())
            return std::nullopt;
        h.width = w;
        h.topDown = ht < 0;
        h.height = ht < 0 ? -ht : ht;
        // Headers of 52 bytes or more carry the three masks at offset 40.
        if (headerSize >= 52) {
            r.seek(40);
            for (quint32& m : h.masks)
                m = r.u32();
        }
        r.seek(qsizetype(headerSize));
        // A plain 40-byte header with bitfields compression keeps its masks right after the
        // header.
        if (h.compression == 3 && headerSize == 40) {
            for (quint32& m : h.masks)
                m = r.u32();
        }
        // The used count is capped at 2^bpp. For example, bpp 4 with 300 used gives 16 entries.
        if (h.bpp <= 8 && used > 0)
            h.colors.resize(int(std::min<quint32>(used, 1u << h.bpp)));
    } else {
        return std::nullopt;
    }
    // A short header leaves r bad, so every field read from it is rejected at once here.
    if (!r.ok() || h.width <= 0 || h.height <= 0 || h.width > MaxSide || h.height > MaxSide ||
        qint64(h.width) * h.height > MaxPixels)
        return std::nullopt;
    // bpp 0 passes at this point because embedded JPEG and PNG data carry their own depth.
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32 && h.bpp != 0)
        return std::nullopt;
    if (h.bpp <= 8 && h.bpp > 0) {
        if (h.colors.isEmpty())
            h.colors.resize(1 << h.bpp);
        const int usage = options.usage;
        // With usage 1, entries are 16-bit palette indices. Otherwise they are 3-byte BGR entries
        // for core headers and 4-byte BGRX entries for the rest. Example: bpp 8 with 1000 bytes
        // left and 4-byte entries needs 1024 bytes, so the table shrinks to 250 entries.
        const int entry = usage == 1 ? 2 : headerSize == 12 ? 3 : 4;
        if (!r.hasItems(h.colors.size(), entry)) {
            // A short colour table: what is there, greys for the rest.
            h.colors.resize(int(r.left() / entry));
        }
        for (int i = 0; i < h.colors.size(); ++i) {
            if (usage == 1) {
                const int index = r.u16();
                if (options.palette && index < options.palette->size()) {
                    h.colors[i] = options.palette->at(index).rgb();
                } else {
                    // An index outside the selected palette becomes a grey from its low byte.
                    const int v = index & 0xff;
                    h.colors[i] = qRgb(v, v, v);
                }
            } else {
                const int b = r.u8(), g = r.u8(), rr = r.u8();
                if (entry == 4)
                    r.u8();
                h.colors[i] = qRgb(rr, g, b);
            }
        }
        // A table that ended up empty falls back to black and white.
        if (h.colors.isEmpty())
            h.colors = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    }
    h.size = r.pos();
    return h;
}

int shiftOf(quint32 mask)
{
    return mask ? std::countr_zero(mask) : 0;
}

int scaled(quint32 v, quint32 mask)
{
    if (!mask)
        return 0;
    const quint32 bits = mask >> shiftOf(mask);
    const quint32 x = (v & mask) >> shiftOf(mask);
    // The field is rescaled to 0..255 with rounding. For example, a 5-bit mask 0x7c00 maps 31 to
    // 255 and 16 to (4080 + 15) / 31 = 132.
    return bits ? int((x * 255 + bits / 2) / bits) : 0;
}

QRgb paletteColor(const Header& h, int index)
{
    // Indices beyond the table come out black.
    return index < h.colors.size() ? h.colors[index] : qRgb(0, 0, 0);
}

// Whether the draw may allocate a bitmap of this size: a pixel costs an eighth of a unit,
// so one draw decodes at most a few bitmaps of the largest size, however many records ask.
bool affordable(const DibOptions& options, qint64 width, qint64 height)
{
    // Example: 800×600 costs 1 + 480000 / 8 = 60001 units.
    return !options.budget || options.budget->spend(1 + width * height / 8);
}

std::optional<QImage> decodeRle(const Header& h, QByteArrayView bits)
{
    QImage image(h.width, h.height, QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    // Pixels that runs never reach, such as those skipped by deltas or left after an early end,
    // keep colour 0.
    image.fill(paletteColor(h, 0));
    ByteReader r(bits);
    int x = 0, y = 0; // y counts from the bottom row
    const bool four = h.compression == 2;
    auto put = [&](int index) {
        // Pixels past the right or top edge are dropped, but x still advances.
        if (x < h.width && y < h.height)
            image.setPixel(x, h.height - 1 - y, paletteColor(h, index));
        ++x;
    };
    // Decoding stops at the top row or when fewer than 2 bytes remain, and returns what was
    // decoded so far. Rows are always written bottom-up.
    while (r.has(2) && y < h.height) {
        const int count = r.u8();
        const int value = r.u8();
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0xf : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            // Escape 1 marks the end of the bitmap.
            break;
        } else if (value == 2) {
            x += r.u8();
            y += r.u8();
        } else {
            // An absolute run of n pixels takes n bytes, or (n + 1) / 2 bytes in RLE4. It is
            // padded to an even byte count; for example, 5 RLE4 pixels take 3 bytes plus 1 pad
            // byte.
            const int bytes = four ? (value + 1) / 2 : value;
            QByteArrayView run = r.bytes(bytes);
            if (!r.ok())
                break;
            for (int i = 0; i < value; ++i) {
                const int b = std::uint8_t(run[four ? i / 2 : i]);
                put(four ? ((i & 1) ? b & 0xf : b >> 4) : b);
            }
            if (bytes & 1)
                r.skip(1);
        }
    }
    return image;
}

} // namespace

std::optional<QImage> decodeDib(QByteArrayView info, QByteArrayView bits, const DibOptions& options)
{
    const std::optional<Header> header = readHeader(info, options);
    if (!header)
        return std::nullopt;
    const Header& h = *header;
    if (h.compression == 4 || h.compression == 5) {
        // A JPEG or PNG inside: its own header says its size, checked before it is decoded.
        QByteArray data = bits.toByteArray();
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        // size() reads only the embedded header, so the limits and the budget are applied before
        // any pixels are decoded.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > MaxSide || size.height() > MaxSide ||
            qint64(size.width()) * size.height() > MaxPixels || !affordable(options, size.width(), size.height()))
            return std::nullopt;
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    }
    if (!affordable(options, h.width, h.height))
        return std::nullopt;
    if (h.compression == 1 || h.compression == 2)
        return decodeRle(h, bits);
    // Only uncompressed data and bitfields are left to handle here.
    if (h.compression != 0 && h.compression != 3)
        return std::nullopt;
    if (h.bpp == 0)
        return std::nullopt;
    // Rows are padded to 4 bytes. For example, width 3 at 24 bpp gives (72 + 31) / 32 × 4 = 12
    // bytes.
    const qint64 stride = ((qint64(h.width) * h.bpp + 31) / 32) * 4;
    // Checking every row up front means the loop below never reads past bits.
    if (stride * h.height > bits.size())
        return std::nullopt; // the pixels are cut short
    // Without alpha, RGB32 ignores the top byte.
    const bool alpha = options.alpha && h.bpp == 32;
    QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    quint32 masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    // Default masks: 5-5-5 for 16 bpp, and 8-8-8 for 32 bpp. The 24 bpp and indexed cases do not
    // use them.
    if (h.compression != 3) {
        if (h.bpp == 16) {
            masks[0] = 0x7c00;
            masks[1] = 0x03e0;
            masks[2] = 0x001f;
        } else {
            masks[0] = 0xff0000;
            masks[1] = 0x00ff00;
            masks[2] = 0x0000ff;
        }
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bits.data());
    for (int row = 0; row < h.height; ++row) {
        const std::uint8_t* src = data + stride * row;
        // Rows are stored bottom-up unless the height was negative.
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? row : h.height - 1 - row));
        for (int x = 0; x < h.width; ++x) {
            switch (h.bpp) {
            // 1 bpp takes the most significant bit first, and 4 bpp takes the high nibble first.
            case 1: dst[x] = paletteColor(h, (src[x >> 3] >> (7 - (x & 7))) & 1); break;
            case 4: dst[x] = paletteColor(h, (x & 1) ? src[x >> 1] & 0xf : src[x >> 1] >> 4); break;
            case 8: dst[x] = paletteColor(h, src[x]); break;
            case 16: {
                const quint32 v = quint32(src[2 * x]) | quint32(src[2 * x + 1]) << 8;
                dst[x] = qRgb(scaled(v, masks[0]), scaled(v, masks[1]), scaled(v, masks[2]));
                break;
            }
            case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            case 32: {
                const quint32 v = quint32(src[4 * x]) | quint32(src[4 * x + 1]) << 8 | quint32(src[4 * x + 2]) << 16 |
                                  quint32(src[4 * x + 3]) << 24;
                if (alpha) {
                    // Premultiplied: no colour may exceed its alpha.
                    const int a = int(v >> 24);
                    dst[x] = qRgba(std::min(scaled(v, masks[0]), a), std::min(scaled(v, masks[1]), a),
                                   std::min(scaled(v, masks[2]), a), a);
                } else {
                    dst[x] = qRgb(scaled(v, masks[0]), scaled(v, masks[1]), scaled(v, masks[2]));
                }
                break;
            }
            default: break;
            }
        }
    }
    return image;
}

std::optional<QImage> decodePackedDib(QByteArrayView packed, const DibOptions& options)
{
    const std::optional<Header> header = readHeader(packed, options);
    if (!header)
        return std::nullopt;
    // The bits start right after the header and colour table, at the offset readHeader stopped at.
    return decodeDib(packed, packed.sliced(header->size), options);
}

} // namespace metafile
