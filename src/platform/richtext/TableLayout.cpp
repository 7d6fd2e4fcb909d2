/*
 * Lays out rows of a document table in device units, and paints and hit-tests the result. layOut
 * hands a Band to layOutRows, which takes column positions from columnEdges and lays each cell's
 * content out through layOutFlow. layOutFlow calls the caller's BlockLayouter for each paragraph,
 * and calls layOutRows again for nested tables. Cells and paragraphs are first placed relative to
 * their cell's content origin; the enclosing layOutRows then moves them and renumbers their cell
 * indices into one shared Geometry. drawBackgrounds, drawBorders, borderReach and cellAt read that
 * Geometry afterwards, while bandOf, rowSelection and isInRows choose rows from document
 * positions.
 */
#include "platform/richtext/TableLayout.h"

#include "platform/richdoc/Conventions.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace TableLayout {

namespace {

// A column that the constraints leave without a width gets at least this much.
constexpr qreal narrowestColumn = 16;

// Four sides in device units, used both for a cell's padding and for the room around it.
struct Padding {
    qreal left = 0, top = 0, right = 0, bottom = 0;
};

// Each side is the cell's own padding where it sets one, and the table's cellPadding otherwise,
// times scale; for example, table padding 4, a cell left padding of 1 and scale 2 give left 2 and
// 8 on the other sides.
Padding paddingOf(const QTextTableCell& cell, const QTextTableFormat& table, qreal scale)
{
    const QTextCharFormat format = cell.format();
    const auto side = [&](QTextFormat::Property property) {
        return (format.hasProperty(property) ? format.doubleProperty(property) : table.cellPadding()) * scale;
    };
    return {side(QTextFormat::TableCellLeftPadding), side(QTextFormat::TableCellTopPadding),
            side(QTextFormat::TableCellRightPadding), side(QTextFormat::TableCellBottomPadding)};
}

// The room between a cell and its place in the grid (\trspd*).
Padding spacingOf(const QTextCharFormat& cell, qreal scale)
{
    // Read in the order left, top, right, bottom; any list that is not four long gives no room at
    // all.
    const QList<qreal> room = cell.property(richdoc::CellSpacingProperty).value<QList<qreal>>();
    if (room.size() != 4)
        return {};
    // Each entry is clamped to 0..1000 before scaling, so a negative entry leaves no room on that
    // side.
    const auto side = [&](qsizetype i) { return std::clamp<qreal>(room[i], 0, 1000) * scale; };
    return {side(0), side(1), side(2), side(3)};
}

// How a line is drawn: its kind at `index` of a format's BorderLinesProperty.
richdoc::BorderLine lineOf(const QTextFormat& format, qsizetype index)
{
    const QString lines = format.stringProperty(richdoc::BorderLinesProperty);
    // An index past the string's end, including a missing or empty property, gives Solid.
    return index < lines.size() ? richdoc::BorderLine(lines[index].toLatin1()) : richdoc::BorderLine::Solid;
}

// A cell's own border on one side where it has one, the table's otherwise.
Border borderOf(const QTextCharFormat& cell, const QTextTableFormat& table, QTextFormat::Property width,
                QTextFormat::Property brush, QTextFormat::Property style, qsizetype side)
{
    Border b;
    b.width = cell.hasProperty(width) ? cell.doubleProperty(width) : table.border();
    b.brush = cell.hasProperty(brush) ? cell.brushProperty(brush) : table.borderBrush();
    // The line kind follows the width: the cell's own character for this side when the cell sets
    // this side's width, otherwise the table's first character.
    b.line = cell.hasProperty(width) ? lineOf(cell, side) : lineOf(table, 0);
    const auto s =
        cell.hasProperty(style) ? QTextFrameFormat::BorderStyle(cell.intProperty(style)) : table.borderStyle();
    // A zero width is what makes reach and drawSide skip the side, so no style and no brush both
    // end up as no line.
    if (s == QTextFrameFormat::BorderStyle_None || b.brush.style() == Qt::NoBrush)
        b.width = 0;
    return b;
}

// Declared ahead because layOutRows and layOutFlow call each other, one level for each nested
// table.
qreal layOutFlow(QTextFrame::iterator it, qreal width, qreal scale, int depth, const BlockLayouter& layOutBlock,
                 Geometry& out);

// Lays rows firstRow to lastRow of `table` out in `width` of room whose top-left is
// `origin`; returns their height.
qreal layOutRows(QTextTable& table, int firstRow, int lastRow, QPointF origin, qreal width, qreal scale, int depth,
                 const BlockLayouter& layOutBlock, Geometry& out, std::vector<qreal>* rowBottoms)
{
    const QTextTableFormat format = table.format();
    // Columns are fitted to the room right of the left margin; a negative margin takes nothing
    // off.
    const std::vector<qreal> edges = columnEdges(table, width - std::max<qreal>(0, format.leftMargin() * scale), scale);
    // A centred or right-aligned table stands there between the margins instead of at
    // its left margin, as far as it fits.
    qreal left = format.leftMargin() * scale;
    if (format.hasProperty(QTextFormat::BlockAlignment)) {
        // What the table leaves over: width 600 with edges.back() 500 gives 100, and centring sets
        // left to the larger of the margin and 50. A table wider than its room gives a negative
        // room and keeps its margin.
        const qreal room = width - edges.back();
        if (format.alignment() & Qt::AlignHCenter)
            left = std::max<qreal>(left, room / 2);
        else if (format.alignment() & Qt::AlignRight)
            left = std::max(left, room);
    }
    const int columns = table.columns();
    const int rows = lastRow - firstRow + 1;

    // Holds each cell between the passes: its content laid out from (0,0) in its own Geometry, and
    // need, the height it asks for including spacing and padding.
    struct Measured {
        QTextTableCell cell;
        Padding padding, spacing;
        Geometry content;
        qreal need = 0;
    };
    std::vector<Measured> measured;
    // One height per row of the range, starting at zero; a reversed range gives no rows.
    std::vector<qreal> heights(std::size_t(std::max(rows, 0)), 0);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // cellAt gives the merged cell for every grid slot it covers, so a cell is taken only
            // at its own top-left slot, once.
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue; // covered by a merged cell
            Measured m{cell, paddingOf(cell, format, scale), spacingOf(cell.format(), scale), {}, 0};
            // A span that runs past the last column is cut at the table's right edge.
            const qreal cellWidth = edges[std::min(c + cell.columnSpan(), columns)] - edges[c];
            const qreal contentWidth =
                std::max<qreal>(1, cellWidth - m.padding.left - m.padding.right - m.spacing.left - m.spacing.right);
            const qreal content = layOutFlow(cell.begin(), contentWidth, scale, depth + 1, layOutBlock, m.content);
            m.need = m.spacing.top + m.padding.top + content + m.padding.bottom + m.spacing.bottom;
            // Only single-row cells set a row's height here; cells over several rows are added
            // after the rows' own heights are known.
            if (cell.rowSpan() <= 1)
                heights[r - firstRow] = std::max(heights[r - firstRow], m.need);
            measured.push_back(std::move(m));
        }
    }
    // A row's own height: the least it has, or all it has, however much its cells hold.
    for (const Measured& m : measured) {
        const QTextTableCellFormat cellFormat = m.cell.format().toTableCellFormat();
        if (m.cell.rowSpan() > 1 || !cellFormat.hasProperty(richdoc::RowHeightProperty))
            continue;
        const qreal height = cellFormat.doubleProperty(richdoc::RowHeightProperty) * scale;
        qreal& row = heights[std::size_t(m.cell.row() - firstRow)];
        // A negative height is exact: -30 makes the row 30 whatever its cells hold. A positive one
        // is a least: 20 with content of 35 keeps 35.
        row = height < 0 ? -height : std::max(row, height);
    }
    // A cell over several rows makes the last of them taller when they are too low for
    // it; cells that end higher up come first.
    std::vector<const Measured*> spanning;
    for (const Measured& m : measured) {
        if (m.cell.rowSpan() > 1)
            spanning.push_back(&m);
    }
    const auto lastRowOf = [&](const QTextTableCell& cell) {
        // A span is cut at the range's last row, so rows outside heights are never indexed.
        return std::min(cell.row() + cell.rowSpan() - 1, lastRow);
    };
    // Stable, so cells that end on the same row keep document order. A later cell's sum already
    // includes what earlier cells added to the rows above.
    std::stable_sort(spanning.begin(), spanning.end(),
                     [&](const Measured* a, const Measured* b) { return lastRowOf(a->cell) < lastRowOf(b->cell); });
    for (const Measured* m : spanning) {
        const int from = m->cell.row() - firstRow, to = lastRowOf(m->cell) - firstRow;
        qreal sum = 0;
        for (int i = from; i <= to; ++i)
            sum += heights[i];
        // For example, rows of 20 and 30 under a cell that needs 70 sum to 50, so the last row
        // grows by 20 to 50.
        if (m->need > sum)
            heights[to] += m->need - sum;
    }
    // Running sums of the heights: 20 and 50 give tops 0, 20 and 70. tops.back() is the height of
    // the whole range.
    std::vector<qreal> tops(heights.size() + 1, 0);
    for (std::size_t i = 0; i < heights.size(); ++i)
        tops[i + 1] = tops[i] + heights[i];

    for (Measured& m : measured) {
        const QTextTableCell& cell = m.cell;
        const int c = cell.column();
        const int from = cell.row() - firstRow, to = lastRowOf(cell) - firstRow;
        // The cell's grid slot spans from the top of its first row to the bottom of its last, in
        // the room's coordinates.
        const QRectF place(origin.x() + left + edges[c], origin.y() + tops[from],
                           edges[std::min(c + cell.columnSpan(), columns)] - edges[c], tops[to + 1] - tops[from]);
        QRectF rect = place.adjusted(m.spacing.left, m.spacing.top, -m.spacing.right, -m.spacing.bottom);
        if (rect.width() < 1 || rect.height() < 1)
            rect = place; // room too wide for the cell: the cell keeps its place
        // rect already lies inside the spacing, so from here on need counts only padding and
        // content. For example, a middle-aligned rect 60 high with need 40 shifts the content down
        // 10.
        m.need -= m.spacing.top + m.spacing.bottom;
        qreal shift = 0;
        const QTextCharFormat cellFormat = cell.format();
        if (cellFormat.verticalAlignment() == QTextCharFormat::AlignMiddle)
            shift = (rect.height() - m.need) / 2;
        else if (cellFormat.verticalAlignment() == QTextCharFormat::AlignBottom)
            shift = rect.height() - m.need;
        const QPointF contentOrigin(rect.left() + m.padding.left, rect.top() + m.padding.top + shift);

        // The index this cell will have in out.cells; paragraphs placed straight in it point
        // there.
        const int index = int(out.cells.size());
        CellBox box{cell, rect, depth, {}};
        box.borders[0] = borderOf(cellFormat, format, QTextFormat::TableCellLeftBorder,
                                  QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellLeftBorderStyle, 0);
        box.borders[1] = borderOf(cellFormat, format, QTextFormat::TableCellTopBorder,
                                  QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellTopBorderStyle, 1);
        box.borders[2] = borderOf(cellFormat, format, QTextFormat::TableCellRightBorder,
                                  QTextFormat::TableCellRightBorderBrush, QTextFormat::TableCellRightBorderStyle, 2);
        box.borders[3] = borderOf(cellFormat, format, QTextFormat::TableCellBottomBorder,
                                  QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellBottomBorderStyle, 3);
        out.cells.push_back(box);
        // Nested cells follow this one, so their indices from m.content move up by base. For
        // example, with 3 cells already out, this cell is 3, base is 4, and a paragraph in nested
        // cell 1 becomes 5.
        const int base = int(out.cells.size());
        for (CellBox nested : m.content.cells) {
            // Nested rects were relative to this cell's content origin.
            nested.rect.translate(contentOrigin);
            out.cells.push_back(nested);
        }
        for (Placed p : m.content.blocks) {
            p.position += contentOrigin;
            // -1 marks a paragraph that lies directly in this cell's flow.
            p.cell = p.cell < 0 ? index : p.cell + base;
            out.blocks.push_back(p);
        }
    }
    if (rowBottoms)
        rowBottoms->assign(tops.begin() + 1, tops.end());
    return tops.back();
}

