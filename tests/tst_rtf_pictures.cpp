// Pictures in RTF: every kind kept in the document and drawn where it stands, at its
// size, cropped and scaled; objects showing their result; a picture that cannot be
// drawn standing as a framed box; the description kept with the picture.
#include "platform/pictures/Bitmaps.h"
#include "platform/pictures/PictureFormat.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/rtf/RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <functional>
#include <vector>

namespace {

void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void le32(QByteArray& out, qint64 v)
{
    le16(out, int(v & 0xFFFF));
    le16(out, int((v >> 16) & 0xFFFF));
}

void be16(QByteArray& out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

void beRect(QByteArray& out, int top, int left, int bottom, int right)
{
    for (int v : {top, left, bottom, right})
        be16(out, v);
}

// A device-independent bitmap's header: 40 bytes.
QByteArray dibHeader(int width, int height, int bits, int colors)
{
    QByteArray h;
    le32(h, 40);
    le32(h, width);
    le32(h, height);
    le16(h, 1);
    le16(h, bits);
    le32(h, 0); // uncompressed
    le32(h, 0);
    le32(h, 2835);
    le32(h, 2835);
    le32(h, colors);
    le32(h, 0);
    return h;
}

// 2 by 2 pixels, 24 bits: red, green on the top row; blue, white below. Rows from the bottom.
QByteArray dib24()
{
    QByteArray d = dibHeader(2, 2, 24, 0);
    d.append(QByteArray::fromHex("ff0000"
                                 "ffffff"
                                 "0000")); // bottom row: blue, white (BGR), padding
    d.append(QByteArray::fromHex("0000ff"
                                 "00ff00"
                                 "0000")); // top row: red, green
    return d;
}

// 2 by 2, 1 bit with a palette of yellow (0) and navy (1): navy, yellow / yellow, navy.
QByteArray dib1()
{
    QByteArray d = dibHeader(2, 2, 1, 2);
    d.append(QByteArray::fromHex("00ffff00"
                                 "80000000"));
    d.append(QByteArray::fromHex("40000000")); // bottom row: 0 1
    d.append(QByteArray::fromHex("80000000")); // top row: 1 0
    return d;
}

// 2 by 2, 32 bits, rows from the top (a negative height): magenta, cyan / black, yellow.
QByteArray dib32TopDown()
{
    QByteArray d = dibHeader(2, -2, 32, 0);
    d.append(QByteArray::fromHex("ff00ff00"
                                 "ffff0000"));
    d.append(QByteArray::fromHex("00000000"
                                 "00ffff00"));
    return d;
}

void wmfRecord(QByteArray& out, int function, std::initializer_list<int> words)
{
    le32(out, 3 + qint64(words.size()));
    le16(out, function);
    for (int w : words)
        le16(out, w);
}

// A Windows metafile over a 100 by 50 window: a red rectangle from (25,15) to (75,35).
QByteArray wmfRedRect()
{
    QByteArray body;
    wmfRecord(body, 0x020B, {0, 0});            // window origin
    wmfRecord(body, 0x020C, {50, 100});         // window extent, y first
    wmfRecord(body, 0x02FC, {0, 0x00FF, 0, 0}); // a red brush
    wmfRecord(body, 0x012D, {0});               // selected
    wmfRecord(body, 0x041B, {35, 75, 15, 25});  // rectangle: bottom, right, top, left
    wmfRecord(body, 0x0000, {});
    QByteArray header;
    for (int w : {1, 9, 0x0300})
        le16(header, w);
    le32(header, (18 + body.size()) / 2);
    le16(header, 1);
    le32(header, 7);
    le16(header, 0);
    return header + body;
}

void emfRecord(QByteArray& out, int type, std::initializer_list<qint64> values)
{
    le32(out, type);
    le32(out, 8 + 4 * qint64(values.size()));
    for (qint64 v : values)
        le32(out, v);
}

// An enhanced metafile one inch by half an inch (its frame), on a reference device of
// 3.2 pixels to the millimetre: a red rectangle from (20,10) to (60,30) of its 81 by 40.
QByteArray emfRedRect()
{
    QByteArray records;
    emfRecord(records, 39, {1, 0, 0x0000FF, 0}); // a red brush
    emfRecord(records, 37, {1});                 // selected
    emfRecord(records, 43, {20, 10, 60, 30});    // rectangle
    emfRecord(records, 14, {0, 16, 20});         // end
    QByteArray header;
    le32(header, 1);
    le32(header, 88);
    for (qint64 v : {0, 0, 81, 40, 0, 0, 2540, 1270})
        le32(header, v);
    le32(header, 0x464D4520);
    le32(header, 0x10000);
    le32(header, 88 + records.size());
    le32(header, 5);
    le16(header, 2);
    le16(header, 0);
    for (qint64 v : {0, 0, 0, 1024, 768, 320, 240})
        le32(header, v);
    return header + records;
}

QByteArray pict(const QByteArray& hex, const QByteArray& words = "\\picwgoal1200\\pichgoal600")
{
    return "{\\pict\\macpict" + words + " " + hex + "}";
}

// A version 2 QuickDraw picture, 40 by 20 points, with the operations given.
QByteArray pict2(const QByteArray& operations)
{
    QByteArray p;
    be16(p, 0);
    beRect(p, 0, 0, 20, 40);
    p.append(QByteArray::fromHex("001102ff"));
    p.append(QByteArray::fromHex("0c00"
                                 "fffe0000"
                                 "00480000"
                                 "00480000"));
    beRect(p, 0, 0, 20, 40);
    p.append(QByteArray::fromHex("00000000"));
    p.append(QByteArray::fromHex("001e"));
    p.append(operations);
    p.append(QByteArray::fromHex("00ff"));
    return p;
}

// A red rectangle from (10,5) to (30,15), painted in the foreground colour.
QByteArray pictRedRect()
{
    QByteArray ops = QByteArray::fromHex("001a"
                                         "ffff00000000"
                                         "0031");
    beRect(ops, 5, 10, 15, 30);
    return pict2(ops);
}

// The same as a version 1 picture: one-byte operations, the old colour model's red.
QByteArray pict1RedRect()
{
    QByteArray p;
    be16(p, 0);
    beRect(p, 0, 0, 20, 40);
    p.append(QByteArray::fromHex("1101"
                                 "0e000000cd"
                                 "31"));
    beRect(p, 5, 10, 15, 30);
    p.append(char(0xFF));
    return p;
}

// A one-bit bitmap, 8 by 4 pixels drawn over the whole picture: the top two rows black,
// the bottom two white.
QByteArray pictBitmap()
{
    QByteArray ops = QByteArray::fromHex("0090");
    be16(ops, 2); // bytes per row
    beRect(ops, 0, 0, 4, 8);
    beRect(ops, 0, 0, 4, 8);
    beRect(ops, 0, 0, 20, 40);
    be16(ops, 0); // copy
    ops.append(QByteArray::fromHex("ff00"
                                   "ff00"
                                   "0000"
                                   "0000"));
    return pict2(ops);
}

// An 8-bit colour pixmap, 8 by 2, rows packed: the top row palette entry 1 (blue), the
// bottom entry 0 (green); drawn over the whole picture.
QByteArray pictPixmap()
{
    QByteArray ops = QByteArray::fromHex("0098");
    be16(ops, 0x8000 | 8);
    beRect(ops, 0, 0, 2, 8);
    ops.append(QByteArray::fromHex("0000"
                                   "0000"
                                   "00000000"
                                   "00480000"
                                   "00480000"
                                   "0000"
                                   "0008"
                                   "0001"
                                   "0008"
                                   "00000000"
                                   "00000000"
                                   "00000000"));
    ops.append(QByteArray::fromHex("00000000"
                                   "0000"
                                   "0001")); // colour table: two entries
    ops.append(QByteArray::fromHex("0000"
                                   "0000"
                                   "ffff"
                                   "0000")); // 0: green
    ops.append(QByteArray::fromHex("0001"
                                   "0000"
                                   "0000"
                                   "ffff")); // 1: blue
    beRect(ops, 0, 0, 2, 8);
    beRect(ops, 0, 0, 20, 40);
    be16(ops, 0);
    ops.append(QByteArray::fromHex("02"
                                   "f901"
                                   "02"
                                   "f900")); // each row: 8 times one byte
    return pict2(ops);
}

// Direct 32-bit pixels, 8 by 2, each row packed as its red, green and blue planes:
// magenta above yellow, drawn over the whole picture.
QByteArray pictDirectPixels()
{
    QByteArray ops = QByteArray::fromHex("009a000000ff");
    be16(ops, 0x8000 | 32);
    beRect(ops, 0, 0, 2, 8);
    ops.append(QByteArray::fromHex("0000"
                                   "0004"
                                   "00000000"
                                   "00480000"
                                   "00480000"
                                   "0010"
                                   "0020"
                                   "0003"
                                   "0008"
                                   "00000000"
                                   "00000000"
                                   "00000000"));
    beRect(ops, 0, 0, 2, 8);
    beRect(ops, 0, 0, 20, 40);
    be16(ops, 0);
    ops.append(QByteArray::fromHex("06f9fff900f9ff"
                                   "06f9fff9fff900"));
    return pict2(ops);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage filled(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

QByteArray rtf(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs20 " + body + "}";
}

// The formats of the document's pictures, in order.
std::vector<QTextImageFormat> picturesOf(const QTextDocument& document)
{
    std::vector<QTextImageFormat> found;
    const QString raw = document.toRawText();
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] != QChar::ObjectReplacementCharacter)
            continue;
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(i + 1);
        found.push_back(cursor.charFormat().toImageFormat());
    }
    return found;
}

