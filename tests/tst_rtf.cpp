// The RTF reader: the text and the formats a document gets from Rich Text Format.
#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/TableLayout.h"
#include "platform/rtf/RtfReader.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The document's text with each paragraph break as \n and each line break as \v, so
// that the two can be told apart. A document with tables reads as its plain text does,
// each row a line of tab-separated cells.
QString shownText(const QTextDocument& document)
{
    // A document that may hold tables is read through its plain-text form, which the comment above
    // says lays rows out as lines of tab-separated cells; "\r\n" is folded to "\n" so the expected
    // strings can use "\n" whatever line end that form uses.
    if (TableLayout::mayHaveTables(document)) {
        QString text = PlainText::ofDocument(document);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text;
    }
    // toRawText keeps each paragraph separator (U+2029), line separator (U+2028) and no-break
    // space as they are, where toPlainText would turn the first two into "\n" and the last into a
    // plain space; the "special characters" row relies on the no-break space surviving.
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\v');
    return text;
}

// Each call reads into a fresh document, so no earlier content can leak into the result.
QString read(const QByteArray& rtf)
{
    QTextDocument document;
    readRtf(rtf, document);
    return shownText(document);
}

// The format of the character at a position (the one after the position's gap).
QTextCharFormat formatAt(QTextDocument& document, int position)
{
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // goes one past the position: position 0 puts it at 1 and yields the first character's format.
    // Callers keep the position below the document's character count.
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// Font f0 at \fs24 (24 half-points, so 12 points) followed by a single \par; since the last
// paragraph mark opens no empty paragraph, this loads as one empty block. The "\r\n" line ends are
// not text.
const char InitialContent[] =
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil\\fcharset2 "
    "Symbol;}{\\f2\\fswiss\\fprq2 System;}{\\f3\\fnil\\fprq2 MS Sans Serif;}}\r\n"
    "{\\colortbl\\red0\\green0\\blue0;}\r\n"
    "\\deflang1033\\pard\\plain\\f0\\fs24 \r\n"
    "\\par }\r\n";

} // namespace

// Qt Test runs each slot once per row that its matching _data slot adds, and QFETCH or QTEST read
// that row's columns by name.
class TestRtf : public QObject {
    Q_OBJECT

private slots:
    void textIsReadAsShown_data();
    void textIsReadAsShown();
    void initialContentIsOneEmptyParagraphInItsFont();
    void characterFormatsAreRead_data();
    void characterFormatsAreRead();
    void everyRunKeepsItsFormatInALongDocument();
    void paragraphAlignmentIsRead_data();
    void paragraphAlignmentIsRead();
    void readingReplacesTheWholeDocument();
    void brokenInputLoadsAsFarAsItGoes_data();
    void brokenInputLoadsAsFarAsItGoes();
    void listMarkersAreMadeWhereTheWriterGaveNone_data();
    void listMarkersAreMadeWhereTheWriterGaveNone();
    void hyperlinkResultIsALinkToItsTarget_data();
    void hyperlinkResultIsALinkToItsTarget();
    void notesAreKeptBesideTheBody_data();
    void notesAreKeptBesideTheBody();
    void noteTextKeepsItsFormats();
    void readingAgainReplacesTheNotes();
};

// The field column is spliced in as the \fldinst text. Where the C++ literal has "\\\\o", the RTF
// holds an escaped backslash, so the instruction reads \o; its switches (\o, \t) and their
// arguments come before the target. An empty target means no anchor at all.
void TestRtf::hyperlinkResultIsALinkToItsTarget_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("target");
    QTest::newRow("quoted address") << QByteArray("HYPERLINK \"https://example.org/a b\"") << "https://example.org/a b";
    QTest::newRow("bare address") << QByteArray("HYPERLINK mailto:x@example.org") << "mailto:x@example.org";
    QTest::newRow("a tip and a window before it")
        << QByteArray("HYPERLINK \\\\o \"Tip\" \\\\t \"_blank\" \"https://example.org\"") << "https://example.org";
    // The RTF "C:\\doc.rtf" reads as the path C:\doc.rtf, and a \l place is appended after "#"; \l
    // alone, in the next row, gives just "#_Toc1".
    QTest::newRow("a place in a file") << QByteArray("HYPERLINK \"C:\\\\doc.rtf\" \\\\l \"part2\"")
                                       << "C:\\doc.rtf#part2";
    QTest::newRow("a place in this document") << QByteArray("HYPERLINK \\\\l \"_Toc1\"") << "#_Toc1";
    QTest::newRow("no target: no link") << QByteArray("HYPERLINK") << "";
    QTest::newRow("another field: no link") << QByteArray("PAGE") << "";
}

// The text a HYPERLINK field shows is a link to its target, whatever formats the result
// has inside (a \plain too); the text after the field is none.
void TestRtf::hyperlinkResultIsALinkToItsTarget()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, target);
    QTextDocument document;
    // The {\plain now} inside the result checks that resetting character formats within the result
    // does not drop the link.
    readRtf("{\\rtf1 see {\\field{\\*\\fldinst " + field + "}{\\fldrslt {\\ul here {\\plain now}}}} then}", document);
    QCOMPARE(document.toPlainText(), QStringLiteral("see here now then"));
    // In "see here now then", positions 4 to 11 are "here now", the space between the words
    // included; the loop checks every one of them, not just the first.
    for (int i = 4; i < 12; ++i) {
        const QTextCharFormat f = formatAt(document, i);
        QCOMPARE(f.isAnchor(), !target.isEmpty());
        QCOMPARE(f.anchorHref(), target);
    }
    // Position 0 is the "s" of "see" and position 14 the "h" of "then", both outside the field, so
    // neither may be a link.
    QVERIFY(!formatAt(document, 0).isAnchor());
    QVERIFY(!formatAt(document, 14).isAnchor());
}

