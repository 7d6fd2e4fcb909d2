/*
 * Drives the form's Cut, Copy and Paste commands against the real system clipboard. It checks the
 * box's text and selection, the application's TextChanged flag, and any message the fixture's host
 * records. Each test builds a FormFixture, fills its RichTextBox, sets a selection with select,
 * puts known data on the clipboard, runs one command and then compares. Only plain text crosses
 * the clipboard: copies offer text/plain alone, and pasted text takes the formatting at the caret.
 * Line breaks are LF on the clipboard and CR LF in the box's Text, while SelStart and SelLength
 * count each break as one character.
 */
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <functional>

namespace {

// Picks which command a cutAndCopy row runs.
enum class Command { Cut, Copy };
using FillClipboard = std::function<void(QMimeData&)>;

QClipboard& clipboard()
{
    return *QGuiApplication::clipboard();
}

// The clipboard takes ownership of the QMimeData it is given, so the object is made on the heap
// and not deleted here; fill decides which formats it offers.
void putOnClipboard(const FillClipboard& fill)
{
    auto* data = new QMimeData;
    fill(*data);
    clipboard().setMimeData(data);
}

// Start is set before length, and rows read a selection as length characters from start; for
// example, 4 and 3 in "Hello world" is "o w".
void select(RichTextBox& box, int start, int length)
{
    box.setSelStart(start);
    box.setSelLength(length);
}

// Appends text in the given font, weight and colour at the end of the document.
void appendRun(RichTextBox& box, const QString& text, const QString& family, double points, bool bold = false,
               QColor colour = Qt::black)
{
    // Each run gets its own family, size, weight and colour, so a later check can tell which run a
    // character's format came from.
    QTextCharFormat format;
    format.setFontFamilies({family});
    format.setFontPointSize(points);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setForeground(colour);
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

QTextCharFormat formatAt(const RichTextBox& box, int position)
{
    QTextCursor cursor(box.document());
    // Reading at position + 1 means formatAt(box, 5) gives the format of the character at offset
    // 5.
    cursor.setPosition(position + 1); // the format of the character before the cursor
    return cursor.charFormat();
}

} // namespace

// Registering both types lets QTest data columns hold a Command and a FillClipboard.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(FillClipboard)

class TestClipboard : public QObject {
    Q_OBJECT

private slots:
    void clipboardIsAvailable();
    void cutAndCopy_data();
    void cutAndCopy();
    void paste_data();
    void paste();
    void pasteWithoutTextOnTheClipboard_data();
    void pasteWithoutTextOnTheClipboard();
    void aLinkToAPageIsText();
    void formattingNeverReachesTheClipboard();
    void pastedTextBringsNoFormatting();
    void menuItemsRunTheCommands();
};

// QTest runs slots in declaration order, so a clipboard that does not keep what it is given fails
// here before the command tests run.
void TestClipboard::clipboardIsAvailable()
{
    // The commands are tested through the real clipboard; make sure it holds what it is given.
    clipboard().setText(QStringLiteral("probe"));
    QCOMPARE(clipboard().text(), QStringLiteral("probe"));
}

void TestClipboard::cutAndCopy_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("textChangedBefore");
    QTest::addColumn<QString>("expectedClipboard");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedStart");
    QTest::addColumn<bool>("expectedTextChanged");

    // clang-format off
    QTest::newRow("cut a selection") << Command::Cut << "Hello world" << 0 << 6 << false
                                     << "Hello " << "world" << 0 << true;
    QTest::newRow("cut in the middle") << Command::Cut << "Hello world" << 4 << 3 << false
                                       << "o w" << "Hellorld" << 4 << true;
    // An empty cut still replaces the clipboard with empty text and sets TextChanged, even though
    // the text stays the same.
    QTest::newRow("cut with nothing selected") << Command::Cut << "Hello" << 2 << 0 << false
                                               << "" << "Hello" << 2 << true;
    // Offsets count CR LF as one. From 2, seven characters are e, break, t, w, o, break and t,
    // which leaves "on" followed by "hree".
    QTest::newRow("cut across lines: LF on the clipboard") << Command::Cut << "one\r\ntwo\r\nthree" << 2 << 7 << false
                                                           << "e\ntwo\nt" << "onhree" << 2 << true;
    QTest::newRow("copy a selection") << Command::Copy << "Hello world" << 6 << 5 << false
                                      << "world" << "Hello world" << 6 << false;
    // Copy leaves the flag as it found it, whether set or clear.
    QTest::newRow("copy keeps TextChanged set") << Command::Copy << "Hello world" << 6 << 5 << true
                                                << "world" << "Hello world" << 6 << true;
    QTest::newRow("copy with nothing selected") << Command::Copy << "Hello" << 5 << 0 << false
                                                << "" << "Hello" << 5 << false;
    QTest::newRow("copy across lines: LF on the clipboard") << Command::Copy << "one\r\ntwo" << 0 << 7 << false
                                                            << "one\ntwo" << "one\r\ntwo" << 0 << false;
    QTest::newRow("copy of accented text") << Command::Copy << QString::fromUtf16(u"caf\u00e9 \u20ac") << 0 << 6 << false
                                           << QString::fromUtf16(u"caf\u00e9 \u20ac") << QString::fromUtf16(u"caf\u00e9 \u20ac") << 0 << false;
    // clang-format on
}

