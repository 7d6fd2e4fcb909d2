/*
 * Checks TextSearch::find against fixed tables and against a slow reference search. The tables
 * cover range limits, case folding, whole-word boundaries and characters outside the Basic
 * Multilingual Plane. Each table row gives the text, the search text, the options as integer bits
 * and sometimes a start and end. Each row expects either the index of the first match in UTF-16
 * units or -1. A randomised test then compares find with referenceFind over thousands of generated
 * inputs and every combination of the two options.
 */
#include "platform/richtext/TextSearch.h"

#include <QRandomGenerator>
#include <QString>
#include <QTest>

namespace {

// Lets table rows use char16_t literals with escapes for characters that plain narrow string
// literals cannot spell.
QString str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The table columns hold the control's numeric options, as the application keeps them.
constexpr int WholeWord = TextSearch::bitsOf(TextSearch::Option::WholeWord);
constexpr int MatchCase = TextSearch::bitsOf(TextSearch::Option::MatchCase);

TextSearch::Options typed(int options)
{
    // The tables store options as plain ints so they can be combined with | in a row; they are
    // turned back into the typed flags only at the call into find.
    return TextSearch::optionsFromBits(options);
}

// A plain, obviously right search to hold the fast one against: every position in
// turn, characters compared one by one.
bool referenceWordChar(QChar c)
{
    // Word characters are letters, numbers, combining marks and the underscore, so a digit, an
    // accent mark or an underscore next to a match stops it from being a whole word.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// Has no end limit, and each comparison looks at one UTF-16 unit, so the random test feeds it only
// characters from the Basic Multilingual Plane.
qsizetype referenceFind(const QString& text, const QString& what, qsizetype start, int options)
{
    if (what.isEmpty())
        return -1;
    // The loop stops once fewer characters remain than the search text holds: for text "ab" and
    // what "abc", 0 + 3 > 2, so it returns -1 at once.
    for (qsizetype at = start; at + what.size() <= text.size(); ++at) {
        bool equal = true;
        for (qsizetype j = 0; j < what.size() && equal; ++j) {
            const QChar a = text.at(at + j), b = what.at(j);
            // Without MatchCase, both sides are case folded, so é and É compare equal; a plain e
            // still differs from é.
            equal = (options & MatchCase) ? a == b : a.toCaseFolded() == b.toCaseFolded();
        }
        if (!equal)
            continue;
        if (options & WholeWord) {
            // The boundary test looks at the neighbours of the match, not at the search text
            // itself, so ".." in "a..b" is rejected because 'a' stands before it.
            if (at > 0 && referenceWordChar(text.at(at - 1)))
                continue;
            if (at + what.size() < text.size() && referenceWordChar(text.at(at + what.size())))
                continue;
        }
        return at;
    }
    return -1;
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    void findsTheFirstMatchInRange_data();
    void findsTheFirstMatchInRange();
    void caseFolding_data();
    void caseFolding();
    void wholeWordBoundaries_data();
    void wholeWordBoundaries();
    void charactersOutsideTheBasicPlane_data();
    void charactersOutsideTheBasicPlane();
    void agreesWithAPlainSearchOnRandomText();
};

void TestTextSearch::findsTheFirstMatchInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expected");

    // clang-format off
    QTest::newRow("empty search text finds nothing") << "abc" << "" << 0 << -1 << 0 << -1;
    QTest::newRow("empty search text, match case") << "abc" << "" << 0 << -1 << MatchCase << -1;
    // The end column is where a match must finish; -1 means the end of the text, and a value
    // beyond the text behaves the same way.
    QTest::newRow("empty document") << "" << "a" << 0 << -1 << 0 << -1;
    QTest::newRow("match at the start") << "abc abc" << "abc" << 0 << -1 << 0 << 0;
    QTest::newRow("start is inclusive") << "abc abc" << "abc" << 4 << -1 << 0 << 4;
    QTest::newRow("start just past a match") << "abc abc" << "abc" << 1 << -1 << 0 << 4;
    QTest::newRow("start past the last match") << "abc abc" << "abc" << 5 << -1 << 0 << -1;
    QTest::newRow("start at the end") << "abc" << "c" << 3 << -1 << 0 << -1;
    QTest::newRow("start beyond the end") << "abc" << "c" << 10 << -1 << 0 << -1;
    QTest::newRow("negative start") << "abc" << "a" << -1 << -1 << 0 << -1;
    QTest::newRow("match at the very end") << "xxxxabc" << "abc" << 0 << -1 << 0 << 4;
    QTest::newRow("longer than the text") << "ab" << "abc" << 0 << -1 << 0 << -1;
    QTest::newRow("overlapping, from 0") << "aaaa" << "aa" << 0 << -1 << 0 << 0;
    QTest::newRow("overlapping, from 1") << "aaaa" << "aa" << 1 << -1 << 0 << 1;
    // From 3 only one character of "aaaa" is left, too few for "aa", so nothing is found even
    // though matches overlap earlier.
    QTest::newRow("overlapping, from 3") << "aaaa" << "aa" << 3 << -1 << 0 << -1;
    // With end 5, the second "abc" would end at 6, so it lies outside the range.
    QTest::newRow("match must end before end") << "abcabc" << "abc" << 1 << 5 << 0 << -1;
    QTest::newRow("match ending at end") << "abcabc" << "abc" << 1 << 6 << 0 << 3;
    QTest::newRow("end beyond the text") << "abcabc" << "abc" << 1 << 99 << 0 << 3;
    QTest::newRow("end before start") << "abcabc" << "abc" << 3 << 2 << 0 << -1;
    // The range ends at 3, yet the 's' beyond it still touches "cat" and disqualifies it, so the
    // word test reads past the end limit.
    QTest::newRow("whole word: the letter beyond the end still counts") << "cats" << "cat" << 0 << 3 << WholeWord << -1;
    QTest::newRow("partial match then a full one") << "abcabd abd" << "abd" << 0 << -1 << 0 << 3;
    // The text repeats the prefix "aa" before the full "aaab" appears at index 6.
    QTest::newRow("repeated prefix") << "aabaabaaab" << "aaab" << 0 << -1 << 0 << 6;
    QTest::newRow("last character repeats inside") << "xbabxbab" << "bab" << 2 << -1 << 0 << 5;
    // The first character shares its low byte with 'a' but is a different character; only the real
    // 'a' at index 2 matches.
    QTest::newRow("shift keys share a low byte") << str(u"\u0161xa") << "a" << 0 << -1 << 0 << 2;
    QTest::newRow("low byte equal, character not") << str(u"\u0161") << "a" << 0 << -1 << 0 << -1;
    // A paragraph separator is an ordinary character for matching: "e", the separator and "t" sit
    // at indices 2 to 4.
    QTest::newRow("across a paragraph break") << str(u"one\u2029two") << str(u"e\u2029t") << 0 << -1 << 0 << 2;
    // clang-format on
}

void TestTextSearch::findsTheFirstMatchInRange()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, options);
    QFETCH(int, expected);
    QCOMPARE(TextSearch::find(text, what, start, end, typed(options)), qsizetype(expected));
}