// Each row is an RTF input and its shownText, where "\n" separates paragraphs and "\v" marks a
// line break.
void TestRtf::textIsReadAsShown_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain words") << QByteArray("{\\rtf1 Hello world}") << "Hello world";
    // The first blank after \b0 ends the control word and the second is text, so one space is left
    // between the words.
    QTest::newRow("blank after a control word is its delimiter")
        << QByteArray("{\\rtf1\\b bold\\b0  normal}") << "bold normal";
    QTest::newRow("line ends in the file are not text")
        << QByteArray("{\\rtf1 one\r\ntwo\nthree\rfour}") << "onetwothreefour";
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par two\\par three}") << "one\ntwo\nthree";
    QTest::newRow("the last paragraph mark opens no empty paragraph")
        << QByteArray("{\\rtf1 one\\par two\\par}") << "one\ntwo";
    QTest::newRow("empty paragraphs between kept")
        << QByteArray("{\\rtf1 one\\par\\par\\par two\\par}") << "one\n\n\ntwo";
    QTest::newRow("paragraph mark inside a group") << QByteArray("{\\rtf1 {one\\par}two}") << "one\ntwo";
    QTest::newRow("line break stays inside the paragraph") << QByteArray("{\\rtf1 one\\line two}") << "one\vtwo";
    QTest::newRow("tab") << QByteArray("{\\rtf1 a\\tab b}") << "a\tb";
    // A backslash directly before CR LF acts as \par.
    QTest::newRow("backslash before a line end is a paragraph mark")
        << QByteArray("{\\rtf1 one\\\r\ntwo}") << "one\ntwo";
    QTest::newRow("escaped markup characters") << QByteArray("{\\rtf1 \\\\ \\{ \\}}") << "\\ { }";
    QTest::newRow("hex bytes in Windows-1252 by default")
        << QByteArray("{\\rtf1 caf\\'e9 \\'80 \\'93q\\'94}") << QString::fromUtf8("café € “q”");
    QTest::newRow("hex bytes with upper-case digits") << QByteArray("{\\rtf1 \\'C4\\'d6}") << QString::fromUtf8("ÄÖ");
    QTest::newRow("raw bytes above 127 in the document's code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 na\xefve}") << QString::fromUtf8("naïve");
    QTest::newRow("ansicpg sets the code page of \\'hh")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}") << QString::fromUtf8("Привет");
    QTest::newRow("unicode with one fallback character skipped")
        << QByteArray("{\\rtf1 a\\u8364?b}") << QString::fromUtf8("a€b");
    QTest::newRow("unicode fallback as a hex byte") << QByteArray("{\\rtf1 \\u8364\\'80x}") << QString::fromUtf8("€x");
    QTest::newRow("uc2 skips two fallback characters")
        << QByteArray("{\\rtf1\\uc2 \\u8364\\'80\\'80x}") << QString::fromUtf8("€x");
    QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1\\uc0 \\u8364 x}") << QString::fromUtf8("€x");
    QTest::newRow("uc is restored at the end of its group")
        << QByteArray("{\\rtf1 {\\uc0 \\u233}\\u233?}") << QString::fromUtf8("éé");
    QTest::newRow("the fallback ends at a group's end")
        << QByteArray("{\\rtf1\\uc3 {\\u233}xyz}") << QString::fromUtf8("éxyz");
    QTest::newRow("negative unicode values") << QByteArray("{\\rtf1 \\u-4064?}") << QString(QChar(0xF020));
    QTest::newRow("font and colour tables are not text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}text}") << "text";
    QTest::newRow("ignorable destinations are left out whole")
        << QByteArray("{\\rtf1 a{\\*\\unknownthing hidden {nested} text}b}") << "ab";
    QTest::newRow("an unknown word without \\* keeps its text") << QByteArray("{\\rtf1 a{\\unknownword b}c}") << "abc";
    // Word names a row's table style with \ts among the row's properties; the reader used
    // to take it for the style sheet's destination and leave out the rest of the group.
    QTest::newRow("a destination word that does not open its group is a value")
        << QByteArray("{\\rtf1 a\\ts15 b{\\*\\ts15 Table Grid;}c}") << "abc";
    // \* does not have to come first in its group: {\b\*\bkmkstart x} is still skipped whole.
    QTest::newRow("\\* marks a destination wherever it stands")
        << QByteArray("{\\rtf1 a{\\b\\*\\bkmkstart x}b}") << "ab";
    QTest::newRow("formatting words leave no trace")
        << QByteArray("{\\rtf1\\plain\\b\\i\\ul\\strike\\f0\\fs40 x}") << "x";

    // Code pages: the document's, and each font's own through \fcharset or \cpg.
    QTest::newRow("Central European") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'9ai\\'9d}")
                                      << QString::fromUtf8("šiť");
    // A font's \fcharset chooses the code page that \'hh bytes are decoded with while that font is
    // current.
    QTest::newRow("Greek font")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Arial Greek;}}\\f1 \\'e1\\'e2\\'e3}")
        << QString::fromUtf8("αβγ");
    QTest::newRow("Turkish font") << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset162 Arial;}}\\f1 \\'fd\\'f0\\'fe}")
                                  << QString::fromUtf8("ığş");
    QTest::newRow("Hebrew font") << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset177 David;}}\\f1 \\'f9\\'ec\\'e5\\'ed}")
                                 << QString::fromUtf8("שלום");
    QTest::newRow("Arabic font") << QByteArray(
                                        "{\\rtf1{\\fonttbl{\\f1\\fcharset178 Arial;}}\\f1 \\'e3\\'d1\\'cd\\'c8\\'c7}")
                                 << QString::fromUtf8("مرحبا");
    QTest::newRow("Baltic font") << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset186 Arial;}}\\f1 \\'e0\\'e8\\'fb}")
                                 << QString::fromUtf8("ąčū");
    QTest::newRow("Thai font") << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset222 Tahoma;}}\\f1 \\'a1\\'d2}")
                               << QString::fromUtf8("กา");
    // The same byte \'e9 is decoded in f0's code page, then in f1's inside the group, then in f0's
    // again once the group ends and restores the font.
    QTest::newRow("Cyrillic font among Western ones")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}\\f0 \\'e9 {\\f1 \\'e9}\\'e9}")
        << QString::fromUtf8("é йé");
    // When a font has both, its \cpg decides the code page over its \fcharset.
    QTest::newRow("cpg wins over fcharset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset0\\cpg1251 X;}}\\f1 \\'e0}") << QString::fromUtf8("а");
    QTest::newRow("Japanese: two bytes make one character")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'93\\'fa\\'96\\'7b}")
        << QString::fromUtf8("日本");
    // The lead byte \'83 is escaped but its trail byte is the raw "A"; the two still pair into one
    // character.
    QTest::newRow("Japanese: a raw trail byte after an escaped lead byte")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'82\\'a0\\'83A}")
        << QString::fromUtf8("あア");
    QTest::newRow("Simplified Chinese") << QByteArray("{\\rtf1\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}")
                                        << QString::fromUtf8("中文");
    QTest::newRow("Traditional Chinese")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset136 MingLiU;}}\\f1 \\'a4\\'a4\\'a4\\'e5}")
        << QString::fromUtf8("中文");
    QTest::newRow("Korean") << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset129 Batang;}}\\f1 \\'c7\\'d1\\'b1\\'db}")
                            << QString::fromUtf8("한글");
    QTest::newRow("double-byte fallback of unicode skipped with uc2")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1\\uc2 \\u26085\\'93\\'fa!}")
        << QString::fromUtf8("日!");
    // The font name's bytes are decoded in that font's own code page; only the body's "x" is shown
    // text.
    QTest::newRow("a font name in its own code page")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}}\\f1 x}") << "x";
    // In a font with \fcharset2, plain letters and bytes map to symbols: "a" becomes alpha and the
    // two bytes become a bullet and an arrow.
    QTest::newRow("Symbol font bytes")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\f1 a\\'b7\\'ae}}")
        << QString::fromUtf8("α•→");
    // 61623 is 0xF0B7, a private-use code point that in the symbol font shows as a bullet; the
    // \'b7 after it is the skipped fallback.
    QTest::newRow("Symbol font private-use characters")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 \\u61623\\'b7}") << QString::fromUtf8("•");
    // -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00; these high and low surrogates join into
    // one character.
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUtf8("😀");
    QTest::newRow("unicode paragraph separator is a line break") << QByteArray("{\\rtf1 a\\u8233?b}") << "a\vb";

    // Symbols
    QTest::newRow("special characters")
        << QByteArray(
               "{\\rtf1 a\\~b\\-c\\_d\\emdash\\endash\\emspace\\enspace\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << QString::fromUtf8("a\u00A0b\u00ADc\u2011d—–\u2003\u2002•‘’“”");
    // \bin3 takes the next three bytes "}}}" as data, so they close no groups; the fourth "}"
    // closes the \* group and "b" is text again.
    QTest::newRow("bin data is not text") << QByteArray("{\\rtf1 a{\\*\\x\\bin3 }}}}b}") << "ab";
    QTest::newRow("bin data in the body is not text") << QByteArray("{\\rtf1 a\\bin2 xyb}") << "ab";

    // Destinations
    QTest::newRow("info and generator left out")
        << QByteArray("{\\rtf1{\\info{\\title T}{\\author A}}{\\*\\generator G;}body}") << "body";
    QTest::newRow("style sheet is not text")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading 1;}{\\*\\cs2 Emphasis;}}\\s1 body}")
        << "body";
    // The body keeps only the "1" shown by \chftn in the superscript group; both \footnote groups,
    // starred or not, stay out of the body.
    QTest::newRow("headers, footers and footnotes kept out of the body")
        << QByteArray(
               "{\\rtf1{\\header head}{\\footerr foot}a{\\super\\chftn}{\\*\\footnote\\chftn note}b{\\footnote c}}")
        << "a1b";
    QTest::newRow("field shows its result")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt {\\ul here}}}.}") << "see here.";
    QTest::newRow("field instruction without star")
        << QByteArray("{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 3}}}") << "3";
    QTest::newRow("object shows its result")
        << QByteArray("{\\rtf1 {\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result shown}}}") << "shown";
    // The \listtext and \pntext groups are kept as text, marker and tab included.
    QTest::newRow("list text is the marker")
        << QByteArray("{\\rtf1 {\\listtext\\'95\\tab}one\\par{\\pntext 2.\\tab}two\\par}")
        << QString::fromUtf8("•\tone\n2.\ttwo");
    // The writer gave no \pntext, so the marker is built from the {\pn} group's \pntxtb text
    // followed by a tab.
    QTest::newRow("old numbering without a marker of the writer's gives its own")
        << QByteArray("{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb x}}item}") << "x\titem";
    QTest::newRow("bookmarks left out") << QByteArray("{\\rtf1 a{\\*\\bkmkstart m}b{\\*\\bkmkend m}c}") << "abc";
    QTest::newRow("unicode alternative preferred") << QByteArray("{\\rtf1{\\upr{ansi}{\\*\\ud{uni}}}}") << "uni";
    QTest::newRow("a picture that cannot be drawn keeps its place")
        << QByteArray("{\\rtf1 a{\\pict\\wmetafile8\\picw10\\pich10 0102030405}b}") << QStringLiteral("a\uFFFCb");
    // When both are present, the picture inside \shppict is kept and the \nonshppict one is
    // dropped, leaving a single U+FFFC.
    QTest::newRow("a second picture for old readers left out")
        << QByteArray("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 0102}}{\\nonshppict{\\pict\\wmetafile8 0102}}b}")
        << QStringLiteral("a\uFFFCb");
    QTest::newRow("a picture for old readers alone is shown")
        << QByteArray("{\\rtf1 a{\\nonshppict{\\pict\\wmetafile8 0102}}b}") << QStringLiteral("a\uFFFCb");

    // Hidden text and page breaks
    QTest::newRow("hidden text not shown")
        << QByteArray("{\\rtf1 shown{\\v hidden} too\\v  gone\\v0  back}") << "shown too back";
    QTest::newRow("page break ends the paragraph") << QByteArray("{\\rtf1 one\\page two}") << "one\ntwo";
    // A \page straight after \par adds no empty paragraph.
    QTest::newRow("page break after a paragraph mark adds none")
        << QByteArray("{\\rtf1 one\\par\\page two\\par}") << "one\ntwo";
    QTest::newRow("section break ends the paragraph") << QByteArray("{\\rtf1 one\\sect two\\sect}") << "one\ntwo";
    QTest::newRow("paragraph marks inside groups") << QByteArray("{\\rtf1{a\\par}{{b\\par}}c}") << "a\nb\nc";

    // Tables: one line per row, cells separated by tabs
    QTest::newRow("table rows") << QByteArray(
                                       "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
                                       "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell\\row\\pard after\\par}")
                                << "before\na\tb\nc\td\nafter";
    // There is no \cellx here, and empty cells still produce their tab.
    QTest::newRow("empty cells keep their place")
        << QByteArray("{\\rtf1\\trowd\\intbl\\cell b\\cell\\cell d\\cell\\row}") << "\tb\t\td";
    // Within a cell, a paragraph break comes out as a space on the row's line.
    QTest::newRow("paragraphs inside a cell stay on the row's line")
        << QByteArray("{\\rtf1\\trowd\\intbl one\\par two\\cell three\\cell\\row}") << "one two\tthree";
    // The nested rows at \itap2 end with \nestrow and their cells join the outer cell's line; the
    // {\nonesttables} groups add nothing.
    QTest::newRow("nested table inside a cell")
        << QByteArray(
               "{\\rtf1\\trowd\\intbl outer\\par\\itap2 A\\nestcell B\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}"
               "{\\nonesttables\\par}\\itap2 C\\nestcell D\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}"
               "{\\nonesttables\\par}\\itap1\\cell last\\cell\\row}")
        << "outer A\tB C\tD\tlast";
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << "";
    // The first "}" that closes the document's group ends reading; "b" after it is ignored.
    QTest::newRow("after the document's group nothing is read") << QByteArray("{\\rtf1 a}b") << "a";
}

