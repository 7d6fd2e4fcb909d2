/*
 * Exercises RichTextBox through Qt Test: each private slot builds a box, drives it through its
 * properties (setText, setTextRTF, the selection, font and placement setters, LoadFile), simulated
 * keys, mouse, clipboard or drag events, then checks Text, TextLength, the selection, character
 * formats and the UserChanged and KeyPress signals. Data-driven cases pair a `_data` slot that
 * fills table rows with a test slot that QFETCHes one row per run. init runs before each run and
 * empties the clipboard, so no case sees another's clipboard. The anonymous-namespace helpers
 * build inputs and expected strings, and dir_ holds the files the data slots write for the tests
 * to read.
 */
#include "FormFixture.h"

#include "app/AppState.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"
#include "platform/text/Codec8Bit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolTip>
#include <QUrl>

#include <functional>

using BoxAction = std::function<void(RichTextBox&)>;
// Registers BoxAction with Qt's meta-type system; without it QTest::addColumn and QFETCH cannot
// carry the lambdas.
Q_DECLARE_METATYPE(BoxAction)

namespace {

// The 256 byte values 0 to 255 in ascending order, used as codec input and as file content;
// char(i) wraps the values above 127 to negative chars, but the bytes stored are the same.
QByteArray allBytes()
{
    // Qt::Uninitialized skips zero-filling, since the loop writes every one of the 256 slots.
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// The text a document made from `text` reads back as: every CR, LF and CR LF is one
// line end, written CR LF.
QString withCrLf(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out += QLatin1String("\r\n");
            // A CR followed by LF is one line end, so the LF is skipped: "a\r\nb" gives "a\r\nb",
            // while "a\n\rb" meets LF and then CR as two ends and gives "a\r\n\r\nb".
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QTextCharFormat formatAt(const RichTextBox& box, int position)
{
    // The format of the character at `position` is the cursor's just after it.
    QTextCursor cursor(box.document());
    // Callers keep `position` below TextLength so that position + 1 is still inside the document.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// The HTML is bold, 40 pt and italic while the plain text has none of that, so a test can tell
// from the formats which of the two the box took. The caller owns the returned object; the
// clipboard takes it over through setMimeData, or a unique_ptr holds it.
QMimeData* htmlAndText()
{
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b style=\"font-size:40pt\">rich</b> <i>stuff</i>"));
    data->setText(QStringLiteral("plain\r\nline"));
    return data;
}

} // namespace

// Each private slot is one test case that QTEST_MAIN runs in declaration order; a slot named with
// `_data` fills the rows for the slot of the same name.
class TestRichTextBox : public QObject {
    Q_OBJECT

private slots:
    void init();

    void textKeepsEveryCharacter_data();
    void textKeepsEveryCharacter();
    void linesShareParagraphs_data();
    void linesShareParagraphs();
    void ownSeparatorsSurviveAmongSharedLines();
    void everyByteSurvivesTheDocument_data();
    void everyByteSurvivesTheDocument();
    void newTextTakesNothingFromTheOld_data();
    void newTextTakesNothingFromTheOld();
    void plainTextIsNotReadAsRtf_data();
    void plainTextIsNotReadAsRtf();

    void programChangesAreNotTheUsers_data();
    void programChangesAreNotTheUsers();
    void userEditsAreTheUsers_data();
    void userEditsAreTheUsers();
    void everyUserChangeMarksTheDocument_data();
    void everyUserChangeMarksTheDocument();

    void keyPress_data();
    void keyPress();
    void keyPressComesBeforeTheKeyActs();
    void menuShortcutsReachTheMenu_data();
    void menuShortcutsReachTheMenu();

    void pasteAndDropTakePlainTextOnly();
    void copyGivesPlainTextWithLf();

    void findSeesEveryEditSinceTheLastFind();
    void aLineWithoutBreaksEditsLikeAnyOther();
    void imagesAreNoText();

    void selection_data();
    void selection();
    void setSelText_data();
    void setSelText();
    void selectionFontAppliesToTheSelectionOnly();
    void selectionFontWithNothingSelectedIsForTyping();

    void loadFile_data();
    void loadFile();

    void placement_data();
    void placement();
    void placementFollowsTheParentsSize();

    void accessible();

    void hoveringANoteMarkShowsItsNote();

private:
    // Created with the test object and removed with it, so files a `_data` slot writes here are
    // still there when the matching test slot reads them.
    QTemporaryDir dir_;
};

// Qt Test calls this before every test run, one per data row, so copy and paste checks start from
// an empty clipboard.
void TestRichTextBox::init()
{
    QGuiApplication::clipboard()->clear();
}

// ---- plain text ---------------------------------------------------------------

void TestRichTextBox::textKeepsEveryCharacter_data()
{
    // Written text, the text Text() reads back and TextLength. The length counts every line end as
    // one position, while Text writes it as two characters: "a\r\nb" reads back as four characters
    // but is 3 long.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QString() << QString() << 0;
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb") << 3;
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb") << 3;
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb") << 3;
    QTest::newRow("CR then CR LF is two lines") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\n\r\nb") << 4;
    QTest::newRow("LF CR is two lines") << QStringLiteral("a\n\rb") << QStringLiteral("a\r\n\r\nb") << 4;
    QTest::newRow("line end last") << QStringLiteral("a\r\n") << QStringLiteral("a\r\n") << 2;
    QTest::newRow("lone CR last") << QStringLiteral("a\r") << QStringLiteral("a\r\n") << 2;
    // Positions: line end, marker, lone CR, lone CR, x, LF, object replacement, line end, which
    // makes 8. Both markers read back as U+FFFD.
    QTest::newRow("markers among every kind of line end")
        << QStringLiteral("\r\n\uFDD0\r\rx\n\uFFFC\r\n") << QStringLiteral("\r\n\uFFFD\r\n\r\nx\r\n\uFFFD\r\n") << 8;
    QTest::newRow("only line ends") << QStringLiteral("\n\n\n") << QStringLiteral("\r\n\r\n\r\n") << 3;
    // A text's own separators are written back as they were, though shown as line breaks.
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b") << 3;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b\r\nc") << QStringLiteral("a\u2029b\r\nc") << 5;
    QTest::newRow("separators beside line ends")
        << QStringLiteral("\u2028\r\n\u2029\u2028x\n") << QStringLiteral("\u2028\r\n\u2029\u2028x\r\n") << 6;
    QTest::newRow("no-break space") << QStringLiteral("1\u00A0000") << QStringLiteral("1\u00A0000") << 5;
    QTest::newRow("NUL") << QString(QChar(0)) + u'x' << QString(QChar(0)) + u'x' << 2;
    QTest::newRow("tab, vertical tab, form feed") << QStringLiteral("\t\v\f") << QStringLiteral("\t\v\f") << 3;
    QTest::newRow("unassigned bytes' controls")
        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << 5;
    QTest::newRow("frame markers are no line breaks")
        << QStringLiteral("a\uFDD0b\uFDD1c") << QStringLiteral("a\uFFFDb\uFFFDc") << 5;
    QTest::newRow("object replacement is no image, byte order mark")
        << QStringLiteral("\uFFFC\uFEFF") << QStringLiteral("\uFFFD\uFEFF") << 2;
    QTest::newRow("escape and delete") << QStringLiteral("\x1B\x7F") << QStringLiteral("\x1B\x7F") << 2;
    QTest::newRow("blanks at the ends") << QStringLiteral("  a  \r\n ") << QStringLiteral("  a  \r\n ") << 7;
    // A long text keeps its lines dozens to a paragraph: none of that shows in the text.
    const QString line = QStringLiteral("a line of words");
    // "a line of words" plus its LF is 16 characters, so many lines come to just over
    // GroupedLinesFrom characters, and each line counts 15 characters plus one position for its
    // end.
    const int many = int(RichTextBox::GroupedLinesFrom / 16) + 1;
    QTest::newRow("many lines") << QString(line + u'\n').repeated(many)
                                << QString(line + QLatin1String("\r\n")).repeated(many) << many * 16;
    // Each repeat is the 15 letters plus four line ends (CR LF, lone CR, CR LF, LF): 19 positions,
    // read back as four CR LF.
    const int quarter = many / 4 + 1;
    QTest::newRow("many lines, every kind of end, empty ones")
        << QString(line + QLatin1String("\r\n\r\r\n\n")).repeated(quarter)
        << QString(line + QLatin1String("\r\n\r\n\r\n\r\n")).repeated(quarter) << quarter * 19;
    // One more line end than GroupedLinesFrom, with no text between them.
    const int breaks = int(RichTextBox::GroupedLinesFrom) + 1;
    QTest::newRow("only line ends, many")
        << QString(breaks, u'\n') << QString(QLatin1String("\r\n")).repeated(breaks) << breaks;
    const QString longLine = QString(3000, u'x');
    // Each line is 3000 letters plus a lone CR, 3001 positions, and the final "y" adds 1; a single
    // line is already longer than the 2048 a shared paragraph is held to below.
    const int longLines = int(RichTextBox::GroupedLinesFrom / 3000) + 1;
    QTest::newRow("lines longer than a paragraph holds")
        << QString(longLine + u'\r').repeated(longLines) + u'y'
        << QString(longLine + QLatin1String("\r\n")).repeated(longLines) + u'y' << longLines * 3001 + 1;
}

