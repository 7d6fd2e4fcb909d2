// Broken and hostile RTF: each input loads, in time linear in its size, and leaves a
// document that can be edited. What can't be read is shown as far as it was read.
#include "platform/richtext/PlainText.h"
#include "platform/rtf/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A bound far above what any of these inputs takes (well under a second each); it only
// tells a hang or a quadratic loop from a load.
constexpr qint64 HangBoundMs = 30000;

QByteArray repeated(const QByteArray& piece, qsizetype times)
{
    return piece.repeated(times);
}

// "1.\tx", "2.\tx", ... one a line.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString::number(i) + QStringLiteral(".\tx");
    return lines.join(u'\n');
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The document can still be edited: text typed at its end is there to read back.
void checkUsable(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("typed"));
    QVERIFY(document.toRawText().endsWith(QStringLiteral("typed")));
    // ... and laid out: text takes room.
    QVERIFY(document.documentLayout()->documentSize().height() > 0);
}

} // namespace

class TestRtfRobustness : public QObject {
    Q_OBJECT

private slots:
    void hostileInputLoads_data();
    void hostileInputLoads();
    void damagedTableLoads_data();
    void damagedTableLoads();
    void fileCutOffAnywhereShowsWhatCameBefore_data();
    void fileCutOffAnywhereShowsWhatCameBefore();
};

void TestRtfRobustness::hostileInputLoads_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text"); // the document's text after the load

    QTest::newRow("100,000 nested groups")
        << QByteArray("{\\rtf1 ") + repeated("{\\b ", 100000) + "deep" + repeated("}", 100000) + " after}"
        << "deep after";
    QTest::newRow("100,000 nested groups never closed") << QByteArray("{\\rtf1 a") + repeated("{", 100000) + "b"
                                                        << "ab";
    QTest::newRow("10 MB of opening braces") << QByteArray("{\\rtf1 x") + repeated("{", 10 << 20) << "x";
    QTest::newRow("10 MB of closing braces") << QByteArray("{\\rtf1 x") + repeated("}", 10 << 20) << "x";
    QTest::newRow("bin longer than the file") << QByteArray("{\\rtf1 a\\bin999999999 xyz}") << "a";
    QTest::newRow("bin with the largest number") << QByteArray("{\\rtf1 a\\bin2147483647 xyz}") << "a";
    QTest::newRow("bin with a negative length") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
    QTest::newRow("control word of 10,000 letters") << QByteArray("{\\rtf1 a\\") + repeated("x", 10000) + " b}"
                                                    << "ab";
    QTest::newRow("parameter of 10,000 digits") << QByteArray("{\\rtf1 a\\fs") + repeated("9", 10000) + " b}"
                                                << "ab";
    QTest::newRow("huge and negative numbers")
        << QByteArray("{\\rtf1{\\fonttbl{\\f-1 A;}{\\f2147483647 B;}}{\\colortbl;\\red-7\\green999999\\blue3;}"
                      "\\fs99999999999\\fs-5\\f-1\\cf-3\\cf999999\\li-2147483648\\ri2147483647\\fi-99999999999"
                      "\\sb-1\\sa99999999\\sl-2147483648\\slmult1\\up-2147483648\\dn2147483647\\tx-5\\tx99999999 text}")
        << "text";
    QTest::newRow("uc out of range") << QByteArray("{\\rtf1\\uc-1 \\u233 a{\\uc99999999 \\u233 bcd}e}")
                                     << QString::fromUtf8("éaée");
    QTest::newRow("unicode out of range")
        << QByteArray("{\\rtf1\\uc0 \\u99999999999 \\u-99999999 x}") << QString::fromUtf8("\uFFFD\uFFFDx");
    QTest::newRow("NUL bytes") << QByteArray("{\\rtf1 a\0b\\\0c\\'00d\\u0?e}", 24) << "abcde";
    QTest::newRow("a million bare hex escapes") << QByteArray("{\\rtf1 a") + repeated("\\'", 1000000) + " b}"
                                                << "a b";
    QTest::newRow("a million backslashes") << QByteArray("{\\rtf1 a") + repeated("\\", 1000001)
                                           << QStringLiteral("a") + QStringLiteral("\\").repeated(500000);
    QTest::newRow("hundred thousand fonts")
        << QByteArray("{\\rtf1{\\fonttbl") + repeated("{\\f1\\fcharset128 F;}", 100000) + "}x}"
        << "x";
    QTest::newRow("cells with no row around them") << QByteArray("{\\rtf1\\intbl a\\cell b\\cell}") << "a\tb";
    QTest::newRow("a nested cell and row outside any table")
        << QByteArray("{\\rtf1 a\\nestcell b\\nestcell\\nestrow c\\nestcell}") << "a\tb c";
    QTest::newRow("a nested row never ended") << QByteArray("{\\rtf1\\intbl a\\nestcell b\\cell\\row c}") << "a\tb\nc";
    QTest::newRow("hundred thousand paragraphs in a table")
        << QByteArray("{\\rtf1\\intbl ") + repeated("a\\par ", 100000) + "\\cell\\row}"
        << (QStringLiteral("a ").repeated(100000).chopped(1));
    // It keeps its place as a placeholder.
    QTest::newRow("picture data that is not a picture")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picwgoal-99\\pichgoal99999999 ") + repeated("zz12", 100000) + "}b}"
        << QStringLiteral("a\uFFFCb");
    QTest::newRow("picture cut off") << QByteArray("{\\rtf1 a{\\pict\\jpegblip ffd8ffe0") << "a";
    QTest::newRow("stray ignorable marks") << QByteArray("{\\rtf1 \\*a\\*{\\*}b\\*\\*\\*\\par c}") << "ab\nc";
    QTest::newRow("a hundred thousand list paragraphs numbered from the list table")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}") +
               repeated("\\pard\\ls1 x\\par ", 100000) + "}"
        << numberedLines(100000);
    QTest::newRow("list templates out of all reason")
        << QByteArray(
               "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat-999999999{\\leveltext\\'ff\\'00"
               "\\'08\\'09\\u-1 ?}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls3}}"
               "\\pard\\ls3\\ilvl99999 a\\par\\pard\\ls3\\ilvl-4 b\\par\\pard\\ls5 c}")
        << QStringLiteral("a\n-10000001\uFFFF\tb\nc");
    QTest::newRow("structure marks in list templates and field instructions")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'03\\u8233 ?\\u64976 ?\\'0d;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 a\\par\\pard "
                      "{\\field{\\*\\fldinst MACROBUTTON m x\\u8233 ?y\\u64977 ?z}}"
                      "{\\field{\\*\\fldinst SYMBOL 8233 \\\\u}{\\fldrslt }}}")
        << "a\nxyz";
    QTest::newRow("a field instruction of a megabyte")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst SYMBOL ") + repeated("9", 1 << 20) + "}{\\fldrslt b}}c}"
        << "abc";
    QTest::newRow("a table style named in a hundred thousand groups")
        << QByteArray("{\\rtf1 ") + repeated("{\\b\\ts15 x}", 100000) + "}" << QStringLiteral("x").repeated(100000);
    QTest::newRow("not RTF at all") << QByteArray("plain words, no markup") << "plain words, no markup";
    QTest::newRow("empty input") << QByteArray() << "";
}