void TestRtf::textIsReadAsShown()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(read(rtf), text);
}

void TestRtf::initialContentIsOneEmptyParagraphInItsFont()
{
    QTextDocument document;
    // The document starts with text, so the test also checks that reading replaces it.
    document.setPlainText(QStringLiteral("what was there before"));
    readRtf(QByteArray(InitialContent), document);

    // One block and empty raw text: the single \par closes that block without opening another.
    QCOMPARE(document.blockCount(), 1);
    QCOMPARE(document.toRawText(), QString());
    // An empty block's firstBlock().charFormat() is the format of its paragraph mark, which
    // carries the \f0\fs24 set before the \par.
    const QTextCharFormat mark = document.firstBlock().charFormat();
    QCOMPARE(mark.fontFamilies().toStringList(), QStringList{QStringLiteral("MS Sans Serif")});
    QCOMPARE(mark.fontPointSize(), 12.0);

    // What is typed at the caret of the loaded document takes that font.
    QTextCursor caret(&document);
    // A cursor at position 0 in an empty block takes the block's character format, so text typed
    // there gets f0 at 12 points.
    QCOMPARE(caret.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("MS Sans Serif")});
    caret.insertText(QStringLiteral("typed"));
    const QTextCharFormat typed = formatAt(document, 0);
    QCOMPARE(typed.fontFamilies().toStringList(), QStringList{QStringLiteral("MS Sans Serif")});
    QCOMPARE(typed.fontPointSize(), 12.0);
    // The typed text must not be bold; "<= Normal" accepts a weight left at Normal or lighter.
    QVERIFY(typed.fontWeight() <= QFont::Normal);

    // The editing control gives the same format to its caret after the load.
    RichTextBox box;
    // InitialContent is plain ASCII, so fromLatin1 carries every byte into the QString unchanged.
    box.setTextRTF(QString::fromLatin1(InitialContent));
    QCOMPARE(box.Text(), QString());
    // After the load, the control's current format for typing must carry the same font and size as
    // the document's mark.
    QCOMPARE(box.currentCharFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("MS Sans Serif")});
    QCOMPARE(box.currentCharFormat().fontPointSize(), 12.0);
}

