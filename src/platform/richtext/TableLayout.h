#pragma once

#include "platform/richdoc/Conventions.h"

#include <QBrush>
#include <QPointF>
#include <QRectF>
#include <QTextBlock>
#include <QTextFormat>
#include <QTextTableCell>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QTextCursor;
class QTextDocument;
class QTextTable;

// How the editor places tables, on the screen and on paper alike.
//
// Columns take the widths of the table format's column constraints (fixed lengths are
// the screen's pixels, as every length of the document); columns without a width share
// what is left. A table wider than its room is narrowed as a whole, by one factor for
// all of its rows, so that its columns stay aligned. Cells abut: a column's edge is its
// cell's border, and the text sits inside the cell's padding. A row is as tall as its
// tallest cell; a cell that spans rows makes the last of them taller when it needs to.
//
// The unit of layout is a band: a run of rows of the outermost table that no merged
// cell crosses, mostly a single row. A band is laid out whole, its nested tables with
// it, so that a layout that keeps one height per paragraph can keep a band's height on
// its last paragraph and nothing on the others.
namespace TableLayout {

struct Band {
    QTextTable* table = nullptr;
    int firstRow = 0, lastRow = 0;
    QTextBlock first, last; // its first and last paragraphs, in document order
};

// Whether any paragraph of the document can lie in a table: a document without
// frames besides its root has none, and pays nothing more.
bool mayHaveTables(const QTextDocument& document);

// The band of the outermost table that holds `block`; nothing outside tables.
std::optional<Band> bandOf(const QTextBlock& block);

// The outermost table that holds `block`.
QTextTable* outermostTable(const QTextBlock& block);

// A selection that begins in a cell and ends outside its outermost table holds the
// table's rows from the one it began in to the edge it left by (not the whole table,
// as the document's own cursor has it), and the text outside from the table to the
// caret.
struct RowSelection {
    QTextTable* table = nullptr;
    int firstRow = 0, lastRow = 0;
    int outsideFrom = 0, outsideTo = 0; // positions
    bool below = true;                  // left by the table's end
};
std::optional<RowSelection> rowSelection(const QTextCursor& cursor);
// Whether `block` lies in one of the selected rows.
bool isInRows(const RowSelection& rows, const QTextBlock& block);

// One side of a cell's border, its width in the screen's pixels: that of each thin
// stripe of a line of several.
struct Border {
    qreal width = 0;
    QBrush brush;
    richdoc::BorderLine line = richdoc::BorderLine::Solid;
};

// A cell as placed, from border to border; with room between cells (\trspd*), inside
// its place in the grid by that room.
struct CellBox {
    QTextTableCell cell;
    QRectF rect;
    int depth = 0;                   // 0 for the band's own table, 1 for a table nested in it, ...
    std::array<Border, 4> borders{}; // left, top, right, bottom
};

// A paragraph as placed: where its layout's origin goes, and the cell it sits in.
struct Placed {
    QTextBlock block;
    QPointF position;
    int cell = -1; // index into Geometry::cells of its innermost cell
};

struct Geometry {
    qreal height = 0;
    std::vector<CellBox> cells;    // outer cells first, then nested ones
    std::vector<Placed> blocks;    // every paragraph of the band, in document order
    std::vector<qreal> rowBottoms; // of the band's rows, from the band's top
};

// Lays a paragraph's lines out from its own top for `width` of room, or keeps the lines
// it has for that width; returns its height as ParagraphLayout gives it.
using BlockLayouter = std::function<qreal(const QTextBlock& block, qreal width)>;

// The room a band has on the device: its top-left corner, its width, and the device
// units to one of the screen's pixels.
struct Room {
    QPointF origin;
    qreal width = 0;
    qreal scale = 1;
};

Geometry layOut(const Band& band, const Room& room, const BlockLayouter& layOutBlock);

// The x of each column's left edge and, last, of the table's right edge, from the left
// of the room; `width` and the result in device units.
std::vector<qreal> columnEdges(const QTextTable& table, qreal width, qreal scale);

// The cells' backgrounds, drawn under the text.
void drawBackgrounds(QPainter& painter, const Geometry& geometry, const QRectF& clip);
// The cells' borders, drawn over the text: each line centred on its cell's edge, every
// stripe and gap of it at least one device pixel wide, dotted and dashed lines in
// dashes of a few of its widths.
void drawBorders(QPainter& painter, const Geometry& geometry, qreal scale, const QRectF& clip);

// How far the cells' lines reach past the cells' edges, in device units.
qreal borderReach(const Geometry& geometry, qreal scale);

// One border's line along `from` to `to` (device units on the line's axis), centred on
// `edge` across it; `outsideFirst` when the outside of what it borders lies at the
// smaller coordinates (a left or top side). Paragraphs' borders are drawn with it too.
void drawSide(QPainter& painter, const Border& border, Qt::Orientation orientation, qreal edge, qreal from, qreal to,
              bool outsideFirst, qreal scale);

// The index of the innermost cell of `geometry` at `point`, or of the nearest cell of
// the band's own table in the row at that height.
int cellAt(const Geometry& geometry, const QPointF& point);

} // namespace TableLayout
