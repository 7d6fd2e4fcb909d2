// Tables in the main window's editing area as the user meets them: their plain text
// (Text, SelText, the clipboard) reads as tab-separated rows, typing and deleting stay
// inside a cell, Tab and the arrow keys move between cells (Up and Down to the cell or
// line under the caret), Tab in the last cell adds a row, typing into an empty cell
// takes the cell's format, a selection from a cell out of its table holds the rows from
// there on, and Find selects matches inside cells.
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>
#include <functional>

namespace {

// A table of `rows` by `columns` whose cells hold the given texts, row by row; a text
// with '|' in it becomes paragraphs of the cell.
QTextTable* insertTable(QTextCursor cursor, int rows, int columns, const QStringList& texts)
{
    // Every column is 1800 twips wide, the padding 108 twips, and cells abut.
    QTextTableFormat format;
    format.setCellPadding(Twips::toPixelsX(108));
    format.setCellSpacing(0);
    format.setColumnWidthConstraints(
        QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, Twips::toPixelsX(1800))));
    QTextTable* table = cursor.insertTable(rows, columns, format);
    // Texts fill the cells row by row: with 3 columns, text 4 goes to row 1, column 1. Texts past
    // the last cell are ignored; too few leave the rest empty.
    for (int i = 0; i < texts.size() && i < rows * columns; ++i) {
        QTextCursor cell = table->cellAt(i / columns, i % columns).firstCursorPosition();
        // "one|two||three" gives four paragraphs, the third of them empty.
        const QStringList paragraphs = texts[i].split(u'|');
        for (int p = 0; p < paragraphs.size(); ++p) {
            // The cell already has one paragraph, so only the later ones need a new block.
            if (p > 0)
                cell.insertBlock();
            cell.insertText(paragraphs[p]);
        }
    }
    return table;
}

// Before, a table, after: what most documents with tables look like.
QTextTable* fillWithTable(RichTextBox& box, int rows, int columns, const QStringList& texts)
{
    // setText replaces the whole document, so nothing from before survives.
    box.setText(QStringLiteral("Before the table"));
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    QTextTable* table = insertTable(cursor, rows, columns, texts);
    QTextCursor end(box.document());
    // After insertTable the document's end is the paragraph kept below the table, so the closing
    // text goes there.
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("After the table"));
    // Lets the layout settle before a test places the caret or measures.
    QApplication::processEvents();
    return table;
}

using Build = std::function<void(RichTextBox&)>;

