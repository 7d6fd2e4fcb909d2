/*
 * Reads and plays Enhanced Metafile records through a Renderer. scanEmf checks the header and
 * walks every record once with a Walker, counting them and confirming that the stream ends
 * cleanly. It then works out the picture's device rectangle and its natural size in points, and
 * stores them in a Frame. playEmf walks the same records again from frame.firstRecord, charges the
 * renderer's budget one unit per record, and hands each record to EmfPlayer::play. play decodes
 * the parameters and either changes the DeviceContext state or calls the Renderer, and bitmaps go
 * through recordDib to decodeDib with the draw's budget and selected palette.
 */
#include "platform/bytes/ByteReader.h"
#include "platform/metafile/Dib.h"
#include "platform/metafile/Players.h"

#include <QPainter>

#include <cmath>

namespace metafile {

using bytes::ByteReader;

namespace {

// Compared with the header's signature field at byte 40 in scanEmf; a mismatch refuses the file.
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"

// Record type numbers as they appear in the first 32-bit field of each record. Types without a
// case in EmfPlayer::play fall into its default branch, and EOF_ ends the walk in Walker::next.
enum : quint32 {
    HEADER = 1,
    POLYBEZIER = 2,
    POLYGON = 3,
    POLYLINE = 4,
    POLYBEZIERTO = 5,
    POLYLINETO = 6,
    POLYPOLYLINE = 7,
    POLYPOLYGON = 8,
    SETWINDOWEXTEX = 9,
    SETWINDOWORGEX = 10,
    SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12,
    SETBRUSHORGEX = 13,
    EOF_ = 14,
    SETPIXELV = 15,
    SETMAPPERFLAGS = 16,
    SETMAPMODE = 17,
    SETBKMODE = 18,
    SETPOLYFILLMODE = 19,
    SETROP2 = 20,
    SETSTRETCHBLTMODE = 21,
    SETTEXTALIGN = 22,
    SETCOLORADJUSTMENT = 23,
    SETTEXTCOLOR = 24,
    SETBKCOLOR = 25,
    OFFSETCLIPRGN = 26,
    MOVETOEX = 27,
    SETMETARGN = 28,
    EXCLUDECLIPRECT = 29,
    INTERSECTCLIPRECT = 30,
    SCALEVIEWPORTEXTEX = 31,
    SCALEWINDOWEXTEX = 32,
    SAVEDC = 33,
    RESTOREDC = 34,
    SETWORLDTRANSFORM = 35,
    MODIFYWORLDTRANSFORM = 36,
    SELECTOBJECT = 37,
    CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39,
    DELETEOBJECT = 40,
    ANGLEARC = 41,
    ELLIPSE = 42,
    RECTANGLE = 43,
    ROUNDRECT = 44,
    ARC = 45,
    CHORD = 46,
    PIE = 47,
    SELECTPALETTE = 48,
    CREATEPALETTE = 49,
    SETPALETTEENTRIES = 50,
    RESIZEPALETTE = 51,
    REALIZEPALETTE = 52,
    EXTFLOODFILL = 53,
    LINETO = 54,
    ARCTO = 55,
    POLYDRAW = 56,
    SETARCDIRECTION = 57,
    SETMITERLIMIT = 58,
    BEGINPATH = 59,
    ENDPATH = 60,
    CLOSEFIGURE = 61,
    FILLPATH = 62,
    STROKEANDFILLPATH = 63,
    STROKEPATH = 64,
    FLATTENPATH = 65,
    WIDENPATH = 66,
    SELECTCLIPPATH = 67,
    ABORTPATH = 68,
    GDICOMMENT = 70,
    FILLRGN = 71,
    FRAMERGN = 72,
    INVERTRGN = 73,
    PAINTRGN = 74,
    EXTSELECTCLIPRGN = 75,
    BITBLT = 76,
    STRETCHBLT = 77,
    MASKBLT = 78,
    PLGBLT = 79,
    SETDIBITSTODEVICE = 80,
    STRETCHDIBITS = 81,
    EXTCREATEFONTINDIRECTW = 82,
    EXTTEXTOUTA = 83,
    EXTTEXTOUTW = 84,
    POLYBEZIER16 = 85,
    POLYGON16 = 86,
    POLYLINE16 = 87,
    POLYBEZIERTO16 = 88,
    POLYLINETO16 = 89,
    POLYPOLYLINE16 = 90,
    POLYPOLYGON16 = 91,
    POLYDRAW16 = 92,
    CREATEMONOBRUSH = 93,
    CREATEDIBPATTERNBRUSHPT = 94,
    EXTCREATEPEN = 95,
    POLYTEXTOUTA = 96,
    POLYTEXTOUTW = 97,
    SETICMMODE = 98,
    SMALLTEXTOUT = 108,
    ALPHABLEND = 114,
    TRANSPARENTBLT = 116,
    GRADIENTFILL = 118
};

// One record as Walker::next yields it; both fields are views that hold no bytes of their own.
struct Record {
    quint32 type = 0;
    QByteArrayView whole;  // with the 8-byte record header, for the offsets some records give
    QByteArrayView params; // after it
};

// Steps through the records from a start offset, one per next() call. It stops at the end-of-file
// record or when fewer than 8 bytes are left. It also stops at a record whose size is below 8 or
// runs past the data, and only that last case marks the stream damaged.
class Walker {
public:
    Walker(QByteArrayView bytes, qsizetype first) : m_reader(bytes) { m_reader.seek(first); }
    bool next(Record& record)
    {
        // Fewer than 8 bytes left, trailing slack included, end the walk without marking damage;
        // reachedEnd then tells whether every byte was used.
        if (m_done || !m_reader.has(8))
            return false;
        const qsizetype start = m_reader.pos();
        const quint32 type = m_reader.u32();
        const quint32 size = m_reader.u32();
        // size counts the 8 header bytes, so a size below 8 cannot be a record, and a size of
        // exactly 8 gives empty params. For example, a size of 20 needs 12 more bytes after the
        // type and size fields.
        if (size < 8 || !m_reader.has(qsizetype(size) - 8)) {
            m_damaged = true;
            return false;
        }
        // The record is filled in even for EOF_, but next then returns false, so callers only ever
        // act on the records before it.
        record.type = type;
        record.whole = m_reader.whole().sliced(start, qsizetype(size));
        record.params = m_reader.bytes(qsizetype(size) - 8);
        if (type == EOF_) {
            m_done = true;
            return false;
        }
        return true;
    }
    bool damaged() const { return m_damaged; }
    // True after EOF_, or when the last record ended exactly at the end of the bytes. Four stray
    // bytes after the last record with no EOF_ make this false, and scanEmf then refuses the file.
    bool reachedEnd() const { return m_done || m_reader.left() == 0; }

private:
    ByteReader m_reader;
    bool m_done = false;
    bool m_damaged = false;
};

// RECTL: four signed 32-bit values (left, top, right, bottom) taken as corners, so an inverted
// rectangle has a negative width or height until normalized() is called.
QRectF readRectL(ByteReader& r)
{
    const int left = r.i32(), top = r.i32(), right = r.i32(), bottom = r.i32();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Reads count points as 16-bit pairs when small and as 32-bit pairs otherwise. hasItems checks
// count times the item size against the bytes left before anything is reserved. A huge count in a
// short record therefore yields an empty polygon rather than a partial one.
QPolygonF readPoints(ByteReader& r, quint32 count, bool small)
{
    QPolygonF poly;
    if (!r.hasItems(count, small ? 4 : 8))
        return poly;
    poly.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        poly << (small ? r.point16() : r.point32());
    return poly;
}

// RGNDATA: a header and rectangles, device units.
std::optional<QPainterPath> readRegion(ByteReader& r, quint32 size)
{
    // Below 32 bytes there is no room for the RGNDATA header. The rectangles are read from a
    // sub-reader holding exactly size bytes, so a count that disagrees with size cannot read past
    // the region.
    if (size < 32 || !r.has(qsizetype(size)))
        return std::nullopt;
    ByteReader d(r.bytes(qsizetype(size)));
    // The header's own size and type are skipped, the third field is the rectangle count, and the
    // fourth field and the 16-byte bounds are skipped.
    d.u32();
    d.u32();
    const quint32 count = d.u32();
    d.u32();
    d.skip(16);
    // Each rectangle takes 16 bytes; for example, a count of 3 needs 48 bytes after the 32-byte
    // header, so size must be at least 80.
    if (!d.hasItems(count, 16))
        return std::nullopt;
    QPainterPath area;
    for (quint32 i = 0; i < count; ++i)
        area.addRect(readRectL(d));
    // Every rectangle is added with the same winding, so with WindingFill overlapping rectangles
    // form a union instead of cancelling as they would under odd-even fill.
    area.setFillRule(Qt::WindingFill);
    return area;
}

// XFORM: six 32-bit floats in the order eM11, eM12, eM21, eM22, eDx, eDy, which is the argument
// order of QTransform's constructor.
QTransform readXForm(ByteReader& r)
{
    const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(), dy = r.f32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// A bitmap a record carries by offsets from its own start.
std::optional<QImage> recordDib(const Record& rec, quint32 offBmi, quint32 cbBmi, quint32 offBits, quint32 cbBits,
                                const DibOptions& options)
{
    // Offsets and sizes are compared in 64 bits against the whole record, its 8-byte header
    // included. Testing cbBmi against n - offBmi, rather than adding offBmi + cbBmi, keeps the sum
    // from wrapping. For example, in a 100-byte record an offBmi of 40 with a cbBmi of 60 passes,
    // while a cbBmi of 61 fails. An empty header is refused, but empty bits go on to decodeDib.
    const qsizetype n = rec.whole.size();
    if (cbBmi == 0 || offBmi > quint64(n) || cbBmi > quint64(n) - offBmi || offBits > quint64(n) ||
        cbBits > quint64(n) - offBits)
        return std::nullopt;
    return decodeDib(rec.whole.sliced(offBmi, cbBmi), rec.whole.sliced(offBits, cbBits), options);
}

// Plays one record at a time against a Renderer and that renderer's DeviceContext. It keeps no
// state of its own, so everything a record changes lives in the DeviceContext or the Renderer.
class EmfPlayer {
public:
    explicit EmfPlayer(Renderer& renderer) : m_r(renderer), m_dc(renderer.dc()) {}
    void play(const Record& rec);

private:
    void poly(const Record& rec, bool small);
    void polyPoly(const Record& rec, bool small);
    void text(const Record& rec, bool wide);
    void smallText(const Record& rec);
    void polyDraw(const Record& rec, bool small);
    void blend(const Record& rec);
    // Points at the palette in the DC state current at the time of the call, and leaves
    // premultiplied alpha off unless the caller sets it afterwards.
    DibOptions dibOptions(int usage) const { return DibOptions{usage, &m_dc.state().palette, false, &m_r.budget()}; }

    Renderer& m_r;
    DeviceContext& m_dc;
};

// Shared by the ten single-polygon record types: it skips the 16-byte bounds, reads the point
// count and the points, and dispatches on the record type.
void EmfPlayer::poly(const Record& rec, bool small)
{
    ByteReader r(rec.params);
    r.skip(16); // bounds
    const quint32 count = r.u32();
    const QPolygonF points = readPoints(r, count, small);
    // A count that overruns the record also gives an empty polygon, so a short record draws
    // nothing.
    if (points.isEmpty())
        return;
    switch (rec.type) {
    case POLYGON:
    case POLYGON16: m_r.polygon(points); break;
    case POLYLINE:
    case POLYLINE16: m_r.polyline(points); break;
    case POLYBEZIER:
    case POLYBEZIER16: m_r.polyBezier(points); break;
    case POLYBEZIERTO:
    case POLYBEZIERTO16: m_r.polyBezierTo(points); break;
    case POLYLINETO:
    case POLYLINETO16: m_r.polylineTo(points); break;
    default: break;
    }
}

// Layout: bounds, the number of polygons, the total number of points, one count per polygon, and
// then all the points together.
void EmfPlayer::polyPoly(const Record& rec, bool small)
{
    ByteReader r(rec.params);
    r.skip(16);
    const quint32 polys = r.u32();
    const quint32 total = r.u32();
    // The counts are checked against the bytes left before reserving, so a large polys value in a
    // short record reserves nothing.
    if (!r.hasItems(polys, 4))
        return;
    std::vector<quint32> counts;
    counts.reserve(polys);
    // Summed in 64 bits so the counts cannot wrap around to match total. For example, counts of 3
    // and 4 need a total of 7, and then 7 points must follow.
    quint64 sum = 0;
    for (quint32 i = 0; i < polys; ++i) {
        counts.push_back(r.u32());
        sum += counts.back();
    }
    if (sum != total || !r.hasItems(qint64(total), small ? 4 : 8))
        return;
    const bool closed = rec.type == POLYPOLYGON || rec.type == POLYPOLYGON16;
    QPainterPath path;
    // Each polygon becomes its own subpath, and the combined path is drawn in a single call.
    // closed decides between polygons and polylines.
    for (quint32 c : counts)
        path.addPath(m_r.pathOf(readPoints(r, c, small), closed));
    closed ? m_r.closedShape(path) : m_r.openShape(path);
}

// EMREXTTEXTOUT: graphics mode and scales, then an EMRTEXT block holding the reference point,
// character count, string offset, options, rectangle and spacing offset. The offsets count from
// the record's start, which is why rec.whole is sliced.
void EmfPlayer::text(const Record& rec, bool wide)
{
    ByteReader r(rec.params);
    r.skip(16); // bounds
    r.u32();    // graphics mode
    r.skip(8);  // scales
    const QPointF reference = r.point32();
    const quint32 count = r.u32();
    const quint32 offString = r.u32();
    const int options = int(r.u32());
    const QRectF rect = readRectL(r);
    const quint32 offDx = r.u32();
    // A record too short for any of these fields stops here.
    if (!r.ok())
        return;
    const qsizetype n = rec.whole.size();
    // The string's byte length is count UTF-16 units when wide and count bytes otherwise. It is
    // computed in 64 bits so the product cannot overflow.
    const quint64 bytes = quint64(count) * (wide ? 2 : 1);
    if (offString > quint64(n) || bytes > quint64(n) - offString)
        return;
    const QByteArrayView raw = rec.whole.sliced(offString, qsizetype(bytes));
    QString string;
    if (wide) {
        string.resize(qsizetype(count));
        for (quint32 i = 0; i < count; ++i)
            string[i] = QChar(quint16(std::uint8_t(raw[2 * i]) | std::uint8_t(raw[2 * i + 1]) << 8));
    } else {
        string = decodeText(raw, m_dc.state().font);
    }
    std::vector<double> dx;
    // With ETO_PDY each advance is an x,y pair and only the x is kept, so the check below needs
    // count times 8 bytes. For example, 5 characters need 20 bytes without the flag and 40 bytes
    // with it.
    const int step = (options & gdi::ETO_PDY) ? 2 : 1;
    // An offDx of 0, or spacing that would run past the record, leaves dx empty.
    if (offDx > 0 && offDx <= quint64(n) && quint64(count) * 4 * step <= quint64(n) - offDx) {
        ByteReader d(rec.whole.sliced(offDx));
        dx.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            dx.push_back(d.i32());
            if (step == 2)
                d.i32();
        }
    }
    // decodeText can return fewer characters than bytes, for example 2 characters from 4 bytes,
    // and then the per-byte advances no longer line up with the characters.
    if (!wide && string.size() != qsizetype(count))
        dx.clear(); // double-byte text: let the font space it
    std::optional<QRectF> clipRect;
    // The rectangle is passed only when the options say it is filled or clips; otherwise clipRect
    // stays empty.
    if (options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED))
        clipRect = rect.normalized();
    if (options & gdi::ETO_GLYPH_INDEX)
        return; // glyph numbers of a font we do not have
    m_r.text(reference, string, dx, options, clipRect);
}

// EMRSMALLTEXTOUT: reference point, count, options, graphics mode and scales, then a rectangle
// only when NoRect is clear. The characters follow as bytes when SmallChars is set and as UTF-16
// units otherwise. No spacing is carried, so an empty advance list is passed.
void EmfPlayer::smallText(const Record& rec)
{
    constexpr quint32 NoRect = 0x100, SmallChars = 0x200;
    ByteReader r(rec.params);
    const QPointF reference = r.point32();
    const quint32 count = r.u32();
    const quint32 options = r.u32();
    r.u32();   // graphics mode
    r.skip(8); // scales
    std::optional<QRectF> rect;
    if (!(options & NoRect))
        rect = readRectL(r).normalized();
    const bool small = options & SmallChars;
    // Needs 1 or 2 bytes per character; for example, 10 characters need 20 bytes unless SmallChars
    // is set.
    if (!r.ok() || !r.hasItems(count, small ? 1 : 2))
        return;
    QString string;
    if (small) {
        string = decodeText(r.bytes(qsizetype(count)), m_dc.state().font);
    } else {
        string.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i)
            string += QChar(r.u16());
    }
    // Only the opaque and clipped bits of the options reach the renderer.
    m_r.text(reference, string, {}, int(options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED)), rect);
}

