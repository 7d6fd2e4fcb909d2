// The metafile renderer: small metafiles of our own, one per family of records, drawn into
// images and checked by their pixels; damaged and hostile ones are refused or drawn without harm.
#include "MetafileWriter.h"

#include "platform/metafile/Dib.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/Renderer.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using metafile::Format;
using metafile::Hints;
using metafile::Picture;

namespace {

// A pixel to look at, as a fraction of the image, and the colour it must have.
struct Probe {
    QPointF at;
    QRgb rgb;
};
using Probes = QList<Probe>;

constexpr QRgb White = 0xffffff, Black = 0x000000, Red = 0xff0000, Green = 0x00ff00, Blue = 0x0000ff;

QImage render(const Picture& picture, QSize size = {200, 200}, int dpi = 96)
{
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 10 && std::abs(qGreen(a) - qGreen(b)) <= 10 &&
           std::abs(qBlue(a) - qBlue(b)) <= 10;
}

QString hex(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

void checkProbes(const QImage& image, const Probes& probes)
{
    for (const Probe& p : probes) {
        const QPoint at(qRound(p.at.x() * (image.width() - 1)), qRound(p.at.y() * (image.height() - 1)));
        const QRgb got = image.pixel(at) & 0xffffff;
        if (!near(got, p.rgb))
            QFAIL(qPrintable(
                QStringLiteral("pixel (%1,%2) is %3, expected %4").arg(at.x()).arg(at.y()).arg(hex(got), hex(p.rgb))));
    }
}

// Dark pixels inside a rectangle given as fractions of the image.
int darkPixels(const QImage& image, const QRectF& fraction)
{
    const QRect r(QPoint(int(fraction.left() * image.width()), int(fraction.top() * image.height())),
                  QPoint(int(fraction.right() * image.width()) - 1, int(fraction.bottom() * image.height()) - 1));
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// A WMF whose window is 1000 x 1000 logical units, anisotropic as RTF stores them.
WmfWriter wmf1000()
{
    WmfWriter w;
    w.rec(WmfWriter::SETMAPMODE, {8});
    w.window(0, 0, 1000, 1000);
    return w;
}

// An EMF frame of 100 mm on a reference device of 10 pixels a millimetre: 1000 x 1000 units.
QByteArray emf1000(const EmfWriter& e)
{
    return e.finish(QRect(0, 0, 1000, 1000), QRect(0, 0, 10000, 10000));
}

} // namespace

Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(Format)

class TestMetafile : public QObject {
    Q_OBJECT

private slots:
    void shapesFill_data();
    void shapesFill();
    void mappingModes_data();
    void mappingModes();
    void text_data();
    void text();
    void bitmapsAndRasterOps_data();
    void bitmapsAndRasterOps();
    void clipAndSaveRestore_data();
    void clipAndSaveRestore();
    void damagedInput_data();
    void damagedInput();
    void cutAnywhereIsRefusedOrDrawn_data();
    void cutAnywhereIsRefusedOrDrawn();
    void hugeBitmapIsRefused();
    void decodedPixelsAreChargedToTheDraw();
    void millionsOfRecordsStopAtTheBudget();
    void printedAt600DpiStaysSharp();
    void thinLinesKeepTheirWidthOnPaper();
};

void TestMetafile::shapesFill_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<Probes>("probes");

    auto red = [] {
        WmfWriter w = wmf1000();
        w.brush(0xff0000).select(0).pen(0, 0, 5).select(1);
        return w;
    };
    const Probe outsideTopLeft{{0.03, 0.03}, White};

    QTest::newRow("wmf polygon") << red().polygon({{100, 100}, {900, 100}, {500, 900}}).finish() << Format::Wmf
                                 << Probes{{{0.5, 0.3}, Red}, {{0.15, 0.8}, White}, outsideTopLeft};
    QTest::newRow("wmf rectangle") << red().rectangle(500, 0, 1000, 500).finish() << Format::Wmf
                                   << Probes{{{0.75, 0.25}, Red}, {{0.25, 0.75}, White}, outsideTopLeft};
    QTest::newRow("wmf ellipse") << red().rectangle(0, 0, 1000, 1000, WmfWriter::ELLIPSE).finish() << Format::Wmf
                                 << Probes{{{0.5, 0.5}, Red}, {{0.05, 0.95}, White}, outsideTopLeft};
    QTest::newRow("wmf round rect") << red().rec(WmfWriter::ROUNDRECT, {400, 400, 1000, 1000, 0, 0}).finish()
                                    << Format::Wmf
                                    << Probes{{{0.5, 0.05}, Red}, {{0.02, 0.02}, White}, {{0.5, 0.5}, Red}};
    {
        // Outer square with a square hole: alternate filling leaves the hole empty.
        LeBytes p;
        p.u16(2).u16(4).u16(4);
        for (QPoint pt : {QPoint(100, 100), QPoint(900, 100), QPoint(900, 900), QPoint(100, 900), QPoint(400, 400),
                          QPoint(600, 400), QPoint(600, 600), QPoint(400, 600)})
            p.u16(pt.x()).u16(pt.y());
        QTest::newRow("wmf poly-polygon with a hole")
            << red().rec(WmfWriter::POLYPOLYGON, p.bytes()).finish() << Format::Wmf
            << Probes{{{0.2, 0.5}, Red}, {{0.5, 0.5}, White}, outsideTopLeft};
    }
    // Pie from the right (start) counterclockwise to the top (end): the upper-right quarter.
    QTest::newRow("wmf pie") << red().rec(WmfWriter::PIE, {0, 500, 500, 1000, 1000, 1000, 0, 0}).finish() << Format::Wmf
                             << Probes{{{0.7, 0.3}, Red}, {{0.3, 0.3}, White}, {{0.7, 0.7}, White}};
    // Chord across the same quarter: the part of the circle beyond the line from right to top.
    QTest::newRow("wmf chord") << red().rec(WmfWriter::CHORD, {0, 500, 500, 1000, 1000, 1000, 0, 0}).finish()
                               << Format::Wmf << Probes{{{0.82, 0.18}, Red}, {{0.6, 0.4}, White}, {{0.3, 0.7}, White}};
    {
        WmfWriter w = wmf1000();
        w.brush(0x0000ff, 2, 4).select(0).rec(WmfWriter::SETBKMODE, {1}).pen(0, 0, 5).select(1);
        w.rectangle(0, 0, 1000, 1000);
        const QByteArray file = w.finish();
        // Checked below for both colours in one row: the cross hatch leaves background between lines.
        QTest::newRow("wmf hatched brush") << file << Format::Wmf << Probes{};
    }
    {
        WmfWriter w = wmf1000();
        w.pen(0x00ff00, 100).select(0).rec(WmfWriter::MOVETO, {500, 0}).rec(WmfWriter::LINETO, {500, 1000});
        QTest::newRow("wmf wide pen line")
            << w.finish() << Format::Wmf << Probes{{{0.5, 0.5}, Green}, {{0.5, 0.46}, Green}, {{0.5, 0.3}, White}};
    }

    auto emfRed = [] {
        EmfWriter e;
        e.brush(1, 0xff0000).select(1).select(0x80000008u); // NULL_PEN
        return e;
    };
    QTest::newRow("emf polygon16") << emf1000(
                                          emfRed().points16(EmfWriter::POLYGON16, {{100, 100}, {900, 100}, {500, 900}}))
                                   << Format::Emf << Probes{{{0.5, 0.3}, Red}, {{0.15, 0.8}, White}, outsideTopLeft};
    QTest::newRow("emf polygon") << emf1000(emfRed().points32(EmfWriter::POLYGON, {{100, 100}, {900, 100}, {500, 900}}))
                                 << Format::Emf << Probes{{{0.5, 0.3}, Red}, {{0.15, 0.8}, White}, outsideTopLeft};
    QTest::newRow("emf rectangle") << emf1000(emfRed().rectangle(500, 0, 1000, 500)) << Format::Emf
                                   << Probes{{{0.75, 0.25}, Red}, {{0.25, 0.75}, White}};
    QTest::newRow("emf ellipse") << emf1000(emfRed().rectangle(0, 0, 1000, 1000, EmfWriter::ELLIPSE)) << Format::Emf
                                 << Probes{{{0.5, 0.5}, Red}, {{0.05, 0.95}, White}};
    QTest::newRow("emf pie") << emf1000(emfRed().rec(EmfWriter::PIE, {0, 0, 1000, 1000, 1000, 500, 500, 0}))
                             << Format::Emf << Probes{{{0.7, 0.3}, Red}, {{0.3, 0.3}, White}, {{0.7, 0.7}, White}};
    {
        LeBytes p;
        p.i32(0).i32(0).i32(-1).i32(-1).u32(2).u32(8).u32(4).u32(4);
        for (QPoint pt : {QPoint(100, 100), QPoint(900, 100), QPoint(900, 900), QPoint(100, 900), QPoint(400, 400),
                          QPoint(600, 400), QPoint(600, 600), QPoint(400, 600)})
            p.u16(pt.x()).u16(pt.y());
        QTest::newRow("emf poly-polygon16 with a hole")
            << emf1000(emfRed().rec(EmfWriter::POLYPOLYGON16, p.bytes())) << Format::Emf
            << Probes{{{0.2, 0.5}, Red}, {{0.5, 0.5}, White}};
    }
    {
        // A path: a move, lines and a Bézier, closed and filled.
        EmfWriter e = emfRed();
        e.rec(EmfWriter::BEGINPATH, {}).rec(EmfWriter::MOVETOEX, {100, 100}).rec(EmfWriter::LINETO, {900, 100});
        e.points16(EmfWriter::POLYBEZIERTO16, {{900, 500}, {900, 900}, {500, 900}});
        e.rec(EmfWriter::CLOSEFIGURE, {}).rec(EmfWriter::ENDPATH, {}).rec(EmfWriter::FILLPATH, {0, 0, -1, -1});
        QTest::newRow("emf path with a bezier")
            << emf1000(e) << Format::Emf << Probes{{{0.7, 0.3}, Red}, {{0.2, 0.8}, White}, outsideTopLeft};
    }
    {
        // POLYDRAW16: a move and a line with a thick pen, from typed points.
        EmfWriter e;
        e.pen(1, 0x000000, 60).select(1);
        LeBytes p;
        p.i32(0).i32(0).i32(-1).i32(-1).u32(2).u16(0).u16(500).u16(1000).u16(500).u8(6).u8(2);
        QTest::newRow("emf polydraw16") << emf1000(e.rec(92, p.bytes())) << Format::Emf
                                        << Probes{{{0.5, 0.5}, Black}, {{0.5, 0.3}, White}};
    }
    {
        // A stroked path: a thick black pen along a line, nothing filled.
        EmfWriter e;
        e.pen(1, 0x000000, 60).select(1).brush(2, 0xff0000).select(2);
        e.rec(EmfWriter::BEGINPATH, {}).rec(EmfWriter::MOVETOEX, {0, 500}).rec(EmfWriter::LINETO, {1000, 500});
        e.rec(EmfWriter::ENDPATH, {}).rec(EmfWriter::STROKEPATH, {0, 0, -1, -1});
        QTest::newRow("emf stroked path")
            << emf1000(e) << Format::Emf << Probes{{{0.5, 0.5}, Black}, {{0.5, 0.3}, White}};
    }
    {
        // The world transform doubles everything: a 250-unit square fills the top-left quarter... twice over.
        EmfWriter e = emfRed();
        LeBytes x;
        x.f32(2).f32(0).f32(0).f32(2).f32(0).f32(0).u32(4);
        e.rec(EmfWriter::MODIFYWORLDTRANSFORM, x.bytes()).rectangle(0, 0, 250, 250);
        QTest::newRow("emf world transform")
            << emf1000(e) << Format::Emf << Probes{{{0.4, 0.4}, Red}, {{0.6, 0.6}, White}};
    }
}

void TestMetafile::shapesFill()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(Probes, probes);
    const std::optional<Picture> picture = Picture::parse(file, format);
    QVERIFY(picture);
    const QImage image = render(*picture);
    if (QByteArray(QTest::currentDataTag()) == "wmf hatched brush") {
        int blue = 0, white = 0;
        for (int x = 50; x < 150; ++x) {
            const QRgb c = image.pixel(x, 100) & 0xffffff;
            blue += near(c, Blue);
            white += near(c, White);
        }
        QVERIFY2(blue > 0 && white > 0, qPrintable(QStringLiteral("%1 blue, %2 white").arg(blue).arg(white)));
        return;
    }
    checkProbes(image, probes);
}

