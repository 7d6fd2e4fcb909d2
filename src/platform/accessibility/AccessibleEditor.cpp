/*
 * Exposes the rich-text control to accessibility tools as a tree of accessible objects.
 * EditorAccessible stands for the control, and its children are the tables, pictures and links of
 * the document's top level. A table's children are its cells, and a cell's children are the
 * pictures and links inside it. RangeText gives the control and each cell one text interface over
 * a stretch of document positions. Objects are made on demand, registered with QAccessible and
 * kept by key; a version counter bumped on each document change makes the cached text and part
 * lists rebuild, and pictures and links are dropped at every change because their keys are
 * positions.
 */
#include "platform/accessibility/AccessibleEditor.h"

#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/DocumentText.h"
#include "platform/pictures/PictureFormat.h"
#include "platform/richtext/DocumentLayout.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace accessibility {

namespace {

// Key of a cell in interfaces_: the table's address with the row and column, e.g. row 2, column 1
// gives c, the address, then :2:1. Callers pass the cell's own top-left row and column, so a
// spanning cell has one key.
QString cellKey(const QTextTable* table, int row, int column)
{
    return QStringLiteral("c%1:%2:%3").arg(quintptr(table)).arg(row).arg(column);
}

// The layout as the program's DocumentLayout, which supplies the rectangles of cells and objects;
// qobject_cast gives null for any other layout.
DocumentLayout* layoutOf(const RichTextBox& box)
{
    return qobject_cast<DocumentLayout*>(box.document()->documentLayout());
}

// The table's cells in the order of the document, each once.
std::vector<QTextTableCell> cellsOf(const QTextTable& table)
{
    // A cell spanning several slots is listed once: cellAt on a covered slot returns the spanning
    // cell, whose row or column differs. If cell (0,0) of a 2x2 table spans two columns, slot
    // (0,1) is skipped and three cells result.
    std::vector<QTextTableCell> cells;
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                cells.push_back(cell);
        }
    }
    return cells;
}

QString shortened(QString text)
{
    // simplified turns runs of whitespace, line ends included, into single blanks and trims both
    // ends; text over 200 characters keeps its first 200 and gets an ellipsis.
    text = text.simplified();
    if (text.size() > 200)
        text = text.left(200) + QChar(0x2026);
    return text;
}

// The objects at one level of the frame tree: tables, pictures and links.
void collectParts(QTextFrame::iterator it, std::vector<Part>& parts)
{
    // A table is one part, and partsIn collects its contents cell by cell; any other frame adds
    // its contents at this same level.
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame))
                parts.push_back({Part::Kind::Table, table, 0, 0, 0, 0, {}});
            else
                collectParts(frame->begin(), parts);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // Each character of a picture fragment is one picture, since adjacent pictures
                // with the same format share a fragment: a fragment of length 3 at position 40
                // gives pictures 40..41, 41..42 and 42..43.
                for (int i = 0; i < fragment.length(); ++i)
                    parts.push_back(
                        {Part::Kind::Image, nullptr, 0, 0, fragment.position() + i, fragment.position() + i + 1, {}});
            } else if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                // Fragments that formatting splits inside one link are joined: a link that ends at
                // this fragment's start with the same target is extended, so bold 10..12 and plain
                // 12..14 with one href make one link, 10..14.
                Part* last = parts.empty() ? nullptr : &parts.back();
                if (last && last->kind == Part::Kind::Link && last->to == fragment.position() &&
                    last->target == format.anchorHref())
                    last->to += fragment.length();
                else
                    parts.push_back({Part::Kind::Link, nullptr, 0, 0, fragment.position(),
                                     fragment.position() + fragment.length(), format.anchorHref()});
            }
        }
    }
}

// What every object of the document has: the control, its parent, and the key it is kept by.
class PartBase : public QAccessibleInterface {
public:
    // The parent is kept as a registry id and looked up on each call, so a parent that has been
    // deleted gives null.
    PartBase(RichTextBox* box, QAccessible::Id parent) : box_(box), parent_(parent) {}

