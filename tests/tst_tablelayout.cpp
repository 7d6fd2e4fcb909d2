// Tables in the editing control: columns where their cell boundaries say, text wrapped
// in its cell, rows as tall as their tallest cell, merged cells spanning, nested tables
// inside their cells, and positions found again by hit tests inside cells.
#include "platform/richtext/DocumentLayout.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <memory>

namespace {

// Tolerance, in pixels, for comparing a laid-out position with one the test works out itself from
// twips.
constexpr qreal onePixel = 1.0;

// Gives each test its own shown box with one fixed font, so line breaks and heights come out the
// same on every run; the caller owns the box and it goes when the pointer does.
std::unique_ptr<RichTextBox> makeBox(QSize size = {640, 480})
{
    auto box = std::make_unique<RichTextBox>();
    box->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    box->resize(size);
    box->show();
    // Lets the show and resize take effect, so the viewport has its final size before any table
    // goes in.
    QApplication::processEvents();
    return box;
}

// A table whose columns end at the given boundaries, in twips from the left margin, as
// a row's \cellx values give them.
QTextTable* insertTable(QTextCursor cursor, int rows, const QList<int>& cellx, qreal padding = 0, int trleft = 0)
{
    // The left margin carries the row's offset, and zero spacing makes cells abut, so a column's
    // left edge is the sum of the widths before it.
    QTextTableFormat format;
    format.setLeftMargin(Twips::toPixelsX(trleft));
    format.setCellPadding(padding);
    format.setCellSpacing(0);
    format.setBorder(1);
    QList<QTextLength> widths;
    int left = trleft;
    for (int x : cellx) {
        widths.append(QTextLength(QTextLength::FixedLength, Twips::toPixelsX(x) - Twips::toPixelsX(left)));
        left = x;
    }
    format.setColumnWidthConstraints(widths);
    return cursor.insertTable(rows, int(cellx.size()), format);
}

void setCellText(QTextTable* table, int row, int column, const QString& text)
{
    // Inserts at the cell's first position, so on a cell that already holds text the new text goes
    // in front of it.
    table->cellAt(row, column).firstCursorPosition().insertText(text);
}

QRectF rectOf(const QTextBlock& block)
{
    // Asks the document's own layout, so the rectangle is in document coordinates, offset by the
    // document margin and unaffected by scrolling.
    return block.document()->documentLayout()->blockBoundingRect(block);
}

QTextBlock cellBlock(QTextTable* table, int row, int column)
{
    // Only the cell's first paragraph; later paragraphs and any nested table in the cell are not
    // part of this block.
    return table->cellAt(row, column).firstCursorPosition().block();
}

// The right end of the widest line of a block, in the document.
qreal rightmostText(const QTextBlock& block)
{
    // Adds the block's position, the line's offset and its natural text width, so it measures
    // where the text ends rather than how wide the line may be; a block with no lines gives 0.
    const QTextLayout* tl = block.layout();
    qreal right = 0;
    for (int i = 0; i < tl->lineCount(); ++i)
        right = std::max(right, tl->position().x() + tl->lineAt(i).x() + tl->lineAt(i).naturalTextWidth());
    return right;
}

QString words(int count)
{
    // Gives "word0 word1 …" up to count − 1 without the trailing blank; a count of 0 gives an
    // empty string, which the lazy-layout test uses to leave cells empty.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text.trimmed();
}

} // namespace

// QTest runs each private slot as a test in declaration order; a slot ending in _data supplies the
// rows for the test of the same name without it.
class TableLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void columnsStandAtTheirCellBoundaries_data();
    void columnsStandAtTheirCellBoundaries();
    void aTableWiderThanTheViewIsNarrowedAsAWhole();
    void cellTextWrapsAtItsCellsRightEdge();
    void aRowIsAsTallAsItsTallestCell();
    void mergedCellsSpanTheirColumnsAndRows();
    void cellsAlignTheirTextToTheTopMiddleOrBottom();
    void cellShadingAndBordersAreDrawn();
    void aNestedTableSitsInsideItsCell();
    void hitTestAtTheCentreOfACursorInACellReturnsItsPosition();
    void typingInACellMovesOnlyTheRowsBelow();
    void typingInACellRepaintsItsRow();
    void cellsSelectedFromOneToAnotherAreDrawnSelectedAndNoOthers();
    void aDocumentOfManyRowsLaidOutLazilyEndsWhereAFullLayoutDoes();
    void afterEditsInCellsTheLayoutIsAFreshOnesAgain();
};

