#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;

// A plain text's line of many thousand characters is kept as paragraphs of a few
// thousand each, its pieces: Qt lays a paragraph out, and allocates for its glyphs, as a
// whole, so that one long line would cost its whole length at every keystroke and tens of
// bytes a character even where only a screenful is shown. The paragraph marks between
// pieces carry richdoc::LinePieceProperty; the text written, copied, searched and read
// aloud has none of them. Each piece but the last ends after a blank where one is near,
// so its lines wrap as the whole line's would but for the piece's last.
namespace richdoc {

// Lines longer than this many characters are kept in pieces.
inline constexpr qsizetype linePiecesFrom = 64 * 1024;
// A piece's length, and how far back from it a blank is looked for to end it after.
inline constexpr qsizetype linePieceLength = 8192;
inline constexpr qsizetype linePieceSlack = 1024;

// Where `text`'s lines (ended by LF, U+2028 or U+2029) longer than linePiecesFrom are
// cut into pieces: the positions, in order, before which a paragraph mark goes. Never
// inside a surrogate pair or before a combining mark.
std::vector<qsizetype> linePieceCuts(QStringView text);

// `text` with a U+2029 inserted at each of `cuts` (as linePieceCuts gives them), and
// `positions` (in order) moved with the characters they stand at; the marks' own
// positions in the result are returned.
std::vector<qsizetype> cutIntoPieces(QString& text, const std::vector<qsizetype>& cuts,
                                     std::vector<qsizetype>& positions);

// Whether the paragraph mark before `block` parts two pieces of one line.
bool startsLinePiece(const QTextBlock& block);
// Whether the document has pieces of long lines at all (a look at its formats alone).
bool hasLinePieces(const QTextDocument& document);
// The positions of the marks between pieces, in order.
std::vector<int> linePieceMarks(const QTextDocument& document);

// The document's raw text without the marks at `marks` (as linePieceMarks gives them),
// and the way between its places and the document's positions.
QString withoutMarks(QStringView raw, const std::vector<int>& marks);
// The place in that text of the document's `position` (a mark's: of what follows it).
qsizetype placeOf(int position, const std::vector<int>& marks);
// The document's position of the place `at` in that text.
int positionOf(qsizetype at, const std::vector<int>& marks);

// A format for new text that is no piece mark's: what is typed or pasted where a piece
// mark's format would be taken.
QTextCharFormat withoutLinePiece(QTextCharFormat format);

} // namespace richdoc