    // No QObject stands behind these objects. Their window is the control's top-level window, and
    // null once the control is gone, because box_ is a QPointer.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return box_ ? box_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::accessibleInterface(parent_); }
    // Text can't be set through these objects, and none of them has a focused child.
    void setText(QAccessible::Text, const QString&) override {}
    QAccessibleInterface* focusChild() const override { return nullptr; }

protected:
    // The control's own accessible interface, looked up in the registry on each call; null once
    // the control is destroyed.
    EditorAccessible* editorInterface() const
    {
        return box_ ? dynamic_cast<EditorAccessible*>(QAccessible::queryAccessibleInterface(box_.data())) : nullptr;
    }
    // A linear search that calls child(i), which may create and register each child's interface on
    // the way.
    int indexIn(const QAccessibleInterface* child) const
    {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    // x and y are screen coordinates, like the rectangles rect() returns; the first child whose
    // rectangle holds the point is the answer.
    QAccessibleInterface* childAtPoint(int x, int y) const
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

    // Null once the control is destroyed, which every isValid checks first.
    QPointer<RichTextBox> box_;
    QAccessible::Id parent_;
};

class TableAccessible;

// A table cell: RangeText gives the text over the cell's positions, and its children are the
// pictures and links inside it.
class CellAccessible final : public PartBase, public QAccessibleTableCellInterface, public RangeText {
public:
    CellAccessible(RichTextBox* box, QAccessible::Id parent, QTextTable* table, int row, int column)
        : PartBase(box, parent), table_(table), row_(row), column_(column)
    {}

    // Also invalid once the table has fewer rows or columns than the cell's place, or when another
    // cell's span now covers its slot, because cellAt then returns a cell that starts elsewhere.
    bool isValid() const override
    {
        if (!box_ || !table_ || row_ >= table_->rows() || column_ >= table_->columns())
            return false;
        const QTextTableCell cell = table_->cellAt(row_, column_);
        return cell.row() == row_ && cell.column() == column_;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }
    QAccessible::Role role() const override
    {
        // Cells in the rows counted by the format's header row count are column headers: with a
        // count of 1, only row 0.
        return row_ < table_->format().headerRowCount() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectableText = true;
        s.multiLine = true;
        // Editability follows the control's read-only setting; a cell has none of its own.
        s.editable = box_ && !box_->isReadOnly();
        if (!isValid())
            s.invalid = true;
        // The cell the caret is in is the active one.
        else if (const auto [from, to] = range();
                 box_->textCursor().position() >= from && box_->textCursor().position() <= to)
            s.active = s.focused = box_->hasFocus();
        return s;
    }
    // Only the name is given: the cell's text, shortened, so a long cell is not read out whole as
    // its name.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const auto [from, to] = range();
        return shortened(editor()->documentText().mid(from, to - from));
    }
    using RangeText::text;
    QRect rect() const override
    {
        const EditorAccessible* e = editor();
        // The layout's rectangle for the cell, in document coordinates, moved by the scroll
        // position onto the screen.
        return e && isValid() ? e->toScreen(layoutOf(*box_)->cellRect(cell())) : QRect();
    }
    int childCount() const override { return isValid() ? int(parts().size()) : 0; }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<Part>& p = parts();
        // Children get as their parent the interface the registry keeps for this cell.
        return index >= 0 && index < int(p.size()) ? editor()->interfaceFor(p[std::size_t(index)], self()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override { return indexIn(c); }
    QAccessibleInterface* childAt(int x, int y) const override { return childAtPoint(x, y); }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return false; }
    // Each header is looked up by its own top-left slot, so a header spanning several rows is
    // listed once; a table without header rows gives an empty list.
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QList<QAccessibleInterface*> headers;
        if (!isValid())
            return headers;
        const int headerRows = table_->format().headerRowCount();
        for (int r = 0; r < headerRows && r < table_->rows(); ++r) {
            const QTextTableCell header = table_->cellAt(r, column_);
            if (QAccessibleInterface* i = editor()->cellInterface(table_, header.row(), header.column());
                i && !headers.contains(i))
                headers << i;
        }
        return headers;
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    // Span sizes; an invalid cell reports one slot each way.
    int columnExtent() const override { return isValid() ? cell().columnSpan() : 1; }
    int rowExtent() const override { return isValid() ? cell().rowSpan() : 1; }
    // The cell's parent is the table's interface: cellInterface makes that first and passes its id
    // to the cell.
    QAccessibleInterface* table() const override { return parent(); }

protected:
    RichTextBox* box() const override { return box_; }
    // lastPosition is the cursor position after the cell's last character, so the range holds
    // exactly the cell's text; an invalid cell has an empty range.
    std::pair<int, int> range() const override
    {
        if (!isValid())
            return {0, 0};
        const QTextTableCell c = cell();
        return {c.firstPosition(), c.lastPosition()};
    }
    const EditorAccessible* editor() const override { return editorInterface(); }

private:
    // cellAt on the cell's own top-left slot; callers check isValid first.
    QTextTableCell cell() const { return table_->cellAt(row_, column_); }
    const std::vector<Part>& parts() const { return editor()->partsIn(table_, row_, column_); }
    QAccessibleInterface* self() const { return editor()->cellInterface(table_, row_, column_); }