// The same text has to come back through Text, through TextLength and through a selection over
// every position.
void TestRichTextBox::textKeepsEveryCharacter()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    QFETCH(int, length);
    RichTextBox box;
    box.setText(written);
    QCOMPARE(box.Text(), read);
    QCOMPARE(box.TextLength(), length);
    box.setSelStart(0);
    box.setSelLength(box.TextLength());
    QCOMPARE(box.SelText(), read);
}

void TestRichTextBox::linesShareParagraphs_data()
{
    // mostParagraphs bounds blockCount: about 32 short or empty lines share a paragraph, while 2
    // KB lines may each take their own.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("mostParagraphs");
    const int many = int(RichTextBox::GroupedLinesFrom);
    QTest::newRow("short lines") << QStringLiteral("a line of words") << many / 16 + 1 << many / 16 / 32;
    QTest::newRow("empty lines") << QString() << many << many / 32;
    QTest::newRow("lines of 2 KB") << QString(2048, u'x') << many / 2048 << many / 2048;
    // A short text keeps a paragraph a line, as typing gives them.
    QTest::newRow("a short text") << QStringLiteral("a line of words") << 100 << 100;
}

void TestRichTextBox::linesShareParagraphs()
{
    // A paragraph costs the document far more than a line separator does: a large
    // file must not take a paragraph a line, nor a long line share one.
    QFETCH(QString, line);
    QFETCH(int, lines);
    QFETCH(int, mostParagraphs);
    RichTextBox box;
    box.setText(QString(line + u'\n').repeated(lines));
    // Below the threshold each line keeps its own paragraph, and the trailing LF leaves one more,
    // empty, last paragraph: 100 lines give 101 blocks.
    if (lines * (line.size() + 1) < RichTextBox::GroupedLinesFrom)
        QCOMPARE(box.document()->blockCount(), lines + 1);
    // The + 1 allows for that final empty paragraph.
    QVERIFY2(box.document()->blockCount() <= mostParagraphs + 1,
             qPrintable(QString::number(box.document()->blockCount())));
    // A paragraph may pass about 2 KB only if it holds no line separator, that is, if it is one
    // long line on its own; grouping has to stop once a paragraph has gathered about that much.
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next())
        QVERIFY(b.length() <= 2048 + line.size() + 2 || !b.text().contains(QChar::LineSeparator));
    // Every line keeps its place: the caret at a line's start is at lines * (length + 1).
    box.setSelStart((lines / 2) * int(line.size() + 1));
    box.setSelLength(int(line.size()));
    QCOMPARE(box.SelText(), line);
}

// Among lines that share paragraphs, a text's own line and paragraph separators are
// still written back as they were, and the lines' ends as CR LF.
void TestRichTextBox::ownSeparatorsSurviveAmongSharedLines()
{
    // "a line\n" is 7 characters, so this many lines is just over GroupedLinesFrom and grouping
    // applies.
    const int lines = int(RichTextBox::GroupedLinesFrom) / 7 + 1;
    QString text = QStringLiteral("a line\n").repeated(lines);
    // The inserted U+2028 and U+2029 are the text's own, placed where lines are being grouped.
    text.insert(text.size() / 2, QStringLiteral("x\u2028y\u2029z"));
    RichTextBox box;
    box.setText(text);
    // Fewer than half as many paragraphs as lines shows that the lines were grouped.
    QVERIFY(box.document()->blockCount() < lines / 2);
    QString expected = text;
    // Only the LF line ends turn into CR LF; U+2028 and U+2029 stay as written.
    expected.replace(u'\n', QLatin1String("\r\n"));
    QCOMPARE(box.Text(), expected);
}

void TestRichTextBox::everyByteSurvivesTheDocument_data()
{
    // Both the plain write and setTextRTF, given text that is not RTF, have to keep every
    // character.
    QTest::addColumn<bool>("throughRtfWrite");
    QTest::newRow("plain text write") << false;
    QTest::newRow("rich text write, not RTF") << true;
}

void TestRichTextBox::everyByteSurvivesTheDocument()
{
    QFETCH(bool, throughRtfWrite);
    // Decoding gives one character per byte, 256 in all, which is why the read text is exactly 258
    // long.
    const QString all = Codec8Bit::decode(allBytes());
    RichTextBox box;
    if (throughRtfWrite)
        box.setTextRTF(all);
    else
        box.setText(all);
    const QString read = box.Text();
    const QString expected = withCrLf(all);
    // Byte 0x0A is a lone LF after 0x09 and byte 0x0D a lone CR before 0x0E; each gains one
    // character as CR LF: 256 + 2 = 258.
    QCOMPARE(read.size(), 258); // LF and CR each became CR LF
    // Comparing character by character names the first differing position and both code points
    // before the whole strings are compared.
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(read.at(i) == expected.at(i), qPrintable(QStringLiteral("position %1: U+%2 read as U+%3")
                                                              .arg(i)
                                                              .arg(expected.at(i).unicode(), 4, 16, QLatin1Char('0'))
                                                              .arg(read.at(i).unicode(), 4, 16, QLatin1Char('0'))));
    QCOMPARE(read, expected);
    // and back to bytes: only the line ends differ
    QByteArray bytes = allBytes();
    // After LF becomes CR LF, the CR between 0x0C and 0x0E gains an LF too; matching on its
    // neighbouring bytes leaves the CR just inserted before each LF untouched.
    bytes.replace('\n', "\r\n").replace("\x0B\x0C\r\x0E", "\x0B\x0C\r\n\x0E");
    QCOMPARE(Codec8Bit::encode(read).bytes, bytes);
}