void TestTextSearch::caseFolding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expected");

    // clang-format off
    QTest::newRow("ASCII, any case") << "xx HeLLo" << "hello" << 0 << 3;
    QTest::newRow("ASCII, match case misses") << "xx HeLLo" << "hello" << MatchCase << -1;
    QTest::newRow("ASCII, match case finds the exact one") << "HeLLo hello" << "hello" << MatchCase << 6;
    QTest::newRow("capital E acute finds small") << str(u"caf\u00e9") << str(u"\u00c9") << 0 << 3;
    QTest::newRow("small e acute finds capital") << str(u"CAF\u00c9") << str(u"caf\u00e9") << 0 << 0;
    QTest::newRow("e acute, match case misses") << str(u"caf\u00e9") << str(u"\u00c9") << MatchCase << -1;
    QTest::newRow("e acute is not e") << str(u"caf\u00e9") << "cafe" << 0 << -1;
    // Capital sigma and final sigma both fold to small sigma, so the capital word matches the
    // lower-case spelling ending in final sigma.
    QTest::newRow("Greek final sigma") << str(u"\u039b\u039f\u0393\u039f\u03a3") << str(u"\u03bb\u03bf\u03b3\u03bf\u03c2") << 0 << 0;
    QTest::newRow("Cyrillic") << str(u"\u041f\u0420\u0418\u0412\u0415\u0422") << str(u"\u043f\u0440\u0438") << 0 << 0;
    // The Kelvin sign folds to plain k, so a one-letter search finds it at 0.
    QTest::newRow("Kelvin sign folds to k") << str(u"\u212a") << "k" << 0 << 0;
    QTest::newRow("long s folds to s") << str(u"\u017f") << "S" << 0 << 0;
    // Forty 'x' characters put the candidate at index 40; the final sigma there matches capital
    // sigma through folding.
    QTest::newRow("long text: sigma in three forms") << QString(40, u'x') + str(u"\u03c2 \u03c3") << str(u"\u03a3") << 0 << 40;
    QTest::newRow("long text: Kelvin sign as the last letter") << QString(40, u'x') + str(u"o\u212a ok") << "OK" << 0 << 40;
    // The theta symbol, script theta, small theta and capital theta all fold alike, so the
    // two-character search matches the first two forms at 40.
    QTest::newRow("long text: theta in four forms") << QString(40, u'x') + str(u"\u03f4\u03d1") << str(u"\u03b8\u0398") << 0 << 40;
    QTest::newRow("digits and punctuation") << "a1-b2" << "1-B" << 0 << 1;
    // clang-format on
}

