#include "platform/rtf/RtfOutput.h"

#include "platform/richdoc/Conventions.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/TableLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <limits>

namespace {
// Text is inserted once this much is gathered, so memory stays bounded on huge input.
constexpr qsizetype RunLimit = 1 << 20;
// Text is also inserted once it has this many runs, however short.
constexpr std::size_t SpanLimit = 1 << 16;
// How many of the first distinct formats are weighed for the one to insert text in.
constexpr std::size_t FormatsWeighed = 8;
} // namespace

RtfOutput::RtfOutput(QTextDocument& document) : cursor_(&document)
{
    spans_.push_back({0, runFormat_});
    blockFormat_ = cursor_.blockFormat();
    // One edit for the whole document: those who watch it (the layout, the editing
    // control) hear of it once, not once per run.
    cursor_.beginEditBlock();
}

RtfOutput::~RtfOutput()
{
    cursor_.endEditBlock();
}

void RtfOutput::setCharFormat(const QTextCharFormat& format)
{
    if (format == runFormat_)
        return;
    if (spans_.back().start < run_.size()) {
        if (spans_.size() < SpanLimit || gathering()) {
            runFormat_ = format;
            spans_.push_back({run_.size(), format});
            return;
        }
        flush();
    }
    // The format before has no text: this one takes its place, or the one before it
    // goes on.
    runFormat_ = format;
    spans_.back().format = format;
    if (spans_.size() > 1 && spans_[spans_.size() - 2].format == format)
        spans_.pop_back();
}

void RtfOutput::beforeContent()
{
    if (showingTables()) {
        if (inTable_ && !rowOpen_)
            openRow();
        else if (!inTable_ && rowOpen_)
            tablesFailed_ = true; // the row's line began in the table
        else if (!inTable_)
            insertTables(); // the table has ended: what follows goes after it
    }
    if (breakHeld_) {
        breakHeld_ = false;
        run_.append(QChar::ParagraphSeparator);
        hasContent_ = false;
    }
    if (!separatorHeld_.isNull()) {
        if (separatorHeld_ == QChar::ParagraphSeparator && rowOpen_)
            cellParagraphs_.emplace_back(run_.size(), heldBlockFormat_);
        run_.append(separatorHeld_);
        separatorHeld_ = QChar();
        hasContent_ = true;
    }
}

void RtfOutput::appendText(QStringView text)
{
    if (text.isEmpty())
        return;
    beforeContent();
    run_.append(text);
    appended_ += text.size();
    hasContent_ = true;
    documentEmpty_ = false;
    if (run_.size() >= RunLimit && !gathering())
        flush();
}

void RtfOutput::appendChar(QChar c)
{
    beforeContent();
    run_.append(c);
    ++appended_;
    hasContent_ = true;
    documentEmpty_ = false;
}

QChar* RtfOutput::reserve(qsizetype n)
{
    beforeContent();
    if (run_.size() >= RunLimit && !gathering())
        flush();
    const qsizetype size = run_.size();
    run_.resize(size + n);
    reserved_ = n;
    return run_.data() + size;
}

void RtfOutput::commit(qsizetype written)
{
    run_.chop(reserved_ - written);
    reserved_ = 0;
    appended_ += written;
    if (written > 0) {
        hasContent_ = true;
        documentEmpty_ = false;
    }
}

std::optional<QString> RtfOutput::takeBackBlanks(qsizetype count)
{
    if (count < 0 || count > run_.size())
        return std::nullopt; // inserted already, or not all text
    const QStringView tail = QStringView(run_).right(count);
    const bool blank =
        std::all_of(tail.begin(), tail.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x00A0); });
    if (!blank)
        return std::nullopt;
    QString taken = tail.toString();
    run_.chop(count);
    appended_ -= count;
    // The formats that began in the text taken back begin nowhere now.
    while (spans_.size() > 1 && spans_[spans_.size() - 2].start >= run_.size())
        spans_.pop_back();
    spans_.back().start = std::min(spans_.back().start, run_.size());
    runFormat_ = spans_.back().format;
    if (!run_.isEmpty() && run_.back() == QChar::ParagraphSeparator)
        hasContent_ = false;
    return taken;
}