void answerFind(ScriptedModalHost& host, const QString& text)
{
    // Queued on the host and handed the dialog later, after this function has returned, so the
    // text is captured by value. It replaces whatever the search box holds, turns off whole-word
    // and case matching, and presses OK.
    host.dialogActions.push_back([=](QDialog& dialog) {
        auto* txtFind = dialog.findChild<QLineEdit*>(QStringLiteral("txtFind"));
        txtFind->selectAll();
        QTest::keyClicks(txtFind, text);
        dialog.findChild<QCheckBox*>(QStringLiteral("chkWholeWord"))->setChecked(false);
        dialog.findChild<QCheckBox*>(QStringLiteral("chkCaseSensitive"))->setChecked(false);
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
}

void mouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Sent straight to the viewport and handled before this returns. The event's own button is
    // Left for presses and releases and none for moves; `buttons` says which are held, so a
    // release passes NoButton.
    QMouseEvent e(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

// Where the caret stands at `position`, in the viewport.
QPoint caretAt(RichTextBox& box, int position)
{
    // A cursor of its own, so the box's caret and selection stay as they are.
    QTextCursor c(box.document());
    c.setPosition(position);
    return box.cursorRect(c).center();
}

QString cellText(QTextTable* table, int row, int column)
{
    // Between a cell's paragraphs selectedText gives U+2029.
    QTextCursor c = table->cellAt(row, column).firstCursorPosition();
    c.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Opens one of the RTF fixtures with tables in the main window, shown wide enough that
// none of its lines wraps.
RichTextBox& openFixture(FormFixture& f, const QString& name)
{
    QFile file(QStringLiteral(CORVANA_FIXTURES "/rtf/tables/") + name);
    // A missing fixture stops the whole run with qFatal rather than failing one test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    // Sized and shown before the RTF is loaded, so it is laid out at this width.
    f.form->resize(1000, 700);
    f.form->show();
    RichTextBox& box = *f.form->RichTextBox1;
    box.setTextRTF(file.readAll());
    // Focus, so key clicks go to the box.
    box.setFocus();
    QApplication::processEvents();
    return box;
}

// Where `text` begins in the document (exactly that text, case and all); -1 if nowhere.
int positionOf(RichTextBox& box, const QString& text)
{
    // The first occurrence from the document's start, as a substring, so "Below the" finds the
    // start of a longer line.
    const QTextCursor found = box.document()->find(text, 0, QTextDocument::FindCaseSensitively);
    return found.isNull() ? -1 : found.selectionStart();
}

QTextBlock blockOf(RichTextBox& box, const QString& text)
{
    return box.document()->findBlock(positionOf(box, text));
}

int caretX(RichTextBox& box)
{
    return box.cursorRect().center().x();
}

// The key with Shift or not, as QTest sends it.
void press(RichTextBox& box, int key, Qt::KeyboardModifiers modifiers = {})
{
    // Keys come from the data tables as int and are cast back to Qt::Key.
    QTest::keyClick(&box, Qt::Key(key), modifiers);
}

} // namespace

// Lets a std::function builder be a QTest data column.
Q_DECLARE_METATYPE(Build)

class TablesTest : public QObject {
    Q_OBJECT

private slots:
    void textGivesEachRowAsALineOfTabSeparatedCells_data();
    void textGivesEachRowAsALineOfTabSeparatedCells();
    void selTextAndTheClipboardGiveTheSelectedCellsTheSameWay();
    void typingInACellChangesThatCellAlone();
    void tabMovesToTheNextCellAndFromTheLastOneAddsARow();
    void tabInTheLastCellAddsARowShapedAsTheLastOne_data();
    void tabInTheLastCellAddsARowShapedAsTheLastOne();
    void backspaceAndDeleteAtACellsEdgeLeaveTheCellsApart();
    void arrowKeysMoveBetweenCells();
    void upAndDownGoToTheCellOrLineUnderTheCaret_data();
    void upAndDownGoToTheCellOrLineUnderTheCaret();
    void repeatedUpAndDownKeepTheCaretsX();
    void typingIntoAnEmptyCellTakesTheCellsFormat_data();
    void typingIntoAnEmptyCellTakesTheCellsFormat();
    void aSelectionOutOfATableHoldsTheRowsFromItsStart_data();
    void aSelectionOutOfATableHoldsTheRowsFromItsStart();
    void findSelectsAMatchInsideACell();
    void aDragSelectsWithinACellAndAcrossCells();
    void cutAndPasteInsideACell();
};

void TablesTest::textGivesEachRowAsALineOfTabSeparatedCells_data()
{
    // Each row builds a document and gives the Text() expected of it: rows as lines ending in
    // \r\n, cells separated by tabs.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two rows of two cells") << Build([](RichTextBox& box) {
        fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    }) << "Before the table\r\na\tb\r\nc\td\r\nAfter the table";
    QTest::newRow("empty cells keep their tabs") << Build([](RichTextBox& box) {
        fillWithTable(box, 2, 3, {"", "b", "", "d", "", ""});
    }) << "Before the table\r\n\tb\t\r\nd\t\t\r\nAfter the table";
    // The cell's paragraphs join with one blank each and the empty one adds none: "one two three".
    QTest::newRow("a cell's paragraphs are separated by blanks, its empty ones left out")
        << Build([](RichTextBox& box) {
               fillWithTable(box, 1, 2, {"one|two||three", "x"});
           })
        << "Before the table\r\none two three\tx\r\nAfter the table";
    // "wide" covers two columns, so its row still has a tab for each: wide, tab, tab, c.
    QTest::newRow("a merged cell gives a tab for every column it covers") << Build([](RichTextBox& box) {
        QTextTable* t = fillWithTable(box, 2, 3, {"wide", "", "c", "d", "e", "f"});
        t->mergeCells(0, 0, 1, 2);
    }) << "Before the table\r\nwide\t\tc\r\nd\te\tf\r\nAfter the table";
    // The nested rows follow the cell's own text, a blank where each nested row ends and tabs
    // between its cells: "above x\ty z\tw".
    QTest::newRow("a nested table is flattened into its cell") << Build([](RichTextBox& box) {
        QTextTable* t = fillWithTable(box, 1, 2, {"outer", "above"});
        QTextCursor c = t->cellAt(0, 1).lastCursorPosition();
        c.insertBlock();
        insertTable(c, 2, 2, {"x", "y", "z", "w"});
    }) << "Before the table\r\nouter\tabove x\ty z\tw\r\nAfter the table";
    // With no text before it the row is the first line, and the paragraph kept after the table
    // adds the trailing \r\n.
    QTest::newRow("a table at the very start") << Build([](RichTextBox& box) {
        box.setText(QString());
        insertTable(QTextCursor(box.document()), 1, 2, {"first", "second"});
    }) << "first\tsecond\r\n";
    QTest::newRow("tables one after the other") << Build([](RichTextBox& box) {
        QTextTable* t = fillWithTable(box, 1, 2, {"a", "b"});
        QTextCursor c(box.document());
        // One past the first table's last position is the start of the paragraph below it; the
        // second table goes there, leaving no empty line between the two.
        c.setPosition(t->lastPosition() + 1);
        insertTable(c, 1, 3, {"c", "d", "e"});
    }) << "Before the table\r\na\tb\r\nc\td\te\r\nAfter the table";
    // "Text\r\n" gives a text paragraph and an empty one; the table goes after the empty one,
    // which stays as a line of its own.
    QTest::newRow("an empty paragraph between text and a table stays") << Build([](RichTextBox& box) {
        box.setText(QStringLiteral("Text\r\n"));
        QTextCursor c(box.document());
        c.movePosition(QTextCursor::End);
        insertTable(c, 1, 2, {"a", "b"});
    }) << "Text\r\n\r\na\tb\r\n";
    QTest::newRow("text without tables is as it always was")
        << Build([](RichTextBox& box) { box.setText(QStringLiteral("one\r\ntwo\tcells\r\n")); })
        << "one\r\ntwo\tcells\r\n";
}

void TablesTest::textGivesEachRowAsALineOfTabSeparatedCells()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    // The row's builder fills the box with its document.
    build(box);
    QCOMPARE(box.Text(), expected);
    // Select All and Copy give the same text to other programs, with their line ends.
    box.setFocus();
    // Ctrl+A selects everything before the form's copy command.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    f.form->EditCopy();
    // The clipboard gets the same text with \n line ends.
    QString lf = expected;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(QGuiApplication::clipboard()->text(), lf);
}

