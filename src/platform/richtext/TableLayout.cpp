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

struct Padding {
    qreal left = 0, top = 0, right = 0, bottom = 0;
};

Padding paddingOf(const QTextTableCell& cell, const QTextTableFormat& table, qreal scale)
{
    const QTextCharFormat format = cell.format();
    const auto side = [&](QTextFormat::Property property) {
        return (format.hasProperty(property) ? format.doubleProperty(property) : table.cellPadding()) * scale;
    };
    return {side(QTextFormat::TableCellLeftPadding), side(QTextFormat::TableCellTopPadding),
            side(QTextFormat::TableCellRightPadding), side(QTextFormat::TableCellBottomPadding)};
}

// A cell's own border on one side where it has one, the table's otherwise.
Border borderOf(const QTextCharFormat& cell, const QTextTableFormat& table, QTextFormat::Property width,
                QTextFormat::Property brush, QTextFormat::Property style)
{
    Border b;
    b.width = cell.hasProperty(width) ? cell.doubleProperty(width) : table.border();
    b.brush = cell.hasProperty(brush) ? cell.brushProperty(brush) : table.borderBrush();
    const auto s =
        cell.hasProperty(style) ? QTextFrameFormat::BorderStyle(cell.intProperty(style)) : table.borderStyle();
    if (s == QTextFrameFormat::BorderStyle_None || b.brush.style() == Qt::NoBrush)
        b.width = 0;
    return b;
}

qreal layOutFlow(QTextFrame::iterator it, qreal width, qreal scale, int depth, const BlockLayouter& layOutBlock,
                 Geometry& out);

// Lays rows firstRow to lastRow of `table` out in `width` of room whose top-left is
// `origin`; returns their height.
qreal layOutRows(QTextTable& table, int firstRow, int lastRow, QPointF origin, qreal width, qreal scale, int depth,
                 const BlockLayouter& layOutBlock, Geometry& out, std::vector<qreal>* rowBottoms)
{
    const QTextTableFormat format = table.format();
    const std::vector<qreal> edges = columnEdges(table, width - std::max<qreal>(0, format.leftMargin() * scale), scale);
    // A centred or right-aligned table stands there between the margins instead of at
    // its left margin, as far as it fits.
    qreal left = format.leftMargin() * scale;
    if (format.hasProperty(QTextFormat::BlockAlignment)) {
        const qreal room = width - edges.back();
        if (format.alignment() & Qt::AlignHCenter)
            left = std::max<qreal>(left, room / 2);
        else if (format.alignment() & Qt::AlignRight)
            left = std::max(left, room);
    }
    const int columns = table.columns();
    const int rows = lastRow - firstRow + 1;

    struct Measured {
        QTextTableCell cell;
        Padding padding;
        Geometry content;
        qreal need = 0;
    };
    std::vector<Measured> measured;
    std::vector<qreal> heights(std::size_t(std::max(rows, 0)), 0);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue; // covered by a merged cell
            Measured m{cell, paddingOf(cell, format, scale), {}, 0};
            const qreal cellWidth = edges[std::min(c + cell.columnSpan(), columns)] - edges[c];
            const qreal contentWidth = std::max<qreal>(1, cellWidth - m.padding.left - m.padding.right);
            const qreal content = layOutFlow(cell.begin(), contentWidth, scale, depth + 1, layOutBlock, m.content);
            m.need = m.padding.top + content + m.padding.bottom;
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
        return std::min(cell.row() + cell.rowSpan() - 1, lastRow);
    };
    std::stable_sort(spanning.begin(), spanning.end(),
                     [&](const Measured* a, const Measured* b) { return lastRowOf(a->cell) < lastRowOf(b->cell); });
    for (const Measured* m : spanning) {
        const int from = m->cell.row() - firstRow, to = lastRowOf(m->cell) - firstRow;
        qreal sum = 0;
        for (int i = from; i <= to; ++i)
            sum += heights[i];
        if (m->need > sum)
            heights[to] += m->need - sum;
    }
    std::vector<qreal> tops(heights.size() + 1, 0);
    for (std::size_t i = 0; i < heights.size(); ++i)
        tops[i + 1] = tops[i] + heights[i];

    for (Measured& m : measured) {
        const QTextTableCell& cell = m.cell;
        const int c = cell.column();
        const int from = cell.row() - firstRow, to = lastRowOf(cell) - firstRow;
        const QRectF rect(origin.x() + left + edges[c], origin.y() + tops[from],
                          edges[std::min(c + cell.columnSpan(), columns)] - edges[c], tops[to + 1] - tops[from]);
        qreal shift = 0;
        const QTextCharFormat cellFormat = cell.format();
        if (cellFormat.verticalAlignment() == QTextCharFormat::AlignMiddle)
            shift = (rect.height() - m.need) / 2;
        else if (cellFormat.verticalAlignment() == QTextCharFormat::AlignBottom)
            shift = rect.height() - m.need;
        const QPointF contentOrigin(rect.left() + m.padding.left, rect.top() + m.padding.top + shift);

        const int index = int(out.cells.size());
        CellBox box{cell, rect, depth, {}};
        box.borders[0] = borderOf(cellFormat, format, QTextFormat::TableCellLeftBorder,
                                  QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellLeftBorderStyle);
        box.borders[1] = borderOf(cellFormat, format, QTextFormat::TableCellTopBorder,
                                  QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellTopBorderStyle);
        box.borders[2] = borderOf(cellFormat, format, QTextFormat::TableCellRightBorder,
                                  QTextFormat::TableCellRightBorderBrush, QTextFormat::TableCellRightBorderStyle);
        box.borders[3] = borderOf(cellFormat, format, QTextFormat::TableCellBottomBorder,
                                  QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellBottomBorderStyle);
        out.cells.push_back(box);
        const int base = int(out.cells.size());
        for (CellBox nested : m.content.cells) {
            nested.rect.translate(contentOrigin);
            out.cells.push_back(nested);
        }
        for (Placed p : m.content.blocks) {
            p.position += contentOrigin;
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
    qreal y = 0;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                if (table->rows() > 0)
                    y += layOutRows(*table, 0, table->rows() - 1, QPointF(0, y), width, scale, depth, layOutBlock, out,
                                    nullptr);
            } else {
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
        if (!block.isValid())
            continue;
        const qreal height = layOutBlock(block, width);
        out.blocks.push_back({block, QPointF(0, y), -1});
        y += height;
    }
    return y;
}

} // namespace

