#pragma once
// The two record formats: each has a scan that checks the header and every record's size
// and finds the picture's frame, and a player that walks the records into a Renderer.
#include "platform/metafile/Metafile.h"
#include "platform/metafile/Renderer.h"

#include <QByteArrayView>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace metafile {

// Where the picture lies in the device space the records draw in, and how big it is.
struct Frame {
    QRectF device;        // the part of device space that is the picture
    QSizeF naturalPoints; // its size on paper
    QSizeF unitsPerMm{1, 1};
    int mapMode = gdi::MM_TEXT;
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QSizeF viewportExt{1, 1};
    int objects = 0;
    qsizetype firstRecord = 0; // byte offset of the first record
    int records = 0;
};

std::optional<Frame> scanWmf(QByteArrayView bytes, const Hints& hints);
void playWmf(QByteArrayView bytes, const Frame& frame, Renderer& renderer);

std::optional<Frame> scanEmf(QByteArrayView bytes);
void playEmf(QByteArrayView bytes, const Frame& frame, Renderer& renderer);

// Text of a font's character set as Unicode.
QString decodeText(QByteArrayView bytes, const Font& font);

} // namespace metafile