void RtfOutput::appendImage(const QTextImageFormat& image)
{
    beforeContent();
    ++appended_;
    if (rowOpen_ && showingTables()) {
        // Gathered with the row's text: a picture is its object character in the
        // picture's format.
        const QTextCharFormat text = runFormat_;
        setCharFormat(image);
        run_.append(QChar::ObjectReplacementCharacter);
        setCharFormat(text);
        hasContent_ = true;
        documentEmpty_ = false;
        return;
    }
    flush();
    cursor_.insertImage(image);
    hasContent_ = true;
    documentEmpty_ = false;
}

const QTextCharFormat& RtfOutput::mostUsedFormat() const
{
    struct Count {
        const QTextCharFormat* format;
        int runs;
    };
    std::vector<Count> counts;
    for (const Span& span : spans_) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const Count& c) { return *c.format == span.format; });
        if (it != counts.end())
            ++it->runs;
        else if (counts.size() < FormatsWeighed)
            counts.push_back({&span.format, 1});
    }
    return *std::max_element(counts.begin(), counts.end(), [](const Count& a, const Count& b) {
                return a.runs < b.runs;
            })->format;
}

void RtfOutput::flush()
{
    // A row's cells stay gathered until the row ends; rows until their table ends.
    if (rowOpen_ && showingTables())
        tablesFailed_ = true;
    else if (showingTables())
        insertTables();
    if (!run_.isEmpty()) {
        if (spans_.size() == 1) {
            cursor_.insertText(run_, runFormat_);
        } else {
            const QTextCharFormat base = mostUsedFormat();
            const int start = cursor_.position();
            cursor_.insertText(run_, base);
            QTextCursor range(cursor_);
            for (std::size_t i = 0; i < spans_.size(); ++i) {
                if (spans_[i].format == base)
                    continue;
                const qsizetype end = i + 1 < spans_.size() ? spans_[i + 1].start : run_.size();
                range.setPosition(start + int(spans_[i].start));
                range.setPosition(start + int(end), QTextCursor::KeepAnchor);
                range.setCharFormat(spans_[i].format);
            }
        }
        run_.resize(0); // keeps its room for the next run
    }
    spans_.clear();
    spans_.push_back({0, runFormat_});
}

void RtfOutput::applyBlockFormat(const QTextBlockFormat& block)
{
    // Blocks opened inside a run take the format of the block the run started in, so
    // the format is set only where it changes.
    if (block == blockFormat_)
        return;
    flush();
    cursor_.setBlockFormat(block);
    blockFormat_ = block;
}

void RtfOutput::endParagraph(const QTextBlockFormat& block, const QTextCharFormat& mark)
{
    if (rowOpen_ && showingTables())
        tablesFailed_ = true; // a paragraph outside the table ends a row: a line as read
    separatorHeld_ = QChar();
    beforeContent();
    applyBlockFormat(block);
    if (!hasContent_) {
        flush();
        cursor_.setBlockCharFormat(mark);
    }
    breakHeld_ = true;
    documentEmpty_ = false;
}

void RtfOutput::endParagraphInCell(const QTextBlockFormat& block)
{
    if (showingTables() && rowOpen_ && separatorHeld_.isNull() && !paragraphIsEmpty()) {
        // A paragraph of its own in the cell; the rows of a nested table stay one line.
        separatorHeld_ = QChar::ParagraphSeparator;
        heldBlockFormat_ = block;
        return;
    }
    if (separatorHeld_.isNull() && !paragraphIsEmpty())
        separatorHeld_ = u' ';
}

qsizetype RtfOutput::openCellStart() const
{
    if (!rows_.back().cellEnds.empty())
        return rows_.back().cellEnds.back();
    return rows_.size() > 1 ? rows_[rows_.size() - 2].cellEnds.back() : 0;
}

void RtfOutput::endNestedCell()
{
    if (showingTables() && inTable_ && !rowOpen_)
        openRow();
    if (!showingTables() || !rowOpen_) {
        separateCells();
        return;
    }
    if (!nestedOpen_) {
        // The nested row begins with the paragraph its first cell ends, in this cell.
        const qsizetype floor = std::max(openCellStart(), nestedEnd_);
        qsizetype start = run_.size();
        while (start > floor && run_[start - 1] != QChar::ParagraphSeparator)
            --start;
        nested_.push_back({start, {}, {}, {}});
        nestedOpen_ = true;
    }
    nested_.back().cellEnds.push_back(run_.size());
    nested_.back().cellMarks.push_back(runFormat_);
    separatorHeld_ = QChar();
}

