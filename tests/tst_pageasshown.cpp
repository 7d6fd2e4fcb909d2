// Documents as their writers showed them, read by the pixels the editing control draws:
// bullets and arrows of symbol fonts, tab leaders, and numbers set left of their text.
#include "platform/richtext/RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

std::unique_ptr<RichTextBox> showRtf(const QByteArray& rtf, QSize size = {600, 300})
{
    auto box = std::make_unique<RichTextBox>();
    box->resize(size);
    box->setCursorWidth(0); // the caret is no part of the page
    box->show();
    box->setTextRTF(rtf);
    QApplication::processEvents();
    return box;
}

QImage shot(RichTextBox& box)
{
    return box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// The leftmost column that holds a dark pixel; -1 for none.
int firstDarkColumn(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

// Where the characters [from, to) of the first paragraph stand in the viewport: their
// line's height, from the left edge of `from` to that of `to`.
QRect spanOf(RichTextBox& box, int from, int to)
{
    const QTextBlock block = box.document()->firstBlock();
    box.document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(from);
    const QPointF origin =
        layout->position() - QPointF(box.horizontalScrollBar()->value(), box.verticalScrollBar()->value());
    // Qt gives no place left of the paragraph's edge: a line starting there starts at its x.
    const qreal left = origin.x() + (from == line.textStart() ? line.x() : line.cursorToX(from));
    const qreal right = origin.x() + line.cursorToX(to);
    return QRectF(left, origin.y() + line.y(), right - left, line.height()).toAlignedRect();
}

// The rows (horizontal) or columns of the image that hold at least `length` dark pixels.
QList<int> darkLines(const QImage& image, Qt::Orientation orientation, int length)
{
    QList<int> lines;
    const bool horizontal = orientation == Qt::Horizontal;
    const int count = horizontal ? image.height() : image.width();
    for (int i = 0; i < count; ++i) {
        const int dark = darkPixels(image, horizontal ? QRect(0, i, image.width(), 1) : QRect(i, 0, 1, image.height()));
        if (dark >= length)
            lines.append(i);
    }
    return lines;
}

const QByteArray Fonts = "{\\fonttbl{\\f0\\fswiss DejaVu Sans;}{\\f1\\ftech\\fcharset2 Symbol;}"
                         "{\\f2\\fnil\\fcharset2 Wingdings;}{\\f4\\froman Corvana Test Face;}}";

} // namespace

class PageAsShownTest : public QObject {
    Q_OBJECT

private slots:
    void symbolFontCharactersAreDrawn_data();
    void symbolFontCharactersAreDrawn();
    void tabLeadersAreDrawn_data();
    void tabLeadersAreDrawn();
    void aNumberLeftOfItsTextShowsWhole_data();
    void aNumberLeftOfItsTextShowsWhole();
    void everyEdgeOfATableIsDrawn_data();
    void everyEdgeOfATableIsDrawn();
    void rowsStandWhereTheirAlignmentPutsThem_data();
    void rowsStandWhereTheirAlignmentPutsThem();
    void rowsHaveTheHeightsTheirWriterGave_data();
    void rowsHaveTheHeightsTheirWriterGave();
};

// A character of a symbol font that the reader reads as the Unicode character it
// pictures is drawn: the font of that name here has no glyph for it, and no other font
// stood in, so bullets were blank.
void PageAsShownTest::symbolFontCharactersAreDrawn_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<QChar>("shown");
    QTest::newRow("a bullet of the Symbol font") << QByteArray("\\f1 \\'b7") << QChar(0x2022);
    QTest::newRow("an arrow of the Symbol font") << QByteArray("\\f1 \\'ae") << QChar(0x2192);
    QTest::newRow("a bullet of the Symbol font in Unicode") << QByteArray("\\f1 \\u-3913 ?") << QChar(0x2022);
    QTest::newRow("a Wingdings square") << QByteArray("\\f2 \\'a7") << QChar(0x25AA);
    // The document's own font is not installed here: one that stands in for it draws.
    QTest::newRow("a bullet in a document whose font is not installed")
        << QByteArray("\\deff4\\f1 \\'b7") << QChar(0x2022);
}

void PageAsShownTest::symbolFontCharactersAreDrawn()
{
    QFETCH(QByteArray, run);
    QFETCH(QChar, shown);
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\pard\\fs48 {" + run + "}\\f0  text\\par}");
    QCOMPARE(box->document()->firstBlock().text().at(0), shown);
    const QImage image = shot(*box);
    const int dark = darkPixels(image, spanOf(*box, 0, 1));
    QVERIFY2(dark >= 12, qPrintable(QStringLiteral("%1 dark pixels").arg(dark)));
}