void TestMetafile::mappingModes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("mapMode");
    QTest::addColumn<QSizeF>("hiMetric");
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<Probes>("probes");

    {
        // The window is 2000 wide: a 1000-unit square is the left half's top.
        WmfWriter w;
        w.rec(WmfWriter::SETMAPMODE, {8}).window(0, 0, 2000, 1000).brush(0xff0000).select(0);
        w.pen(0, 0, 5).select(1).rectangle(0, 0, 1000, 500);
        QTest::newRow("wmf anisotropic window")
            << w.finish() << Format::Wmf << 8 << QSizeF(5080, 2540) << QSizeF(144, 72)
            << Probes{{{0.25, 0.25}, Red}, {{0.75, 0.25}, White}, {{0.25, 0.75}, White}};
    }
    {
        // A window whose origin is not zero: what lies left of it is outside.
        WmfWriter w;
        w.window(-500, -500, 1000, 1000).brush(0xff0000).select(0).pen(0, 0, 5).select(1);
        w.rectangle(0, 0, 500, 500);
        QTest::newRow("wmf window origin") << w.finish() << Format::Wmf << 8 << QSizeF(2540, 2540) << QSizeF(72, 72)
                                           << Probes{{{0.75, 0.75}, Red}, {{0.25, 0.25}, White}};
    }
    {
        // 0.1 mm units with y upwards: a 10 cm picture is 1000 units; (0,0)-(500,-500) is its top-left quarter.
        WmfWriter w;
        w.rec(WmfWriter::SETMAPMODE, {2}).brush(0xff0000).select(0).pen(0, 0, 5).select(1);
        w.rectangle(0, 0, 500, -500);
        QTest::newRow("wmf lometric") << w.finish() << Format::Wmf << 2 << QSizeF(10000, 10000)
                                      << QSizeF(10000 / 2540.0 * 72, 10000 / 2540.0 * 72)
                                      << Probes{{{0.25, 0.25}, Red}, {{0.75, 0.75}, White}, {{0.25, 0.75}, White}};
    }
    {
        // Twips: 1440 a inch, the picture two inches by its hint.
        WmfWriter w;
        w.rec(WmfWriter::SETMAPMODE, {6}).brush(0xff0000).select(0).pen(0, 0, 5).select(1);
        w.rectangle(1440, 0, 2880, -1440);
        QTest::newRow("wmf twips") << w.finish() << Format::Wmf << 6 << QSizeF(5080, 5080) << QSizeF(144, 144)
                                   << Probes{{{0.75, 0.25}, Red}, {{0.25, 0.25}, White}, {{0.75, 0.75}, White}};
    }
    {
        // A placeable header: its box and units an inch give the size, whatever the hints say.
        WmfWriter w;
        w.window(0, 0, 2880, 1440).brush(0xff0000).select(0).pen(0, 0, 5).select(1).rectangle(0, 0, 1440, 1440);
        QTest::newRow("placeable wmf") << w.finish(QRect(0, 0, 2880, 1440), 1440) << Format::Wmf << 8 << QSizeF()
                                       << QSizeF(144, 72) << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, White}};
    }
    {
        // An isotropic window in a viewport twice as wide: the scale is the smaller one.
        WmfWriter w;
        w.rec(WmfWriter::SETMAPMODE, {7}).window(0, 0, 1000, 1000);
        w.rec(WmfWriter::SETVIEWPORTEXT, {1000, 2000}).brush(0xff0000).select(0).pen(0, 0, 5).select(1);
        w.rectangle(0, 0, 1000, 1000);
        QTest::newRow("wmf isotropic viewport")
            << w.finish() << Format::Wmf << 7 << QSizeF(2540, 2540) << QSizeF(72, 72)
            << Probes{{{0.5, 0.5}, Red}, {{0.75, 0.5}, Red}, {{0.1, 0.5}, Red}};
    }
    {
        // EMF: 50 mm frame on a device of 10 pixels a millimetre; anisotropic window to viewport.
        EmfWriter e;
        e.rec(EmfWriter::SETMAPMODE, {8}).rec(EmfWriter::SETWINDOWEXTEX, {100, 100});
        e.rec(EmfWriter::SETVIEWPORTEXTEX, {500, 500}).brush(1, 0xff0000).select(1).select(0x80000008u);
        e.rectangle(50, 0, 100, 50);
        QTest::newRow("emf anisotropic") << e.finish(QRect(0, 0, 500, 500), QRect(0, 0, 5000, 5000)) << Format::Emf << 8
                                         << QSizeF() << QSizeF(5000 / 2540.0 * 72, 5000 / 2540.0 * 72)
                                         << Probes{{{0.75, 0.25}, Red}, {{0.25, 0.25}, White}, {{0.75, 0.75}, White}};
    }
    {
        // EMF in 0.01 mm with y upwards, on a device of 10 pixels a millimetre: 5000 units are half the frame.
        EmfWriter e;
        e.rec(EmfWriter::SETMAPMODE, {3}).brush(1, 0xff0000).select(1).select(0x80000008u);
        e.rectangle(0, 0, 5000, -5000);
        QTest::newRow("emf himetric") << emf1000(e) << Format::Emf << 8 << QSizeF()
                                      << QSizeF(10000 / 2540.0 * 72, 10000 / 2540.0 * 72)
                                      << Probes{{{0.25, 0.25}, Red}, {{0.75, 0.25}, White}, {{0.25, 0.75}, White}};
    }
}