void RtfOutput::separateCells()
{
    // An empty cell before this one: its separator is written now.
    if (separatorHeld_ == u'\t') {
        beforeContent();
        documentEmpty_ = false;
    }
    separatorHeld_ = u'\t';
}

void RtfOutput::endCell(const QTextBlockFormat& block)
{
    if (showingTables() && nestedOpen_)
        tablesFailed_ = true; // a nested row without its end
    if (showingTables() && !rowOpen_)
        openRow();
    if (!showingTables()) {
        separateCells();
        return;
    }
    rows_.back().cellEnds.push_back(run_.size());
    rows_.back().cellMarks.push_back(runFormat_);
    cellParagraphs_.emplace_back(run_.size(), block);
    separatorHeld_ = QChar();
}

void RtfOutput::endNestedRow(const RtfRowDefinition& row)
{
    if (showingTables() && rowOpen_) {
        if (!nestedOpen_)
            return;
        nested_.back().definition = row;
        nestedOpen_ = false;
        nestedEnd_ = run_.size();
        separatorHeld_ = QChar();
        return;
    }
    if (!separatorHeld_.isNull())
        separatorHeld_ = u' ';
}

void RtfOutput::endRow(const QTextBlockFormat& block, const QTextCharFormat& mark, const RtfRowDefinition& row)
{
    if (showingTables() && nestedOpen_)
        tablesFailed_ = true; // a nested row without its end
    if (showingTables() && !rowOpen_)
        openRow();
    if (!showingTables()) {
        endParagraph(block, mark);
        return;
    }
    // Text after the last cell's end is a cell of its own, as it was a column of the line.
    if (openCellStart() < run_.size() || rows_.back().cellEnds.empty()) {
        rows_.back().cellEnds.push_back(run_.size());
        rows_.back().cellMarks.push_back(runFormat_);
        cellParagraphs_.emplace_back(run_.size(), block);
    }
    rows_.back().definition = row;
    rowOpen_ = false;
    separatorHeld_ = QChar();
    hasContent_ = false;
    documentEmpty_ = false;
    // A row of another cell count starts a table of its own, right below.
    if (rows_.front().cellEnds.size() != rows_.back().cellEnds.size())
        insertTable();
}

void RtfOutput::openRow()
{
    // The table goes where the line of its first row would have begun: after the
    // paragraph before it. An empty one at the start or after another table would be
    // taken for the paragraph the document needs there, and lose its line, unless
    // marked.
    if (breakHeld_) {
        flush();
        const QTextBlock before = cursor_.block();
        const bool afterTable = table_ && before.position() == table_->lastPosition() + 1;
        if (before.length() == 1 && (before.position() == 0 || afterTable)) {
            QTextBlockFormat ownLine = before.blockFormat();
            ownLine.setProperty(richdoc::OwnLineProperty, true);
            cursor_.setBlockFormat(ownLine);
            blockFormat_ = ownLine;
        }
        breakHeld_ = false;
    } else if (!closedRows() && hasContent_) {
        tablesFailed_ = true; // the row would go on a line that began outside the table
    }
    if (tablesFailed_)
        return;
    if (!closedRows())
        flush();
    separatorHeld_ = QChar();
    rows_.push_back({});
    rowOpen_ = true;
    hasContent_ = false;
}

void RtfOutput::insertRunPart(QTextCursor& cursor, qsizetype from, qsizetype to)
{
    // The span that holds `from`, then those after it up to `to`.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), from,
                               [](qsizetype at, const Span& span) { return at < span.start; });
    if (it != spans_.begin())
        --it;
    for (; it != spans_.end() && it->start < to; ++it) {
        const qsizetype start = std::max(it->start, from);
        const qsizetype end = std::min(it + 1 != spans_.end() ? (it + 1)->start : run_.size(), to);
        if (start < end)
            cursor.insertText(QStringView(run_).mid(start, end - start).toString(), it->format);
    }
}

