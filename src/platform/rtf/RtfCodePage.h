#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <memory>
#include <optional>

// The character sets of Rich Text Format: \ansicpg and the fonts' \fcharset and \cpg
// name Windows code pages; the Symbol font has a set of its own.
namespace RtfCodePage {

constexpr int Western = 1252;
constexpr int Symbol = 42; // the code page number Windows gives the Symbol font
// Not Windows code pages: other fonts of the symbol character set, whose bytes are
// pictures. Wingdings' pictures that Unicode has (bullets, check marks) are shown as
// those characters; the rest, and the other fonts', as private code points U+F020 to
// U+F0FF, which the fonts themselves draw where they are installed.
constexpr int Wingdings = -42;
constexpr int PictureFont = -43;

// The code page of a font's \fcharset; the document's own for ANSI-default sets,
// nothing for a set we don't know (the document's is used then).
std::optional<int> forCharset(int charset);

// The character the Symbol font draws for a byte (Greek letters, arrows, maths).
char16_t symbolCharacter(unsigned char byte);

// The code page of a font of the symbol character set (\fcharset2), by its name.
int forSymbolFont(QStringView name);

// The character Unicode has for a Wingdings picture, 0 where it has none.
char16_t wingdingsCharacter(unsigned char byte);

// Decodes bytes of one code page. Single-byte pages map through a table; double-byte
// pages keep a lead byte that ends one piece of input for the next.
class Decoder {
public:
    explicit Decoder(int codePage);

    int codePage() const { return codePage_; }
    bool isSingleByte() const { return !multi_; }
    // For single-byte pages: the character of a byte, 0 for bytes that show nothing.
    const std::array<char16_t, 256>& table() const { return table_; }
    // For double-byte pages (single-byte ones map through the table).
    QString decode(QByteArrayView bytes);
    void reset();

private:
    int codePage_;
    std::array<char16_t, 256> table_{};
    std::unique_ptr<QStringDecoder> multi_;
};

} // namespace RtfCodePage
