// Tables in the main window's editing area as the user meets them: their plain text
// (Text, SelText, the clipboard) reads as tab-separated rows, typing and deleting stay
// inside a cell, Tab and the arrow keys move between cells, and Find selects matches
// inside cells.
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <functional>

namespace {

// A table of `rows` by `columns` whose cells hold the given texts, row by row; a text
// with '|' in it becomes paragraphs of the cell.
QTextTable* insertTable(QTextCursor cursor, int rows, int columns, const QStringList& texts)
{
    QTextTableFormat format;
    format.setCellPadding(Twips::toPixelsX(108));
    format.setCellSpacing(0);
    format.setColumnWidthConstraints(
        QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, Twips::toPixelsX(1800))));
    QTextTable* table = cursor.insertTable(rows, columns, format);
    for (int i = 0; i < texts.size() && i < rows * columns; ++i) {
        QTextCursor cell = table->cellAt(i / columns, i % columns).firstCursorPosition();
        const QStringList paragraphs = texts[i].split(u'|');
        for (int p = 0; p < paragraphs.size(); ++p) {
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
    box.setText(QStringLiteral("Before the table"));
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    QTextTable* table = insertTable(cursor, rows, columns, texts);
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("After the table"));
    QApplication::processEvents();
    return table;
}

using Build = std::function<void(RichTextBox&)>;

void answerFind(ScriptedModalHost& host, const QString& text)
{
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
    QMouseEvent e(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

// Where the caret stands at `position`, in the viewport.
QPoint caretAt(RichTextBox& box, int position)
{
    QTextCursor c(box.document());
    c.setPosition(position);
    return box.cursorRect(c).center();
}

QString cellText(QTextTable* table, int row, int column)
{
    QTextCursor c = table->cellAt(row, column).firstCursorPosition();
    c.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

} // namespace

Q_DECLARE_METATYPE(Build)

class TablesTest : public QObject {
    Q_OBJECT

private slots:
    void textGivesEachRowAsALineOfTabSeparatedCells_data();
    void textGivesEachRowAsALineOfTabSeparatedCells();
    void selTextAndTheClipboardGiveTheSelectedCellsTheSameWay();
    void typingInACellChangesThatCellAlone();
    void tabMovesToTheNextCellAndFromTheLastOneOutOfTheTable();
    void backspaceAndDeleteAtACellsEdgeLeaveTheCellsApart();
    void arrowKeysMoveBetweenCells();
    void findSelectsAMatchInsideACell();
    void aDragSelectsWithinACellAndAcrossCells();
    void cutAndPasteInsideACell();
};

void TablesTest::textGivesEachRowAsALineOfTabSeparatedCells_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two rows of two cells") << Build([](RichTextBox& box) {
        fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    }) << "Before the table\r\na\tb\r\nc\td\r\nAfter the table";
    QTest::newRow("empty cells keep their tabs") << Build([](RichTextBox& box) {
        fillWithTable(box, 2, 3, {"", "b", "", "d", "", ""});
    }) << "Before the table\r\n\tb\t\r\nd\t\t\r\nAfter the table";
    QTest::newRow("a cell's paragraphs are separated by blanks, its empty ones left out")
        << Build([](RichTextBox& box) {
               fillWithTable(box, 1, 2, {"one|two||three", "x"});
           })
        << "Before the table\r\none two three\tx\r\nAfter the table";
    QTest::newRow("a merged cell gives a tab for every column it covers") << Build([](RichTextBox& box) {
        QTextTable* t = fillWithTable(box, 2, 3, {"wide", "", "c", "d", "e", "f"});
        t->mergeCells(0, 0, 1, 2);
    }) << "Before the table\r\nwide\t\tc\r\nd\te\tf\r\nAfter the table";
    QTest::newRow("a nested table is flattened into its cell") << Build([](RichTextBox& box) {
        QTextTable* t = fillWithTable(box, 1, 2, {"outer", "above"});
        QTextCursor c = t->cellAt(0, 1).lastCursorPosition();
        c.insertBlock();
        insertTable(c, 2, 2, {"x", "y", "z", "w"});
    }) << "Before the table\r\nouter\tabove x\ty z\tw\r\nAfter the table";
    QTest::newRow("a table at the very start") << Build([](RichTextBox& box) {
        box.setText(QString());
        insertTable(QTextCursor(box.document()), 1, 2, {"first", "second"});
    }) << "first\tsecond\r\n";
    QTest::newRow("tables one after the other") << Build([](RichTextBox& box) {
        QTextTable* t = fillWithTable(box, 1, 2, {"a", "b"});
        QTextCursor c(box.document());
        c.setPosition(t->lastPosition() + 1);
        insertTable(c, 1, 3, {"c", "d", "e"});
    }) << "Before the table\r\na\tb\r\nc\td\te\r\nAfter the table";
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
    build(box);
    QCOMPARE(box.Text(), expected);
    // Select All and Copy give the same text to other programs, with their line ends.
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    f.form->EditCopy();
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
    inCell.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    box.setTextCursor(inCell);
    QCOMPARE(box.SelText(), QStringLiteral("b"));
    // From the second cell of the first row to the last cell of the second: the cells
    // of those rows and columns.
    QTextCursor cells = table->cellAt(0, 1).firstCursorPosition();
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
    QTextCursor at = table->cellAt(1, 0).lastCursorPosition();
    box.setTextCursor(at);
    QTest::keyClicks(&box, QStringLiteral(" and more"));
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("next line"));
    QCOMPARE(cellText(table, 1, 0), QString(QStringLiteral("c and more") + QChar::ParagraphSeparator + "next line"));
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc and more next line\td\r\nAfter the table"));
    QVERIFY(App.TextChanged);
}