    // Null once the table object is deleted, which makes the cell invalid.
    QPointer<QTextTable> table_;
    int row_, column_;
};

class TableAccessible final : public PartBase, public QAccessibleTableInterface {
public:
    TableAccessible(RichTextBox* box, QAccessible::Id parent, QTextTable* table) : PartBase(box, parent), table_(table)
    {}

    bool isValid() const override { return box_ && table_; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Table; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The union of the cells' rectangles in document coordinates, mapped to the screen once.
        QRectF all;
        for (const QTextTableCell& cell : cellsOf(*table_))
            all |= layoutOf(*box_)->cellRect(cell);
        return editorInterface()->toScreen(all);
    }
    // The count and order of children come from cellsOf, so covered slots don't count.
    int childCount() const override { return isValid() ? int(cellsOf(*table_).size()) : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (!isValid())
            return nullptr;
        const std::vector<QTextTableCell> cells = cellsOf(*table_);
        if (index < 0 || index >= int(cells.size()))
            return nullptr;
        const QTextTableCell& c = cells[std::size_t(index)];
        return editorInterface()->cellInterface(table_, c.row(), c.column());
    }
    int indexOfChild(const QAccessibleInterface* c) const override { return indexIn(c); }
    QAccessibleInterface* childAt(int x, int y) const override { return childAtPoint(x, y); }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // A slot covered by a span answers with the spanning cell's interface, keyed by that cell's
    // own row and column.
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (!isValid() || row < 0 || column < 0 || row >= table_->rows() || column >= table_->columns())
            return nullptr;
        const QTextTableCell c = table_->cellAt(row, column);
        return editorInterface()->cellInterface(table_, c.row(), c.column());
    }
    // No cell selection is offered: every query reports none and every change is refused.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        // The column's headings (\trhdr rows).
        QStringList headings;
        if (!isValid() || column < 0 || column >= table_->columns())
            return {};
        for (int r = 0; r < table_->format().headerRowCount() && r < table_->rows(); ++r) {
            if (QAccessibleInterface* header = cellAt(r, column))
                headings << header->text(QAccessible::Name);
        }
        // The names of the header cells, joined with single blanks; empty when the table has no
        // header rows.
        return headings.join(u' ');
    }
    int columnCount() const override { return isValid() ? table_->columns() : 0; }
    int rowCount() const override { return isValid() ? table_->rows() : 0; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QPointer<QTextTable> table_;
};

// A picture or a link: a stretch of the document that lasts until the next change.
class SpanPart : public PartBase {
public:
    SpanPart(RichTextBox* box, QAccessible::Id parent, const Part& part) : PartBase(box, parent), part_(part) {}
    // Valid while the control exists and the part still ends within the document's text.
    // documentChanged also discards every picture and link interface at the next change.
    bool isValid() const override { return box_ && part_.to <= box_->document()->characterCount() - 1; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

protected:
    // A copy of the Part taken when the object was made; its positions don't follow later edits.
    Part part_;
};

class ImageAccessible final : public SpanPart, public QAccessibleImageInterface {
public:
    using SpanPart::SpanPart;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ImageInterface ? static_cast<QAccessibleImageInterface*>(this) : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        return s;
    }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? imageDescription() : QString(); }
    QRect rect() const override
    {
        // The layout's rectangle for the object at the picture's position.
        return isValid() ? editorInterface()->toScreen(layoutOf(*box_)->objectRect(part_.from)) : QRect();
    }

    // QAccessibleImageInterface: the alternative text the document gives, else "Picture".
    QString imageDescription() const override
    {
        if (!isValid())
            return {};
        // A cursor reports the format of the character before it, so a cursor at to, just past the
        // picture's character, reads the picture's own format.
        QTextCursor at(box_->document());
        at.setPosition(part_.to);
        const QString description = pictures::alternativeText(at.charFormat()).simplified();
        return description.isEmpty() ? QStringLiteral("Picture") : description;
    }
    // Size and position are those of the screen rectangle.
    QSize imageSize() const override { return rect().size(); }
    QPoint imagePosition() const override { return rect().topLeft(); }
};

