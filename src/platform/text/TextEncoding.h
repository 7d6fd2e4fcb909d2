#pragma once

#include "platform/text/Codec8Bit.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The character sets a plain-text file is read in and written back in. A file is
// UTF-8 when its bytes are valid UTF-8 with at least one multi-byte sequence (or when
// it begins with the UTF-8 byte-order mark and the rest is valid), UTF-16 when it
// begins with a UTF-16 byte-order mark and has whole code units; every other file,
// ASCII and binary included, is the 8-bit set, one byte one character, so that no byte
// of any file is lost.
enum class TextEncoding { EightBit, Utf8, Utf8WithBom, Utf16LE, Utf16BE };

namespace TextFile {

struct Decoded {
    QString text;
    TextEncoding encoding = TextEncoding::EightBit;
};

TextEncoding detect(QByteArrayView bytes);

// The file's text in the encoding its bytes show, without the byte-order mark.
Decoded decode(QByteArrayView bytes);

// The text as a file in the encoding holds it, byte-order mark included. Only the
// 8-bit set can lack characters: those become '?' and are counted.
Codec8Bit::Encoded encode(QStringView text, TextEncoding encoding);

// The encoding as the user knows it, for messages.
QString name(TextEncoding encoding);

} // namespace TextFile
