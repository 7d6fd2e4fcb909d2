#include "platform/text/TextEncoding.h"

#include <QtEndian>

#include <cstring>
#include <optional>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LEBom[] = "\xFF\xFE";
constexpr char Utf16BEBom[] = "\xFE\xFF";

// Where the first byte beyond ASCII is, or the size: most text is ASCII for long
// stretches, so eight bytes are looked at in one go.
qsizetype firstNonAscii(QByteArrayView bytes)
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return i;
    return size;
}

// Qt's check rejects what UTF-8 forbids: stray continuation bytes, truncated and
// overlong sequences, encoded surrogates and anything beyond U+10FFFF.
bool isUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}

QByteArray withBom(const char* bom, qsizetype bomSize, qsizetype room)
{
    QByteArray bytes(bomSize + room, Qt::Uninitialized);
    std::memcpy(bytes.data(), bom, size_t(bomSize));
    return bytes;
}

// UTF-16 without a byte-order mark, as far as the bytes show it: whole code units, at
// least two; NUL bytes in the high place of half the units or more and in the low place
// of hardly any (a few characters such as U+0100 have one there); no NUL character;
// surrogates only in pairs. Anything less plain stays 8-bit, which loses no byte.
std::optional<TextEncoding> utf16WithoutBom(QByteArrayView bytes)
{
    const qsizetype units = bytes.size() / 2;
    if (bytes.size() % 2 != 0 || units < 2)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memchr(data, 0, size_t(bytes.size())) == nullptr)
        return std::nullopt; // most files: no NUL byte at all, found at memory speed
    qsizetype nulFirst = 0, nulSecond = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const bool first = data[2 * i] == 0, second = data[2 * i + 1] == 0;
        if (first && second)
            return std::nullopt; // a NUL character: no text has one
        nulFirst += first;
        nulSecond += second;
    }
    const auto plain = [units](qsizetype high, qsizetype low) { return 2 * high >= units && 8 * low <= units; };
    std::optional<TextEncoding> encoding;
    if (plain(nulSecond, nulFirst))
        encoding = TextEncoding::Utf16LENoBom;
    else if (plain(nulFirst, nulSecond))
        encoding = TextEncoding::Utf16BENoBom;
    else
        return std::nullopt;
    const bool little = *encoding == TextEncoding::Utf16LENoBom;
    for (qsizetype i = 0; i < units; ++i) {
        const auto unit = [&](qsizetype u) {
            return char16_t(little ? data[2 * u] | data[2 * u + 1] << 8 : data[2 * u] << 8 | data[2 * u + 1]);
        };
        const char16_t c = unit(i);
        if (QChar::isLowSurrogate(c))
            return std::nullopt;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == units || !QChar::isLowSurrogate(unit(i + 1)))
                return std::nullopt;
            ++i;
        }
    }
    return encoding;
}

QString fromUtf16(QByteArrayView units, bool little)
{
    QString text(units.size() / 2, Qt::Uninitialized);
    if (little)
        qFromLittleEndian<char16_t>(units.data(), text.size(), text.data());
    else
        qFromBigEndian<char16_t>(units.data(), text.size(), text.data());
    return text;
}

QByteArray toUtf16(QStringView text, const char* bom, qsizetype bomSize, bool little)
{
    QByteArray bytes = withBom(bom, bomSize, text.size() * 2);
    if (little)
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + bomSize);
    else
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data() + bomSize);
    return bytes;
}

} // namespace

namespace TextFile {

TextEncoding detect(QByteArrayView bytes)
{
    // UTF-16 comes in whole code units; an odd byte at the end says it is not UTF-16.
    if (bytes.size() % 2 == 0) {
        if (bytes.startsWith(QByteArrayView(Utf16LEBom, 2)))
            return TextEncoding::Utf16LE;
        if (bytes.startsWith(QByteArrayView(Utf16BEBom, 2)))
            return TextEncoding::Utf16BE;
    }
    if (bytes.startsWith(QByteArrayView(Utf8Bom, 3)))
        return isUtf8(bytes.sliced(3)) ? TextEncoding::Utf8WithBom : TextEncoding::EightBit;
    if (const std::optional<TextEncoding> utf16 = utf16WithoutBom(bytes))
        return *utf16;
    // ASCII alone reads the same either way and stays 8-bit; from the first byte
    // beyond it, the rest must be UTF-8 through and through.
    const qsizetype first = firstNonAscii(bytes);
    if (first == bytes.size())
        return TextEncoding::EightBit;
    return isUtf8(bytes.sliced(first)) ? TextEncoding::Utf8 : TextEncoding::EightBit;
}

namespace {

QString decodedText(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::EightBit: return Codec8Bit::decode(bytes);
    case TextEncoding::Utf8: return QString::fromUtf8(bytes);
    case TextEncoding::Utf8WithBom: return QString::fromUtf8(bytes.sliced(3));
    case TextEncoding::Utf16LE: return fromUtf16(bytes.sliced(2), true);
    case TextEncoding::Utf16BE: return fromUtf16(bytes.sliced(2), false);
    case TextEncoding::Utf16LENoBom: return fromUtf16(bytes, true);
    case TextEncoding::Utf16BENoBom: return fromUtf16(bytes, false);
    }
    return Codec8Bit::decode(bytes);
}

} // namespace

Decoded decode(QByteArrayView bytes)
{
    Decoded decoded;
    decoded.encoding = detect(bytes);
    decoded.text = decodedText(bytes, decoded.encoding);
    decoded.lineEnds = lineEnds(decoded.text);
    return decoded;
}

LineEnds lineEnds(QStringView text)
{
    return text.contains(u'\n') && !text.contains(u'\r') ? LineEnds::Lf : LineEnds::CrLf;
}

QString withLineEnds(QString text, LineEnds lineEnds)
{
    if (lineEnds == LineEnds::Lf)
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

Codec8Bit::Encoded encode(QStringView text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::EightBit: return Codec8Bit::encode(text);
    case TextEncoding::Utf8: return {text.toUtf8(), 0};
    case TextEncoding::Utf8WithBom: return {QByteArray(Utf8Bom, 3) + text.toUtf8(), 0};
    case TextEncoding::Utf16LE: return {toUtf16(text, Utf16LEBom, 2, true), 0};
    case TextEncoding::Utf16BE: return {toUtf16(text, Utf16BEBom, 2, false), 0};
    case TextEncoding::Utf16LENoBom: return {toUtf16(text, "", 0, true), 0};
    case TextEncoding::Utf16BENoBom: return {toUtf16(text, "", 0, false), 0};
    }
    return Codec8Bit::encode(text);
}

QString name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::EightBit: return QStringLiteral("Western European (Windows-1252)");
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf8WithBom: return QStringLiteral("UTF-8 with byte-order mark");
    case TextEncoding::Utf16LE: return QStringLiteral("UTF-16 little endian");
    case TextEncoding::Utf16BE: return QStringLiteral("UTF-16 big endian");
    case TextEncoding::Utf16LENoBom: return QStringLiteral("UTF-16 little endian without byte-order mark");
    case TextEncoding::Utf16BENoBom: return QStringLiteral("UTF-16 big endian without byte-order mark");
    }
    return {};
}

} // namespace TextFile
