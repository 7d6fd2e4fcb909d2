/*
 * Parses a WMF or EMF picture once and plays it back on demand. parse() refuses empty or oversized
 * input, lets the format's scan check the bytes and find the frame, and keeps a copy of the bytes
 * with that frame in a shared PictureData. draw() rebuilds a fresh DeviceContext from the frame on
 * every call, maps the frame's device rectangle onto the target, and lets the matching player walk
 * the records into a Renderer under a new work budget, so repeated draws start from the same
 * state.
 */
#include "platform/metafile/Metafile.h"

#include "platform/metafile/Players.h"
#include "platform/rtf/RtfCodePage.h"

#include <QPainter>

namespace metafile {

namespace {
// A file larger than this is refused: no document's picture needs it.
constexpr qsizetype MaxBytes = qsizetype(256) << 20;
// The work one draw may do (records, points, characters, pixels / 256).
constexpr qint64 DrawBudget = 4'000'000;
} // namespace

// The shared, never-modified state behind a Picture: a private copy of the bytes, their format and
// what the scan found.
struct PictureData {
    QByteArray bytes;
    Format format = Format::Wmf;
    Frame frame;
};

std::optional<Picture> Picture::parse(QByteArrayView bytes, Format format, const Hints& hints)
{
    if (bytes.isEmpty() || bytes.size() > MaxBytes)
        return std::nullopt;
    // Only Wmf goes to the WMF scan, which also takes the container's hints; any other format is
    // read as EMF.
    const std::optional<Frame> frame = format == Format::Wmf ? scanWmf(bytes, hints) : scanEmf(bytes);
    if (!frame)
        return std::nullopt;
    auto data = std::make_shared<PictureData>();
    data->bytes = bytes.toByteArray();
    data->format = format;
    data->frame = *frame;
    return Picture(std::move(data));
}

QSizeF Picture::naturalSize() const
{
    return d->frame.naturalPoints;
}

Format Picture::format() const
{
    return d->format;
}

int Picture::recordCount() const
{
    return d->frame.records;
}

void Picture::draw(QPainter& painter, const QRectF& target) const
{
    const Frame& f = d->frame;
    if (!target.isValid() || f.device.isEmpty())
        return;
    // Moves the device rectangle to the origin, scales it to the target's size and moves it to the
    // target's corner. With a device rectangle of (0, 0, 1000, 500) and a target of (10, 20, 200,
    // 100), the scale is 0.2 on both axes, so device (1000, 500) lands on (210, 120).
    const QTransform deviceToTarget =
        QTransform::fromTranslate(-f.device.left(), -f.device.top()) *
        QTransform::fromScale(target.width() / f.device.width(), target.height() / f.device.height()) *
        QTransform::fromTranslate(target.left(), target.top());

    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    DeviceContext dc(f.unitsPerMm);
    dc.setMapMode(f.mapMode);
    dc.setWindowOrg(f.windowOrg);
    dc.setWindowExt(f.windowExt);
    dc.setViewportOrg(f.viewportOrg);
    dc.setViewportExt(f.viewportExt);
    dc.setBounds(f.device);
    Budget budget(DrawBudget);
    {
        // The inner scope makes the Renderer's destructor undo its own two save levels before the
        // restore below, so the saves and restores pair up in order.
        Renderer renderer(painter, dc, deviceToTarget, budget);
        if (d->format == Format::Wmf)
            playWmf(d->bytes, f, renderer);
        else
            playEmf(d->bytes, f, renderer);
    }
    painter.restore();
}

QString decodeText(QByteArrayView bytes, const Font& font)
{
    // Used when the font's charset maps to no code page.
    int codePage = 1252;
    if (font.charset == gdi::SYMBOL_CHARSET)
        codePage = RtfCodePage::forSymbolFont(font.face);
    else if (auto cp = RtfCodePage::forCharset(font.charset))
        codePage = *cp;
    RtfCodePage::Decoder decoder(codePage);
    if (!decoder.isSingleByte())
        return decoder.decode(bytes);
    QString out;
    out.reserve(bytes.size());
    // When a single-byte table has zero for a byte, the byte's own value becomes the character.
    for (char c : bytes) {
        const char16_t u = decoder.table()[std::uint8_t(c)];
        out += QChar(u ? u : char16_t(std::uint8_t(c)));
    }
    return out;
}

} // namespace metafile