void EmfPlayer::polyDraw(const Record& rec, bool small)
{
    // Points with a type each: move, line or Bézier, with a flag that closes the figure.
    ByteReader r(rec.params);
    r.skip(16);
    const quint32 count = r.u32();
    const QPolygonF points = readPoints(r, count, small);
    // The points and one type byte per point must both be present; a short record draws nothing.
    if (points.size() != qsizetype(count) || !r.has(qsizetype(count)))
        return;
    const QByteArrayView types = r.bytes(qsizetype(count));
    QPainterPath p;
    // The path starts at the DC's current position, so a leading line or curve joins from there.
    p.moveTo(m_dc.state().position);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const int type = std::uint8_t(types[i]);
        // Bit 0 is the close flag and is masked off before the switch: 6 moves, 2 draws a line and
        // 4 begins a cubic Bézier that takes three points. For example, type 3 draws a line and
        // then closes the figure.
        switch (type & ~1) {
        case 6: p.moveTo(points[i]); break;
        case 2: p.lineTo(points[i]); break;
        case 4:
            // A curve start without two more points after it adds nothing to the path, though its
            // close flag still applies.
            if (i + 2 < points.size()) {
                p.cubicTo(points[i], points[i + 1], points[i + 2]);
                i += 2;
            }
            break;
        default: break;
        }
        if (type & 1)
            p.closeSubpath();
    }
    // The last point the path reached becomes the current position for later records that continue
    // from it.
    m_dc.state().position = p.currentPosition();
    m_r.openShape(p);
}

