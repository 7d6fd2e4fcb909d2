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

#include <algorithm>
#include <cmath>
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

// The lengths of the runs of true values, in order.
QList<int> runsOf(const QList<bool>& values)
{
    QList<int> runs;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        if (i == 0 || !values[i - 1])
            runs.append(0);
        ++runs.last();
    }
    return runs;
}

// Which rows (horizontal) or columns of the image hold at least `length` dark pixels.
QList<bool> darkMask(const QImage& image, Qt::Orientation orientation, int length)
{
    const QList<int> lines = darkLines(image, orientation, length);
    QList<bool> mask((orientation == Qt::Horizontal ? image.height() : image.width()), false);
    for (int i : lines)
        mask[i] = true;
    return mask;
}

// The dark pixels of row (horizontal) or column `at`.
QList<bool> darkAlong(const QImage& image, Qt::Orientation orientation, int at)
{
    const bool horizontal = orientation == Qt::Horizontal;
    QList<bool> dark;
    for (int i = 0; i < (horizontal ? image.width() : image.height()); ++i)
        dark.append(qGray(horizontal ? image.pixel(i, at) : image.pixel(at, i)) < 128);
    return dark;
}

// Which columns of the image hold an unbroken dark run at least `length` pixels long:
// lines down the page, not the stems of letters over several lines.
QList<bool> columnsWithRun(const QImage& image, int length)
{
    QList<bool> mask;
    for (int x = 0; x < image.width(); ++x) {
        const QList<int> runs = runsOf(darkAlong(image, Qt::Vertical, x));
        mask.append(!runs.isEmpty() && *std::max_element(runs.begin(), runs.end()) >= length);
    }
    return mask;
}

QString joined(const QList<int>& values)
{
    QStringList text;
    for (int v : values)
        text << QString::number(v);
    return text.join(u' ');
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
    void bordersAreDrawnAsTheirKind_data();
    void bordersAreDrawnAsTheirKind();
    void cellsStandApartByTheirSpacing_data();
    void cellsStandApartByTheirSpacing();
    void rowPaddingIndentsTheCellsText_data();
    void rowPaddingIndentsTheCellsText();
    void textBoxesKeepTheirFrame_data();
    void textBoxesKeepTheirFrame();
    void paragraphBordersAreDrawn_data();
    void paragraphBordersAreDrawn();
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

// A border is drawn as its kind: double, triple and thick and thin lines in stripes with
// gaps between them, dotted and dashed lines broken along their length; every stripe
// and gap at least a pixel wide. Each was one solid line.
void PageAsShownTest::bordersAreDrawnAsTheirKind_data()
{
    QTest::addColumn<QByteArray>("border");
    QTest::addColumn<QList<int>>("stripes"); // their widths, pixels, from the cell's outside in
    QTest::addColumn<bool>("broken");
    const QByteArray top = "\\clbrdrt", left = "\\clbrdrl";
    QTest::newRow("single") << top + "\\brdrs\\brdrw15" << QList<int>{1} << false;
    QTest::newRow("double thickness") << top + "\\brdrth\\brdrw15" << QList<int>{2} << false;
    QTest::newRow("double") << top + "\\brdrdb\\brdrw15" << QList<int>{1, 1} << false;
    QTest::newRow("double, quarter point") << top + "\\brdrdb\\brdrw5" << QList<int>{1, 1} << false;
    QTest::newRow("double, left side") << left + "\\brdrdb\\brdrw15" << QList<int>{1, 1} << false;
    QTest::newRow("triple") << top + "\\brdrtriple\\brdrw15" << QList<int>{1, 1, 1} << false;
    QTest::newRow("thick-thin") << top + "\\brdrthtnsg\\brdrw15" << QList<int>{2, 1} << false;
    QTest::newRow("thin-thick, large gap") << top + "\\brdrtnthlg\\brdrw15" << QList<int>{1, 2} << false;
    QTest::newRow("thin-thick-thin") << top + "\\brdrtnthtnmg\\brdrw15" << QList<int>{1, 2, 1} << false;
    QTest::newRow("dotted") << top + "\\brdrdot\\brdrw15" << QList<int>{1} << true;
    QTest::newRow("dotted, left side") << left + "\\brdrdot\\brdrw15" << QList<int>{1} << true;
    QTest::newRow("dashed") << top + "\\brdrdash\\brdrw15" << QList<int>{1} << true;
    QTest::newRow("small dashes") << top + "\\brdrdashsm\\brdrw15" << QList<int>{1} << true;
    QTest::newRow("dot and dash") << top + "\\brdrdashd\\brdrw15" << QList<int>{1} << true;
    QTest::newRow("dot, dot and dash") << top + "\\brdrdashdd\\brdrw15" << QList<int>{1} << true;
    QTest::newRow("the table's double lines, top and bottom")
        << QByteArray("\\trbrdrt\\brdrdb\\brdrw15\\trbrdrl\\brdrnone") << QList<int>{1, 1, 1, 1} << false;
}

void PageAsShownTest::bordersAreDrawnAsTheirKind()
{
    QFETCH(QByteArray, border);
    QFETCH(QList<int>, stripes);
    QFETCH(bool, broken);
    // One empty cell two inches wide and 40 pixels high with that line: the only dark
    // pixels there are.
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24\\trowd\\trgaph0\\trrh-600" + border +
                       "\\cellx2880\\intbl\\cell\\row\\pard\\par}");
    const QImage image = shot(*box);
    const bool across = border.contains("brdrt"); // a line across the page, or down it
    const Qt::Orientation orientation = across ? Qt::Horizontal : Qt::Vertical;
    const QList<bool> mask = darkMask(image, orientation, across ? 60 : 12);
    const QList<int> widths = runsOf(mask);
    QVERIFY2(widths == stripes, qPrintable(QStringLiteral("stripes ") + joined(widths)));
    const int first = int(mask.indexOf(true));
    const QList<int> pieces = runsOf(darkAlong(image, orientation, first));
    if (broken) {
        QVERIFY2(pieces.size() >= (across ? 10 : 4), qPrintable(QStringLiteral("pieces ") + joined(pieces)));
        QVERIFY(*std::max_element(pieces.begin(), pieces.end()) <= 8);
    } else {
        QVERIFY2(pieces.size() == 1, qPrintable(QStringLiteral("pieces ") + joined(pieces)));
    }
}