void TestRichTextBox::newTextTakesNothingFromTheOld_data()
{
    QTest::addColumn<bool>("throughRtfWrite");
    QTest::newRow("plain text write") << false;
    QTest::newRow("rich text write, not RTF") << true;
}

void TestRichTextBox::newTextTakesNothingFromTheOld()
{
    QFETCH(bool, throughRtfWrite);
    RichTextBox box;
    // A 12 pt default font gives the new text a size to check against.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    box.document()->setDefaultFont(font);
    box.setText(QStringLiteral("old text"));
    // the caret stands in bold, large text typed by the user
    box.setSelStart(4);
    QTest::keyClicks(&box, QStringLiteral("more "));
    QTextCursor bold(box.document());
    bold.select(QTextCursor::Document);
    QTextCharFormat heavy;
    heavy.setFontWeight(QFont::Bold);
    heavy.setFontPointSize(33);
    bold.mergeCharFormat(heavy);
    // The caret inside the bold text carries the bold format, which a new text must not take over.
    box.setSelStart(6);
    QVERIFY(box.textCursor().charFormat().fontWeight() == QFont::Bold);

    if (throughRtfWrite)
        box.setTextRTF(QStringLiteral("new\r\ntext"));
    else
        box.setText(QStringLiteral("new\r\ntext"));
    QCOMPARE(box.Text(), QStringLiteral("new\r\ntext"));
    // No character of the new text may keep the old bold weight or 33 pt size.
    for (int i = 0; i < box.TextLength(); ++i) {
        QVERIFY(formatAt(box, i).fontWeight() != QFont::Bold);
        QCOMPARE(formatAt(box, i).font().pointSize(), 12);
    }
    QCOMPARE(box.document()->defaultFont(), font);
    QCOMPARE(box.SelStart(), 0);
    QCOMPARE(box.SelLength(), 0);
    // the old document is gone for good: undo does not bring it back
    QVERIFY(!box.document()->isUndoAvailable());
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("new\r\ntext"));
    // and typed text is the document's own
    QTest::keyClicks(&box, QStringLiteral("x"));
    QCOMPARE(formatAt(box, 0).font().pointSize(), 12);
    QVERIFY(formatAt(box, 0).fontWeight() != QFont::Bold);
}

void TestRichTextBox::plainTextIsNotReadAsRtf_data()
{
    // Each row falls short of an RTF start in one way, so setTextRTF has to show it as plain
    // characters, with only the line ends rewritten.
    QTest::addColumn<QString>("text");
    QTest::newRow("short of the marker") << QStringLiteral("{\\rt1 x}");
    QTest::newRow("blank before the marker") << QStringLiteral(" {\\rtf1 x}");
    QTest::newRow("line end before the marker") << QStringLiteral("\r\n{\\rtf1 x}");
    QTest::newRow("marker without brace") << QStringLiteral("\\rtf1 x}");
    QTest::newRow("upper case") << QStringLiteral("{\\RTF1 x}");
    QTest::newRow("braces and backslashes") << QStringLiteral("{\\b bold} \\par {}");
}

void TestRichTextBox::plainTextIsNotReadAsRtf()
{
    QFETCH(QString, text);
    RichTextBox box;
    box.setTextRTF(text);
    QCOMPARE(box.Text(), withCrLf(text));
}

// ---- change tracking ------------------------------------------------------------

void TestRichTextBox::programChangesAreNotTheUsers_data()
{
    QTest::addColumn<BoxAction>("change");
    QTest::addColumn<QString>("text");
    // Written during the data slot into dir_, which still holds it when the test slot runs the
    // row.
    const QString file = dir_.filePath(QStringLiteral("load.txt"));
    writeFile(file, QByteArrayLiteral("from a file\r\n"));
    QTest::newRow("plain text write") << BoxAction([](RichTextBox& b) { b.setText(QStringLiteral("new")); })
                                      << QStringLiteral("new");
    QTest::newRow("plain text write, empty") << BoxAction([](RichTextBox& b) { b.setText(QString()); }) << QString();
    QTest::newRow("rich text write, plain")
        << BoxAction([](RichTextBox& b) { b.setTextRTF(QStringLiteral("x\ny")); }) << QStringLiteral("x\r\ny");
    // On failure the QVERIFY returns from the lambda only; the failure is still recorded for the
    // test.
    QTest::newRow("load a file") << BoxAction([file](RichTextBox& b) { QVERIFY(b.LoadFile(file).ok()); })
                                 << QStringLiteral("from a file\r\n");
    // From "old\ntext", positions 1 and 2 are "ld", so writing "--" there gives "o--\r\ntext".
    QTest::newRow("selected text write") << BoxAction([](RichTextBox& b) {
        b.setSelStart(1);
        b.setSelLength(2);
        b.setSelText(QStringLiteral("--"));
    }) << QStringLiteral("o--\r\ntext");
    // Font changes alter formats only: the text stays "old\ntext" read as CR LF, and no change is
    // the user's.
    QTest::newRow("font of the selection") << BoxAction([](RichTextBox& b) {
        b.setSelStart(0);
        b.setSelLength(b.TextLength());
        b.setSelFontName(QStringLiteral("DejaVu Serif"));
        b.setSelFontSize(20);
    }) << QStringLiteral("old\r\ntext");
    QTest::newRow("font at the caret") << BoxAction([](RichTextBox& b) {
        b.setText(QString());
        b.setSelFontName(QStringLiteral("DejaVu Serif"));
        b.setSelFontSize(20);
    }) << QString();
    // Find selects "text" at 4, one position after "old" plus its line end, and moving the
    // selection or finding is still no user change.
    QTest::newRow("selection and find") << BoxAction([](RichTextBox& b) {
        b.setSelStart(2);
        b.setSelLength(3);
        QCOMPARE(b.Find(QStringLiteral("text"), 0), 4);
    }) << QStringLiteral("old\r\ntext");
}

void TestRichTextBox::programChangesAreNotTheUsers()
{
    QFETCH(BoxAction, change);
    QFETCH(QString, text);
    RichTextBox box;
    // Every row starts from this text, which setText writes before the spies exist, so only the
    // row's action is counted.
    box.setText(QStringLiteral("old\ntext"));
    QSignalSpy user(&box, &RichTextBox::UserChanged);
    QSignalSpy keys(&box, &RichTextBox::KeyPress);
    change(box);
    QCOMPARE(box.Text(), text);
    // No program change may raise UserChanged or KeyPress.
    QCOMPARE(user.count(), 0);
    QCOMPARE(keys.count(), 0);
}

