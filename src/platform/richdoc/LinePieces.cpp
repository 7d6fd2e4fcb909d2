#include "platform/richdoc/LinePieces.h"

#include "platform/richdoc/Conventions.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

namespace richdoc {

namespace {

bool endsLine(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Where to end a piece that may run up to `limit` from `from`: after the last blank in
// the slack before it, else at the limit moved back off a pair's second half or a mark.
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype limit)
{
    for (qsizetype at = limit; at > limit - linePieceSlack && at > from + 1; --at) {
        if (isBlank(text[at - 1]) && !isBlank(text[at]))
            return at;
    }
    qsizetype at = limit;
    while (at > from + 1 && (text[at].isLowSurrogate() || text[at].isMark()))
        --at;
    return at > from + 1 ? at : limit;
}

} // namespace

std::vector<qsizetype> linePieceCuts(QStringView text)
{
    std::vector<qsizetype> cuts;
    // Lines end at LF, and at the line separators a paragraph of several lines has
    // inside: only a paragraph longer than a long line can hold one, and Qt finds the
    // LFs many characters a step.
    for (qsizetype paragraph = 0; paragraph <= text.size();) {
        qsizetype paragraphEnd = text.indexOf(u'\n', paragraph);
        if (paragraphEnd < 0)
            paragraphEnd = text.size();
        if (paragraphEnd - paragraph > linePiecesFrom) {
            qsizetype lineStart = paragraph;
            for (qsizetype i = paragraph; i <= paragraphEnd; ++i) {
                if (i < paragraphEnd && !endsLine(text[i]))
                    continue;
                if (i - lineStart > linePiecesFrom) {
                    qsizetype from = lineStart;
                    while (i - from > linePieceLength) {
                        from = pieceEnd(text, from, from + linePieceLength);
                        cuts.push_back(from);
                    }
                }
                lineStart = i + 1;
            }
        }
        paragraph = paragraphEnd + 1;
    }
    return cuts;
}

std::vector<qsizetype> cutIntoPieces(QString& text, const std::vector<qsizetype>& cuts,
                                     std::vector<qsizetype>& positions)
{
    std::vector<qsizetype> marks;
    if (cuts.empty())
        return marks;
    marks.reserve(cuts.size());
    QString out;
    out.reserve(text.size() + qsizetype(cuts.size()));
    qsizetype from = 0;
    auto position = positions.begin();
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : text.size();
        // The positions among the characters copied now move by the marks before them.
        for (; position != positions.end() && *position < to; ++position)
            *position += qsizetype(i);
        out.append(QStringView(text).mid(from, to - from));
        if (i < cuts.size()) {
            marks.push_back(out.size());
            out += QChar(QChar::ParagraphSeparator);
        }
        from = to;
    }
    text = std::move(out);
    return marks;
}

bool startsLinePiece(const QTextBlock& block)
{
    // A block's character format is its mark's, the one before it; the first has none.
    return block.position() > 0 && block.charFormat().hasProperty(LinePieceProperty);
}

bool hasLinePieces(const QTextDocument& document)
{
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QTextFormat& format) { return format.hasProperty(LinePieceProperty); });
}

std::vector<int> linePieceMarks(const QTextDocument& document)
{
    std::vector<int> marks;
    if (!hasLinePieces(document))
        return marks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (startsLinePiece(block))
            marks.push_back(block.position() - 1);
    }
    return marks;
}

QString withoutMarks(QStringView raw, const std::vector<int>& marks)
{
    QString text;
    text.reserve(raw.size());
    qsizetype from = 0;
    for (int mark : marks) {
        if (mark >= raw.size())
            break;
        text.append(raw.mid(from, mark - from));
        from = mark + 1;
    }
    text.append(raw.mid(std::min(from, raw.size())));
    return text;
}

qsizetype placeOf(int position, const std::vector<int>& marks)
{
    return position - (std::lower_bound(marks.begin(), marks.end(), position) - marks.begin());
}

int positionOf(qsizetype at, const std::vector<int>& marks)
{
    // The marks before a place are those whose own place (position less the marks before
    // it) is not beyond it: in order, since marks only grow apart.
    qsizetype before = 0;
    qsizetype count = qsizetype(marks.size());
    while (count > 0) {
        const qsizetype half = count / 2;
        if (marks[std::size_t(before + half)] - (before + half) <= at) {
            before += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return int(at + before);
}

QTextCharFormat withoutLinePiece(QTextCharFormat format)
{
    format.clearProperty(LinePieceProperty);
    return format;
}

} // namespace richdoc