// Cells with room between them (\trspd*) stand that far apart, each with its own
// lines: twice the room between two cells. They abutted.
void PageAsShownTest::cellsStandApartByTheirSpacing_data()
{
    QTest::addColumn<QByteArray>("spacing");
    QTest::addColumn<int>("lines"); // down the row
    QTest::addColumn<int>("gap");   // pixels between the cells' lines, when apart
    QTest::newRow("none") << QByteArray() << 3 << 0;
    QTest::newRow("60 twips each side") << QByteArray("\\trspdl60\\trspdt60\\trspdr60\\trspdb60\\trspdfl3"
                                                      "\\trspdft3\\trspdfr3\\trspdfb3")
                                        << 4 << 8;
    QTest::newRow("90 twips at the sides") << QByteArray("\\trspdl90\\trspdr90\\trspdfl3\\trspdfr3") << 4 << 12;
    QTest::newRow("in another unit than twips") << QByteArray("\\trspdl60\\trspdr60\\trspdfl0") << 3 << 0;
}

void PageAsShownTest::cellsStandApartByTheirSpacing()
{
    QFETCH(QByteArray, spacing);
    QFETCH(int, lines);
    QFETCH(int, gap);
    const QByteArray line = "\\brdrs\\brdrw15";
    const QByteArray cell = "\\clbrdrl" + line + "\\clbrdrt" + line + "\\clbrdrr" + line + "\\clbrdrb" + line;
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24\\trowd\\trgaph0\\trrh-600" + spacing + cell +
                       "\\cellx2880" + cell + "\\cellx5760\\intbl\\cell\\cell\\row\\pard\\par}");
    const QList<bool> down = darkMask(shot(*box), Qt::Vertical, 20);
    QCOMPARE(runsOf(down).size(), lines);
    if (gap > 0) {
        // The second line's end to the third's start.
        QList<int> starts;
        for (qsizetype i = 0; i < down.size(); ++i)
            if (down[i] && (i == 0 || !down[i - 1]))
                starts.append(int(i));
        const int between = starts[2] - int(down.mid(0, starts[2]).lastIndexOf(true)) - 1;
        QVERIFY2(std::abs(between - gap) <= 1, qPrintable(QStringLiteral("%1 pixels apart").arg(between)));
    }
}

// A row's padding (\trpadd*, in twips) sets its cells' text in from their edges where a
// cell gives none of its own; it was not read.
void PageAsShownTest::rowPaddingIndentsTheCellsText_data()
{
    QTest::addColumn<QByteArray>("padding");
    QTest::addColumn<int>("shift"); // pixels, from where the text stands without padding
    QTest::newRow("300 twips") << QByteArray("\\trpaddl300\\trpaddfl3") << 20;
    QTest::newRow("a cell's own first") << QByteArray("\\trpaddl300\\trpaddfl3\\clpadl60\\clpadfl3") << 4;
    QTest::newRow("in another unit than twips") << QByteArray("\\trpaddl300\\trpaddfl0") << 0;
}

void PageAsShownTest::rowPaddingIndentsTheCellsText()
{
    QFETCH(QByteArray, padding);
    QFETCH(int, shift);
    const auto textLeft = [](const QByteArray& definition) {
        auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24\\trowd\\trgaph0" + definition +
                           "\\cellx2880\\intbl Wide\\cell\\row\\pard\\par}");
        return firstDarkColumn(shot(*box));
    };
    const int plain = textLeft(QByteArray());
    QVERIFY(plain >= 0);
    const int padded = textLeft(padding);
    QVERIFY2(std::abs(padded - plain - shift) <= 1, qPrintable(QStringLiteral("moved %1").arg(padded - plain)));
}