void TableLayoutTest::columnsStandAtTheirCellBoundaries_data()
{
    // Each row gives the boundaries in twips, the cell padding in pixels and the row's left offset
    // in twips; the last row starts left of the document margin.
    QTest::addColumn<QList<int>>("cellx");
    QTest::addColumn<qreal>("padding");
    QTest::addColumn<int>("trleft");
    QTest::newRow("three columns of an inch and a half") << QList<int>{2160, 4320, 6480} << qreal(0) << 0;
    QTest::newRow("columns of uneven widths, padded") << QList<int>{1000, 1555, 4100, 5333} << qreal(7.2) << 0;
    QTest::newRow("one narrow column") << QList<int>{300} << qreal(2) << 0;
    QTest::newRow("a row indented by half an inch") << QList<int>{2000, 5000} << qreal(3) << 720;
    QTest::newRow("a row reaching into the margin as Word's do") << QList<int>{1800, 3600} << qreal(7.2) << -108;
}

void TableLayoutTest::columnsStandAtTheirCellBoundaries()
{
    QFETCH(QList<int>, cellx);
    QFETCH(qreal, padding);
    QFETCH(int, trleft);
    auto box = makeBox();
    QTextCursor cursor(box->document());
    // A paragraph before the table, so the table does not sit at the very start of the document.
    cursor.insertText(QStringLiteral("Before the table"));
    cursor.insertBlock();
    QTextTable* table = insertTable(cursor, 2, cellx, padding, trleft);
    // Only the second row gets text, so the first row checks that empty cells stand at their
    // boundaries too.
    for (int c = 0; c < cellx.size(); ++c)
        setCellText(table, 1, c, QStringLiteral("cell %1").arg(c));
    QApplication::processEvents();

    // Block rectangles are measured from the document's edge, so the margin goes into every
    // expected x.
    const qreal margin = box->document()->documentMargin();
    for (int row = 0; row < 2; ++row) {
        int left = trleft;
        for (int c = 0; c < cellx.size(); ++c) {
            const QRectF rect = rectOf(cellBlock(table, row, c));
            // For the half-inch row, column 1 is expected at margin + Twips::toPixelsX(2000) + 3:
            // the previous boundary plus the padding.
            const qreal expected = margin + Twips::toPixelsX(left) + padding;
            QVERIFY2(qAbs(rect.left() - expected) <= onePixel,
                     qPrintable(QStringLiteral("row %1, column %2 at x %3 instead of %4")
                                    .arg(row)
                                    .arg(c)
                                    .arg(rect.left())
                                    .arg(expected)));
            // This column's right boundary is where the next column begins.
            left = cellx[c];
        }
    }
}

void TableLayoutTest::aTableWiderThanTheViewIsNarrowedAsAWhole()
{
    // A 400 px box, too narrow for a table whose last boundary is at 12000 twips.
    auto box = makeBox({400, 300});
    const QList<int> cellx{3000, 6000, 12000};
    QTextTable* table = insertTable(QTextCursor(box->document()), 3, cellx);
    // A long text in the last cell, to see that it wraps at the narrowed width and not at its
    // width in twips.
    setCellText(table, 2, 2, words(40));
    QApplication::processEvents();

    const qreal margin = box->document()->documentMargin();
    // The width left for the table: the viewport less the margin on both sides.
    const qreal room = box->viewport()->width() - 2 * margin;
    const qreal factor = room / Twips::toPixelsX(cellx.last());
    // If the table fitted, nothing would be narrowed and the checks below would prove nothing.
    QVERIFY(factor < 1);
    for (int row = 0; row < 3; ++row) {
        int left = 0;
        for (int c = 0; c < cellx.size(); ++c) {
            // Every boundary is scaled by the same factor, so the columns keep their proportions;
            // with padding 0 the text starts at the cell's edge.
            const qreal expected = margin + Twips::toPixelsX(left) * factor;
            QVERIFY(qAbs(rectOf(cellBlock(table, row, c)).left() - expected) <= onePixel);
            left = cellx[c];
        }
    }
    // The long cell wraps inside the view.
    QVERIFY(rightmostText(cellBlock(table, 2, 2)) <= margin + room + 0.5);
    QVERIFY(cellBlock(table, 2, 2).layout()->lineCount() > 1);
}