// A control showing the document, the first of its pictures at its top left.
struct Shown {
    std::unique_ptr<RichTextBox> box = std::make_unique<RichTextBox>();
    QImage shot;
    QRect picture; // where the first picture stands in the shot

    explicit Shown(const QByteArray& rtfText, QSize size = {400, 300})
    {
        box->resize(size);
        box->setTextRTF(rtfText);
        box->show();
        QApplication::processEvents();
        shot = box->viewport()->grab().toImage();
        const QString raw = box->document()->toRawText();
        const int at = int(raw.indexOf(QChar::ObjectReplacementCharacter));
        if (at < 0)
            return;
        QTextCursor before(box->document()), after(box->document());
        before.setPosition(at);
        after.setPosition(at + 1);
        const QRect start = box->cursorRect(before), end = box->cursorRect(after);
        const QTextImageFormat format = after.charFormat().toImageFormat();
        // The picture stands on the line's baseline; taller than the text, it fills the ascent.
        picture = QRect(start.left(), start.top(), end.left() - start.left(), qRound(format.height()));
    }
    // The colour at a share of the picture's width and height.
    QColor at(double x, double y) const
    {
        return shot.pixelColor(picture.left() + int(x * picture.width()), picture.top() + int(y * picture.height()));
    }
};

bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestRtfPictures : public QObject {
    Q_OBJECT

private slots:
    void bitmapsKeepTheirColours_data();
    void bitmapsKeepTheirColours();
    void macPicturesAreDrawn_data();
    void macPicturesAreDrawn();
    void macPictureTextIsDrawn();
    void hugeTextInAMacPictureIsDrawnSafely();
    void metafilesAreDrawnAtTheirOwnSize_data();
    void metafilesAreDrawnAtTheirOwnSize();
    void objectsShowTheirResultNeverTheirData_data();
    void objectsShowTheirResultNeverTheirData();
    void picturesThatCannotBeDrawnAreFramedBoxes_data();
    void picturesThatCannotBeDrawnAreFramedBoxes();
    void sizesFollowGoalsCropAndScale_data();
    void sizesFollowGoalsCropAndScale();
    void croppingShowsOnlyTheRest();
    void theShapePictureIsShownNotItsCopy_data();
    void theShapePictureIsShownNotItsCopy();
    void alternativeTextIsKept_data();
    void alternativeTextIsKept();
    void hugeBitmapsAreRefusedBeforeAllocating_data();
    void hugeBitmapsAreRefusedBeforeAllocating();
};

