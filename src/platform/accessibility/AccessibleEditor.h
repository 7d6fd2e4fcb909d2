#pragma once

#include "platform/richtext/RichTextBox.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTextTable>

#include <functional>
#include <utility>
#include <vector>

// The accessible objects of the editing control and of what its document holds.
//
// Offsets in the control's text are the document's positions (DocumentText.h), so the
// caret, the selection, the control's own text events and every text method agree. A
// cell's text is the part of the control's text between its marks, its offsets counted
// from the cell's start.
//
// The control is the parent of the document's tables, pictures and links outside
// tables; a cell is the parent of those in it. These objects are made when asked for
// and kept, under a key, while what they stand for is there: a table while it lives, a
// cell while its table has it at its row and column, a picture or a link until the
// document next changes.
namespace accessibility {

class EditorAccessible;

// The text methods over a stretch of the control's text, [from, to).
class RangeText : public QAccessibleTextInterface {
public:
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    virtual RichTextBox* box() const = 0;
    virtual std::pair<int, int> range() const = 0;
    virtual const EditorAccessible* editor() const = 0;

private:
    // The visual line that holds the document position, [start, end) with its break.
    std::pair<int, int> lineAround(int position) const;
    QString piece(int from, int to, int* startOffset, int* endOffset) const;
};

// One accessible object of the document (a table, a cell, a picture, a link).
struct Part {
    enum class Kind { Table, Cell, Image, Link };
    Kind kind = Kind::Table;
    QTextTable* table = nullptr; // Table and Cell
    int row = 0, column = 0;     // Cell
    int from = 0, to = 0;        // Image and Link: positions; to is past the end
    QString target;              // Link
};

class EditorAccessible final : public QAccessibleWidget, public RangeText {
public:
    explicit EditorAccessible(RichTextBox* box);
    ~EditorAccessible() override;
    EditorAccessible(const EditorAccessible&) = delete;
    EditorAccessible& operator=(const EditorAccessible&) = delete;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    using RangeText::text;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The control's whole text (DocumentText.h), kept until the document changes.
    const QString& documentText() const;
    // The objects directly in a cell (or, for a null table, in the document outside
    // tables), in document order.
    const std::vector<Part>& partsIn(QTextTable* table, int row, int column) const;
    // The object for a part, made on first asking; its parent is `parent`.
    QAccessibleInterface* interfaceFor(const Part& part, QAccessibleInterface* parent) const;
    // The object of a table's cell at its row and column.
    QAccessibleInterface* cellInterface(QTextTable* table, int row, int column) const;
    // The object that holds position: the cell around it, or the control.
    QAccessibleInterface* containerOf(int position) const;
    // A rectangle of the document on the screen.
    QRect toScreen(const QRectF& inDocument) const;
    RichTextBox* editorBox() const { return box_; }
    // Where the control's own announcements (text changes, the caret in a cell) go:
    // to the accessibility bus while an assistive technology listens, by default; a
    // test hears them itself.
    using Announcer = std::function<void(QAccessibleEvent&)>;
    void setAnnouncer(Announcer announcer) { announcer_ = std::move(announcer); }

protected:
    RichTextBox* box() const override { return box_; }
    std::pair<int, int> range() const override;
    const EditorAccessible* editor() const override { return this; }

private:
    void documentChanged(int from, int removed, int added);
    void caretMoved() const;

    QPointer<RichTextBox> box_;
    QMetaObject::Connection changes_, caret_;
    // The text events are ours, not the stock control's, whose inserted text would
    // carry the document's frame marks.
    bool ownTextEvents_ = false;
    Announcer announcer_;
    bool announcing() const { return announcer_ || QAccessible::isActive(); }
    void announce(QAccessibleEvent& event) const;
    mutable int version_ = 0, textVersion_ = -1, partsVersion_ = -1;
    mutable QString text_;
    mutable QHash<QString, std::vector<Part>> parts_;    // by the key of their cell ("" outside tables)
    mutable QHash<QString, QAccessible::Id> interfaces_; // the objects made, by their keys
    mutable QHash<QString, QAccessible::Id> positional_; // pictures and links: gone with the next change
};

} // namespace accessibility