void TestRtf::characterFormatsAreRead_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("word"); // the characters whose format is checked
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");
    // QColor() is invalid and stands for "no foreground property at all", which the test checks
    // separately from black.
    QTest::addColumn<QColor>("color"); // invalid: no colour of its own

    // \deff0 makes Arial the default font; the colour table's first entry is empty (the automatic
    // colour), entry 1 is red and entry 2 is blue.
    const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                              "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    QTest::newRow("default font and size") << header + "plain}"
                                           << "plain"
                                           << "Arial" << 12.0 << false << false << false << false << QColor();
    QTest::newRow("bold") << header + "a \\b bold\\b0  b}"
                          << "bold"
                          << "Arial" << 12.0 << true << false << false << false << QColor();
    QTest::newRow("bold ends with b0") << header + "\\b a\\b0  after}"
                                       << "after"
                                       << "Arial" << 12.0 << false << false << false << false << QColor();
    QTest::newRow("italic in a group") << header + "{\\i it}out}"
                                       << "it"
                                       << "Arial" << 12.0 << false << true << false << false << QColor();
    QTest::newRow("group end restores") << header + "{\\i it}out}"
                                        << "out"
                                        << "Arial" << 12.0 << false << false << false << false << QColor();
    QTest::newRow("underline") << header + "\\ul under\\ulnone  x}"
                               << "under"
                               << "Arial" << 12.0 << false << false << true << false << QColor();
    QTest::newRow("ulnone ends underline") << header + "\\ul a\\ulnone after}"
                                           << "after"
                                           << "Arial" << 12.0 << false << false << false << false << QColor();
    QTest::newRow("strike") << header + "\\strike gone}"
                            << "gone"
                            << "Arial" << 12.0 << false << false << false << true << QColor();
    // \fs counts half-points: 36 / 2 = 18 points.
    QTest::newRow("font and size") << header + "\\f1\\fs36 big}"
                                   << "big"
                                   << "Times New Roman" << 18.0 << false << false << false << false << QColor();
    // 21 / 2 = 10.5, so half-points must not be truncated to whole points.
    QTest::newRow("odd half-points") << header + "\\fs21 small}"
                                     << "small"
                                     << "Arial" << 10.5 << false << false << false << false << QColor();
    QTest::newRow("colour") << header + "\\cf1 red\\cf0  x}"
                            << "red"
                            << "Arial" << 12.0 << false << false << false << false << QColor(255, 0, 0);
    // \cf0 selects the empty first entry, so the text gets no foreground brush rather than the
    // blue of \cf2.
    QTest::newRow("cf0 is the automatic colour") << header + "\\cf2 a\\cf0 auto}"
                                                 << "auto"
                                                 << "Arial" << 12.0 << false << false << false << false << QColor();
    // \plain drops bold, italic, underline, colour and size and returns to the \deff0 font at 12
    // points.
    QTest::newRow("plain resets everything") << header + "\\b\\i\\ul\\f1\\fs40\\cf1 a\\plain reset}"
                                             << "reset"
                                             << "Arial" << 12.0 << false << false << false << false << QColor();
    // \f7 is not in the font table, so the text falls back to the \deff0 font.
    QTest::newRow("a font missing from the table is the default font")
        << header + "\\f7 missing}"
        << "missing"
        << "Arial" << 12.0 << false << false << false << false << QColor();
    // This row and the next share one input; "seven" sits well into the bold run, so a format lost
    // partway through shows up there.
    QTest::newRow("a plain first word before bold text")
        << header + "first \\b one two three four five six seven eight nine ten}"
        << "first"
        << "Arial" << 12.0 << false << false << false << false << QColor();
    QTest::newRow("bold text after a plain first word")
        << header + "first \\b one two three four five six seven eight nine ten}"
        << "seven"
        << "Arial" << 12.0 << true << false << false << false << QColor();
    // The reader decoded a symbol font's name through its own pictures: "\u03A3\u03C8\u03BC\u03B2\u03BF\u03BB".
    QTest::newRow("a symbol font keeps its name")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f3\\froman\\fcharset2 Symbol;}}\\f3 a}")
        << QString::fromUtf8("α") << "Symbol" << 12.0 << false << false << false << false << QColor();
    // Font entries written without braces are separated by their semicolons.
    QTest::newRow("fonts listed without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\fmodern Courier New;}\\f1 mono}") << "mono"
        << "Courier New" << 12.0 << false << false << false << false << QColor();
}