void TestRtfPictures::bitmapsKeepTheirColours_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("topRight");
    QTest::addColumn<QColor>("bottomLeft");
    QTest::addColumn<QColor>("bottomRight");
    const QByteArray goal = "\\picwgoal900\\pichgoal900 ";
    QTest::newRow("DIB, 24 bits, rows from the bottom")
        << "{\\pict\\dibitmap0\\picw2\\pich2" + goal + dib24().toHex() + "}" << QColor(Qt::red) << QColor(Qt::green)
        << QColor(Qt::blue) << QColor(Qt::white);
    QTest::newRow("DIB, 1 bit with its palette")
        << "{\\pict\\dibitmap0\\picw2\\pich2" + goal + dib1().toHex() + "}" << QColor(0, 0, 128) << QColor(255, 255, 0)
        << QColor(255, 255, 0) << QColor(0, 0, 128);
    QTest::newRow("DIB, 32 bits, rows from the top")
        << "{\\pict\\dibitmap0\\picw2\\pich2" + goal + dib32TopDown().toHex() + "}" << QColor(Qt::magenta)
        << QColor(Qt::cyan) << QColor(Qt::black) << QColor(Qt::yellow);
    QTest::newRow("DIB through \\bin") << "{\\pict\\dibitmap0\\picw2\\pich2" + goal + "\\bin" +
                                              QByteArray::number(dib24().size()) + " " + dib24() + "}"
                                       << QColor(Qt::red) << QColor(Qt::green) << QColor(Qt::blue) << QColor(Qt::white);
    QTest::newRow("device bitmap, 24 bits")
        << "{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes6" + goal +
               "0000ff00ff00ff0000ffffff}"
        << QColor(Qt::red) << QColor(Qt::green) << QColor(Qt::blue) << QColor(Qt::white);
    QTest::newRow("device bitmap, 1 bit: set bits white")
        << "{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2" + goal + "80004000}"
        << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("device bitmap, 4 bits: the device's 16 colours")
        << "{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel4\\wbmplanes1\\wbmwidthbytes2" + goal + "9a00cf00}"
        << QColor(Qt::red) << QColor(Qt::green) << QColor(Qt::blue) << QColor(Qt::white);
}