void TablesTest::tabMovesToTheNextCellAndFromTheLastOneOutOfTheTable()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    box.setFocus();
    box.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.textCursor().position(), table->cellAt(0, 1).firstPosition());
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.textCursor().position(), table->cellAt(1, 0).firstPosition());
    QTest::keyClick(&box, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(box.textCursor().position(), table->cellAt(0, 1).firstPosition());
    box.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.textCursor().position(), table->lastPosition() + 1);
    // No tab went into any cell.
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc\td\r\nAfter the table"));
}

void TablesTest::backspaceAndDeleteAtACellsEdgeLeaveTheCellsApart()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"a", "b", "c", "d"});
    box.setFocus();
    box.setTextCursor(table->cellAt(0, 1).firstCursorPosition());
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    box.setTextCursor(table->cellAt(1, 0).lastCursorPosition());
    QTest::keyClick(&box, Qt::Key_Delete);
    box.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\na\tb\r\nc\td\r\nAfter the table"));
    // Within the cell they delete as anywhere else.
    box.setTextCursor(table->cellAt(1, 1).lastCursorPosition());
    QTest::keyClick(&box, Qt::Key_Backspace);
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

void TablesTest::findSelectsAMatchInsideACell()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    QTextTable* table = fillWithTable(box, 2, 2, {"apples", "pears and plums", "figs", "more plums"});
    box.setSelStart(0);
    answerFind(f.host, QStringLiteral("plums"));
    f.form->SearchFind();
    QCOMPARE(box.SelStart(), table->cellAt(0, 1).firstPosition() + 10);
    QCOMPARE(box.SelText(), QStringLiteral("plums"));
    f.form->SearchAgain();
    QCOMPARE(box.SelStart(), table->cellAt(1, 1).firstPosition() + 5);
    QCOMPARE(box.SelText(), QStringLiteral("plums"));
    QCOMPARE(table->cellAt(box.textCursor()).row(), 1);
}

void TablesTest::aDragSelectsWithinACellAndAcrossCells()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    f.form->show();
    QTextTable* table = fillWithTable(box, 2, 2, {"alpha beta", "gamma", "delta", "epsilon zeta"});
    QWidget* viewport = box.viewport();
    const int start = table->cellAt(0, 0).firstPosition();
    mouse(viewport, QEvent::MouseButtonPress, caretAt(box, start), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, caretAt(box, start + 5), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, caretAt(box, start + 5), Qt::NoButton);
    QCOMPARE(box.SelStart(), start);
    QCOMPARE(box.SelText(), QStringLiteral("alpha"));

    // On into the next row's second cell: the cells between are selected whole.
    mouse(viewport, QEvent::MouseButtonPress, caretAt(box, start + 6), Qt::LeftButton);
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
    word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    box.setTextCursor(word);
    f.form->EditCut();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cut"));
    box.setTextCursor(table->cellAt(0, 1).lastCursorPosition());
    f.form->EditPaste();
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\n this\there: cut\r\nAfter the table"));
    // Text with line breaks pasted into a cell stays in that cell.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    f.form->EditPaste();
    QCOMPARE(table->columns(), 2);
    QCOMPARE(box.Text(), QStringLiteral("Before the table\r\n this\there: cutone two\r\nAfter the table"));
}

QTEST_MAIN(TablesTest)
#include "tst_tables.moc"