void TableLayoutTest::cellTextWrapsAtItsCellsRightEdge()
{
    auto box = makeBox();
    const qreal padding = 5;
    // Column 1 runs from 1440 to 3600 twips, with 5 px of padding on each side.
    QTextTable* table = insertTable(QTextCursor(box->document()), 1, {1440, 3600, 5040}, padding);
    setCellText(table, 0, 0, QStringLiteral("short"));
    setCellText(table, 0, 1, words(30));
    setCellText(table, 0, 2, QStringLiteral("right"));
    QApplication::processEvents();

    const QTextBlock wrapped = cellBlock(table, 0, 1);
    const qreal margin = box->document()->documentMargin();
    // Column 1's right boundary; its text must stop one padding short of it.
    const qreal cellRight = margin + Twips::toPixelsX(3600);
    // More than three lines, so the text really wrapped and the edge check is not met by one short
    // line.
    QVERIFY(wrapped.layout()->lineCount() > 3);
    QVERIFY2(rightmostText(wrapped) <= cellRight - padding + 0.5,
             qPrintable(QStringLiteral("text reaches %1, the cell's text ends at %2")
                            .arg(rightmostText(wrapped))
                            .arg(cellRight - padding)));
    // Its lines fill the cell: a line ends no further than a word's width from the edge.
    const QTextLine first = wrapped.layout()->lineAt(0);
    QVERIFY(wrapped.layout()->position().x() + first.x() + first.naturalTextWidth() > cellRight - padding - 80);
    // The third column's text starts at its boundary plus padding, not pushed aside by the wrapped
    // cell before it.
    QCOMPARE(rectOf(cellBlock(table, 0, 2)).left(), margin + Twips::toPixelsX(3600) + padding);
}

void TableLayoutTest::aRowIsAsTallAsItsTallestCell()
{
    auto box = makeBox();
    const qreal padding = 3;
    QTextTable* table = insertTable(QTextCursor(box->document()), 2, {1440, 2880, 4320}, padding);
    // 2, 25 and 8 words in columns of equal width, so the middle cell is the tallest.
    setCellText(table, 0, 0, words(2));
    setCellText(table, 0, 1, words(25));
    setCellText(table, 0, 2, words(8));
    for (int c = 0; c < 3; ++c)
        setCellText(table, 1, c, QStringLiteral("next %1").arg(c));
    QApplication::processEvents();

    const QRectF tallest = rectOf(cellBlock(table, 0, 1));
    // Makes sure another cell is really shorter, or the row-height checks would pass trivially.
    QVERIFY(rectOf(cellBlock(table, 0, 2)).height() < tallest.height());
    // The row's top is the tallest cell's text top less its top padding.
    const qreal rowTop = tallest.top() - padding;
    for (int c = 0; c < 3; ++c) {
        // Every cell of a row begins at the row's top; the next row after the tallest.
        QCOMPARE(rectOf(cellBlock(table, 0, c)).top(), rowTop + padding);
        const qreal nextTop = rectOf(cellBlock(table, 1, c)).top();
        // The next row starts after the tallest cell's bottom padding and its own top padding:
        // with padding 3, six pixels below the tallest text.
        QVERIFY2(qAbs(nextTop - (tallest.bottom() + 2 * padding)) <= onePixel,
                 qPrintable(QStringLiteral("column %1 of the next row at %2, the tallest cell ends at %3")
                                .arg(c)
                                .arg(nextTop)
                                .arg(tallest.bottom())));
    }
    // What follows the table comes after its last row.
    const QTextBlock after = table->lastCursorPosition().block().next();
    QVERIFY(rectOf(after).top() >= rectOf(cellBlock(table, 1, 0)).bottom());
}

