// RTF files that real programs wrote, kept beside the clone in ../shared/rtf-dev (never
// in the repository): the words of the text the editor saves for each equal the words
// of LibreOffice's text of it (NAME.lo.txt), apart from the places listed below, where
// LibreOffice's text is not what the writing program showed. Words are compared, not
// lines: a table row is one line of tab-separated cells here, while LibreOffice puts
// each cell on a line of its own, and that difference is by design.
#include "MissingInCi.h"
#include "platform/richtext/RichTextBox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

QString corpusDir()
{
    // The clone's parent holds the shared folder.
    return QStringLiteral(CORVANA_FIXTURES "/../../../shared/rtf-dev/files");
}

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(blanks, Qt::SkipEmptyParts);
}

// LibreOffice's words `libreOffice` stand where the document shows `ours`.
struct Replacement {
    const char* file;
    QString libreOffice;
    QString ours;
    const char* reason;
};

const char* const bulletReason =
    "the file's \\listtext (and its list table) give the bullet U+25CF, which the writing program shows; LibreOffice "
    "writes U+2022";
const char* const hiddenReason = "LibreOffice's text export includes text formatted hidden (\\v)";
const char* const symbolFontReason =
    "text in the Symbol font shows the Symbol font's Greek letters and signs; LibreOffice writes them as private "
    "code points (U+F0xx)";

const QList<Replacement>& replacements()
{
    static const QList<Replacement> list = {
        {"googledocs2014_lists", u"\u2022"_qs, u"\u25CF"_qs, bulletReason},
        {"googledocs_czech_lists_header", u"\u2022"_qs, u"\u25CF"_qs, bulletReason},
        {"googledocs_czech_lists_header", u"\u25E6"_qs, u"\u25CB"_qs,
         "the file's \\listtext gives the second level's bullet as U+25CB; LibreOffice writes U+25E6"},
        {"googledocs_czech_lists_header", u"\u25AA"_qs, u"\u25A0"_qs,
         "the file's \\listtext gives the third level's bullet as U+25A0; LibreOffice writes U+25AA"},
        {"googledocs_lists_hyperlinks", u"\u2022"_qs, u"\u25CF"_qs, bulletReason},
        {"googledocs_lists_hyperlinks_bookmarks", u"\u2022"_qs, u"\u25CF"_qs, bulletReason},
        // One entry per number: each is replaced wherever it stands.
        {"wordpad_win10_numbered_list", u"1."_qs, u"i."_qs,
         "the file numbers its two lists in lower-case Roman numerals (\\pnlcrm, and \\pntext i., ii., ...), each "
         "from i., as WordPad shows them; LibreOffice numbers them 1. to 10."},
        {"wordpad_win10_numbered_list", u"2."_qs, u"ii."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"3."_qs, u"iii."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"4."_qs, u"iv."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"5."_qs, u"v."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"6."_qs, u"i."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"7."_qs, u"ii."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"8."_qs, u"iii."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"9."_qs, u"iv."_qs, "as above"},
        {"wordpad_win10_numbered_list", u"10."_qs, u"v."_qs, "as above"},
        {"word2013_license_lists_shape", u"12."_qs, u"d."_qs,
         "the file's \\listtext shows \"d.\", as Word showed it; LibreOffice numbers the paragraph anew"},
        {"word2007_cp936_chinese_hidden",
         u"{0>PowerDirector needs to install Content Pack Premium before loading your project from PowerDirector "
         u"Mobile.<}0{>\u5A01\u529B\u5BFC\u6F14\u9700\u8981\u5B89\u88C5\u5185\u5BB9\u5957\u4EF6\u8FDB\u9636\u7248"
         u"\u624D\u80FD\u4ECE\u624B\u673A\u7248\u5A01\u529B\u5BFC\u6F14\u52A0\u8F7D\u60A8\u7684\u9879\u76EE\u3002<0}"_qs,
         u"\u5A01\u529B\u5BFC\u6F14\u9700\u8981\u5B89\u88C5\u5185\u5BB9\u5957\u4EF6\u8FDB\u9636\u7248\u624D\u80FD\u4ECE"
         u"\u624B\u673A\u7248\u5A01\u529B\u5BFC\u6F14\u52A0\u8F7D\u60A8\u7684\u9879\u76EE\u3002"_qs,
         hiddenReason},
        {"word97_fonts_styles_hidden_text", u"allcapshiddenStr"_qs, u"allcaps"_qs, hiddenReason},
        {"other_txtextcontrol14_upr", u"\"\uF061\uF062\uF063\""_qs, u"\"\u03B1\u03B2\u03C7\""_qs, symbolFontReason},
        {"other_txtextcontrol14_upr", u"\"[G][\u0393]\""_qs, u"\"[\u0393]\""_qs,
         "\\upr holds one text twice, in ANSI and in Unicode (\\ud); LibreOffice shows both"},
        {"wordmac_table_merged_cells_footnote", u"\uF06Da + \uF06Ds = \uF06Dt"_qs, u"\u03BCa + \u03BCs = \u03BCt"_qs,
         symbolFontReason},
        {"wordmac_footnotes_columns_symbol_field", u"\uF061\uF06C"_qs, u"\u03B1\u03BB"_qs, symbolFontReason},
        {"wordmac_footnotes_columns_symbol_field",
         u"\u00AE\u00AC\u00A7\u00A8\u00A9\u00D4\u00D3\u00CA\u00CD\u00B1\u00D6"
         u"\u00DE\u00DB\u00E3"_qs,
         u"\u2192\u2190\u2663\u2666\u2665\u2122\u00A9\u2287\u2286\u00B1\u221A\u21D2\u21D4\u00A9"_qs,
         "SYMBOL fields name characters of the Symbol font; LibreOffice shows them as Latin-1 characters"},
        {"wordmac_footnotes_columns_symbol_field", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz"_qs,
         u"\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C\u039D\u039F\u03A0\u0398"
         u"\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396 \u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7"
         u"\u03B9\u03D5\u03BA\u03BB\u03BC\u03BD\u03BF\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8"
         u"\u03B6"_qs,
         "SYMBOL fields in the Symbol font: Greek letters; LibreOffice shows the Latin letters of their numbers"},
        {"wordmac2004_equations_ole", u"01\\* MERGEFORMAT (.),"_qs, u"(0.1),"_qs,
         "a MACROBUTTON field shows the text after the macro's name, here an equation number; LibreOffice mixes "
         "in the instruction's switch and moves the numbers before the brackets"},
    };
    return list;
}

