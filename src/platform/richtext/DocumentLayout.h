#pragma once

#include "platform/richtext/TableLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QScrollBar;
class QTextLayout;

// The editing control's document layout: its cost per edit does not grow with the
// document.
//
// Every block stacks under the one before it, all at the same x; indents go into the
// positions of its lines. A block's height in whole pixels is kept in the document's
// own block tree (QTextBlock::setLineCount), whose prefix sums give the top of a block
// (firstLineNumber) and the block at a height (findBlockByLineNumber) in logarithmic
// time, and which the document keeps in step as blocks come and go.
//
// Blocks are laid out lazily: only what is drawn, hit or asked for by the cursor. The
// others carry a height estimated from their length and font, replaced once they are
// laid out. The lines of blocks far from the view are dropped again, their heights
// kept, so memory stays bounded however much of the document has been seen. A change
// of width re-wraps what is shown at the next paint and the rest in short steps while
// the event loop is idle.
//
// Tables are laid out a band at a time (TableLayout): a band's height is kept on its
// last block and 0 on its others, so that every block of a band has the band's top, and
// a band is laid out, drawn and hit as a whole. A document without tables never asks.
//
// A block's QTextBlock::userState tells whether its lines and height belong to the
// current width; nothing else in the control uses it.
//
// What the document shows besides its body (richdoc::Furniture) stands around it in
// grey: the first page's header above the first line, its footer below the last, and
// the notes under a short rule after that. Each is laid out as a document of its own
// when the whole document is (a new width, a new content); the body is moved down by
// the header's height, and neither the caret nor a click lands in them.
class DocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // QTextEdit sets and reads the cursor width by this name.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit DocumentLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Up and Down: the position on the nearest line above (or below) the one `position`
    // stands on, nearest to `x` there: in a table, the cell under x of the row above
    // or below, or the line outside it. Nothing from the first (or the last) line.
    // x is in the document's coordinates.
    std::optional<int> positionOnNextLine(int position, qreal x, bool down) const;
    // The caret's x at `position`, in the document's coordinates.
    qreal caretX(int position) const;

    // A table cell's box from border to border, in the document's coordinates; empty for
    // a cell that is not in the document.
    QRectF cellRect(const QTextTableCell& cell) const;
    // The box an inline object (a picture) at `position` is drawn in, in the document's
    // coordinates; empty where no object stands.
    QRectF objectRect(int position) const;

    int cursorWidth() const { return cursorWidth_; }
    void setCursorWidth(int width);

    // The scroll bar that shows the document: while idle-time re-wrapping changes the
    // heights of blocks above the view, its value follows so that the text shown stays.
    void setScrollBar(QScrollBar* bar);

    // True while blocks still wait for re-wrapping at the current width.
    bool rewrapPending() const { return rewrapTimer_.isActive(); }
    // How many blocks hold laid-out lines now (bounded by the cache).
    int cachedBlockCount() const { return int(cached_.size()); }
    // The notes as the list after the body shows them, each its mark and its text;
    // nullptr when the document has none.
    const QTextDocument* notesShown() const { return notes_.get(); }
    // How many times a paragraph was broken into lines so far: what a caret's blink or
    // a paint costs besides drawing.
    int layoutCount() const { return layouts_; }
    // The most blocks that keep their lines after the idle-time clean-up.
    static constexpr int cacheLimit = 3000;
    // The most characters of long paragraphs out of view that keep their lines and
    // shaped text after the clean-up.
    static constexpr qint64 longCharactersKept = 1'000'000;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct CharMetrics {
        qreal lineHeight = 0;
        qreal averageWidth = 0;
    };
    // What a block's estimated height depends on besides its length.
    struct Shape {
        qreal width = 1, textIndent = 0, averageWidth = 0;
        qreal top = 0, bottom = 0, lineAdvance = 0;
        bool wraps = false;
        // The lines a line of `length` characters (its break included) wraps into.
        int lines(qsizetype length, qreal indent) const;
        int height(QStringView paragraph) const;
    };

    // Estimates the heights of blocks taken in document order.
    class Estimator {
    public:
        explicit Estimator(const DocumentLayout& layout);
        int height(const QTextBlock& block);

    private:
        static constexpr int lookupEvery = 32;
        const DocumentLayout& layout_;
        QFont defaultFont_;
        std::optional<CharMetrics> uniform_; // the whole document has one character format
        QHash<int, CharMetrics> byCharFormat_;
        std::optional<CharMetrics> metrics_;
        int charFormatIndex_ = -1;
        Shape shape_;
        int untilLookup_ = 0;
        int blockFormatIndex_ = -1;
        QTextBlockFormat blockFormat_;
    };

    qreal availableWidth() const;
    // Where every block's lines are placed from: the document's margin, and room left of
    // it for text that stands left of its paragraph (a list's number at a negative
    // indent, a table moved out into the margin).
    qreal textLeft() const { return document()->documentMargin() + overhang_; }
    static qreal overhangOf(const QTextDocument& document);
    // Where the body's first block stands: under the margin and the header shown.
    qreal bodyTop() const { return document()->documentMargin() + furnitureTop_; }
    qreal blockTop(const QTextBlock& block) const;
    QTextBlock blockAtY(qreal y) const;
    int totalHeight() const;

    bool isLaidOut(const QTextBlock& block) const;
    // A paragraph long enough that its lines, once broken at a width, are kept.
    static bool isLong(const QTextBlock& block);
    static bool takesNoRoom(const QTextBlock& block);
    // A long paragraph out of view gets an estimated height, as in a large document:
    // it is laid out when it is shown, once for the width it is shown at, and keeps
    // those lines while it stays near the view.
    void estimateLong(QTextBlock& block) const;
    // Lays the block out now if its lines do not belong to the current width; keeps its
    // layout's position at the block's top.
    void ensureLaidOut(const QTextBlock& block) const;
    // Breaks the block into lines at the current width, as the page formatter does on
    // paper (ParagraphLayout); returns its height.
    int layoutBlock(const QTextBlock& block) const;
    Shape shapeFor(const QTextBlockFormat& format, const CharMetrics& metrics) const;
    CharMetrics metricsFor(const QFont& font) const;
    // Lays out the band's blocks that are not laid out at the current width, and those
    // from `from` to `to` (block numbers) in any case; places them all and keeps the
    // band's height.
    TableLayout::Geometry layOutBand(const TableLayout::Band& band, int from = -1, int to = -1) const;
    // Keeps the band's height on its last block and 0 on the others; true if it changed.
    bool storeBandHeight(const TableLayout::Band& band, int height) const;
    // A band's height estimated from its paragraphs' lengths.
    int estimateBand(const TableLayout::Band& band, Estimator& estimator) const;
    // The band that holds `block` where the document has tables.
    std::optional<TableLayout::Band> bandOf(const QTextBlock& block, bool tables) const;
    void drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block, const QRectF& clip,
                   qreal width) const;
    // Whether a cursor that selects table cells selects the cell `block` lies in.
    static bool isInSelectedCells(const QTextCursor& cursor, const QTextBlock& block);
    int hitInBlock(const QTextBlock& block, const QPointF& point, Qt::HitTestAccuracy accuracy) const;
    // hitTest that also gives the room the point lies in: the innermost cell there, or
    // the paragraph outside tables.
    int hitWithRoom(const QPointF& point, Qt::HitTestAccuracy accuracy, QRectF* room) const;
    // The line `position` stands on, in the document's coordinates.
    QRectF lineRect(int position) const;
    // Of a paragraph just laid out anew after a change that kept its height, the part
    // the change can have altered: top and bottom in the document's coordinates.
    std::optional<std::pair<qreal, qreal>> changedLines(const QTextBlock& block, int from, int added) const;

    // Gives every block from first to last (inclusive) an estimated height.
    void estimateRange(QTextBlock first, const QTextBlock& last) const;
    // Whether the document has at most `most` paragraphs and line separators together.
    bool hasFewLines(int most) const;
    // Whether the whole document has one character format, as plain text has.
    bool hasOneCharFormat() const;
    void releaseLines(const QTextBlock& block) const;
    void releaseAllLines() const;

    void forgetCached(int firstOld, int lastOld, int delta);
    void heightChangedOutsideEdit() const;
    void scheduleNotify() const;
    void scheduleTrim() const;
    void trimCache();

    // Lays out the header, footer and notes the document has, at the current width.
    void layOutFurniture();
    void drawFurniture(QPainter* painter, const PaintContext& context, const QRectF& clip) const;

    void startRewrap();
    void rewrapStep();

    int laidOutState() const { return 2 * generation_ + 1; }
    int exactState() const { return 2 * generation_; }

    int cursorWidth_ = 1;
    qreal width_ = 0;    // the page width lines wrap at; 0 until the control is sized
    qreal overhang_ = 0; // see textLeft(); found again when the whole document is replaced
    bool heightsValid_ = false;
    int generation_ = 1; // advances with every change of width or of the whole layout
    int blockCount_ = 1;

    // The last content change the document announced, to tell it from a re-layout.
    int pendingFrom_ = -1, pendingRemoved_ = 0, pendingAdded_ = 0;

    mutable std::vector<int> cached_; // numbers of the blocks that hold lines
    mutable int firstShown_ = 0, lastShown_ = 0;
    mutable bool notifyPending_ = false;
    mutable int layouts_ = 0;
    mutable bool trimPending_ = false;
    mutable int reportedHeight_ = -1;

    QTimer rewrapTimer_;
    int rewrapAnchor_ = 0; // re-wrapping starts at the view and wraps round to it
    int rewrapNext_ = 0;
    bool rewrapWrapped_ = false;
    QPointer<QScrollBar> scrollBar_;

    // The furniture shown: its documents are kept alive here while they are.
    std::shared_ptr<QTextDocument> header_, footer_;
    std::vector<std::shared_ptr<QTextDocument>> notesFrom_; // the notes gathered in notes_
    std::unique_ptr<QTextDocument> notes_;
    qreal furnitureTop_ = 0;    // the header's height and the room under it; 0 without one
    qreal furnitureBottom_ = 0; // below the body: footer and notes with the room above each
    qreal footerHeight_ = 0;
};
