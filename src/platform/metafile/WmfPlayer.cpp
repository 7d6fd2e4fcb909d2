/*
 * Checks and plays Windows metafiles in two passes. scanWmf reads an optional placeable header and
 * the 18-byte standard header, then walks every record with Walker. The walk checks that each
 * record fits and picks up the window origin, extent and mapping mode set before the first drawing
 * record. From these it builds the Frame: window, viewport, size in points and units per
 * millimetre. playWmf sizes the object table from the header's object count and walks the same
 * records from Frame::firstRecord, giving each to WmfPlayer::play, which changes DeviceContext
 * state or calls the Renderer, so scanWmf must succeed on the same bytes first.
 */
#include "platform/bytes/ByteReader.h"
#include "platform/metafile/Dib.h"
#include "platform/metafile/Players.h"
#include "platform/rtf/RtfCodePage.h"

#include <cmath>

namespace metafile {

using bytes::ByteReader;

namespace {

// scanWmf compares the first 32-bit word with this key to tell a placeable header apart, and seeks
// back to byte 0 when it differs.
constexpr quint32 PlaceableKey = 0x9AC6CDD7;

// Record functions.
enum : quint16 {
    // EOF_ ends the record list: Walker marks itself done there and does not hand the record on.
    EOF_ = 0x0000,
    SAVEDC = 0x001E,
    REALIZEPALETTE = 0x0035,
    SETPALENTRIES = 0x0037,
    CREATEPALETTE = 0x00F7,
    SETBKMODE = 0x0102,
    SETMAPMODE = 0x0103,
    SETROP2 = 0x0104,
    SETRELABS = 0x0105,
    SETPOLYFILLMODE = 0x0106,
    SETSTRETCHBLTMODE = 0x0107,
    SETTEXTCHAREXTRA = 0x0108,
    RESTOREDC = 0x0127,
    INVERTREGION = 0x012A,
    PAINTREGION = 0x012B,
    SELECTCLIPREGION = 0x012C,
    SELECTOBJECT = 0x012D,
    SETTEXTALIGN = 0x012E,
    RESIZEPALETTE = 0x0139,
    DIBCREATEPATTERNBRUSH = 0x0142,
    SETLAYOUT = 0x014C,
    DELETEOBJECT = 0x01F0,
    CREATEPATTERNBRUSH = 0x01F9,
    SETBKCOLOR = 0x0201,
    SETTEXTCOLOR = 0x0209,
    SETTEXTJUSTIFICATION = 0x020A,
    SETWINDOWORG = 0x020B,
    SETWINDOWEXT = 0x020C,
    SETVIEWPORTORG = 0x020D,
    SETVIEWPORTEXT = 0x020E,
    OFFSETWINDOWORG = 0x020F,
    OFFSETVIEWPORTORG = 0x0211,
    LINETO = 0x0213,
    MOVETO = 0x0214,
    OFFSETCLIPRGN = 0x0220,
    FILLREGION = 0x0228,
    SETMAPPERFLAGS = 0x0231,
    SELECTPALETTE = 0x0234,
    CREATEPENINDIRECT = 0x02FA,
    CREATEFONTINDIRECT = 0x02FB,
    CREATEBRUSHINDIRECT = 0x02FC,
    POLYGON = 0x0324,
    POLYLINE = 0x0325,
    SCALEWINDOWEXT = 0x0410,
    SCALEVIEWPORTEXT = 0x0412,
    EXCLUDECLIPRECT = 0x0415,
    INTERSECTCLIPRECT = 0x0416,
    ELLIPSE = 0x0418,
    FLOODFILL = 0x0419,
    RECTANGLE = 0x041B,
    SETPIXEL = 0x041F,
    FRAMEREGION = 0x0429,
    ANIMATEPALETTE = 0x0436,
    TEXTOUT = 0x0521,
    POLYPOLYGON = 0x0538,
    EXTFLOODFILL = 0x0548,
    ROUNDRECT = 0x061C,
    PATBLT = 0x061D,
    ESCAPE = 0x0626,
    CREATEREGION = 0x06FF,
    ARC = 0x0817,
    PIE = 0x081A,
    CHORD = 0x0830,
    BITBLT = 0x0922,
    DIBBITBLT = 0x0940,
    EXTTEXTOUT = 0x0A32,
    STRETCHBLT = 0x0B23,
    DIBSTRETCHBLT = 0x0B41,
    SETDIBTODEV = 0x0D33,
    STRETCHDIB = 0x0F43
};

// One record: its function and its parameters (the bytes after the 6-byte record header).
struct Record {
    quint16 function = 0;
    // A non-owning view, so it is only usable while the bytes given to Walker live.
    QByteArrayView params;
};

// Walks the records from the header's end, checking each size against what is left.
class Walker {
public:
    // first is the offset of the first record, just past the standard header.
    Walker(QByteArrayView bytes, qsizetype first) : m_reader(bytes) { m_reader.seek(first); }
    // False at the end record, at the end of the bytes, or at a record that does not fit.
    bool next(Record& record)
    {
        if (m_done || !m_reader.has(6))
            return false;
        // The record size counts 16-bit words including the 6-byte header, so words = 5 leaves 2
        // words, 4 bytes, of parameters.
        const quint32 words = m_reader.u32();
        const quint16 function = m_reader.u16();
        // Fewer than 3 words cannot even hold the header; a size running past the bytes stops the
        // walk as damaged.
        if (words < 3 || !m_reader.hasItems(words - 3, 2)) {
            m_damaged = true;
            return false;
        }
        record.function = function;
        record.params = m_reader.bytes(qsizetype(words - 3) * 2);
        // The end record is consumed but reported as false, so callers never play it and
        // reachedEnd() turns true.
        if (function == EOF_) {
            m_done = true;
            return false;
        }
        return true;
    }
    bool damaged() const { return m_damaged; }
    // False when the walk stopped with 1 to 5 stray bytes left, which is too few for a record
    // header; scanWmf refuses such a file.
    bool reachedEnd() const { return m_done || m_reader.left() == 0; }

private:
    ByteReader m_reader;
    bool m_done = false;
    bool m_damaged = false;
};

// Records that put marks on the picture; once scanWmf has seen one, later window and map-mode
// records no longer set the starting frame.
bool isDrawing(quint16 f)
{
    switch (f) {
    case LINETO:
    case POLYGON:
    case POLYLINE:
    case ELLIPSE:
    case RECTANGLE:
    case TEXTOUT:
    case POLYPOLYGON:
    case ROUNDRECT:
    case PATBLT:
    case ARC:
    case PIE:
    case CHORD:
    case BITBLT:
    case DIBBITBLT:
    case EXTTEXTOUT:
    case STRETCHBLT:
    case DIBSTRETCHBLT:
    case SETDIBTODEV:
    case STRETCHDIB:
    case SETPIXEL: return true;
    default: return false;
    }
}

QRectF rectLTRB(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// The WMF draws rectangles from the left-top corner to one short of the right-bottom.
QRectF readRect(ByteReader& r)
{
    // The parameters are stored in reverse order: bottom, right, top, left.
    const int bottom = r.i16(), right = r.i16(), top = r.i16(), left = r.i16();
    return rectLTRB(left, top, right, bottom);
}

// Returns an empty polygon, reading nothing, unless all count points of 4 bytes each are present,
// so callers treat empty as failure.
QPolygonF readPoints(ByteReader& r, int count)
{
    QPolygonF poly;
    if (!r.hasItems(count, 4))
        return poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly << r.point16();
    return poly;
}

// A bitmap of the old device-dependent kind (Bitmap16): monochrome or a plain pixel layout.
std::optional<QImage> readBitmap16(ByteReader& r, const DcState& s)
{
    r.i16(); // type
    const int width = r.i16(), height = r.i16(), widthBytes = r.i16();
    const int planes = r.u8(), bpp = r.u8();
    r.skip(4); // bits pointer
    // Refuses the bitmap before allocating anything unless its size is within the limits and every
    // row of widthBytes is present.
    if (!r.ok() || width <= 0 || height <= 0 || width > MaxSide || height > MaxSide || planes != 1 ||
        qint64(width) * height > MaxPixels || widthBytes <= 0 || !r.hasItems(qint64(widthBytes) * height, 1))
        return std::nullopt;
    // The stored row must cover the pixels: width 10 at 24 bits needs 240 bits, so widthBytes must
    // be at least 30.
    if (qint64(widthBytes) * 8 < qint64(width) * bpp)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    const QByteArrayView bits = r.bytes(qsizetype(widthBytes) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(bits.data()) + qsizetype(widthBytes) * y;
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (bpp) {
            // The most significant bit is the leftmost pixel; a set bit takes the background
            // colour and a clear bit the text colour.
            case 1: c = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? s.bkColor.rgb() : s.textColor.rgb(); break;
            case 8: c = qRgb(row[x], row[x], row[x]); break;
            // 24- and 32-bit pixels are stored blue, green, red.
            case 24: c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            case 32: c = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            // Any other depth, such as 4 or 16 bits, refuses the whole bitmap.
            default: return std::nullopt;
            }
            image.setPixel(x, y, c);
        }
    }
    return image;
}

// META_CREATEREGION: scans of rectangles, logical units.
QPainterPath readRegion(ByteReader& r)
{
    r.skip(10); // next in chain, object type, object count, region size
    const int scans = r.u16();
    r.skip(2 + 8); // max scan, bounding rectangle
    QPainterPath area;
    // Stops early on short data and keeps the rectangles read so far.
    for (int i = 0; i < scans && r.ok() && r.has(6); ++i) {
        const int count = r.u16();
        const int top = r.i16(), bottom = r.i16();
        // count is the number of x values in the scan, so it holds count / 2 left-right pairs of 4
        // bytes.
        if (!r.hasItems(count / 2, 4))
            break;
        for (int j = 0; j < count / 2; ++j) {
            const int left = r.i16(), right = r.i16();
            area.addRect(rectLTRB(left, top, right, bottom).normalized());
        }
        // Each scan ends with a second copy of its count word, read only to step past it.
        r.u16();
    }
    // The scans do not overlap: filling each rectangle by the winding rule is their union.
    area.setFillRule(Qt::WindingFill);
    return area;
}

// Turns one record at a time into DeviceContext changes or Renderer calls; it holds references
// only, so the renderer must outlive it.
class WmfPlayer {
public:
    WmfPlayer(Renderer& renderer) : m_r(renderer), m_dc(renderer.dc()) {}
    void play(const Record& rec);

private:
    void text(QPointF p, QByteArrayView bytes, const std::vector<double>& dx, int options,
              const std::optional<QRectF>& rect)
    {
        // Text bytes are decoded with the character set of the font selected when the record
        // plays.
        m_r.text(p, decodeText(bytes, m_dc.state().font), dx, options, rect);
    }
    void dibBlit(ByteReader& r, quint32 op, QRectF src, QRectF dst, int usage, bool withBitmap);