void TableLayoutTest::mergedCellsSpanTheirColumnsAndRows()
{
    auto box = makeBox();
    QTextTable* table = insertTable(QTextCursor(box->document()), 3, {1440, 2880, 4320});
    // mergeCells takes the top-left row and column, then the number of rows and of columns.
    table->mergeCells(0, 0, 1, 2); // the first row's first two columns
    table->mergeCells(1, 2, 2, 1); // the last column's last two rows
    // Text goes into the top-left cell of each merged area; cellAt on any covered position returns
    // the merged cell.
    setCellText(table, 0, 0, words(30));
    setCellText(table, 1, 2, words(30));
    setCellText(table, 1, 0, QStringLiteral("one line"));
    setCellText(table, 2, 0, QStringLiteral("third row"));
    QApplication::processEvents();

    const qreal margin = box->document()->documentMargin();
    const QTextBlock across = cellBlock(table, 0, 0);
    // The merged text reaches past the first column's boundary, so it wraps at the spanned width,
    // yet stays inside the second column's.
    QVERIFY(rightmostText(across) > margin + Twips::toPixelsX(1440));
    QVERIFY(rightmostText(across) <= margin + Twips::toPixelsX(2880) + 0.5);
    // With padding 0, the unmerged third cell starts exactly at its own boundary.
    QCOMPARE(rectOf(cellBlock(table, 0, 2)).left(), margin + Twips::toPixelsX(2880));

    // The cell over two rows is taller than the two one-line rows beside it: the last of
    // them grows, and the table ends below the merged cell.
    const QRectF down = rectOf(cellBlock(table, 1, 2));
    // The cell merged down starts at the top of the first row it covers.
    QCOMPARE(down.top(), rectOf(cellBlock(table, 1, 0)).top());
    // The second covered row begins before the merged cell ends, so the merged cell does span both
    // rows.
    QVERIFY(rectOf(cellBlock(table, 2, 0)).top() < down.bottom());
    const QTextBlock after = table->lastCursorPosition().block().next();
    QVERIFY(rectOf(after).top() >= down.bottom());
}

void TableLayoutTest::cellsAlignTheirTextToTheTopMiddleOrBottom()
{
    auto box = makeBox();
    const qreal padding = 4;
    QTextTable* table = insertTable(QTextCursor(box->document()), 1, {1440, 2880, 4320, 5760}, padding);
    // 30 words make the row far taller than the three short cells beside it.
    setCellText(table, 0, 0, words(30)); // the tall one
    const QList<QTextCharFormat::VerticalAlignment> alignments{QTextCharFormat::AlignTop, QTextCharFormat::AlignMiddle,
                                                               QTextCharFormat::AlignBottom};
    for (int c = 1; c <= 3; ++c) {
        setCellText(table, 0, c, QStringLiteral("short"));
        // format() returns a copy, so the vertical alignment is set on it and written back with
        // setFormat.
        QTextCharFormat format = table->cellAt(0, c).format();
        format.setVerticalAlignment(alignments[c - 1]);
        table->cellAt(0, c).setFormat(format);
    }
    QApplication::processEvents();

    const QRectF tall = rectOf(cellBlock(table, 0, 0));
    // The row's extent, taken from the tall cell: its text plus one padding above and one below.
    const qreal rowTop = tall.top() - padding, rowBottom = tall.bottom() + padding;
    const QRectF top = rectOf(cellBlock(table, 0, 1));
    const QRectF middle = rectOf(cellBlock(table, 0, 2));
    const QRectF bottom = rectOf(cellBlock(table, 0, 3));
    QCOMPARE(top.top(), rowTop + padding);
    // Middle alignment: the space from the row's top to the text equals the space from the text to
    // the row's bottom, within a pixel.
    QVERIFY(qAbs((middle.top() - rowTop) - (rowBottom - middle.bottom())) <= onePixel);
    // Bottom alignment: the text ends one padding above the row's bottom.
    QVERIFY(qAbs(bottom.bottom() - (rowBottom - padding)) <= onePixel);
    // A click on each short text finds it where it is drawn.
    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    // One pixel in from the text and at its vertical centre, a fuzzy hit must give the block's
    // first position, so hit tests follow the text where alignment moved it.
    QCOMPARE(layout->hitTest(QPointF(bottom.left() + 1, bottom.center().y()), Qt::FuzzyHit),
             cellBlock(table, 0, 3).position());
    QCOMPARE(layout->hitTest(QPointF(middle.left() + 1, middle.center().y()), Qt::FuzzyHit),
             cellBlock(table, 0, 2).position());
}

