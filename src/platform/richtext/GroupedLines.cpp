#include "platform/richtext/GroupedLines.h"

#include "platform/richdoc/Conventions.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool isGrouped(const QTextBlockFormat& format)
{
    return format.hasProperty(richdoc::GroupedLinesProperty);
}

struct Join {
    int position;
    QTextCharFormat format;
};

// The joins in the paragraphs from `from` to `to`, in document order; stops at the
// first when `first` is set.
std::vector<Join> joinsIn(const QTextDocument& document, int from, int to, bool first)
{
    std::vector<Join> joins;
    const int last = document.characterCount() - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, from, last);
    const QTextBlock end = document.findBlock(to);
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        if (isGrouped(block.blockFormat())) {
            // Lines are joined only while the paragraph is short of paragraphChars: the
            // rest of a long last line is never read at each keystroke.
            QTextCursor head(block);
            head.setPosition(block.position() + std::min(block.length() - 1, GroupedLines::paragraphChars),
                             QTextCursor::KeepAnchor);
            const QString text = head.selectedText();
            for (qsizetype at = text.indexOf(QChar(QChar::LineSeparator)); at >= 0;
                 at = text.indexOf(QChar(QChar::LineSeparator), at + 1)) {
                QTextCursor after(block);
                after.setPosition(block.position() + int(at) + 1);
                const QTextCharFormat format = after.charFormat(); // the separator's own
                if (format.hasProperty(richdoc::LiteralSeparatorProperty))
                    continue;
                joins.push_back({block.position() + int(at), format});
                if (first)
                    return joins;
            }
        }
        if (block == end)
            break;
    }
    return joins;
}

} // namespace

namespace GroupedLines {

bool anyIn(const QTextDocument& document, int from, int to)
{
    return !joinsIn(document, from, to, true).empty();
}

int split(QTextDocument& document, int from, int to)
{
    const std::vector<Join> joins = joinsIn(document, from, to, false);
    if (joins.empty())
        return 0;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const Join& join : joins) {
        cursor.setPosition(join.position);
        cursor.setPosition(join.position + 1, QTextCursor::KeepAnchor);
        // The paragraph and those it is split into are no longer grouped.
        QTextBlockFormat paragraph = cursor.blockFormat();
        if (isGrouped(paragraph)) {
            paragraph.clearProperty(richdoc::GroupedLinesProperty);
            cursor.setBlockFormat(paragraph);
        }
        cursor.removeSelectedText();
        cursor.insertBlock(paragraph, join.format);
    }
    cursor.endEditBlock();
    return int(joins.size());
}

} // namespace GroupedLines
