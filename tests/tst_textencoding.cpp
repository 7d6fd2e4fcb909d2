// Which character set a file's bytes are read in, and the bytes each set writes back;
// which files the editing control refuses before reading them.
#include "MissingInCi.h"
#include "ProcessMemory.h"
#include "platform/richtext/DocumentCapacity.h"
#include "platform/system/Memory.h"
#include "platform/text/TextEncoding.h"

#include <QtTest>

#include <sys/resource.h>

// Registering TextEncoding as a metatype lets it serve as a QTest data column, which
// addColumn<TextEncoding> and QFETCH both need.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Maps each encoding to a readable name, so a failed QCOMPARE prints "UTF-16 LE" rather than a
// bare enum value.
QString encodingName(TextEncoding e)
{
    switch (e) {
    case TextEncoding::EightBit: return QStringLiteral("8-bit");
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf8WithBom: return QStringLiteral("UTF-8 BOM");
    case TextEncoding::Utf16LE: return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE: return QStringLiteral("UTF-16 BE");
    case TextEncoding::Utf16LENoBom: return QStringLiteral("UTF-16 LE without BOM");
    case TextEncoding::Utf16BENoBom: return QStringLiteral("UTF-16 BE without BOM");
    }
    // Reached only for a value outside the listed enumerators, which then shows as "?" in a
    // failure message.
    return QStringLiteral("?");
}

// Digits in groups of three, as the C locale of the tests shows them in messages.
QString grouped(qint64 number)
{
    // The C locale leaves out group separators by default, and resetting to DefaultNumberOptions
    // turns them on, so 1048576 becomes "1,048,576" as in the refusal messages.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(number);
}

} // namespace

class TextEncodingTest : public QObject {
    Q_OBJECT

private slots:
    void detectsTheSetFromTheBytes_data();
    void detectsTheSetFromTheBytes();
    void decodedTextWritesBackTheSameBytes_data();
    void decodedTextWritesBackTheSameBytes();
    void onlyTheEightBitSetLacksCharacters();
    void aFileIsRefusedWhenTheDocumentCannotHoldIt_data();
    void aFileIsRefusedWhenTheDocumentCannotHoldIt();
    void aFileOfShortLinesIsRefusedOnceItsLinesAreCounted_data();
    void aFileOfShortLinesIsRefusedOnceItsLinesAreCounted();
    void availableMemoryFollowsTheAddressSpaceLimit();
};