void TableLayoutTest::cellShadingAndBordersAreDrawn()
{
    auto box = makeBox();
    // A format of its own for a 2 px red border, 6 px padding and fixed widths of 100 and 120 px,
    // which insertTable does not offer.
    QTextTableFormat format;
    format.setBorder(2);
    format.setBorderBrush(QColor(255, 0, 0));
    format.setCellSpacing(0);
    format.setCellPadding(6);
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 120)});
    QTextTable* table = QTextCursor(box->document()).insertTable(1, 2, format);
    setCellText(table, 0, 0, QStringLiteral("plain"));
    setCellText(table, 0, 1, QStringLiteral("shaded"));
    // A fresh cell format holding only a green background and a zero right border.
    QTextTableCellFormat shaded;
    shaded.setBackground(QColor(0, 160, 0));
    shaded.setRightBorder(0); // no right border on this cell, only on the table's others
    table->cellAt(0, 1).setFormat(shaded);
    QApplication::processEvents();

    // The grab is in viewport coordinates, so the scroll offset is subtracted from document
    // positions below.
    const QImage shot = box->viewport()->grab().toImage();
    const int scrolled = box->verticalScrollBar()->value();
    // The block grown by the 6 px padding on each side is the first cell's box, moved into
    // viewport coordinates.
    const QRectF first = rectOf(cellBlock(table, 0, 0)).adjusted(-6, -6, 6, 6).translated(0, -scrolled);
    const int midY = int(first.center().y());
    // The shared edge between the cells is a red line; the shaded cell is green inside.
    QCOMPARE(shot.pixelColor(QPoint(int(first.left() + 100), midY)), QColor(255, 0, 0));
    // The table's own left border.
    QCOMPARE(shot.pixelColor(QPoint(int(first.left()), midY)), QColor(255, 0, 0));
    // 60 px into the second cell and 2 px above its bottom, inside the padding and clear of the
    // text, the shading shows.
    QCOMPARE(shot.pixelColor(QPoint(int(first.left() + 100 + 60), int(first.bottom() - 2))), QColor(0, 160, 0));
    // At the same height in the unshaded first cell the background stays white.
    QCOMPARE(shot.pixelColor(QPoint(int(first.left() + 50), int(first.bottom() - 2))), QColor(Qt::white));
    // 220 px (100 + 120) from the left is the second cell's right edge, where its zero right
    // border leaves no red.
    QVERIFY(shot.pixelColor(QPoint(int(first.left() + 220), midY)) != QColor(255, 0, 0));
}

void TableLayoutTest::aNestedTableSitsInsideItsCell()
{
    auto box = makeBox();
    const qreal padding = 4;
    // The outer table's second column runs from 1440 to 5760 twips, with 4 px padding.
    QTextTable* outer = insertTable(QTextCursor(box->document()), 2, {1440, 5760}, padding);
    setCellText(outer, 0, 0, QStringLiteral("outer"));
    QTextCursor inCell = outer->cellAt(0, 1).firstCursorPosition();
    inCell.insertText(QStringLiteral("above the nested table"));
    // The nested table follows a paragraph in the cell, so its top can be checked against that
    // paragraph.
    inCell.insertBlock();
    // Its boundaries, 1440 and 2880 twips, are expected to count from the outer cell's text, not
    // from the page.
    QTextTable* nested = insertTable(inCell, 2, {1440, 2880}, padding);
    setCellText(nested, 0, 0, QStringLiteral("inner"));
    setCellText(nested, 1, 1, words(20));
    setCellText(outer, 1, 0, QStringLiteral("second row"));
    QApplication::processEvents();

    const qreal margin = box->document()->documentMargin();
    const qreal cellLeft = margin + Twips::toPixelsX(1440);
    const qreal cellRight = margin + Twips::toPixelsX(5760);
    // The nested table's columns start at the outer cell's text and keep their widths.
    QCOMPARE(rectOf(cellBlock(nested, 0, 0)).left(), cellLeft + padding + padding);
    // The second nested column starts a full, unscaled 1440 twips after the first, plus its
    // padding.
    QVERIFY(qAbs(rectOf(cellBlock(nested, 0, 1)).left() - (cellLeft + padding + Twips::toPixelsX(1440) + padding)) <=
            onePixel);
    QVERIFY(rectOf(cellBlock(nested, 0, 0)).top() >=
            rectOf(outer->cellAt(0, 1).firstCursorPosition().block()).bottom());
    // The 20 words in the nested cell wrap inside the outer cell's text area.
    QVERIFY(rightmostText(cellBlock(nested, 1, 1)) <= cellRight - padding);
    // The outer row holds the whole nested table.
    QVERIFY(rectOf(cellBlock(outer, 1, 0)).top() >= rectOf(cellBlock(nested, 1, 1)).bottom() + padding);
}