// The pictures of Windows bitmaps show their pixels' colours. They used to be left out.
void TestRtfPictures::bitmapsKeepTheirColours()
{
    QFETCH(QByteArray, picture);
    const Shown shown(rtf(picture));
    QCOMPARE(shown.picture.size(), QSize(60, 60));
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    QFETCH(QColor, bottomLeft);
    QFETCH(QColor, bottomRight);
    for (const auto& [x, y, colour] : std::vector<std::tuple<double, double, QColor>>{
             {0.25, 0.25, topLeft}, {0.75, 0.25, topRight}, {0.25, 0.75, bottomLeft}, {0.75, 0.75, bottomRight}}) {
        QVERIFY2(
            near(shown.at(x, y), colour),
            qPrintable(
                QStringLiteral("at %1,%2: %3, not %4").arg(x).arg(y).arg(describe(shown.at(x, y)), describe(colour))));
    }
}

void TestRtfPictures::macPicturesAreDrawn_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QPointF>("inside");
    QTest::addColumn<QColor>("insideColour");
    QTest::addColumn<QPointF>("outside");
    QTest::addColumn<QColor>("outsideColour");
    // Points as shares of the picture's 40 by 20 points.
    QTest::newRow("filled rectangle") << pict(pictRedRect().toHex()) << QPointF(0.5, 0.5) << QColor(Qt::red)
                                      << QPointF(0.1, 0.1) << QColor(Qt::white);
    QTest::newRow("filled rectangle, version 1") << pict(pict1RedRect().toHex()) << QPointF(0.5, 0.5) << QColor(Qt::red)
                                                 << QPointF(0.9, 0.9) << QColor(Qt::white);
    QTest::newRow("one-bit bitmap") << pict(pictBitmap().toHex()) << QPointF(0.3, 0.2) << QColor(Qt::black)
                                    << QPointF(0.3, 0.8) << QColor(Qt::white);
    QTest::newRow("packed colour pixmap") << pict(pictPixmap().toHex()) << QPointF(0.5, 0.25) << QColor(Qt::blue)
                                          << QPointF(0.5, 0.75) << QColor(Qt::green);
    QTest::newRow("direct pixels, packed by colour") << pict(pictDirectPixels().toHex()) << QPointF(0.5, 0.25)
                                                     << QColor(Qt::magenta) << QPointF(0.5, 0.75) << QColor(Qt::yellow);
    QTest::newRow("with the picture file's header")
        << pict(QByteArray(512, '\0').toHex() + pictRedRect().toHex()) << QPointF(0.5, 0.5) << QColor(Qt::red)
        << QPointF(0.1, 0.1) << QColor(Qt::white);
}

// QuickDraw pictures from Mac programs show their bitmaps and shapes. They used to be
// left out.
void TestRtfPictures::macPicturesAreDrawn()
{
    QFETCH(QByteArray, picture);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);
    const Shown shown(rtf(picture));
    QCOMPARE(shown.picture.size(), QSize(80, 40));
    QVERIFY(!pictures::isPlaceholder(picturesOf(*shown.box->document()).at(0)));
    QFETCH(QColor, insideColour);
    QFETCH(QColor, outsideColour);
    const QColor in = shown.at(inside.x(), inside.y()), out = shown.at(outside.x(), outside.y());
    QVERIFY2(near(in, insideColour), qPrintable(describe(in)));
    QVERIFY2(near(out, outsideColour), qPrintable(describe(out)));
}

// Text in a QuickDraw picture, as equation editors write it, is drawn in its place.
void TestRtfPictures::macPictureTextIsDrawn()
{
    QByteArray ops = QByteArray::fromHex("0003"
                                         "0014"
                                         "000d"
                                         "0010"
                                         "0028");
    be16(ops, 16); // baseline
    be16(ops, 2);  // left
    ops.append(char(3));
    ops.append("Exy");
    const Shown shown(rtf(pict(pict2(ops).toHex())));
    int dark = 0;
    for (int y = shown.picture.top(); y <= shown.picture.bottom(); ++y)
        for (int x = shown.picture.left(); x < shown.picture.left() + shown.picture.width() / 2; ++x)
            dark += shown.shot.pixelColor(x, y).lightness() < 128;
    QVERIFY2(dark > 40, qPrintable(QString::number(dark)));
    // Nothing right of the text.
    for (int y = shown.picture.top(); y <= shown.picture.bottom(); ++y)
        QVERIFY(shown.shot.pixelColor(shown.picture.right() - 2, y).lightness() > 200);
}