// Words the document shows that LibreOffice's text leaves out, as one run.
struct Addition {
    const char* file;
    QString ours;
    const char* reason;
};

const QList<Addition>& additions()
{
    static const char* const textBoxReason =
        "the text of text boxes (\\shptxt) is shown where the shape is anchored; LibreOffice's text export leaves "
        "text boxes out";
    static const QList<Addition> list = {
        {"word365_powertree_test_report",
         u"Power supply (19V) Fuse holder (3A) E-Stop Power tree Board Power resistor"_qs, textBoxReason},
        {"word365_comments_tables_textboxes_french",
         u"Power supply (19V) Fuse holder (3A) E-Stop Battery Board Power resistor"_qs, textBoxReason},
        {"word365_test_report_hyperlinks_textboxes",
         u"Power supply (19V) Fuse holder (3A) E-Stop Battery Board Power resistor"_qs, textBoxReason},
        {"word97_cp1251_drawing_textbox", u"Active"_qs, textBoxReason},
    };
    return list;
}

// Files whose differences are too many to list one by one: the share of LibreOffice's
// words the document has at least, and why the rest differ.
struct Floor {
    const char* file;
    double share;
    const char* reason;
};

const QList<Floor>& floors()
{
    static const QList<Floor> list = {
        {"word97_cp1251_russian_toc_textboxes_merged_tables", 0.985,
         "the file's \\listtext numbers headings 1.1, 2.3, ... as Word showed them; LibreOffice numbers them anew "
         "or shows bullets; the SYMBOL fields in Wingdings have no characters to show"},
        {"word97_fields_toc_page_symbol", 0.92,
         "LibreOffice works date, time, file name and statistics fields out anew on opening and writes its own error "
         "texts; the document shows the results the file holds, as Word saved them"},
    };
    return list;
}