void TableLayoutTest::hitTestAtTheCentreOfACursorInACellReturnsItsPosition()
{
    auto box = makeBox();
    QTextCursor cursor(box->document());
    cursor.insertText(QStringLiteral("Before"));
    cursor.insertBlock();
    // A wrapped cell, plain cells and, below, a nested table in an empty cell, so the positions
    // walked cover each kind.
    QTextTable* table = insertTable(cursor, 2, {1440, 4320, 5760}, 3);
    setCellText(table, 0, 0, QStringLiteral("a b c"));
    setCellText(table, 0, 1, words(24));
    setCellText(table, 1, 2, QStringLiteral("last cell"));
    QTextCursor nestedAt = table->cellAt(1, 0).lastCursorPosition();
    QTextTable* nested = insertTable(nestedAt, 1, {700, 1300}, 1);
    setCellText(nested, 0, 1, QStringLiteral("deep"));
    QApplication::processEvents();

    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    int checked = 0;
    // Every position but the document's last.
    for (int pos = 0; pos < box->document()->characterCount() - 1; ++pos) {
        QTextCursor c(box->document());
        c.setPosition(pos);
        // setPosition does not keep a position where the cursor cannot stand, so those are
        // skipped.
        if (c.position() != pos)
            continue; // not a place the cursor can stand
        box->setTextCursor(c);
        // cursorRect is in viewport coordinates; adding the scroll value turns its centre into
        // document coordinates for hitTest.
        const QRect r = box->cursorRect();
        const QPointF centre = QPointF(r.center()) + QPointF(0, box->verticalScrollBar()->value());
        const int hit = layout->hitTest(centre, Qt::FuzzyHit);
        QVERIFY2(hit == pos, qPrintable(QStringLiteral("position %1 is hit as %2").arg(pos).arg(hit)));
        ++checked;
    }
    // Makes sure many positions were tested rather than skipped.
    QVERIFY(checked > 100);
}

void TableLayoutTest::typingInACellMovesOnlyTheRowsBelow()
{
    auto box = makeBox();
    QTextTable* table = insertTable(QTextCursor(box->document()), 3, {1440, 2880});
    for (int r = 0; r < 3; ++r)
        setCellText(table, r, 0, QStringLiteral("row %1").arg(r));
    QApplication::processEvents();
    // Row 0's second cell and row 2's top, taken before typing in row 1.
    const QRectF firstRow = rectOf(cellBlock(table, 0, 1));
    const qreal thirdRowTop = rectOf(cellBlock(table, 2, 0)).top();

    box->setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    // Typed through the widget's key handling; 20 words wrap in the narrow second column.
    QTest::keyClicks(box.get(), words(20));
    QApplication::processEvents();
    // The row above the edit keeps exactly the same rectangle.
    QCOMPARE(rectOf(cellBlock(table, 0, 1)), firstRow);
    QVERIFY(cellBlock(table, 1, 1).layout()->lineCount() > 1);
    QVERIFY(rectOf(cellBlock(table, 2, 0)).top() > thirdRowTop);
    // With padding 0, row 2 starts exactly where the grown cell ends.
    QCOMPARE(rectOf(cellBlock(table, 2, 0)).top(), rectOf(cellBlock(table, 1, 1)).bottom());
}