// A text box (\\shptxt) whose shape has a line keeps its frame around its paragraphs,
// where its shape is anchored; a missing fLine means a line. Its text stays in the
// document's text, between the anchor's text before and after it. It had no frame.
void PageAsShownTest::textBoxesKeepTheirFrame_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QList<int>>("across"); // widths of the long lines across, pixels
    QTest::addColumn<int>("down");          // long lines down
    QTest::newRow("a line, as a shape has unless it says") << QByteArray() << QList<int>{1, 1} << 2;
    QTest::newRow("fLine 1, three points wide")
        << QByteArray("{\\sp{\\sn fLine}{\\sv 1}}{\\sp{\\sn lineWidth}{\\sv 38100}}") << QList<int>{4, 4} << 2;
    QTest::newRow("fLine 0") << QByteArray("{\\sp{\\sn fLine}{\\sv 0}}") << QList<int>{} << 0;
}

void PageAsShownTest::textBoxesKeepTheirFrame()
{
    QFETCH(QByteArray, properties);
    QFETCH(QList<int>, across);
    QFETCH(int, down);
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts +
                       "\\fs24 before{\\shp{\\*\\shpinst\\shpleft0\\shptop0"
                       "\\shpright2880\\shpbottom720{\\sp{\\sn shapeType}{\\sv 202}}" +
                       properties + "{\\shptxt \\pard one line\\par the second\\par}}}after\\par}");
    QCOMPARE(box->Text(), QStringLiteral("before\r\none line\r\nthe second\r\nafter"));
    const QImage image = shot(*box);
    const QList<int> widths = runsOf(darkMask(image, Qt::Horizontal, 300));
    QVERIFY2(widths == across, qPrintable(QStringLiteral("across ") + joined(widths)));
    const QList<int> sides = runsOf(columnsWithRun(image, 30));
    QCOMPARE(sides.size(), down);
    if (down > 0) {
        // The frame stands around the box's two paragraphs only.
        const QList<bool> rows = darkMask(image, Qt::Horizontal, 300);
        const int top = int(rows.indexOf(true)), bottom = int(rows.lastIndexOf(true));
        const QTextBlock first = box->document()->findBlockByNumber(1), second = first.next();
        const qreal firstTop = first.layout()->position().y();
        const qreal secondBottom = second.layout()->position().y() + second.layout()->boundingRect().height();
        QVERIFY2(
            top >= firstTop - 1 && bottom <= secondBottom + 5,
            qPrintable(
                QStringLiteral("frame %1 to %2, text %3 to %4").arg(top).arg(bottom).arg(firstTop).arg(secondBottom)));
    }
}

// A paragraph's border (\\box, \\brdrt ...) is drawn as its kind, around the paragraph;
// paragraphs one after the other with the same border share one frame. None was drawn.
void PageAsShownTest::paragraphBordersAreDrawn_data()
{
    QTest::addColumn<QByteArray>("paragraphs");
    QTest::addColumn<QList<int>>("across"); // widths of the long lines across, pixels
    QTest::addColumn<int>("down");          // long lines down
    const QByteArray box = "\\pard\\li300\\ri300\\box\\brdrs\\brdrw15 ";
    QTest::newRow("a box") << box + "one\\par" << QList<int>{1, 1} << 2;
    QTest::newRow("two paragraphs in one box") << box + "one\\par two\\par" << QList<int>{1, 1} << 2;
    QTest::newRow("a double line under") << QByteArray("\\pard\\brdrb\\brdrdb\\brdrw15 one\\par") << QList<int>{1, 1}
                                         << 0;
    QTest::newRow("lines over and under, thick")
        << QByteArray("\\pard\\brdrt\\brdrs\\brdrw45\\brdrb\\brdrs\\brdrw45 one\\par") << QList<int>{3, 3} << 0;
    QTest::newRow("a box of none") << QByteArray("\\pard\\box\\brdrnone one\\par") << QList<int>{} << 0;
}

void PageAsShownTest::paragraphBordersAreDrawn()
{
    QFETCH(QByteArray, paragraphs);
    QFETCH(QList<int>, across);
    QFETCH(int, down);
    auto box = showRtf("{\\rtf1\\ansi\\deff0" + Fonts + "\\fs24 " + paragraphs + "\\pard after\\par}");
    const QImage image = shot(*box);
    const QList<int> widths = runsOf(darkMask(image, Qt::Horizontal, 300));
    QVERIFY2(widths == across, qPrintable(QStringLiteral("across ") + joined(widths)));
    QCOMPARE(runsOf(columnsWithRun(image, 17)).size(), down);
}

QTEST_MAIN(PageAsShownTest)
#include "tst_pageasshown.moc"