void TestTextSearch::caseFolding()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, options);
    QFETCH(int, expected);
    QCOMPARE(TextSearch::find(text, what, 0, -1, typed(options)), qsizetype(expected));
}

void TestTextSearch::wholeWordBoundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expected");

    // clang-format off
    QTest::newRow("whole text") << "cat" << "cat" << WholeWord << 0;
    // "cat" inside "concat" at 4 is preceded by 'n', so the next hit is the separate word at 7.
    QTest::newRow("inside a word: skipped") << "concat cat" << "cat" << WholeWord << 7;
    QTest::newRow("prefix of a word: skipped") << "cats cat" << "cat" << WholeWord << 5;
    QTest::newRow("after underscore: not a word") << "snake_case" << "case" << WholeWord << -1;
    QTest::newRow("before underscore: not a word") << "case_x" << "case" << WholeWord << -1;
    QTest::newRow("after a digit: not a word") << "2case" << "case" << WholeWord << -1;
    QTest::newRow("before a digit: not a word") << "case2" << "case" << WholeWord << -1;
    // An Arabic-Indic digit is a number too, so it joins the following letters into one word.
    QTest::newRow("after an Arabic-Indic digit") << str(u"\u0663case") << "case" << WholeWord << -1;
    QTest::newRow("next to an accented letter") << str(u"\u00e9case case") << "case" << WholeWord << 6;
    // The combining acute accent after the first "cafe" is a mark and extends the word; the second
    // "cafe" starts at 6 (four letters, the accent and a space).
    QTest::newRow("before a combining accent") << str(u"cafe\u0301 cafe") << "cafe" << WholeWord << 6;
    QTest::newRow("punctuation bounds a word") << "(cat)." << "cat" << WholeWord << 1;
    QTest::newRow("hyphen bounds a word") << "tom-cat" << "cat" << WholeWord << 4;
    QTest::newRow("apostrophe bounds a word") << "cat's" << "cat" << WholeWord << 0;
    QTest::newRow("paragraph break bounds a word") << str(u"x\u2029cat\u2029y") << "cat" << WholeWord << 2;
    QTest::newRow("line break bounds a word") << str(u"cat\u2028") << "cat" << WholeWord << 0;
    QTest::newRow("no-break space bounds a word") << str(u"\u00a0cat\u00a0") << "cat" << WholeWord << 1;
    // Word boundaries are checked only at the two ends, so a space inside the search text is
    // allowed; the match "big cat" at 2 is followed by a comma.
    QTest::newRow("search text of two words") << "a big cat, big cats" << "big cat" << WholeWord << 2;
    QTest::newRow("whole word and any case") << "Concat CAT" << "cat" << WholeWord << 7;
    // With both options, "Cat" fails on case and the "cat" in "xcat" fails on its 'x', leaving
    // index 9.
    QTest::newRow("whole word and match case") << "Cat xcat cat" << "cat" << (WholeWord | MatchCase) << 9;
    QTest::newRow("punctuation search text next to letters") << "a..b .." << ".." << WholeWord << 5;
    // clang-format on
}

