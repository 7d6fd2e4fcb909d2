// A plain text's very long line is kept as pieces of a few thousand characters; what the
// user types, deletes, finds, copies and hears reads it as the one line it is.
#include "DocumentScene.h"

#include "app/AppState.h"
#include "platform/accessibility/DocumentText.h"
#include "platform/richdoc/LinePieces.h"
#include "platform/richtext/RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

using Scene::Desk;

namespace {

// A line whose first piece ends after the blank in "foo bar", then words enough for
// pieces; the first mark between pieces stands at `firstMark` in the document.
QString longLine()
{
    QString line = QString(8185, u'a') + QStringLiteral(" foo bar ");
    while (line.size() < 3 * richdoc::linePiecesFrom / 2)
        line += QStringLiteral("word%1 ").arg(line.size() % 977);
    return line;
}
constexpr int firstMark = 8190; // before "bar": the last blank within a piece's length

// The user's edit, where `mark` is the document position of the first mark; and what it
// does to the line as written.
using Edit = std::function<void(Desk&, int mark)>;
using Expected = std::function<QString(QString line, int mark)>;

void caretAt(Desk& desk, int position, int anchor = -1)
{
    QTextCursor cursor = desk.box().textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    desk.box().setTextCursor(cursor);
}

void key(Desk& desk, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(&desk.box(), k, modifiers);
}

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Expected)

class LinePiecesTest : public QObject {
    Q_OBJECT

private slots:
    void piecesAreCutWhereExpected();
    void editsBesideAMarkChangeTheLineAsWritten_data();
    void editsBesideAMarkChangeTheLineAsWritten();
    void findAndCopyReadAcrossTheMarks();
    void aLongLinePastedIsKeptInPieces();
    void piecesAmongLinesKeptTogether();
    void aScreenReaderHearsNoBreakBetweenPieces();
};

void LinePiecesTest::piecesAreCutWhereExpected()
{
    const QString line = longLine();
    const std::vector<qsizetype> cuts = richdoc::linePieceCuts(line);
    QVERIFY(cuts.size() >= 10);
    QCOMPARE(cuts.front(), qsizetype(firstMark));
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        QVERIFY(cut - from <= richdoc::linePieceLength);
        QVERIFY(cut - from > richdoc::linePieceLength - richdoc::linePieceSlack);
        QCOMPARE(line.at(cut - 1), QChar(u' ')); // after a blank, before a word
        QVERIFY(line.at(cut) != u' ');
        from = cut;
    }
    // Lines up to the length where pieces begin stay whole; no blank: at the length,
    // but never inside a surrogate pair.
    QVERIFY(richdoc::linePieceCuts(QString(richdoc::linePiecesFrom, u'x')).empty());
    QString pairs;
    while (pairs.size() < 2 * richdoc::linePiecesFrom)
        pairs += QStringLiteral(u"x\U0001F600");
    for (qsizetype cut : richdoc::linePieceCuts(pairs))
        QVERIFY2(!pairs.at(cut).isLowSurrogate(), qPrintable(QString::number(cut)));
}

