// RTF as the programs people use write it: Word from 97 to 365, Word for Mac, WordPad,
// TextEdit, Google Docs and Outlook. Each fixture in tests/fixtures/rtf/programs is
// small, written in its program's style and named after the behaviour it shows; the
// comment above its row says what the reader used to do with it.
#include "platform/richtext/RichTextBox.h"

#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(CORVANA_FIXTURES "/rtf/programs/") + name + QStringLiteral(".rtf"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s", qPrintable(name));
    return file.readAll();
}

// The format of the character at a position (the one after the position's gap).
QTextCharFormat formatAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

} // namespace

class TestRtfPrograms : public QObject {
    Q_OBJECT

private slots:
    void savedTextIsWhatTheWritingProgramShowed_data();
    void savedTextIsWhatTheWritingProgramShowed();
    void wordTableCellsKeepTheirFormats();
    void wordListParagraphsKeepTheirIndentsAndColours();
};

void TestRtfPrograms::savedTextIsWhatTheWritingProgramShowed_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");

    // Word names a row's table style with \ts15 among the row's properties, where it is
    // a plain value. The reader took \ts for the style sheet's {\*\ts15 ...} destination
    // and skipped the rest of the enclosing group: everything after the title.
    QTest::newRow("word2010-table-style-named-in-rows")
        << "word2010-table-style-named-in-rows"
        << u"Weekly menu\r\nMonday\tLeek soup\r\nTuesday\tFish pie\r\nEnjoy your meal."_qs;

    // A table nested in a cell, as Word writes it: \itap2 paragraphs, \nestcell, and the
    // row's end \nestrow among the nested row's properties; the copy for readers without
    // nested tables, {\nonesttables}, is left out. The reader lost the whole table at the
    // row's \ts11.
    QTest::newRow("word2003-nested-table")
        << "word2003-nested-table" << u"Rooms\r\nGround floor\tKitchen\tHall Study\tPantry\r\nUpstairs is let."_qs;

    // List paragraphs that name their list (\ls, \ilvl) and give no \listtext: the
    // marker comes from the list table's levels. The reader showed no marker at all.
    QTest::newRow("word2007-list-numbered-from-list-table")
        << "word2007-list-numbered-from-list-table"
        << u"Steps:\r\n1.\tOpen the lid\r\n2.\tPour the water\r\na)\tSlowly\r\nb)\tNot too hot\r\n2.i. Really not\r\n"
           u"3.\tClose the lid\r\n\u2022\tMind the steam\r\nDone."_qs;
    // A bullet given as the Symbol font's private code point U+F0B7 in a marker that
    // names no symbol font: the reader showed the private code point, a box on screen.
    QTest::newRow("openoffice2-list-bullet-in-private-code-point")
        << "openoffice2-list-bullet-in-private-code-point"
        << u"Vesicle Fusion\r\n\u2022\tCNTs bind with high specificity\r\n\u2022\tat neuromuscular junctions"_qs;

    // Word 2010's bullets: the Symbol font's dot, a Courier New "o", and Wingdings' small
    // square (byte A7), here once as \listtext and once made from the list table
    // (\u-3929, U+F0A7). The reader took every font of the symbol character set for the
    // Symbol font and showed a club suit; a SYMBOL field's Wingdings check mark showed
    // nothing.
    QTest::newRow("word2010-bullets-in-wingdings")
        << "word2010-bullets-in-wingdings"
        << u"\u2022\tClothes\r\no\tSocks\r\n\u25AA\tWool ones\r\n\u25AA\tSpare ones\r\nChecked \u2714"_qs;
    // SYMBOL fields keep their character in the instruction and leave the result empty.
    // The reader showed the empty result: nothing. A Wingdings picture shows as the
    // character Unicode has for it (74, a smiling face); without a font the number is a
    // character of the document's code page (Mac Roman 165 is a bullet).
    QTest::newRow("wordmac98-symbol-fields-without-result")
        << "wordmac98-symbol-fields-without-result"
        << u"Greek letters: \u03B1\u03B2\u0393\r\nArrows: \u2192\u21D2\r\nA picture character: \u263A and a "
           u"character of the text: \u2022"_qs;
    // A MACROBUTTON field shows the text after the macro's name, here an equation number
    // made of SEQ fields, and has no result of its own. The reader showed nothing.
    QTest::newRow("wordmac2004-macrobutton-display-text")
        << "wordmac2004-macrobutton-display-text" << u"Their product is (1.2), as shown."_qs;
    // Outlook keeps an HTML body's tags in {\*\htmltag} groups, which are left out, and
    // writes the text between them as RTF; the parts between \htmlrtf and \htmlrtf0 are
    // the RTF's own paragraph marks and spaces, which an HTML reader leaves out and the
    // document shows. Read so before; kept as a check beside the Word fixtures.
    QTest::newRow("outlook-html-body-tags-left-out")
        << "outlook-html-body-tags-left-out"
        << u"Hi Sam,\r\n\r\nThe minutes are attached\u00A0and the next meeting is on Friday."_qs;
    // A text box's text (\shptxt) is shown as a paragraph of its own where its shape is
    // anchored, and the copy that Word writes for older readers (\shprslt's drawing
    // object) is not. The reader left the text box out.
    QTest::newRow("word365-text-box-shown-once")
        << "word365-text-box-shown-once"
        << u"The board is wired as the diagram shows.\r\nPower supply (19V)\r\n\r\nCheck the fuse first."_qs;
}

