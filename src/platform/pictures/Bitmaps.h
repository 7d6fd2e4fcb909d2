#pragma once

#include "platform/metafile/Dib.h"

#include <QByteArrayView>
#include <QImage>

#include <optional>

// Bitmaps as Windows programs put them in RTF, decoded from untrusted bytes. Sizes are
// checked against the data there is before anything is allocated, and bitmaps larger
// than MaxPixels are refused.
namespace pictures {

// The most pixels a picture may have, as for a metafile's bitmaps.
using metafile::MaxPixels;

// \dibitmap: a device-independent bitmap, its header and colour table before its bits
// (no file header).
std::optional<QImage> decodeDib(QByteArrayView bytes);

// \wbitmap: a device-dependent bitmap's bits, rows from the top, widthBytes each, in the
// given number of bits per pixel (1, 4, 8, 16, 24 or 32) on one plane.
struct DeviceBitmap {
    int width = 0, height = 0, widthBytes = 0, bitsPerPixel = 1, planes = 1;
};
std::optional<QImage> decodeDeviceBitmap(QByteArrayView bytes, const DeviceBitmap& shape);

} // namespace pictures