void EmfPlayer::blend(const Record& rec)
{
    // ALPHABLEND and TRANSPARENTBLT: the same fields, the fifth says how the source blends.
    ByteReader r(rec.params);
    // Layout: bounds, destination rectangle, the blend word, source origin, source transform,
    // background colour, usage, bitmap offsets and sizes, and source size.
    r.skip(16);
    const int xDst = r.i32(), yDst = r.i32(), cxDst = r.i32(), cyDst = r.i32();
    const quint32 how = r.u32();
    const int xSrc = r.i32(), ySrc = r.i32();
    r.skip(24); // the source's transform
    r.u32();    // background colour
    const int usage = int(r.u32());
    const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    const int cxSrc = r.i32(), cySrc = r.i32();
    if (!r.ok())
        return;
    // For ALPHABLEND the blend word packs the constant alpha in bits 16 to 23 and the source-alpha
    // flag in bit 24; for TRANSPARENTBLT it is the COLORREF of the transparent colour.
    const bool alpha = rec.type == ALPHABLEND;
    DibOptions options = dibOptions(usage);
    options.alpha = alpha && ((how >> 24) & 1); // AC_SRC_ALPHA
    std::optional<QImage> image = recordDib(rec, offBmi, cbBmi, offBits, cbBits, options);
    if (!image)
        return;
    // Both branches need premultiplied ARGB32: the fade paints with QPainter, and the colour-key
    // test reads each pixel as a QRgb.
    QImage shown = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (alpha) {
        const int constant = int((how >> 16) & 0xff);
        // A constant of 255 leaves the image as it is, while lower values fade every pixel; for
        // example, 128 draws at about half opacity.
        if (constant < 255) {
            QImage faded(shown.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(constant / 255.0);
            p.drawImage(0, 0, shown);
            p.end();
            shown = faded;
        }
    } else {
        // The transparent colour's pixels are left out.
        const QRgb key = colorRef(how).rgb() & 0xffffff;
        for (int y = 0; y < shown.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                // Alpha is ignored in the comparison, and a matching pixel becomes 0, which is
                // fully transparent in premultiplied form.
                if ((line[x] & 0xffffff) == key)
                    line[x] = 0;
            }
        }
    }
    // The destination size comes from the record, so the source rectangle is stretched to fit it.
    const QRectF src(xSrc, ySrc, cxSrc, cySrc);
    m_r.bitmap(shown, src, QRectF(xDst, yDst, cxDst, cyDst), rop::SRCCOPY);
}