void TablesTest::selTextAndTheClipboardGiveTheSelectedCellsTheSameWay()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 3, 3, {"a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"});
    // Inside one cell: the characters themselves.
    QTextCursor inCell = table->cellAt(1, 1).firstCursorPosition();
    // One character at the start of cell (1,1): a selection inside a cell gives just its
    // characters.
    inCell.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    box.setTextCursor(inCell);
    QCOMPARE(box.SelText(), QStringLiteral("b"));
    // From the second cell of the first row to the last cell of the second: the cells
    // of those rows and columns.
    QTextCursor cells = table->cellAt(0, 1).firstCursorPosition();
    // From (0,1) to the end of (1,2): a cell selection of rows 0 and 1, columns 1 and 2, with no
    // line end after its last row.
    cells.setPosition(table->cellAt(1, 2).lastPosition(), QTextCursor::KeepAnchor);
    box.setTextCursor(cells);
    QCOMPARE(box.SelText(), QStringLiteral("b1\tc1\r\nb2\tc2"));
    f.form->EditCopy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b1\tc1\nb2\tc2"));
}

void TablesTest::typingInACellChangesThatCellAlone()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    box.setFocus();
    // The caret at the end of the "c" in cell (1,0).
    QTextCursor at = table->cellAt(1, 0).lastCursorPosition();
    box.setTextCursor(at);
    QTest::keyClicks(&box, QStringLiteral(" and more"));
    // Return adds a paragraph inside the cell, not a row.
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("next line"));
    // cellText shows the cell's two paragraphs joined by U+2029; Text() joins them with a blank.
    QCOMPARE(cellText(table, 1, 0), QString(QStringLiteral("c and more") + QChar::ParagraphSeparator + "next line"));
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc and more next line\td\r\nAfter the table"));
    // The typing is reported through App.TextChanged.
    QVERIFY(App.TextChanged);
}

void TablesTest::tabMovesToTheNextCellAndFromTheLastOneAddsARow()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    box.setFocus();
    box.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QTest::keyClick(&box, Qt::Key_Tab);
    // Tab goes to the start of the next cell, on into the next row after a row's last cell;
    // Shift+Tab goes back one.
    QCOMPARE(box.textCursor().position(), table->cellAt(0, 1).firstPosition());
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.textCursor().position(), table->cellAt(1, 0).firstPosition());
    QTest::keyClick(&box, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(box.textCursor().position(), table->cellAt(0, 1).firstPosition());
    box.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    // Tab in the table's last cell adds a third row and puts the caret in its first cell.
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(box.textCursor().position(), table->cellAt(2, 0).firstPosition());
    // No tab went into any cell; the new row is a line of empty cells.
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc\td\r\n\t\r\nAfter the table"));
    QVERIFY(App.TextChanged);
}

void TablesTest::tabInTheLastCellAddsARowShapedAsTheLastOne_data()
{
    // Each row names an RTF fixture, the text of its table's last cell, and the Text() expected
    // once "new" is typed in the new row.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("last");     // the text of the table's last cell
    QTest::addColumn<QString>("expected"); // Text() once "new" is typed into the new row
    QTest::newRow("shaded, aligned, in Times") << "last-row.rtf"
                                               << "d" << QStringLiteral("Above\r\na\tb\r\nc\td\r\nnew\t\r\nAfter");
    QTest::newRow("last row with merged cells")
        << "merged-last-row.rtf"
        << "z" << QStringLiteral("Above\r\na\tb\tc\r\nwide\t\tz\r\nnew\t\t\r\nAfter");
    // The last cell belongs to a table nested in an outer row, so the new row is the nested
    // table's and its text follows "Pantry" in the outer cell.
    QTest::newRow("a table nested in a cell")
        << "nested-table.rtf"
        << "Pantry" << QStringLiteral("Rooms\r\nGround floor\tKitchen\tHall Study\tPantry new\t\r\nAfter");
}