// The paragraphs and tables of a cell or frame, one under the other from the top.
qreal layOutFlow(QTextFrame::iterator it, qreal width, qreal scale, int depth, const BlockLayouter& layOutBlock,
                 Geometry& out)
{
    // y runs from the top of this flow and is its height at the end.
    qreal y = 0;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                // A table without rows adds no height. Its cells get depth + 1, because the cells'
                // own layOutRows passes depth + 1 into this flow.
                if (table->rows() > 0)
                    y += layOutRows(*table, 0, table->rows() - 1, QPointF(0, y), width, scale, depth, layOutBlock, out,
                                    nullptr);
            } else {
                // Any other frame is laid out on its own, and its paragraphs are moved down by y
                // into this flow.
                Geometry inner;
                const qreal height = layOutFlow(frame->begin(), width, scale, depth, layOutBlock, inner);
                for (Placed p : inner.blocks) {
                    p.position.ry() += y;
                    out.blocks.push_back(p);
                }
                y += height;
            }
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // A block that is not valid is skipped and adds no height.
        if (!block.isValid())
            continue;
        const qreal height = layOutBlock(block, width);
        // Cell -1 until the layOutRows that owns this flow sets the cell's index.
        out.blocks.push_back({block, QPointF(0, y), -1});
        y += height;
    }
    return y;
}

} // namespace

