#include "platform/richtext/PlainText.h"

#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/LinePieces.h"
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

void appendRow(QString& out, QStringView raw, const QTextTable& table, int row);

// Appends `text` with its line separators as CR LF and its pictures left out.
void appendWithCrLf(QString& out, QStringView text)
{
    for (QChar c : text) {
        if (c == QChar::LineSeparator)
            out += QLatin1String("\r\n");
        else if (c != QChar::ObjectReplacementCharacter)
            out += c;
    }
}

// Whether a plain text's own line or paragraph separators, or pieces of its long lines,
// are in the document.
bool hasOwnSeparators(const QTextDocument& document)
{
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.begin(), formats.end(), [](const QTextFormat& format) {
        return format.hasProperty(richdoc::LiteralSeparatorProperty) || format.hasProperty(richdoc::LinePieceProperty);
    });
}

// A plain text with separators of its own: those as they were read, the document's own
// line breaks as CR LF, nothing between pieces of one line.
QString withOwnSeparators(const QTextDocument& document)
{
    QString text;
    text.reserve(document.characterCount() + document.characterCount() / 16);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin() && !richdoc::startsLinePiece(block))
            text += QLatin1String("\r\n");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int own = fragment.charFormat().intProperty(richdoc::LiteralSeparatorProperty);
            const QString part = fragment.text();
            if (own == 0) {
                appendWithCrLf(text, part);
                continue;
            }
            // What is typed after such a separator takes its format: only separators are its.
            for (QChar c : part) {
                if (c == QChar::LineSeparator)
                    text += QChar(char16_t(own));
                else if (c != QChar::ObjectReplacementCharacter)
                    text += c;
            }
        }
    }
    return text;
}

// A cell's paragraphs and nested tables, the empty ones left out, one blank between.
// `raw` is the document's raw text: a cell without tables in it is read from there.
void appendCell(QString& out, QStringView raw, const QTextTableCell& cell)
{
    const int from = cell.firstPosition(), to = cell.lastPosition();
    const QStringView content = raw.mid(from, std::max(0, to - from));
    if (std::none_of(content.begin(), content.end(), isFrameMark)) {
        bool any = false;
        for (QStringView paragraph : content.tokenize(QChar(QChar::ParagraphSeparator))) {
            if (paragraph.isEmpty())
                continue;
            if (any)
                out += u' ';
            any = true;
            appendWithCrLf(out, paragraph);
        }
        return;
    }
    const qsizetype start = out.size();
    const auto add = [&](const QString& item) {
        if (item.isEmpty())
            return;
        if (out.size() > start)
            out += u' ';
        out += item;
    };
    const auto addFlow = [&](auto& self, QTextFrame::iterator it) -> void {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame)) {
                    QString rows;
                    for (int r = 0; r < table->rows(); ++r) {
                        if (r > 0)
                            rows += u' ';
                        appendRow(rows, raw, *table, r);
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
}

void appendRow(QString& out, QStringView raw, const QTextTable& table, int row)
{
    for (int c = 0; c < table.columns(); ++c) {
        if (c > 0)
            out += u'\t';
        const QTextTableCell cell = table.cellAt(row, c);
        if (cell.isValid() && cell.row() == row && cell.column() == c)
            appendCell(out, raw, cell);
    }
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
void appendLines(QTextFrame::iterator it, QStringView raw, QString& text, bool& first)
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
                            nextIsTable(it) && !it.currentBlock().blockFormat().boolProperty(richdoc::OwnLineProperty);
        afterTable = table;
        if (filler)
            continue;
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                for (int r = 0; r < table->rows(); ++r) {
                    newLine();
                    appendRow(text, raw, *table, r);
                }
            } else {
                appendLines(frame->begin(), raw, text, first);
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
    if (hasOwnSeparators(document))
        return withOwnSeparators(document);
    if (!TableLayout::mayHaveTables(document))
        return withCrLf(document.toRawText());
    const QString raw = document.toRawText();
    QString text;
    text.reserve(raw.size() + raw.size() / 16);
    bool first = true;
    appendLines(document.rootFrame()->begin(), raw, text, first);
    return text;
}

QString ofSelection(const QTextCursor& cursor)
{
    if (const auto rows = TableLayout::rowSelection(cursor)) {
        // From a cell out of its table: the rows from there to the table's edge, and the
        // text outside up to the caret on its own lines.
        const QString raw = cursor.document()->toRawText();
        QString text;
        for (int r = rows->firstRow; r <= rows->lastRow; ++r) {
            if (r > rows->firstRow)
                text += QLatin1String("\r\n");
            appendRow(text, raw, *rows->table, r);
        }
        QTextCursor outside(cursor.document());
        outside.setPosition(rows->outsideFrom);
        outside.setPosition(rows->outsideTo, QTextCursor::KeepAnchor);
        const QString rest = ofSelection(outside);
        return rows->below ? text + QLatin1String("\r\n") + rest : rest + QLatin1String("\r\n") + text;
    }
    // selectedText() keeps every character as it is (no blank for a no-break space).
    const QString raw = cursor.selectedText();
    if (!cursor.hasComplexSelection() && std::none_of(raw.begin(), raw.end(), isFrameMark) &&
        !hasOwnSeparators(*cursor.document()))
        return withCrLf(raw);
    // Across cells, or with a text's own separators: the selected part as a document of
    // its own.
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
