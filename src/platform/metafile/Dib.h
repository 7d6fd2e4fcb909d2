#pragma once
// Device-independent bitmaps as metafile records carry them: a header, a colour table and
// the pixels. Every size is checked against the bytes given; a picture larger than
// MaxPixels is refused before anything is allocated for it.
#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace metafile {

constexpr qint64 MaxPixels = qint64(1) << 25; // 32 million: 128 MB as 32-bit pixels
constexpr int MaxSide = 32767;

// usage: 0 the colour table holds RGB values, 1 palette indices (drawn as greys here).
// info: the header and colour table; bits: the pixels.
std::optional<QImage> decodeDib(QByteArrayView info, QByteArrayView bits, int usage = 0);
// A packed DIB: the header, the colour table and the pixels one after the other.
std::optional<QImage> decodePackedDib(QByteArrayView packed, int usage = 0);

} // namespace metafile