void TestMetafile::mappingModes()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(int, mapMode);
    QFETCH(QSizeF, hiMetric);
    QFETCH(QSizeF, points);
    QFETCH(Probes, probes);
    Hints hints;
    hints.wmfMapMode = mapMode;
    hints.extentHiMetric = hiMetric;
    const std::optional<Picture> picture = Picture::parse(file, format, hints);
    QVERIFY(picture);
    QVERIFY2(std::abs(picture->naturalSize().width() - points.width()) < 0.5 &&
                 std::abs(picture->naturalSize().height() - points.height()) < 0.5,
             qPrintable(QStringLiteral("natural size %1 x %2")
                            .arg(picture->naturalSize().width())
                            .arg(picture->naturalSize().height())));
    checkProbes(render(*picture), probes);
}

void TestMetafile::text_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QRectF>("inked"); // where the text's dark pixels must be
    QTest::addColumn<QRectF>("blank"); // where there must be none

    auto base = [](int align, int escapement = 0) {
        WmfWriter w = wmf1000();
        w.font(-200, escapement).select(0).rec(WmfWriter::SETBKMODE, {1}).rec(WmfWriter::SETTEXTALIGN, {align});
        return w;
    };
    // Left, top: the text hangs below and right of its point.
    QTest::newRow("wmf exttextout left top") << base(0).extTextOut(100, 400, "HHHH").finish() << Format::Wmf
                                             << QRectF(0.1, 0.4, 0.4, 0.2) << QRectF(0, 0, 1, 0.35);
    // Right, baseline: the text ends at its point and stands on it.
    QTest::newRow("wmf exttextout right baseline") << base(2 | 24).extTextOut(900, 600, "HHHH").finish() << Format::Wmf
                                                   << QRectF(0.5, 0.45, 0.4, 0.15) << QRectF(0.91, 0, 0.09, 1);
    // Centred on its point.
    QTest::newRow("wmf textout centre") <<
        [&] {
            WmfWriter w = base(6);
            LeBytes p;
            p.u16(2).raw("HH").u16(400).u16(500);
            return w.rec(WmfWriter::TEXTOUT, p.bytes()).finish();
        }() << Format::Wmf << QRectF(0.4, 0.42, 0.2, 0.12)
                                        << QRectF(0, 0, 0.3, 1);
    // A spacing array spreads the letters over the width.
    QTest::newRow("wmf spacing array") << base(0).extTextOut(0, 400, "HHHH", {250, 250, 250, 250}).finish()
                                       << Format::Wmf << QRectF(0.75, 0.4, 0.25, 0.2) << QRectF(0, 0, 1, 0.35);
    // Escapement of 90 degrees: the text runs upwards from its point.
    QTest::newRow("wmf escapement") << base(0, 900).extTextOut(400, 900, "HHHH").finish() << Format::Wmf
                                    << QRectF(0.4, 0.2, 0.2, 0.7) << QRectF(0.65, 0, 0.35, 1);
    // The symbol character set: bytes are the Symbol font's, shown as Greek letters.
    {
        WmfWriter w = wmf1000();
        w.font(-300, 0, 2, "Symbol").select(0).rec(WmfWriter::SETBKMODE, {1});
        QTest::newRow("wmf symbol charset") << w.extTextOut(100, 300, "pqS").finish() << Format::Wmf
                                            << QRectF(0.1, 0.3, 0.5, 0.3) << QRectF(0, 0, 1, 0.25);
    }
    // In a double-byte set the spacing array gives an advance per byte: a kanji takes
    // two, a half-width katakana one, so the last one still stands at three quarters.
    {
        WmfWriter w = wmf1000();
        w.font(-250, 0, 128, "Noto Sans CJK JP").select(0).rec(WmfWriter::SETBKMODE, {1});
        QTest::newRow("wmf double-byte spacing")
            << w.extTextOut(0, 400, "\x93\xfa\xb1\xb1", {250, 250, 250, 250}).finish() << Format::Wmf
            << QRectF(0.75, 0.4, 0.25, 0.25) << QRectF(0, 0, 1, 0.35);
    }
    {
        EmfWriter e;
        e.font(1, -200).select(1).rec(EmfWriter::SETBKMODE, {1});
        QTest::newRow("emf exttextoutw") << emf1000(e.extTextOutW(100, 400, QStringLiteral("HHHH"))) << Format::Emf
                                         << QRectF(0.1, 0.4, 0.4, 0.2) << QRectF(0, 0, 1, 0.35);
    }
    {
        // SMALLTEXTOUT of 8-bit characters without a rectangle.
        EmfWriter e;
        e.font(1, -200).select(1).rec(EmfWriter::SETBKMODE, {1});
        LeBytes p;
        p.i32(100).i32(400).u32(4).u32(0x300).u32(1).f32(1).f32(1).raw("HHHH");
        QTest::newRow("emf smalltextout")
            << emf1000(e.rec(108, p.bytes())) << Format::Emf << QRectF(0.1, 0.4, 0.4, 0.2) << QRectF(0, 0, 1, 0.35);
    }
    {
        EmfWriter e;
        e.font(1, -200).select(1).rec(EmfWriter::SETBKMODE, {1});
        e.extTextOutW(0, 400, QStringLiteral("HHHH"), {250, 250, 250, 250});
        QTest::newRow("emf exttextoutw spacing")
            << emf1000(e) << Format::Emf << QRectF(0.75, 0.4, 0.25, 0.2) << QRectF(0, 0, 1, 0.35);
    }
}