void TableLayoutTest::typingInACellRepaintsItsRow()
{
    auto box = makeBox();
    QTextTable* table = insertTable(QTextCursor(box->document()), 2, {1440, 2880});
    setCellText(table, 0, 1, QStringLiteral("the row's last cell"));
    QApplication::processEvents();
    box->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    // The first key, with its events processed, settles what a first typed character changes, so
    // the spy sees only the second key.
    QTest::keyClick(box.get(), Qt::Key_X);
    QApplication::processEvents();
    // A key that leaves every row as high as it was.
    QSignalSpy repaints(box->document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    // No events are processed after this key, so only updates sent while it is handled are
    // counted.
    QTest::keyClick(box.get(), Qt::Key_Y);
    QVERIFY(!repaints.isEmpty());
    const QRectF typedIn = rectOf(cellBlock(table, 0, 0));
    bool covered = false;
    // update carries the rectangle to repaint as its first argument; one of them must hold the
    // whole typed-in block.
    for (const QList<QVariant>& args : repaints)
        covered = covered || args.value(0).toRectF().contains(typedIn);
    QVERIFY2(covered, "the changed cell lies in a repainted rectangle");
}

void TableLayoutTest::cellsSelectedFromOneToAnotherAreDrawnSelectedAndNoOthers()
{
    auto box = makeBox();
    QPalette palette = box->palette();
    // Highlight is blue for both the active and inactive groups, so the drawn colour does not hang
    // on focus.
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0, 0, 255));
    box->setPalette(palette);
    QTextTable* table = insertTable(QTextCursor(box->document()), 3, {1440, 2880, 4320}, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            setCellText(table, r, c, QStringLiteral("MMMM"));
    // From the middle of the first row to the last row's last cell but one.
    QTextCursor cells = table->cellAt(0, 1).firstCursorPosition();
    // Anchored at the start of row 0's second cell and ending inside row 2's third: a cell
    // selection of all three rows, columns 1 and 2.
    cells.setPosition(table->cellAt(2, 2).firstPosition() + 2, QTextCursor::KeepAnchor);
    // A complex selection is one of whole cells rather than a text range.
    QVERIFY(cells.hasComplexSelection());
    box->setTextCursor(cells);
    QApplication::processEvents();

    const QImage shot = box->viewport()->grab().toImage();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            QTextCursor at(box->document());
            at.setPosition(table->cellAt(r, c).firstPosition() + 2);
            // Each cell is sampled two characters into its text, two pixels right of and one below
            // the caret's top-left corner.
            const QRect caret = box->cursorRect(at);
            const QColor colour = shot.pixelColor(QPoint(caret.left() + 2, caret.top() + 1));
            // Selected exactly when the column is 1 or 2, in every row; column 0 must keep its
            // normal colour.
            const bool selected = c >= 1;
            QVERIFY2((colour == QColor(0, 0, 255)) == selected,
                     qPrintable(QStringLiteral("cell %1,%2 drawn %3").arg(r).arg(c).arg(colour.name())));
        }
    }
}

void TableLayoutTest::aDocumentOfManyRowsLaidOutLazilyEndsWhereAFullLayoutDoes()
{
    auto box = makeBox();
    QTextCursor cursor(box->document());
    const int rows = 1500;
    box->document()->setPageSize(QSizeF()); // filled as a file is read: laid out later
    QTextTable* table = insertTable(cursor, rows, {1440, 4320, 7000}, 2);
    for (int r = 0; r < rows; ++r) {
        setCellText(table, r, 0, QString::number(r));
        // r % 17 words make row heights vary, and every 17th row's middle cell is empty.
        setCellText(table, r, 1, words(r % 17));
    }
    // Resizing away and back, processing events each time, gives the box a change of width and
    // then its own width back before anything is measured.
    box->resize(641, 480);
    QApplication::processEvents();
    box->resize(640, 480);
    QApplication::processEvents();

    // Every row laid out in order, then the same in a fresh layout of a copy.
    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    for (int r = 0; r < rows; ++r)
        layout->blockBoundingRect(cellBlock(table, r, 0));
    const QRectF last = rectOf(cellBlock(table, rows - 1, 2));

    // The copy gets the same font, margin, paint device and page size, so the results can differ
    // only in how the two layouts reached them.
    std::unique_ptr<QTextDocument> copy(box->document()->clone());
    copy->setDefaultFont(box->document()->defaultFont());
    copy->setDocumentMargin(box->document()->documentMargin());
    // The layout is parented to the copy, so it goes when the copy does.
    auto* fresh = new DocumentLayout(copy.get());
    copy->setDocumentLayout(fresh);
    fresh->setPaintDevice(box->viewport());
    // The page size is set last, once the copy has its layout and paint device.
    copy->setPageSize(box->document()->pageSize());
    // The table was inserted at the document's start, so it is the root frame's first child.
    auto* copiedTable = qobject_cast<QTextTable*>(copy->rootFrame()->childFrames().first());
    QVERIFY(copiedTable);
    for (int r = 0; r < rows; ++r)
        fresh->blockBoundingRect(cellBlock(copiedTable, r, 0));
    // rectOf asks the copied block's own document, so this rectangle comes from the fresh layout.
    QCOMPARE(rectOf(cellBlock(copiedTable, rows - 1, 2)), last);
    QCOMPARE(fresh->documentSize(), layout->documentSize());
}