namespace {

constexpr double TwipsPerPixel = 15.0;

double pixels(int twips)
{
    return twips / TwipsPerPixel;
}

// Qt's nearest border style to a line, for what reads the document without our own
// properties.
QTextFrameFormat::BorderStyle borderStyle(const RtfBorder& b)
{
    using richdoc::BorderLine;
    if (b.width <= 0)
        return QTextFrameFormat::BorderStyle_None;
    switch (b.line) {
    case BorderLine::Solid:
    case BorderLine::Thick: return QTextFrameFormat::BorderStyle_Solid;
    case BorderLine::Dotted: return QTextFrameFormat::BorderStyle_Dotted;
    case BorderLine::Dashed:
    case BorderLine::SmallDashed: return QTextFrameFormat::BorderStyle_Dashed;
    case BorderLine::DotDash: return QTextFrameFormat::BorderStyle_DotDash;
    case BorderLine::DotDotDash: return QTextFrameFormat::BorderStyle_DotDotDash;
    default: return QTextFrameFormat::BorderStyle_Double;
    }
}

QTextTableFormat tableFormat(const RtfRowDefinition& row, int columns)
{
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setMargin(0);
    format.setLeftMargin(pixels(row.left));
    if (row.alignment != Qt::AlignLeft)
        format.setAlignment(row.alignment);
    format.setBorder(row.border ? pixels(row.border->width) : 0);
    format.setBorderBrush(row.border && row.border->color.isValid() ? QBrush(row.border->color) : QBrush(Qt::black));
    format.setBorderStyle(row.border ? borderStyle(*row.border) : QTextFrameFormat::BorderStyle_None);
    if (row.border && row.border->line != richdoc::BorderLine::Solid)
        format.setProperty(richdoc::BorderLinesProperty, QString(QChar(char(row.border->line))));
    // Columns as wide as \cellx says, when every cell has a right edge past the one
    // before; otherwise they share the room.
    QList<QTextLength> widths;
    int left = row.left;
    for (int c = 0; c < columns && c < int(row.cells.size()); ++c) {
        const int right = row.cells[std::size_t(c)].right;
        if (right <= left)
            break;
        widths.append(QTextLength(QTextLength::FixedLength, pixels(right - left)));
        left = right;
    }
    if (widths.size() == columns)
        format.setColumnWidthConstraints(widths);
    return format;
}

QTextTableCellFormat cellFormat(const RtfRowDefinition& row, const RtfCellDefinition* cell)
{
    QTextTableCellFormat format;
    // The row's padding in twips where it gives one, else half the room between the
    // cells' text at the sides.
    const auto rowPadding = [&](std::size_t side, int otherwise) {
        return pixels(row.paddingUnit[side] == 3 ? row.padding[side] : otherwise);
    };
    format.setLeftPadding(rowPadding(0, row.gap));
    format.setTopPadding(rowPadding(1, 0));
    format.setRightPadding(rowPadding(2, row.gap));
    format.setBottomPadding(rowPadding(3, 0));
    if (row.height != 0)
        format.setProperty(richdoc::RowHeightProperty, pixels(row.height));
    QList<qreal> spacing;
    bool spaced = false;
    for (std::size_t side = 0; side < 4; ++side) {
        const int twips = row.spacingUnit[side] == 3 ? row.spacing[side] : 0;
        spacing.append(pixels(twips));
        spaced = spaced || twips > 0;
    }
    if (spaced)
        format.setProperty(richdoc::CellSpacingProperty, QVariant::fromValue(spacing));
    if (!cell)
        return format;
    const auto& pad = cell->padding;
    if (pad[0])
        format.setLeftPadding(pixels(*pad[0]));
    if (pad[1])
        format.setTopPadding(pixels(*pad[1]));
    if (pad[2])
        format.setRightPadding(pixels(*pad[2]));
    if (pad[3])
        format.setBottomPadding(pixels(*pad[3]));
    if (cell->background.isValid())
        format.setBackground(cell->background);
    if (cell->vertical & Qt::AlignVCenter)
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (cell->vertical & Qt::AlignBottom)
        format.setVerticalAlignment(QTextCharFormat::AlignBottom);
    static constexpr std::array<QTextFormat::Property, 4> widths{
        QTextFormat::TableCellLeftBorder, QTextFormat::TableCellTopBorder, QTextFormat::TableCellRightBorder,
        QTextFormat::TableCellBottomBorder};
    static constexpr std::array<QTextFormat::Property, 4> brushes{
        QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellTopBorderBrush,
        QTextFormat::TableCellRightBorderBrush, QTextFormat::TableCellBottomBorderBrush};
    static constexpr std::array<QTextFormat::Property, 4> styles{
        QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellTopBorderStyle,
        QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellBottomBorderStyle};
    QString lines(4, QChar(char(richdoc::BorderLine::Solid)));
    for (std::size_t side = 0; side < 4; ++side) {
        const std::optional<RtfBorder>& b = cell->borders[side];
        if (!b)
            continue;
        format.setProperty(widths[side], pixels(b->width));
        format.setProperty(brushes[side], QBrush(b->color.isValid() ? b->color : QColor(Qt::black)));
        format.setProperty(styles[side], int(borderStyle(*b)));
        lines[qsizetype(side)] = QChar(char(b->line));
    }
    if (lines != QString(4, QChar(char(richdoc::BorderLine::Solid))))
        format.setProperty(richdoc::BorderLinesProperty, lines);
    return format;
}

// A cell's format: the character format of its end mark, which typing into it takes
// where it has no text, under what the row's definition says. The mark's background is
// its text's highlight, not the cell's shading.
QTextCharFormat cellFormat(const RtfRowDefinition& row, const std::vector<RtfCellDefinition>::size_type column,
                           const std::vector<QTextCharFormat>& marks)
{
    QTextCharFormat format = column < marks.size() ? marks[column] : QTextCharFormat();
    format.clearProperty(QTextFormat::BackgroundBrush);
    format.clearProperty(QTextFormat::ObjectIndex);
    format.clearProperty(QTextFormat::ObjectType);
    format.merge(cellFormat(row, column < row.cells.size() ? &row.cells[column] : nullptr));
    return format;
}

bool isEmptyCell(const QTextTableCell& cell)
{
    return cell.firstPosition() == cell.lastPosition();
}

} // namespace

