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
// of any file is lost. A file without a byte-order mark is UTF-16 too when its bytes
// show it plainly: whole code units, NUL bytes in every other place for at least half
// of them and hardly any in the other place, no NUL character, and surrogates in pairs.
enum class TextEncoding { EightBit, Utf8, Utf8WithBom, Utf16LE, Utf16BE, Utf16LENoBom, Utf16BENoBom };

// How a file ends its lines: LF alone when every line end it has is LF alone (no CR
// anywhere), CR LF otherwise, and for a file without line ends.
enum class LineEnds { CrLf, Lf };

namespace TextFile {

// How a file holds its text, which Save keeps.
struct Form {
    TextEncoding encoding = TextEncoding::EightBit;
    LineEnds lineEnds = LineEnds::CrLf;
};

struct Decoded {
    QString text;
    TextEncoding encoding = TextEncoding::EightBit;
    LineEnds lineEnds = LineEnds::CrLf;
    Form form() const { return {encoding, lineEnds}; }
};

TextEncoding detect(QByteArrayView bytes);

// The file's text in the encoding its bytes show, without the byte-order mark.
Decoded decode(QByteArrayView bytes);

// The text as a file in the encoding holds it, byte-order mark included. Only the
// 8-bit set can lack characters: those become '?' and are counted.
Codec8Bit::Encoded encode(QStringView text, TextEncoding encoding);

// The line ends of a file's text as it was read.
LineEnds lineEnds(QStringView text);

// Text with CR LF between lines as a file with those line ends holds it.
QString withLineEnds(QString text, LineEnds lineEnds);

// The encoding as the user knows it, for messages.
QString name(TextEncoding encoding);

} // namespace TextFile