    Renderer& m_r;
    DeviceContext& m_dc;
};

void WmfPlayer::dibBlit(ByteReader& r, quint32 op, QRectF src, QRectF dst, int usage, bool withBitmap)
{
    // A blit record without a bitmap only applies the raster operation to the destination, as
    // PATBLT does.
    if (!withBitmap) {
        m_r.patBlt(dst, op);
        return;
    }
    const std::optional<QImage> image =
        decodePackedDib(r.rest(), DibOptions{usage, &m_dc.state().palette, false, &m_r.budget()});
    if (image)
        m_r.bitmap(*image, src, dst, op);
}

void WmfPlayer::play(const Record& rec)
{
    ByteReader r(rec.params);
    DcState& s = m_dc.state();
    switch (rec.function) {
    case SAVEDC: m_dc.save(); break;
    case RESTOREDC: m_dc.restore(r.i16()); break;
    case SETBKMODE: s.bkMode = r.u16(); break;
    case SETMAPMODE: m_dc.setMapMode(r.u16()); break;
    case SETROP2: s.rop2 = r.u16(); break;
    case SETPOLYFILLMODE: s.polyFillMode = r.u16(); break;
    case SETSTRETCHBLTMODE: s.stretchMode = r.u16(); break;
    case SETTEXTCHAREXTRA: s.charExtra = r.i16(); break;
    case SETTEXTALIGN: s.textAlign = r.u16(); break;
    case SETBKCOLOR: s.bkColor = colorRef(r.u32()); break;
    case SETTEXTCOLOR: s.textColor = colorRef(r.u32()); break;
    case SETWINDOWORG: {
        // WMF stores points y first, so every point parameter here is read as y and then x.
        const int y = r.i16(), x = r.i16();
        m_dc.setWindowOrg(QPointF(x, y));
        break;
    }
    case SETWINDOWEXT: {
        const int y = r.i16(), x = r.i16();
        m_dc.setWindowExt(QSizeF(x, y));
        break;
    }
    case SETVIEWPORTORG: {
        const int y = r.i16(), x = r.i16();
        m_dc.setViewportOrg(QPointF(x, y));
        break;
    }
    case SETVIEWPORTEXT: {
        const int y = r.i16(), x = r.i16();
        m_dc.setViewportExt(QSizeF(x, y));
        break;
    }
    case OFFSETWINDOWORG: {
        const int y = r.i16(), x = r.i16();
        // The offset records add to the origin currently in the state instead of replacing it.
        m_dc.setWindowOrg(s.windowOrg + QPointF(x, y));
        break;
    }
    case OFFSETVIEWPORTORG: {
        const int y = r.i16(), x = r.i16();
        m_dc.setViewportOrg(s.viewportOrg + QPointF(x, y));
        break;
    }
    case SCALEWINDOWEXT:
    case SCALEVIEWPORTEXT: {
        // The parameters are stored in reverse: y denominator, y numerator, x denominator, x
        // numerator.
        const int yd = r.i16(), yn = r.i16(), xd = r.i16(), xn = r.i16();
        // A zero denominator leaves the extent as it is instead of dividing by zero.
        if (xd == 0 || yd == 0)
            break;
        const bool window = rec.function == SCALEWINDOWEXT;
        const QSizeF e = window ? s.windowExt : s.viewportExt;
        // Each axis is scaled by numerator over denominator: an extent of 1000x500 with x 1/2 and
        // y 3/1 becomes 500x1500.
        const QSizeF scaled(e.width() * xn / xd, e.height() * yn / yd);
        window ? m_dc.setWindowExt(scaled) : m_dc.setViewportExt(scaled);
        break;
    }
    case MOVETO: {
        const int y = r.i16(), x = r.i16();
        m_r.moveTo(QPointF(x, y));
        break;
    }
    case LINETO: {
        const int y = r.i16(), x = r.i16();
        m_r.lineTo(QPointF(x, y));
        break;
    }
    case POLYGON:
    case POLYLINE: {
        const int count = r.i16();
        const QPolygonF poly = readPoints(r, count);
        // An empty polygon means too few points were stored, and the record is skipped.
        if (poly.isEmpty())
            break;
        rec.function == POLYGON ? m_r.polygon(poly) : m_r.polyline(poly);
        break;
    }
    case POLYPOLYGON: {
        const int polys = r.u16();
        // All the counts come first, one word each, then the points of every polygon in turn.
        if (!r.hasItems(polys, 2))
            break;
        std::vector<int> counts;
        counts.reserve(std::size_t(polys));
        for (int i = 0; i < polys; ++i)
            counts.push_back(r.u16());
        QPainterPath path;
        for (int c : counts) {
            const QPolygonF poly = readPoints(r, c);
            // If any polygon's points are short the whole record is dropped and nothing is drawn.
            if (poly.size() != c)
                return;
            // Every polygon is closed and joined into one path, so a single fill covers all of
            // them together.
            path.addPath(m_r.pathOf(poly, true));
        }
        m_r.closedShape(path);
        break;
    }
    case RECTANGLE: {
        QPainterPath p;
        p.addRect(readRect(r).normalized());
        m_r.closedShape(p);
        break;
    }
    case ROUNDRECT: {
        const int h = r.i16(), w = r.i16();
        QPainterPath p;
        // The corner ellipse's height and width come before the rectangle and are halved into
        // radii: a 20x10 corner gives radii 10 and 5.
        p.addRoundedRect(readRect(r).normalized(), std::abs(w) / 2.0, std::abs(h) / 2.0);
        m_r.closedShape(p);
        break;
    }
    case ELLIPSE: {
        QPainterPath p;
        p.addEllipse(readRect(r).normalized());
        m_r.closedShape(p);
        break;
    }
    case ARC:
    case PIE:
    case CHORD: {
        // The end point comes first, then the start point, then the bounding box.
        const int ye = r.i16(), xe = r.i16(), ys = r.i16(), xs = r.i16();
        const QRectF box = readRect(r);
        const auto kind = rec.function == ARC   ? Renderer::ArcKind::Arc
                          : rec.function == PIE ? Renderer::ArcKind::Pie
                                                : Renderer::ArcKind::Chord;
        m_r.arc(box, QPointF(xs, ys), QPointF(xe, ye), kind);
        break;
    }
    case SETPIXEL: {
        // The colour comes before the point.
        const QColor c = colorRef(r.u32());
        const int y = r.i16(), x = r.i16();
        m_r.setPixel(QPointF(x, y), c);
        break;
    }
    case TEXTOUT: {
        const int count = r.i16();
        // count is the string's length in bytes; the string is padded to an even length before the
        // y and x words.
        if (count <= 0 || !r.has(count))
            break;
        const QByteArrayView bytes = r.bytes(count);
        // Skips the pad byte: a 5-byte string takes 6 bytes.
        if (count & 1)
            r.skip(1);
        const int y = r.i16(), x = r.i16();
        if (r.ok())
            text(QPointF(x, y), bytes, {}, 0, std::nullopt);
        break;
    }
    case EXTTEXTOUT: {
        const int y = r.i16(), x = r.i16();
        const int count = r.i16();
        const int options = r.u16();
        std::optional<QRectF> rect;
        // The clipping or opaque rectangle is present only when one of these options is set, and
        // is stored left, top, right, bottom, unlike readRect's order.
        if (options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED)) {
            const int left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
            rect = rectLTRB(left, top, right, bottom).normalized();
        }
        if (!r.ok() || count < 0 || !r.has(count))
            break;
        const QByteArrayView bytes = r.bytes(count);
        if (count & 1)
            r.skip(1);
        std::vector<double> dx;
        // Advances are used only when all count of them are present; otherwise dx stays empty and
        // the renderer's own spacing applies.
        if (r.hasItems(count, 2)) {
            dx.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i)
                dx.push_back(r.i16());
        }
        // An empty string still paints its opaque rectangle; otherwise the record draws nothing.
        if (count == 0) {
            if (rect && (options & gdi::ETO_OPAQUE))
                m_r.text(QPointF(x, y), QString(), {}, options, rect);
            break;
        }
        // For a double-byte character set the advances come per byte: give each character
        // the sum of its bytes' advances.
        const QString decoded = decodeText(bytes, s.font);
        // Merging is needed only when bytes and characters differ in number: 3 bytes decoding to
        // 'A' plus one double-byte character, with dx 8, 7, 7, give advances 8 and 14.
        if (!dx.empty() && decoded.size() != count) {
            std::vector<double> merged;
            qsizetype used = 0;
            for (qsizetype i = 0; i < decoded.size() && used < count; ++i) {
                // ASCII and the half-width katakana are one byte in every such set.
                const char16_t c = decoded[i].unicode();
                const qsizetype n = c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
                double sum = 0;
                for (qsizetype k = 0; k < n && used < count; ++k)
                    sum += dx[std::size_t(used++)];
                merged.push_back(sum);
            }
            dx = std::move(merged);
        }
        m_r.text(QPointF(x, y), decoded, dx, options, rect);
        break;
    }
    case CREATEPENINDIRECT: {
        Pen pen;
        pen.style = r.u16();
        // The width is the x of a point, made positive; the following word is that point's y, read
        // only to step past it.
        pen.width = std::abs(r.i16());
        r.i16();
        pen.color = colorRef(r.u32());
        m_dc.addObject(pen);
        break;
    }
    case CREATEBRUSHINDIRECT: {
        Brush brush;
        brush.style = r.u16();
        brush.color = colorRef(r.u32());
        brush.hatch = r.u16();
        m_dc.addObject(brush);
        break;
    }
    case DIBCREATEPATTERNBRUSH: {
        // With BS_PATTERN style an old Bitmap16 follows; any other style means a packed DIB read
        // with the given colour usage.
        const int style = r.u16();
        const int usage = r.u16();
        Brush brush;
        brush.style = gdi::BS_DIBPATTERN;
        if (style == gdi::BS_PATTERN) {
            if (auto img = readBitmap16(r, s))
                brush.pattern = *img;
        } else if (auto img =
                       decodePackedDib(r.rest(), DibOptions{usage, &m_dc.state().palette, false, &m_r.budget()})) {
            brush.pattern = *img;
        }
        // The brush is added even when its pattern could not be decoded, leaving the pattern
        // empty.
        m_dc.addObject(brush);
        break;
    }
    case CREATEPATTERNBRUSH: {
        Brush brush;
        brush.style = gdi::BS_PATTERN;
        if (auto img = readBitmap16(r, s))
            brush.pattern = *img;
        m_dc.addObject(brush);
        break;
    }
    case CREATEFONTINDIRECT: {
        Font font;
        font.height = r.i16();
        font.width = r.i16();
        font.escapement = r.i16();
        r.i16(); // orientation
        font.weight = r.i16();
        font.italic = r.u8();
        font.underline = r.u8();
        font.strikeOut = r.u8();
        font.charset = r.u8();
        // Skips the four one-byte fields between the charset and the face name.
        r.skip(4);
        // The face name is at most 32 bytes, cut at its first NUL and read as Latin-1.
        const QByteArrayView face = r.rest().first(std::min<qsizetype>(32, r.left()));
        const qsizetype end = face.indexOf('\0');
        font.face = QString::fromLatin1(end >= 0 ? face.first(end) : face);
        m_dc.addObject(font);
        break;
    }
    case CREATEPALETTE: {
        r.u16();
        // The first word is read only to step past it; each entry after the count is 4 bytes of
        // red, green, blue and a flag byte.
        const int count = r.u16();
        Palette p;
        if (r.hasItems(count, 4)) {
            for (int i = 0; i < count; ++i) {
                const int red = r.u8(), g = r.u8(), b = r.u8();
                r.u8();
                p.colors.push_back(QColor(red, g, b));
            }
        }
        // A palette with too few entries for its count is still added, but empty.
        m_dc.addObject(p);
        break;
    }
    case CREATEREGION: {
        Region region;
        const QPainterPath area = readRegion(r);
        // The region is turned into device coordinates once, when created, so later window or
        // viewport changes do not move it; if chargeClip refuses, the region keeps its default
        // area.
        if (m_r.chargeClip(area))
            region.area = m_r.toDevice(area);
        m_dc.addObject(region);
        break;
    }
    case SELECTOBJECT: m_dc.select(r.u16()); break;
    case SELECTPALETTE: {
        const Object* o = m_dc.object(r.u16());
        // Selecting a palette copies its colours into the state, where DIB decoding reads them.
        if (const auto* p = o ? std::get_if<Palette>(o) : nullptr)
            s.palette = p->colors;
        break;
    }
    case DELETEOBJECT: m_dc.deleteObject(r.u16()); break;
    case SELECTCLIPREGION: {
        const quint16 index = r.u16();
        const Object* o = m_dc.object(index);
        if (const auto* region = o ? std::get_if<Region>(o) : nullptr)
            s.clip = region->area;
        else
            s.clip.reset(); // region 0 or none: the whole picture again
        break;
    }
    case FILLREGION:
    case PAINTREGION:
    case FRAMEREGION:
    case INVERTREGION: {
        const quint16 regionIndex = r.u16();
        const Object* o = m_dc.object(regionIndex);
        const auto* region = o ? std::get_if<Region>(o) : nullptr;
        if (!region)
            break;
        // PAINTREGION fills with the current brush's colour, or with an empty brush when that
        // brush is null; FRAMEREGION and INVERTREGION draw nothing here.
        if (rec.function == PAINTREGION) {
            m_r.fillArea(region->area, s.brush.style == gdi::BS_NULL ? QBrush() : QBrush(s.brush.color));
        } else if (rec.function == FILLREGION) {
            // FILLREGION carries a brush index after the region index and fills with that brush's
            // colour.
            const Object* b = m_dc.object(r.u16());
            if (const auto* brush = b ? std::get_if<Brush>(b) : nullptr)
                m_r.fillArea(region->area, QBrush(brush->color));
        }
        break;
    }
    case INTERSECTCLIPRECT:
    case EXCLUDECLIPRECT: {
        const QRectF rect = readRect(r).normalized();
        // The rectangle is mapped to device space with the mapping in force now, matching the
        // stored clip, which is kept in device coordinates.
        const QPainterPath area = m_r.toDevice(rect);
        if (m_r.chargeClip(area))
            rec.function == INTERSECTCLIPRECT ? m_dc.intersectClip(area) : m_dc.excludeClip(area);
        break;
    }
    case OFFSETCLIPRGN: {
        const int y = r.i16(), x = r.i16();
        if (s.clip) {
            // The offset is in logical units and the clip in device units; mapping both ends
            // removes the origin shift, so with a scale of 2 an offset of 5 moves the clip 10.
            const QPointF d = m_dc.toDevice().map(QPointF(x, y)) - m_dc.toDevice().map(QPointF(0, 0));
            s.clip->translate(d);
        }
        break;
    }
    case PATBLT: {
        const quint32 op = r.u32();
        // The parameters after the operation come h, w, y, x.
        const int h = r.i16(), w = r.i16(), y = r.i16(), x = r.i16();
        m_r.patBlt(QRectF(x, y, w, h), op);
        break;
    }
    case DIBBITBLT: {
        // Without a bitmap the record holds one more word before the destination.
        const bool withBitmap = rec.params.size() > 18;
        const quint32 op = r.u32();
        const int ySrc = r.i16(), xSrc = r.i16();
        if (!withBitmap)
            r.i16();
        const int h = r.i16(), w = r.i16(), yDst = r.i16(), xDst = r.i16();
        // Passes usage 0 because these records store no colour usage word.
        dibBlit(r, op, QRectF(xSrc, ySrc, w, h), QRectF(xDst, yDst, w, h), 0, withBitmap);
        break;
    }
    case DIBSTRETCHBLT: {
        // The same rule as DIBBITBLT, with 4 more bytes for the source size: 22 without a bitmap.
        const bool withBitmap = rec.params.size() > 22;
        const quint32 op = r.u32();
        const int sh = r.i16(), sw = r.i16(), ySrc = r.i16(), xSrc = r.i16();
        if (!withBitmap)
            r.i16();
        const int dh = r.i16(), dw = r.i16(), yDst = r.i16(), xDst = r.i16();
        dibBlit(r, op, QRectF(xSrc, ySrc, sw, sh), QRectF(xDst, yDst, dw, dh), 0, withBitmap);
        break;
    }
    case STRETCHDIB: {
        const quint32 op = r.u32();
        // STRETCHDIB carries its colour usage right after the operation.
        const int usage = r.u16();
        const int sh = r.i16(), sw = r.i16(), ySrc = r.i16(), xSrc = r.i16();
        const int dh = r.i16(), dw = r.i16(), yDst = r.i16(), xDst = r.i16();
        if (r.ok())
            dibBlit(r, op, QRectF(xSrc, ySrc, sw, sh), QRectF(xDst, yDst, dw, dh), usage, true);
        break;
    }
    case SETDIBTODEV: {
        // The scan count and start scan are not used; the whole DIB is copied with SRCCOPY.
        const int usage = r.u16();
        r.u16(); // scan count
        r.u16(); // start scan
        const int ySrc = r.i16(), xSrc = r.i16(), h = r.i16(), w = r.i16(), yDst = r.i16(), xDst = r.i16();
        if (r.ok())
            dibBlit(r, rop::SRCCOPY, QRectF(xSrc, ySrc, w, h), QRectF(xDst, yDst, w, h), usage, true);
        break;
    }
    case BITBLT:
    case STRETCHBLT: {
        const bool stretch = rec.function == STRETCHBLT;
        // The same size test as the DIB blits, but the bitmap that follows is an old Bitmap16.
        const bool withBitmap = rec.params.size() > (stretch ? 22 : 18);
        const quint32 op = r.u32();
        int sh = 0, sw = 0;
        if (stretch) {
            sh = r.i16();
            sw = r.i16();
        }
        const int ySrc = r.i16(), xSrc = r.i16();
        if (!withBitmap)
            r.i16();
        const int dh = r.i16(), dw = r.i16(), yDst = r.i16(), xDst = r.i16();
        // BITBLT has no source size, so the source is the destination's size.
        if (!stretch) {
            sh = dh;
            sw = dw;
        }
        if (!withBitmap) {
            m_r.patBlt(QRectF(xDst, yDst, dw, dh), op);
        } else if (auto image = readBitmap16(r, s)) {
            m_r.bitmap(*image, QRectF(xSrc, ySrc, sw, sh), QRectF(xDst, yDst, dw, dh), op);
        }
        break;
    }
    default:
        // Palettes, escapes (comments), mapper flags, layout and flood fills change nothing drawn here.
        break;
    }
}

} // namespace

