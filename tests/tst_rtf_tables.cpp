// Tables read from RTF as the document's tables: rows and cells, columns at their
// \cellx boundaries, the cells' shading, borders and alignment, merged cells spanning,
// and the plain text that Save writes the same lines of tab-separated cells as before.
// The reader used to write each row as one paragraph of tab-separated cells.
#include "platform/richdoc/Conventions.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <array>
#include <memory>

namespace {

constexpr qreal onePixel = 1.0;

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(CORVANA_FIXTURES "/rtf/tables/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

std::unique_ptr<RichTextBox> openInBox(const QString& name)
{
    auto box = std::make_unique<RichTextBox>();
    box->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    box->resize(900, 600);
    box->show();
    box->setTextRTF(fixture(name));
    QApplication::processEvents();
    return box;
}

QList<QTextTable*> tablesOf(const QTextDocument& document)
{
    QList<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.append(table);
    }
    return tables;
}

QRectF rectOf(const QTextBlock& block)
{
    return block.document()->documentLayout()->blockBoundingRect(block);
}

QTextBlock cellBlock(QTextTable* table, int row, int column)
{
    return table->cellAt(row, column).firstCursorPosition().block();
}

QString cellText(QTextTable* table, int row, int column)
{
    QTextCursor c = table->cellAt(row, column).firstCursorPosition();
    c.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// A column's left edge against the text of a paragraph outside the table: the first
// column's at \trleft, every other at the \cellx before it; the cell's text is \trgaph
// further right.
void verifyColumnsAt(QTextTable* table, int row, const QList<int>& cellx, qreal textLeft, int trleft = -108,
                     int trgaph = 108)
{
    int left = trleft;
    for (int c = 0; c < cellx.size(); ++c) {
        const qreal edge = rectOf(cellBlock(table, row, c)).left() - Twips::toPixelsX(trgaph);
        const qreal expected = textLeft + Twips::toPixelsX(left);
        QVERIFY2(
            qAbs(edge - expected) <= onePixel,
            qPrintable(
                QStringLiteral("row %1, column %2 at x %3 instead of %4").arg(row).arg(c).arg(edge).arg(expected)));
        left = cellx[c];
    }
}

} // namespace

class RtfTablesTest : public QObject {
    Q_OBJECT

private slots:
    void wordRowsBecomeATableWithColumnsAtTheirCellBoundaries();
    void cellsKeepTheirShadingBordersAlignmentAndParagraphFormats();
    void mergedCellsSpanTheirColumnsAndRows();
    void rowsDefinedOnlyAtTheirEndHaveTheirWidths();
    void rowsOfAnotherCellCountStartATableOfTheirOwn();
    void aPictureInACellStaysInItsCell();
    void aNestedTableSitsInsideItsOuterCell();
    void plainTextIsTheLinesOfTabSeparatedCellsItWas_data();
    void plainTextIsTheLinesOfTabSeparatedCellsItWas();
    void anEmptyParagraphBeforeATableKeepsItsLine();
    void aTableThatEndsTheDocumentStaysLines();
    void borderKindsSpacingAndTextBoxesAreKept();
};

void RtfTablesTest::wordRowsBecomeATableWithColumnsAtTheirCellBoundaries()
{
    auto box = openInBox(QStringLiteral("word-grid.rtf"));
    const QList<QTextTable*> tables = tablesOf(*box->document());
    QCOMPARE(tables.size(), 1);
    QTextTable* table = tables.first();
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("Name"));
    QCOMPARE(cellText(table, 0, 2), QString(QStringLiteral("Price") + QChar::ParagraphSeparator + "with tax"));
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("12"));
    QCOMPARE(cellText(table, 1, 2), QString());
    // The cell's character formats come with its text.
    QTextCursor price = table->cellAt(0, 2).firstCursorPosition();
    price.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(price.charFormat().fontWeight(), int(QFont::Bold));

    const qreal textLeft = rectOf(box->document()->firstBlock()).left();
    for (int row = 0; row < 2; ++row)
        verifyColumnsAt(table, row, {2880, 5760, 8640}, textLeft);
}

