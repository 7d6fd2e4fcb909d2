#pragma once

#include <QString>
#include <QStringView>

class QTextCursor;
class QTextDocument;

// The document's characters as the program sees them: CR LF between lines, pictures
// left out. A table row is one line, its cells separated by tabs (one for every column
// a merged cell covers) and the paragraphs of a cell, and the rows of a table nested in
// it, by single blanks: the text reads as the tab-separated rows it was read from.
namespace PlainText {

// The raw text's paragraph and line separators as CR LF, its pictures left out.
QString withCrLf(QStringView raw);

// The whole document; without tables, no more than withCrLf of its raw text.
QString ofDocument(const QTextDocument& document);

// The selected characters; "" when nothing is selected.
QString ofSelection(const QTextCursor& cursor);

} // namespace PlainText