bool RtfOutput::insertCellContent(QTextCursor& at, qsizetype from, qsizetype to, std::size_t& nested)
{
    const std::size_t first = nested;
    while (nested < nested_.size() && nested_[nested].start < to) {
        // Rows one after the other with as many cells make one table.
        std::size_t last = nested;
        const std::size_t columns = nested_[nested].cellEnds.size();
        while (last + 1 < nested_.size() && nested_[last + 1].start == nested_[last].cellEnds.back() &&
               nested_[last + 1].cellEnds.size() == columns && nested_[last + 1].start < to)
            ++last;
        qsizetype start = nested_[nested].start;
        // The table goes after the paragraph before it, not into an empty one of its own.
        const bool afterParagraph = start > from && run_[start - 1] == QChar::ParagraphSeparator;
        insertRunPart(at, from, afterParagraph ? start - 1 : start);
        const int rows = int(last - nested + 1);
        QTextTable* table = at.insertTable(rows, int(columns), tableFormat(nested_[nested].definition, int(columns)));
        if (!table) {
            tablesFailed_ = true;
            break;
        }
        for (int r = 0; r < rows; ++r) {
            const NestedRow& row = nested_[nested + std::size_t(r)];
            qsizetype cellFrom = row.start;
            for (int c = 0; c < int(columns); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextCursor in = cell.firstCursorPosition();
                insertRunPart(in, cellFrom, row.cellEnds[std::size_t(c)]);
                cell.setFormat(cellFormat(row.definition, std::size_t(c), row.cellMarks));
                cellFrom = row.cellEnds[std::size_t(c)];
            }
        }
        at.setPosition(table->lastPosition() + 1);
        from = nested_[last].cellEnds.back();
        nested = last + 1;
    }
    insertRunPart(at, from, to);
    return nested > first;
}

void RtfOutput::insertTables()
{
    // Each round inserts a row or more, or fails.
    while (showingTables() && closedRows())
        insertTable();
}