class LinkAccessible final : public SpanPart, public QAccessibleActionInterface, public QAccessibleHyperlinkInterface {
public:
    using SpanPart::SpanPart;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::HyperlinkInterface)
            return static_cast<QAccessibleHyperlinkInterface*>(this);
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        s.linked = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        // The name is the link's visible text; the description and the value both give its target.
        case QAccessible::Name: return anchor();
        case QAccessible::Description:
        case QAccessible::Value: return part_.target;
        default: return {};
        }
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect all;
        const EditorAccessible* e = editorInterface();
        // The union of the rectangles of the link's first 256 characters at most; a link that
        // wraps gives one rectangle over both lines. Offsets into the control's text equal
        // document positions, because its range starts at 0.
        for (int p = part_.from; p < part_.to && p < part_.from + 256; ++p)
            all |= e->characterRect(p);
        return all;
    }

    // QAccessibleActionInterface: the link's one action opens it, as Ctrl+click does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Only the press action runs, and only while the link is valid.
        if (name == pressAction() && isValid())
            box_->openLink(part_.target);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // QAccessibleHyperlinkInterface
    QString anchor() const override
    {
        return isValid() ? editorInterface()->documentText().mid(part_.from, part_.to - part_.from) : QString();
    }
    QString anchorTarget() const override { return part_.target; }
    // Offsets count from the start of the link's container: a link at 50..55 in a cell starting at
    // 45 gives 5 and 10.
    int startIndex() const override { return part_.from - containerStart(); }
    int endIndex() const override { return part_.to - containerStart(); }
    // Both bases declare isValid; this one answers for both with SpanPart's check.
    bool isValid() const override { return SpanPart::isValid(); }

private:
    // Offsets count from the start of the text the link lies in: its cell's, or the control's.
    int containerStart() const
    {
        QTextCursor at(box_->document());
        at.setPosition(part_.from);
        const QTextTable* table = at.currentTable();
        return table ? table->cellAt(part_.from).firstPosition() : 0;
    }
};

} // namespace

// ---- RangeText ----

int RangeText::characterCount() const
{
    // An empty range has no characters.
    const auto [from, to] = range();
    return to - from;
}

QString RangeText::text(int startOffset, int endOffset) const
{
    const auto [from, to] = range();
    const int length = to - from;
    // An end that is negative or too large means the end of the range, and the start is clamped
    // between 0 and the end. With range 10..20, text(3, -1) gives positions 13 to 19, and text(8,
    // 4) gives an empty string.
    if (endOffset < 0 || endOffset > length)
        endOffset = length;
    startOffset = std::clamp(startOffset, 0, endOffset);
    return editor()->documentText().mid(from + startOffset, endOffset - startOffset);
}

int RangeText::cursorPosition() const
{
    const auto [from, to] = range();
    const int caret = box()->textCursor().position();
    // The caret counts as inside at either end of the range; anywhere else the answer is -1.
    return caret >= from && caret <= to ? caret - from : -1;
}

void RangeText::setCursorPosition(int position)
{
    const auto [from, to] = range();
    QTextCursor cursor = box()->textCursor();
    // An offset beyond the range lands at its nearest end, and the control then scrolls to show
    // the caret.
    cursor.setPosition(from + std::clamp(position, 0, to - from));
    box()->setTextCursor(cursor);
    box()->ensureCursorVisible();
}

void RangeText::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = box()->textCursor();
    // Only one selection exists, the control's own, and index 0 asks for it.
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    const auto [from, to] = range();
    // The control's selection clipped to the range: with range 10..20 and selection 5..15 the
    // offsets are 0 and 5; a selection wholly outside gives 0 and 0.
    const int start = std::max(cursor.selectionStart(), from), end = std::min(cursor.selectionEnd(), to);
    if (start < end) {
        *startOffset = start - from;
        *endOffset = end - from;
    }
}

int RangeText::selectionCount() const
{
    int start = 0, end = 0;
    selection(0, &start, &end);
    // A selection that doesn't reach into the range counts as none.
    return start < end ? 1 : 0;
}