bool mayHaveTables(const QTextDocument& document)
{
    return !document.rootFrame()->childFrames().isEmpty();
}

QTextTable* outermostTable(const QTextBlock& block)
{
    const QTextDocument* doc = block.document();
    if (!doc)
        return nullptr;
    QTextTable* outer = nullptr;
    for (QTextFrame* f = doc->frameAt(block.position()); f && f != doc->rootFrame(); f = f->parentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(f))
            outer = table;
    }
    return outer;
}

std::optional<Band> bandOf(const QTextBlock& block)
{
    QTextTable* table = outermostTable(block);
    if (!table || table->rows() == 0 || table->columns() == 0)
        return std::nullopt;
    const QTextTableCell cell = table->cellAt(block.position());
    if (!cell.isValid())
        return std::nullopt;
    int first = cell.row(), last = cell.row() + cell.rowSpan() - 1;
    // Widen until no merged cell crosses the band's edges.
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = first; r <= last; ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell x = table->cellAt(r, c);
                if (!x.isValid())
                    continue;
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
    last = std::min(last, table->rows() - 1);
    Band band{table, first, last, {}, {}};
    // Positions, not cursors: a cursor asks the layout where its block is.
    const QTextDocument* doc = block.document();
    const QTextTableCell firstCell = table->cellAt(first, 0);
    const QTextTableCell nextCell = last + 1 < table->rows() ? table->cellAt(last + 1, 0) : QTextTableCell();
    if (!firstCell.isValid() || (last + 1 < table->rows() && !nextCell.isValid()))
        return std::nullopt;
    band.first = doc->findBlock(firstCell.firstPosition());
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
    if (!table || (position >= table->firstPosition() && position <= table->lastPosition()))
        return std::nullopt;
    const QTextTableCell cell = table->cellAt(anchor);
    if (!cell.isValid())
        return std::nullopt;
    RowSelection rows;
    rows.table = table;
    rows.below = position > table->lastPosition();
    if (rows.below) {
        rows.firstRow = cell.row();
        rows.lastRow = table->rows() - 1;
        rows.outsideFrom = table->lastPosition() + 1;
        rows.outsideTo = position;
    } else {
        rows.firstRow = 0;
        rows.lastRow = std::min(cell.row() + cell.rowSpan() - 1, table->rows() - 1);
        rows.outsideFrom = position;
        rows.outsideTo = table->firstPosition() - 1;
    }
    return rows;
}

