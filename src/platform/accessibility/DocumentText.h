#pragma once

#include <QString>

class QTextDocument;

// The document's text as a screen reader gets it: one character for each position of
// the document (so that every offset is the caret's position), as the user sees it.
// A paragraph break is a line end; in a table a tab stands between cells and a line end
// between rows and around the table, where the document has its frame marks (the
// non-characters U+FDD0 and U+FDD1). A picture stays the object character U+FFFC, with
// an accessible image behind it; no other non-character is left. Between the pieces a
// long line is kept in stands a zero-width space.
namespace accessibility {

QString documentText(const QTextDocument& document);
// The same text from position `from` up to `to`, worked out for that stretch alone.
QString documentText(const QTextDocument& document, int from, int to);

// Whether the text holds a non-character (U+FDD0 to U+FDEF, or U+xFFFE and U+xFFFF).
bool hasNonCharacter(const QString& text);

} // namespace accessibility
