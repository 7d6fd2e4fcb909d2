/*
 * Reads a QuickDraw picture's bytes into a flat list of drawable items and replays them onto a
 * QPainter. Parser walks the operation stream once with a big-endian ByteReader. It keeps the
 * drawing state that operations set: origin, pen size and pattern shares, colours, font, text
 * position, and the last rectangle, oval, arc rectangle and polygon. It turns each drawing
 * operation into a Shape, Text or Bitmap through add. MacPicture::parse runs the parser, retries
 * past a 512-byte file header when the first run fails, and stores the frame and items in shared
 * Data that draw maps onto a target rectangle.
 */
#include "platform/pictures/MacPicture.h"

#include "platform/bytes/ByteReader.h"
#include "platform/pictures/Bitmaps.h"
#include "platform/rtf/RtfCodePage.h"

#include <QFont>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pictures {

using bytes::ByteReader;

namespace {

// Pictures with more operations than this are drawn as far as this.
constexpr int MaxItems = 200000;
// Letters up to this many device pixels tall are drawn as glyphs, up to the other as outlines.
constexpr qreal MaxGlyphPixels = 256;
constexpr qreal MaxOutlinePixels = 20000;

// One path in one colour, stroked with a square-capped, mitre-joined pen of penWidth when that is
// positive and filled otherwise; the path is already shifted by the picture origin.
struct Shape {
    QPainterPath path;
    QColor color;
    qreal penWidth = 0; // 0: filled
};

// A decoded text run whose at point becomes the drawing origin, with ratioX and ratioY from the
// text-ratio operation scaling the letters about that point.
struct Text {
    QPointF at;
    QString text;
    QFont font;
    QColor color;
    qreal ratioX = 1, ratioY = 1;
};

// An image drawn from source, in image pixel coordinates, into target, in origin-shifted picture
// coordinates.
struct Bitmap {
    QRectF target;
    QImage image;
    QRectF source;
};

using Item = std::variant<Shape, Text, Bitmap>;

// Rectangles are stored top, left, bottom, right as signed 16-bit values; normalized() makes
// reversed ones positive, e.g. top 10, left 0, bottom 0, right 20 gives a 20 by 10 rectangle at
// (0, 0).
QRectF readRect(ByteReader& r)
{
    const int top = r.i16(), left = r.i16(), bottom = r.i16(), right = r.i16();
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

// Points are stored vertical first, so the first value becomes y.
QPointF readPoint(ByteReader& r)
{
    const int v = r.i16(), h = r.i16();
    return QPointF(h, v);
}

// How much of an 8 by 8 pattern is set: 1 is all foreground, 0 all background.
double patternShare(ByteReader& r)
{
    // Each byte is one row of the pattern and popcount counts its set bits, so rows alternating
    // 0xAA and 0x55 give 32 of 64 and a share of 0.5.
    int set = 0;
    for (int i = 0; i < 8; ++i)
        set += std::popcount(unsigned(r.u8()));
    return set / 64.0;
}

// Mixes each channel linearly: share 1 gives fg, 0 gives bg, and 0.5 of black over white gives
// grey (0.5, 0.5, 0.5); the result is always opaque.
QColor blend(const QColor& fg, const QColor& bg, double share)
{
    return QColor::fromRgbF(float(fg.redF() * share + bg.redF() * (1 - share)),
                            float(fg.greenF() * share + bg.greenF() * (1 - share)),
                            float(fg.blueF() * share + bg.blueF() * (1 - share)));
}

QColor readRgb(ByteReader& r)
{
    // Each channel is stored in 16 bits and only the high byte is kept, so 0xFFFF becomes 255 and
    // 0x8000 becomes 128.
    const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
    return QColor(red, green, blue);
}

// The colour of the old eight-colour model's constants.
QColor oldColor(std::uint32_t c)
{
    // Any value not listed here, including 0, gives black.
    switch (c) {
    case 30: return Qt::white;
    case 205: return Qt::red;
    case 341: return Qt::green;
    case 409: return Qt::blue;
    case 273: return Qt::cyan;
    case 137: return Qt::magenta;
    case 69: return Qt::yellow;
    default: return Qt::black;
    }
}

// Used only when no font-name operation named this id; any unlisted id, including 0, draws as
// Helvetica.
QString familyOf(int id)
{
    switch (id) {
    case 2:
    case 20: return QStringLiteral("Times");
    case 4:
    case 22: return QStringLiteral("Courier");
    case 23: return QStringLiteral("Symbol");
    default: return QStringLiteral("Helvetica");
    }
}

// PackBits: runs of repeated units and literal stretches; unit is 1 or 2 bytes.
bool unpackBits(QByteArrayView in, qsizetype outSize, int unit, QByteArray& out)
{
    // A count byte n from 0 to 127 copies the next n + 1 units as they stand, from -1 to -127
    // repeats the next unit 1 - n times, and -128 is skipped. With unit 2, count 0xFE (-2)
    // followed by AB CD gives AB CD AB CD AB CD.
    out.resize(0);
    out.reserve(outSize);
    qsizetype i = 0;
    // Input left over once outSize bytes are produced is ignored.
    while (i < in.size() && out.size() < outSize) {
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            const qsizetype len = qsizetype(n + 1) * unit;
            // A stretch that runs past the input fails the whole row instead of reading beyond it.
            if (len > in.size() - i)
                return false;
            out.append(in.data() + i, len);
            i += len;
        } else if (n != -128) {
            if (unit > in.size() - i)
                return false;
            for (int k = 0; k < 1 - n; ++k)
                out.append(in.data() + i, unit);
            i += unit;
        }
    }
    // Too little output fails; a last run that overshoots is cut back to exactly outSize.
    if (out.size() < outSize)
        return false;
    out.truncate(outSize);
    return true;
}

// Keeps the read position and the drawing state between operations; run is called once, after
// which items and frame hold the result.
class Parser {
public:
    explicit Parser(QByteArrayView bytes) : r_(bytes, ByteReader::Order::Big), roman_(10000) {}

