#pragma once

#include <QString>
#include <QStringView>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

// The document's characters as the program sees them: CR LF between lines, pictures
// left out. A table row is one line, its cells separated by tabs (one for every column
// a merged cell covers) and the paragraphs of a cell, and the rows of a table nested in
// it, by single blanks: the text reads as the tab-separated rows it was read from.
namespace PlainText {

// Set on an empty paragraph before a table that is a line of its own, as a file gave
// it: otherwise an empty paragraph there is the one the document needs before every
// table (at its start, or after another table), and gives no line.
inline constexpr int OwnLineProperty = QTextFormat::UserProperty + 0x100;

// The raw text's paragraph and line separators as CR LF, its pictures left out.
QString withCrLf(QStringView raw);

// The whole document; without tables, no more than withCrLf of its raw text.
QString ofDocument(const QTextDocument& document);

// The selected characters; "" when nothing is selected.
QString ofSelection(const QTextCursor& cursor);

} // namespace PlainText