void LinePiecesTest::editsBesideAMarkChangeTheLineAsWritten_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<Expected>("expected");
    QTest::newRow("Backspace at a piece's start takes the blank before it") << Edit([](Desk& d, int m) {
        caretAt(d, m + 1);
        key(d, Qt::Key_Backspace);
    }) << Expected([](QString l, int m) { return l.remove(m - 1, 1); });
    QTest::newRow("Delete at a piece's end takes the letter after it") << Edit([](Desk& d, int m) {
        caretAt(d, m);
        key(d, Qt::Key_Delete);
    }) << Expected([](QString l, int m) { return l.remove(m, 1); });
    QTest::newRow("Enter at a piece's start") << Edit([](Desk& d, int m) {
        caretAt(d, m + 1);
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) { return l.insert(m, QLatin1String("\r\n")); });
    QTest::newRow("Enter at a piece's end") << Edit([](Desk& d, int m) {
        caretAt(d, m);
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) { return l.insert(m, QLatin1String("\r\n")); });
    QTest::newRow("Shift+Enter at a piece's end, then a letter") << Edit([](Desk& d, int m) {
        caretAt(d, m);
        key(d, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&d.box(), QStringLiteral("k"));
    }) << Expected([](QString l, int m) { return l.insert(m, QLatin1String("\r\nk")); });
    QTest::newRow("Enter twice at a piece's start") << Edit([](Desk& d, int m) {
        caretAt(d, m + 1);
        key(d, Qt::Key_Return);
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) { return l.insert(m, QLatin1String("\r\n\r\n")); });
    QTest::newRow("typed at a piece's start, then Enter between") << Edit([](Desk& d, int m) {
        caretAt(d, m + 1);
        QTest::keyClicks(&d.box(), QStringLiteral("xy"));
        key(d, Qt::Key_Left);
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) { return l.insert(m, QLatin1String("x\r\ny")); });
    QTest::newRow("an input method's text where a piece was deleted, then Enter inside it") << Edit([](Desk& d, int m) {
        const QTextBlock piece = d.box().document()->findBlock(m + 1);
        caretAt(d, piece.position() + piece.length() - 1, m + 1);
        key(d, Qt::Key_Backspace);
        caretAt(d, 0);
        caretAt(d, m + 1);
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(QStringLiteral("\u00e9t\u00e9"));
        QApplication::sendEvent(&d.box(), &commit);
        key(d, Qt::Key_Left);
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) {
        const qsizetype next = richdoc::linePieceCuts(l).at(1);
        return l.replace(m, next - m, QString::fromUtf16(u"\u00e9t\r\n\u00e9"));
    });
    QTest::newRow("Enter where a whole piece was deleted") << Edit([](Desk& d, int m) {
        const QTextBlock piece = d.box().document()->findBlock(m + 1);
        caretAt(d, piece.position() + piece.length() - 1, m + 1);
        key(d, Qt::Key_Backspace);
        key(d, Qt::Key_Return);
        QTest::keyClicks(&d.box(), QStringLiteral("z"));
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) {
        const qsizetype next = richdoc::linePieceCuts(l).at(1);
        return l.replace(m, next - m, QLatin1String("\r\nz\r\n"));
    });
    QTest::newRow("Enter and a letter in a piece deleted before") << Edit([](Desk& d, int m) {
        const QTextBlock piece = d.box().document()->findBlock(m + 1);
        caretAt(d, piece.position() + piece.length() - 1, m + 1);
        key(d, Qt::Key_Backspace);
        caretAt(d, 0);
        caretAt(d, m + 1);
        key(d, Qt::Key_Return);
        caretAt(d, 0);
        caretAt(d, m + 1);
        QTest::keyClicks(&d.box(), QStringLiteral("z"));
        key(d, Qt::Key_Return);
    }) << Expected([](QString l, int m) {
        const qsizetype next = richdoc::linePieceCuts(l).at(1);
        return l.replace(m, next - m, QLatin1String("\r\nz\r\n"));
    });
    QTest::newRow("a selection across a mark typed over") << Edit([](Desk& d, int m) {
        caretAt(d, m + 3, m - 2);
        QTest::keyClicks(&d.box(), QStringLiteral("Z"));
    }) << Expected([](QString l, int m) { return l.replace(m - 2, 4, QLatin1String("Z")); });
    QTest::newRow("two lines pasted at a piece's start") << Edit([](Desk& d, int m) {
        caretAt(d, m + 1);
        QApplication::clipboard()->setText(QStringLiteral("p\nq"));
        d.f.form->EditPaste();
    }) << Expected([](QString l, int m) { return l.insert(m, QLatin1String("p\r\nq")); });
    QTest::newRow("a selection across a mark cut") << Edit([](Desk& d, int m) {
        caretAt(d, m + 5, m - 3);
        d.f.form->EditCut();
    }) << Expected([](QString l, int m) { return l.remove(m - 3, 7); });
}