void RtfOutput::insertTable()
{
    // The closed rows from the first on with as many cells as it: a row open is never
    // inserted, its cells still to come.
    const std::size_t closed = rows_.size() - (rowOpen_ ? 1 : 0);
    if (closed == 0 || rows_.front().cellEnds.empty()) {
        tablesFailed_ = true;
        return;
    }
    const std::size_t columnCount = rows_.front().cellEnds.size();
    std::size_t count = 1;
    while (count < closed && rows_[count].cellEnds.size() == columnCount)
        ++count;
    const int columns = int(columnCount);
    table_ = cursor_.insertTable(int(count), columns, tableFormat(rows_.front().definition, columns));
    if (!table_) {
        tablesFailed_ = true;
        return;
    }
    qsizetype from = 0;
    std::size_t paragraph = 0;
    std::size_t nested = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int r = int(i);
        const RtfRowDefinition& row = rows_[i].definition;
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table_->cellAt(r, c);
            QTextCursor at = cell.firstCursorPosition();
            const qsizetype end = rows_[i].cellEnds[std::size_t(c)];
            const bool hasNested = insertCellContent(at, from, end, nested);
            // Its paragraphs' formats: one at each separator, the last at its end; left
            // as they are around nested tables.
            for (QTextBlock b = cell.firstCursorPosition().block(); paragraph < cellParagraphs_.size(); b = b.next()) {
                const auto& [ends, format] = cellParagraphs_[paragraph++];
                if (!hasNested && b.blockFormat() != format)
                    QTextCursor(b).setBlockFormat(format);
                if (ends >= end)
                    break;
            }
            cell.setFormat(cellFormat(row, std::size_t(c), rows_[i].cellMarks));
            from = end;
        }
        // Merged cells: only those left empty are merged, so that no text moves between
        // columns.
        for (int c = 0; c < columns && c < int(row.cells.size()); ++c) {
            const RtfCellDefinition& cell = row.cells[std::size_t(c)];
            if (cell.mergeFirst) {
                int span = 1;
                while (c + span < columns && c + span < int(row.cells.size()) &&
                       row.cells[std::size_t(c + span)].merged && isEmptyCell(table_->cellAt(r, c + span)))
                    ++span;
                if (span > 1)
                    table_->mergeCells(r, c, 1, span);
            } else if (cell.vMerged && r > 0 && isEmptyCell(table_->cellAt(r, c))) {
                const QTextTableCell above = table_->cellAt(r - 1, c);
                if (above.column() == c && above.columnSpan() == 1)
                    table_->mergeCells(above.row(), c, r - above.row() + 1, 1);
            }
        }
    }
    // The rows of column headings (\trhdr) the table begins with.
    int headers = 0;
    while (headers < int(count) && rows_[std::size_t(headers)].definition.header)
        ++headers;
    if (headers > 0) {
        QTextTableFormat format = table_->format();
        format.setHeaderRowCount(headers);
        table_->setFormat(format);
    }
    // What is left is the row of another cell count: it starts the next table.
    run_.remove(0, from);
    std::vector<Span> left;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const qsizetype end = i + 1 < spans_.size() ? spans_[i + 1].start : std::numeric_limits<qsizetype>::max();
        if (end > from)
            left.push_back({std::max<qsizetype>(spans_[i].start - from, 0), spans_[i].format});
    }
    spans_ = std::move(left);
    rows_.erase(rows_.begin(), rows_.begin() + std::ptrdiff_t(count));
    for (Row& row : rows_) {
        for (qsizetype& end : row.cellEnds)
            end -= from;
    }
    cellParagraphs_.erase(cellParagraphs_.begin(), cellParagraphs_.begin() + std::ptrdiff_t(paragraph));
    nested_.erase(nested_.begin(), nested_.begin() + std::ptrdiff_t(nested));
    for (NestedRow& row : nested_) {
        row.start -= from;
        for (qsizetype& end : row.cellEnds)
            end -= from;
    }
    nestedEnd_ = 0;
    for (auto& [ends, format] : cellParagraphs_)
        ends -= from;

    cursor_.setPosition(table_->lastPosition() + 1);
    blockFormat_ = cursor_.blockFormat();
    if (blockFormat_.hasProperty(richdoc::OwnLineProperty)) {
        // The paragraph after the table is split from the one before it: not marked.
        blockFormat_.clearProperty(richdoc::OwnLineProperty);
        cursor_.setBlockFormat(blockFormat_);
    }
    breakHeld_ = false;
    hasContent_ = false;
    documentEmpty_ = false;
}

void RtfOutput::finish(const QTextBlockFormat& block, const QTextCharFormat& mark)
{
    // A row never ended, or a table at the very end, would not read as the lines it was
    // read as: a table is followed by a paragraph of its own.
    if (gathering())
        tablesFailed_ = true;
    if (!breakHeld_ && hasContent_)
        applyBlockFormat(block);
    flush();
    if (documentEmpty_)
        cursor_.setBlockCharFormat(mark);
    breakHeld_ = false;
}
