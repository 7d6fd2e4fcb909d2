#include "platform/text/Codec8Bit.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their own value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character of every byte.
constexpr std::array<char16_t, 256> Characters = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = (b >= 0x80 && b < 0xA0) ? HighControls[b - 0x80] : char16_t(b);
    return table;
}();

// The byte for a character, or -1 when the set has none.
int byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == c)
            return int(0x80 + i);
    return -1;
}

} // namespace

namespace Codec8Bit {

QString decode(QByteArrayView bytes)
{
    // The set is Latin-1 but for 0x80..0x9F: Qt's conversion, many bytes a step, and
    // then those few looked up.
    QString text = QString::fromLatin1(bytes);
    char16_t* c = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight at a time, those with none of the 32 passed over.
    const __m128i low = _mm_set1_epi16(0x80), span = _mm_set1_epi16(0x1F);
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        const __m128i inSpan = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, low), span), _mm_setzero_si128());
        if (_mm_movemask_epi8(inSpan) == 0)
            continue;
        for (qsizetype j = i; j < i + 8; ++j)
            c[j] = Characters[c[j]];
    }
#endif
    for (; i < text.size(); ++i)
        c[i] = Characters[c[i]];
    return text;
}

Encoded encode(QStringView text)
{
    Encoded result;
    result.bytes.resize(text.size());
    char* out = result.bytes.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int b = c < 0x80 ? c : byteFor(c);
        if (b >= 0) {
            out[n++] = char(b);
            continue;
        }
        // A character outside the set is one '?', even one written as two UTF-16 units.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out[n++] = '?';
        ++result.unmappable;
    }
    result.bytes.truncate(n);
    return result;
}

bool canEncode(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80 && byteFor(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace Codec8Bit