// Each row gives raw bytes, the set they must be detected as, and the text they must decode to.
// Empty input and plain ASCII both count as 8-bit. Every form of invalid UTF-8 falls back to
// 8-bit, where each byte is one character and 0x80 reads as the euro sign.
void TextEncodingTest::detectsTheSetFromTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");

    using E = TextEncoding;
    // Used by the row with a truncated sequence at the end, so that a long valid prefix precedes
    // the broken bytes.
    const QString greek = QString::fromUtf8("Καλημέρα");
    // clang-format off
    QTest::newRow("empty") << QByteArray() << E::EightBit << QString();
    QTest::newRow("ASCII") << QByteArray("plain\r\ntext") << E::EightBit << "plain\r\ntext";
    QTest::newRow("ASCII with NUL bytes") << QByteArray("a\0b", 3) << E::EightBit << QString::fromLatin1("a\0b", 3);
    QTest::newRow("two-byte sequences") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << E::Utf8 << QString::fromUtf8("Grüße");
    QTest::newRow("three-byte sequences") << QByteArray("\xe4\xb8\xad\xe6\x96\x87") << E::Utf8 << QString::fromUtf8("中文");
    QTest::newRow("four-byte sequence") << QByteArray("\xf0\x9f\x98\x80") << E::Utf8 << QString::fromUtf8("😀");
    QTest::newRow("the highest code point") << QByteArray("\xf4\x8f\xbf\xbf") << E::Utf8 << QString::fromUcs4(U"\U0010FFFF");
    QTest::newRow("multi-byte after a long stretch of ASCII") << QByteArray(1000, 'a') + "\xce\xa9"
        << E::Utf8 << QString(1000, u'a') + QChar(0x3A9);
    QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf" "abc") << E::Utf8WithBom << "abc";
    QTest::newRow("UTF-8 BOM alone") << QByteArray("\xef\xbb\xbf") << E::Utf8WithBom << QString();
    // A BOM followed by invalid UTF-8 does not make the file UTF-8; the whole file, BOM included,
    // decodes as 8-bit, so the BOM becomes three characters.
    QTest::newRow("UTF-8 BOM, the rest invalid") << QByteArray("\xef\xbb\xbf\xe9") << E::EightBit
        << QString::fromUtf8("ï»¿é");
    QTest::newRow("UTF-16 LE BOM") << QByteArray("\xff\xfe" "a\0\xa9\x03", 6) << E::Utf16LE << QString::fromUtf8("aΩ");
    QTest::newRow("UTF-16 BE BOM") << QByteArray("\xfe\xff\0a\x03\xa9", 6) << E::Utf16BE << QString::fromUtf8("aΩ");
    QTest::newRow("UTF-16 LE, a surrogate pair") << QByteArray("\xff\xfe\x3d\xd8\x00\xde", 6) << E::Utf16LE
        << QString::fromUtf8("😀");
    // An odd byte count after a UTF-16 BOM cannot be whole 16-bit units, so the file falls back to
    // 8-bit and the BOM bytes show as two characters.
    QTest::newRow("UTF-16 BOM with an odd byte at the end") << QByteArray("\xff\xfe" "a") << E::EightBit
        << QString::fromUtf8("ÿþa");
    QTest::newRow("Windows-1252 bytes") << QByteArray("caf\xe9 \x80 5") << E::EightBit << QString::fromUtf8("café € 5");
    // Every kind of invalid UTF-8 keeps the file 8-bit, one byte one character.
    QTest::newRow("a lone lead byte") << QByteArray("x\xc3") << E::EightBit << QString::fromUtf8("xÃ");
    QTest::newRow("a lone lead byte before ASCII") << QByteArray("\xc3" "a\xc3\xa9") << E::EightBit
        << QString::fromUtf8("ÃaÃ©");
    QTest::newRow("a stray continuation byte") << QByteArray("a\x80" "b") << E::EightBit << QString::fromUtf8("a€b");
    QTest::newRow("overlong two bytes") << QByteArray("\xc0\xaf") << E::EightBit << QString::fromUtf8("À¯");
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << E::EightBit << QString::fromUtf8("à€¯");
    QTest::newRow("overlong four bytes") << QByteArray("\xf0\x80\x80\xaf") << E::EightBit << QString::fromUtf8("ð€€¯");
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << E::EightBit << QString::fromUtf16(u"\u00ED\u00A0\u20AC");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << E::EightBit << QString::fromUtf16(u"\u00F4\u0090\u20AC\u20AC");
    // The expected text comes from Codec8Bit::decode itself, so this row checks that detection
    // agrees with the 8-bit codec on a long valid prefix.
    QTest::newRow("a truncated sequence at the end") << QByteArray(greek.toUtf8() + "\xe2\x82") << E::EightBit
        << Codec8Bit::decode(greek.toUtf8() + "\xe2\x82");
    QTest::newRow("a truncated sequence inside") << QByteArray("\xe2\x82" "a\xc3\xa9") << E::EightBit
        << QString::fromUtf8("â‚aÃ©");
    QTest::newRow("a byte UTF-8 never has") << QByteArray("a\xfe\xc3\xa9") << E::EightBit << QString::fromUtf8("aþÃ©");
    // With no BOM, a NUL in every odd byte and none in the even bytes is read as UTF-16 LE; the BE
    // row mirrors this with the NULs first.
    QTest::newRow("UTF-16 LE without BOM") << QByteArray("a\0b\0\r\0\n\0\xe9\0", 10) << E::Utf16LENoBom
        << QString::fromUtf8("ab\r\né");
    QTest::newRow("UTF-16 BE without BOM") << QByteArray("\0a\0b\0\r\0\n\0\xe9", 10) << E::Utf16BENoBom
        << QString::fromUtf8("ab\r\né");
    QTest::newRow("UTF-16 LE without BOM, a surrogate pair and Greek") << QByteArray("a\0b\0c\0\x3d\xd8\x01\xde\xa9\x03", 12)
        << E::Utf16LENoBom << QString::fromUtf8("abc😁Ω");
    // A single 16-bit unit is too little evidence, so it stays 8-bit.
    QTest::newRow("UTF-16 LE without BOM, one unit only: 8-bit") << QByteArray("a\0", 2) << E::EightBit
        << QString::fromLatin1("a\0", 2);
    // A high surrogate with no low surrogate after it rules out UTF-16.
    QTest::newRow("UTF-16 LE without BOM, a lone surrogate: 8-bit") << QByteArray("a\0b\0\x3d\xd8", 6) << E::EightBit
        << QString::fromLatin1("a\0b\0=", 5) + QChar(0xD8);
    // A unit of two NUL bytes is a NUL character, which rules out BOM-less UTF-16.
    QTest::newRow("UTF-16 LE without BOM, a NUL character: 8-bit") << QByteArray("a\0\0\0b\0", 6) << E::EightBit
        << QString::fromLatin1("a\0\0\0b\0", 6);
    QTest::newRow("NUL bytes in both places: 8-bit") << QByteArray("a\0b\0\0c\0d", 8) << E::EightBit
        << QString::fromLatin1("a\0b\0\0c\0d", 8);
    // One NUL among ten bytes is too few to suggest UTF-16.
    QTest::newRow("NUL bytes in every other place for less than half: 8-bit") << QByteArray("a\0bcdefgh", 10)
        << E::EightBit << QString::fromLatin1("a\0bcdefgh", 10);
    // Latin-1 matches the 8-bit set for every byte here except 0x89, which the 8-bit set reads as
    // U+2030, so only that character is replaced.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18) << E::EightBit
        << QString::fromLatin1("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18).replace(QChar(0x89), QChar(0x2030));
    // clang-format on
}