void TestRichTextBox::userEditsAreTheUsers_data()
{
    QTest::addColumn<BoxAction>("edit");
    QTest::addColumn<QString>("text");
    // The document holds "abc" with the caret at 1 when the edit starts.
    QTest::newRow("typing") << BoxAction([](RichTextBox& b) { QTest::keyClick(&b, Qt::Key_X); })
                            << QStringLiteral("axbc");
    // The caret is at 1, so Delete removes "b" and Backspace below removes "a".
    QTest::newRow("Delete") << BoxAction([](RichTextBox& b) { QTest::keyClick(&b, Qt::Key_Delete); })
                            << QStringLiteral("ac");
    QTest::newRow("Backspace") << BoxAction([](RichTextBox& b) { QTest::keyClick(&b, Qt::Key_Backspace); })
                               << QStringLiteral("bc");
    QTest::newRow("Enter") << BoxAction([](RichTextBox& b) { QTest::keyClick(&b, Qt::Key_Return); })
                           << QStringLiteral("a\r\nbc");
    QTest::newRow("Delete of a selection") << BoxAction([](RichTextBox& b) {
        QTest::keyClick(&b, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(&b, Qt::Key_Delete);
    }) << QStringLiteral("a");
    // The insertion is the program's, but undoing it with Ctrl+Z is the user's edit.
    QTest::newRow("undo of the program's insertion") << BoxAction([](RichTextBox& b) {
        b.setSelText(QStringLiteral("123"));
        QTest::keyClick(&b, Qt::Key_Z, Qt::ControlModifier);
    }) << QStringLiteral("abc");
    QTest::newRow("paste with Ctrl+V") << BoxAction([](RichTextBox& b) {
        QGuiApplication::clipboard()->setText(QStringLiteral("P"));
        QTest::keyClick(&b, Qt::Key_V, Qt::ControlModifier);
    }) << QStringLiteral("aPbc");
    // Selects "bc" from the caret and triggers the menu's Cut, found by its text with the mnemonic
    // ampersand removed.
    QTest::newRow("cut from the context menu") << BoxAction([](RichTextBox& b) {
        b.setSelLength(2);
        std::unique_ptr<QMenu> menu(b.createStandardContextMenu());
        const QList<QAction*> actions = menu->actions();
        const auto cut = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
            return a->text().remove(u'&').startsWith(QLatin1String("Cut"));
        });
        QVERIFY(cut != actions.end());
        (*cut)->trigger();
    }) << QStringLiteral("a");
    // The drop point is the middle of the caret rectangle at position 0, so "D" lands at the
    // start.
    QTest::newRow("drop") << BoxAction([](RichTextBox& b) {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("D"));
        const QPointF at = b.cursorRect(QTextCursor(b.document())).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.viewport(), &drop);
    }) << QStringLiteral("Dabc");
}

void TestRichTextBox::userEditsAreTheUsers()
{
    QFETCH(BoxAction, edit);
    QFETCH(QString, text);
    RichTextBox box;
    box.setText(QStringLiteral("abc"));
    box.setSelStart(1);
    QSignalSpy user(&box, &RichTextBox::UserChanged);
    edit(box);
    QCOMPARE(box.Text(), text);
    // More than zero, since one edit may raise UserChanged more than once.
    QVERIFY(user.count() > 0);
}

void TestRichTextBox::everyUserChangeMarksTheDocument_data()
{
    // Key, caret position in "text", and whether App.TextChanged ends up set.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("marked");
    QTest::newRow("letter") << int(Qt::Key_Q) << 0 << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << true;
    // Backspace at position 0 removes nothing yet marks the document, while Delete at the end
    // (caret 4) does not.
    QTest::newRow("Backspace at the very start") << int(Qt::Key_Backspace) << 0 << true;
    QTest::newRow("Delete at the very end") << int(Qt::Key_Delete) << 4 << false;
    QTest::newRow("arrow") << int(Qt::Key_Right) << 0 << false;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << false;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << false;
}

void TestRichTextBox::everyUserChangeMarksTheDocument()
{
    QFETCH(int, key);
    QFETCH(int, caret);
    QFETCH(bool, marked);
    // The fixture provides the form whose RichTextBox1 feeds App.TextChanged, and a host that
    // collects anything unexpected.
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("text"));
    box.setSelStart(caret);
    QVERIFY(!App.TextChanged);
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(App.TextChanged, marked);
    // The key must not have made the host record anything unexpected.
    QVERIFY(f.host.unexpected.isEmpty());
}

// ---- keys -----------------------------------------------------------------------

void TestRichTextBox::keyPress_data()
{
    // code is the number KeyPress carries for the key; -1 means KeyPress must not be raised.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");     // -1: no key-press notification
    QTest::addColumn<QString>("text"); // where set, the text the key types (else Qt Test's own)
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("letter") << int(Qt::Key_A) << none << int('a') << QString();
    // These rows pass the typed text explicitly, so the key event carries that text rather than
    // what Qt Test would give it.
    QTest::newRow("Shift+letter") << int(Qt::Key_A) << shift << int('A') << QStringLiteral("A");
    QTest::newRow("digit") << int(Qt::Key_7) << none << int('7') << QString();
    QTest::newRow("blank") << int(Qt::Key_Space) << none << 32 << QString();
    QTest::newRow("punctuation") << int(Qt::Key_Comma) << none << int(',') << QStringLiteral(",");
    QTest::newRow("character beyond ASCII") << int(Qt::Key_Eacute) << none << 0xE9 << QStringLiteral("\u00E9");
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << 13 << QString();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << none << 13 << QString();
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << shift << 13 << QString();
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << 8 << QString();
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << 9 << QString();
    // With Ctrl a letter gives its place in the alphabet: A is 1, V is 22, Z is 26 and B is 2,
    // Shift or not.
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << 1 << QString();
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << 22 << QString();
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << 26 << QString();
    QTest::newRow("Ctrl+Shift+B") << int(Qt::Key_B) << (ctrl | shift) << 2 << QString();
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << -1 << QString();
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << -1 << QString();
    QTest::newRow("Left") << int(Qt::Key_Left) << none << -1 << QString();
    QTest::newRow("Right") << int(Qt::Key_Right) << none << -1 << QString();
    QTest::newRow("Up") << int(Qt::Key_Up) << none << -1 << QString();
    QTest::newRow("Down") << int(Qt::Key_Down) << none << -1 << QString();
    QTest::newRow("Home") << int(Qt::Key_Home) << none << -1 << QString();
    QTest::newRow("End") << int(Qt::Key_End) << none << -1 << QString();
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << -1 << QString();
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << -1 << QString();
    QTest::newRow("F1") << int(Qt::Key_F1) << none << -1 << QString();
    QTest::newRow("F3") << int(Qt::Key_F3) << none << -1 << QString();
    QTest::newRow("F12") << int(Qt::Key_F12) << none << -1 << QString();
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << shift << -1 << QString();
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << -1 << QString();
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << -1 << QString();
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << -1 << QString();
    // Ctrl with a digit raises no KeyPress.
    QTest::newRow("Ctrl+digit") << int(Qt::Key_5) << ctrl << -1 << QString();
    // menu shortcuts, which belong to the menu items even where none takes them
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << -1 << QString();
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << -1 << QString();
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << shift << -1 << QString();
}