    bool run();
    std::vector<Item> items;
    QRectF frame;

private:
    // Pixel budget shared by every bitmap in one picture; bitmap debits each image's width times
    // height and refuses one that would exceed what is left.
    qint64 pixelsLeft_ = MaxPixels;
    void line(QPointF from, QPointF to);
    void shape(int verb, const QPainterPath& path, bool framedInside);
    void text(QPointF at, QByteArrayView bytes);
    bool bitmap(int op);
    bool region(QRectF* bounds);
    bool polygon(QPolygonF& poly);
    QPainterPath roundRect(const QRectF& rect) const;
    QPainterPath arc(const QRectF& rect, int start, int angle, bool wedge) const;
    void add(Item item)
    {
        if (int(items.size()) < MaxItems)
            items.push_back(std::move(item));
    }

    ByteReader r_;
    RtfCodePage::Decoder roman_;
    // Set by run from the version header; selects two-byte operations aligned to even offsets
    // instead of one-byte ones.
    bool v2_ = false;
    // Accumulated by the origin operation and subtracted from every coordinate when an item is
    // made.
    QPointF origin_;
    // End of the last line, where the relative line operations start.
    QPointF pen_;
    QSizeF penSize_{1, 1};
    // Shares of set bits from the pen and fill patterns, used by blend to mix fg_ into bg_.
    double penShare_ = 1, fillShare_ = 1;
    QColor fg_ = Qt::black, bg_ = Qt::white;
    // Full width and height of the corner oval used by roundRect.
    QSizeF oval_;
    // The last shapes read, reused by the operations that draw the same shape again without
    // carrying it.
    QRectF lastRect_, lastRRect_, lastOval_, lastArcRect_;
    QPolygonF lastPoly_;
    int fontId_ = 0, face_ = 0, textSize_ = 12;
    // Where the last text was placed; the relative text operations offset from it.
    QPointF textAt_;
    qreal ratioX_ = 1, ratioY_ = 1;
    // Font names read by id, looked up before familyOf.
    std::unordered_map<int, QString> fontNames_;
};

void Parser::line(QPointF from, QPointF to)
{
    // An empty pen, either dimension zero, draws no line.
    if (penSize_.isEmpty())
        return;
    // The pen hangs below and to the right of the line.
    const QPointF offset(penSize_.width() / 2, penSize_.height() / 2);
    QPainterPath path(from + offset - origin_);
    path.lineTo(to + offset - origin_);
    add(Shape{path, blend(fg_, bg_, penShare_), std::max(penSize_.width(), penSize_.height())});
}

// verb: 0 frame, 1 paint, 2 erase, 3 invert, 4 fill
void Parser::shape(int verb, const QPainterPath& path, bool framedInside)
{
    // Verbs: frame strokes with the pen's larger dimension in the pen colour, paint fills in the
    // pen colour, erase fills in the background, fill uses the fill pattern's colour.
    QPainterPath p = path.translated(-origin_);
    switch (verb) {
    case 0: {
        if (penSize_.isEmpty())
            return;
        const qreal w = std::max(penSize_.width(), penSize_.height());
        // Example: with pen width 2 and 10 by 20 bounds, the path is scaled about its centre by
        // 8/10 and 18/20, so the stroke's outer edge lands on the original bounds. Arcs and
        // polygons pass false and are stroked on the path itself.
        if (framedInside) {
            // The frame is drawn inside the shape's bounds.
            const QRectF b = p.boundingRect();
            // A shape no larger than the pen is left unscaled, since the factor would be zero or
            // negative.
            if (b.width() > w && b.height() > w) {
                QTransform t;
                t.translate(b.center().x(), b.center().y());
                t.scale((b.width() - w) / b.width(), (b.height() - w) / b.height());
                t.translate(-b.center().x(), -b.center().y());
                p = t.map(p);
            }
        }
        add(Shape{p, blend(fg_, bg_, penShare_), w});
        break;
    }
    case 1: add(Shape{p, blend(fg_, bg_, penShare_), 0}); break;
    case 2: add(Shape{p, bg_, 0}); break;
    case 4: add(Shape{p, blend(fg_, bg_, fillShare_), 0}); break;
    default: break; // inverting has no colour of its own to draw
    }
}

QPainterPath Parser::roundRect(const QRectF& rect) const
{
    QPainterPath p;
    // oval_ is the whole corner oval, while Qt takes radii, hence the halves.
    p.addRoundedRect(rect, oval_.width() / 2, oval_.height() / 2);
    return p;
}

QPainterPath Parser::arc(const QRectF& rect, int start, int angle, bool wedge) const
{
    // QuickDraw's angles run clockwise from twelve o'clock; Qt's counter-clockwise from three.
    const qreal qtStart = 90 - start, qtSweep = -angle;
    QPainterPath p;
    // A wedge runs from the centre and is closed so it fills as a pie; otherwise only the open arc
    // is kept.
    if (wedge) {
        p.moveTo(rect.center());
        p.arcTo(rect, qtStart, qtSweep);
        p.closeSubpath();
    } else {
        p.arcMoveTo(rect, qtStart);
        p.arcTo(rect, qtStart, qtSweep);
    }
    return p;
}

void Parser::text(QPointF at, QByteArrayView bytes)
{
    // Moved even when nothing is drawn, so later relative text starts from here.
    textAt_ = at;
    const auto found = fontNames_.find(fontId_);
    // Symbol-family text goes through the Symbol table, other text through the roman_ table; bytes
    // whose entry is zero are dropped, and text with nothing left adds no item.
    const QString family = found != fontNames_.end() ? found->second : familyOf(fontId_);
    QString s;
    const bool symbol = family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
    if (symbol) {
        for (char b : bytes)
            if (const char16_t c = RtfCodePage::symbolCharacter(static_cast<unsigned char>(b)))
                s += QChar(c);
    } else {
        const auto& table = roman_.table();
        for (char b : bytes)
            if (const char16_t c = table[static_cast<unsigned char>(b)])
                s += QChar(c);
    }
    if (s.isEmpty())
        return;
    // The Symbol font's letters are now Unicode's Greek and mathematical characters,
    // which a serif font draws: the installed symbol font would map them to nothing.
    QFont font(symbol ? QStringLiteral("Times") : family);
    // A size of zero falls back to 12 pixels, and any size is held between 1 and 1000.
    font.setPixelSize(std::clamp(textSize_ > 0 ? textSize_ : 12, 1, 1000));
    // Face bits: 1 bold, 2 italic, 4 underline; the others are ignored.
    font.setBold(face_ & 1);
    font.setItalic(face_ & 2);
    font.setUnderline(face_ & 4);
    font.setHintingPreference(QFont::PreferNoHinting);
    add(Text{at - origin_, s, font, fg_, ratioX_, ratioY_});
}

// Keeps only the bounding rectangle: the size word counts itself and the rectangle, 10 bytes, and
// the rest is skipped. A size below 10 fails, as does running out of data.
bool Parser::region(QRectF* bounds)
{
    const int size = r_.u16();
    if (size < 10)
        return false;
    const QRectF rect = readRect(r_);
    r_.skip(size - 10);
    if (bounds)
        *bounds = rect;
    return r_.ok();
}

// The size word counts itself and the bounding rectangle; the rest is four bytes a point, so size
// 22 gives three points, and leftover bytes short of a point are skipped.
bool Parser::polygon(QPolygonF& poly)
{
    const int size = r_.u16();
    if (size < 10)
        return false;
    readRect(r_);
    const int points = (size - 10) / 4;
    poly.clear();
    for (int i = 0; i < points && r_.ok(); ++i)
        poly << readPoint(r_);
    r_.skip((size - 10) % 4);
    return r_.ok();
}

// Handles six bitmap operations: 0x9A and 0x9B start with a base address and have no colour table,
// 0x91, 0x99 and 0x9B carry a mask region after the header, and all but 0x90 and 0x91 may pack
// their rows. Sizes and the remaining data are checked before the image is allocated; any failure
// returns false with no item added.
bool Parser::bitmap(int op)
{
    const bool direct = op == 0x9A || op == 0x9B;
    const bool withRegion = op == 0x91 || op == 0x99 || op == 0x9B;
    const bool packed = op != 0x90 && op != 0x91;
    if (direct)
        r_.skip(4); // the base address
    const int rowBytesWord = r_.u16();
    // The top bit of the row-bytes word marks a pixel map with its own header; without it, pixels
    // are one bit each, 0 white and 1 black. The low 14 bits are the row length.
    const bool pixMap = direct || (rowBytesWord & 0x8000);
    const int rowBytes = rowBytesWord & 0x3FFF;
    const QRectF bounds = readRect(r_);
    int pixelSize = 1, packType = 0, components = 1;
    // Replaced by 256 black entries for an indexed pixel map; a map without a table keeps these
    // two.
    std::vector<QRgb> palette{qRgb(255, 255, 255), qRgb(0, 0, 0)};
    if (pixMap) {
        r_.skip(2); // version
        packType = r_.u16();
        r_.skip(4 + 8); // pack size, resolution
        r_.skip(2);     // pixel type
        pixelSize = r_.u16();
        components = r_.u16();
        r_.skip(2 + 4 + 4 + 4); // component size, plane bytes, table, reserved
        if (!direct) {
            r_.skip(4);
            const int flags = r_.u16();
            const int count = r_.u16() + 1;
            // The count comes from a 16-bit word plus one; more than 256 entries is refused so
            // every index stays inside the palette.
            if (count > 256)
                return false;
            palette.assign(256, qRgb(0, 0, 0));
            for (int i = 0; i < count && r_.ok(); ++i) {
                const int value = r_.u16();
                const QColor c = readRgb(r_);
                // With the top flag bit set, entries go in the order read; otherwise each entry's
                // own value, cut to its low byte, places it.
                palette[std::size_t((flags & 0x8000) ? i : value & 0xFF)] = c.rgb();
            }
        }
    }
    const QRectF source = readRect(r_);
    const QRectF target = readRect(r_);
    const int mode = r_.u16();
    // The mask region is read past and not applied.
    if (withRegion && !region(nullptr))
        return false;
    if (!r_.ok())
        return false;
    const qint64 width = qint64(bounds.width()), height = qint64(bounds.height());
    // Empty or oversized bounds are refused before any size arithmetic uses them.
    if (width <= 0 || height <= 0 || width * height > MaxPixels)
        return false;
    if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8 && pixelSize != 16 && pixelSize != 32)
        return false;
    // What a row unpacks to: components one after the other for 32-bit packing.
    qint64 rowSize = rowBytes;
    int unit = 1;
    if (pixelSize == 32 && packType == 4)
        rowSize = width * std::clamp(components, 3, 4);
    else if (pixelSize == 32 && packType == 2)
        rowSize = width * 3;
    else if (pixelSize == 16 && packType != 1)
        unit = 2;
    // What the pixels take of an unpacked row: 32-bit pixels as red, green and blue planes,
    // as three bytes each, or as four bytes each.
    const qint64 needed = pixelSize != 32 ? (width * pixelSize + 7) / 8
                          : packType == 4 ? width * 3
                          : packType == 2 ? width * 3
                                          : width * 4;
    if (rowSize < needed || rowBytes == 0 || rowBytes > 0x3FFF)
        return false;
    // Rows under 8 bytes, and pack types 1 and 2, are stored unpacked even under a packing
    // operation.
    const bool compressed = packed && rowBytes >= 8 && packType != 1 && packType != 2;
    // Every row must be in the data before the image is made.
    if (!compressed && rowSize * height > r_.left())
        return false;
    // A packed row is at least its count, then a flag and one unit for every 128 units it
    // unpacks to.
    const qint64 chunk = 128 * qint64(unit);
    // E.g. rowBytes 400, unit 1 and rowSize 400: each row needs a 2-byte count and four 128-byte
    // chunks of 2 bytes, 10 bytes, so 50 rows need at least 500 bytes left.
    if (compressed && height * ((rowBytes > 250 ? 2 : 1) + (rowSize + chunk - 1) / chunk * (1 + unit)) > r_.left())
        return false;
    // All the bitmaps of one picture together stay within what one may take.
    if (width * height > pixelsLeft_)
        return false;
    // Debited before allocation, so a bitmap that fails later still uses up its share.
    pixelsLeft_ -= width * height;
    // A failed allocation gives a null image, which is refused.
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    // Those pixels become fully transparent (0); pixel maps are always drawn opaque.
    const bool transparentZero = !pixMap && (mode & 0x3F) == 1; // srcOr: white pixels show what is below
    QByteArray row;
    for (int y = 0; y < height; ++y) {
        if (compressed) {
            // Rows of more than 250 bytes have a two-byte count, others one byte.
            const int count = rowBytes > 250 ? r_.u16() : r_.u8();
            const QByteArrayView in = r_.bytes(count);
            if (!r_.ok() || !unpackBits(in, rowSize, unit, row))
                return false;
        } else {
            const QByteArrayView in = r_.bytes(rowSize);
            if (!r_.ok())
                return false;
            row = in.toByteArray();
        }
        // row holds rowSize bytes, at least needed, so every index below stays within it.
        const auto* p = reinterpret_cast<const unsigned char*>(row.constData());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (qint64 x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (pixelSize) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const qint64 bit = x * pixelSize;
                // Pixels sit most significant bits first: at 2 bits, pixel 5 starts at bit 10, in
                // byte 1, shifted right by 8 - 2 - 2 = 4.
                const unsigned v = (p[bit / 8] >> (8 - pixelSize - bit % 8)) & ((1u << pixelSize) - 1);
                // The index is clamped to the palette; without a pixel map, any nonzero value is
                // black and zero white.
                c = pixMap ? palette[std::min<std::size_t>(v, palette.size() - 1)] : (v ? 0xFF000000 : 0xFFFFFFFF);
                if (transparentZero && !v)
                    c = 0;
                break;
            }
            case 16: {
                const unsigned v = p[2 * x] << 8 | p[2 * x + 1];
                // Five bits per channel, bits 14-10, 9-5 and 4-0, scaled so 31 becomes 255; the
                // top bit is ignored.
                c = qRgb(int(((v >> 10) & 31) * 255 / 31), int(((v >> 5) & 31) * 255 / 31), int((v & 31) * 255 / 31));
                break;
            }
            case 32:
                if (packType == 4) {
                    // Planar rows: with four components the first plane, width bytes, is skipped,
                    // then red, green and blue planes follow.
                    const qint64 skipAlpha = components == 4 ? width : 0;
                    c = qRgb(p[skipAlpha + x], p[skipAlpha + width + x], p[skipAlpha + 2 * width + x]);
                } else if (packType == 2) {
                    c = qRgb(p[3 * x], p[3 * x + 1], p[3 * x + 2]);
                } else {
                    // Four bytes a pixel, the first ignored.
                    c = qRgb(p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]);
                }
                break;
            }
            out[x] = c;
        }
    }
    // The source is made relative to the bounds' top-left so it indexes image pixels; the target
    // is shifted by the origin like every other item.
    add(Bitmap{target.translated(-origin_), image, source.translated(-bounds.topLeft())});
    return true;
}