void LinePiecesTest::editsBesideAMarkChangeTheLineAsWritten()
{
    QFETCH(Edit, edit);
    QFETCH(Expected, expected);
    Desk desk;
    const QString line = longLine();
    writeFile(desk.path("long.txt"), ("first\r\n" + line + "\r\nlast\r\n").toUtf8());
    desk.open("long.txt");
    const QString original = desk.text();
    QCOMPARE(original, "first\r\n" + line + "\r\nlast\r\n");
    const std::vector<int> marks = richdoc::linePieceMarks(*desk.box().document());
    QVERIFY(marks.size() >= 10);
    const int lineStart = 6; // after "first" and its paragraph mark
    QCOMPARE(marks.front(), lineStart + firstMark);

    desk.box().setFocus();
    edit(desk, marks.front());
    const QString changed = "first\r\n" + expected(line, firstMark) + "\r\nlast\r\n";
    QCOMPARE(desk.text().size(), changed.size());
    QCOMPARE(desk.text(), changed);
    QVERIFY(App.TextChanged);
    // On the screen an empty line stands only where the text has one.
    const QStringList written = changed.split(QLatin1String("\r\n"));
    const auto emptyLines = std::count(written.begin(), written.end() - 1, QString());
    int emptyShown = 0;
    const QAbstractTextDocumentLayout* layout = desk.box().document()->documentLayout();
    for (QTextBlock b = desk.box().document()->begin(); b != desk.box().document()->lastBlock(); b = b.next())
        emptyShown += b.length() == 1 && layout->blockBoundingRect(b).height() > 0 ? 1 : 0;
    QCOMPARE(emptyShown, int(emptyLines));

    // Undo gives back the line as it was read, pieces and all; Redo the change again.
    QTextDocument* doc = desk.box().document();
    while (doc->isUndoAvailable())
        doc->undo();
    QCOMPARE(desk.text(), original);
    QCOMPARE(richdoc::linePieceMarks(*doc), marks);
    while (doc->isRedoAvailable())
        doc->redo();
    QCOMPARE(desk.text(), changed);
}

void LinePiecesTest::findAndCopyReadAcrossTheMarks()
{
    Desk desk;
    const QString line = longLine();
    writeFile(desk.path("long.txt"), line.toUtf8());
    desk.open("long.txt");
    RichTextBox& box = desk.box();
    const std::vector<int> marks = richdoc::linePieceMarks(*box.document());
    QCOMPARE(marks.front(), firstMark);

    // A phrase on either side of a mark is found, and selected whole.
    App.SearchText = QStringLiteral("foo bar");
    caretAt(desk, 0);
    desk.f.form->SearchAgain();
    QCOMPARE(box.SelStart(), 8186);
    QCOMPARE(box.SelLength(), 8); // the mark is inside the selection
    QCOMPARE(box.SelText(), QStringLiteral("foo bar"));
    desk.f.form->EditCopy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("foo bar"));

    // Past the first mark, every place is found where the line has it.
    const qsizetype from = richdoc::placeOf(marks.at(3), marks);
    const qsizetype wordStart = line.indexOf(u' ', from + 50) + 1;
    const QString word = line.mid(wordStart, line.indexOf(u' ', wordStart) + 1 - wordStart);
    const qsizetype inLine = line.indexOf(word, from);
    QVERIFY(word.size() > 4 && inLine > from);
    App.SearchText = word;
    caretAt(desk, marks.at(3));
    desk.f.form->SearchAgain();
    QCOMPARE(box.SelText(), word);
    QCOMPARE(richdoc::placeOf(box.SelStart(), marks), inLine);

    // The whole line copied is the line.
    box.selectAll();
    desk.f.form->EditCopy();
    QCOMPARE(QApplication::clipboard()->text(), line);
}