void TestMetafile::text()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(QRectF, inked);
    QFETCH(QRectF, blank);
    const std::optional<Picture> picture = Picture::parse(file, format, Hints{8, QSizeF(2540, 2540)});
    QVERIFY(picture);
    const QImage image = render(*picture);
    const int ink = darkPixels(image, inked);
    QVERIFY2(ink > 40, qPrintable(QStringLiteral("%1 dark pixels where the text is").arg(ink)));
    QCOMPARE(darkPixels(image, blank), 0);
}

void TestMetafile::bitmapsAndRasterOps_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<Probes>("probes");

    const QByteArray quad = dib24({{0xff0000, 0x00ff00}, {0x0000ff, 0xffffff}});
    const Probes quadrants{{{0.25, 0.25}, Red}, {{0.75, 0.25}, Green}, {{0.25, 0.75}, Blue}, {{0.75, 0.75}, White}};
    QTest::newRow("wmf stretchdib") << wmf1000().stretchDib(quad, 2, 2, QRect(0, 0, 1000, 1000)).finish() << Format::Wmf
                                    << quadrants;
    {
        // DIBSTRETCHBLT: the raster op, the source and destination, then the bitmap.
        LeBytes p;
        p.u32(0x00CC0020).u16(2).u16(2).u16(0).u16(0).u16(1000).u16(1000).u16(0).u16(0).raw(quad);
        QTest::newRow("wmf dibstretchblt") << wmf1000().rec(0x0B41, p.bytes()).finish() << Format::Wmf << quadrants;
    }
    {
        // A 1-bit bitmap through its colour table.
        LeBytes b;
        b.u32(40).i32(2).i32(1).u16(1).u16(1).u32(0).u32(0).u32(0).u32(0).u32(2).u32(0);
        b.u32(0x0000ff).u32(0x00ff00); // blue, green (as RGBQUAD: b, g, r, 0)
        b.u8(0x40).u8(0).u8(0).u8(0);  // pixels 0, 1
        QTest::newRow("wmf monochrome dib") << wmf1000().stretchDib(b.bytes(), 2, 1, QRect(0, 0, 1000, 1000)).finish()
                                            << Format::Wmf << Probes{{{0.25, 0.5}, Blue}, {{0.75, 0.5}, Green}};
    }
    {
        // SRCAND over red: white keeps the red, black makes black.
        WmfWriter w = wmf1000();
        w.brush(0xff0000).select(0).pen(0, 0, 5).select(1).rectangle(0, 0, 1001, 1001);
        w.stretchDib(dib24({{0xffffff, 0x000000}}), 2, 1, QRect(0, 0, 1000, 1000), 0x008800C6);
        QTest::newRow("wmf srcand") << w.finish() << Format::Wmf << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, Black}};
    }
    {
        // SRCPAINT over red: black keeps the red, blue adds to it.
        WmfWriter w = wmf1000();
        w.brush(0xff0000).select(0).pen(0, 0, 5).select(1).rectangle(0, 0, 1001, 1001);
        w.stretchDib(dib24({{0x000000, 0x0000ff}}), 2, 1, QRect(0, 0, 1000, 1000), 0x00EE0086);
        QTest::newRow("wmf srcpaint") << w.finish() << Format::Wmf
                                      << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, 0xff00ff}};
    }
    {
        // SRCINVERT over red: black keeps it, white inverts it to cyan.
        WmfWriter w = wmf1000();
        w.brush(0xff0000).select(0).pen(0, 0, 5).select(1).rectangle(0, 0, 1001, 1001);
        w.stretchDib(dib24({{0x000000, 0xffffff}}), 2, 1, QRect(0, 0, 1000, 1000), 0x00660046);
        QTest::newRow("wmf srcinvert") << w.finish() << Format::Wmf
                                       << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, 0x00ffff}};
    }
    {
        // PatBlt: PATCOPY paints the brush, BLACKNESS black, WHITENESS white over it.
        WmfWriter w = wmf1000();
        w.brush(0x00ff00).select(0);
        w.rec(WmfWriter::PATBLT, {0x0021, 0x00F0, 1000, 1000, 0, 0});   // PATCOPY everywhere
        w.rec(WmfWriter::PATBLT, {0x0042, 0x0000, 500, 500, 0, 0});     // BLACKNESS top-left
        w.rec(WmfWriter::PATBLT, {0x0062, 0x00FF, 500, 500, 500, 500}); // WHITENESS bottom-right... then
        QTest::newRow("wmf patblt") << w.finish() << Format::Wmf
                                    << Probes{{{0.25, 0.25}, Black}, {{0.75, 0.25}, Green}, {{0.75, 0.75}, White}};
    }
    {
        // A DIB pattern brush: a 2-pixel red and blue pattern repeated.
        WmfWriter w = wmf1000();
        LeBytes p;
        p.u16(5).u16(0).raw(dib24({{0xff0000, 0xff0000}, {0xff0000, 0xff0000}}));
        w.rec(WmfWriter::DIBCREATEPATTERNBRUSH, p.bytes()).select(0).pen(0, 0, 5).select(1);
        w.rectangle(0, 0, 1001, 1001);
        QTest::newRow("wmf dib pattern brush")
            << w.finish() << Format::Wmf << Probes{{{0.5, 0.5}, Red}, {{0.1, 0.9}, Red}};
    }
    {
        // ALPHABLEND and TRANSPARENTBLT share their fields; the fifth is the blend or the key colour.
        auto blendRecord = [](quint32 type, quint32 how, const QByteArray& dib) {
            const quint32 fixed = 8 + 16 + 16 + 4 + 8 + 24 + 4 + 4 + 16 + 8; // 108
            LeBytes p;
            p.i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(1000).i32(1000).u32(how).i32(0).i32(0);
            p.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0);
            p.u32(fixed).u32(40).u32(fixed + 40).u32(quint32(dib.size() - 40)).i32(2).i32(1).raw(dib);
            return EmfWriter().rec(type, p.bytes());
        };
        // Red at half its strength over white: pink.
        QTest::newRow("emf alphablend") << emf1000(blendRecord(114, 0x00800000, dib24({{0xff0000, 0xff0000}})))
                                        << Format::Emf << Probes{{{0.5, 0.5}, 0xff7f7f}};
        // Green is the transparent colour: its half leaves the white background.
        QTest::newRow("emf transparentblt")
            << emf1000(blendRecord(116, colorRef(0x00ff00), dib24({{0xff0000, 0x00ff00}}))) << Format::Emf
            << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, White}};
    }
    {
        // A bitmap whose colour table indexes the selected palette.
        WmfWriter w = wmf1000();
        LeBytes pal;
        pal.u16(0x300).u16(2).u32(0x0000ff).u32(0x00ff00); // red, green as PALETTEENTRY (r, g, b, flags)
        w.rec(0x00F7, pal.bytes()).rec(0x0234, {0});
        LeBytes b;
        b.u32(40).i32(2).i32(1).u16(1).u16(8).u32(0).u32(0).u32(0).u32(0).u32(2).u32(0);
        b.u16(1).u16(0);           // the colour table: palette entries 1 and 0
        b.u8(0).u8(1).u8(0).u8(0); // pixels: table entries 0, 1
        LeBytes p;
        p.u32(0x00CC0020).u16(1).u16(1).u16(2).u16(0).u16(0).u16(1000).u16(1000).u16(0).u16(0).raw(b.bytes());
        QTest::newRow("wmf palette colours") << w.rec(WmfWriter::STRETCHDIB, p.bytes()).finish() << Format::Wmf
                                             << Probes{{{0.25, 0.5}, Green}, {{0.75, 0.5}, Red}};
    }
    QTest::newRow("emf stretchdibits") << emf1000(EmfWriter().stretchDiBits(quad, 2, 2, QRect(0, 0, 1000, 1000)))
                                       << Format::Emf << quadrants;
}