void TablesTest::tabInTheLastCellAddsARowShapedAsTheLastOne()
{
    QFETCH(QString, fixture);
    QFETCH(QString, last);
    QFETCH(QString, expected);
    FormFixture f;
    RichTextBox& box = openFixture(f, fixture);
    const int at = positionOf(box, last);
    QVERIFY(at >= 0);
    QTextCursor caret(box.document());
    // The caret just after the last cell's text.
    caret.setPosition(at + int(last.size()));
    box.setTextCursor(caret);
    // currentTable gives the innermost table around the caret: the nested one in the nested case.
    QTextTable* table = caret.currentTable();
    QVERIFY(table);
    // The root's first child frame is taken as the outer table; without nesting it is the same
    // table.
    QTextTable* outer = qobject_cast<QTextTable*>(box.document()->rootFrame()->childFrames().value(0));
    const int outerRows = outer ? outer->rows() : 0;
    const int rows = table->rows();

    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(table->rows(), rows + 1);
    // In the nested case only the nested table grows.
    if (outer != table)
        QCOMPARE(outer->rows(), outerRows); // only the table the caret is in grows
    QCOMPARE(box.textCursor().currentTable(), table);
    QCOMPARE(table->cellAt(box.textCursor()).row(), rows);
    QCOMPARE(table->cellAt(box.textCursor()).column(), 0);
    // For a merged cell, cellAt on each covered column gives the same merged cell, so its span and
    // starting column are compared along with background, left padding and alignment.
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell above = table->cellAt(rows - 1, c);
        const QTextTableCell cell = table->cellAt(rows, c);
        QCOMPARE(cell.columnSpan(), above.columnSpan());
        QCOMPARE(cell.column(), above.column());
        QCOMPARE(cell.format().background(), above.format().background());
        QCOMPARE(cell.format().doubleProperty(QTextFormat::TableCellLeftPadding),
                 above.format().doubleProperty(QTextFormat::TableCellLeftPadding));
        QCOMPARE(cell.firstCursorPosition().blockFormat().alignment(),
                 above.firstCursorPosition().blockFormat().alignment());
    }
    // One step to undo, the caret back where it was.
    box.undo();
    QCOMPARE(table->rows(), rows);
    QCOMPARE(box.textCursor().position(), caret.position());
    box.redo();
    QCOMPARE(table->rows(), rows + 1);

    box.setTextCursor(table->cellAt(rows, 0).firstCursorPosition());
    QTest::keyClicks(&box, QStringLiteral("new"));
    QCOMPARE(box.Text(), expected);
    // Typed in the format of the text above it (not of the cell's end mark, where the
    // file gives that another).
    QTextCursor typed(table->cellAt(rows, 0).firstCursorPosition());
    // charFormat gives the format of the character before the cursor, so one step in reads the
    // first typed character.
    typed.movePosition(QTextCursor::NextCharacter);
    QTextCursor aboveText(table->cellAt(rows - 1, 0).firstCursorPosition());
    // The same for the first character of the cell above.
    aboveText.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(typed.charFormat().fontFamilies(), aboveText.charFormat().fontFamilies());
    QCOMPARE(typed.charFormat().fontPointSize(), aboveText.charFormat().fontPointSize());
}

void TablesTest::backspaceAndDeleteAtACellsEdgeLeaveTheCellsApart()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    box.setFocus();
    box.setTextCursor(table->cellAt(0, 1).firstCursorPosition());
    // Backspace twice at a cell's start: neither joins it to the cell before.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    box.setTextCursor(table->cellAt(1, 0).lastCursorPosition());
    // Delete at a cell's end does not pull in the next cell.
    QTest::keyClick(&box, Qt::Key_Delete);
    box.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    // Backspace in the table's first cell does not join it to the paragraph above.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    // Nothing changed: text and shape are as built.
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc\td\r\nAfter the table"));
    // Within the cell they delete as anywhere else.
    box.setTextCursor(table->cellAt(1, 1).lastCursorPosition());
    QTest::keyClick(&box, Qt::Key_Backspace);
    // Backspace after "d" empties the cell, which keeps its tab in Text().
    QCOMPARE(cellText(table, 1, 1), QString());
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc\t\r\nAfter the table"));
}