// Letters stretched far wider than any page (text stretched 276 times across) are still
// drawn: as outlines, where glyph images of that size would take the font engine memory
// out of all reason (a fuzzed picture of the kind crashed it).
void TestRtfPictures::hugeTextInAMacPictureIsDrawnSafely()
{
    QByteArray p;
    be16(p, 0);
    beRect(p, 0, 0, 29, 66);
    p.append(QByteArray::fromHex("001102ff"
                                 "000d000c"
                                 "0010"));
    for (int v : {1, 276, 1, 1}) // the ratio: numerator (v, h), denominator (v, h)
        be16(p, v);
    p.append(QByteArray::fromHex("0028"));
    be16(p, 20); // baseline
    be16(p, 2);
    p.append(char(2));
    p.append("AB");
    p.append(QByteArray::fromHex("00ff"));
    const Shown shown(rtf("{\\pict\\macpict\\picwgoal3000\\pichgoal1500 " + p.toHex() + "}"));
    QCOMPARE(shown.picture.size(), QSize(200, 100));
    QVERIFY(!pictures::isPlaceholder(picturesOf(*shown.box->document()).at(0)));
    int dark = 0;
    for (int y = shown.picture.top(); y <= shown.picture.bottom(); ++y)
        for (int x = shown.picture.left(); x <= shown.picture.right(); ++x)
            dark += shown.shot.pixelColor(x, y).lightness() < 128;
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
}

void TestRtfPictures::metafilesAreDrawnAtTheirOwnSize_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::newRow("Windows metafile: \\picw and \\pich, in hundredths of a millimetre")
        << "{\\pict\\wmetafile8\\picw2540\\pich1270 " + wmfRedRect().toHex() + "}";
    QTest::newRow("Windows metafile through \\bin") << "{\\pict\\wmetafile8\\picw2540\\pich1270\\bin" +
                                                           QByteArray::number(wmfRedRect().size()) + " " +
                                                           wmfRedRect() + "}";
    QTest::newRow("enhanced metafile: its frame") << "{\\pict\\emfblip " + emfRedRect().toHex() + "}";
    QTest::newRow("in a shape picture") << "{\\*\\shppict{\\pict\\emfblip " + emfRedRect().toHex() +
                                               "}}{\\nonshppict{\\pict\\wmetafile8 0102}}";
}

// Metafiles without goal sizes take their own extent, and are drawn in it. They used to
// vanish without a trace.
void TestRtfPictures::metafilesAreDrawnAtTheirOwnSize()
{
    QFETCH(QByteArray, picture);
    const Shown shown(rtf(picture));
    const auto formats = picturesOf(*shown.box->document());
    QCOMPARE(formats.size(), size_t(1));
    QVERIFY(pictures::isVector(formats[0]));
    QVERIFY(!pictures::isPlaceholder(formats[0]));
    QCOMPARE(shown.picture.size(), QSize(96, 48)); // an inch by half an inch
    QVERIFY2(near(shown.at(0.5, 0.5), Qt::red), qPrintable(describe(shown.at(0.5, 0.5))));
    QVERIFY2(near(shown.at(0.08, 0.1), Qt::white), qPrintable(describe(shown.at(0.08, 0.1))));
    QVERIFY2(near(shown.at(0.92, 0.9), Qt::white), qPrintable(describe(shown.at(0.92, 0.9))));
}

void TestRtfPictures::objectsShowTheirResultNeverTheirData_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QSize>("size");
    const QByteArray data = "{\\*\\objdata " + png(filled(8, 8, Qt::blue)).toHex() + "}";
    const QByteArray result =
        "{\\result{\\pict\\pngblip\\picwgoal300\\pichgoal300 " + png(filled(4, 4, Qt::red)).toHex() + "}}";
    QTest::newRow("at the object's size")
        << "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw1200\\objh600" + data + result + "}" << QSize(80, 40);
    QTest::newRow("scaled") << "{\\object\\objemb\\objw1200\\objh600\\objscalex50\\objscaley150" + data + result + "}"
                            << QSize(40, 60);
    QTest::newRow("the picture's own size without the object's")
        << "{\\object\\objemb" + data + result + "}" << QSize(20, 20);
    QTest::newRow("metafile result, as WordPad writes it")
        << "{\\object\\objemb\\objw1200\\objh600" + data + "{\\result{\\pict\\wmetafile8\\picw2540\\pich1270 " +
               wmfRedRect().toHex() + "}}}"
        << QSize(80, 40);
    QTest::newRow("result in a shape picture")
        << "{\\object\\objemb\\objw1200\\objh600" + data + "{\\result{\\*\\shppict{\\pict\\pngblip " +
               png(filled(4, 4, Qt::red)).toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}}}"
        << QSize(80, 40);
}