void RangeText::addSelection(int startOffset, int endOffset)
{
    // Adding replaces the one selection the control has.
    setSelection(0, startOffset, endOffset);
}

void RangeText::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    // Clearing leaves the caret at the cursor's position.
    QTextCursor cursor = box()->textCursor();
    cursor.clearSelection();
    box()->setTextCursor(cursor);
}

void RangeText::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const auto [from, to] = range();
    QTextCursor cursor = box()->textCursor();
    // The anchor goes to the start, then the cursor moves with KeepAnchor to the end. A negative
    // end means the end of the range, so setSelection(0, 2, -1) on range 10..20 selects 12..20.
    cursor.setPosition(from + std::clamp(startOffset, 0, to - from));
    cursor.setPosition(from + std::clamp(endOffset < 0 ? to - from : endOffset, 0, to - from), QTextCursor::KeepAnchor);
    box()->setTextCursor(cursor);
}

std::pair<int, int> RangeText::lineAround(int position) const
{
    const QTextDocument* doc = box()->document();
    // end sits before the paragraph separator that closes the document, matching the control's
    // range.
    const int end = doc->characterCount() - 1;
    const QTextBlock block = doc->findBlock(position);
    // A position beyond the document gives an empty line at its end.
    if (!block.isValid())
        return {end, end};
    // Its lines at the control's width (the layout lays out blocks when asked).
    doc->documentLayout()->blockBoundingRect(block);
    // A block's length includes its separator; the limit stops the document's last block before
    // the closing separator.
    const int blockEnd = std::min(block.position() + block.length(), end);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
    // Without laid-out lines the whole block counts as one line.
    if (!line.isValid())
        return {block.position(), blockEnd};
    const int start = block.position() + line.textStart();
    // Inner lines stop after their own last character, and the block's last line also takes the
    // separator, so the lines of a block cover it without gaps.
    const bool last = line.lineNumber() == layout->lineCount() - 1;
    return {start, last ? blockEnd : start + line.textLength()};
}

QString RangeText::piece(int from, int to, int* startOffset, int* endOffset) const
{
    const auto [first, last] = range();
    // Both ends are clamped into the range, with the end kept at or after the start, so a line
    // running past a cell's end is cut there; the offsets returned count from the range's start.
    from = std::clamp(from, first, last);
    to = std::clamp(to, from, last);
    *startOffset = from - first;
    *endOffset = to - first;
    return editor()->documentText().mid(from, to - from);
}

QString RangeText::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                int* endOffset) const
{
    // Only line boundaries are worked out here, from the laid-out lines; every other boundary uses
    // the base class's default.
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    const auto [from, to] = range();
    const auto [start, end] = lineAround(from + std::clamp(offset, 0, to - from));
    return piece(start, end, startOffset, endOffset);
}

QString RangeText::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                    int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    const auto [from, to] = range();
    const int start = lineAround(from + std::clamp(offset, 0, to - from)).first;
    // When the line holding offset starts at or before the range's start, there is no line before
    // it: both offsets are -1 and the text is empty.
    if (start <= from) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // start - 1 falls on the previous line's last character or its separator, so that line is
    // returned.
    const auto [s, e] = lineAround(start - 1);
    return piece(s, e, startOffset, endOffset);
}

QString RangeText::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                   int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    const auto [from, to] = range();
    const int end = lineAround(from + std::clamp(offset, 0, to - from)).second;
    // The next line starts where this one ends; when this one reaches the range's end there is
    // none.
    if (end >= to) {
        *startOffset = *endOffset = -1;
        return {};
    }
    const auto [s, e] = lineAround(end);
    return piece(s, e, startOffset, endOffset);
}