// Decodes one record by its type: cases that only change DC state write into s, the current state,
// and cases that draw go through m_r.
void EmfPlayer::play(const Record& rec)
{
    ByteReader r(rec.params);
    DcState& s = m_dc.state();
    switch (rec.type) {
    case POLYGON:
    case POLYLINE:
    case POLYBEZIER:
    case POLYBEZIERTO:
    case POLYLINETO: poly(rec, false); break;
    case POLYGON16:
    case POLYLINE16:
    case POLYBEZIER16:
    case POLYBEZIERTO16:
    case POLYLINETO16: poly(rec, true); break;
    case POLYPOLYGON:
    case POLYPOLYLINE: polyPoly(rec, false); break;
    case POLYPOLYGON16:
    case POLYPOLYLINE16: polyPoly(rec, true); break;
    case SETWINDOWEXTEX: {
        const int x = r.i32(), y = r.i32();
        m_dc.setWindowExt(QSizeF(x, y));
        break;
    }
    case SETWINDOWORGEX: m_dc.setWindowOrg(r.point32()); break;
    case SETVIEWPORTEXTEX: {
        const int x = r.i32(), y = r.i32();
        m_dc.setViewportExt(QSizeF(x, y));
        break;
    }
    case SETVIEWPORTORGEX: m_dc.setViewportOrg(r.point32()); break;
    case SCALEVIEWPORTEXTEX:
    case SCALEWINDOWEXTEX: {
        const int xn = r.i32(), xd = r.i32(), yn = r.i32(), yd = r.i32();
        // A zero denominator would divide by zero, so the record is ignored.
        if (xd == 0 || yd == 0)
            break;
        const bool window = rec.type == SCALEWINDOWEXTEX;
        const QSizeF e = window ? s.windowExt : s.viewportExt;
        // For example, an extent of 1000 scaled by 3/2 becomes 1500.
        const QSizeF scaled(e.width() * xn / xd, e.height() * yn / yd);
        window ? m_dc.setWindowExt(scaled) : m_dc.setViewportExt(scaled);
        break;
    }
    case SETPIXELV: {
        const QPointF p = r.point32();
        m_r.setPixel(p, colorRef(r.u32()));
        break;
    }
    case SETMAPMODE: m_dc.setMapMode(int(r.u32())); break;
    case SETBKMODE: s.bkMode = int(r.u32()); break;
    case SETPOLYFILLMODE: s.polyFillMode = int(r.u32()); break;
    case SETROP2: s.rop2 = int(r.u32()); break;
    case SETSTRETCHBLTMODE: s.stretchMode = int(r.u32()); break;
    case SETTEXTALIGN: s.textAlign = int(r.u32()); break;
    case SETTEXTCOLOR: s.textColor = colorRef(r.u32()); break;
    case SETBKCOLOR: s.bkColor = colorRef(r.u32()); break;
    // A value of 2 selects clockwise; any other value selects counterclockwise.
    case SETARCDIRECTION: s.arcClockwise = r.u32() == 2; break;
    case MOVETOEX: m_r.moveTo(r.point32()); break;
    case LINETO: m_r.lineTo(r.point32()); break;
    case SAVEDC: m_dc.save(); break;
    case RESTOREDC: m_dc.restore(r.i32()); break;
    case SETWORLDTRANSFORM: m_dc.setWorld(readXForm(r)); break;
    case MODIFYWORLDTRANSFORM: {
        const QTransform x = readXForm(r);
        const quint32 mode = r.u32();
        if (!r.ok())
            break;
        // 1 resets to the identity, 2 puts x before the current transform, 3 puts it after, and 4
        // replaces the transform; other modes change nothing.
        switch (mode) {
        case 1: m_dc.setWorld(QTransform()); break;
        case 2: m_dc.setWorld(x * s.world); break; // the new transform applies first
        // Here the current transform applies first and x after it.
        case 3: m_dc.setWorld(s.world * x); break;
        case 4: m_dc.setWorld(x); break;
        default: break;
        }
        break;
    }
    case SELECTOBJECT: m_dc.select(r.u32()); break;
    case DELETEOBJECT: m_dc.deleteObject(r.u32()); break;
    // LOGPEN: style, then the width as a point whose x is used and whose y is skipped, then the
    // colour. A negative width is taken as its magnitude.
    case CREATEPEN: {
        const quint32 index = r.u32();
        Pen pen;
        pen.style = int(r.u32());
        pen.width = std::abs(double(r.i32()));
        r.i32();
        pen.color = colorRef(r.u32());
        if (r.ok())
            m_dc.setObject(index, pen);
        break;
    }
    // EXTLOGPEN, after the index and 16 bytes of bitmap offsets: style, width, brush style and
    // colour. The style entries and any pattern bitmap are not read.
    case EXTCREATEPEN: {
        const quint32 index = r.u32();
        r.skip(16); // a bitmap for a pattern pen: drawn in its colour
        Pen pen;
        pen.style = int(r.u32());
        pen.width = r.u32();
        r.u32(); // brush style
        pen.color = colorRef(r.u32());
        if (!(pen.style & 0x10000))
            pen.width = 0; // a cosmetic pen is one pixel wide
        if (r.ok())
            m_dc.setObject(index, pen);
        break;
    }
    // LOGBRUSH: style, colour and hatch; the brush is stored only when all three were read.
    case CREATEBRUSHINDIRECT: {
        const quint32 index = r.u32();
        Brush brush;
        brush.style = int(r.u32());
        brush.color = colorRef(r.u32());
        brush.hatch = int(r.u32());
        if (r.ok())
            m_dc.setObject(index, brush);
        break;
    }
    // Both kinds become a BS_DIBPATTERN brush. If the bitmap does not decode, the brush is still
    // stored with an empty pattern, so a later selection finds a brush at that index.
    case CREATEMONOBRUSH:
    case CREATEDIBPATTERNBRUSHPT: {
        const quint32 index = r.u32();
        const int usage = int(r.u32());
        const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        Brush brush;
        brush.style = gdi::BS_DIBPATTERN;
        if (auto image = recordDib(rec, offBmi, cbBmi, offBits, cbBits, dibOptions(usage)))
            brush.pattern = *image;
        if (r.ok())
            m_dc.setObject(index, brush);
        break;
    }
    // LOGFONTW: height, width, escapement, orientation (skipped), weight, then italic, underline,
    // strike-out and charset bytes. Four one-byte fields are skipped, and the face name is read as
    // up to 32 UTF-16 units, ending at the first zero. The font is stored even when the record is
    // short.
    case EXTCREATEFONTINDIRECTW: {
        const quint32 index = r.u32();
        Font font;
        font.height = r.i32();
        font.width = r.i32();
        font.escapement = r.i32();
        r.i32();
        font.weight = r.i32();
        font.italic = r.u8();
        font.underline = r.u8();
        font.strikeOut = r.u8();
        font.charset = r.u8();
        r.skip(4);
        QString face;
        for (int i = 0; i < 32 && r.has(2); ++i) {
            const quint16 c = r.u16();
            if (c == 0)
                break;
            face += QChar(c);
        }
        font.face = face;
        m_dc.setObject(index, font);
        break;
    }
    // LOGPALETTE: a version word (skipped), an entry count, then four bytes per entry with the
    // flags byte dropped. When the entries do not fit, an empty palette is stored at the index.
    case CREATEPALETTE: {
        const quint32 index = r.u32();
        r.u16();
        const int count = r.u16();
        Palette p;
        if (r.hasItems(count, 4)) {
            for (int i = 0; i < count; ++i) {
                const int red = r.u8(), g = r.u8(), b = r.u8();
                r.u8();
                p.colors.push_back(QColor(red, g, b));
            }
        }
        m_dc.setObject(index, p);
        break;
    }
    case RECTANGLE: {
        QPainterPath p;
        p.addRect(readRectL(r).normalized());
        m_r.closedShape(p);
        break;
    }
    // The record gives the full width and height of the corner ellipse, which are halved for Qt's
    // radii; for example, 20 by 10 gives radii of 10 and 5.
    case ROUNDRECT: {
        const QRectF box = readRectL(r).normalized();
        const int w = r.i32(), h = r.i32();
        QPainterPath p;
        p.addRoundedRect(box, std::abs(double(w)) / 2, std::abs(double(h)) / 2);
        m_r.closedShape(p);
        break;
    }
    case ELLIPSE: {
        QPainterPath p;
        p.addEllipse(readRectL(r).normalized());
        m_r.closedShape(p);
        break;
    }
    case ARC:
    case CHORD:
    case PIE:
    case ARCTO: {
        // Not normalized: the renderer receives the box as recorded, together with the radial
        // start and end points.
        const QRectF box = readRectL(r);
        const QPointF start = r.point32(), end = r.point32();
        const auto kind = rec.type == ARC     ? Renderer::ArcKind::Arc
                          : rec.type == CHORD ? Renderer::ArcKind::Chord
                          : rec.type == PIE   ? Renderer::ArcKind::Pie
                                              : Renderer::ArcKind::ArcTo;
        if (r.ok())
            m_r.arc(box, start, end, kind);
        break;
    }
    // Centre, radius, then start and sweep angles in degrees. The sweep is clamped to ten full
    // turns either way. QPainterPath::arcTo draws a line from the current position to the arc's
    // start, and the arc's end becomes the new position.
    case ANGLEARC: {
        const QPointF c = r.point32();
        const double radius = r.u32();
        const double start = r.f32(), sweep = r.f32();
        if (!r.ok() || !std::isfinite(start) || !std::isfinite(sweep))
            break;
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        QPainterPath p;
        p.moveTo(s.position);
        p.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
        const QPointF end = p.currentPosition();
        m_r.openShape(p);
        s.position = end;
        break;
    }
    case BEGINPATH: m_r.beginPath(); break;
    case ENDPATH: m_r.endPath(); break;
    case CLOSEFIGURE: m_r.closeFigure(); break;
    case FILLPATH: m_r.fillPath(); break;
    case STROKEPATH: m_r.strokePath(); break;
    case STROKEANDFILLPATH: m_r.strokeAndFillPath(); break;
    case ABORTPATH: m_r.abortPath(); break;
    case FLATTENPATH: m_r.flattenPath(); break;
    case WIDENPATH: m_r.widenPath(); break;
    case SELECTCLIPPATH: m_r.selectClipPath(int(r.u32())); break;
    case EXCLUDECLIPRECT:
    case INTERSECTCLIPRECT: {
        // Mapped to device units before being combined with the clip. When r.ok() or chargeClip
        // fails, the clip stays as it was.
        const QPainterPath area = m_r.toDevice(readRectL(r).normalized());
        if (!r.ok() || !m_r.chargeClip(area))
            break;
        rec.type == INTERSECTCLIPRECT ? m_dc.intersectClip(area) : m_dc.excludeClip(area);
        break;
    }
    case OFFSETCLIPRGN: {
        const QPointF d = r.point32();
        if (s.clip)
            s.clip->translate(m_dc.toDevice().map(d) - m_dc.toDevice().map(QPointF(0, 0)));
        break;
    }
    case EXTSELECTCLIPRGN: {
        const quint32 size = r.u32();
        const int mode = int(r.u32());
        // A zero size carries no region: with RGN_COPY it clears the clip, and any other mode is
        // ignored.
        if (size == 0) {
            if (mode == gdi::RGN_COPY)
                m_dc.combineClip(std::nullopt, mode);
            break;
        }
        if (auto area = readRegion(r, size); area && m_r.chargeClip(*area))
            m_dc.combineClip(area, mode);
        break;
    }
    case FILLRGN:
    case PAINTRGN: {
        // The bounds are skipped and the region size is read; FILLRGN also names a brush object by
        // index before the region data, while PAINTRGN uses the colour of the current brush.
        r.skip(16);
        const quint32 size = r.u32();
        QBrush brush(s.brush.color);
        if (rec.type == FILLRGN) {
            const Object* o = m_dc.object(r.u32());
            const auto* b = o ? std::get_if<Brush>(o) : nullptr;
            // A missing index, or an object that is not a brush, draws nothing.
            if (!b)
                break;
            brush = QBrush(b->color);
        }
        if (auto area = readRegion(r, size))
            m_r.fillArea(*area, brush);
        break;
    }
    case BITBLT:
    case STRETCHBLT: {
        r.skip(16);
        const int xDst = r.i32(), yDst = r.i32(), cxDst = r.i32(), cyDst = r.i32();
        const quint32 op = r.u32();
        const int xSrc = r.i32(), ySrc = r.i32();
        r.skip(24); // the source's transform: the bits are drawn to the destination as given
        r.u32();    // background colour
        const int usage = int(r.u32());
        const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        // BITBLT carries no source size, so the source is taken to be the same size as the
        // destination.
        int cxSrc = cxDst, cySrc = cyDst;
        if (rec.type == STRETCHBLT) {
            cxSrc = r.i32();
            cySrc = r.i32();
        }
        if (!r.ok())
            break;
        const QRectF dst(xDst, yDst, cxDst, cyDst);
        // No bitmap header means the raster operation uses no source bitmap, so only the
        // destination rectangle is passed to patBlt.
        if (cbBmi == 0) {
            m_r.patBlt(dst, op);
            break;
        }
        if (auto image = recordDib(rec, offBmi, cbBmi, offBits, cbBits, dibOptions(usage)))
            m_r.bitmap(*image, QRectF(xSrc, ySrc, cxSrc, cySrc), dst, op);
        break;
    }
    case STRETCHDIBITS: {
        r.skip(16);
        // Order: destination origin, source origin and size, bitmap offsets and sizes, usage,
        // raster op, and then the destination size.
        const int xDst = r.i32(), yDst = r.i32(), xSrc = r.i32(), ySrc = r.i32(), cxSrc = r.i32(), cySrc = r.i32();
        const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        const int usage = int(r.u32());
        const quint32 op = r.u32();
        const int cxDst = r.i32(), cyDst = r.i32();
        if (!r.ok())
            break;
        if (auto image = recordDib(rec, offBmi, cbBmi, offBits, cbBits, dibOptions(usage))) {
            // The source rectangle counts rows from the bitmap's bottom.
            const QRectF src(xSrc, double(image->height()) - ySrc - cySrc, cxSrc, cySrc);
            m_r.bitmap(*image, src, QRectF(xDst, yDst, cxDst, cyDst), op);
        }
        break;
    }
    case SETDIBITSTODEVICE: {
        r.skip(16);
        const int xDst = r.i32(), yDst = r.i32(), xSrc = r.i32(), ySrc = r.i32(), cxSrc = r.i32(), cySrc = r.i32();
        const quint32 offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        const int usage = int(r.u32());
        if (!r.ok())
            break;
        if (auto image = recordDib(rec, offBmi, cbBmi, offBits, cbBits, dibOptions(usage))) {
            const QRectF src(xSrc, double(image->height()) - ySrc - cySrc, cxSrc, cySrc);
            // The destination takes the source size, since this record copies without stretching.
            m_r.bitmap(*image, src, QRectF(xDst, yDst, cxSrc, cySrc), rop::SRCCOPY);
        }
        break;
    }
    case EXTTEXTOUTW: text(rec, true); break;
    case SMALLTEXTOUT: smallText(rec); break;
    case POLYDRAW: polyDraw(rec, false); break;
    case POLYDRAW16: polyDraw(rec, true); break;
    case ALPHABLEND:
    case TRANSPARENTBLT: blend(rec); break;
    // Only a palette object at the index replaces the current palette; any other object, or none,
    // leaves it in place.
    case SELECTPALETTE: {
        const Object* o = m_dc.object(r.u32());
        if (const auto* p = o ? std::get_if<Palette>(o) : nullptr)
            s.palette = p->colors;
        break;
    }
    case EXTTEXTOUTA: text(rec, false); break;
    default:
        // Comments (where EMF+ records repeat the picture), palettes, colour management and
        // mapper flags leave the drawing as it is.
        break;
    }
}

} // namespace

