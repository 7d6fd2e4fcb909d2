#pragma once

#include "platform/system/Failure.h"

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
// opened, shown and saved, as bench_memory measures it: about 8 for text with lines of
// ordinary length in the 8-bit set or UTF-8, 4 for UTF-16, with room to spare. Lines of
// a few characters and text without line breaks take more (17 and 43 at 50 MB); the
// estimate is for text as people write it. The character limit needs 20 GB: a machine
// of 24 GB with 21 GB available refuses a file by its characters first, and one with
// 16 GB available refuses files beyond 1.6 GB by memory.
constexpr qint64 MemoryPerFileByte = 10;

// Why a file of fileBytes bytes can't be opened with availableMemory bytes to spare
// (nothing known: only the character limit counts), or nothing when it can.
std::optional<Failure> refusal(qint64 fileBytes, std::optional<qint64> availableMemory);

// The same with the memory available now.
std::optional<Failure> refusalNow(qint64 fileBytes);

} // namespace DocumentCapacity