void TablesTest::arrowKeysMoveBetweenCells()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 3, {"a", "b", "c", "d", "e", "f"});
    box.setFocus();
    box.setTextCursor(table->cellAt(0, 0).lastCursorPosition());
    // Right at a cell's end goes to the next cell's start; Down and Up keep the column; Left at a
    // cell's start goes back to the previous cell's end.
    QTest::keyClick(&box, Qt::Key_Right);
    QCOMPARE(box.textCursor().position(), table->cellAt(0, 1).firstPosition());
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(table->cellAt(box.textCursor()).row(), 1);
    QCOMPARE(table->cellAt(box.textCursor()).column(), 1);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(table->cellAt(box.textCursor()).row(), 0);
    QCOMPARE(table->cellAt(box.textCursor()).column(), 1);
    QTest::keyClick(&box, Qt::Key_Left);
    QCOMPARE(box.textCursor().position(), table->cellAt(0, 0).lastPosition());
}

void TablesTest::upAndDownGoToTheCellOrLineUnderTheCaret_data()
{
    // Each row starts the caret on the line holding `from`, under `xOf`, presses `key`, and names
    // a text on the line it must reach.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("from"); // text on the line the caret starts on
    QTest::addColumn<QString>("xOf");  // the caret starts on that line under this text's second character
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to"); // text on the line the caret is to reach

    // Two fixtures: a grid with merged cells, and one with a table nested in a cell.
    const QString grid = QStringLiteral("up-and-down.rtf"), nested = QStringLiteral("nested-up-and-down.rtf");
    const int up = Qt::Key_Up, down = Qt::Key_Down;
    QTest::newRow("up from below the table, middle column") << grid << "Below the"
                                                            << "r3c2" << up << "r3c2";
    QTest::newRow("up from below the table, first column") << grid << "Below the"
                                                           << "r3c1" << up << "r3c1";
    QTest::newRow("up from below into a cell merged down") << grid << "Below the"
                                                           << "down two" << up << "down two";
    QTest::newRow("down from above the table") << grid << "Above the"
                                               << "r1c3" << down << "r1c3";
    QTest::newRow("down from above into a merged cell") << grid << "Above the"
                                                        << "across" << down << "across";
    QTest::newRow("down out of a merged cell") << grid << "merged across"
                                               << "r2c2" << down << "r2c2";
    // Up from r2c2 lands in the merged cell above, whose text is "merged across".
    QTest::newRow("up into a merged cell") << grid << "r2c2"
                                           << "r2c2" << up << "merged across";
    QTest::newRow("down between rows") << grid << "r2c3"
                                       << "r2c3" << down << "r3c3";
    QTest::newRow("up between rows") << grid << "r3c2"
                                     << "r3c2" << up << "r2c2";
    QTest::newRow("down into a cell merged down") << grid << "r1c4"
                                                  << "r1c4" << down << "down two";
    QTest::newRow("down out of a cell merged down") << grid << "down two"
                                                    << "down two" << down << "Below the";
    QTest::newRow("down out of the table") << grid << "r3c2"
                                           << "r3c2" << down << "Below the";
    QTest::newRow("up out of the table") << grid << "r1c3"
                                         << "r1c3" << up << "Above the";
    QTest::newRow("down into a nested table") << nested << "above the nested"
                                              << "n1c2" << down << "n1c2";
    QTest::newRow("up into a nested table") << nested << "below the nested"
                                            << "n2c2" << up << "n2c2";
    QTest::newRow("down between nested rows") << nested << "n1c2"
                                              << "n1c2" << down << "n2c2";
    QTest::newRow("up out of a nested table") << nested << "n1c2"
                                              << "n1c2" << up << "above the nested";
    QTest::newRow("up from below into the cell around a nested table")
        << nested << "Below the"
        << "below the nested" << up << "below the nested";
    QTest::newRow("up out of the outer table") << nested << "outer one"
                                               << "outer one" << up << "Above the";
}

void TablesTest::upAndDownGoToTheCellOrLineUnderTheCaret()
{
    QFETCH(QString, fixture);
    QFETCH(QString, from);
    QFETCH(QString, xOf);
    QFETCH(int, key);
    QFETCH(QString, to);
    FormFixture f;
    RichTextBox& box = openFixture(f, fixture);
    // All three texts must be in the fixture, or the positions below would be -1.
    QVERIFY(positionOf(box, from) >= 0 && positionOf(box, xOf) >= 0 && positionOf(box, to) >= 0);

    // The caret as a click there puts it: on the line of `from`, under `xOf`.
    QTextCursor under(box.document());
    // One character into xOf: its cursor rect's left edge is the x between its first and second
    // characters.
    under.setPosition(positionOf(box, xOf) + 1);
    QTextCursor line(box.document());
    line.setPosition(positionOf(box, from));
    const int x = box.cursorRect(under).left();
    // A real click at that x on the line of `from`, so the caret's remembered x is the one a
    // user's click sets.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(x, box.cursorRect(line).center().y()));
    QCOMPARE(box.textCursor().block(), blockOf(box, from));
    // Six pixels of slack for where a click lands between characters.
    QVERIFY2(std::abs(caretX(box) - x) <= 6, "the fixture's lines are laid out otherwise than it assumes");

    press(box, key);
    // The text first, for a readable failure; then the block itself, since two blocks may hold the
    // same text.
    QCOMPARE(box.textCursor().block().text(), blockOf(box, to).text());
    QCOMPARE(box.textCursor().block(), blockOf(box, to));
    // The caret keeps its x across the move, within the same six pixels.
    QVERIFY2(std::abs(caretX(box) - x) <= 6,
             qPrintable(QStringLiteral("the caret went to x %1, not %2").arg(caretX(box)).arg(x)));
    // A plain arrow moves without selecting.
    QVERIFY(!box.textCursor().hasSelection());
}