bool mayHaveTables(const QTextDocument& document)
{
    // Counts every child frame of the root, not just tables, so true only means there may be
    // tables.
    return !document.rootFrame()->childFrames().isEmpty();
}

QTextTable* outermostTable(const QTextBlock& block)
{
    const QTextDocument* doc = block.document();
    if (!doc)
        return nullptr;
    QTextTable* outer = nullptr;
    // Walks from the innermost frame up to the root; each table found replaces the previous one,
    // so the last, nearest the root, wins.
    for (QTextFrame* f = doc->frameAt(block.position()); f && f != doc->rootFrame(); f = f->parentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(f))
            outer = table;
    }
    return outer;
}

std::optional<Band> bandOf(const QTextBlock& block)
{
    QTextTable* table = outermostTable(block);
    // A table without rows or columns has no band.
    if (!table || table->rows() == 0 || table->columns() == 0)
        return std::nullopt;
    const QTextTableCell cell = table->cellAt(block.position());
    if (!cell.isValid())
        return std::nullopt;
    // Begins with the rows of the block's own cell span.
    int first = cell.row(), last = cell.row() + cell.rowSpan() - 1;
    // Widen until no merged cell crosses the band's edges.
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = first; r <= last; ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell x = table->cellAt(r, c);
                if (!x.isValid())
                    continue;
                // A covered slot returns the merged cell, whose first row may lie above first.
                if (x.row() < first) {
                    first = x.row();
                    grown = true;
                }
                if (x.row() + x.rowSpan() - 1 > last) {
                    last = x.row() + x.rowSpan() - 1;
                    grown = true;
                }
            }
        }
    }
    // Keeps last inside the table.
    last = std::min(last, table->rows() - 1);
    Band band{table, first, last, {}, {}};
    // Positions, not cursors: a cursor asks the layout where its block is.
    const QTextDocument* doc = block.document();
    const QTextTableCell firstCell = table->cellAt(first, 0);
    // The next row's first cell marks where the band's text ends; there is none after the table's
    // last row.
    const QTextTableCell nextCell = last + 1 < table->rows() ? table->cellAt(last + 1, 0) : QTextTableCell();
    if (!firstCell.isValid() || (last + 1 < table->rows() && !nextCell.isValid()))
        return std::nullopt;
    band.first = doc->findBlock(firstCell.firstPosition());
    // The last paragraph is the one just before the next row begins, or the table's last paragraph
    // when the band reaches the end of the table.
    band.last = nextCell.isValid() ? doc->findBlock(nextCell.firstPosition()).previous()
                                   : doc->findBlock(table->lastPosition());
    return band;
}