// An embedded object shows the picture of its result at the object's size; the object's
// own data is never drawn.
void TestRtfPictures::objectsShowTheirResultNeverTheirData()
{
    QFETCH(QByteArray, object);
    QFETCH(QSize, size);
    const Shown shown(rtf(object));
    QCOMPARE(picturesOf(*shown.box->document()).size(), size_t(1));
    QCOMPARE(shown.picture.size(), size);
    QCOMPARE(shown.at(0.5, 0.5), QColor(Qt::red));
    for (int y = 0; y < shown.shot.height(); ++y)
        for (int x = 0; x < shown.shot.width(); ++x)
            QVERIFY(shown.shot.pixelColor(x, y) != QColor(Qt::blue));
}

void TestRtfPictures::picturesThatCannotBeDrawnAreFramedBoxes_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("size");
    const QByteArray goal = "\\picwgoal1500\\pichgoal900 ";
    QTest::newRow("a kind not drawn") << "{\\pict\\pmmetafile" + goal + "0102}" << QSize(100, 60);
    QTest::newRow("no kind at all") << "{\\pict" + goal + "0102}" << QSize(100, 60);
    QTest::newRow("PNG cut short") << "{\\pict\\pngblip" + goal + png(filled(8, 8, Qt::red)).left(30).toHex() + "}"
                                   << QSize(100, 60);
    QTest::newRow("DIB cut short") << "{\\pict\\dibitmap0" + goal + dib24().left(50).toHex() + "}" << QSize(100, 60);
    QTest::newRow("device bitmap without its rows")
        << "{\\pict\\wbitmap0\\picw8\\pich8\\wbmbitspixel24\\wbmwidthbytes24" + goal + "00ff00}" << QSize(100, 60);
    QTest::newRow("metafile that is not one") << "{\\pict\\wmetafile8" + goal + "0102030405}" << QSize(100, 60);
    QTest::newRow("enhanced metafile that is not one") << "{\\pict\\emfblip" + goal + "01000000}" << QSize(100, 60);
    QTest::newRow("QuickDraw picture that is not one") << "{\\pict\\macpict" + goal + "00000000}" << QSize(100, 60);
    QTest::newRow("QuickDraw picture cut short")
        << "{\\pict\\macpict" + goal + pictRedRect().left(40).toHex() + "}" << QSize(100, 60);
    QTest::newRow("sized by \\picw of a metafile")
        << QByteArray("{\\pict\\wmetafile8\\picw2540\\pich1270 0102}") << QSize(96, 48);
    QTest::newRow("sized by \\picw of a bitmap")
        << QByteArray("{\\pict\\dibitmap0\\picw30\\pich20 0102}") << QSize(30, 20);
    QTest::newRow("sized by default") << QByteArray("{\\pict\\pmmetafile 0102}") << QSize(96, 96);
    QTest::newRow("an object without a result")
        << QByteArray("{\\object\\objemb\\objw1500\\objh900{\\*\\objdata 0102}}") << QSize(100, 60);
}

// A picture that cannot be drawn keeps its place and size as a framed box with the word
// "Picture" in it. Such pictures used to vanish without a trace.
void TestRtfPictures::picturesThatCannotBeDrawnAreFramedBoxes()
{
    QFETCH(QByteArray, picture);
    QFETCH(QSize, size);
    const Shown shown(rtf("before " + picture + " after"));
    const auto formats = picturesOf(*shown.box->document());
    QCOMPARE(formats.size(), size_t(1));
    QVERIFY(pictures::isPlaceholder(formats[0]));
    QCOMPARE(shown.box->document()->toPlainText(), QStringLiteral("before \uFFFC after"));
    QCOMPARE(shown.picture.size(), size);
    // The frame: each side's middle.
    const QRect r = shown.picture;
    for (const QPoint p : {QPoint(r.left(), r.center().y()), QPoint(r.right(), r.center().y()),
                           QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.bottom())})
        QVERIFY2(shown.shot.pixelColor(p).lightness() < 128, qPrintable(describe(shown.shot.pixelColor(p))));
    // The word in the middle, and nothing else inside.
    int dark = 0;
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
        for (int x = r.left() + 2; x < r.right() - 1; ++x)
            dark += shown.shot.pixelColor(x, y).lightness() < 160;
    QVERIFY2(dark > 30, qPrintable(QString::number(dark)));
    QVERIFY(shown.shot.pixelColor(r.left() + 3, r.top() + 3).lightness() > 200);
}