QRect RangeText::characterRect(int offset) const
{
    const auto [from, to] = range();
    if (offset < 0 || offset >= to - from)
        return {};
    const int position = from + offset;
    RichTextBox* b = box();
    const EditorAccessible* e = editor();
    // A picture's character takes the layout's rectangle for its object, not a cursor's.
    if (e->documentText().at(position) == QChar::ObjectReplacementCharacter)
        return e->toScreen(layoutOf(*b)->objectRect(position));
    QTextCursor cursor(b->document());
    cursor.setPosition(position);
    const QRect here = b->cursorRect(cursor);
    int width = 0;
    const QTextBlock block = cursor.block();
    // The width is the distance to the next position's cursor when both are on one visual line. At
    // a block's end, or where the line wraps, it stays 0 and becomes 1 pixel.
    if (position + 1 < block.position() + block.length()) {
        cursor.setPosition(position + 1);
        const QRect next = b->cursorRect(cursor);
        if (next.top() == here.top())
            width = std::abs(next.left() - here.left());
    }
    const QRect inViewport(here.left(), here.top(), std::max(width, 1), here.height());
    // cursorRect gives viewport coordinates, and the result is in screen coordinates.
    return QRect(b->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int RangeText::offsetAtPoint(const QPoint& point) const
{
    RichTextBox* b = box();
    const QPoint at = b->viewport()->mapFromGlobal(point);
    // The point is in screen coordinates; a point outside the visible viewport gives -1, as does a
    // position outside the range.
    if (!b->viewport()->rect().contains(at))
        return -1;
    const auto [from, to] = range();
    const int position = b->cursorForPosition(at).position();
    return position >= from && position <= to ? position - from : -1;
}

void RangeText::scrollToSubstring(int startIndex, int)
{
    const auto [from, to] = range();
    RichTextBox* b = box();
    QTextCursor cursor(b->document());
    cursor.setPosition(from + std::clamp(startIndex, 0, to - from));
    const QRect r = b->cursorRect(cursor);
    // Scrolls only when the position is off screen, and only vertically, to put it a third of the
    // way down: a position at viewport y 900 in a 600-pixel viewport moves the bar by 700,
    // bringing it to y 200.
    if (!b->viewport()->rect().contains(r))
        b->verticalScrollBar()->setValue(b->verticalScrollBar()->value() + r.top() - b->viewport()->height() / 3);
}

QString RangeText::attributes(int offset, int* startOffset, int* endOffset) const
{
    const auto [from, to] = range();
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset >= to - from)
        return {};
    const int position = from + offset;
    const QTextDocument* doc = box()->document();
    const QTextBlock block = doc->findBlock(position);
    // A position that no fragment holds, such as a paragraph separator, uses the block's character
    // format and a run of one character.
    QTextCharFormat format = block.charFormat();
    int start = position, end = position + 1;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.contains(position)) {
            format = f.charFormat();
            start = f.position();
            end = f.position() + f.length();
            break;
        }
    }
    *startOffset = std::max(start, from) - from;
    *endOffset = std::min(end, to) - from;
    // Properties the format leaves unset come from the document's default font, so a family and a
    // size are always given.
    const QFont font = format.font().resolve(doc->defaultFont());
    QString family = font.family();
    // A double quote in the family would end the quoted value, so it becomes a single quote.
    // 12-point bold Arial gives font-family:"Arial";font-size:12pt;font-weight:bold;.
    family.replace(u'"', u'\'');
    QString attributes = QStringLiteral("font-family:\"%1\";font-size:%2pt;").arg(family).arg(font.pointSizeF());
    if (font.italic())
        attributes += QStringLiteral("font-style:italic;");
    if (font.bold())
        attributes += QStringLiteral("font-weight:bold;");
    if (font.underline())
        attributes += QStringLiteral("text-underline-style:solid;");
    return attributes;
}

// ---- EditorAccessible ----

EditorAccessible::EditorAccessible(RichTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText), box_(box)
{
    // Document changes drive both the announcements and the bumping of the version; with the
    // control as context, the connection ends when the control is destroyed.
    changes_ = QObject::connect(box->document(), &QTextDocument::contentsChange, box,
                                [this](int from, int removed, int added) { documentChanged(from, removed, added); });
    // The stock control announces each change with the document's raw characters; its
    // announcement is replaced by ours where its connection can be found.
    for (QObject* child : box->children()) {
        // ownTextEvents_ holds only if a connection was actually removed. Otherwise the stock
        // announcements stay, and documentChanged announces nothing, so no change is announced
        // twice.
        if (child->inherits("QWidgetTextControl"))
            ownTextEvents_ = QObject::disconnect(box->document(), &QTextDocument::contentsChange, child, nullptr);
    }
    caret_ = QObject::connect(box, &QTextEdit::cursorPositionChanged, box, [this] { caretMoved(); });
}