void TestMetafile::bitmapsAndRasterOps()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(Probes, probes);
    const std::optional<Picture> picture = Picture::parse(file, format, Hints{8, QSizeF(2540, 2540)});
    QVERIFY(picture);
    checkProbes(render(*picture), probes);
}

void TestMetafile::clipAndSaveRestore_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<Probes>("probes");

    auto red = [] {
        WmfWriter w = wmf1000();
        w.brush(0xff0000).select(0).pen(0, 0, 5).select(1);
        return w;
    };
    QTest::newRow("wmf intersect clip")
        << red().rectangle(0, 0, 500, 1000, WmfWriter::INTERSECTCLIPRECT).rectangle(0, 0, 1001, 1001).finish()
        << Format::Wmf << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, White}};
    QTest::newRow("wmf exclude clip")
        << red().rectangle(0, 0, 500, 1000, WmfWriter::EXCLUDECLIPRECT).rectangle(0, 0, 1001, 1001).finish()
        << Format::Wmf << Probes{{{0.25, 0.5}, White}, {{0.75, 0.5}, Red}};
    {
        // The clip set after SaveDC is gone after RestoreDC.
        WmfWriter w = red();
        w.rec(WmfWriter::SAVEDC, {}).rectangle(0, 0, 500, 1000, WmfWriter::INTERSECTCLIPRECT);
        w.rec(WmfWriter::RESTOREDC, {0xffff}).rectangle(0, 0, 1001, 1001);
        QTest::newRow("wmf restore drops the clip")
            << w.finish() << Format::Wmf << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, Red}};
    }
    {
        // The brush selected after SaveDC is replaced by the saved one.
        WmfWriter w = red();
        w.rec(WmfWriter::SAVEDC, {}).brush(0x0000ff).select(2).rec(WmfWriter::RESTOREDC, {0xffff});
        w.rectangle(0, 0, 1001, 1001);
        QTest::newRow("wmf restore brings back the brush") << w.finish() << Format::Wmf << Probes{{{0.5, 0.5}, Red}};
    }
    {
        // The window set after SaveDC is undone too.
        WmfWriter w = red();
        w.rec(WmfWriter::SAVEDC, {}).window(0, 0, 4000, 4000).rec(WmfWriter::RESTOREDC, {0xffff});
        w.rectangle(0, 0, 1001, 1001);
        QTest::newRow("wmf restore brings back the window") << w.finish() << Format::Wmf << Probes{{{0.9, 0.9}, Red}};
    }
    {
        // A deleted object's slot is the next one made: the new brush takes slot 0.
        WmfWriter w = wmf1000();
        w.brush(0xff0000).brush(0x0000ff).rec(WmfWriter::DELETEOBJECT, {0}).brush(0x00ff00).select(0);
        w.pen(0, 0, 5).select(2).rectangle(0, 0, 1001, 1001);
        QTest::newRow("wmf object table reuses slots") << w.finish() << Format::Wmf << Probes{{{0.5, 0.5}, Green}};
    }
    {
        // A region selected as the clip: one rectangle scan over the right half.
        WmfWriter w = red();
        LeBytes r;
        r.u16(0).u16(6).u32(0).u16(0).u16(1).u16(0).words({500, 0, 1000, 1000});
        r.u16(2).u16(0).u16(1000).u16(500).u16(1000).u16(2);
        w.rec(WmfWriter::CREATEREGION, r.bytes()).rec(WmfWriter::SELECTCLIPREGION, {2});
        w.rectangle(0, 0, 1001, 1001);
        QTest::newRow("wmf region clip") << w.finish() << Format::Wmf
                                         << Probes{{{0.25, 0.5}, White}, {{0.75, 0.5}, Red}};
    }
    auto emfRed = [] {
        EmfWriter e;
        e.brush(1, 0xff0000).select(1).select(0x80000008u);
        return e;
    };
    QTest::newRow("emf intersect clip")
        << emf1000(emfRed().rectangle(0, 0, 500, 1000, EmfWriter::INTERSECTCLIPRECT).rectangle(0, 0, 1000, 1000))
        << Format::Emf << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, White}};
    {
        EmfWriter e = emfRed();
        e.rec(EmfWriter::SAVEDC, {}).rectangle(0, 0, 500, 1000, EmfWriter::INTERSECTCLIPRECT);
        e.rec(EmfWriter::RESTOREDC, {-1}).rectangle(0, 0, 1000, 1000);
        QTest::newRow("emf restore drops the clip")
            << emf1000(e) << Format::Emf << Probes{{{0.25, 0.5}, Red}, {{0.75, 0.5}, Red}};
    }
    {
        // ExtSelectClipRgn with one rectangle, then RGN_COPY of nothing: the whole picture again.
        EmfWriter e = emfRed();
        LeBytes r;
        r.u32(48).u32(5).u32(32).u32(1).u32(1).u32(16).i32(0).i32(0).i32(500).i32(1000);
        r.i32(0).i32(0).i32(500).i32(1000);
        e.rec(EmfWriter::EXTSELECTCLIPRGN, r.bytes()).rectangle(0, 0, 1000, 500);
        e.rec(EmfWriter::EXTSELECTCLIPRGN, {0, 5}).rectangle(0, 500, 1000, 1000);
        QTest::newRow("emf region clip") << emf1000(e) << Format::Emf
                                         << Probes{{{0.25, 0.25}, Red}, {{0.75, 0.25}, White}, {{0.75, 0.75}, Red}};
    }
    {
        // A path made the clip.
        EmfWriter e = emfRed();
        e.rec(EmfWriter::BEGINPATH, {}).rectangle(500, 0, 1000, 1000).rec(EmfWriter::ENDPATH, {});
        e.rec(EmfWriter::SELECTCLIPPATH, {5}).rectangle(0, 0, 1000, 1000);
        QTest::newRow("emf clip path") << emf1000(e) << Format::Emf << Probes{{{0.25, 0.5}, White}, {{0.75, 0.5}, Red}};
    }
}