void TestRtfPictures::sizesFollowGoalsCropAndScale_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSizeF>("size"); // the screen's pixels
    QTest::addColumn<QRectF>("crop");
    const QByteArray data = " " + png(filled(4, 2, Qt::red)).toHex() + "}";
    const QRectF whole(0, 0, 1, 1);
    QTest::newRow("own size") << "{\\pict\\pngblip" + data << QSizeF(4, 2) << whole;
    QTest::newRow("goal size") << "{\\pict\\pngblip\\picwgoal1500\\pichgoal750" + data << QSizeF(100, 50) << whole;
    QTest::newRow("scaled") << "{\\pict\\pngblip\\picwgoal1500\\pichgoal750\\picscalex50\\picscaley200" + data
                            << QSizeF(50, 100) << whole;
    QTest::newRow("cropped")
        << "{\\pict\\pngblip\\picwgoal1500\\pichgoal750\\piccropl150\\piccropr300\\piccropt75\\piccropb0" + data
        << QSizeF(70, 45) << QRectF(0.1, 0.1, 0.7, 0.9);
    QTest::newRow("cropped, then scaled")
        << "{\\pict\\pngblip\\picwgoal1500\\pichgoal750\\piccropl150\\piccropr300\\picscalex200" + data
        << QSizeF(140, 50) << QRectF(0.1, 0, 0.7, 1);
    QTest::newRow("cropped to nothing: not cropped")
        << "{\\pict\\pngblip\\picwgoal1500\\pichgoal750\\piccropl1000\\piccropr1000" + data << QSizeF(100, 50) << whole;
    QTest::newRow("goal beyond the largest page, scaled down into it")
        << "{\\pict\\pngblip\\picwgoal67800\\pichgoal70440\\picscalex15\\picscaley14" + data << QSizeF(678, 657.44)
        << whole;
    QTest::newRow("larger than the largest page: as large as it, in proportion")
        << "{\\pict\\pngblip\\picwgoal63360\\pichgoal31680" + data << QSizeF(2112, 1056) << whole;
    QTest::newRow("bitmap's own size") << "{\\pict\\dibitmap0 " + dib24().toHex() + "}" << QSizeF(2, 2) << whole;
    QTest::newRow("QuickDraw picture's own size: its frame in points")
        << "{\\pict\\macpict " + pictRedRect().toHex() + "}" << QSizeF(40 * 4 / 3.0, 20 * 4 / 3.0) << whole;
    QTest::newRow("QuickDraw picture cropped")
        << "{\\pict\\macpict\\picwgoal1200\\pichgoal600\\piccropl300\\piccropb300 " + pictRedRect().toHex() + "}"
        << QSizeF(60, 20) << QRectF(0.25, 0, 0.75, 0.5);
}

// The size shown: \picwgoal and \pichgoal, else the picture's own; less what is cropped
// off; then scaled.
void TestRtfPictures::sizesFollowGoalsCropAndScale()
{
    QFETCH(QByteArray, picture);
    QFETCH(QSizeF, size);
    QFETCH(QRectF, crop);
    QTextDocument document;
    readRtf(rtf(picture), document);
    const auto formats = picturesOf(document);
    QCOMPARE(formats.size(), size_t(1));
    QVERIFY(!pictures::isPlaceholder(formats[0]));
    QVERIFY2(std::abs(formats[0].width() - size.width()) < 0.01, qPrintable(QString::number(formats[0].width())));
    QVERIFY2(std::abs(formats[0].height() - size.height()) < 0.01, qPrintable(QString::number(formats[0].height())));
    const QRectF c = pictures::cropOf(formats[0]);
    QVERIFY2(std::abs(c.x() - crop.x()) < 1e-6 && std::abs(c.y() - crop.y()) < 1e-6 &&
                 std::abs(c.width() - crop.width()) < 1e-6 && std::abs(c.height() - crop.height()) < 1e-6,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(c.x()).arg(c.y()).arg(c.width()).arg(c.height())));
}

// A cropped picture shows only what is left of it, stretched over its size.
void TestRtfPictures::croppingShowsOnlyTheRest()
{
    // Left half red, right half blue; the right half cropped off.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    const Shown shown(rtf("{\\pict\\pngblip\\picwgoal1200\\pichgoal600\\piccropr600 " + png(image).toHex() + "}"));
    QCOMPARE(shown.picture.size(), QSize(40, 40));
    QVERIFY(near(shown.at(0.1, 0.5), Qt::red));
    QVERIFY2(near(shown.at(0.7, 0.5), Qt::red), qPrintable(describe(shown.at(0.7, 0.5))));
    QVERIFY(shown.shot.pixelColor(shown.picture.right() + 3, shown.picture.center().y()) != QColor(Qt::blue));
}