// A tab with a leader fills the room it takes with the leader: dots, hyphens, a line, a
// thick line, equals signs or middle dots between a title and its page number. None was
// drawn.
void PageAsShownTest::tabLeadersAreDrawn_data()
{
    QTest::addColumn<QByteArray>("leader");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("dots") << QByteArray("\\tldot") << true;
    QTest::newRow("hyphens") << QByteArray("\\tlhyph") << true;
    QTest::newRow("a line") << QByteArray("\\tlul") << true;
    QTest::newRow("a thick line") << QByteArray("\\tlth") << true;
    QTest::newRow("equals signs") << QByteArray("\\tleq") << true;
    QTest::newRow("middle dots") << QByteArray("\\tlmdot") << true;
    QTest::newRow("none") << QByteArray() << false;
}

void PageAsShownTest::tabLeadersAreDrawn()
{
    QFETCH(QByteArray, leader);
    QFETCH(bool, drawn);
    // A right-aligned stop at 5 inches; the tab runs from "Title" to "12".
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\pard\\tqr" + leader + "\\tx7200\\fs24 Title\\tab 12\\par}");
    const QRect room = spanOf(*box, 5, 6);
    QVERIFY2(room.width() > 300, qPrintable(QString::number(room.width())));
    const int dark = darkPixels(shot(*box), room);
    if (drawn)
        QVERIFY2(dark >= 20, qPrintable(QStringLiteral("%1 dark pixels along the tab").arg(dark)));
    else
        QCOMPARE(dark, 0);
}

// The editing area keeps room left of the text: a number set left of its paragraph by a
// negative indent shows whole, as wide as the same number at the edge of a paragraph
// indented by as much. It was cut off by the editing area's edge. Text never starts at
// the widget's very edge.
void PageAsShownTest::aNumberLeftOfItsTextShowsWhole_data()
{
    QTest::addColumn<QByteArray>("indents");
    QTest::newRow("a number left of the text") << QByteArray("\\li0\\fi-360");
    QTest::newRow("a number far left of an indent") << QByteArray("\\li360\\fi-1080");
    QTest::newRow("no indent") << QByteArray("\\li0\\fi0");
}

void PageAsShownTest::aNumberLeftOfItsTextShowsWhole()
{
    QFETCH(QByteArray, indents);
    const QByteArray item = "\\fs24 88.\\tab Item\\par}";
    auto shifted = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\pard" + indents + item);
    auto whole = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\pard\\li1440\\fi-360" + item);
    const QImage shiftedImage = shot(*shifted), wholeImage = shot(*whole);
    const int number = darkPixels(shiftedImage, spanOf(*shifted, 0, 3).adjusted(-2, 0, 2, 0));
    const int expected = darkPixels(wholeImage, spanOf(*whole, 0, 3).adjusted(-2, 0, 2, 0));
    QVERIFY(expected > 20);
    QCOMPARE(number, expected);
    QVERIFY2(firstDarkColumn(shiftedImage) >= 2, qPrintable(QString::number(firstDarkColumn(shiftedImage))));
}

// Every edge of every cell is drawn, the last row's bottom too, however thin its line: a
// quarter-point line is a device pixel wide. A cell's diagonal lines, which a writer
// lists as having none, took the bottom line away.
void PageAsShownTest::everyEdgeOfATableIsDrawn_data()
{
    QTest::addColumn<QByteArray>("cell");
    const QByteArray sides = "\\clbrdrl\\brdrs\\brdrw5\\clbrdrt\\brdrs\\brdrw5\\clbrdrr\\brdrs\\brdrw5";
    QTest::newRow("quarter-point lines") << sides + "\\clbrdrb\\brdrs\\brdrw5";
    QTest::newRow("diagonals of none after the bottom line")
        << sides + "\\clbrdrb\\brdrs\\brdrw10\\cldgll\\brdrnone\\cldglu\\brdrnone";
    QTest::newRow("the table's lines") << QByteArray("\\trbrdrt\\brdrs\\brdrw5\\trbrdrl\\brdrs\\brdrw5\\trbrdrb\\brdrs"
                                                     "\\brdrw5\\trbrdrr\\brdrs\\brdrw5\\trbrdrh\\brdrs\\brdrw5"
                                                     "\\trbrdrv\\brdrs\\brdrw5");
}