std::optional<RowSelection> rowSelection(const QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return std::nullopt;
    const QTextDocument* doc = cursor.document();
    const int anchor = cursor.anchor(), position = cursor.position();
    QTextTable* table = outermostTable(doc->findBlock(anchor));
    // No row selection when the anchor lies outside any table or when the caret is still inside
    // the anchor's table.
    if (!table || (position >= table->firstPosition() && position <= table->lastPosition()))
        return std::nullopt;
    const QTextTableCell cell = table->cellAt(anchor);
    if (!cell.isValid())
        return std::nullopt;
    RowSelection rows;
    rows.table = table;
    // A caret after the table selects from the anchor's row to the last row; a caret before it
    // selects from row 0 to the bottom of the anchor cell's span.
    rows.below = position > table->lastPosition();
    if (rows.below) {
        rows.firstRow = cell.row();
        rows.lastRow = table->rows() - 1;
        // The text after the table runs from one past its last position up to the caret.
        rows.outsideFrom = table->lastPosition() + 1;
        rows.outsideTo = position;
    } else {
        rows.firstRow = 0;
        rows.lastRow = std::min(cell.row() + cell.rowSpan() - 1, table->rows() - 1);
        rows.outsideFrom = position;
        // The text before the table runs from the caret up to the position just before it.
        rows.outsideTo = table->firstPosition() - 1;
    }
    return rows;
}