void TestRtf::characterFormatsAreRead()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, word);
    QTextDocument document;
    readRtf(rtf, document);
    // The word is located in the raw text, where the indexes match document positions; on failure
    // QVERIFY2 prints the text that was read.
    const int at = document.toRawText().indexOf(word);
    QVERIFY2(at >= 0, qPrintable(document.toRawText()));

    // Every character of the word has the format, not just its first.
    for (int i = at; i < at + word.size(); ++i) {
        const QTextCharFormat f = formatAt(document, i);
        // value(0) yields an empty string when no family is set, so a missing family fails the
        // comparison instead of crashing.
        QTEST(f.fontFamilies().toStringList().value(0), "family");
        QTEST(f.fontPointSize(), "points");
        // QTEST compares against the named column of the current row; bold counts as any weight at
        // or above QFont::Bold.
        QTEST(f.fontWeight() >= QFont::Bold, "bold");
        QTEST(f.fontItalic(), "italic");
        QTEST(f.fontUnderline(), "underline");
        QTEST(f.fontStrikeOut(), "strike");
        QFETCH(QColor, color);
        // A valid colour must match the foreground exactly; an invalid one requires that the
        // ForegroundBrush property is absent.
        if (color.isValid())
            QCOMPARE(f.foreground().color(), color);
        else
            QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
    }
}