void TestClipboard::cutAndCopy()
{
    QFETCH(Command, command);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, textChangedBefore);
    QFETCH(QString, expectedClipboard);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedStart);
    QFETCH(bool, expectedTextChanged);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(text);
    select(box, start, length);
    // The flag is set per row, so a command that sets it can be told apart from one that only
    // keeps it.
    App.TextChanged = textChangedBefore;
    // What was there before is replaced, also by an empty selection.
    clipboard().setText(QStringLiteral("previous"));

    if (command == Command::Cut)
        f.form->EditCut();
    else
        f.form->EditCopy();

    QCOMPARE(clipboard().text(), expectedClipboard);
    QVERIFY(clipboard().mimeData()->hasText());
    QCOMPARE(box.Text(), expectedText);
    QCOMPARE(box.SelStart(), expectedStart);
    // Copy keeps the selection's length, while cut leaves an empty selection at its start.
    QCOMPARE(box.SelLength(), command == Command::Copy ? length : 0);
    QCOMPARE(App.TextChanged, expectedTextChanged);
    QVERIFY2(f.host.unexpected.isEmpty(), qPrintable(f.host.unexpected.join(QLatin1Char('\n'))));
    QVERIFY(f.host.shownMessages.empty());
}

void TestClipboard::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("clipboardText");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedCaret");

    // clang-format off
    QTest::newRow("insert at the caret") << "Hello world" << 5 << 0 << ", dear"
                                         << "Hello, dear world" << 11;
    QTest::newRow("insert at the start") << "world" << 0 << 0 << "Hello "
                                         << "Hello world" << 6;
    QTest::newRow("insert into an empty document") << "" << 0 << 0 << "abc"
                                                   << "abc" << 3;
    QTest::newRow("replace the selection") << "Hello world" << 6 << 5 << "there"
                                           << "Hello there" << 11;
    // The seven characters "one", the break and "two" cover the whole text, so after the x the
    // caret is at 1.
    QTest::newRow("replace everything") << "one\r\ntwo" << 0 << 7 << "x"
                                        << "x" << 1;
    QTest::newRow("empty clipboard text deletes the selection") << "Hello world" << 5 << 6 << ""
                                                                << "Hello" << 5;
    // Each kind of line end becomes CR LF in the box. The caret at 4 counts a, 1, the break and 2.
    QTest::newRow("LF breaks a line") << "ab" << 1 << 0 << "1\n2"
                                      << "a1\r\n2b" << 4;
    QTest::newRow("CR LF breaks a line") << "ab" << 1 << 0 << "1\r\n2"
                                         << "a1\r\n2b" << 4;
    QTest::newRow("CR breaks a line") << "ab" << 1 << 0 << "1\r2"
                                      << "a1\r\n2b" << 4;
    // Counting one per break, a, b, c and three breaks put the caret at 6.
    QTest::newRow("mixed line ends, trailing break") << "" << 0 << 0 << "a\r\nb\rc\n"
                                                     << "a\r\nb\r\nc\r\n" << 6;
    // clang-format on
}

void TestClipboard::paste()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, clipboardText);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedCaret);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(text);
    select(box, start, length);
    App.TextChanged = false;
    clipboard().setText(clipboardText);

    f.form->EditPaste();

    QCOMPARE(box.Text(), expectedText);
    QCOMPARE(box.SelStart(), expectedCaret);
    QCOMPARE(box.SelLength(), 0);
    QVERIFY(App.TextChanged);
    QCOMPARE(clipboard().text(), clipboardText); // pasting leaves the clipboard as it was
    QVERIFY(f.host.shownMessages.empty());
    QVERIFY2(f.host.unexpected.isEmpty(), qPrintable(f.host.unexpected.join(QLatin1Char('\n'))));
}