EditorAccessible::~EditorAccessible()
{
    QObject::disconnect(changes_);
    QObject::disconnect(caret_);
    // The child interfaces are registered with QAccessible, so they are deleted through it by
    // their ids.
    for (const QAccessible::Id id : std::as_const(interfaces_))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(positional_))
        QAccessible::deleteAccessibleInterface(id);
}

void* EditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is RangeText's over the whole document; every other interface is the
    // widget's.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = box_ && !box_->isReadOnly();
    s.readOnly = !s.editable;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString EditorAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return documentText();
    return QAccessibleWidget::text(t);
}

std::pair<int, int> EditorAccessible::range() const
{
    // characterCount counts the separator that closes the document, so the range ends before it:
    // an empty document has the range 0..0.
    return {0, box_ ? box_->document()->characterCount() - 1 : 0};
}

void EditorAccessible::documentChanged(int from, int removed, int added)
{
    if (ownTextEvents_ && box_ && announcing() && (removed > 0 || added > 0)) {
        // What was removed is known where the text was read before the change.
        const QString gone = textVersion_ == version_ ? text_.mid(from, removed) : QString(removed, u' ');
        const QString come = accessibility::documentText(*box_->document(), from, from + added);
        // A pure insertion, a pure removal or a replacement, going by the two counts.
        if (removed == 0) {
            QAccessibleTextInsertEvent event(box_.data(), from, come);
            announce(event);
        } else if (added == 0) {
            QAccessibleTextRemoveEvent event(box_.data(), from, gone);
            announce(event);
        } else {
            QAccessibleTextUpdateEvent event(box_.data(), from, gone, come);
            announce(event);
        }
    }
    // The new version makes documentText and partsIn rebuild on their next call.
    ++version_;
    // Pictures and links are known by their places, which the change may have moved.
    for (const QAccessible::Id id : std::as_const(positional_))
        QAccessible::deleteAccessibleInterface(id);
    positional_.clear();
}

void EditorAccessible::caretMoved() const
{
    // Inside a table, the cell's own text reports the caret too: that is the cell a
    // screen reader names.
    if (!announcing() || !box_)
        return;
    const QTextCursor cursor = box_->textCursor();
    QTextTable* table = cursor.currentTable();
    // Outside a table no cell event is sent.
    if (!table)
        return;
    const QTextTableCell cell = table->cellAt(cursor.position());
    if (QAccessibleInterface* i = cellInterface(table, cell.row(), cell.column())) {
        // The offset counts from the cell's first position, like the cell's own text offsets.
        QAccessibleTextCursorEvent event(i, cursor.position() - cell.firstPosition());
        announce(event);
    }
}

void EditorAccessible::announce(QAccessibleEvent& event) const
{
    // When announcer_ is set, it takes the events instead of the accessibility system.
    if (announcer_)
        announcer_(event);
    else
        QAccessible::updateAccessibility(&event);
}

const QString& EditorAccessible::documentText() const
{
    // Rebuilt lazily, at most once per document version.
    if (textVersion_ != version_ && box_) {
        text_ = accessibility::documentText(*box_->document());
        textVersion_ = version_;
    }
    return text_;
}

const std::vector<Part>& EditorAccessible::partsIn(QTextTable* table, int row, int column) const
{
    // The whole cache is dropped at the first call after a change; each container's list is then
    // rebuilt when it is asked for.
    if (partsVersion_ != version_) {
        parts_.clear();
        partsVersion_ = version_;
    }
    // An empty key stands for the top level, and cells use their cellKey.
    const QString key = table ? cellKey(table, row, column) : QString();
    auto it = parts_.find(key);
    if (it == parts_.end()) {
        std::vector<Part> parts;
        if (!table)
            collectParts(box_->document()->rootFrame()->begin(), parts);
        else if (const QTextTableCell cell = table->cellAt(row, column); cell.isValid())
            collectParts(cell.begin(), parts);
        it = parts_.insert(key, std::move(parts));
    }
    return *it;
}