bool isInRows(const RowSelection& rows, const QTextBlock& block)
{
    const int at = block.position();
    if (at < rows.table->firstPosition() || at > rows.table->lastPosition())
        return false;
    const QTextTableCell cell = rows.table->cellAt(at);
    return cell.isValid() && cell.row() >= rows.firstRow && cell.row() <= rows.lastRow;
}

Geometry layOut(const Band& band, const Room& room, const BlockLayouter& layOutBlock)
{
    Geometry geometry;
    geometry.height = layOutRows(*band.table, band.firstRow, band.lastRow, room.origin, room.width, room.scale, 0,
                                 layOutBlock, geometry, &geometry.rowBottoms);
    return geometry;
}

std::vector<qreal> columnEdges(const QTextTable& table, qreal width, qreal scale)
{
    const int columns = std::max(table.columns(), 1);
    const QList<QTextLength> constraints = table.format().columnWidthConstraints();
    std::vector<qreal> widths(std::size_t(columns), -1);
    qreal given = 0;
    int open = 0;
    for (int i = 0; i < columns; ++i) {
        const QTextLength length = i < constraints.size() ? constraints[i] : QTextLength();
        switch (length.type()) {
        case QTextLength::FixedLength: widths[i] = length.rawValue() * scale; break;
        case QTextLength::PercentageLength: widths[i] = length.rawValue() / 100 * width; break;
        case QTextLength::VariableLength: break;
        }
        if (widths[i] >= 0)
            given += widths[i];
        else
            ++open;
    }
    if (open > 0) {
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
    for (const CellBox& box : geometry.cells) {
        const QBrush background = box.cell.format().background();
        if (background.style() != Qt::NoBrush && box.rect.intersects(clip))
            painter.fillRect(box.rect, background);
    }
}

void drawBorders(QPainter& painter, const Geometry& geometry, qreal scale, const QRectF& clip)
{
    for (const CellBox& box : geometry.cells) {
        if (!box.rect.adjusted(-8 * scale, -8 * scale, 8 * scale, 8 * scale).intersects(clip))
            continue;
        const QRectF& r = box.rect;
        // Each line is centred on the cell's edge, at least one device pixel wide, so
        // that neighbouring cells draw their shared edge on the same pixels.
        const auto line = [&](const Border& b, QRectF along) {
            if (b.width <= 0)
                return;
            painter.fillRect(along, b.brush);
        };
        const auto w = [&](const Border& b) { return std::max<qreal>(1, b.width * scale); };
        line(box.borders[0], QRectF(r.left() - w(box.borders[0]) / 2, r.top(), w(box.borders[0]), r.height()));
        line(box.borders[1], QRectF(r.left(), r.top() - w(box.borders[1]) / 2, r.width(), w(box.borders[1])));
        line(box.borders[2], QRectF(r.right() - w(box.borders[2]) / 2, r.top(), w(box.borders[2]), r.height()));
        line(box.borders[3], QRectF(r.left(), r.bottom() - w(box.borders[3]) / 2, r.width(), w(box.borders[3])));
    }
}

int cellAt(const Geometry& geometry, const QPointF& point)
{
    int best = -1;
    for (int i = 0; i < int(geometry.cells.size()); ++i) {
        const CellBox& box = geometry.cells[i];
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
        const qreal dx = std::max({box.rect.left() - point.x(), 0.0, point.x() - box.rect.right()});
        const qreal dy = std::max({box.rect.top() - point.y(), 0.0, point.y() - box.rect.bottom()});
        const qreal distance = dy * 1e6 + dx; // the row first, then the column
        if (best < 0 || distance < nearest) {
            best = i;
            nearest = distance;
        }
    }
    return best;
}

} // namespace TableLayout
