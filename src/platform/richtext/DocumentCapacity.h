#pragma once

#include "platform/system/Failure.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <limits>
#include <optional>

// What the editing control can hold: a file is refused before it is read when the
// document could not hold its text, or would need more memory than there is.
namespace DocumentCapacity {

// Positions in the control are ints, and the end of the document takes one of them.
// A file has no more characters than bytes, so its size bounds its length.
constexpr qint64 MaxFileBytes = std::numeric_limits<int>::max() - 1;

// The memory a document takes for each byte of its file at its peak, while it is
// opened, shown and saved, as bench_memory measures it: 7 to 8 for text with lines of
// ordinary length in the 8-bit set or UTF-8 at 50 MB, 4 for UTF-16, with room to spare.
// The character limit needs 20 GB: a machine of 24 GB with 21 GB available refuses a
// file by its characters first, one with 16 GB available files beyond 1.6 GB by memory.
constexpr qint64 MemoryPerFileByte = 10;

// Once the file is read its lines are known. Each line is a block of the document with
// its layout, about 155 bytes beside some 5 a character (bench_memory, lines of 12 and
// of 67 bytes between 20 and 50 MB): a file of short lines needs far more than the
// size alone says, and is refused before the document is built. A file without line
// breaks needs more than either says once it is laid out (43 a byte); that is left to
// the first estimate.
constexpr qint64 MemoryPerCharacter = 5;
constexpr qint64 MemoryPerLine = 160;

// Why a file of fileBytes bytes can't be opened with availableMemory bytes to spare
// (nothing known: only the character limit counts), or nothing when it can.
std::optional<Failure> refusal(qint64 fileBytes, std::optional<qint64> availableMemory);

// The same with the memory available now.
std::optional<Failure> refusalNow(qint64 fileBytes);

// Why the plain text of a file read whole can't become a document, its lines counted
// (LF, CR LF and a lone CR each end one), or nothing.
std::optional<Failure> contentRefusal(QByteArrayView content, std::optional<qint64> availableMemory);
std::optional<Failure> contentRefusalNow(QByteArrayView content);

} // namespace DocumentCapacity