QAccessibleInterface* EditorAccessible::interfaceFor(const Part& part, QAccessibleInterface* parent) const
{
    const QAccessible::Id parentId = QAccessible::uniqueId(parent);
    switch (part.kind) {
    case Part::Kind::Cell: return cellInterface(part.table, part.row, part.column);
    case Part::Kind::Table: {
        // A table keeps its interface across edits while its table object exists, found by its
        // address.
        const QString key = QStringLiteral("t%1").arg(quintptr(part.table));
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(interfaces_.value(key));
            known && known->isValid())
            return known;
        // A missing or invalid table interface is replaced by a new one under the same key.
        auto* made = new TableAccessible(box_, parentId, part.table);
        interfaces_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    case Part::Kind::Image:
    case Part::Kind::Link: {
        // Pictures and links are keyed by kind and place, e.g. a link at 10..14 becomes l10:14;
        // the key lasts only until the next change clears positional_.
        const QString key =
            QStringLiteral("%1%2:%3").arg(part.kind == Part::Kind::Image ? u'i' : u'l').arg(part.from).arg(part.to);
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(positional_.value(key)))
            return known;
        QAccessibleInterface* made = part.kind == Part::Kind::Image
                                         ? static_cast<QAccessibleInterface*>(new ImageAccessible(box_, parentId, part))
                                         : new LinkAccessible(box_, parentId, part);
        // registerAccessibleInterface hands the object to QAccessible and returns the id that the
        // caches keep.
        positional_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    }
    return nullptr;
}

QAccessibleInterface* EditorAccessible::cellInterface(QTextTable* table, int row, int column) const
{
    if (!table)
        return nullptr;
    const QString key = cellKey(table, row, column);
    if (QAccessibleInterface* known = QAccessible::accessibleInterface(interfaces_.value(key));
        known && known->isValid())
        return known;
    // The table's object comes first: it is the cell's parent.
    QAccessibleInterface* parent = containerOf(table->firstPosition() - 1);
    QAccessibleInterface* tableInterface = interfaceFor({Part::Kind::Table, table, 0, 0, 0, 0, {}}, parent);
    auto* made = new CellAccessible(box_, QAccessible::uniqueId(tableInterface), table, row, column);
    // An invalid interface still under this key is deleted before the new one takes its place.
    if (const QAccessible::Id old = interfaces_.value(key))
        QAccessible::deleteAccessibleInterface(old);
    interfaces_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

QAccessibleInterface* EditorAccessible::containerOf(int position) const
{
    QTextCursor at(box_->document());
    // The position is clamped into the document before the cursor is placed.
    at.setPosition(std::clamp(position, 0, box_->document()->characterCount() - 1));
    if (QTextTable* table = at.currentTable()) {
        const QTextTableCell cell = table->cellAt(position);
        if (cell.isValid())
            return cellInterface(table, cell.row(), cell.column());
    }
    // Outside any table the container is the control itself; the const_cast is needed because the
    // method is const.
    return const_cast<EditorAccessible*>(this);
}

QRect EditorAccessible::toScreen(const QRectF& inDocument) const
{
    if (!box_ || inDocument.isNull())
        return {};
    // Subtracting the scroll offsets turns document coordinates into viewport coordinates, which
    // are then mapped to the screen; a null rectangle gives an empty one.
    const QPointF scrolled(box_->horizontalScrollBar()->value(), box_->verticalScrollBar()->value());
    const QRectF inViewport = inDocument.translated(-scrolled);
    return {box_->viewport()->mapToGlobal(inViewport.topLeft().toPoint()), inViewport.size().toSize()};
}

int EditorAccessible::childCount() const
{
    // The control's children are the top-level parts: the tables, pictures and links outside any
    // table.
    return box_ ? int(partsIn(nullptr, 0, 0).size()) : 0;
}

QAccessibleInterface* EditorAccessible::child(int index) const
{
    if (!box_)
        return nullptr;
    const std::vector<Part>& parts = partsIn(nullptr, 0, 0);
    if (index < 0 || index >= int(parts.size()))
        return nullptr;
    return interfaceFor(parts[std::size_t(index)], const_cast<EditorAccessible*>(this));
}

int EditorAccessible::indexOfChild(const QAccessibleInterface* c) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (child(i) == c)
            return i;
    }
    return -1;
}

QAccessibleInterface* EditorAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* c = child(i);
        if (c && c->rect().contains(x, y))
            return c;
    }
    return nullptr;
}

// ---- install ----

namespace {

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    // Only objects reporting RichTextBox's class name get an EditorAccessible; null leaves any
    // other class to other factories.
    if (className != QLatin1String(RichTextBox::staticMetaObject.className()))
        return nullptr;
    auto* box = qobject_cast<RichTextBox*>(object);
    return box ? new EditorAccessible(box) : nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(accessibleFor);
}

} // namespace accessibility
