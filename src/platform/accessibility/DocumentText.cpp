#include "platform/accessibility/DocumentText.h"

#include "platform/richdoc/LinePieces.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace accessibility {

namespace {

// Between the pieces a long line is kept in: nothing a reader says or shows.
constexpr QChar zeroWidthSpace = u'\u200B';

bool isNonCharacter(char16_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF;
}

// The marks of a table and those of the tables in its cells: the mark before each cell
// separates it from the one before (a tab) or begins a row (a line end); the first
// begins the table after the paragraph before it.
void markTables(const QTextFrame& frame, QString& text)
{
    const auto put = [&](int position, QChar c) {
        if (position >= 0 && position < text.size())
            text[position] = c;
    };
    for (QTextFrame* child : frame.childFrames()) {
        if (const auto* table = qobject_cast<const QTextTable*>(child)) {
            int lastRow = -1;
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue; // covered by a merged cell
                    put(cell.firstPosition() - 1, lastRow == r ? QChar(u'\t') : QChar(u'\n'));
                    lastRow = r;
                }
            }
            put(table->lastPosition(), u'\n');
        }
        markTables(*child, text);
    }
}

} // namespace

QString documentText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.truncate(std::max(0, document.characterCount() - 1)); // the document's own last paragraph mark
    markTables(*document.rootFrame(), text);
    QChar* const begin = text.data();
    for (QChar* c = begin; c != begin + text.size(); ++c) {
        const char16_t u = c->unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1) {
            *c = u'\n'; // another frame's marks, and breaks
        } else if (u == QChar::ObjectReplacementCharacter) {
            // Only pictures are objects that have an accessible object behind them.
            QTextCursor at(const_cast<QTextDocument*>(&document));
            at.setPosition(int(c - begin) + 1);
            if (!at.charFormat().isImageFormat())
                *c = u' ';
        } else if (isNonCharacter(u)) {
            *c = QChar::ReplacementCharacter;
        }
    }
    for (int mark : richdoc::linePieceMarks(document)) {
        if (mark < text.size())
            text[mark] = zeroWidthSpace;
    }
    return text;
}

QString documentText(const QTextDocument& document, int from, int to)
{
    auto* doc = const_cast<QTextDocument*>(&document);
    const int end = document.characterCount() - 1;
    from = std::clamp(from, 0, end);
    to = std::clamp(to, from, end);
    QString text;
    text.reserve(to - from);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QString own = block.text();
        const int start = std::max(from, block.position());
        const int stop = std::min(to, block.position() + int(own.size()));
        for (int p = start; p < stop; ++p) {
            const char16_t u = own.at(p - block.position()).unicode();
            if (u == QChar::LineSeparator) {
                text += u'\n';
            } else if (u == QChar::ObjectReplacementCharacter) {
                QTextCursor at(doc);
                at.setPosition(p + 1);
                text += at.charFormat().isImageFormat() ? QChar(u) : QChar(u' ');
            } else {
                text += isNonCharacter(u) ? QChar(QChar::ReplacementCharacter) : QChar(u);
            }
        }
        // The block's mark: a paragraph break, or a frame's mark.
        const int mark = block.position() + block.length() - 1;
        if (mark < from || mark >= to)
            continue;
        QChar shown = u'\n';
        if (const QTextBlock next = block.next(); next.isValid() && richdoc::startsLinePiece(next)) {
            text += zeroWidthSpace;
            continue;
        }
        QTextCursor after(doc);
        after.setPosition(std::min(mark + 1, end));
        if (QTextTable* table = after.currentTable()) {
            const QTextTableCell cell = table->cellAt(mark + 1);
            if (cell.isValid() && cell.firstPosition() - 1 == mark) {
                // A tab when a cell of the same row comes before it.
                for (int c = cell.column() - 1; c >= 0; --c) {
                    const QTextTableCell left = table->cellAt(cell.row(), c);
                    if (left.row() == cell.row() && left.column() == c) {
                        shown = u'\t';
                        break;
                    }
                }
            }
        }
        text += shown;
    }
    return text;
}

bool hasNonCharacter(const QString& text)
{
    for (QChar c : text) {
        if (isNonCharacter(c.unicode()))
            return true;
    }
    return false;
}

} // namespace accessibility