// Reads the fixed header fields in order: type, header size, bounds, frame in 0.01 mm, signature,
// version, byte count, record count, handle count, a reserved word, the description and palette
// fields, and the reference device's size in pixels and in millimetres.
std::optional<Frame> scanEmf(QByteArrayView bytes)
{
    ByteReader r(bytes);
    const quint32 type = r.u32();
    const quint32 headerSize = r.u32();
    const QRectF bounds = readRectL(r);
    const QRectF frameRect = readRectL(r);
    const quint32 signature = r.u32();
    r.u32(); // version
    r.u32(); // bytes
    r.u32(); // records
    const int handles = r.u16();
    r.u16();
    r.skip(12); // description and palette
    const int devW = r.i32(), devH = r.i32(), mmW = r.i32(), mmH = r.i32();
    // 88 bytes is the span read so far. The header must also fit within the data, because the
    // records start right after it.
    if (!r.ok() || type != HEADER || signature != EmfSignature || headerSize < 88 || headerSize > quint64(bytes.size()))
        return std::nullopt;
    Frame frame;
    frame.objects = handles;
    frame.firstRecord = qsizetype(headerSize);
    // Device units per millimetre; for example, 1920 pixels over 508 mm gives about 3.78. When any
    // of the four sizes is not positive, 96 per inch is used instead.
    frame.unitsPerMm = (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) ? QSizeF(double(devW) / mmW, double(devH) / mmH)
                                                                    : QSizeF(96 / 25.4, 96 / 25.4);
    Walker walker(bytes, frame.firstRecord);
    Record rec;
    // This first pass only counts and validates, so a damaged stream is refused before anything is
    // drawn.
    while (walker.next(rec))
        ++frame.records;
    if (walker.damaged() || !walker.reachedEnd())
        return std::nullopt;

    // For example, a width of 2540 is 25.4 mm, which at 96 per inch gives 96 device units.
    QRectF mm = frameRect.normalized(); // 0.01 mm
    if (mm.width() > 0 && mm.height() > 0) {
        frame.device =
            QRectF(mm.left() / 100 * frame.unitsPerMm.width(), mm.top() / 100 * frame.unitsPerMm.height(),
                   mm.width() / 100 * frame.unitsPerMm.width(), mm.height() / 100 * frame.unitsPerMm.height());
    } else {
        // Without a usable frame, the bounds (already in device units) are used, and the size in
        // 0.01 mm is worked back from them.
        frame.device = bounds.normalized();
        mm = QRectF(0, 0, frame.device.width() / frame.unitsPerMm.width() * 100,
                    frame.device.height() / frame.unitsPerMm.height() * 100);
    }
    if (!(frame.device.width() > 0 && frame.device.height() > 0))
        return std::nullopt;
    // Millimetres to points at 72 per inch; for example, 25.4 mm gives 72 points.
    frame.naturalPoints = mm.size() / 100 / 25.4 * 72;
    return frame;
}

void playEmf(QByteArrayView bytes, const Frame& frame, Renderer& renderer)
{
    // The object table is sized from the header's handle count before any record can create or
    // select an object.
    renderer.dc().setTableSize(frame.objects);
    EmfPlayer player(renderer);
    Walker walker(bytes, frame.firstRecord);
    Record rec;
    while (walker.next(rec)) {
        // Each record costs one budget unit; once the budget refuses, playing stops and the
        // records after it are not drawn.
        if (!renderer.budget().spend(1))
            return;
        player.play(rec);
    }
}

} // namespace metafile