// Replaces every run of `from` in `words` by `to`; returns how many there were.
qsizetype replaceWords(QStringList& words, const QStringList& from, const QStringList& to)
{
    if (from.isEmpty())
        return 0;
    QStringList result;
    qsizetype replaced = 0;
    for (qsizetype i = 0; i < words.size();) {
        if (i + from.size() <= words.size() && std::equal(from.begin(), from.end(), words.begin() + i)) {
            result += to;
            i += from.size();
            ++replaced;
        } else {
            result += words.at(i++);
        }
    }
    words = result;
    return replaced;
}

// The words both lists have, as many times as both have them, over the longer list's.
double sharedWords(const QStringList& a, const QStringList& b)
{
    QHash<QString, qsizetype> left;
    for (const QString& w : a)
        ++left[w];
    qsizetype shared = 0;
    for (const QString& w : b) {
        if (auto it = left.find(w); it != left.end() && *it > 0) {
            --*it;
            ++shared;
        }
    }
    const qsizetype most = std::max(a.size(), b.size());
    return most == 0 ? 1.0 : double(shared) / double(most);
}

} // namespace

class TestRtfRealWorld : public QObject {
    Q_OBJECT

private slots:
    void savedTextHasLibreOfficesWords_data();
    void savedTextHasLibreOfficesWords();
};

void TestRtfRealWorld::savedTextHasLibreOfficesWords_data()
{
    QTest::addColumn<QString>("base");
    const QDir dir(corpusDir());
    if (!dir.exists())
        SKIP_OR_FAIL_IN_CI(
            "../shared/rtf-dev is not beside the clone: the real-world files are kept there, not in the repository");
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 80);
    for (const QString& file : files) {
        // One file has no reference: LibreOffice could not load it (it stops before its
        // closing braces). It still loads here, as the robustness tests check of any input.
        if (QFile::exists(dir.filePath(file.chopped(4) + QStringLiteral(".lo.txt"))))
            QTest::newRow(qPrintable(file.chopped(4))) << dir.filePath(file.chopped(4));
    }
}

void TestRtfRealWorld::savedTextHasLibreOfficesWords()
{
    QFETCH(QString, base);
    QFile rtf(base + QStringLiteral(".rtf"));
    QFile reference(base + QStringLiteral(".lo.txt"));
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    QVERIFY(reference.open(QIODevice::ReadOnly));
    RichTextBox box;
    box.setTextRTF(rtf.readAll());
    QStringList ours = wordsOf(box.Text());
    QStringList expected = wordsOf(QString::fromUtf8(reference.readAll()));

    const QByteArray name = QFileInfo(base).fileName().toUtf8();
    for (const Floor& floor : floors()) {
        if (name == floor.file) {
            const double share = sharedWords(expected, ours);
            if (share < floor.share)
                qWarning("%s", floor.reason);
            QVERIFY2(share >= floor.share, qPrintable(QStringLiteral("%1 of the words shared").arg(share)));
            return;
        }
    }
    // Each place listed is there to replace: a listed difference that went away (or a
    // reference that changed) is not passed over.
    for (const Replacement& r : replacements()) {
        if (name == r.file && replaceWords(expected, wordsOf(r.libreOffice), wordsOf(r.ours)) == 0)
            QFAIL(qPrintable(
                QStringLiteral("LibreOffice's text has no \"%1\" to replace (%2)").arg(r.libreOffice, r.reason)));
    }
    for (const Addition& a : additions()) {
        if (name == a.file && replaceWords(ours, wordsOf(a.ours), {}) == 0)
            QFAIL(qPrintable(QStringLiteral("the document shows no \"%1\" to leave out (%2)").arg(a.ours, a.reason)));
    }
    if (ours != expected) {
        // Where the two first part, to read in the failure.
        qsizetype i = 0;
        while (i < ours.size() && i < expected.size() && ours.at(i) == expected.at(i))
            ++i;
        const QString here = QStringLiteral("word %1: LibreOffice \"%2\", ours \"%3\"")
                                 .arg(i)
                                 .arg(expected.mid(i, 8).join(u' '), ours.mid(i, 8).join(u' '));
        QFAIL(qPrintable(here));
    }
}

QTEST_MAIN(TestRtfRealWorld)
#include "tst_rtf_realworld.moc"