// Returns nullopt when a header is wrong, any record is damaged or stray bytes follow, or nothing
// tells the picture's size.
std::optional<Frame> scanWmf(QByteArrayView bytes, const Hints& hints)
{
    ByteReader r(bytes);
    Frame frame;
    bool placeable = false;
    QRectF bbox;
    int inch = 0;
    // A placeable header is 22 bytes: key, a handle word, the bounding box left, top, right,
    // bottom, units per inch and 6 more bytes.
    if (r.u32() == PlaceableKey) {
        placeable = true;
        r.u16();
        const int left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
        inch = r.u16();
        r.skip(6);
        bbox = rectLTRB(left, top, right, bottom);
    } else {
        r.seek(0);
    }
    // Checks type, header size in words (9, that is 18 bytes) and version; the size, largest
    // record and last word are read only to step past them.
    const qsizetype headerStart = r.pos();
    const quint16 type = r.u16();
    const quint16 headerWords = r.u16();
    const quint16 version = r.u16();
    r.u32(); // size
    frame.objects = r.u16();
    r.u32(); // largest record
    r.u16();
    if (!r.ok() || (type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return std::nullopt;
    frame.firstRecord = headerStart + 18;

    // Finds the window the drawing starts in, and checks that every record fits.
    std::optional<QPointF> org;
    std::optional<QSizeF> ext;
    // A placeable file is always measured as anisotropic; otherwise the hinted mode is clamped to
    // the valid range 1 to 8.
    int mapMode = placeable ? gdi::MM_ANISOTROPIC : std::clamp(hints.wmfMapMode, 1, 8);
    bool drawn = false;
    Walker walker(bytes, frame.firstRecord);
    Record rec;
    while (walker.next(rec)) {
        ++frame.records;
        ByteReader p(rec.params);
        // Only records before the first drawing record set the starting frame; later ones are
        // applied while playing.
        if (!drawn) {
            if (rec.function == SETWINDOWORG && p.has(4)) {
                const int y = p.i16(), x = p.i16();
                org = QPointF(x, y);
            } else if (rec.function == SETWINDOWEXT && p.has(4)) {
                const int y = p.i16(), x = p.i16();
                // A zero extent on either axis is ignored, since it could not map any size.
                if (x != 0 && y != 0)
                    ext = QSizeF(x, y);
            } else if (rec.function == SETMAPMODE && p.has(2)) {
                const int m = p.u16();
                if (m >= 1 && m <= 8)
                    mapMode = m;
            }
        }
        drawn = drawn || isDrawing(rec.function);
    }
    // The whole file is refused if the walk ended early, not at the end record or the last byte.
    if (walker.damaged() || !walker.reachedEnd())
        return std::nullopt;

    const QSizeF hinted = hints.extentHiMetric;
    const bool hasHint = hinted.width() > 0 && hinted.height() > 0;
    frame.mapMode = mapMode;
    if (placeable) {
        const QRectF n = bbox.normalized();
        if (n.isEmpty() || inch <= 0)
            return std::nullopt;
        frame.windowOrg = bbox.topLeft();
        frame.windowExt = bbox.size();
        // The box is in the header's units per inch: 2880 wide at 1440 per inch is 2 inches, 144
        // points.
        frame.naturalPoints = n.size() / inch * 72;
    } else if (mapMode == gdi::MM_ANISOTROPIC || mapMode == gdi::MM_ISOTROPIC) {
        frame.windowOrg = org.value_or(QPointF(0, 0));
        if (ext) {
            frame.windowExt = *ext;
        } else if (hasHint) {
            // The hint is in hundredths of a millimetre; 2540 of them are an inch, 1440 units, so
            // a 2540x1270 hint gives a 1440x720 window.
            frame.windowExt = hinted * (1440 / 2540.0);
        } else {
            return std::nullopt; // nothing tells how big the picture is
        }
        const QSizeF e(std::abs(frame.windowExt.width()), std::abs(frame.windowExt.height()));
        // A hint wins for the size in points (2540 hundredths of a millimetre are 72 points);
        // otherwise the window extent is taken as 1440 units per inch.
        frame.naturalPoints = hasHint ? hinted * (72 / 2540.0) : e * (72 / 1440.0);
    } else {
        // A fixed mapping mode: the picture's size is in its own units.
        const double mm = millimetresPerUnit(mapMode);
        frame.windowOrg = org.value_or(QPointF(0, 0));
        QSizeF e;
        if (hasHint)
            e = hinted / (mm * 100);
        else if (ext)
            e = QSizeF(std::abs(ext->width()), std::abs(ext->height()));
        else
            return std::nullopt;
        frame.windowExt = e;
        // 500 units of 0.1 mm are 50 mm, about 141.7 points.
        frame.naturalPoints = e * (mm / 25.4 * 72);
        frame.unitsPerMm = QSizeF(1 / mm, 1 / mm); // one logical unit is one device unit
    }
    const QSizeF e(std::abs(frame.windowExt.width()), std::abs(frame.windowExt.height()));
    // A window with no width or height is refused.
    if (e.isEmpty())
        return std::nullopt;
    // The viewport is set to the window's size at the origin, so one logical unit becomes one
    // device unit.
    frame.viewportOrg = QPointF(0, 0);
    frame.viewportExt = e;
    frame.device = QRectF(QPointF(0, 0), e);
    if (mapMode == gdi::MM_ANISOTROPIC || mapMode == gdi::MM_ISOTROPIC || placeable) {
        // A later switch to a fixed mode measures in the picture's own millimetres.
        const QSizeF mm = frame.naturalPoints * (25.4 / 72);
        if (mm.width() > 0 && mm.height() > 0)
            frame.unitsPerMm = QSizeF(e.width() / mm.width(), e.height() / mm.height());
    }
    return frame;
}

// Needs a frame from scanWmf over the same bytes; each record costs one unit of the renderer's
// budget and playing stops as soon as the budget refuses.
void playWmf(QByteArrayView bytes, const Frame& frame, Renderer& renderer)
{
    DeviceContext& dc = renderer.dc();
    dc.setTableSize(frame.objects);
    WmfPlayer player(renderer);
    Walker walker(bytes, frame.firstRecord);
    Record rec;
    while (walker.next(rec)) {
        if (!renderer.budget().spend(1))
            return;
        player.play(rec);
    }
}

} // namespace metafile