void TableLayoutTest::afterEditsInCellsTheLayoutIsAFreshOnesAgain()
{
    auto box = makeBox();
    QTextCursor cursor(box->document());
    cursor.insertText(QStringLiteral("Text before"));
    QTextTable* table = insertTable(cursor, 12, {1440, 3600, 5000}, 3);
    // (r·5 + c·3) mod 11 words per cell: row 2, column 1 gets 13 mod 11 = 2 words; cells hold from
    // none to ten.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 3; ++c)
            setCellText(table, r, c, words((r * 5 + c * 3) % 11));
    // A nested table in row 4's second cell, so edits there land in a cell that holds a table.
    QTextTable* nested = insertTable(table->cellAt(4, 1).lastCursorPosition(), 2, {700, 1500}, 1);
    setCellText(nested, 1, 0, words(6));
    QApplication::processEvents();

    // A fixed seed, so every run makes the same 150 edits.
    QRandomGenerator random(14);
    const QList<Qt::Key> keys{Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete};
    for (int edit = 0; edit < 150; ++edit) {
        const QTextTableCell cell = table->cellAt(random.bounded(12), random.bounded(3));
        QTextCursor at = cell.firstCursorPosition();
        // Any position from the cell's first to its last, both included.
        at.setPosition(cell.firstPosition() + random.bounded(cell.lastPosition() - cell.firstPosition() + 1));
        box->setTextCursor(at);
        // One to seven keys, since bounded's upper limit is excluded: letters, blanks, new
        // paragraphs and deletions either side.
        for (int k = random.bounded(1, 8); k > 0; --k)
            QTest::keyClick(box.get(), keys[random.bounded(int(keys.size()))]);
        // Events are processed only after every tenth edit, so some layout is done between edits
        // and the rest piles up.
        if (edit % 10 == 0)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    // The edits stay inside cells: no row or column is lost.
    QCOMPARE(table->rows(), 12);
    QCOMPARE(table->columns(), 3);

    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    QList<QRectF> mine;
    // Walks every block in document order, into and out of both tables.
    for (QTextBlock b = box->document()->firstBlock(); b.isValid(); b = b.next())
        mine.append(layout->blockBoundingRect(b));
    std::unique_ptr<QTextDocument> copy(box->document()->clone());
    copy->setDefaultFont(box->document()->defaultFont());
    copy->setDocumentMargin(box->document()->documentMargin());
    auto* fresh = new DocumentLayout(copy.get());
    copy->setDocumentLayout(fresh);
    fresh->setPaintDevice(box->viewport());
    copy->setPageSize(box->document()->pageSize());
    int i = 0;
    // Each block of the copy must get exactly the rectangle the edited layout gave the same block.
    for (QTextBlock b = copy->firstBlock(); b.isValid(); b = b.next(), ++i)
        QVERIFY2(fresh->blockBoundingRect(b) == mine.value(i), qPrintable(QStringLiteral("block %1").arg(i)));
    // Same count, so neither document has blocks the other lacks.
    QCOMPARE(i, mine.size());
    QCOMPARE(fresh->documentSize(), layout->documentSize());
}

QTEST_MAIN(TableLayoutTest)
#include "tst_tablelayout.moc"