void TestClipboard::pasteWithoutTextOnTheClipboard_data()
{
    QTest::addColumn<FillClipboard>("fill");
    QTest::addColumn<bool>("textChangedBefore");

    // One 8x8 red image serves both picture rows, and each row's lambda captures its own copy.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QTest::newRow("a picture only") << FillClipboard([picture](QMimeData& d) { d.setImageData(picture); }) << false;
    QTest::newRow("a picture only, document already changed")
        << FillClipboard([picture](QMimeData& d) { d.setImageData(picture); }) << true;
    QTest::newRow("nothing at all") << FillClipboard([](QMimeData&) {}) << false;
    QTest::newRow("data of another program's own format")
        << FillClipboard([](QMimeData& d) { d.setData("application/x-other", "bytes"); }) << false;
    // What file managers put there on Copy: the files' addresses, often offered as text too.
    const QList<QUrl> files = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/tmp/my notes/b.txt"))};
    // Local files offered as URLs alone, or with their addresses or paths also offered as text,
    // are not text to paste.
    QTest::newRow("a list of files only") << FillClipboard([files](QMimeData& d) { d.setUrls(files); }) << false;
    QTest::newRow("a list of files, offered as text too") << FillClipboard([files](QMimeData& d) {
        d.setUrls(files);
        d.setText(QStringLiteral("file:///tmp/a.txt\nfile:///tmp/my%20notes/b.txt"));
    }) << false;
    QTest::newRow("a list of files with their paths as text, document already changed")
        << FillClipboard([files](QMimeData& d) {
               d.setUrls(files);
               d.setText(QStringLiteral("/tmp/a.txt\n/tmp/my notes/b.txt"));
           })
        << true;
    // This row has no URLs, only the desktop's own copied-files format beside a path as text; the
    // check below admits it by that format's name.
    QTest::newRow("files copied in a file manager of another desktop") << FillClipboard([files](QMimeData& d) {
        d.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt");
        d.setText(QStringLiteral("/tmp/a.txt"));
    }) << false;
}

void TestClipboard::pasteWithoutTextOnTheClipboard()
{
    QFETCH(FillClipboard, fill);
    QFETCH(bool, textChangedBefore);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("Hello world"));
    select(box, 2, 3);
    App.TextChanged = textChangedBefore;
    putOnClipboard(fill);
    // The check that follows guards the rows themselves: each must offer no text, or text that
    // comes with URLs or with the copied-files format.
    const QMimeData* offered = clipboard().mimeData();
    // No text at all, or text that only names files.
    QVERIFY(!offered->hasText() || offered->hasUrls() ||
            offered->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    // The host answers the single expected message with OK.
    f.host.messageAnswers.push_back(MsgAnswer::OK);

    f.form->EditPaste();

    // Exactly one message is shown, with an empty title, an OK button alone, no icon and no help
    // file.
    QCOMPARE(f.host.shownMessages.size(), size_t(1));
    const MessageBoxRequest& shown = f.host.shownMessages.front();
    QCOMPARE(shown.text, QStringLiteral("There is no text on the Clipboard."));
    QVERIFY(shown.title.isEmpty()); // the application's title, "Corvana"
    QCOMPARE(shown.buttons, MsgButtons::OK);
    QCOMPARE(shown.icon, MsgIcon::None);
    QVERIFY(shown.helpFile.isEmpty());
    // The box's text, selection and TextChanged flag stay as they were.
    QCOMPARE(box.Text(), QStringLiteral("Hello world"));
    QCOMPARE(box.SelStart(), 2);
    QCOMPARE(box.SelLength(), 3);
    QCOMPARE(App.TextChanged, textChangedBefore);
    QVERIFY(f.host.unexpected.isEmpty());
}

// A browser's copied link comes as an address and as its text: that is text to paste,
// unlike a list of local files.
void TestClipboard::aLinkToAPageIsText()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("see "));
    select(box, 4, 0);
    putOnClipboard([](QMimeData& d) {
        d.setUrls({QUrl(QStringLiteral("https://example.org/a page"))});
        d.setText(QStringLiteral("https://example.org/a%20page"));
    });

    f.form->EditPaste();

    // The text form, with its %20, is what gets pasted, not the address held in the URL list.
    QCOMPARE(box.Text(), QStringLiteral("see https://example.org/a%20page"));
    QVERIFY(App.TextChanged);
    QVERIFY(f.host.shownMessages.empty());
}