void TextEncodingTest::detectsTheSetFromTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);

    // Both detect and decode are checked, so the two entry points must pick the same set; names
    // are compared to keep failure output readable.
    QCOMPARE(encodingName(TextFile::detect(bytes)), encodingName(encoding));
    const TextFile::Decoded decoded = TextFile::decode(bytes);
    QCOMPARE(encodingName(decoded.encoding), encodingName(encoding));
    QCOMPARE(decoded.text, text);
}

void TextEncodingTest::decodedTextWritesBackTheSameBytes_data()
{
    // Reuses every detection row, so each sample, including invalid UTF-8 and binary, must
    // round-trip.
    detectsTheSetFromTheBytes_data();
}

// What is read is written back byte for byte, whatever the set.
void TextEncodingTest::decodedTextWritesBackTheSameBytes()
{
    QFETCH(QByteArray, bytes);
    const TextFile::Decoded decoded = TextFile::decode(bytes);
    const Codec8Bit::Encoded encoded = TextFile::encode(decoded.text, decoded.encoding);
    QCOMPARE(encoded.bytes, bytes);
    // Text produced by decoding these very bytes must always map back, so no character may be
    // lost.
    QCOMPARE(encoded.unmappable, 0);
}

void TextEncodingTest::onlyTheEightBitSetLacksCharacters()
{
    const QString text = QString::fromUtf8("Жш € 😀");
    // Ж, ш and the emoji have no 8-bit byte and each become one "?"; the euro sign maps to 0x80.
    // The emoji is two UTF-16 units yet gives a single "?", so the count of 3 is in characters.
    QCOMPARE(TextFile::encode(text, TextEncoding::EightBit).bytes, QByteArray("?? \x80 ?"));
    QCOMPARE(TextFile::encode(text, TextEncoding::EightBit).unmappable, 3);
    QCOMPARE(TextFile::encode(text, TextEncoding::Utf8).bytes, text.toUtf8());
    QCOMPARE(TextFile::encode(text, TextEncoding::Utf8WithBom).bytes, "\xef\xbb\xbf" + text.toUtf8());
    QCOMPARE(TextFile::encode(QStringLiteral("a"), TextEncoding::Utf16LE).bytes, QByteArray("\xff\xfe"
                                                                                            "a\0",
                                                                                            4));
    QCOMPARE(TextFile::encode(QStringLiteral("a"), TextEncoding::Utf16BE).bytes, QByteArray("\xfe\xff\0a", 4));
    // The Unicode sets can write any character, so none of them reports a loss.
    for (TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf8WithBom, TextEncoding::Utf16LE, TextEncoding::Utf16BE})
        QCOMPARE(TextFile::encode(text, e).unmappable, 0);
}