void RtfTablesTest::cellsKeepTheirShadingBordersAlignmentAndParagraphFormats()
{
    auto box = openInBox(QStringLiteral("word-grid.rtf"));
    QTextTable* table = tablesOf(*box->document()).first();
    const QTextTableCellFormat shaded = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(shaded.background().color(), QColor(221, 221, 221));
    QCOMPARE(shaded.leftPadding(), 108 / 15.0);
    QCOMPARE(shaded.topBorder(), 10 / 15.0);
    const QTextTableCellFormat red = table->cellAt(0, 1).format().toTableCellFormat();
    QCOMPARE(red.topBorder(), 2.0);
    QCOMPARE(red.topBorderBrush().color(), QColor(Qt::red));
    QCOMPARE(red.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(red.verticalAlignment(), QTextCharFormat::AlignMiddle);
    const QTextTableCellFormat open = table->cellAt(0, 2).format().toTableCellFormat();
    QCOMPARE(open.bottomBorderStyle(), QTextFrameFormat::BorderStyle_None);
    QVERIFY(!open.hasProperty(QTextFormat::TableCellTopBorder));
    // A cell's paragraphs keep their own formats.
    QCOMPARE(cellBlock(table, 1, 1).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(cellBlock(table, 1, 0).blockFormat().alignment(), Qt::AlignLeft);
    // The middle column's text sits lower than the first's: its row is two lines high.
    QVERIFY(rectOf(cellBlock(table, 0, 1)).top() > rectOf(cellBlock(table, 0, 0)).top());
}

void RtfTablesTest::mergedCellsSpanTheirColumnsAndRows()
{
    auto box = openInBox(QStringLiteral("merged-cells.rtf"));
    QTextTable* table = tablesOf(*box->document()).first();
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(table->cellAt(0, 1).column(), 0);
    QCOMPARE(table->cellAt(0, 2).rowSpan(), 2);
    QCOMPARE(table->cellAt(1, 2).row(), 0);
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("Across two columns"));
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("Down two rows"));
    // The cells below the merged one stand at their own columns.
    const qreal textLeft = rectOf(box->document()->firstBlock()).left();
    verifyColumnsAt(table, 1, {2880, 5760}, textLeft);
    QVERIFY(qAbs(rectOf(cellBlock(table, 0, 2)).left() - (textLeft + Twips::toPixelsX(5760 + 108))) <= onePixel);
    QCOMPARE(box->Text(), QStringLiteral("Merged cells\r\nAcross two columns\t\tDown two rows\r\na\tb\t\r\nAfter"));
}

void RtfTablesTest::rowsDefinedOnlyAtTheirEndHaveTheirWidths()
{
    auto box = openInBox(QStringLiteral("definition-at-row-end.rtf"));
    QTextTable* table = tablesOf(*box->document()).first();
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    const qreal textLeft = rectOf(box->document()->firstBlock()).left();
    verifyColumnsAt(table, 0, {1440, 4320}, textLeft);
    verifyColumnsAt(table, 1, {1440, 4320}, textLeft);
}

void RtfTablesTest::rowsOfAnotherCellCountStartATableOfTheirOwn()
{
    auto box = openInBox(QStringLiteral("rows-of-other-widths.rtf"));
    const QList<QTextTable*> tables = tablesOf(*box->document());
    QCOMPARE(tables.size(), 2);
    QCOMPARE(tables[0]->columns(), 2);
    QCOMPARE(tables[1]->columns(), 3);
    QCOMPARE(box->Text(), QStringLiteral("Rows of two widths\r\na\tb\r\nc\td\te\r\nAfter"));
}

void RtfTablesTest::aPictureInACellStaysInItsCell()
{
    // A picture in a row used to make the whole document's rows lines.
    auto box = openInBox(QStringLiteral("picture-in-cell.rtf"));
    const QList<QTextTable*> tables = tablesOf(*box->document());
    QCOMPARE(tables.size(), 1);
    QTextCursor logo = tables.first()->cellAt(0, 0).firstCursorPosition();
    logo.movePosition(QTextCursor::NextCharacter);
    QVERIFY(logo.charFormat().isImageFormat());
    QCOMPARE(logo.charFormat().toImageFormat().width(), 600 / 15.0);
    QCOMPARE(cellText(tables.first(), 0, 1), QStringLiteral("Company"));
    QCOMPARE(box->Text(), QStringLiteral("A logo in a cell\r\n\tCompany\r\nAfter"));
}