void TestRichTextBox::keyPress()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QFETCH(QString, text);
    RichTextBox box;
    box.setText(QStringLiteral("some text\r\nmore"));
    box.setSelStart(4);
    // Declares the four shortcuts the rows above expect to reach a menu rather than the box.
    box.setMenuShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_C),
                          QKeySequence(Qt::SHIFT | Qt::Key_Insert), QKeySequence(Qt::Key_F3)});
    QSignalSpy keys(&box, &RichTextBox::KeyPress);
    // Rows with text send it with the key; the others use keyClick's default.
    if (!text.isEmpty())
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    else
        QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (code < 0) {
        QCOMPARE(keys.count(), 0);
    } else {
        QCOMPARE(keys.count(), 1);
        // The signal's first argument is the code.
        QCOMPARE(keys.at(0).at(0).toInt(), code);
    }
}

void TestRichTextBox::keyPressComesBeforeTheKeyActs()
{
    RichTextBox box;
    box.setText(QStringLiteral("ab"));
    box.setSelStart(1);
    QStringList seen;
    // Records each code together with the text as it was when KeyPress arrived.
    connect(&box, &RichTextBox::KeyPress, &box, [&](int code) { seen << QString::number(code) + u':' + box.Text(); });
    QTest::keyClick(&box, Qt::Key_X);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Backspace); // removes nothing, still a key press
    // 120 is "x" raised before "x" is in the text, 8 is Backspace raised before the character
    // goes, and Home raises nothing; Backspace at the start is still reported.
    QCOMPARE(seen, (QStringList{QStringLiteral("120:ab"), QStringLiteral("8:axb"), QStringLiteral("8:ab")}));
    QCOMPARE(box.Text(), QStringLiteral("ab"));
}

void TestRichTextBox::menuShortcutsReachTheMenu_data()
{
    // declared says whether setMenuShortcuts names the shortcut; triggered is how many times the
    // menu item fires.
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("declared");
    QTest::addColumn<int>("triggered");
    const QKeySequence cut(Qt::CTRL | Qt::Key_X), copy(Qt::CTRL | Qt::Key_C), paste(Qt::SHIFT | Qt::Key_Insert),
        again(Qt::Key_F3);
    QTest::newRow("Ctrl+X") << cut << true << 1;
    QTest::newRow("Ctrl+C") << copy << true << 1;
    QTest::newRow("Shift+Insert") << paste << true << 1;
    QTest::newRow("F3") << again << true << 1;
    // The text control claims these for itself unless told they are the menu's.
    QTest::newRow("Ctrl+X, not declared") << cut << false << 0;
}

void TestRichTextBox::menuShortcutsReachTheMenu()
{
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, declared);
    QFETCH(int, triggered);
    // With text on the clipboard a paste by the box would change the text, so an unchanged text
    // below shows the box did not act.
    QGuiApplication::clipboard()->setText(QStringLiteral("CLIP"));
    QMainWindow window;
    auto* box = new RichTextBox(&window);
    window.setCentralWidget(box);
    QAction* item = window.menuBar()->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Item"));
    item->setShortcut(shortcut);
    // A window-wide shortcut on a menu item, which the box's own key handling would otherwise take
    // first.
    item->setShortcutContext(Qt::WindowShortcut);
    if (declared)
        box->setMenuShortcuts({shortcut});
    box->setText(QStringLiteral("select me"));
    box->setSelStart(0);
    box->setSelLength(6);
    window.show();
    window.activateWindow();
    // Shortcuts reach the menu only in the active window with the box focused.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    QSignalSpy spy(item, &QAction::triggered);
    QSignalSpy keys(box, &RichTextBox::KeyPress);
    // The first key combination of the sequence, split into key and modifiers for keyClick.
    const QKeyCombination key = shortcut[0];
    QTest::keyClick(box, key.key(), key.keyboardModifiers());
    QCOMPARE(spy.count(), triggered);
    if (triggered) {
        // the menu's command ran instead of the control's own
        QCOMPARE(box->Text(), QStringLiteral("select me"));
        QCOMPARE(box->SelLength(), 6);
        QCOMPARE(keys.count(), 0);
    } else {
        // Undeclared, the box cuts the selection itself and the item never fires.
        QVERIFY(box->Text() != QStringLiteral("select me"));
    }
}

// ---- clipboard and drop ---------------------------------------------------------

void TestRichTextBox::pasteAndDropTakePlainTextOnly()
{
    RichTextBox box;
    // The caret between the brackets shows where the paste lands.
    box.setText(QStringLiteral("[]"));
    box.setSelStart(1);
    QGuiApplication::clipboard()->setMimeData(htmlAndText());
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("[plain\r\nline]"));
    // Positions 1 to 10 are "plain", the line end and "line"; none may have taken bold, italic or
    // 40 pt from the HTML.
    for (int i = 1; i < 11; ++i) {
        const QTextCharFormat format = formatAt(box, i);
        QVERIFY(format.fontWeight() != QFont::Bold);
        QVERIFY(!format.fontItalic());
        QVERIFY(format.fontPointSize() != 40);
    }

    // HTML without text brings nothing
    auto htmlOnly = std::make_unique<QMimeData>();
    htmlOnly->setHtml(QStringLiteral("<b>rich</b>"));
    QGuiApplication::clipboard()->setMimeData(htmlOnly.release());
    // HTML alone offers no plain text, so canPaste is false and Ctrl+V changes nothing.
    QVERIFY(!box.canPaste());
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("[plain\r\nline]"));

    // a drop from another program
    std::unique_ptr<QMimeData> dropped(htmlAndText());
    box.setText(QStringLiteral("x"));
    const QPoint at = box.cursorRect(QTextCursor(box.document())).center();
    QDragEnterEvent enter(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &enter);
    // The box has to accept the drag enter before a drop is meaningful.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &drop);
    QCOMPARE(box.Text(), QStringLiteral("plain\r\nlinex"));
    QVERIFY(formatAt(box, 0).fontWeight() != QFont::Bold);
}

void TestRichTextBox::copyGivesPlainTextWithLf()
{
    RichTextBox box;
    box.setText(QStringLiteral("one\r\ntw\u00A0o\u2028three"));
    box.setSelStart(1);
    // Positions 1 to 12 are "ne", the line end (one position), "tw", no-break space, "o", U+2028
    // and "thre".
    box.setSelLength(12);
    box.copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    // Only plain text is offered, with no rich-text format.
    QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
    // The text's own line separator goes as itself, as Save writes it.
    QCOMPARE(data->text(), QStringLiteral("ne\ntw\u00A0o\u2028thre"));
}

// The control keeps the text it searched until the document changes.
void TestRichTextBox::findSeesEveryEditSinceTheLastFind()
{
    // Each Find below has to see the text as it stands after every kind of change: typing,
    // setSelText, undo and a new text.
    RichTextBox box;
    box.setText(QStringLiteral("alpha beta"));
    QCOMPARE(box.Find(QStringLiteral("gamma"), 0), -1);
    box.setSelStart(5);
    // Typing at 5 makes "alpha gamma beta", so gamma is at 6, and Find selects all five of its
    // letters.
    QTest::keyClicks(&box, QStringLiteral(" gamma"));
    QCOMPARE(box.Find(QStringLiteral("gamma"), 0), 6);
    QCOMPARE(box.SelLength(), 5);
    box.setSelStart(0);
    box.setSelLength(5);
    // "alpha" becomes "x", moving gamma from 6 to 2.
    box.setSelText(QStringLiteral("x"));
    QCOMPARE(box.Find(QStringLiteral("gamma"), 0), 2);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Find(QStringLiteral("gamma"), 0), 6);
    box.setText(QString());
    QCOMPARE(box.Find(QStringLiteral("gamma"), 0), -1);
}

