/*
 * LeBytes is the single growing buffer both writers build on. WmfWriter frames each record as a
 * 32-bit size in 16-bit words, a function number and its parameters. EmfWriter frames each record
 * as a 32-bit type, a byte size and parameters padded to four bytes. Callers chain record methods
 * in the order a player should meet them, then call finish. finish prepends a header built from
 * the counts the writer kept and appends the end record. dib24 and colorRef put pixels and colours
 * into the layouts those records expect.
 */
#pragma once
// Writes small Windows metafiles and enhanced metafiles record by record, for tests that
// draw them and check pixels.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstring>
#include <initializer_list>

// Little-endian bytes.
class LeBytes {
public:
    // Every wider writer ends up here; only the low 8 bits are kept, so -1 stores as 0xff.
    LeBytes& u8(int v)
    {
        m_bytes.append(char(v & 0xff));
        return *this;
    }
    // Low byte first: 0x1234 appends 0x34 then 0x12; bits above 16 are dropped, so a negative
    // coordinate stores as its 16-bit two's complement.
    LeBytes& u16(int v) { return u8(v).u8(v >> 8); }
    // Two 16-bit halves, low half first, so 0x11223344 becomes the bytes 44 33 22 11.
    LeBytes& u32(quint32 v) { return u16(int(v & 0xffff)).u16(int(v >> 16)); }
    LeBytes& i32(qint32 v) { return u32(quint32(v)); }
    LeBytes& f32(float f)
    {
        // The float's bit pattern is copied unchanged, so 1.0f is stored as 0x3F800000, that is
        // the bytes 00 00 80 3F.
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    // Each value becomes 16 bits, in list order.
    LeBytes& words(std::initializer_list<int> ws)
    {
        for (int w : ws)
            u16(w);
        return *this;
    }
    LeBytes& raw(const QByteArray& b)
    {
        m_bytes += b;
        return *this;
    }
    // Appends zero bytes until the length is a multiple of `multiple`; an already aligned buffer
    // gets nothing, and 5 bytes padded to 4 become 8.
    LeBytes& pad(int multiple)
    {
        while (m_bytes.size() % multiple)
            u8(0);
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// A bottom-up 24-bit DIB of the given pixels (rows top first, as the picture shows them).
inline QByteArray dib24(const QList<QList<quint32>>& rowsTopFirst)
{
    const int h = int(rowsTopFirst.size());
    // The width comes from the first row alone.
    const int w = int(rowsTopFirst.first().size());
    LeBytes b;
    // A 40-byte BITMAPINFOHEADER: size 40, width, a positive height (meaning rows are stored
    // bottom first), one plane, 24 bits per pixel, then uncompressed (0), image size 0, and zero
    // resolutions and colour counts, so no colour table follows.
    b.u32(40).i32(w).i32(h).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    // Rows are written last first because with a positive height the first stored row is the
    // picture's bottom.
    for (int y = h - 1; y >= 0; --y) {
        // Each pixel is written blue, green, red: 0x102030 appends 30 20 10.
        for (quint32 rgb : rowsTopFirst[y])
            b.u8(int(rgb & 0xff)).u8(int((rgb >> 8) & 0xff)).u8(int(rgb >> 16));
        // Every row is padded to a 4-byte boundary: a 3-pixel row of 9 bytes gets 3 zero bytes to
        // reach 12.
        b.pad(4);
    }
    return b.bytes();
}

// COLORREF of an 0xRRGGBB colour.
inline quint32 colorRef(quint32 rgb)
{
    // Swaps the red and blue bytes: 0x112233 becomes 0x332211, with red in the low byte as
    // COLORREF keeps it.
    return ((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16);
}

// Records collect in m_records, while m_objects and m_largest track the object count and the
// largest record in words, both of which finish writes into the header.
class WmfWriter {
public:
    enum : int {
        SAVEDC = 0x001E,
        SETBKMODE = 0x0102,
        SETMAPMODE = 0x0103,
        SETROP2 = 0x0104,
        SETPOLYFILLMODE = 0x0106,
        RESTOREDC = 0x0127,
        SELECTCLIPREGION = 0x012C,
        SELECTOBJECT = 0x012D,
        SETTEXTALIGN = 0x012E,
        DIBCREATEPATTERNBRUSH = 0x0142,
        DELETEOBJECT = 0x01F0,
        SETBKCOLOR = 0x0201,
        SETTEXTCOLOR = 0x0209,
        SETWINDOWORG = 0x020B,
        SETWINDOWEXT = 0x020C,
        SETVIEWPORTORG = 0x020D,
        SETVIEWPORTEXT = 0x020E,
        LINETO = 0x0213,
        MOVETO = 0x0214,
        CREATEPENINDIRECT = 0x02FA,
        CREATEFONTINDIRECT = 0x02FB,
        CREATEBRUSHINDIRECT = 0x02FC,
        POLYGON = 0x0324,
        POLYLINE = 0x0325,
        EXCLUDECLIPRECT = 0x0415,
        INTERSECTCLIPRECT = 0x0416,
        ELLIPSE = 0x0418,
        RECTANGLE = 0x041B,
        TEXTOUT = 0x0521,
        POLYPOLYGON = 0x0538,
        ROUNDRECT = 0x061C,
        PATBLT = 0x061D,
        CREATEREGION = 0x06FF,
        ARC = 0x0817,
        PIE = 0x081A,
        CHORD = 0x0830,
        EXTTEXTOUT = 0x0A32,
        DIBSTRETCHBLT = 0x0B41,
        SETDIBTODEV = 0x0D33,
        STRETCHDIB = 0x0F43
    };

    // A record of 16-bit parameters (in the order the file stores them).
    WmfWriter& rec(int function, std::initializer_list<int> params)
    {
        LeBytes p;
        p.words(params);
        return rec(function, p.bytes());
    }
    WmfWriter& rec(int function, const QByteArray& params)
    {
        // WMF sizes count 16-bit words, so an odd-length parameter block gets one zero byte to
        // fill its last word.
        QByteArray p = params;
        if (p.size() % 2)
            p.append('\0');
        // The size in words is 3 for the record's own 32-bit size and 16-bit function, plus the
        // parameter words: SETWINDOWORG with {y, x} gives 3 + 2 = 5.
        m_records.u32(quint32(3 + p.size() / 2)).u16(function).raw(p);
        // m_largest starts at 3, the size of the end record, and only grows.
        m_largest = std::max<qsizetype>(m_largest, 3 + p.size() / 2);
        return *this;
    }

    // Common records.
    WmfWriter& window(int x, int y, int w, int h) { return rec(SETWINDOWORG, {y, x}).rec(SETWINDOWEXT, {h, w}); }
    WmfWriter& brush(quint32 rgb, int style = 0, int hatch = 0)
    {
        LeBytes p;
        // LOGBRUSH layout: 16-bit style (0 is solid), 32-bit COLORREF, 16-bit hatch.
        p.u16(style).u32(colorRef(rgb)).u16(hatch);
        // Every create record is counted for the header's object count; DELETEOBJECT records
        // written through rec do not change it.
        ++m_objects;
        return rec(CREATEBRUSHINDIRECT, p.bytes());
    }
    WmfWriter& pen(quint32 rgb, int width = 0, int style = 0)
    {
        LeBytes p;
        // LOGPEN layout: style, width as an x value with a zero y, then the COLORREF; width 0
        // gives a one-pixel pen.
        p.u16(style).u16(width).u16(0).u32(colorRef(rgb));
        ++m_objects;
        return rec(CREATEPENINDIRECT, p.bytes());
    }
    WmfWriter& font(int height, int escapement = 0, int charset = 0, const QByteArray& face = "DejaVu Sans")
    {
        LeBytes p;
        // LOGFONT fields in order: height, width 0, escapement, orientation equal to escapement,
        // weight 400, and zero italic, underline and strike-out flags, then charset. The next line
        // writes zero output precision, clip precision, quality and pitch-and-family.
        p.u16(height).u16(0).u16(escapement).u16(escapement).u16(400).u8(0).u8(0).u8(0).u8(charset);
        p.u8(0).u8(0).u8(0).u8(0);
        // The face keeps at most 31 bytes plus a terminating zero, and the record ends after that
        // zero; rec pads it to whole words.
        QByteArray name = face.left(31);
        name.append('\0');
        p.raw(name);
        ++m_objects;
        return rec(CREATEFONTINDIRECT, p.bytes());
    }
    WmfWriter& select(int index) { return rec(SELECTOBJECT, {index}); }
    WmfWriter& polygon(std::initializer_list<QPoint> points, int function = POLYGON)
    {
        LeBytes p;
        // A 16-bit point count comes first, then x,y pairs; passing POLYLINE as function reuses
        // the same layout.
        p.u16(int(points.size()));
        for (QPoint pt : points)
            p.u16(pt.x()).u16(pt.y());
        return rec(function, p.bytes());
    }
    // Stored bottom, right, top, left, the reverse of the argument order; ELLIPSE and similar
    // records share this layout through function.
    WmfWriter& rectangle(int l, int t, int r, int b, int function = RECTANGLE) { return rec(function, {b, r, t, l}); }
    WmfWriter& extTextOut(int x, int y, const QByteArray& text, const QList<int>& dx = {})
    {
        LeBytes p;
        // y comes before x, then the byte length and options 0, which means no clipping rectangle
        // follows. The text is padded to an even length, and any per-character advances come after
        // it.
        p.u16(y).u16(x).u16(int(text.size())).u16(0).raw(text).pad(2);
        for (int d : dx)
            p.u16(d);
        return rec(EXTTEXTOUT, p.bytes());
    }
    // StretchDIB of a packed DIB to a logical rectangle.
    WmfWriter& stretchDib(const QByteArray& dib, int w, int h, QRect dest, quint32 rop = 0x00CC0020)
    {
        LeBytes p;
        // The raster operation (SRCCOPY by default) and colour usage 0 come first. Then source
        // height, width, y and x, with the source origin at 0, 0.
        p.u32(rop).u16(0).u16(h).u16(w).u16(0).u16(0);
        // The destination comes as height, width, y, x, followed by the whole packed DIB.
        p.u16(dest.height()).u16(dest.width()).u16(dest.y()).u16(dest.x()).raw(dib);
        return rec(STRETCHDIB, p.bytes());
    }

    // The file: the header (and a placeable header when bbox is given), records, the end.
    QByteArray finish(const QRect& placeableBox = {}, int inch = 1440) const
    {
        LeBytes out;
        // A null rectangle means no placeable header; any non-null box, even an empty one, writes
        // one.
        if (!placeableBox.isNull()) {
            LeBytes ph;
            // Placeable header: key 0x9AC6CDD7, handle 0, then the box as left, top, right, bottom
            // (right and bottom computed as left+width and top+height).
            ph.u32(0x9AC6CDD7).u16(0).u16(placeableBox.left()).u16(placeableBox.top());
            ph.u16(placeableBox.left() + placeableBox.width()).u16(placeableBox.top() + placeableBox.height());
            // Then units per inch (1440 by default) and a reserved 32-bit zero, which completes
            // the 20 bytes the checksum covers.
            ph.u16(inch).u32(0);
            quint16 sum = 0;
            // The checksum is the XOR of the ten 16-bit words in bytes 0 to 19.
            for (int i = 0; i < 20; i += 2)
                sum ^= quint16(quint8(ph.bytes()[i]) | quint8(ph.bytes()[i + 1]) << 8);
            ph.u16(sum);
            out.raw(ph.bytes());
        }
        // The file size in words is 9 for the standard header, plus the records, plus 3 for the
        // end record. The records are always whole words because rec pads them.
        const qsizetype words = 9 + m_records.size() / 2 + 3;
        // Standard header: type 1 (memory), header size 9 words, version 0x0300, file size, object
        // count, largest record in words, and 0 parameters.
        out.u16(1).u16(9).u16(0x0300).u32(quint32(words)).u16(m_objects).u32(quint32(m_largest)).u16(0);
        out.raw(m_records.bytes());
        // End record: size 3 words, function 0.
        out.u32(3).u16(0);
        return out.bytes();
    }

private:
    LeBytes m_records;
    int m_objects = 0;
    qsizetype m_largest = 3;
};

// Record fields are 32 bits wide here, the caller picks every object-table index explicitly, and
// m_count counts records for the header.
class EmfWriter {
public:
    enum : quint32 {
        POLYGON = 3,
        POLYLINE = 4,
        POLYPOLYGON = 8,
        SETWINDOWEXTEX = 9,
        SETWINDOWORGEX = 10,
        SETVIEWPORTEXTEX = 11,
        SETVIEWPORTORGEX = 12,
        SETMAPMODE = 17,
        SETBKMODE = 18,
        SETPOLYFILLMODE = 19,
        SETTEXTALIGN = 22,
        SETTEXTCOLOR = 24,
        MOVETOEX = 27,
        EXCLUDECLIPRECT = 29,
        INTERSECTCLIPRECT = 30,
        SAVEDC = 33,
        RESTOREDC = 34,
        SETWORLDTRANSFORM = 35,
        MODIFYWORLDTRANSFORM = 36,
        SELECTOBJECT = 37,
        CREATEPEN = 38,
        CREATEBRUSHINDIRECT = 39,
        DELETEOBJECT = 40,
        ELLIPSE = 42,
        RECTANGLE = 43,
        ROUNDRECT = 44,
        ARC = 45,
        CHORD = 46,
        PIE = 47,
        LINETO = 54,
        BEGINPATH = 59,
        ENDPATH = 60,
        CLOSEFIGURE = 61,
        FILLPATH = 62,
        STROKEANDFILLPATH = 63,
        STROKEPATH = 64,
        SELECTCLIPPATH = 67,
        GDICOMMENT = 70,
        EXTSELECTCLIPRGN = 75,
        BITBLT = 76,
        STRETCHDIBITS = 81,
        EXTCREATEFONTINDIRECTW = 82,
        EXTTEXTOUTW = 84,
        POLYBEZIER16 = 85,
        POLYGON16 = 86,
        POLYLINE16 = 87,
        POLYBEZIERTO16 = 88,
        POLYPOLYGON16 = 91,
        CREATEDIBPATTERNBRUSHPT = 94,
        EXTCREATEPEN = 95
    };

    EmfWriter& rec(quint32 type, const QByteArray& params)
    {
        QByteArray p = params;
        // EMF records stay 4-byte aligned, so parameters are zero-padded; the size includes the
        // 8-byte type and size fields, so 16 parameter bytes give 24.
        while (p.size() % 4)
            p.append('\0');
        m_records.u32(type).u32(quint32(8 + p.size())).raw(p);
        ++m_count;
        return *this;
    }
    EmfWriter& rec(quint32 type, std::initializer_list<qint32> params)
    {
        LeBytes p;
        for (qint32 v : params)
            p.i32(v);
        return rec(type, p.bytes());
    }
    EmfWriter& brush(quint32 index, quint32 rgb, int style = 0, int hatch = 0)
    {
        // After the table index comes a LOGBRUSH of style, COLORREF and hatch, each written as 32
        // bits.
        return rec(CREATEBRUSHINDIRECT, {qint32(index), style, qint32(colorRef(rgb)), hatch});
    }
    EmfWriter& pen(quint32 index, quint32 rgb, int width = 0, int style = 0)
    {
        // After the index come the style, the width as a point with a zero y, and the colour.
        return rec(CREATEPEN, {qint32(index), style, width, 0, qint32(colorRef(rgb))});
    }
    EmfWriter& select(quint32 index) { return rec(SELECTOBJECT, {qint32(index)}); }
    EmfWriter& font(quint32 index, int height, const QString& face = QStringLiteral("DejaVu Sans"))
    {
        LeBytes p;
        // LOGFONTW: height, then zero width, escapement and orientation, weight 400, zero italic,
        // underline and strike-out, and charset 1 (DEFAULT_CHARSET). Precision, clip precision,
        // quality and pitch are all 0.
        p.u32(index).i32(height).i32(0).i32(0).i32(0).i32(400).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0);
        for (int i = 0; i < 32; ++i)
            p.u16(i < face.size() ? face[i].unicode() : 0);
        return rec(EXTCREATEFONTINDIRECTW, p.bytes());
    }
    // A 16-bit point record: POLYGON16, POLYLINE16, POLYBEZIER16...
    EmfWriter& points16(quint32 type, std::initializer_list<QPoint> points)
    {
        LeBytes p;
        // Bounds 0, 0, -1, -1 come first, then the point count and 16-bit x,y pairs.
        p.i32(0).i32(0).i32(-1).i32(-1).u32(quint32(points.size()));
        for (QPoint pt : points)
            p.u16(pt.x()).u16(pt.y());
        return rec(type, p.bytes());
    }
    EmfWriter& points32(quint32 type, std::initializer_list<QPoint> points)
    {
        LeBytes p;
        // Same layout as points16 but with 32-bit coordinates, for POLYGON, POLYLINE and the like.
        p.i32(0).i32(0).i32(-1).i32(-1).u32(quint32(points.size()));
        for (QPoint pt : points)
            p.i32(pt.x()).i32(pt.y());
        return rec(type, p.bytes());
    }
    // Stored as left, top, right, bottom; ELLIPSE and similar records share the layout through
    // type.
    EmfWriter& rectangle(int l, int t, int r, int b, quint32 type = RECTANGLE) { return rec(type, {l, t, r, b}); }
    EmfWriter& extTextOutW(int x, int y, const QString& text, const QList<int>& dx = {})
    {
        const int n = int(text.size());
        // The text offset from the record start is 8 for the record header, 16 for bounds, and 12
        // for the graphics mode and two scales. The embedded text header adds 8 for the reference
        // point, 4 for the count, 4 for this offset, 4 for options, 16 for the rectangle and 4 for
        // the dx offset.
        const quint32 offString = 8 + 16 + 12 + 8 + 4 + 4 + 4 + 16 + 4; // 76
        // UTF-16 bytes rounded up to 4: three characters take 6 bytes, stored in 8.
        const quint32 stringBytes = quint32((n * 2 + 3) / 4 * 4);
        LeBytes p;
        // Graphics mode 1 (compatible) and both scales 1.0.
        p.i32(0).i32(0).i32(-1).i32(-1).u32(1).f32(1).f32(1);
        p.i32(x).i32(y).u32(quint32(n)).u32(offString).u32(0).i32(0).i32(0).i32(-1).i32(-1);
        // The advances follow the padded string, so for "Hi" their offset is 76 + 4 = 80; 0 means
        // there are none.
        p.u32(dx.isEmpty() ? 0 : offString + stringBytes);
        for (QChar c : text)
            p.u16(c.unicode());
        p.pad(4);
        for (int d : dx)
            p.i32(d);
        return rec(EXTTEXTOUTW, p.bytes());
    }
    EmfWriter& stretchDiBits(const QByteArray& dib, int w, int h, QRect dest, quint32 rop = 0x00CC0020)
    {
        // 8 for the record header, 16 for bounds, 24 for destination x,y, source x,y and source
        // size, 16 for the four bitmap offset and size fields, 4 for usage, 4 for the rop and 8
        // for the destination size.
        const quint32 fixed = 8 + 16 + 4 * 6 + 4 * 4 + 4 + 4 + 4 * 2; // 80
        LeBytes p;
        p.i32(0).i32(0).i32(-1).i32(-1).i32(dest.x()).i32(dest.y()).i32(0).i32(0).i32(w).i32(h);
        // The DIB's 40-byte header is placed at offset 80 and its pixels at 120, so dib must be a
        // 40-byte header with no colour table followed by the pixels, as dib24 makes.
        p.u32(fixed).u32(40).u32(fixed + 40).u32(quint32(dib.size() - 40)).u32(0).u32(rop);
        p.i32(dest.width()).i32(dest.height()).raw(dib);
        return rec(STRETCHDIBITS, p.bytes());
    }

    // The file: bounds in device pixels, frame in 0.01 mm, the reference device in pixels and mm.
    QByteArray finish(const QRect& bounds, const QRect& frame, QSize devicePixels = {1000, 1000},
                      QSize deviceMm = {100, 100}) const
    {
        LeBytes body = m_records;
        // EOF record: type 14, size 20, no palette entries, palette offset 0, and the trailing
        // copy of the size.
        body.u32(14).u32(20).u32(0).u32(0).u32(20); // EOF
        LeBytes h;
        // 88 bytes covers the header fields up to the reference device's size in millimetres; no
        // description or later extension fields are written.
        const quint32 headerSize = 88;
        h.u32(1).u32(headerSize);
        // bounds uses QRect's inclusive right and bottom, while frame below uses left+width: a 0,0
        // 100x100 rect gives a bounds right of 99 but a frame right of 100.
        h.i32(bounds.left()).i32(bounds.top()).i32(bounds.right()).i32(bounds.bottom());
        h.i32(frame.left()).i32(frame.top()).i32(frame.left() + frame.width()).i32(frame.top() + frame.height());
        // The EMF signature, version 0x10000, total bytes (header, records and EOF), and a record
        // count that adds 2 for the header and EOF records.
        h.u32(0x464D4520).u32(0x10000).u32(quint32(headerSize + body.size())).u32(quint32(m_count + 2));
        // Handle count 64, reserved 0, then zero description length and offset and no palette
        // entries.
        h.u16(64).u16(0).u32(0).u32(0).u32(0);
        h.i32(devicePixels.width()).i32(devicePixels.height()).i32(deviceMm.width()).i32(deviceMm.height());
        h.raw(body.bytes());
        return h.bytes();
    }

private:
    LeBytes m_records;
    int m_count = 0;
};