void TestRtf::everyRunKeepsItsFormatInALongDocument()
{
    // More runs than the reader gathers into one insertion, alternating bold and plain,
    // with a paragraph now and then: each character keeps its own run's format.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    // Each run is "{\b x}y", so every x should be bold and every y plain.
    constexpr int runs = 70000;
    for (int i = 0; i < runs; ++i) {
        rtf += "{\\b x}y";
        // i % 997 == 996 holds for i = 996 + 997k with k from 0 to 69, which gives 70 paragraph
        // marks across the 70000 runs.
        if (i % 997 == 996)
            rtf += "\\par ";
    }
    rtf += "}";
    QTextDocument document;
    readRtf(rtf, document);
    int bold = 0, plain = 0;
    // The loop walks every fragment of every block; a fragment has a single format, so each
    // character is checked against its fragment's weight.
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool isBold = fragment.charFormat().fontWeight() >= QFont::Bold;
            for (QChar c : fragment.text()) {
                QVERIFY2((c == u'x') == isBold, qPrintable(QStringLiteral("'%1' in block %2 is %3")
                                                               .arg(c)
                                                               .arg(block.blockNumber())
                                                               .arg(isBold ? "bold" : "plain")));
                ++(isBold ? bold : plain);
            }
        }
    }
    // Exactly 70000 of each kind means no character was lost or duplicated between insertions.
    QCOMPARE(bold, runs);
    QCOMPARE(plain, runs);
}

void TestRtf::paragraphAlignmentIsRead_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // Each entry is the expected horizontal alignment of one block, in order, and their count must
    // equal the block count.
    QTest::addColumn<QList<int>>("alignments"); // Qt::Alignment of each paragraph

    const int left = Qt::AlignLeft, centre = Qt::AlignHCenter, right = Qt::AlignRight, justify = Qt::AlignJustify;
    QTest::newRow("each alignment")
        << QByteArray("{\\rtf1\\pard\\ql l\\par\\pard\\qc c\\par\\pard\\qr r\\par\\pard\\qj j\\par}")
        << QList<int>{left, centre, right, justify};
    // Alignment carries over \par into following paragraphs until \pard resets it to left.
    QTest::newRow("alignment carries on until pard")
        << QByteArray("{\\rtf1\\qc a\\par b\\par\\pard c\\par}") << QList<int>{centre, centre, left};
    // The unterminated last paragraph is still a block, and the \qr set after the first \par
    // applies only to it.
    QTest::newRow("the last paragraph without a mark")
        << QByteArray("{\\rtf1 a\\par\\qr b}") << QList<int>{left, right};
    // Selecting \s1 applies that style's \qc; \s0 has no alignment, so the paragraph stays left.
    QTest::newRow("a style gives its alignment")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\qc Centred;}}\\pard\\s1 a\\par\\pard\\s0 b}")
        << QList<int>{centre, left};
    // \qr comes before \s1 here and still wins over the style's \qc.
    QTest::newRow("the paragraph's own alignment wins over its style's")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\qc Centred;}}\\pard\\qr\\s1 a}") << QList<int>{right};
    // The empty paragraph that \par ends keeps the centring; \pard then makes "x" left again.
    QTest::newRow("an empty paragraph keeps its alignment")
        << QByteArray("{\\rtf1\\qc\\par\\pard x}") << QList<int>{centre, left};
}

void TestRtf::paragraphAlignmentIsRead()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QList<int>, alignments);
    QTextDocument document;
    readRtf(rtf, document);
    QCOMPARE(document.blockCount(), alignments.size());
    QTextBlock block = document.firstBlock();
    for (int expected : alignments) {
        // Masking with AlignHorizontal_Mask drops any vertical or other bits, so only the
        // horizontal value is compared.
        QCOMPARE(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask), expected);
        block = block.next();
    }
}

void TestRtf::readingReplacesTheWholeDocument()
{
    QTextDocument document;
    readRtf("{\\rtf1 first\\par second}", document);
    // The second read must drop both earlier paragraphs, leaving one block holding "third".
    readRtf("{\\rtf1 \\qc third}", document);
    QCOMPARE(shownText(document), QStringLiteral("third"));
    QCOMPARE(document.blockCount(), 1);
}

void TestRtf::brokenInputLoadsAsFarAsItGoes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // With the closing braces missing, everything up to the end of the input is still read.
    QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 a{\\b b{\\i c") << "abc";
    QTest::newRow("too many closing braces") << QByteArray("{\\rtf1 a}}}} b") << "a";
    // The second "}" closes the document's group, so neither the stray braces nor "b" count.
    QTest::newRow("closing braces inside") << QByteArray("{\\rtf1 {a}}}b}") << "a";
    // An unfinished control word at the end adds no text and no paragraph.
    QTest::newRow("cut off in a control word") << QByteArray("{\\rtf1 abc\\pa") << "abc";
    QTest::newRow("cut off after a backslash") << QByteArray("{\\rtf1 abc\\") << "abc";
    QTest::newRow("cut off in a hex byte")
        << QByteArray("{\\rtf1 abc\\'4") << "abc"; // a control character shows nothing
    // When no hex digits follow, the \' gives nothing and "zz" is read as text.
    QTest::newRow("hex byte without digits") << QByteArray("{\\rtf1 a\\'zz}") << "azz";
    QTest::newRow("cut off in the font table") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Ari") << "";
    QTest::newRow("cut off in a skipped group") << QByteArray("{\\rtf1 a{\\*\\x b") << "a";
    QTest::newRow("cut off after unicode") << QByteArray("{\\rtf1 a\\u233") << QString::fromUtf8("aé");
}

void TestRtf::brokenInputLoadsAsFarAsItGoes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(read(rtf), text);
}