// A line far longer than the window with no break opportunity: wrapped anywhere, and
// clicked, typed into, selected over its wrapped lines, copied, searched and undone in.
void TestRichTextBox::aLineWithoutBreaksEditsLikeAnyOther()
{
    // 12000 identical letters give no break opportunity, so the layout must wrap inside the word.
    const QString line(12000, u'q');
    RichTextBox box;
    box.resize(400, 300);
    box.show();
    box.activateWindow();
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.setText(line);
    QApplication::processEvents();
    // More than 50 wrapped lines in a 400 pixel wide box shows that the line was wrapped.
    QVERIFY(box.document()->firstBlock().layout()->lineCount() > 50);

    // A click near the top-left lands within the first few wrapped lines, which puts the caret
    // between 0 and 200 and its rectangle across y 45.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(60, 45));
    const int at = box.SelStart();
    QVERIFY(at > 0 && at < 200);
    QVERIFY(box.cursorRect().top() <= 45 && box.cursorRect().bottom() >= 45);
    QTest::keyClicks(&box, QStringLiteral("xyz"));
    QCOMPARE(box.Text(), QString(line).insert(at, QStringLiteral("xyz")));
    QCOMPARE(box.SelStart(), at + 3);

    // Two wrapped lines down, then to the end of that line: copied as it is.
    QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier);
    const int selected = box.SelLength();
    const QTextLayout* lines = box.document()->firstBlock().layout();
    // The wrapped line two below the caret's; the selection must end where that line ends.
    const QTextLine third = lines->lineAt(lines->lineForTextPosition(at + 3).lineNumber() + 2);
    QCOMPARE(at + 3 + selected, third.textStart() + third.textLength());
    box.copy();
    // Copy and SelText agree, and the copied text has exactly as many characters as the selection.
    QCOMPARE(QGuiApplication::clipboard()->text(), box.SelText());
    QCOMPARE(box.SelText().size(), selected);

    // "needle" is the only such run, well after the "xyz" typed near the start, so Find returns
    // 9000 and scrolls the match into view.
    box.setSelStart(9000);
    QTest::keyClicks(&box, QStringLiteral("needle"));
    QCOMPARE(box.Find(QStringLiteral("needle"), 0), 9000);
    QCOMPARE(box.SelLength(), 6);
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));

    // Two undo steps take back both typed runs, leaving the original line.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), line);
}

// An inline image is an object of the document: plain text, a save and the clipboard
// get the characters around it only.
void TestRichTextBox::imagesAreNoText()
{
    RichTextBox box;
    box.setText(QStringLiteral("ab\r\ncd"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The image is registered under the name the image format below refers to.
    box.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("img")), image);
    QTextCursor cursor(box.document());
    cursor.setPosition(1);
    QTextImageFormat format;
    format.setName(QStringLiteral("img"));
    // Inserted at 1, between "a" and "b", the image takes one position: TextLength goes from 5 to
    // 6.
    cursor.insertImage(format);
    QCOMPARE(box.TextLength(), 6);
    QCOMPARE(box.Text(), QStringLiteral("ab\r\ncd"));
    box.setSelStart(0);
    box.setSelLength(4);
    // Positions 0 to 3 are "a", the image, "b" and the line end; the image leaves no character in
    // the selected text.
    QCOMPARE(box.SelText(), QStringLiteral("ab\r\n"));
}

// ---- selection ------------------------------------------------------------------

void TestRichTextBox::selection_data()
{
    // Requested start and length, then what the box reads back after clamping, and the selected
    // text.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("readStart");
    QTest::addColumn<int>("readLength");
    QTest::addColumn<QString>("selected");
    // The document is "ab\r\ncd": five positions, the line break one of them.
    QTest::newRow("caret only") << 1 << 0 << 1 << 0 << QString();
    QTest::newRow("one character") << 0 << 1 << 0 << 1 << QStringLiteral("a");
    QTest::newRow("over the line break") << 1 << 3 << 1 << 3 << QStringLiteral("b\r\nc");
    QTest::newRow("the line break alone") << 2 << 1 << 2 << 1 << QStringLiteral("\r\n");
    QTest::newRow("all") << 0 << 5 << 0 << 5 << QStringLiteral("ab\r\ncd");
    // Lengths are clamped to the end: from 3 only 2 positions remain, and from 1 the largest int
    // gives 4.
    QTest::newRow("length beyond the end") << 3 << 100 << 3 << 2 << QStringLiteral("cd");
    // Starts are clamped into 0 to 5, even the smallest int, and a negative length selects
    // nothing.
    QTest::newRow("start beyond the end") << 99 << 2 << 5 << 0 << QString();
    QTest::newRow("negative start") << -7 << 2 << 0 << 2 << QStringLiteral("ab");
    QTest::newRow("negative length") << 2 << -3 << 2 << 0 << QString();
    QTest::newRow("largest length") << 1 << std::numeric_limits<int>::max() << 1 << 4 << QStringLiteral("b\r\ncd");
    QTest::newRow("smallest start") << std::numeric_limits<int>::min() << 1 << 0 << 1 << QStringLiteral("a");
}

void TestRichTextBox::selection()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, readStart);
    QFETCH(int, readLength);
    QFETCH(QString, selected);
    RichTextBox box;
    box.setText(QStringLiteral("ab\r\ncd"));
    // an earlier selection must not survive writing the start
    box.setSelStart(0);
    box.setSelLength(5);
    box.setSelStart(start);
    QCOMPARE(box.SelStart(), readStart);
    QCOMPARE(box.SelLength(), 0);
    QCOMPARE(box.SelText(), QString());
    // The widget's own cursor follows the start that was written.
    QCOMPARE(box.textCursor().position(), readStart);
    box.setSelLength(length);
    QCOMPARE(box.SelStart(), readStart);
    QCOMPARE(box.SelLength(), readLength);
    QCOMPARE(box.SelText(), selected);
    // writing 0 leaves nothing selected
    box.setSelLength(0);
    QCOMPARE(box.SelText(), QString());
    QCOMPARE(box.SelStart(), readStart);
}