void TextEncodingTest::aFileIsRefusedWhenTheDocumentCannotHoldIt_data()
{
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<qint64>("available");    // -1: not known
    QTest::addColumn<QString>("description"); // "" when the file is taken

    constexpr qint64 GB = 1024LL * 1024 * 1024;
    const qint64 perByte = DocumentCapacity::MemoryPerFileByte;
    // Integer division rounds down, so justFits bytes need at most 2 GB, and one byte more needs
    // more than 2 GB.
    const qint64 justFits = 2 * GB / perByte; // needs at most 2 GB
    // clang-format off
    QTest::newRow("an empty file") << qint64(0) << qint64(0) << "";
    QTest::newRow("memory for it, and no byte more") << justFits << 2 * GB << "";
    QTest::newRow("one byte more than the memory allows") << justFits + 1 << 2 * GB
        << QStringLiteral("File too large to open: %1 bytes; it would need about 2.0 GB of memory, and 2.0 GB are available")
               .arg(grouped(justFits + 1));
    // With memory unknown, only the character limit of 2,147,483,646 applies.
    QTest::newRow("the most characters a document holds, memory unknown") << qint64(2147483646) << qint64(-1) << "";
    QTest::newRow("one more than a document holds") << qint64(2147483647) << qint64(-1)
        << "File too large to open: 2,147,483,647 bytes; a document holds at most 2,147,483,646 characters";
    // The character limit is checked regardless of memory: 24 GB is plenty, yet the message names
    // the character limit.
    QTest::newRow("3 GB on a machine with 24 GB available") << qint64(3221225472) << 24 * GB
        << "File too large to open: 3,221,225,472 bytes; a document holds at most 2,147,483,646 characters";
    // A 1 MB file needs MemoryPerFileByte MB, which exceeds the 1 MB available.
    QTest::newRow("1 MB with 1 MB available") << qint64(1024 * 1024) << qint64(1024 * 1024)
        << QStringLiteral("File too large to open: 1,048,576 bytes; it would need about %1 MB of memory, and 1 MB are available")
               .arg(perByte);
    // clang-format on
}

void TextEncodingTest::aFileIsRefusedWhenTheDocumentCannotHoldIt()
{
    QFETCH(qint64, fileBytes);
    QFETCH(qint64, available);
    QFETCH(QString, description);

    const std::optional<Failure> refusal =
        DocumentCapacity::refusal(fileBytes, available < 0 ? std::nullopt : std::optional<qint64>(available));
    QCOMPARE(refusal ? refusal->description : QString(), description);
    // Every refusal, whether from the character limit or from memory, carries failure number 7.
    if (refusal)
        QCOMPARE(refusal->number, 7);
}