void TablesTest::repeatedUpAndDownKeepTheCaretsX()
{
    FormFixture f;
    RichTextBox& box = openFixture(f, QStringLiteral("up-and-down.rtf"));
    QTextCursor under(box.document());
    under.setPosition(positionOf(box, QStringLiteral("r1c4")) + 1);
    // The x lies under r1c4's second character, and the caret starts on "The last line".
    const int x = box.cursorRect(under).left();
    QTextCursor last(box.document());
    last.setPosition(positionOf(box, QStringLiteral("The last line")));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(x, box.cursorRect(last).center().y()));
    QVERIFY(std::abs(caretX(box) - x) <= 6);

    // Up through a short line, the line under the table, the cell merged down over the
    // last two rows, the first row and out; then all the way back.
    const QStringList lines{"short", "Below the", "down two", "r1c4", "Above the"};
    for (const QString& text : lines) {
        press(box, Qt::Key_Up);
        QCOMPARE(box.textCursor().block(), blockOf(box, text));
        // The short line may end left of x, so there the caret cannot reach it; every line after
        // must come back to x, so the wanted x outlives the short line.
        if (text != QLatin1String("short"))
            QVERIFY2(std::abs(caretX(box) - x) <= 6, qPrintable(text));
    }
    // Down again: the same lines reversed, without "Above the" where the caret already is, and
    // ending on "The last line".
    QStringList back = lines;
    std::reverse(back.begin(), back.end());
    back.removeFirst();
    back.append(QStringLiteral("The last line"));
    for (const QString& text : back) {
        press(box, Qt::Key_Down);
        QCOMPARE(box.textCursor().block(), blockOf(box, text));
        if (text != QLatin1String("short"))
            QVERIFY2(std::abs(caretX(box) - x) <= 6, qPrintable(text));
    }
}

void TablesTest::typingIntoAnEmptyCellTakesTheCellsFormat_data()
{
    // Each row is a cell of empty-cells.rtf with the size, weight, slant and alignment typed text
    // must take there.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("alignment"); // left 0, or Qt::AlignHCenter, Qt::AlignRight
    QTest::newRow("centred, between two cells") << 0 << 1 << 14.0 << false << false << int(Qt::AlignHCenter);
    QTest::newRow("italic, right, the row's last") << 0 << 2 << 16.0 << false << true << int(Qt::AlignRight);
    QTest::newRow("bold, a row's first") << 1 << 0 << 12.0 << true << false << 0;
    QTest::newRow("small, the table's last") << 1 << 2 << 10.0 << false << false << int(Qt::AlignHCenter);
}

void TablesTest::typingIntoAnEmptyCellTakesTheCellsFormat()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(int, alignment);
    FormFixture f;
    RichTextBox& box = openFixture(f, QStringLiteral("empty-cells.rtf"));
    auto* table = qobject_cast<QTextTable*>(box.document()->rootFrame()->childFrames().value(0));
    QVERIFY(table);
    const QTextTableCell cell = table->cellAt(row, column);
    // The cell must be empty: its first and last positions coincide.
    QCOMPARE(cell.firstPosition(), cell.lastPosition());
    // The caret is placed by a click on the cell's caret, as a user would place it.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.cursorRect(cell.firstCursorPosition()).center());
    QCOMPARE(box.textCursor().position(), cell.firstPosition());
    QTest::keyClicks(&box, QStringLiteral("typed"));
    QCOMPARE(cellText(table, row, column), QStringLiteral("typed"));

    QTextCursor typed = cell.firstCursorPosition();
    typed.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat format = typed.charFormat();
    // Only the format's first font family is compared.
    QCOMPARE(format.fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
    QCOMPARE(format.fontPointSize(), points);
    // Bold means a weight of QFont::Bold or more.
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    // Only the centre and right bits are compared; 0 means left.
    QCOMPARE(int(typed.blockFormat().alignment() & (Qt::AlignHCenter | Qt::AlignRight)), alignment);
}

