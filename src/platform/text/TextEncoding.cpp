#include "platform/text/TextEncoding.h"

#include <QtEndian>

#include <cstring>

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
    // ASCII alone reads the same either way and stays 8-bit; from the first byte
    // beyond it, the rest must be UTF-8 through and through.
    const qsizetype first = firstNonAscii(bytes);
    if (first == bytes.size())
        return TextEncoding::EightBit;
    return isUtf8(bytes.sliced(first)) ? TextEncoding::Utf8 : TextEncoding::EightBit;
}

Decoded decode(QByteArrayView bytes)
{
    const TextEncoding encoding = detect(bytes);
    switch (encoding) {
    case TextEncoding::EightBit: return {Codec8Bit::decode(bytes), encoding};
    case TextEncoding::Utf8: return {QString::fromUtf8(bytes), encoding};
    case TextEncoding::Utf8WithBom: return {QString::fromUtf8(bytes.sliced(3)), encoding};
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        if (encoding == TextEncoding::Utf16LE)
            qFromLittleEndian<char16_t>(bytes.data() + 2, units, text.data());
        else
            qFromBigEndian<char16_t>(bytes.data() + 2, units, text.data());
        return {text, encoding};
    }
    }
    return {Codec8Bit::decode(bytes), TextEncoding::EightBit};
}

Codec8Bit::Encoded encode(QStringView text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::EightBit: return Codec8Bit::encode(text);
    case TextEncoding::Utf8: return {text.toUtf8(), 0};
    case TextEncoding::Utf8WithBom: return {QByteArray(Utf8Bom, 3) + text.toUtf8(), 0};
    case TextEncoding::Utf16LE: {
        QByteArray bytes = withBom(Utf16LEBom, 2, text.size() * 2);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
        return {bytes, 0};
    }
    case TextEncoding::Utf16BE: {
        QByteArray bytes = withBom(Utf16BEBom, 2, text.size() * 2);
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
        return {bytes, 0};
    }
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
    }
    return {};
}

} // namespace TextFile