void TextEncodingTest::aFileOfShortLinesIsRefusedOnceItsLinesAreCounted_data()
{
    QTest::addColumn<QByteArray>("line"); // repeated to a megabyte
    QTest::addColumn<qint64>("available");
    QTest::addColumn<QString>("description"); // "" when the text is taken

    constexpr qint64 MB = 1024 * 1024;
    const QString refused = QStringLiteral(
        "File too large to open: 1,048,576 bytes; it would need about %1 MB of memory, and 100 MB are available");
    // A megabyte needs 5 MB for its characters and 160 bytes a line: 166 MB for a line
    // a byte, 86 MB for a line every two bytes.
    // clang-format off
    QTest::newRow("empty lines ended by LF, 100 MB available") << QByteArray("\n") << 100 * MB << refused.arg(166);
    QTest::newRow("empty lines ended by LF, 200 MB available") << QByteArray("\n") << 200 * MB << "";
    QTest::newRow("a lone CR ends a line as well") << QByteArray("\r") << 100 * MB << refused.arg(166);
    // Counting CR LF once halves the line ends of the LF rows, so the same 100 MB now suffices.
    QTest::newRow("CR LF is one line end, not two") << QByteArray("\r\n") << 100 * MB << "";
    QTest::newRow("lines of one character and CR LF") << QByteArray("x\r\n") << 50 * MB
        << QStringLiteral("File too large to open: 1,048,576 bytes; it would need about 59 MB of memory, and 50 MB are available");
    // Without line ends only the cost of the characters counts, which fits easily.
    QTest::newRow("no line breaks at all") << QByteArray("x") << 100 * MB << "";
    // With memory unknown, even a megabyte of line ends is taken.
    QTest::newRow("memory not known") << QByteArray("\n") << qint64(-1) << "";
    // clang-format on
}

void TextEncodingTest::aFileOfShortLinesIsRefusedOnceItsLinesAreCounted()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, available);
    QFETCH(QString, description);

    // The line is repeated until the result reaches at least 1 MB, then cut to exactly 1,048,576
    // bytes. For "x\r\n", 349,526 repetitions give 1,048,578 bytes, and the cut leaves a final "x"
    // with no line end.
    const QByteArray content = line.repeated(1024 * 1024 / line.size() + 1).left(1024 * 1024);
    const std::optional<Failure> refusal =
        DocumentCapacity::contentRefusal(content, available < 0 ? std::nullopt : std::optional<qint64>(available));
    QCOMPARE(refusal ? refusal->description : QString(), description);
    if (refusal)
        QCOMPARE(refusal->number, 7);
}

// The address-space limit of the process is one of the bounds, so that a test can
// lower what is available without using it up.
void TextEncodingTest::availableMemoryFollowsTheAddressSpaceLimit()
{
    constexpr qint64 MB = 1024 * 1024;
    // Measured before the limit is lowered; on this platform a value must be known.
    const std::optional<qint64> unlimited = Memory::available();
    QVERIFY(unlimited.has_value());
    // With under 200 MB available, the machine's own bound could already be below the lowered
    // limit, and the check would prove nothing.
    if (*unlimited < 200 * MB)
        SKIP_OR_FAIL_IN_CI("less than 200 MB of memory available: the limit would not show");

    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
    rlimit lowered = old;
    // The limit is set 64 MB above virtualSize(), so what is left for the process should be well
    // under the 100 MB checked below.
    lowered.rlim_cur = rlim_t(virtualSize() + 64 * MB);
    QVERIFY(::setrlimit(RLIMIT_AS, &lowered) == 0);
    const std::optional<qint64> limited = Memory::available();
    // The old limit is restored before any check that can fail, because a failing QVERIFY returns
    // at once and would leave later tests in this process starved of address space.
    QVERIFY(::setrlimit(RLIMIT_AS, &old) == 0);
    QVERIFY(limited.has_value());
    // The measured value is printed on failure, so a wrong bound shows its number.
    QVERIFY2(*limited > 0 && *limited < 100 * MB, qPrintable(QString::number(*limited)));
}

// No QApplication is created, since none of these tests needs an event loop or widgets.
QTEST_APPLESS_MAIN(TextEncodingTest)
#include "tst_textencoding.moc"