void TestRtfPictures::theShapePictureIsShownNotItsCopy_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QColor>("colour");
    const QByteArray red = png(filled(4, 4, Qt::red)).toHex();
    QTest::newRow("shape picture, then its copy")
        << "{\\*\\shppict{\\pict\\pngblip\\picwgoal600\\pichgoal600 " + red +
               "}}{\\nonshppict{\\pict\\dibitmap0\\picwgoal600\\pichgoal600 " + dib24().toHex() + "}}"
        << QColor(Qt::red);
    QTest::newRow("a copy standing alone")
        << "{\\nonshppict{\\pict\\dibitmap0\\picwgoal600\\pichgoal600 " + dib24().toHex() + "}}" << QColor(Qt::red);
}

// Word writes each picture twice: as a shape's picture and as a copy for readers
// without shapes. The first is shown, once.
void TestRtfPictures::theShapePictureIsShownNotItsCopy()
{
    QFETCH(QByteArray, body);
    QFETCH(QColor, colour);
    const Shown shown(rtf(body));
    const auto formats = picturesOf(*shown.box->document());
    QCOMPARE(formats.size(), size_t(1));
    QVERIFY(!pictures::isPlaceholder(formats[0]));
    QVERIFY(near(shown.at(0.2, 0.2), colour));
}

void TestRtfPictures::alternativeTextIsKept_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("text");
    QTest::newRow("description")
        << QByteArray("{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}"
                      "{\\sp{\\sn wzDescription}{\\sv A red square}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}")
        << QStringLiteral("A red square");
    QTest::newRow("name when there is no description")
        << QByteArray("{\\*\\picprop{\\sp{\\sn wzName}{\\sv Picture 3}}}") << QStringLiteral("Picture 3");
    QTest::newRow("description before the name")
        << QByteArray("{\\*\\picprop{\\sp{\\sn wzName}{\\sv Picture 3}}{\\sp{\\sn wzDescription}{\\sv Chart}}}")
        << QStringLiteral("Chart");
    QTest::newRow("non-Latin characters")
        << QByteArray("{\\*\\picprop{\\sp{\\sn wzDescription}{\\sv Caf\\'e9 \\u1076\\'3f\\u1086\\'3f\\u1084\\'3f}}}")
        << QStringLiteral("Caf\u00e9 \u0434\u043e\u043c");
    QTest::newRow("none") << QByteArray("{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}") << QString();
}

// The description Word keeps for a picture stays with the picture in the document.
void TestRtfPictures::alternativeTextIsKept()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, text);
    QTextDocument document;
    readRtf(rtf("a{\\*\\shppict{\\pict" + properties + "\\pngblip\\picwgoal600\\pichgoal600 " +
                png(filled(2, 2, Qt::red)).toHex() + "}}b"),
            document);
    const auto formats = picturesOf(document);
    QCOMPARE(formats.size(), size_t(1));
    QCOMPARE(pictures::alternativeText(formats[0]), text);
    QVERIFY(!pictures::isPlaceholder(formats[0]));
    // The properties are not text.
    QCOMPARE(document.toPlainText(), QStringLiteral("a\uFFFCb"));
}

void TestRtfPictures::hugeBitmapsAreRefusedBeforeAllocating_data()
{
    QTest::addColumn<QByteArray>("picture");
    QByteArray huge = dibHeader(60000, 60000, 24, 0);
    huge.append(QByteArray(64, '\x7f'));
    QTest::newRow("DIB of 60000 by 60000") << "{\\pict\\dibitmap0\\picwgoal600\\pichgoal600 " + huge.toHex() + "}";
    QTest::newRow("device bitmap of 60000 by 60000")
        << QByteArray("{\\pict\\wbitmap0\\picw60000\\pich60000\\wbmbitspixel32\\wbmwidthbytes240000"
                      "\\picwgoal600\\pichgoal600 00ff00ff}");
    QByteArray bits = QByteArray::fromHex("0090");
    be16(bits, 0x3000);
    beRect(bits, 0, 0, 30000, 30000);
    beRect(bits, 0, 0, 30000, 30000);
    beRect(bits, 0, 0, 20, 40);
    be16(bits, 0);
    QTest::newRow("QuickDraw bitmap of 30000 by 30000")
        << "{\\pict\\macpict\\picwgoal600\\pichgoal600 " + pict2(bits).toHex() + "}";
}

// A bitmap whose size is out of all reason, or larger than its data, is refused before
// anything is allocated for it, and stands as a placeholder.
void TestRtfPictures::hugeBitmapsAreRefusedBeforeAllocating()
{
    QFETCH(QByteArray, picture);
    QTextDocument document;
    readRtf(rtf("a" + picture + "b"), document);
    const auto formats = picturesOf(document);
    QCOMPARE(formats.size(), size_t(1));
    QVERIFY(pictures::isPlaceholder(formats[0]));
    QCOMPARE(qRound(formats[0].width()), 40);
}

QTEST_MAIN(TestRtfPictures)
#include "tst_rtf_pictures.moc"