// Reads the size word, frame and version header, then dispatches operations until the end
// operation, the end of the data or a failed read. A failure inside a region, polygon or bitmap,
// or an operation whose length cannot be known, stops reading, and run then returns true only if
// some item was made.
bool Parser::run()
{
    r_.skip(2); // the old size word
    frame = readRect(r_);
    if (!r_.ok())
        return false;
    // Version 2 begins 0011 02FF; version 1 begins 11 01.
    const qsizetype start = r_.pos();
    // If the first word is not 0x0011 the second is not read; reading restarts at start for the
    // one-byte header either way.
    if (r_.u16() == 0x0011 && r_.u16() == 0x02FF) {
        v2_ = true;
    } else {
        r_.seek(start);
        if (r_.u8() != 0x11 || r_.u8() != 0x01)
            return false;
    }
    // An empty frame is refused since draw divides by its width and height.
    if (frame.isEmpty())
        return false;
    bool ended = false;
    while (!ended && r_.ok() && !r_.atEnd()) {
        // Version 2 operations start at even offsets, so a byte is skipped after odd-length data.
        if (v2_ && (r_.pos() & 1))
            r_.skip(1);
        const int op = v2_ ? r_.u16() : r_.u8();
        if (!r_.ok())
            break;
        switch (op) {
        case 0x00: break;
        case 0x01: region(nullptr); break; // the clip: the frame clips anyway
        // The background pattern is read and ignored.
        case 0x02: patternShare(r_); break;
        case 0x03: fontId_ = r_.u16(); break;
        case 0x04: face_ = r_.u8(); break;
        case 0x05: r_.skip(2); break;
        case 0x06: r_.skip(4); break;
        case 0x07: {
            const int v = r_.i16(), h = r_.i16();
            // Stored vertical first; negatives become 0, which turns lines and frames off.
            penSize_ = QSizeF(std::max(0, h), std::max(0, v));
            break;
        }
        case 0x08: r_.skip(2); break;
        case 0x09: penShare_ = patternShare(r_); break;
        case 0x0A: fillShare_ = patternShare(r_); break;
        case 0x0B: {
            const int v = r_.i16(), h = r_.i16();
            oval_ = QSizeF(h, v);
            break;
        }
        case 0x0C: {
            const int dh = r_.i16(), dv = r_.i16();
            // Shifts accumulate: two of (10, 0) subtract 20 from every later x.
            origin_ += QPointF(dh, dv);
            break;
        }
        case 0x0D: textSize_ = r_.u16(); break;
        case 0x0E: fg_ = oldColor(r_.u32()); break;
        case 0x0F: bg_ = oldColor(r_.u32()); break;
        case 0x10: {
            const int nv = r_.i16(), nh = r_.i16(), dv = r_.i16(), dh = r_.i16();
            // Numerator over denominator per axis, so 2 over 1 horizontally doubles text width; a
            // zero or negative part gives 1, and the ratio stays between 0.1 and 10.
            ratioX_ = dh > 0 && nh > 0 ? std::clamp(double(nh) / dh, 0.1, 10.0) : 1;
            ratioY_ = dv > 0 && nv > 0 ? std::clamp(double(nv) / dv, 0.1, 10.0) : 1;
            break;
        }
        // The version operation's argument is one byte in version 1 and two in version 2.
        case 0x11: r_.skip(v2_ ? 2 : 1); break;
        case 0x15:
        case 0x16: r_.skip(2); break;
        case 0x1A: fg_ = readRgb(r_); break;
        case 0x1B: bg_ = readRgb(r_); break;
        case 0x1C:
        case 0x1E: break;
        case 0x1D:
        case 0x1F: r_.skip(6); break;
        case 0x20: {
            const QPointF from = readPoint(r_), to = readPoint(r_);
            line(from, to);
            pen_ = to;
            break;
        }
        case 0x21: {
            const QPointF to = readPoint(r_);
            line(pen_, to);
            pen_ = to;
            break;
        }
        case 0x22: {
            const QPointF from = readPoint(r_);
            // The short-line deltas are signed bytes, so each moves -128 to 127.
            const int dh = r_.i8(), dv = r_.i8();
            line(from, from + QPointF(dh, dv));
            pen_ = from + QPointF(dh, dv);
            break;
        }
        case 0x23: {
            const int dh = r_.i8(), dv = r_.i8();
            line(pen_, pen_ + QPointF(dh, dv));
            pen_ += QPointF(dh, dv);
            break;
        }
        case 0x28: {
            const QPointF at = readPoint(r_);
            const int n = r_.u8();
            text(at, r_.bytes(n));
            break;
        }
        case 0x29: {
            // Relative text offsets are unsigned bytes added to the last text position.
            const int dh = r_.u8(), n = r_.u8();
            text(textAt_ + QPointF(dh, 0), r_.bytes(n));
            break;
        }
        case 0x2A: {
            const int dv = r_.u8(), n = r_.u8();
            text(textAt_ + QPointF(0, dv), r_.bytes(n));
            break;
        }
        case 0x2B: {
            const int dh = r_.u8(), dv = r_.u8(), n = r_.u8();
            text(textAt_ + QPointF(dh, dv), r_.bytes(n));
            break;
        }
        case 0x2C: {
            const int size = r_.u16();
            // Reads the font number and the length-prefixed Latin-1 name from a reader over just
            // this record; a name that does not fit the record is ignored.
            ByteReader name(r_.bytes(size), ByteReader::Order::Big);
            const int id = name.u16();
            const int length = name.u8();
            const QByteArrayView bytes = name.bytes(length);
            if (name.ok())
                fontNames_[id] = QString::fromLatin1(bytes);
            break;
        }
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        // Operations 0x30 to 0x34 read a new rectangle and 0x38 to 0x3C reuse the last; the low
        // three bits pick the verb, e.g. 0x31 and 0x39 paint. Rounded rectangles, ovals and arcs
        // follow the same pattern.
        case 0x34: lastRect_ = readRect(r_); [[fallthrough]];
        case 0x38:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x3C: {
            QPainterPath p;
            p.addRect(lastRect_);
            shape(op & 7, p, true);
            break;
        }
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
        case 0x44: lastRRect_ = readRect(r_); [[fallthrough]];
        case 0x48:
        case 0x49:
        case 0x4A:
        case 0x4B:
        case 0x4C: shape(op & 7, roundRect(lastRRect_), true); break;
        case 0x50:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x54: lastOval_ = readRect(r_); [[fallthrough]];
        case 0x58:
        case 0x59:
        case 0x5A:
        case 0x5B:
        case 0x5C: {
            QPainterPath p;
            p.addEllipse(lastOval_);
            shape(op & 7, p, true);
            break;
        }
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x64:
        case 0x68:
        case 0x69:
        case 0x6A:
        case 0x6B:
        case 0x6C: {
            // Only the first five arc operations carry a rectangle; both angles follow every one.
            if (op < 0x68)
                lastArcRect_ = readRect(r_);
            const int start = r_.i16(), angle = r_.i16();
            shape(op & 7, arc(lastArcRect_, start, angle, (op & 7) != 0), false);
            break;
        }
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0x74:
            // A polygon that cannot be read ends the reading.
            if (!polygon(lastPoly_))
                return !items.empty();
            [[fallthrough]];
        case 0x78:
        case 0x79:
        case 0x7A:
        case 0x7B:
        case 0x7C: {
            QPainterPath p;
            p.addPolygon(lastPoly_);
            // Framed polygons stay open; painted, erased and filled ones are closed.
            if ((op & 7) != 0)
                p.closeSubpath();
            shape(op & 7, p, false);
            break;
        }
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83:
        case 0x84: {
            QRectF bounds;
            // A region is drawn as its bounding rectangle.
            if (!region(&bounds))
                return !items.empty();
            QPainterPath p;
            p.addRect(bounds);
            shape(op & 7, p, true);
            break;
        }
        case 0x90:
        case 0x91:
        case 0x98:
        case 0x99:
        case 0x9A:
        case 0x9B:
            if (!bitmap(op))
                return !items.empty();
            break;
        case 0xA0: r_.skip(2); break;
        // A two-byte kind is skipped, then data of the length that follows.
        case 0xA1: {
            r_.skip(2);
            r_.skip(r_.u16());
            break;
        }
        case 0xFF: ended = true; break;
        // The version 2 header operation carries 24 bytes.
        case 0x0C00: r_.skip(24); break;
        default:
            // Reserved operations say their length; others we cannot pass over.
            if ((op >= 0x24 && op <= 0x27) || op == 0x2D || op == 0x2E || op == 0x2F || (op >= 0x92 && op <= 0x97) ||
                (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) {
                r_.skip(r_.u16());
            } else if ((op >= 0x35 && op <= 0x37) || (op >= 0x45 && op <= 0x47) || (op >= 0x55 && op <= 0x57)) {
                r_.skip(8);
            } else if ((op >= 0x65 && op <= 0x67)) {
                r_.skip(12);
            } else if ((op >= 0x6D && op <= 0x6F)) {
                r_.skip(4);
            } else if ((op >= 0x75 && op <= 0x77) || (op >= 0x85 && op <= 0x87)) {
                // Here the size word counts itself, hence the 2 less.
                r_.skip(r_.u16() - 2);
            } else if ((op >= 0x3D && op <= 0x3F) || (op >= 0x4D && op <= 0x4F) || (op >= 0x5D && op <= 0x5F) ||
                       (op >= 0x7D && op <= 0x7F) || (op >= 0x8D && op <= 0x8F) || (op >= 0xB0 && op <= 0xCF) ||
                       (op >= 0x8000 && op <= 0x80FF) || (op >= 0x17 && op <= 0x19)) {
                // no data
            } else if (op >= 0xD0 && op <= 0xFE) {
                r_.skip(r_.u32());
            } else if (op >= 0x8100) {
                r_.skip(r_.u32());
            } else if (op >= 0x0100 && op <= 0x7FFF) {
                // Operations 0x0100 to 0x7FFF carry twice their high byte, e.g. 0x0300 skips 6
                // bytes.
                r_.skip((op >> 8) * 2);
            } else {
                return !items.empty();
            }
            break;
        }
    }
    // A picture cut short shows what it has; one with nothing in it is refused.
    return !items.empty() || ended;
}

} // namespace