void LinePiecesTest::aLongLinePastedIsKeptInPieces()
{
    Desk desk;
    writeFile(desk.path("short.txt"), "ab\r\n");
    desk.open("short.txt");
    caretAt(desk, 1);
    const QString line = longLine();
    QApplication::clipboard()->setText(line);
    desk.f.form->EditPaste();
    QCOMPARE(desk.text(), "a" + line + "b\r\n");
    QTextDocument* doc = desk.box().document();
    QVERIFY(richdoc::linePieceMarks(*doc).size() >= 10);
    QCOMPARE(desk.box().SelStart(), 1 + int(line.size() + richdoc::linePieceMarks(*doc).size()));
    doc->undo();
    QCOMPARE(desk.text(), QStringLiteral("ab\r\n"));
    QVERIFY(richdoc::linePieceMarks(*doc).empty());
}

// A file large enough that its short lines are kept dozens to a paragraph, with a long
// line among them: edits beside a mark and among the grouped lines write what was typed.
void LinePiecesTest::piecesAmongLinesKeptTogether()
{
    Desk desk;
    const QString line = longLine();
    QString before;
    while (before.size() < RichTextBox::GroupedLinesFrom)
        before += QStringLiteral("a short line\r\n");
    const QString after = QStringLiteral("one\r\ntwo\r\n");
    writeFile(desk.path("big.txt"), (before + line + "\r\n" + after).toUtf8());
    desk.open("big.txt");
    const QString original = desk.text();
    QCOMPARE(original, before + line + "\r\n" + after);
    QTextDocument* doc = desk.box().document();
    const std::vector<int> marks = richdoc::linePieceMarks(*doc);
    QVERIFY(marks.size() >= 10);
    QVERIFY(doc->blockCount() < before.count(u'\n') / 2); // the short lines are grouped
    desk.box().setFocus();

    const int lineStart = marks.front() - firstMark;
    caretAt(desk, marks.front() + 1);
    key(desk, Qt::Key_Backspace); // the blank before the first mark
    caretAt(desk, marks.at(1) - 1);
    key(desk, Qt::Key_Return); // at the second mark, less the character gone
    caretAt(desk, lineStart);
    QTest::keyClicks(&desk.box(), QStringLiteral("S")); // at the line's start, among grouped lines
    key(desk, Qt::Key_Return);

    QString changed = line;
    const qsizetype second = richdoc::linePieceCuts(line).at(1);
    changed.insert(second, QLatin1String("\r\n"));
    changed.remove(firstMark - 1, 1);
    QCOMPARE(desk.text(), before + "S\r\n" + changed + "\r\n" + after);
    while (doc->isUndoAvailable())
        doc->undo();
    QCOMPARE(desk.text(), original);
}

void LinePiecesTest::aScreenReaderHearsNoBreakBetweenPieces()
{
    Desk desk;
    writeFile(desk.path("long.txt"), ("one\n" + longLine() + "\ntwo\n").toUtf8());
    desk.open("long.txt");
    const QTextDocument& doc = *desk.box().document();
    const std::vector<int> marks = richdoc::linePieceMarks(doc);
    const QString heard = accessibility::documentText(doc);
    QCOMPARE(heard.size(), qsizetype(doc.characterCount() - 1)); // one character a position
    for (int mark : marks)
        QCOMPARE(heard.at(mark), QChar(u'\u200B'));
    QCOMPARE(heard.count(u'\n'), 3); // the text's own line ends only
    // A stretch across a mark reads as the whole text does there.
    QCOMPARE(accessibility::documentText(doc, marks.front() - 20, marks.front() + 20),
             heard.mid(marks.front() - 20, 40));
}

QTEST_MAIN(LinePiecesTest)
#include "tst_linepieces.moc"