void RtfTablesTest::aNestedTableSitsInsideItsOuterCell()
{
    // A table nested in a cell used to be one line of tab-separated cells in it.
    auto box = openInBox(QStringLiteral("nested-table.rtf"));
    const QList<QTextTable*> tables = tablesOf(*box->document());
    QCOMPARE(tables.size(), 1);
    QTextTable* outer = tables.first();
    QCOMPARE(outer->columns(), 2);
    QCOMPARE(outer->childFrames().size(), 1);
    auto* nested = qobject_cast<QTextTable*>(outer->childFrames().first());
    QVERIFY(nested);
    QCOMPARE(outer->cellAt(nested->firstPosition()).column(), 1);
    QCOMPARE(nested->rows(), 2);
    QCOMPARE(nested->columns(), 2);
    QCOMPARE(cellText(nested, 0, 0), QStringLiteral("Kitchen"));
    QCOMPARE(cellText(nested, 1, 1), QStringLiteral("Pantry"));
    // Its columns from the outer cell's text, at its own \cellx, each with its padding.
    const qreal textLeft = rectOf(box->document()->firstBlock()).left();
    const qreal cellText = textLeft + Twips::toPixelsX(2880 + 108);
    QVERIFY(qAbs(rectOf(cellBlock(nested, 0, 0)).left() - (cellText + Twips::toPixelsX(108))) <= onePixel);
    QVERIFY(qAbs(rectOf(cellBlock(nested, 1, 1)).left() - (cellText + Twips::toPixelsX(1440 + 108))) <= onePixel);
    // Its rows read as before: a line of tab-separated cells each, separated by blanks.
    QCOMPARE(box->Text(), QStringLiteral("Rooms\r\nGround floor\tKitchen\tHall Study\tPantry\r\nAfter"));
}

void RtfTablesTest::plainTextIsTheLinesOfTabSeparatedCellsItWas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a Word table, a cell of two paragraphs, empty cells at the end")
        << "word-grid.rtf"
        << "Before the table\r\nName\tQuantity\tPrice with tax\r\nApples\t12\t\r\nAfter the table";
    QTest::newRow("rows defined at their end") << "definition-at-row-end.rtf"
                                               << "Rows defined at their ends\r\none\ttwo\r\nthree\tfour\r\nAfter";
    QTest::newRow("an empty line between two tables") << "empty-line-between-tables.rtf"
                                                      << "a\tb\r\n\r\nc\td\r\nAfter";
}

void RtfTablesTest::plainTextIsTheLinesOfTabSeparatedCellsItWas()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    auto box = openInBox(file);
    QCOMPARE(box->Text(), expected);
}

void RtfTablesTest::anEmptyParagraphBeforeATableKeepsItsLine()
{
    // A table, one empty paragraph and a table: the document needs a paragraph between
    // two tables and reads an empty one there as nothing; the one read keeps its line.
    auto box = openInBox(QStringLiteral("empty-line-between-tables.rtf"));
    const QList<QTextTable*> tables = tablesOf(*box->document());
    QCOMPARE(tables.size(), 2);
    QCOMPARE(box->Text(), QStringLiteral("a\tb\r\n\r\nc\td\r\nAfter"));
    // The same before a table at the very start.
    box->setTextRTF(fixture(QStringLiteral("empty-line-before-first-table.rtf")));
    QCOMPARE(tablesOf(*box->document()).size(), 1);
    QCOMPARE(box->Text(), QStringLiteral("\r\na\tb\r\nAfter"));
}

void RtfTablesTest::aTableThatEndsTheDocumentStaysLines()
{
    // A document keeps a paragraph after its last table, which would add a line to the
    // text saved: the rows stay lines of tab-separated cells.
    auto box = openInBox(QStringLiteral("table-at-the-end.rtf"));
    QVERIFY(tablesOf(*box->document()).isEmpty());
    QCOMPARE(box->Text(), QStringLiteral("Before\r\na\tb\r\nc\td"));
}