bool isInRows(const RowSelection& rows, const QTextBlock& block)
{
    const int at = block.position();
    // Positions outside the table are never in its rows.
    if (at < rows.table->firstPosition() || at > rows.table->lastPosition())
        return false;
    const QTextTableCell cell = rows.table->cellAt(at);
    // Tested by the first row of the cell holding the position, so a merged cell that begins above
    // firstRow does not count.
    return cell.isValid() && cell.row() >= rows.firstRow && cell.row() <= rows.lastRow;
}

Geometry layOut(const Band& band, const Room& room, const BlockLayouter& layOutBlock)
{
    Geometry geometry;
    // Depth 0 for the band's own table; the height is the sum of the band's row heights.
    geometry.height = layOutRows(*band.table, band.firstRow, band.lastRow, room.origin, room.width, room.scale, 0,
                                 layOutBlock, geometry, &geometry.rowBottoms);
    return geometry;
}

std::vector<qreal> columnEdges(const QTextTable& table, qreal width, qreal scale)
{
    // At least one column, so the result always has at least two edges.
    const int columns = std::max(table.columns(), 1);
    const QList<QTextLength> constraints = table.format().columnWidthConstraints();
    std::vector<qreal> widths(std::size_t(columns), -1);
    qreal given = 0;
    int open = 0;
    for (int i = 0; i < columns; ++i) {
        // Columns past the constraint list count as variable.
        const QTextLength length = i < constraints.size() ? constraints[i] : QTextLength();
        switch (length.type()) {
        case QTextLength::FixedLength: widths[i] = length.rawValue() * scale; break;
        // A percentage is taken of the device width: 25% of 600 is 150.
        case QTextLength::PercentageLength: widths[i] = length.rawValue() / 100 * width; break;
        case QTextLength::VariableLength: break;
        }
        if (widths[i] >= 0)
            given += widths[i];
        else
            ++open;
    }
    if (open > 0) {
        // The rest is shared equally, but no column gets less than narrowestColumn * scale. For
        // example, width 600 with 400 given gives two open columns 100 each, while 590 given gives
        // each only 5, so each is raised to 16 * scale.
        const qreal share = std::max((width - given) / open, narrowestColumn * scale);
        for (qreal& w : widths) {
            if (w < 0)
                w = share;
        }
    }
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    // Too wide for its room: narrowed as a whole, every column by the same factor.
    const qreal factor = total > width && total > 0 ? std::max<qreal>(width, 1) / total : 1;
    std::vector<qreal> edges(std::size_t(columns) + 1, 0);
    for (int i = 0; i < columns; ++i)
        edges[i + 1] = edges[i] + widths[i] * factor;
    return edges;
}

