/*
 * Turns the bytes of Rich Text Format's character sets into Unicode text. The Symbol font reads
 * through a fixed table starting at byte 0x20. Wingdings and other picture fonts map to the few
 * characters Unicode has, or else to private code points U+F000 plus the byte. Double-byte pages
 * go through a stateful QStringDecoder. Other single-byte pages are decoded one byte at a time,
 * once, into a 256-entry table, with Western falling back to the editor's own 8-bit codec. A
 * Decoder is built for one page, and its decode() then uses either the table or the stateful
 * decoder.
 */
#include "platform/rtf/RtfCodePage.h"

#include "platform/text/Codec8Bit.h"

namespace RtfCodePage {

namespace {

// The Symbol font's bytes 0x20 to 0xFF; 0 where it draws nothing.
constexpr std::array<char16_t, 224> SymbolSet = {
    // 0x20
    0x0020,
    0x0021,
    0x2200,
    0x0023,
    0x2203,
    0x0025,
    0x0026,
    0x220B,
    0x0028,
    0x0029,
    0x2217,
    0x002B,
    0x002C,
    0x2212,
    0x002E,
    0x002F,
    // 0x30
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    // 0x40
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x0394,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    // 0x50
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x03A9,
    0x039E,
    0x03A8,
    0x0396,
    0x005B,
    0x2234,
    0x005D,
    0x22A5,
    0x005F,
    // 0x60
    0x203E,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x03BC,
    0x03BD,
    0x03BF,
    // 0x70
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0x007B,
    0x007C,
    0x007D,
    0x223C,
    0,
    // 0x80..0x9F draw nothing
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // 0xB0
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    // 0xC0
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    // 0xD0
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    // 0xE0
    0x25CA,
    0x2329,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    // 0xF0
    0,
    0x232A,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0,
};

// Only these four pages get a stateful decoder; every other page number goes through the per-byte
// table.
bool isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// Qt reaches the code pages through ICU under these names.
QByteArray nameOf(int codePage)
{
    // For example, 850 gives "IBM850" and 1251 gives "windows-1251"; any unlisted number also gets
    // a "windows-" name, and the constructor checks the resulting decoder with isValid().
    switch (codePage) {
    case 437:
    case 850:
    case 852:
    case 866: return "IBM" + QByteArray::number(codePage);
    case 10000: return "macintosh";
    case 10007: return "x-mac-cyrillic";
    default: return "windows-" + QByteArray::number(codePage);
    }
}

// Control characters other than tab are not text in a document.
char16_t shown(char16_t c)
{
    // A result of 0 makes decode() drop the byte: 0x0A becomes 0, while 0x09 stays a tab.
    return (c < 0x20 && c != u'\t') ? 0 : c;
}

} // namespace

// Charsets 0 and 2 give the named constants Western and Symbol; a nullopt result leaves the choice
// to the caller.
std::optional<int> forCharset(int charset)
{
    switch (charset) {
    case 0: return Western;
    case 2: return Symbol;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return std::nullopt; // 1 (default), 3 (OEM) and the unknown ones
    }
}

char16_t symbolCharacter(unsigned char byte)
{
    // Bytes below 0x20 go through shown(), so a tab survives; the rest index the table from 0x20,
    // e.g. byte 0x41 reads entry 0x21, and 0xFF reads entry 223, the last of 224.
    return byte < 0x20 ? shown(byte) : SymbolSet[byte - 0x20];
}

int forSymbolFont(QStringView name)
{
    // Any name beginning with Symbol counts, in any case, while Wingdings must match whole; every
    // other name is a picture font.
    if (name.startsWith(u"Symbol", Qt::CaseInsensitive))
        return Symbol;
    if (name.compare(u"Wingdings", Qt::CaseInsensitive) == 0)
        return Wingdings;
    return PictureFont;
}

char16_t wingdingsCharacter(unsigned char byte)
{
    switch (byte) {
    case 0x46: return 0x261E; // a hand pointing right
    case 0x4A: return 0x263A; // a smiling face
    case 0x4C: return 0x2639; // a frowning face
    case 0x6C: return 0x25CF; // a black circle
    case 0x6E: return 0x25A0; // a black square
    case 0x6F: return 0x25A1; // a white square
    case 0x71: return 0x2751; // a shadowed white square
    case 0x76: return 0x2756; // a black diamond minus a white X
    case 0xA7: return 0x25AA; // a small black square: Word's third-level bullet
    case 0xA8: return 0x25FB; // a white medium square
    case 0xD8: return 0x27A2; // an arrowhead
    case 0xFC: return 0x2714; // a check mark
    default: return 0;
    }
}

Decoder::Decoder(int codePage) : codePage_(codePage)
{
    // All 256 entries are filled, so control bytes get shown()'s 0 and tab.
    if (codePage == Symbol) {
        for (int b = 0; b < 256; ++b)
            table_[b] = symbolCharacter(static_cast<unsigned char>(b));
        return;
    }
    if (codePage == Wingdings || codePage == PictureFont) {
        // Starting at 0x20 leaves the lower entries at the zero the array was initialised with, so
        // those bytes show nothing. For example, Wingdings 0xFC gives 0x2714, while an unlisted
        // 0x41 gives 0xF041.
        for (int b = 0x20; b < 256; ++b) {
            const char16_t known = codePage == Wingdings ? wingdingsCharacter(static_cast<unsigned char>(b)) : 0;
            table_[b] = known ? known : char16_t(0xF000 + b);
        }
        return;
    }
    if (isDoubleByte(codePage)) {
        // If the name cannot be opened, multi_ is cleared and the page falls through to the
        // single-byte path below.
        multi_ = std::make_unique<QStringDecoder>(nameOf(codePage).constData());
        if (multi_->isValid())
            return;
        multi_.reset();
    }
    QStringDecoder single(nameOf(codePage).constData());
    // codePage_ is rewritten here so that codePage() reports the page actually used when the named
    // one cannot be opened.
    if (codePage == Western || !single.isValid()) {
        codePage_ = Western;
        // The editor's own 8-bit set, so that \'hh bytes read as the same characters
        // as the bytes of a plain file.
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            table_[b] = shown(Codec8Bit::decode(QByteArrayView(&byte, 1)).at(0).unicode());
        }
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // Each byte is decoded from a clean state; a byte giving anything other than one UTF-16
        // unit, such as nothing or a surrogate pair, becomes U+FFFD.
        single.resetState();
        const QString s = single(QByteArrayView(&byte, 1));
        table_[b] = s.size() == 1 ? shown(s.at(0).unicode()) : char16_t(0xFFFD);
    }
}

QString Decoder::decode(QByteArrayView bytes)
{
    // Zero entries are skipped, so the text can be shorter than the input; the reserve is only an
    // upper bound.
    if (!multi_) {
        QString text;
        text.reserve(bytes.size());
        for (char b : bytes)
            if (const char16_t c = table_[static_cast<unsigned char>(b)])
                text.append(QChar(c));
        return text;
    }
    // The decoder keeps an unfinished lead byte between calls, so a character split across two
    // pieces of input is joined.
    return (*multi_)(bytes);
}

void Decoder::reset()
{
    // This drops any pending lead byte; for single-byte pages there is nothing to clear.
    if (multi_)
        multi_->resetState();
}

} // namespace RtfCodePage