void PageAsShownTest::everyEdgeOfATableIsDrawn()
{
    QFETCH(QByteArray, cell);
    // Two rows of two cells, each cell two inches wide.
    QByteArray row = "\\trowd\\trgaph0\\trleft0" + cell + "\\cellx2880" + cell + "\\cellx5760";
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24" + row + "\\intbl one\\cell two\\cell\\row" + row +
                       "\\intbl three\\cell four\\cell\\row\\pard after\\par}");
    const QImage image = shot(*box);
    // Three lines across both cells, three down both rows.
    const QList<int> across = darkLines(image, Qt::Horizontal, 370);
    const QList<int> down = darkLines(image, Qt::Vertical, 30);
    const auto distinct = [](const QList<int>& lines) {
        int n = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            n += i == 0 || lines[i] > lines[i - 1] + 1 ? 1 : 0;
        return n;
    };
    QStringList at;
    for (int y : across)
        at << QString::number(y);
    QVERIFY2(distinct(across) == 3, qPrintable(QStringLiteral("lines across at ") + at.join(u' ')));
    QCOMPARE(distinct(down), 3);
    QVERIFY(across.size() <= 6 && down.size() <= 6); // one pixel or two each, not more
}

// A row centred or set to the right (\trqc, \trqr) stands there between the margins,
// not at the left, where every row stood.
void PageAsShownTest::rowsStandWhereTheirAlignmentPutsThem_data()
{
    QTest::addColumn<QByteArray>("alignment");
    QTest::addColumn<double>("where"); // of the room left beside the row: 0 left, 1 right
    QTest::newRow("left") << QByteArray("\\trql") << 0.0;
    QTest::newRow("centred") << QByteArray("\\trqc") << 0.5;
    QTest::newRow("right") << QByteArray("\\trqr") << 1.0;
}

void PageAsShownTest::rowsStandWhereTheirAlignmentPutsThem()
{
    QFETCH(QByteArray, alignment);
    QFETCH(double, where);
    const QByteArray line = "\\brdrs\\brdrw15";
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24\\trowd\\trgaph0" + alignment + "\\clbrdrl" + line +
                       "\\clbrdrr" + line + "\\cellx2880\\intbl one\\cell\\row\\pard after\\par}");
    // The row alone, without the paragraph under it.
    const QTextBlock after = box->document()->lastBlock();
    box->document()->documentLayout()->blockBoundingRect(after);
    const QImage image = shot(*box).copy(0, 0, box->viewport()->width(), int(after.layout()->position().y()));
    const QList<int> down = darkLines(image, Qt::Vertical, 12);
    QVERIFY(!down.isEmpty());
    const int left = down.first(), right = down.last();
    QVERIFY2(std::abs(right - left - 192) <= 3, qPrintable(QStringLiteral("%1 to %2").arg(left).arg(right)));
    // The text's room: the viewport less the document's margins.
    const qreal margin = box->document()->documentMargin();
    const qreal room = box->viewport()->width() - 2 * margin - 192;
    QVERIFY2(std::abs(left - (margin + where * room)) <= 4,
             qPrintable(QStringLiteral("the row's left edge at %1, not %2").arg(left).arg(margin + where * room)));
}

// A row's height (\trrh): at least that much when positive, exactly that when negative,
// whatever its text needs. Rows were as tall as their text.
void PageAsShownTest::rowsHaveTheHeightsTheirWriterGave_data()
{
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    QTest::newRow("at least half an inch") << QByteArray("\\trrh720") << QByteArray("one") << 47 << 49;
    QTest::newRow("at least less than its line") << QByteArray("\\trrh60") << QByteArray("one") << 14 << 30;
    QTest::newRow("exactly 15 points, with two lines")
        << QByteArray("\\trrh-300") << QByteArray("one\\line two") << 19 << 21;
    QTest::newRow("as its text needs") << QByteArray() << QByteArray("one\\line two") << 30 << 60;
}

void PageAsShownTest::rowsHaveTheHeightsTheirWriterGave()
{
    QFETCH(QByteArray, height);
    QFETCH(QByteArray, text);
    QFETCH(int, least);
    QFETCH(int, most);
    const QByteArray line = "\\brdrs\\brdrw15";
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24\\trowd\\trgaph0" + height + "\\clbrdrt" + line +
                       "\\clbrdrb" + line + "\\cellx2880\\intbl " + text + "\\cell\\row\\pard\\par}");
    const QList<int> across = darkLines(shot(*box), Qt::Horizontal, 150);
    QVERIFY(across.size() >= 2);
    const int rowHeight = across.last() - across.first();
    QVERIFY2(rowHeight >= least && rowHeight <= most, qPrintable(QStringLiteral("%1 pixels high").arg(rowHeight)));
}

QTEST_MAIN(PageAsShownTest)
#include "tst_pageasshown.moc"