void drawBackgrounds(QPainter& painter, const Geometry& geometry, const QRectF& clip)
{
    // Painted in Geometry order, so a nested cell's background comes after its outer cell's and
    // covers it. Cells outside clip are skipped.
    for (const CellBox& box : geometry.cells) {
        const QBrush background = box.cell.format().background();
        if (background.style() != Qt::NoBrush && box.rect.intersects(clip))
            painter.fillRect(box.rect, background);
    }
}

namespace {

// A line's stripes across its width, from the cell's outside in, line and gap in
// turn, in widths of its thin stripe.
std::vector<qreal> stripesOf(richdoc::BorderLine line)
{
    using richdoc::BorderLine;
    switch (line) {
    // Even places are lines and odd places are gaps: ThickThinMedium is a line of 2 thin widths, a
    // gap of 2, then a line of 1.
    case BorderLine::Thick: return {2};
    case BorderLine::Double: return {1, 1, 1};
    case BorderLine::Triple: return {1, 1, 1, 1, 1};
    case BorderLine::ThickThinSmall: return {2, 1, 1};
    case BorderLine::ThickThinMedium: return {2, 2, 1};
    case BorderLine::ThickThinLarge: return {2, 3, 1};
    case BorderLine::ThinThickSmall: return {1, 1, 2};
    case BorderLine::ThinThickMedium: return {1, 2, 2};
    case BorderLine::ThinThickLarge: return {1, 3, 2};
    case BorderLine::ThinThickThinSmall: return {1, 1, 2, 1, 1};
    case BorderLine::ThinThickThinMedium: return {1, 2, 2, 2, 1};
    case BorderLine::ThinThickThinLarge: return {1, 3, 2, 3, 1};
    default: return {1};
    }
}

// A line's dashes along its length, dash and gap in turn, in its widths; none for a
// line drawn whole.
std::vector<qreal> dashesOf(richdoc::BorderLine line)
{
    using richdoc::BorderLine;
    switch (line) {
    case BorderLine::Dotted: return {1, 1};
    // Dashed is a dash four widths long, then a gap of two.
    case BorderLine::Dashed: return {4, 2};
    case BorderLine::SmallDashed: return {2, 2};
    case BorderLine::DotDash: return {4, 2, 1, 2};
    case BorderLine::DotDotDash: return {4, 2, 1, 2, 1, 2};
    default: return {};
    }
}

// How far a side's line reaches from its edge, either way, in device units.
qreal reach(const Border& b, qreal scale)
{
    if (b.width <= 0)
        return 0;
    qreal across = 0;
    for (qreal part : stripesOf(b.line))
        across += std::max<qreal>(1, std::round(part * std::max<qreal>(1, b.width * scale)));
    // For example, width 0.5 at scale 4 gives a unit of 2; Double then gives 6 across and reaches
    // 4.
    return across / 2 + 1;
}

} // namespace

