#pragma once
// Device-independent bitmaps as metafile records carry them: a header, a colour table and
// the pixels. Every size is checked against the bytes given; a picture larger than
// MaxPixels is refused before anything is allocated for it.
#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QVector>

#include <optional>

namespace metafile {

class Budget;

constexpr qint64 MaxPixels = qint64(1) << 25; // 32 million: 128 MB as 32-bit pixels
constexpr int MaxSide = 32767;

struct DibOptions {
    int usage = 0;                            // 0: the colour table holds colours; 1: indices into palette
    const QVector<QColor>* palette = nullptr; // the selected palette, for usage 1 (greys without one)
    bool alpha = false;                       // 32-bit pixels carry premultiplied alpha
    // The draw's budget, charged for every pixel allocated before the allocation: a few
    // bytes of run-length data or a pattern brush can claim a whole bitmap, many times.
    Budget* budget = nullptr;
};

// info: the header and colour table; bits: the pixels.
std::optional<QImage> decodeDib(QByteArrayView info, QByteArrayView bits, const DibOptions& options = {});
// A packed DIB: the header, the colour table and the pixels one after the other.
std::optional<QImage> decodePackedDib(QByteArrayView packed, const DibOptions& options = {});

} // namespace metafile