void TestRichTextBox::setSelText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("text");
    // caret is where the caret stands afterwards: just past the inserted text, with nothing
    // selected.
    QTest::addColumn<int>("caret");
    // The document is "ab\r\ncd".
    QTest::newRow("insert at the caret") << 1 << 0 << QStringLiteral("XY") << QStringLiteral("aXYb\r\ncd") << 3;
    QTest::newRow("insert at the end") << 5 << 0 << QStringLiteral("!") << QStringLiteral("ab\r\ncd!") << 6;
    QTest::newRow("replace the selection") << 1 << 3 << QStringLiteral("-") << QStringLiteral("a-d") << 2;
    QTest::newRow("delete the selection") << 0 << 2 << QString() << QStringLiteral("\r\ncd") << 0;
    // "1\r\n2" is three positions (1, line end, 2), so the caret ends at 3; lone LF and lone CR
    // give the same.
    QTest::newRow("CR LF") << 0 << 0 << QStringLiteral("1\r\n2") << QStringLiteral("1\r\n2ab\r\ncd") << 3;
    QTest::newRow("lone LF") << 0 << 0 << QStringLiteral("1\n2") << QStringLiteral("1\r\n2ab\r\ncd") << 3;
    QTest::newRow("lone CR") << 0 << 0 << QStringLiteral("1\r2") << QStringLiteral("1\r\n2ab\r\ncd") << 3;
    // A lone CR and a CR LF are two line ends: two positions, caret at 2.
    QTest::newRow("CR CR LF") << 0 << 0 << QStringLiteral("\r\r\n") << QStringLiteral("\r\n\r\nab\r\ncd") << 2;
    // The marker is kept as one position and reads back as U+FFFD.
    QTest::newRow("frame marker") << 1 << 0 << QStringLiteral("\uFDD0") << QStringLiteral("a\uFFFDb\r\ncd") << 2;
    QTest::newRow("every character kept")
        << 2 << 0 << QStringLiteral("\u00A0\t\u0081") << QStringLiteral("ab\u00A0\t\u0081\r\ncd") << 5;
}

void TestRichTextBox::setSelText()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, inserted);
    QFETCH(QString, text);
    QFETCH(int, caret);
    RichTextBox box;
    box.setText(QStringLiteral("ab\r\ncd"));
    box.setSelStart(start);
    box.setSelLength(length);
    box.setSelText(inserted);
    QCOMPARE(box.Text(), text);
    QCOMPARE(box.SelStart(), caret);
    QCOMPARE(box.SelLength(), 0);
}

// ---- fonts ----------------------------------------------------------------------

void TestRichTextBox::selectionFontAppliesToTheSelectionOnly()
{
    RichTextBox box;
    box.setText(QStringLiteral("abc\r\ndef"));
    // The format of the first character is the reference for the characters outside the selection.
    const QTextCharFormat before = formatAt(box, 0);
    box.setSelStart(2);
    // Positions 2 to 5 are "c", the line break, "d" and "e".
    box.setSelLength(4); // "c", the line break, "de"
    box.setSelFontName(QStringLiteral("DejaVu Serif"));
    box.setSelFontSize(21.5);
    for (int i = 0; i < box.TextLength(); ++i) {
        const QTextCharFormat format = formatAt(box, i);
        // Positions 2 through 5 must take the new family and size, and all others keep theirs.
        const bool selected = i >= 2 && i < 6;
        if (i == 3)
            continue; // the line break has no character format of its own
        QCOMPARE(format.fontFamilies().toStringList().value(0) == QStringLiteral("DejaVu Serif"), selected);
        QCOMPARE(format.fontPointSize() == 21.5, selected);
        if (!selected)
            QCOMPARE(format.fontPointSize(), before.fontPointSize());
    }
    // the selection stays as it was
    QCOMPARE(box.SelStart(), 2);
    QCOMPARE(box.SelLength(), 4);
    QCOMPARE(box.Text(), QStringLiteral("abc\r\ndef"));

    // sizes that no font has leave the text as it is
    box.setSelFontSize(0);
    box.setSelFontSize(-3);
    QCOMPARE(formatAt(box, 2).fontPointSize(), 21.5);
}

void TestRichTextBox::selectionFontWithNothingSelectedIsForTyping()
{
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(QString());
    box.setSelFontName(QStringLiteral("DejaVu Serif"));
    box.setSelFontSize(30);
    QCOMPARE(box.Text(), QString());
    // the empty paragraph carries the font, so it lasts however the caret moves
    QCOMPARE(box.document()->firstBlock().charFormat().fontPointSize(), 30.0);
    box.setSelStart(0);
    QTest::keyClicks(&box, QStringLiteral("hi"));
    QCOMPARE(box.Text(), QStringLiteral("hi"));
    // Both typed characters carry the family and size chosen before any text existed.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(formatAt(box, i).fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
        QCOMPARE(formatAt(box, i).fontPointSize(), 30.0);
    }

    // in the middle of text, only what is typed there takes it
    box.setText(QStringLiteral("abc"));
    box.setSelStart(1);
    // With the caret between "a" and "b", the size applies only to what is typed there.
    box.setSelFontSize(40);
    QTest::keyClick(&box, Qt::Key_X);
    QCOMPARE(box.Text(), QStringLiteral("axbc"));
    QCOMPARE(formatAt(box, 1).fontPointSize(), 40.0);
    // The neighbours "a", "b" and "c" keep their size.
    for (int i : {0, 2, 3})
        QVERIFY(formatAt(box, i).fontPointSize() != 40.0);
}

// ---- files ----------------------------------------------------------------------

void TestRichTextBox::loadFile_data()
{
    QTest::addColumn<QString>("path");
    // failure is 0 when the load succeeds, otherwise the number the failed result carries.
    QTest::addColumn<int>("failure"); // 0: loads
    QTest::addColumn<QString>("text");
    const QString rtf = dir_.filePath(QStringLiteral("markup.rtf"));
    // An RTF header in a file is loaded as plain characters, not read as markup.
    writeFile(rtf, QByteArrayLiteral("{\\rtf1\\ansi {\\b bold}\\par }\n"));
    const QString bytes = dir_.filePath(QStringLiteral("every byte.bin"));
    writeFile(bytes, allBytes());
    const QString empty = dir_.filePath(QStringLiteral("empty.txt"));
    writeFile(empty, QByteArray());
    const QString utf8 = dir_.filePath(QStringLiteral("utf8.txt"));
    // UTF-8 text, loaded with its characters intact.
    writeFile(utf8, QString::fromUtf8("Grüße — Καλημέρα, 你好\n").toUtf8());
    // A file of 3 GB that takes no room on disk: it must be refused before it is read.
    const QString huge = dir_.filePath(QStringLiteral("huge.txt"));
    {
        // The inner scope closes the file before any row reads it; resize only sets its length, so
        // it takes no disk space.
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(3LL * 1024 * 1024 * 1024));
    }
    QTest::newRow("markup shows as characters") << rtf << 0 << QStringLiteral("{\\rtf1\\ansi {\\b bold}\\par }\r\n");
    // A file of every byte reads as the 8-bit decoding of those bytes, with CR and LF made into CR
    // LF.
    QTest::newRow("every byte") << bytes << 0 << withCrLf(Codec8Bit::decode(allBytes()));
    QTest::newRow("empty file") << empty << 0 << QString();
    QTest::newRow("UTF-8 shows its characters") << utf8 << 0 << QString::fromUtf8("Grüße — Καλημέρα, 你好\r\n");
    // Each failure row leaves the old "kept" text in place.
    QTest::newRow("too large for a document") << huge << 7 << QStringLiteral("kept");
    QTest::newRow("missing file") << dir_.filePath(QStringLiteral("missing.txt")) << 53 << QStringLiteral("kept");
    QTest::newRow("missing folder") << dir_.filePath(QStringLiteral("no/such.txt")) << 76 << QStringLiteral("kept");
    QTest::newRow("empty path") << QString() << 53 << QStringLiteral("kept");
    QTest::newRow("a folder") << dir_.path() << 75 << QStringLiteral("kept");
}