void TablesTest::aSelectionOutOfATableHoldsTheRowsFromItsStart_data()
{
    // The caret starts at the end of "a2" in three-rows.rtf and the selection runs out of the
    // table: down to "Be" of "Below two", or up to just after "Ab" of "Above".
    QTest::addColumn<QString>("start");  // the cell's text, the caret at its end
    QTest::addColumn<bool>("drag");      // a drag rather than Shift with the arrows
    QTest::addColumn<int>("key");        // the arrow
    QTest::addColumn<QString>("remove"); // "delete", "backspace", "cut" or text typed over it
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("after"); // Text() once it is removed

    // Going down, the selection holds a2's whole row though it began at a2's end: every row from
    // the start row on, then the text below.
    const QString down = QStringLiteral("a2\tb2\r\na3\tb3\r\nBelow one\r\nBe");
    // Removing it empties those cells but keeps both rows as lines of a tab, and leaves "low two"
    // of the last line.
    const QString downLeft = QStringLiteral("Above\r\na1\tb1\r\n\t\r\n\t\r\nlow two\r\nEnd");
    QTest::newRow("Shift+Down, Delete") << "a2" << false << int(Qt::Key_Down) << "delete" << down << downLeft;
    QTest::newRow("Shift+Down, Backspace") << "a2" << false << int(Qt::Key_Down) << "backspace" << down << downLeft;
    QTest::newRow("Shift+Down, Cut") << "a2" << false << int(Qt::Key_Down) << "cut" << down << downLeft;
    QTest::newRow("Shift+Down, Shift+Delete")
        << "a2" << false << int(Qt::Key_Down) << "shift+delete" << down << downLeft;
    // The typed text goes into the first emptied cell, a2's.
    QTest::newRow("Shift+Down, typing over it") << "a2" << false << int(Qt::Key_Down) << "x" << down
                                                << QStringLiteral("Above\r\na1\tb1\r\nx\t\r\n\t\r\nlow two\r\nEnd");
    QTest::newRow("a drag down, Delete") << "a2" << true << int(Qt::Key_Down) << "delete" << down << downLeft;
    // Going up, the selection holds "ove", row 1 and the start row; removing it keeps "Ab" and two
    // empty rows, and the a3 row stays whole.
    QTest::newRow("Shift+Up, Delete") << "a2" << false << int(Qt::Key_Up) << "delete"
                                      << QStringLiteral("ove\r\na1\tb1\r\na2\tb2")
                                      << QStringLiteral("Ab\r\n\t\r\n\t\r\na3\tb3\r\nBelow one\r\nBelow two\r\nEnd");
}

void TablesTest::aSelectionOutOfATableHoldsTheRowsFromItsStart()
{
    QFETCH(QString, start);
    QFETCH(bool, drag);
    QFETCH(int, key);
    QFETCH(QString, remove);
    QFETCH(QString, selected);
    QFETCH(QString, after);
    FormFixture f;
    RichTextBox& box = openFixture(f, QStringLiteral("three-rows.rtf"));
    auto* table = qobject_cast<QTextTable*>(box.document()->rootFrame()->childFrames().value(0));
    QVERIFY(table);
    QTextCursor caret(box.document());
    // The caret at the end of the start cell's text.
    caret.setPosition(positionOf(box, start) + int(start.size()));
    box.setTextCursor(caret);
    // Either a drag or Shift with the arrow; the drag ends where three Shift+Down presses would.
    if (drag) {
        // Pressed where the caret stands, let go where three presses of the key take it.
        QTextCursor end(box.document());
        // Two characters into "Below two", where three Shift+Down presses end.
        end.setPosition(positionOf(box, QStringLiteral("Below two")) + 2);
        QWidget* viewport = box.viewport();
        const QPoint from = box.cursorRect(caret).center(), to = box.cursorRect(end).center();
        mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // A move to the midpoint first, so the drag passes between its start and end.
        mouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
    } else {
        // Down to the second line under the table, or up to the line above it.
        for (int i = 0; i < (key == Qt::Key_Down ? 3 : 2); ++i)
            press(box, key, Qt::ShiftModifier);
    }
    QCOMPARE(box.SelText(), selected);
    // The selection's ends before removal, to check where undo puts the caret.
    const int anchor = box.textCursor().anchor(), caretBefore = box.textCursor().position();

    if (remove == QLatin1String("delete"))
        press(box, Qt::Key_Delete);
    else if (remove == QLatin1String("backspace"))
        press(box, Qt::Key_Backspace);
    else if (remove == QLatin1String("cut"))
        f.form->EditCut();
    else if (remove == QLatin1String("shift+delete"))
        press(box, Qt::Key_Delete, Qt::ShiftModifier);
    else
        QTest::keyClicks(&box, remove);
    // Cut and Shift+Delete put the selection on the clipboard with \n line ends.
    if (remove == QLatin1String("cut") || remove == QLatin1String("shift+delete"))
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString(selected).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Rows are emptied, never removed.
    QCOMPARE(table->rows(), 3);
    QCOMPARE(box.Text(), after);
    // The paragraph that took the rest of the text below shows it, laid out anew: a
    // click past its end puts the caret at its end.
    if (key == Qt::Key_Down) {
        QApplication::processEvents();
        // One past the table's end is the paragraph below it, which now holds the rest of the
        // text.
        const QTextBlock rest = box.document()->findBlock(table->lastPosition() + 1);
        QTextCursor restEnd(rest);
        restEnd.movePosition(QTextCursor::EndOfBlock);
        // A click near the viewport's right edge on that paragraph's last line must put the caret
        // at its end.
        const QPoint beyond(box.viewport()->width() - 8, box.cursorRect(restEnd).center().y());
        QCOMPARE(box.cursorForPosition(beyond).position(), restEnd.position());
        // The last line ends just before the block's closing separator, so the block's lines cover
        // all its text.
        QCOMPARE(rest.layout()->lineAt(rest.layout()->lineCount() - 1).textStart() +
                     rest.layout()->lineAt(rest.layout()->lineCount() - 1).textLength(),
                 rest.length() - 1);
    }
    QVERIFY(App.TextChanged);
    // One step to undo, the caret back in what it restores.
    if (remove == QLatin1String("delete") || remove == QLatin1String("backspace")) {
        box.undo();
        // Undo brings back the whole original text, the emptied cells and lines below included.
        QCOMPARE(box.Text(), QStringLiteral("Above\r\na1\tb1\r\na2\tb2\r\na3\tb3\r\nBelow one\r\nBelow two\r\nEnd"));
        const int caret = box.textCursor().position();
        // After undo the caret lies within the range that was selected.
        QVERIFY2(caret >= std::min(anchor, caretBefore) && caret <= std::max(anchor, caretBefore),
                 qPrintable(QString::number(caret)));
    }
}