// A list paragraph whose \listtext (or \pntext) is missing, or holds nothing but blanks
// as some writers leave it, is numbered from the list table or the older {\pn} group;
// a marker the writer gave stays as it is. The blank \listtext used to hide the number.
void TestRtf::listMarkersAreMadeWhereTheWriterGaveNone_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // \ls1 refers to list 7 and \ls2 to list 8 through the override table; as the rows below
    // expect, list 7 numbers "1." at level 0 and "a)" at level 1, while list 8 gives a bullet.
    const QByteArray lists = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1\\fcharset2 Symbol;}}"
                             "{\\*\\listtable{\\list\\listtemplateid1"
                             "{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
                             "{\\levelnumbers\\'01;}}"
                             "{\\listlevel\\levelnfc4\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'01);}"
                             "{\\levelnumbers\\'01;}}\\listid7}"
                             "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}}\\listid8}}"
                             "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
                             "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";
    // \listtext groups holding only a tab, or a space and a tab, count as blank, so numbers are
    // generated in their place.
    QTest::newRow("blank list texts")
        << lists + "{\\listtext\\tab}\\pard\\ls1\\fi-360\\li720 one\\par{\\listtext\\tab}two\\par"
                   "{\\listtext \\tab}three\\par}"
        << "1.\tone\n2.\ttwo\n3.\tthree";
    // Going down to \ilvl1 and back up continues level 0 at "2." rather than restarting it.
    QTest::newRow("empty list texts and levels")
        << lists + "{\\listtext}\\pard\\ls1 one\\par{\\listtext\\tab}\\pard\\ls1\\ilvl1 sub\\par"
                   "{\\listtext\\tab}\\pard\\ls1\\ilvl0 two\\par}"
        << "1.\tone\na)\tsub\n2.\ttwo";
    QTest::newRow("a bullet list with blank texts")
        << lists + "{\\listtext\\tab}\\pard\\ls2 one\\par}" << QString::fromUtf8("\u2022\tone");
    // The writer's "7." is kept as it is, yet it counts as the first item, so the next generated
    // number is "2.".
    QTest::newRow("the writer's own markers stay, and count")
        << lists + "{\\listtext 7.\\tab}\\pard\\ls1 one\\par{\\listtext\\tab}\\pard\\ls1 two\\par}"
        << "7.\tone\n2.\ttwo";
    // An item with no text still gets its number and tab.
    QTest::newRow("an item of nothing but its blank list text")
        << lists + "{\\listtext\\tab}\\pard\\ls1\\par{\\listtext\\tab}\\pard\\ls1 two\\par}"
        << "1.\t\n2.\ttwo";
    // Without \ls there is no list to number from, so the blank tab stays as written.
    QTest::newRow("blanks where no list can number them stay")
        << QByteArray("{\\rtf1 {\\listtext\\tab}one\\par}") << "\tone";
    // \pndec numbers in decimal from \pnstart1, and the \pntxta text follows each number.
    QTest::newRow("the older lists number from their group")
        << QByteArray("{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}one\\par"
                      "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}two\\par}")
        << "1.\tone\n2.\ttwo";
    // \pnucrm counts in upper-case roman from 3; the unnumbered paragraph between them restarts
    // the count, so both items show "(III)".
    QTest::newRow("the older lists start again after an unnumbered paragraph")
        << QByteArray("{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxtb (}{\\pntxta )}}one\\par"
                      "\\pard plain\\par\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxtb (}{\\pntxta )}}two\\par}")
        << "(III)\tone\nplain\n(III)\ttwo";
    // \pnf1 picks the symbol font, so the \pntxtb byte is decoded through that font's symbols and
    // gives a bullet.
    QTest::newRow("an older bullet in the Symbol font")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1\\fcharset2 Symbol;}}"
                      "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}one\\par}")
        << QString::fromUtf8("\u2022\tone");
    // \pnf1 picks a double-byte font, so its two bytes form a single character.
    QTest::newRow("an older bullet of two bytes in a Japanese font")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1\\fcharset128 MS Mincho;}}"
                      "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'81\\'9c}}one\\par}")
        << QString::fromUtf8("\u25CF\tone");
    // The writer's "a)" is kept, and the second item's "b)" is generated from \pnlcltr and the
    // \pntxta text.
    QTest::newRow("the older lists keep the writer's text")
        << QByteArray("{\\rtf1{\\pntext a)\\tab}\\pard{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxta )}}one\\par"
                      "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxta )}}two\\par}")
        << "a)\tone\nb)\ttwo";
}

void TestRtf::listMarkersAreMadeWhereTheWriterGaveNone()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(read(rtf), text);
}