void TestRichTextBox::loadFile()
{
    QFETCH(QString, path);
    QFETCH(int, failure);
    QFETCH(QString, text);
    RichTextBox box;
    // "kept" must survive every failed load.
    box.setText(QStringLiteral("kept"));
    QSignalSpy user(&box, &RichTextBox::UserChanged);
    const Result<TextFile::Form> result = box.LoadFile(path);
    // A successful result compares as 0, a failed one by its failure number.
    QCOMPARE(result ? 0 : result.failure().number, failure);
    if (!result)
        QVERIFY(!result.failure().description.isEmpty());
    QCOMPARE(box.Text(), text);
    // Loading a file is not the user's change, whether it succeeds or fails.
    QCOMPARE(user.count(), 0);
}

// ---- placement ------------------------------------------------------------------

void TestRichTextBox::placement_data()
{
    // in pixels, so that the cases hold at any resolution
    QTest::addColumn<QRectF>("requested");
    // Requested pixels go in as twips; placed is the resulting geometry inside a 400 by 300
    // parent.
    QTest::addColumn<QRect>("placed");
    QTest::newRow("inside") << QRectF(10, 20, 200, 100) << QRect(10, 20, 200, 100);
    QTest::newRow("whole parent") << QRectF(0, 0, 400, 300) << QRect(0, 0, 400, 300);
    // Each edge rounds to the nearest pixel: 0.4 to 0, 0.6 to 1, 99.6 to 100 and 50.2 to 50.
    QTest::newRow("fractions round") << QRectF(0.4, 0.6, 99.6, 50.2) << QRect(0, 1, 100, 50);
    // The size is cut to what fits in the parent: 400 wide from x 0, and 300 - 40 = 260 high.
    QTest::newRow("wider than the parent") << QRectF(0, 40, 585, 345) << QRect(0, 40, 400, 260);
    // Negative sizes become 0.
    QTest::newRow("negative size") << QRectF(5, 5, -20, -1) << QRect(5, 5, 0, 0);
    // Starting past the parent's 400 pixel width leaves width 0, while 10 + 50 fits in the height.
    QTest::newRow("beyond the parent") << QRectF(450, 10, 50, 50) << QRect(450, 10, 0, 50);
}

void TestRichTextBox::placement()
{
    QFETCH(QRectF, requested);
    QFETCH(QRect, placed);
    QWidget parent;
    parent.resize(400, 300);
    auto* box = new RichTextBox(&parent);
    // Converting with the X and Y scales gives the twips values the setters take.
    const double left = Twips::fromPixelsX(requested.x()), top = Twips::fromPixelsY(requested.y());
    const double width = Twips::fromPixelsX(requested.width()), height = Twips::fromPixelsY(requested.height());
    box->setLeft(left);
    box->setTop(top);
    box->setWidth(width);
    box->setHeight(height);
    QCOMPARE(box->geometry(), placed);
    // the twips as given, fractions and all
    QCOMPARE(box->Left(), left);
    QCOMPARE(box->Top(), top);
    QCOMPARE(box->Width(), width);
    QCOMPARE(box->Height(), height);
}

void TestRichTextBox::placementFollowsTheParentsSize()
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    auto* box = new RichTextBox(&parent);
    // Asks for 500 by 400 pixels at y 30, more than the 300 by 200 parent holds: 300 wide, 200 -
    // 30 = 170 high.
    box->setTop(Twips::fromPixelsY(30));
    box->setWidth(Twips::fromPixelsX(500));
    box->setHeight(Twips::fromPixelsY(400));
    QCOMPARE(box->geometry(), QRect(0, 30, 300, 170));
    parent.resize(600, 300);
    // As the parent grows the requested size returns, limited to what fits: width 500, height 300
    // - 30 = 270.
    QCOMPARE(box->geometry(), QRect(0, 30, 500, 270));
    parent.resize(100, 20);
    // In a 100 by 20 parent the top at 30 is past the bottom, so the height is 0.
    QCOMPARE(box->geometry(), QRect(0, 30, 100, 0));
    // also under a new parent
    QWidget other;
    other.resize(250, 130);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    box->setParent(&other);
    // Under the new parent the clipping follows its size: 250 wide and 130 - 30 = 100 high.
    QCOMPARE(box->geometry(), QRect(0, 30, 250, 100));
    parent.resize(700, 700);
    // The old parent's size no longer matters.
    QCOMPARE(box->geometry(), QRect(0, 30, 250, 100));
    other.resize(260, 500);
    // The requested height of 400 fits in 500 - 30, so only the width is cut, to 260.
    QCOMPARE(box->geometry(), QRect(0, 30, 260, 400));
    delete box;
}

void TestRichTextBox::accessible()
{
    RichTextBox box;
    box.setText(QStringLiteral("read me\r\nplease"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box must expose an accessible interface with a name and a text interface.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(iface);
    QVERIFY(!iface->text(QAccessible::Name).isEmpty());
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    // Both count the line end as one position.
    QCOMPARE(text->characterCount(), box.TextLength());
    QVERIFY(text->text(0, 7) == QStringLiteral("read me"));
}

// ---- notes ----------------------------------------------------------------------

// The pointer resting on a footnote's or endnote's mark shows the note's text; on the
// body's own text it shows nothing.
void TestRichTextBox::hoveringANoteMarkShowsItsNote()
{
    // The fixture's form is shown so that hovering can raise tooltips, and its host collects
    // anything unexpected.
    FormFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    RichTextBox& box = *f.form->RichTextBox1;
    QFile file(QStringLiteral(CORVANA_FIXTURES "/notes/footnote-endnote.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // setTextRTF is given the raw RTF file, footnote and endnote included.
    box.setTextRTF(file.readAll());
    const QString text = box.Text();
    QVERIFY(text.startsWith(QStringLiteral("A sentence with a footnote1 and an endnote2 in one line.")));
    // The middle of the character at a position, in the viewport.
    const auto middleOf = [&box](int position) {
        QTextCursor cursor(box.document());
        cursor.setPosition(position);
        const QRect left = box.cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect right = box.cursorRect(cursor);
        return QPoint((left.left() + right.left()) / 2, left.center().y());
    };
    // "footnote" is 8 letters, so + 8 is the mark "1" after it; "endnote" is 7, so + 7 is the mark
    // "2".
    const int footnoteMark = int(text.indexOf(QStringLiteral("footnote1"))) + 8;
    const int endnoteMark = int(text.indexOf(QStringLiteral("endnote2"))) + 7;

    QTest::mouseMove(box.viewport(), middleOf(footnoteMark));
    // The tooltip appears after a delay, so QTRY polls until it is shown.
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("The footnote explains the sentence.")),
             qPrintable(QToolTip::text()));

    QTest::mouseMove(box.viewport(), middleOf(endnoteMark));
    QTRY_VERIFY2(QToolTip::text().contains(QStringLiteral("The endnote comes after the body.")),
                 qPrintable(QToolTip::text()));

    // "sentence" + 3 is its "t", ordinary body text, so the tooltip has to go away.
    QTest::mouseMove(box.viewport(), middleOf(int(text.indexOf(QStringLiteral("sentence"))) + 3));
    QTRY_VERIFY(!QToolTip::isVisible());
    QVERIFY(f.host.unexpected.isEmpty());
}

// Creates the application object and runs every private slot of TestRichTextBox.
QTEST_MAIN(TestRichTextBox)
#include "tst_richtextbox.moc"