void TestRtfPrograms::savedTextIsWhatTheWritingProgramShowed()
{
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    RichTextBox box;
    box.setTextRTF(::fixture(fixture));
    QCOMPARE(box.Text(), text);
}

void TestRtfPrograms::wordTableCellsKeepTheirFormats()
{
    RichTextBox box;
    box.setTextRTF(fixture(QStringLiteral("word2010-table-style-named-in-rows")));
    QTextDocument& document = *box.document();
    const QString text = document.toPlainText();
    const QTextCharFormat title = formatAt(document, int(text.indexOf(u"Weekly")));
    QCOMPARE(title.fontWeight(), int(QFont::Bold));
    QCOMPARE(title.fontPointSize(), 14.0);
    QCOMPARE(document.begin().blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(formatAt(document, int(text.indexOf(u"Fish pie"))).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(document, int(text.indexOf(u"Leek soup"))).fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(document, int(text.indexOf(u"Leek soup"))).fontPointSize(), 11.0);

    box.setTextRTF(fixture(QStringLiteral("word2003-nested-table")));
    const QString nested = document.toPlainText();
    QVERIFY(formatAt(document, int(nested.indexOf(u"Upstairs"))).fontItalic());
    QVERIFY(!formatAt(document, int(nested.indexOf(u"Kitchen"))).fontItalic());
}

void TestRtfPrograms::wordListParagraphsKeepTheirIndentsAndColours()
{
    RichTextBox box;
    box.setTextRTF(fixture(QStringLiteral("word2007-list-numbered-from-list-table")));
    QTextDocument& document = *box.document();
    const QString text = document.toPlainText();
    // \li720\fi-360: half an inch in, the marker a quarter inch out of it (15 twips a unit).
    const QTextBlockFormat first = document.findBlock(int(text.indexOf(u"Open the lid"))).blockFormat();
    QCOMPARE(first.leftMargin(), 48.0);
    QCOMPARE(first.textIndent(), -24.0);
    const QTextBlockFormat second = document.findBlock(int(text.indexOf(u"Slowly"))).blockFormat();
    QCOMPARE(second.leftMargin(), 96.0);
    const QTextCharFormat steam = formatAt(document, int(text.indexOf(u"Mind the steam")));
    QCOMPARE(steam.foreground().color(), QColor(192, 0, 0));
    // Word writes {\*\panose ...} in each font table entry before the font's name. The
    // reader took the end of that group for the entry's end and lost every name.
    QCOMPARE(formatAt(document, int(text.indexOf(u"Open the lid"))).fontFamilies().toStringList(),
             QStringList{QStringLiteral("Calibri")});
}

QTEST_MAIN(TestRtfPrograms)
#include "tst_rtf_programs.moc"