void TestMetafile::clipAndSaveRestore()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(Probes, probes);
    const std::optional<Picture> picture = Picture::parse(file, format, Hints{8, QSizeF(2540, 2540)});
    QVERIFY(picture);
    checkProbes(render(*picture), probes);
}

void TestMetafile::damagedInput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("refused");

    const QByteArray good = wmf1000().brush(0xff0000).select(0).rectangle(0, 0, 500, 500).finish();
    QTest::newRow("empty wmf") << QByteArray() << Format::Wmf << true;
    QTest::newRow("empty emf") << QByteArray() << Format::Emf << true;
    QTest::newRow("wmf header cut") << good.left(10) << Format::Wmf << true;
    QTest::newRow("wmf last record cut") << good.left(good.size() - 8) << Format::Wmf << true;
    {
        QByteArray b = good;
        b[18] = char(0xff); // the first record claims more words than there are
        b[19] = char(0xff);
        QTest::newRow("wmf record longer than the file") << b << Format::Wmf << true;
    }
    {
        QByteArray b = good;
        b[18] = 1; // a record shorter than its own header
        b[19] = 0;
        QTest::newRow("wmf record shorter than its header") << b << Format::Wmf << true;
    }
    QTest::newRow("emf bytes read as wmf") << emf1000(EmfWriter().rectangle(0, 0, 5, 5)) << Format::Wmf << true;
    QTest::newRow("wmf bytes read as emf") << good << Format::Emf << true;
    {
        const QByteArray e = emf1000(EmfWriter().rectangle(0, 0, 5, 5));
        QTest::newRow("emf cut") << e.left(e.size() - 10) << Format::Emf << true;
        QByteArray b = e;
        b[88 + 4] = 7; // a record size that is not a whole record
        b[88 + 5] = 0;
        QTest::newRow("emf record size wrong") << b << Format::Emf << true;
    }
    // Counts that claim more than the record holds: drawn without them.
    QTest::newRow("wmf polygon count too big")
        << wmf1000().rec(WmfWriter::POLYGON, {30000, 1, 1, 2, 2}).finish() << Format::Wmf << false;
    QTest::newRow("wmf polypolygon counts too big")
        << wmf1000().rec(WmfWriter::POLYPOLYGON, {2, 60000, 60000, 1, 1}).finish() << Format::Wmf << false;
    QTest::newRow("wmf text count too big")
        << wmf1000().rec(WmfWriter::EXTTEXTOUT, {0, 0, 30000, 0, 0x4141}).finish() << Format::Wmf << false;
    QTest::newRow("wmf empty records") << wmf1000()
                                              .rec(WmfWriter::POLYGON, QByteArray())
                                              .rec(WmfWriter::EXTTEXTOUT, QByteArray())
                                              .rec(WmfWriter::STRETCHDIB, QByteArray())
                                              .rec(WmfWriter::CREATEFONTINDIRECT, QByteArray())
                                              .rec(WmfWriter::SELECTOBJECT, {60000})
                                              .rec(WmfWriter::RESTOREDC, {-30000})
                                              .rec(WmfWriter::SETWINDOWEXT, {0, 0})
                                              .rectangle(0, 0, 10, 10)
                                              .finish()
                                       << Format::Wmf << false;
    {
        EmfWriter e;
        LeBytes p;
        p.i32(0).i32(0).i32(-1).i32(-1).u32(0x7fffffff).u16(1).u16(1);
        e.rec(EmfWriter::POLYGON16, p.bytes());
        e.rec(EmfWriter::POLYPOLYGON16, {0, 0, -1, -1, 0x7fffffff, 2, 1, 1});
        e.rec(EmfWriter::STRETCHDIBITS, {0, 0, -1, -1, 0, 0, 0, 0, 2, 2, 0x7ffffff0, 40, 0x7ffffff0, 40, 0, 0xcc0020});
        e.rec(EmfWriter::EXTTEXTOUTW, {0, 0, -1, -1, 1, 0, 0, 0, 0, 1000000, 0x7ffffff0, 0, 0, 0, 0, 0, 0x7fffff00});
        e.rec(EmfWriter::SELECTOBJECT, {0x7fffffff}).rec(EmfWriter::RESTOREDC, {-1000});
        e.rec(EmfWriter::SETWINDOWEXTEX, {0, 0}).rec(EmfWriter::SETMAPMODE, {8});
        LeBytes x;
        x.f32(std::numeric_limits<float>::infinity()).f32(0).f32(0).f32(0).f32(0).f32(0).u32(4);
        e.rec(EmfWriter::MODIFYWORLDTRANSFORM, x.bytes()).rectangle(0, 0, 10, 10);
        QTest::newRow("emf hostile counts and offsets") << emf1000(e) << Format::Emf << false;
    }
}