void TestRtf::notesAreKeptBesideTheBody_data()
{
    // body is the expected shownText; the notes column is documented just below.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("body");
    // Each note as "F" (footnote) or "E" (endnote), its mark and its text, split by |.
    QTest::addColumn<QStringList>("notes");
    // The body's positions whose character carries NoteProperty, with the note's index.
    QTest::addColumn<QList<int>>("marks");

    // The note's text "1 Note one" is built from the note's own \chftn followed by the group "
    // Note one"; in the body only the "1" at position 1 is marked.
    QTest::newRow("a footnote as Word writes it")
        << QByteArray(
               "{\\rtf1 a{\\cs16\\super \\chftn {\\footnote \\pard\\plain {\\cs16\\super \\chftn }{ Note one}}}b\\par}")
        << "a1b" << QStringList{"F|1|1 Note one"} << QList<int>{1};
    // Paragraphs inside a note stay in its own document, "x\ny"; in "a1b2c" the two marks sit at
    // positions 1 and 3.
    QTest::newRow("two footnotes, a note of two paragraphs")
        << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote\\chftn  x\\par y}b{\\super\\chftn{\\footnote\\chftn  z}}c}")
        << "a1b2c" << QStringList{"F|1|1 x\ny", "F|2|2 z"} << QList<int>{1, 3};
    // Footnotes and endnotes share one numbering, so the endnote is 1 and the footnote 2; the
    // footnote has no \chftn of its own, so its text is just "foot".
    QTest::newRow("ftnalt makes an endnote")
        << QByteArray("{\\rtf1 x{\\super\\chftn}{\\footnote\\ftnalt {\\super\\chftn} end}y{\\super\\chftn}{\\footnote "
                      "foot}}")
        << "x1y2" << QStringList{"E|1|1 end", "F|2|foot"} << QList<int>{1, 3};
    QTest::newRow("fet1: every note an endnote") << QByteArray("{\\rtf1\\fet1 x{\\super\\chftn}{\\footnote\\chftn  e}}")
                                                 << "x1" << QStringList{"E|1|1 e"} << QList<int>{1};
    // With no \chftn the note has an empty mark and no body character carries NoteProperty.
    QTest::newRow("a note's mark written without chftn")
        << QByteArray("{\\rtf1 a{\\super *}{\\footnote {\\super *} own mark}b}") << "a*b"
        << QStringList{"F||* own mark"} << QList<int>{};
    QTest::newRow("a note inside a note is left out")
        << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote in{\\footnote deeper} out}}") << "a1"
        << QStringList{"F|1|in out"} << QList<int>{1};
    // The footnote inside the header is dropped. With no \chftn in the body, the body's note has
    // an empty mark and its own \chftn shows nothing.
    QTest::newRow("notes in headers are left out")
        << QByteArray("{\\rtf1{\\header h{\\footnote n}}a{\\*\\footnote\\chftn note}b}") << "ab"
        << QStringList{"F||note"} << QList<int>{};
    // No note is kept, yet the body's "1" still carries NoteProperty.
    QTest::newRow("a note cut off at the file's end is lost")
        << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote never closed") << "a1" << QStringList{} << QList<int>{1};
    // The body goes through shownText's table path, so the cell's mark and text read "a1\tb".
    QTest::newRow("a note in a table cell")
        << QByteArray("{\\rtf1\\trowd\\cellx2000\\cellx4000\\intbl a{\\super\\chftn{\\footnote\\chftn  in cell}}\\cell "
                      "b\\cell\\row}")
        << "a1\tb" << QStringList{"F|1|1 in cell"} << QList<int>{1};
}

// A footnote's or endnote's text goes into a document of its own in the furniture; the
// body keeps the mark, which names its note, and nothing of the note's text.
void TestRtf::notesAreKeptBesideTheBody()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, body);
    QFETCH(QStringList, notes);
    QFETCH(QList<int>, marks);

    QTextDocument document;
    readRtf(rtf, document);
    QCOMPARE(shownText(document), body);
    // furnitureOf can return null, and a missing furniture is treated here as having no notes.
    const richdoc::Furniture* furniture = richdoc::furnitureOf(document);
    QStringList read;
    if (furniture) {
        for (const richdoc::Note& note : furniture->notes) {
            QVERIFY(note.text);
            // Each note is formatted "F|mark|text" or "E|mark|text"; the two-argument arg fills %2
            // and %3 in one pass, so a "%" inside a mark or text is never read as a placeholder.
            read << QStringLiteral("%1|%2|%3")
                        .arg(QChar(note.endnote ? u'E' : u'F'))
                        .arg(note.mark, note.text->toPlainText());
        }
    }
    QCOMPARE(read, notes);
    QList<int> marked;
    // Positions run over the expected body's length; the position's index among marked characters
    // must equal its NoteProperty value, so marks name their notes in body order.
    for (int i = 0; i < body.size(); ++i) {
        const QTextCharFormat format = formatAt(document, i);
        if (format.hasProperty(richdoc::NoteProperty)) {
            QCOMPARE(format.intProperty(richdoc::NoteProperty), marked.size());
            marked << i;
        }
    }
    QCOMPARE(marked, marks);
}

void TestRtf::noteTextKeepsItsFormats()
{
    QTextDocument document;
    // The body uses f0 at 12 points, while the note switches to \plain\f1\fs20 (10 points) and
    // contains a bold red group.
    readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 "
            "a{\\super\\chftn}{\\footnote \\pard\\plain\\f1\\fs20 {\\super\\chftn} plain {\\b\\cf1 bold red}}}",
            document);
    const richdoc::Furniture* furniture = richdoc::furnitureOf(document);
    QVERIFY(furniture);
    QCOMPARE(furniture->notes.size(), size_t(1));
    QTextDocument& note = *furniture->notes[0].text;
    const QString text = note.toPlainText();
    QCOMPARE(text, QStringLiteral("1 plain bold red"));
    // In "1 plain bold red" the first "p" is at 2 and the first "b" at 8, each inside the run
    // whose format is being checked.
    const QTextCharFormat plain = formatAt(note, text.indexOf(u'p'));
    QCOMPARE(plain.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    QCOMPARE(plain.fontPointSize(), 10.0);
    QVERIFY(plain.fontWeight() < QFont::Bold);
    const QTextCharFormat bold = formatAt(note, text.indexOf(u'b'));
    QCOMPARE(bold.fontWeight(), int(QFont::Bold));
    QCOMPARE(bold.foreground().color(), QColor(255, 0, 0));
    // Position 0 is the note's own "1" from its {\super\chftn}, so it must be superscript.
    QCOMPARE(formatAt(note, 0).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

void TestRtf::readingAgainReplacesTheNotes()
{
    QTextDocument document;
    readRtf("{\\rtf1 a{\\super\\chftn}{\\footnote\\chftn  n}}", document);
    QVERIFY(richdoc::furnitureOf(document));
    QCOMPARE(richdoc::furnitureOf(document)->notes.size(), size_t(1));
    // Reading a document without notes must not leave the earlier note behind; furniture that is
    // either absent or has no notes both pass.
    readRtf("{\\rtf1 no notes}", document);
    const richdoc::Furniture* furniture = richdoc::furnitureOf(document);
    QVERIFY(!furniture || furniture->notes.empty());
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