void TestClipboard::formattingNeverReachesTheClipboard()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QString());
    // The runs are "plain " at 0 to 5, "bold red" at 6 to 13 and " mono" at 14 to 18. From 3,
    // thirteen characters reach from "in" to "m".
    appendRun(box, QStringLiteral("plain "), QStringLiteral("DejaVu Sans"), 10);
    appendRun(box, QStringLiteral("bold red"), QStringLiteral("DejaVu Serif"), 18, true, Qt::red);
    appendRun(box, QStringLiteral(" mono"), QStringLiteral("DejaVu Sans Mono"), 8);
    App.TextChanged = false;

    // Copy runs first because cut removes the selected text. The clipboard is cleared each time,
    // so the formats checked come from the command itself.
    for (auto command : {&Form1::EditCopy, &Form1::EditCut}) {
        select(box, 3, 13);
        clipboard().clear();
        (f.form.get()->*command)();
        const QMimeData* data = clipboard().mimeData();
        QCOMPARE(data->text(), QStringLiteral("in bold red m"));
        QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
        QVERIFY(!data->hasHtml());
        if (command == &Form1::EditCopy)
            QCOMPARE(box.Text(), QStringLiteral("plain bold red mono"));
    }
    // After the cut, only "pla" and "ono" are left.
    QCOMPARE(box.Text(), QStringLiteral("plaono"));
}

void TestClipboard::pastedTextBringsNoFormatting()
{
    // Copy from a text in several fonts, then paste it back inside the plain run: the
    // characters come back in the font at the caret, not in their former ones.
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QString());
    appendRun(box, QStringLiteral("plain text"), QStringLiteral("DejaVu Sans"), 10);
    appendRun(box, QStringLiteral("BOLD"), QStringLiteral("DejaVu Serif"), 18, true, Qt::red);
    // "BOLD" sits at 10 to 13. After the copy, the caret moves to 5 inside the plain run, and
    // pasting there makes 5 to 8 the pasted copy.
    select(box, 10, 4);
    f.form->EditCopy();
    box.setSelStart(5);
    f.form->EditPaste();
    QCOMPARE(box.Text(), QStringLiteral("plainBOLD textBOLD"));
    for (int p = 5; p < 9; ++p) {
        const QTextCharFormat format = formatAt(box, p);
        QCOMPARE(format.font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(format.fontPointSize(), 10.0);
        QCOMPARE(format.fontWeight(), int(QFont::Normal));
        QCOMPARE(format.foreground().color(), QColor(Qt::black));
    }

    // A clipboard that offers formatted text as well: only its plain text comes in.
    putOnClipboard([](QMimeData& d) {
        d.setHtml(QStringLiteral("<b style=\"font-family:'DejaVu Serif'; font-size:30pt\">Big</b> <i>news</i>"));
        d.setText(QStringLiteral("Big news"));
    });
    // Pasting at 0 brings in only "Big news", in the plain run's font. The HTML's serif face,
    // 30-point size, bold and italics are all dropped.
    box.setSelStart(0);
    f.form->EditPaste();
    QCOMPARE(box.Text(), QStringLiteral("Big newsplainBOLD textBOLD"));
    for (int p = 0; p < 8; ++p) {
        const QTextCharFormat format = formatAt(box, p);
        QCOMPARE(format.font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(format.fontPointSize(), 10.0);
        QCOMPARE(format.fontWeight(), int(QFont::Normal));
        QVERIFY(!format.fontItalic());
    }
    QVERIFY(f.host.unexpected.isEmpty());
}

void TestClipboard::menuItemsRunTheCommands()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("abc def"));
    App.TextChanged = false;

    select(box, 4, 3);
    // Menu items are found by name and triggered as a user would trigger them. Copy leaves
    // TextChanged clear, while cut sets it.
    f.form->menuItem(QStringLiteral("EditCopy"))->trigger();
    QCOMPARE(clipboard().text(), QStringLiteral("def"));
    QVERIFY(!App.TextChanged);

    select(box, 0, 4);
    f.form->menuItem(QStringLiteral("EditCut"))->trigger();
    QCOMPARE(clipboard().text(), QStringLiteral("abc "));
    QCOMPARE(box.Text(), QStringLiteral("def"));
    QVERIFY(App.TextChanged);

    App.TextChanged = false;
    box.setSelStart(3);
    // The toolbar's bPaste button pastes at caret 3, the end of "def", giving "defabc ".
    f.form->Toolbar1_ButtonClick(QStringLiteral("bPaste"));
    QCOMPARE(box.Text(), QStringLiteral("defabc "));
    QVERIFY(App.TextChanged);
    QVERIFY(f.host.unexpected.isEmpty());
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