void TestMetafile::damagedInput()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(bool, refused);
    const std::optional<Picture> picture = Picture::parse(file, format, Hints{8, QSizeF(2540, 2540)});
    QCOMPARE(!picture, refused);
    if (picture)
        render(*picture); // draws what it can; the sanitizers and the test's finishing tell the rest
}

void TestMetafile::cutAnywhereIsRefusedOrDrawn_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    WmfWriter w = wmf1000();
    w.brush(0xff0000).select(0).font(-100).select(1).polygon({{0, 0}, {500, 0}, {0, 500}});
    w.extTextOut(10, 10, "Hi", {50, 50}).stretchDib(dib24({{0xff0000}}), 1, 1, QRect(0, 0, 10, 10));
    QTest::newRow("wmf") << w.finish() << Format::Wmf;
    EmfWriter e;
    e.brush(1, 0xff0000).select(1).font(2, -100).select(2).points16(EmfWriter::POLYGON16, {{0, 0}, {5, 0}, {0, 5}});
    e.extTextOutW(10, 10, QStringLiteral("Hi"), {50, 50}).stretchDiBits(dib24({{0xff0000}}), 1, 1, QRect(0, 0, 9, 9));
    QTest::newRow("emf") << emf1000(e) << Format::Emf;
}

void TestMetafile::cutAnywhereIsRefusedOrDrawn()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QVERIFY(Picture::parse(file, format, Hints{8, QSizeF(2540, 2540)}));
    int refused = 0;
    for (qsizetype cut = 0; cut < file.size(); ++cut) {
        const std::optional<Picture> picture = Picture::parse(file.left(cut), format, Hints{8, QSizeF(2540, 2540)});
        if (!picture)
            ++refused;
        else
            render(*picture, {40, 40});
    }
    // Every cut but those at a record boundary loses the end record: they are refused.
    QVERIFY2(refused >= file.size() - 12,
             qPrintable(QStringLiteral("%1 of %2 cuts refused").arg(refused).arg(file.size())));
}