// Stripes start on whole device pixels, so that gaps stay open however the line is
// scaled.
void drawSide(QPainter& painter, const Border& b, Qt::Orientation orientation, qreal edge, qreal from, qreal to,
              bool outsideFirst, qreal scale)
{
    const bool horizontal = orientation == Qt::Horizontal;
    // Nothing is drawn for a zero width or an empty run.
    if (b.width <= 0 || to <= from)
        return;
    // The thin stripe's width in device units, never under one.
    const qreal unit = std::max<qreal>(1, b.width * scale);
    std::vector<qreal> stripes = stripesOf(b.line);
    // For a right or bottom side the outer stripe must lie at the larger coordinates, so
    // ThickThinSmall on the right becomes 1, 1, 2 with the thick stripe outermost.
    if (!outsideFirst)
        std::reverse(stripes.begin(), stripes.end());
    std::vector<qreal> sizes;
    qreal across = 0;
    for (qreal part : stripes) {
        sizes.push_back(std::max<qreal>(1, std::round(part * unit)));
        across += sizes.back();
    }
    // Dashes in lengths of at least a screen pixel, so that a thin line's dots show on
    // paper as they do on the screen.
    const std::vector<qreal> dashes = dashesOf(b.line);
    const qreal dashUnit = std::max(unit, scale);
    const auto fill = [&](qreal acrossFrom, qreal acrossSize, qreal alongFrom, qreal alongTo) {
        painter.fillRect(horizontal ? QRectF(alongFrom, acrossFrom, alongTo - alongFrom, acrossSize)
                                    : QRectF(acrossFrom, alongFrom, acrossSize, alongTo - alongFrom),
                         b.brush);
    };
    // The line's first stripe starts on a whole coordinate: edge 100.3 with 6 across starts at 97.
    qreal at = std::round(edge - across / 2);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Only the even entries are drawn; a gap just moves at on.
        if (i % 2 == 0) {
            if (dashes.empty()) {
                fill(at, sizes[i], from, to);
            } else {
                qreal along = from;
                // Cycles through the pattern and fills only its even entries; the last dash is cut
                // at `to`. For example, Dotted at unit 1 and scale 3 gives dashes and gaps of 3.
                for (std::size_t d = 0; along < to; d = (d + 1) % dashes.size()) {
                    const qreal length = std::max<qreal>(1, std::round(dashes[d] * dashUnit));
                    if (d % 2 == 0)
                        fill(at, sizes[i], along, std::min(to, along + length));
                    along += length;
                }
            }
        }
        at += sizes[i];
    }
}

qreal borderReach(const Geometry& geometry, qreal scale)
{
    qreal most = 0;
    for (const CellBox& box : geometry.cells) {
        for (const Border& b : box.borders)
            most = std::max(most, reach(b, scale));
    }
    return most;
}

void drawBorders(QPainter& painter, const Geometry& geometry, qreal scale, const QRectF& clip)
{
    for (const CellBox& box : geometry.cells) {
        // Cells are culled against clip grown by at least 8 * scale, or by the widest line's reach
        // if that is more.
        qreal margin = 8 * scale;
        for (const Border& b : box.borders)
            margin = std::max(margin, reach(b, scale));
        if (!box.rect.adjusted(-margin, -margin, margin, margin).intersects(clip))
            continue;
        const QRectF& r = box.rect;
        // Each line is centred on the cell's edge, so that neighbouring cells draw their
        // shared edge on the same pixels.
        drawSide(painter, box.borders[0], Qt::Vertical, r.left(), r.top(), r.bottom(), true, scale);
        drawSide(painter, box.borders[1], Qt::Horizontal, r.top(), r.left(), r.right(), true, scale);
        drawSide(painter, box.borders[2], Qt::Vertical, r.right(), r.top(), r.bottom(), false, scale);
        drawSide(painter, box.borders[3], Qt::Horizontal, r.bottom(), r.left(), r.right(), false, scale);
    }
}

int cellAt(const Geometry& geometry, const QPointF& point)
{
    int best = -1;
    for (int i = 0; i < int(geometry.cells.size()); ++i) {
        const CellBox& box = geometry.cells[i];
        // The deepest cell holding the point wins; among cells of the same depth the first in
        // order stays.
        if (box.rect.contains(point) && (best < 0 || box.depth > geometry.cells[best].depth))
            best = i;
    }
    if (best >= 0)
        return best;
    // Beside the table or between rows: the nearest of the outer cells.
    qreal nearest = 0;
    for (int i = 0; i < int(geometry.cells.size()); ++i) {
        const CellBox& box = geometry.cells[i];
        if (box.depth != 0)
            continue;
        // Zero inside the cell's span on that axis, otherwise the distance to its nearer side.
        const qreal dx = std::max({box.rect.left() - point.x(), 0.0, point.x() - box.rect.right()});
        const qreal dy = std::max({box.rect.top() - point.y(), 0.0, point.y() - box.rect.bottom()});
        // For example, dy 0 with dx 300 gives 300, while dy 1 with dx 0 gives 1000000, so a cell
        // on the point's own row wins. An empty Geometry returns -1.
        const qreal distance = dy * 1e6 + dx; // the row first, then the column
        if (best < 0 || distance < nearest) {
            best = i;
            nearest = distance;
        }
    }
    return best;
}

} // namespace TableLayout
