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

// Table cell: a QString of a BorderLine for each side of the cell (left, top, right,
// bottom); table: one, for the lines of cells without their own. Lines Qt's border
// styles cannot tell apart (triple, thick and thin); where missing, the border style.
inline constexpr int BorderLinesProperty = QTextFormat::UserProperty + 0x106;

// Table cell: the row's room between cells (\trspd*), pixels at 96 dpi, a QList<qreal>
// of left, top, right and bottom: a cell stands that far inside its place in the grid.
inline constexpr int CellSpacingProperty = QTextFormat::UserProperty + 0x107;

// Block: the paragraph's border (\brdrl ... \box) or its text box's frame: for each
// side, left, top, right and bottom, three numbers in a QList<qreal>: the line's width
// in pixels (0 for none), its BorderLine and its colour's QRgb. Paragraphs one after the
// other with the same borders (and text box) share one frame.
inline constexpr int ParagraphBordersProperty = QTextFormat::UserProperty + 0x108;

// Block: the paragraph lies in a text box (a shape's text, \shptxt), whose frame its
// ParagraphBordersProperty gives: the box's number in the document, from 1. The frame
// spans the paragraph's whole width; the paragraph's margins keep its text inside.
inline constexpr int TextBoxProperty = QTextFormat::UserProperty + 0x109;
// A text box's room between its frame and its text at the sides, pixels: 0.1 inch.
inline constexpr qreal TextBoxPadding = 9.6;

// How a border's line is drawn: the RTF reader's \brdr* kinds, as BorderLinesProperty
// keeps them. Thick and thin lines name their stripes from the cell's outside in.
enum class BorderLine : char {
    Solid = 's',
    Thick = 'S', // a single line twice the width
    Double = 'd',
    Triple = 't',
    Dotted = '.',
    Dashed = '-',
    SmallDashed = ',',
    DotDash = '!',
    DotDotDash = ':',
    ThickThinSmall = 'a',
    ThickThinMedium = 'b',
    ThickThinLarge = 'c',
    ThinThickSmall = 'A',
    ThinThickMedium = 'B',
    ThinThickLarge = 'C',
    ThinThickThinSmall = 'x',
    ThinThickThinMedium = 'y',
    ThinThickThinLarge = 'z',
};

// Block: the paragraph begins a section of its own, whose number this is (1 for the
// second): its headers and footers are Furniture::sections[number - 1]'s.
inline constexpr int SectionProperty = QTextFormat::UserProperty + 0x10a;

// Char: a line or paragraph separator (U+2028, U+2029, this code) that a plain-text file
// held itself, kept as a U+2028: shown as a line break, written back as it was read
// rather than as the CR LF that the document's own line breaks are.
inline constexpr int LiteralSeparatorProperty = QTextFormat::UserProperty + 0x10b;

// Char, on a paragraph mark: the mark parts two pieces of one long line of a plain text
// (see LinePieces.h). It is the document's, not the text's: nothing is written for it,
// and it is neither shown to a screen reader nor found by Find.
inline constexpr int LinePieceProperty = QTextFormat::UserProperty + 0x10c;

// Block: the paragraph keeps lines of a large plain text together, line separators
// between them (RichTextBox::setText), until the user's first edit in it gives them
// paragraphs of their own (GroupedLines.h). A line separator typed afterwards is the
// text's own; nothing is written for the property.
inline constexpr int GroupedLinesProperty = QTextFormat::UserProperty + 0x10d;

// 0x10e and 0x10f are free for what the document comes to need; pictures use 0x200 on
// (pictures/PictureFormat.h).

} // namespace richdoc