void TestRtfRobustness::hostileInputLoads()
{
    QFETCH(QByteArray, rtf);
    QTextDocument document;
    QElapsedTimer timer;
    timer.start();
    readRtf(rtf, document);
    QVERIFY2(timer.elapsed() < HangBoundMs, qPrintable(QString::number(timer.elapsed())));
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    QTEST(text, "text");
    checkUsable(document);
}

void TestRtfRobustness::damagedTableLoads_data()
{
    // A file of malformed/ and the plain text it reads as.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");

    // Each of these ended the editor: text outside the table while a row was still
    // open inserted the rows gathered, the open one with them, so that a later mark
    // wrote through a row gone (an overflow, or a use after free) or a row of no cells
    // became a table of no columns, which the document does not make (a null frame).
    // Such content now reads the document as lines.
    QTest::newRow("a row, then text in a table in a double-byte code page: the 33 bytes")
        << "row-then-in-table-in-a-double-byte-code-page" << u"\r\n\uF8F5\uF8F5"_qs;
    QTest::newRow("cells closed by their group, then text and a cell outside") << "cells-of-a-row-closed-by-its-group"
                                                                               << "a\r\nb\tc\td\te";
    QTest::newRow("a nested cell outside the table") << "nested-cell-after-the-table"
                                                     << "a\r\nb\tc\td";
    QTest::newRow("a row ended after its table went in") << "row-ended-after-its-table-was-inserted"
                                                         << "a\r\nb\tc\r\nd";
}

void TestRtfRobustness::damagedTableLoads()
{
    QFETCH(QString, fixture);
    QTextDocument document;
    readRtf(fileBytes(QStringLiteral(CORVANA_FIXTURES "/rtf/malformed/") + fixture + QStringLiteral(".rtf")), document);
    QTEST(PlainText::ofDocument(document), "text");
    checkUsable(document);
}

void TestRtfRobustness::fileCutOffAnywhereShowsWhatCameBefore_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char* name : {"libreoffice-formatting", "abiword-tables", "pandoc-pandoc", "libreoffice-notes",
                             "programs/word2003-nested-table", "programs/word2007-list-numbered-from-list-table"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestRtfRobustness::fileCutOffAnywhereShowsWhatCameBefore()
{
    QFETCH(QString, fixture);
    const QByteArray whole = fileBytes(QStringLiteral(CORVANA_FIXTURES "/rtf/") + fixture + QStringLiteral(".rtf"));
    QTextDocument full;
    readRtf(whole, full);
    // Plain text, not the raw text: a file cut inside a table reads its rows as lines.
    const QString fullText = PlainText::ofDocument(full);

    for (qsizetype cut = 0; cut < whole.size(); cut += 3) {
        QTextDocument document;
        readRtf(QByteArrayView(whole).first(cut), document);
        // The text shown is the text up to the cut; only its last character may differ
        // (a \u number or a \'hh byte cut in the middle).
        const QString text = PlainText::ofDocument(document);
        const qsizetype lastCharacter = text.endsWith(QLatin1String("\r\n")) ? 2 : 1; // a line end is one
        const QString shown = text.isEmpty() ? text : text.chopped(lastCharacter);
        if (!fullText.startsWith(shown))
            QFAIL(qPrintable(QStringLiteral("cut at %1: \"%2\"").arg(cut).arg(text.right(40))));
    }
    QTextDocument last;
    readRtf(QByteArrayView(whole).first(whole.size() / 2), last);
    checkUsable(last);
}

QTEST_MAIN(TestRtfRobustness)
#include "tst_rtf_robustness.moc"