void TablesTest::findSelectsAMatchInsideACell()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"apples", "pears and plums", "figs", "more plums"});
    box.setSelStart(0);
    answerFind(f.host, QStringLiteral("plums"));
    f.form->SearchFind();
    // "pears and " is 10 characters, so the first match starts 10 past cell (0,1)'s start.
    QCOMPARE(box.SelStart(), table->cellAt(0, 1).firstPosition() + 10);
    QCOMPARE(box.SelText(), QStringLiteral("plums"));
    f.form->SearchAgain();
    // Find Again goes on to the next match, 5 past the start of "more plums".
    QCOMPARE(box.SelStart(), table->cellAt(1, 1).firstPosition() + 5);
    QCOMPARE(box.SelText(), QStringLiteral("plums"));
    QCOMPARE(table->cellAt(box.textCursor()).row(), 1);
}

void TablesTest::aDragSelectsWithinACellAndAcrossCells()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    // Shown, so the mouse events reach a visible viewport.
    f.form->show();
    QTextTable* table = fillWithTable(box, 2, 2, {"alpha beta", "gamma", "delta", "epsilon zeta"});
    QWidget* viewport = box.viewport();
    const int start = table->cellAt(0, 0).firstPosition();
    // Pressed at the first cell's start and let go five characters on: "alpha".
    mouse(viewport, QEvent::MouseButtonPress, caretAt(box, start), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, caretAt(box, start + 5), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, caretAt(box, start + 5), Qt::NoButton);
    QCOMPARE(box.SelStart(), start);
    QCOMPARE(box.SelText(), QStringLiteral("alpha"));

    // On into the next row's second cell: the cells between are selected whole.
    mouse(viewport, QEvent::MouseButtonPress, caretAt(box, start + 6), Qt::LeftButton);
    // Pressed inside "beta" and let go in the last cell: a drag across cells takes each cell of
    // the spanned rows and columns whole, so "alpha" is selected too.
    mouse(viewport, QEvent::MouseMove, caretAt(box, table->cellAt(1, 1).firstPosition() + 3), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, caretAt(box, table->cellAt(1, 1).firstPosition() + 3), Qt::NoButton);
    QCOMPARE(box.SelText(), QStringLiteral("alpha beta\tgamma\r\ndelta\tepsilon zeta"));
}

void TablesTest::cutAndPasteInsideACell()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 1, 2, {"cut this", "here: "});
    QTextCursor word = table->cellAt(0, 0).firstCursorPosition();
    // EndOfWord from the cell's start selects "cut".
    word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    box.setTextCursor(word);
    // Leaves " this" in the first cell.
    f.form->EditCut();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cut"));
    box.setTextCursor(table->cellAt(0, 1).lastCursorPosition());
    // Pasted at the end of "here: ".
    f.form->EditPaste();
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\n this\there: cut\r\nAfter the table"));
    // Text with line breaks pasted into a cell stays in that cell.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    // Pasted where the first paste left the caret, after "cut": the line break becomes a paragraph
    // in the same cell, so Text() joins it with a blank and the table keeps two columns.
    f.form->EditPaste();
    QCOMPARE(table->columns(), 2);
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\n this\there: cutone two\r\nAfter the table"));
}

QTEST_MAIN(TablesTest)
#include "tst_tables.moc"
