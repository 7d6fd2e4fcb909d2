#include "platform/richtext/PlainText.h"

#include "platform/richtext/TableLayout.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace PlainText {

namespace {

bool isLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

bool isFrameMark(QChar c)
{
    return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

QString rowText(const QTextTable& table, int row);

// A cell's paragraphs and nested tables, the empty ones left out, one blank between.
QString cellText(const QTextTableCell& cell)
{
    QString text;
    const auto add = [&](const QString& item) {
        if (item.isEmpty())
            return;
        if (!text.isEmpty())
            text += u' ';
        text += item;
    };
    const auto addFlow = [&](auto& self, QTextFrame::iterator it) -> void {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame)) {
                    QString rows;
                    for (int r = 0; r < table->rows(); ++r) {
                        if (r > 0)
                            rows += u' ';
                        rows += rowText(*table, r);
                    }
                    add(rows);
                } else {
                    self(self, frame->begin());
                }
            } else if (it.currentBlock().isValid()) {
                add(withCrLf(it.currentBlock().text()));
            }
        }
    };
    addFlow(addFlow, cell.begin());
    return text;
}

QString rowText(const QTextTable& table, int row)
{
    QString text;
    for (int c = 0; c < table.columns(); ++c) {
        if (c > 0)
            text += u'\t';
        const QTextTableCell cell = table.cellAt(row, c);
        if (cell.isValid() && cell.row() == row && cell.column() == c)
            text += cellText(cell);
    }
    return text;
}

bool isTable(const QTextFrame::iterator& it)
{
    return !it.atEnd() && qobject_cast<QTextTable*>(it.currentFrame());
}

bool nextIsTable(QTextFrame::iterator it)
{
    return isTable(++it);
}

// Paragraphs and table rows, each a line of its own. A table cannot begin a document,
// nor follow another table, without an empty paragraph before it, which rows read as
// lines never had: that paragraph gives no line.
void appendLines(QTextFrame::iterator it, QString& text, bool& first)
{
    const auto newLine = [&] {
        if (!first)
            text += QLatin1String("\r\n");
        first = false;
    };
    bool afterTable = false;
    for (bool firstItem = true; !it.atEnd(); ++it, firstItem = false) {
        const bool table = isTable(it);
        const bool filler = !it.currentFrame() && it.currentBlock().length() == 1 && (firstItem || afterTable) &&
                            nextIsTable(it) && !it.currentBlock().blockFormat().boolProperty(OwnLineProperty);
        afterTable = table;
        if (filler)
            continue;
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                for (int r = 0; r < table->rows(); ++r) {
                    newLine();
                    text += rowText(*table, r);
                }
            } else {
                appendLines(frame->begin(), text, first);
            }
        } else if (it.currentBlock().isValid()) {
            newLine();
            text += withCrLf(it.currentBlock().text());
        }
    }
}

} // namespace

// One pass to size the result, one to fill it, so megabytes cost no more than a copy.
QString withCrLf(QStringView raw)
{
    const auto breaks = std::count_if(raw.begin(), raw.end(), isLineBreak);
    const auto objects = std::count(raw.begin(), raw.end(), QChar::ObjectReplacementCharacter);
    if (breaks == 0 && objects == 0)
        return raw.toString();
    QString text(raw.size() + breaks - objects, Qt::Uninitialized);
    QChar* out = text.data();
    for (QChar c : raw) {
        if (isLineBreak(c)) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else if (c != QChar::ObjectReplacementCharacter) {
            *out++ = c;
        }
    }
    return text;
}

QString ofDocument(const QTextDocument& document)
{
    if (!TableLayout::mayHaveTables(document))
        return withCrLf(document.toRawText());
    QString text;
    bool first = true;
    appendLines(document.rootFrame()->begin(), text, first);
    return text;
}

QString ofSelection(const QTextCursor& cursor)
{
    // selectedText() keeps every character as it is (no blank for a no-break space).
    const QString raw = cursor.selectedText();
    if (!cursor.hasComplexSelection() && std::none_of(raw.begin(), raw.end(), isFrameMark))
        return withCrLf(raw);
    // Across cells: the selected part of the tables, as a document of its own.
    QTextDocument part;
    QTextCursor(&part).insertFragment(cursor.selection());
    QString text = ofDocument(part);
    // A selection that ends in a table ends with its last row, not with the empty
    // paragraph a document keeps after every table.
    const QTextBlock end = cursor.document()->findBlock(cursor.selectionEnd());
    if (TableLayout::outermostTable(end) && part.lastBlock().length() == 1 && text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

} // namespace PlainText