// Written only by parse and then held as const, so copies of a MacPicture share one item list.
struct MacPicture::Data {
    QRectF frame;
    std::vector<Item> items;
};

std::optional<MacPicture> MacPicture::parse(QByteArrayView bytes)
{
    auto data = std::make_shared<Data>();
    Parser parser(bytes);
    bool ok = parser.run();
    // Retried only when there is room for the header plus the size word, frame and two version
    // bytes, 512 + 12.
    if (!ok && bytes.size() > 512 + 12) {
        // Some programs keep the 512 bytes of the picture file's header.
        Parser again(bytes.sliced(512));
        if (again.run()) {
            ok = true;
            parser.items = std::move(again.items);
            parser.frame = again.frame;
        }
    }
    // A picture holding only the end operation makes run succeed but has no items, and is refused
    // here.
    if (!ok || parser.items.empty())
        return std::nullopt;
    data->frame = parser.frame;
    data->items = std::move(parser.items);
    MacPicture picture;
    picture.d_ = std::move(data);
    return picture;
}

QSizeF MacPicture::naturalSize() const
{
    return d_->frame.size();
}

// Maps the frame onto target, e.g. a 100 by 50 frame at (10, 10) into a 200 by 100 target scales
// by 2 and puts (10, 10) at the target's top-left. Items are clipped to the frame and drawn in the
// order read.
void MacPicture::draw(QPainter& painter, const QRectF& target) const
{
    const QRectF& frame = d_->frame;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(target.topLeft());
    painter.scale(target.width() / frame.width(), target.height() / frame.height());
    painter.translate(-frame.topLeft());
    painter.setClipRect(frame, Qt::IntersectClip);
    for (const Item& item : d_->items) {
        if (const auto* s = std::get_if<Shape>(&item)) {
            if (s->penWidth > 0)
                painter.strokePath(s->path, QPen(s->color, s->penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            else
                painter.fillPath(s->path, s->color);
        } else if (const auto* t = std::get_if<Text>(&item)) {
            painter.save();
            painter.translate(t->at);
            painter.scale(t->ratioX, t->ratioY);
            // How tall the letters come out on the device: on a bitmap, glyphs past a few
            // hundred pixels are drawn as outlines, since the font engine's glyph images
            // would take memory out of all reason; letters larger than any page not at all.
            const QTransform toDevice = painter.deviceTransform();
            // The font's pixel size times the larger axis scale of the device transform, e.g. 12
            // pixels under a 2 times scale gives 24.
            const qreal deviceSize = t->font.pixelSize() * std::max(std::hypot(toDevice.m11(), toDevice.m12()),
                                                                    std::hypot(toDevice.m21(), toDevice.m22()));
            const bool glyphImages = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
            // Raster painters draw glyphs up to 256 pixels and fill outlines up to 20000; other
            // engines draw text directly up to 20000; above that nothing is drawn.
            if (deviceSize <= (glyphImages ? MaxGlyphPixels : MaxOutlinePixels)) {
                painter.setFont(t->font);
                painter.setPen(t->color);
                painter.drawText(QPointF(0, 0), t->text);
            } else if (deviceSize <= MaxOutlinePixels) {
                QPainterPath outline;
                outline.addText(QPointF(0, 0), t->font, t->text);
                painter.fillPath(outline, t->color);
            }
            painter.restore();
        } else if (const auto* b = std::get_if<Bitmap>(&item)) {
            // Scaled from source to target with the smooth transform hint set above.
            painter.drawImage(b->target, b->image, b->source);
        }
    }
    painter.restore();
}

} // namespace pictures