// What the layouts draw from: each border's kind (\\brdrdb, \\brdrdot ...) beside Qt's
// nearest style, the row's room between cells (\trspd*) and padding (\trpadd*) in
// twips, a paragraph's box, and the frames of text boxes whose shapes have a line; the
// text boxes' text stays the document's text. All were read as one solid line, or not
// at all.
void RtfTablesTest::borderKindsSpacingAndTextBoxesAreKept()
{
    using richdoc::BorderLine;
    auto box = openInBox(QStringLiteral("border-kinds-spacing-textboxes.rtf"));
    QCOMPARE(box->Text(), QStringLiteral("Lines of every kind, room between cells, and text boxes\r\ndouble\ttable "
                                         "lines\r\nA boxed paragraph\r\nAnchor \r\nFramed text\r\nafter\r\n"
                                         "Unframed text\r\nFramed by default\r\n"));
    QTextTable* table = tablesOf(*box->document()).first();
    QCOMPARE(table->format().stringProperty(richdoc::BorderLinesProperty), QString(QChar(char(BorderLine::Double))));
    QCOMPARE(table->format().borderStyle(), QTextFrameFormat::BorderStyle_Double);
    const QTextTableCellFormat own = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(own.stringProperty(richdoc::BorderLinesProperty),
             QString::fromLatin1(std::array<char, 4>{char(BorderLine::Dotted), char(BorderLine::Double),
                                                     char(BorderLine::Triple), char(BorderLine::ThickThinSmall)}
                                     .data(),
                                 4));
    QCOMPARE(own.leftBorderStyle(), QTextFrameFormat::BorderStyle_Dotted);
    QCOMPARE(own.rightBorderBrush().color(), QColor(Qt::blue));
    QCOMPARE(own.bottomBorder(), 2.0);
    QCOMPARE(own.property(richdoc::CellSpacingProperty).value<QList<qreal>>(), QList<qreal>({2, 2, 2, 2}));
    QCOMPARE(own.leftPadding(), 4.0);
    QCOMPARE(own.topPadding(), 3.0);
    // A cell without lines of its own takes the table's.
    QVERIFY(!table->cellAt(0, 1).format().hasProperty(richdoc::BorderLinesProperty));

    const auto blockWith = [&](const QString& text) {
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == text)
                return b.blockFormat();
        return QTextBlockFormat();
    };
    const QList<qreal> boxed = blockWith(QStringLiteral("A boxed paragraph"))
                                   .property(richdoc::ParagraphBordersProperty)
                                   .value<QList<qreal>>();
    QCOMPARE(boxed.size(), 12);
    for (int side = 0; side < 4; ++side) {
        QCOMPARE(boxed[side * 3], 1.0);
        QCOMPARE(boxed[side * 3 + 1], qreal(char(BorderLine::Dashed)));
        QCOMPARE(QColor::fromRgba(QRgb(boxed[side * 3 + 2])), QColor(Qt::blue));
    }
    const QTextBlockFormat framed = blockWith(QStringLiteral("Framed text"));
    QCOMPARE(framed.intProperty(richdoc::TextBoxProperty), 1);
    const QList<qreal> frame = framed.property(richdoc::ParagraphBordersProperty).value<QList<qreal>>();
    QCOMPARE(frame.size(), 12);
    QCOMPARE(frame[0], 2.0 * 20 / 15); // two points
    QCOMPARE(QColor::fromRgba(QRgb(frame[2])), QColor(Qt::red));
    QCOMPARE(framed.leftMargin(), richdoc::TextBoxPadding + frame[0]);
    QVERIFY(!blockWith(QStringLiteral("Anchor ")).hasProperty(richdoc::TextBoxProperty));
    QVERIFY(!blockWith(QStringLiteral("after")).hasProperty(richdoc::TextBoxProperty));
    QVERIFY(!blockWith(QStringLiteral("Unframed text")).hasProperty(richdoc::ParagraphBordersProperty));
    QCOMPARE(blockWith(QStringLiteral("Framed by default")).intProperty(richdoc::TextBoxProperty), 2);
}

QTEST_MAIN(RtfTablesTest)
#include "tst_rtf_tables.moc"