void TestTextSearch::wholeWordBoundaries()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, options);
    QFETCH(int, expected);
    QCOMPARE(TextSearch::find(text, what, 0, -1, typed(options)), qsizetype(expected));
}

void TestTextSearch::charactersOutsideTheBasicPlane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expected");

    // Deseret capital and small letters fold to each other but each takes two UTF-16 units.
    const QString deseretCapital = QString::fromUcs4(U"\U00010400");
    const QString deseretSmall = QString::fromUcs4(U"\U00010428");
    const QString mathBoldA = QString::fromUcs4(U"\U0001D400");
    const QString emoji = QString::fromUcs4(U"\U0001F600");

    // clang-format off
    QTest::newRow("capital finds small") << "x" + deseretSmall << deseretCapital << 0 << 1;
    QTest::newRow("match case misses") << "x" + deseretSmall << deseretCapital << MatchCase << -1;
    QTest::newRow("mixed with basic letters") << "ab" + deseretSmall + "C" << "B" + deseretCapital + "c" << 0 << 1;
    // The bold mathematical A is a letter, so find must judge the whole surrogate pair as a word
    // character, not either half alone.
    QTest::newRow("after a letter from another plane") << mathBoldA + "cat" << "cat" << WholeWord << -1;
    QTest::newRow("before a letter from another plane") << "cat" + mathBoldA << "cat" << WholeWord << -1;
    // An emoji is not a word character; it takes indices 0 and 1, so "cat" is found at 2.
    QTest::newRow("next to an emoji") << emoji + "cat" + emoji << "cat" << WholeWord << 2;
    QTest::newRow("emoji as search text") << "a" + emoji + "b" << emoji << 0 << 1;
    // The text holds the emoji's second surrogate at index 2, yet a search for that half alone
    // must not match inside the pair.
    QTest::newRow("half a pair is not found") << "a" + emoji << QString(emoji.at(1)) << MatchCase << -1;
    QTest::newRow("half a pair, any case") << "a" + emoji << QString(emoji.at(1)) << 0 << -1;
    // clang-format on
}

void TestTextSearch::charactersOutsideTheBasicPlane()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, options);
    QFETCH(int, expected);
    QCOMPARE(TextSearch::find(text, what, 0, -1, typed(options)), qsizetype(expected));
}

void TestTextSearch::agreesWithAPlainSearchOnRandomText()
{
    // A small alphabet gives many partial and overlapping matches, the cases where a
    // skip table goes wrong.
    const QString alphabet = str(u"aAbB _\u00e9\u00c91.");
    // A fixed seed makes every run draw the same inputs, so a failure can be repeated.
    QRandomGenerator random(20261211);
    auto randomText = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet.at(random.bounded(int(alphabet.size())));
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random.bounded(1, 60));
        // One round in three takes the search text from the text itself, so a match exists at
        // least in part; mid shortens it when it would run past the end.
        const QString what = random.bounded(3) == 0 ? text.mid(random.bounded(int(text.size())), random.bounded(1, 5))
                                                    : randomText(random.bounded(1, 5));
        // The start ranges from 0 to the text length inclusive, so starting at the very end is
        // covered.
        const int start = random.bounded(int(text.size()) + 1);
        for (int options : {0, WholeWord, MatchCase, WholeWord | MatchCase}) {
            const qsizetype expected = referenceFind(text, what, start, options);
            const qsizetype found = TextSearch::find(text, what, start, -1, typed(options));
            // The message names the search text, the text, the start and the options, so the
            // failing case can be rebuilt from the message alone.
            if (found != expected)
                QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\" from %3, options %4: %5, expected %6")
                                     .arg(what, text)
                                     .arg(start)
                                     .arg(options)
                                     .arg(found)
                                     .arg(expected)));
        }
    }
}

// No application object is created, since the tests need only strings and the test runner.
QTEST_APPLESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
