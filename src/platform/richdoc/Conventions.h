#pragma once

#include <QTextFormat>

// What the RTF reader writes into a document beyond Qt's own formats, and the control,
// its layouts and the page formatter read back: one table of user property ids, so no
// two meanings share a number.
namespace richdoc {

// Block: set on an empty paragraph before a table that is a line of its own, as a file
// gave it: otherwise an empty paragraph there is the one the document needs before every
// table (at its start, or after another table), and gives no line.
inline constexpr int OwnLineProperty = QTextFormat::UserProperty + 0x100;

// Block: a QString with a character for each of the block's tab stops (tabPositions),
// which fills the room a tab takes to reach that stop (ParagraphLayout's leaders).
// Missing, or a blank, for none.
inline constexpr int TabLeadersProperty = QTextFormat::UserProperty + 0x101;

// Char: marks the ranges the paragraph layout made small capitals of (its own use).
inline constexpr int SmallCapitalsProperty = QTextFormat::UserProperty + 0x102;

// Table cell: the row's height in pixels at 96 dpi; positive "at least", negative "exactly".
inline constexpr int RowHeightProperty = QTextFormat::UserProperty + 0x103;

// Char: a footnote or endnote mark; the index of its note in the document's furniture
// (richdoc::Furniture::notes).
inline constexpr int NoteProperty = QTextFormat::UserProperty + 0x104;

// Char: the result of a field whose text depends on the page it is printed on, in a
// header or footer: "PAGE", "NUMPAGES" or "SECTIONPAGES".
inline constexpr int PageFieldProperty = QTextFormat::UserProperty + 0x105;

// Block: the paragraph begins a section of its own, whose number this is (1 for the
// second): its headers and footers are Furniture::sections[number - 1]'s.
inline constexpr int SectionProperty = QTextFormat::UserProperty + 0x10a;

// 0x106 to 0x10f are free for what the document comes to need; pictures use 0x200 on
// (pictures/PictureFormat.h).

} // namespace richdoc