void TestMetafile::hugeBitmapIsRefused()
{
    // A bitmap that claims 60000 x 60000 pixels over a few bytes: nothing is allocated for it,
    // and the rest of the picture is drawn.
    LeBytes b;
    b.u32(40).i32(60000).i32(60000).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0xff);
    WmfWriter w = wmf1000();
    w.stretchDib(b.bytes(), 60000, 60000, QRect(0, 0, 1000, 1000));
    w.brush(0x00ff00).select(0).pen(0, 0, 5).select(1).rectangle(0, 0, 500, 500);
    const std::optional<Picture> picture = Picture::parse(w.finish(), Format::Wmf);
    QVERIFY(picture);
    checkProbes(render(*picture), Probes{{{0.25, 0.25}, Green}, {{0.75, 0.75}, White}});

    // RLE claims no pixel data; its size alone must be checked.
    LeBytes rle;
    rle.u32(40).i32(60000).i32(60000).u16(1).u16(8).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).u8(1);
    const std::optional<Picture> second =
        Picture::parse(wmf1000().stretchDib(rle.bytes(), 60000, 60000, QRect(0, 0, 1000, 1000)).finish(), Format::Wmf);
    QVERIFY(second);
    checkProbes(render(*second), Probes{{{0.5, 0.5}, White}});
}

void TestMetafile::decodedPixelsAreChargedToTheDraw()
{
    // Run-length bitmaps of 5000 x 5000 pixels in 42 bytes each: a pattern brush record can
    // claim one again and again, so each is charged to the draw before it is allocated, and
    // the draw's budget runs out after the first.
    LeBytes rle;
    rle.u32(40).i32(5000).i32(5000).u16(1).u16(8).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).u8(1);
    metafile::Budget budget(4'000'000);
    const metafile::DibOptions options{0, nullptr, false, &budget};
    const std::optional<QImage> first = metafile::decodePackedDib(rle.bytes(), options);
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(5000, 5000));
    QVERIFY(!metafile::decodePackedDib(rle.bytes(), options));
    QVERIFY(budget.exhausted());
    // Without a draw to charge (a picture decoded once for the document), the size limit alone holds.
    QVERIFY(metafile::decodePackedDib(rle.bytes()));
}

void TestMetafile::millionsOfRecordsStopAtTheBudget()
{
    // Two million drawing records, then a red square: the draw stops long before the square.
    LeBytes filler;
    for (int i = 0; i < 2'000'000; ++i)
        filler.u32(10).u16(0x0324).u16(3).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
    WmfWriter w = wmf1000();
    w.brush(0xff0000).select(0);
    QByteArray file = w.finish();
    file.chop(6); // the end record goes after the filler and the square
    WmfWriter tail;
    tail.rectangle(0, 0, 1001, 1001);
    const QByteArray square = tail.finish().mid(18); // its records and end record
    file += filler.bytes();
    file += square;
    const std::optional<Picture> picture = Picture::parse(file, Format::Wmf);
    QVERIFY(picture);
    QCOMPARE(picture->recordCount(), 2'000'000 + 2 + 3 + 1);
    checkProbes(render(*picture, {20, 20}), Probes{{{0.5, 0.5}, White}});
}

void TestMetafile::printedAt600DpiStaysSharp()
{
    // One inch square picture, black on its left third, drawn at 600 dots an inch: the edge
    // falls between device pixels and takes exactly one pixel of grey, never a blur.
    WmfWriter w = wmf1000();
    w.brush(0x000000).select(0).pen(0, 0, 5).select(1).rectangle(-10, -10, 333, 1010);
    const std::optional<Picture> picture = Picture::parse(w.finish(), Format::Wmf, Hints{8, QSizeF(2540, 2540)});
    QVERIFY(picture);
    QCOMPARE(picture->naturalSize(), QSizeF(72, 72));
    const QImage image = render(*picture, {600, 600}, 600);
    for (int y : {10, 300, 590}) {
        int partial = 0, black = 0;
        for (int x = 0; x < 600; ++x) {
            const int g = qGray(image.pixel(x, y));
            partial += g > 8 && g < 247;
            black += g <= 8;
        }
        QVERIFY2(partial <= 1, qPrintable(QStringLiteral("row %1: %2 grey pixels").arg(y).arg(partial)));
        QVERIFY2(std::abs(black - 199) <= 1, qPrintable(QStringLiteral("row %1: %2 black pixels").arg(y).arg(black)));
    }
}

void TestMetafile::thinLinesKeepTheirWidthOnPaper()
{
    // A one-pixel pen across the middle: on a 600 dpi page it is a 96th of an inch, as on screen.
    WmfWriter w = wmf1000();
    w.pen(0x000000, 0).select(0).rec(WmfWriter::MOVETO, {500, 0}).rec(WmfWriter::LINETO, {500, 1000});
    const std::optional<Picture> picture = Picture::parse(w.finish(), Format::Wmf, Hints{8, QSizeF(2540, 2540)});
    QVERIFY(picture);
    for (int dpi : {96, 600}) {
        const int side = dpi;
        const QImage image = render(*picture, {side, side}, dpi);
        int dark = 0;
        for (int y = 0; y < side; ++y)
            dark += qGray(image.pixel(side / 4, y)) < 128;
        const int expected = std::max(1, dpi / 96);
        QVERIFY2(std::abs(dark - expected) <= 1,
                 qPrintable(QStringLiteral("%1 dpi: %2 dark pixels across the line").arg(dpi).arg(dark)));
    }
}

QTEST_MAIN(TestMetafile)
#include "tst_metafile.moc"
