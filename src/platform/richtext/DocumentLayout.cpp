#include "platform/richtext/DocumentLayout.h"

#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richdoc/LinePieces.h"
#include "platform/richtext/InlineImageHandler.h"
#include "platform/richtext/ParagraphBorders.h"
#include "platform/richtext/ParagraphLayout.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Changes of up to this many blocks are laid out at once; larger ones (loading,
// pasting a long text) get estimated heights and are laid out as they are shown.
constexpr int syncLayoutBlocks = 64;
// A document of up to this many paragraphs and line separators is laid out whole (its
// lines then dropped), so that its heights are exact from the start and nothing moves
// while it is scrolled.
constexpr int exactLayoutLines = 1000;
// One idle-time step of re-wrapping stops after this long, so input stays prompt.
constexpr qint64 rewrapStepMs = 8;
// Width given to lines before the control has a size of its own.
constexpr qreal unboundedWidth = 1e6;
constexpr qreal farAway = 1e9;
// Room between the body and a header, footer or the notes; the notes' rule is this
// long at most, and stands in the middle of the room above them.
constexpr qreal furnitureGap = 16;
constexpr qreal noteRuleLength = 144;
// Furniture is drawn this opaque: grey for black text, paler for the rest.
constexpr qreal furnitureOpacity = 0.45;

int ceilPixels(qreal height)
{
    return std::max(1, int(std::ceil(height - 1e-6)));
}

} // namespace

DocumentLayout::DocumentLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document)
{
    registerHandler(QTextFormat::ImageObject, new InlineImageHandler(this));
    rewrapTimer_.setSingleShot(true);
    rewrapTimer_.setInterval(0);
    connect(&rewrapTimer_, &QTimer::timeout, this, &DocumentLayout::rewrapStep);
    // The document announces content changes just before it tells the layout; a
    // re-layout of the whole (new width, new default font, a new layout) comes unannounced.
    connect(document, &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
        pendingFrom_ = from;
        pendingRemoved_ = removed;
        pendingAdded_ = added;
    });
    blockCount_ = document->blockCount();
}

void DocumentLayout::setCursorWidth(int width)
{
    cursorWidth_ = std::max(0, width);
}

void DocumentLayout::setScrollBar(QScrollBar* bar)
{
    scrollBar_ = bar;
}

qreal DocumentLayout::availableWidth() const
{
    if (width_ <= 0)
        return unboundedWidth;
    return std::max<qreal>(1, width_ - 2 * document()->documentMargin() - overhang_);
}

qreal DocumentLayout::overhangOf(const QTextDocument& document)
{
    // The document's formats, not its blocks: a few hundred at most, however long it is.
    qreal most = 0;
    for (const QTextFormat& format : document.allFormats()) {
        if (format.isBlockFormat()) {
            const QTextBlockFormat block = format.toBlockFormat();
            if (block.layoutDirection() == Qt::RightToLeft)
                continue;
            const qreal left = block.leftMargin() + block.indent() * document.indentWidth();
            most = std::max(most, -std::min(left, left + block.textIndent()));
        } else if (format.isTableFormat()) {
            most = std::max(most, -format.toTableFormat().leftMargin());
        }
    }
    // No more than an inch: an indent out of all reason leaves the text its room.
    return std::clamp<qreal>(most, 0, 96);
}

qreal DocumentLayout::blockTop(const QTextBlock& block) const
{
    return bodyTop() + block.firstLineNumber();
}

int DocumentLayout::totalHeight() const
{
    return document()->lineCount();
}

QTextBlock DocumentLayout::blockAtY(qreal y) const
{
    const QTextDocument* doc = document();
    const int line = int(std::floor(y - bodyTop()));
    if (line <= 0)
        return doc->firstBlock();
    const QTextBlock block = doc->findBlockByLineNumber(line);
    return block.isValid() ? block : doc->lastBlock();
}

bool DocumentLayout::isLaidOut(const QTextBlock& block) const
{
    return block.userState() == laidOutState() && block.layout()->lineCount() > 0;
}

bool DocumentLayout::isLong(const QTextBlock& block)
{
    return block.length() > ParagraphLayout::longParagraph;
}

int DocumentLayout::layoutBlock(const QTextBlock& block) const
{
    ++layouts_;
    // A long paragraph keeps its shaped text: else every use of its lines (the caret's
    // place at each blink, a paint) would itemize and measure the whole of it again.
    if (isLong(block))
        block.layout()->setCacheEnabled(true);
    const qreal height = ParagraphLayout::layOut(*block.layout(), block, {availableWidth(), 1.0, width_ > 0});
    return takesNoRoom(block) ? 0 : ceilPixels(height);
}

bool DocumentLayout::takesNoRoom(const QTextBlock& block)
{
    // An empty paragraph beside a mark between pieces of a long line (a piece whose
    // characters were all deleted, or a line ended just before a piece) is no line of
    // the text's: the line goes on across the mark. It takes no room, and its caret
    // stands where the next paragraph begins.
    if (block.length() != 1)
        return false;
    const QTextBlock next = block.next();
    return richdoc::startsLinePiece(block) || (next.isValid() && richdoc::startsLinePiece(next));
}

DocumentLayout::CharMetrics DocumentLayout::metricsFor(const QFont& font) const
{
    // The height of one laid-out line, exactly as layoutBlock gets it.
    QTextLayout sample(QStringLiteral("The quick brown fox jumps over the lazy dog "), font, paintDevice());
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(unboundedWidth);
    sample.endLayout();
    return {line.height(), line.naturalTextWidth() / 44.0};
}

DocumentLayout::Shape DocumentLayout::shapeFor(const QTextBlockFormat& format, const CharMetrics& metrics) const
{
    const qreal indent = format.indent() * document()->indentWidth();
    Shape shape;
    shape.width = availableWidth() - format.leftMargin() - format.rightMargin() - indent;
    shape.wraps = width_ > 0 && shape.width > 0 && !format.nonBreakableLines();
    shape.textIndent = format.textIndent();
    shape.averageWidth = metrics.averageWidth;
    shape.top = format.topMargin();
    shape.bottom = format.bottomMargin();
    shape.lineAdvance = format.lineHeight(metrics.lineHeight, 1.0);
    return shape;
}

int DocumentLayout::Shape::lines(qsizetype length, qreal indent) const
{
    if (!wraps)
        return 1;
    return std::max(1, int(std::ceil((qreal(length - 1) * averageWidth + indent) / width)));
}

int DocumentLayout::Shape::height(QStringView text) const
{
    // Each line of a paragraph (line separators between them) wraps on its own; the
    // first alone is indented.
    int count = 0;
    qreal indent = textIndent;
    for (QStringView line : text.tokenize(QChar(QChar::LineSeparator))) {
        count += lines(line.size() + 1, indent);
        indent = 0;
    }
    return ceilPixels(top + std::max(1, count) * lineAdvance + bottom);
}

bool DocumentLayout::hasFewLines(int most) const
{
    const QTextDocument* doc = document();
    if (doc->blockCount() > most)
        return false;
    if (doc->characterCount() <= most)
        return true;
    const QString raw = doc->toRawText();
    return doc->blockCount() + std::count(raw.cbegin(), raw.cend(), QChar(QChar::LineSeparator)) <= most;
}

void DocumentLayout::estimateRange(QTextBlock first, const QTextBlock& last) const
{
    QTextDocument* doc = document();
    const bool tables = TableLayout::mayHaveTables(*doc);
    const int lastNumber = last.blockNumber();
    if (hasFewLines(exactLayoutLines)) {
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (const auto band = bandOf(b, tables)) {
                layOutBand(*band, band->first.blockNumber(), band->last.blockNumber());
                for (QTextBlock c = band->first; c.isValid(); c = c.next()) {
                    releaseLines(c);
                    c.setUserState(exactState());
                    if (c == band->last)
                        break;
                }
                b = band->last;
            } else if (isLong(b)) {
                estimateLong(b);
            } else {
                const int height = layoutBlock(b);
                releaseLines(b);
                b.setUserState(exactState());
                if (b.lineCount() != height)
                    b.setLineCount(height);
            }
            if (b.blockNumber() >= lastNumber)
                break;
        }
        return;
    }
    Estimator estimator(*this);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (const auto band = bandOf(b, tables)) {
            storeBandHeight(*band, estimateBand(*band, estimator));
            for (QTextBlock c = band->first; c.isValid(); c = c.next()) {
                c.clearLayout();
                if (c.userState() != -1)
                    c.setUserState(-1);
                if (c == band->last)
                    break;
            }
            b = band->last;
        } else {
            b.clearLayout();
            const int height = estimator.height(b);
            if (b.lineCount() != height)
                b.setLineCount(height);
            if (b.userState() != -1)
                b.setUserState(-1);
        }
        if (b.blockNumber() >= lastNumber)
            break;
    }
}

std::optional<TableLayout::Band> DocumentLayout::bandOf(const QTextBlock& block, bool tables) const
{
    if (!tables)
        return std::nullopt;
    return TableLayout::bandOf(block);
}

TableLayout::Geometry DocumentLayout::layOutBand(const TableLayout::Band& band, int from, int to) const
{
    bool longLaidOut = false;
    const auto layOutBlock = [&](const QTextBlock& block, qreal width) -> qreal {
        QTextLayout* tl = block.layout();
        const int number = block.blockNumber();
        if (isLaidOut(block) && !(number >= from && number <= to))
            return ParagraphLayout::heightOf(*tl, block, 1.0);
        ++layouts_;
        if (isLong(block))
            tl->setCacheEnabled(true);
        const qreal height = ParagraphLayout::layOut(*tl, block, {width, 1.0, width_ > 0});
        QTextBlock b = block;
        b.setUserState(laidOutState());
        cached_.push_back(number);
        longLaidOut = longLaidOut || isLong(block);
        return height;
    };
    TableLayout::Geometry geometry =
        TableLayout::layOut(band, {QPointF(textLeft(), blockTop(band.first)), availableWidth(), 1.0}, layOutBlock);
    for (const TableLayout::Placed& placed : geometry.blocks)
        placed.block.layout()->setPosition(placed.position);
    if (storeBandHeight(band, ceilPixels(geometry.height)))
        heightChangedOutsideEdit();
    if (int(cached_.size()) > cacheLimit || longLaidOut)
        scheduleTrim();
    return geometry;
}

bool DocumentLayout::storeBandHeight(const TableLayout::Band& band, int height) const
{
    bool changed = false;
    for (QTextBlock b = band.first; b.isValid(); b = b.next()) {
        const int wanted = b == band.last ? height : 0;
        if (b.lineCount() != wanted) {
            b.setLineCount(wanted);
            changed = true;
        }
        if (b == band.last)
            break;
    }
    return changed;
}

int DocumentLayout::estimateBand(const TableLayout::Band& band, Estimator& estimator) const
{
    // The tallest paragraph of each row stands for the row; lines wrap in narrower
    // cells than the estimate assumes, which the layout corrects once the row is shown.
    std::vector<int> rows(std::size_t(band.lastRow - band.firstRow + 1), 0);
    for (QTextBlock b = band.first; b.isValid(); b = b.next()) {
        const int height = estimator.height(b);
        const int row = band.table->cellAt(b.position()).row() - band.firstRow;
        if (row >= 0 && row < int(rows.size()))
            rows[row] = std::max(rows[row], height);
        if (b == band.last)
            break;
    }
    int total = 0;
    for (int h : rows)
        total += h;
    return std::max(total, 1);
}

DocumentLayout::Estimator::Estimator(const DocumentLayout& layout)
    : layout_(layout), defaultFont_(layout.document()->defaultFont())
{
    if (layout.hasOneCharFormat())
        uniform_ = layout.metricsFor(defaultFont_);
}

int DocumentLayout::Estimator::height(const QTextBlock& block)
{
    const int blockFormatIndex = block.blockFormatIndex();
    bool changed = blockFormatIndex != blockFormatIndex_;
    if (changed) {
        blockFormatIndex_ = blockFormatIndex;
        blockFormat_ = block.blockFormat();
    }
    if (uniform_) {
        if (!metrics_) {
            metrics_ = uniform_;
            changed = true;
        }
    } else if (changed || untilLookup_ == 0) {
        // Finding a block's character format searches the document's fragments; a
        // run of paragraphs of one kind mostly shares its font, so only every so
        // often, and where the paragraph format changes, is it looked up.
        const int index = block.charFormatIndex();
        auto it = byCharFormat_.find(index);
        if (it == byCharFormat_.end())
            it = byCharFormat_.insert(index, layout_.metricsFor(block.charFormat().font().resolve(defaultFont_)));
        if (index != charFormatIndex_) {
            charFormatIndex_ = index;
            metrics_ = *it;
            changed = true;
        }
        untilLookup_ = lookupEvery;
    }
    if (untilLookup_ > 0)
        --untilLookup_;
    // The block format's margins and the font's line height are the same for every
    // block until one of them changes.
    if (changed)
        shape_ = layout_.shapeFor(blockFormat_, *metrics_);
    if (block.length() == 1)
        return takesNoRoom(block) ? 0 : shape_.height({});
    return shape_.height(block.text());
}

bool DocumentLayout::hasOneCharFormat() const
{
    int charFormats = 0;
    for (const QTextFormat& f : document()->allFormats())
        charFormats += f.isCharFormat() ? 1 : 0;
    return charFormats <= 1;
}

void DocumentLayout::estimateLong(QTextBlock& block) const
{
    releaseLines(block);
    const int height = Estimator(*this).height(block);
    if (block.lineCount() != height)
        block.setLineCount(height);
    block.setUserState(-1);
}

void DocumentLayout::releaseLines(const QTextBlock& block) const
{
    // An empty layout pass drops the lines and the shaped glyphs; the height stays. It
    // itemizes the whole paragraph, so a layout that holds neither is left alone: without
    // its cache a layout keeps no glyphs past its own pass.
    QTextLayout* tl = block.layout();
    if (tl->lineCount() == 0 && !tl->cacheEnabled())
        return;
    tl->setCacheEnabled(false);
    tl->beginLayout();
    tl->endLayout();
}

void DocumentLayout::releaseAllLines() const
{
    const QTextDocument* doc = document();
    for (int number : cached_) {
        const QTextBlock block = doc->findBlockByNumber(number);
        if (block.isValid())
            releaseLines(block);
    }
    cached_.clear();
}

void DocumentLayout::ensureLaidOut(const QTextBlock& block) const
{
    if (const auto band = bandOf(block, TableLayout::mayHaveTables(*document()))) {
        // A cursor moved while the document is filled without a page size asks too:
        // rows are laid out once there is a width to lay them out at.
        if (document()->pageSize().width() > 0)
            layOutBand(*band);
        return;
    }
    QTextLayout* tl = block.layout();
    // Without a page size (a control not sized yet, or a document being filled) a
    // cursor that asks for the x of its place would have a long paragraph laid out for
    // a width it will not have, as one line. Without lines its x is unknown, as a
    // cursor allows, and the paragraph is laid out once the width comes.
    if (!isLaidOut(block) && document()->pageSize().width() <= 0 && isLong(block))
        return;
    if (!isLaidOut(block)) {
        const bool hadLines = tl->lineCount() > 0;
        const int height = layoutBlock(block);
        QTextBlock b = block;
        b.setUserState(laidOutState());
        if (!hadLines)
            cached_.push_back(block.blockNumber());
        if (b.lineCount() != height) {
            b.setLineCount(height);
            heightChangedOutsideEdit();
        }
        if (int(cached_.size()) > cacheLimit || isLong(block))
            scheduleTrim();
    }
    tl->setPosition(QPointF(textLeft(), blockTop(block)));
}

void DocumentLayout::heightChangedOutsideEdit() const
{
    // Blocks below moved: the size and the view are brought up to date once control
    // is back in the event loop, never from inside a paint.
    scheduleNotify();
}

void DocumentLayout::scheduleNotify() const
{
    if (notifyPending_)
        return;
    notifyPending_ = true;
    auto* self = const_cast<DocumentLayout*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->notifyPending_ = false;
            const int total = self->totalHeight();
            if (total != self->reportedHeight_) {
                self->reportedHeight_ = total;
                emit self->documentSizeChanged(self->documentSize());
            }
            emit self->update();
        },
        Qt::QueuedConnection);
}

void DocumentLayout::scheduleTrim() const
{
    if (trimPending_)
        return;
    trimPending_ = true;
    QMetaObject::invokeMethod(const_cast<DocumentLayout*>(this), &DocumentLayout::trimCache, Qt::QueuedConnection);
}

void DocumentLayout::trimCache()
{
    trimPending_ = false;
    std::sort(cached_.begin(), cached_.end());
    cached_.erase(std::unique(cached_.begin(), cached_.end()), cached_.end());
    const auto distance = [this](int n) {
        return n < firstShown_ ? firstShown_ - n : (n > lastShown_ ? n - lastShown_ : 0);
    };
    // Keep the blocks nearest the view; the rest give up their lines.
    std::stable_sort(cached_.begin(), cached_.end(), [&](int a, int b) { return distance(a) < distance(b); });
    // Long paragraphs keep their shaped text, tens of bytes a character: beyond a
    // budget of their characters, those out of view give it up too.
    const std::size_t keep = int(cached_.size()) > cacheLimit ? std::size_t(cacheLimit) * 3 / 4 : cached_.size();
    const QTextDocument* doc = document();
    qint64 longCharacters = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cached_.size(); ++i) {
        QTextBlock block = doc->findBlockByNumber(cached_[i]);
        if (!block.isValid())
            continue;
        bool release = i >= keep;
        if (!release && isLong(block)) {
            longCharacters += block.length();
            release = longCharacters > longCharactersKept && distance(cached_[i]) > 0;
        }
        if (!release) {
            cached_[kept++] = cached_[i];
            continue;
        }
        releaseLines(block);
        if (block.userState() == laidOutState())
            block.setUserState(exactState());
    }
    cached_.resize(kept);
}

void DocumentLayout::forgetCached(int firstOld, int lastOld, int delta)
{
    std::size_t out = 0;
    for (int n : cached_) {
        if (n < firstOld)
            cached_[out++] = n;
        else if (n > lastOld)
            cached_[out++] = n + delta;
    }
    cached_.resize(out);
    const auto shift = [&](int& n) {
        if (n > lastOld)
            n += delta;
        else if (n >= firstOld)
            n = firstOld;
    };
    shift(rewrapNext_);
    shift(rewrapAnchor_);
    shift(firstShown_);
    shift(lastShown_);
}

void DocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const bool announced = from == pendingFrom_ && charsRemoved == pendingRemoved_ && charsAdded == pendingAdded_;
    pendingFrom_ = -1;
    const bool wholeRelayout = !announced && from == 0 && charsAdded >= doc->characterCount();

    const int newCount = doc->blockCount();
    const int delta = newCount - blockCount_;
    blockCount_ = newCount;
    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    // Where text was removed the paragraphs on either side of the gap join: the change
    // reaches the paragraph at its end, which removals in one edit at several places
    // (the rows of a selection out of a table and the text below it) leave beyond the
    // last character added.
    QTextBlock last = charsAdded > 0 ? doc->findBlock(from + charsAdded - (charsRemoved > 0 ? 0 : 1)) : first;
    if (!last.isValid())
        last = doc->lastBlock();
    const int firstNumber = first.blockNumber();
    const int lastNumber = std::max(firstNumber, last.blockNumber());

    if (wholeRelayout)
        releaseAllLines();
    const std::size_t cachedBefore = cached_.size();
    forgetCached(firstNumber, lastNumber - delta, delta);
    const bool cachedInRange = cached_.size() != cachedBefore;

    if (doc->pageSize().width() <= 0) {
        // Not sized (a hidden control, or a page size taken away while the whole
        // document is replaced): nothing is laid out until a width comes.
        if (cachedInRange) {
            for (QTextBlock b = first; b.isValid(); b = b.next()) {
                b.clearLayout();
                if (b == last)
                    break;
            }
        }
        if (!wholeRelayout)
            heightsValid_ = false;
        return;
    }

    if (wholeRelayout || !heightsValid_) {
        width_ = doc->pageSize().width();
        overhang_ = overhangOf(*doc);
        layOutFurniture();
        ++generation_;
        releaseAllLines();
        rewrapTimer_.stop();
        if (!heightsValid_) {
            estimateRange(doc->firstBlock(), doc->lastBlock());
            heightsValid_ = true;
        } else {
            startRewrap();
        }
        reportedHeight_ = totalHeight();
        emit documentSizeChanged(documentSize());
        emit update();
        return;
    }

    const qreal top = blockTop(first);
    const int blocks = lastNumber - firstNumber + 1;
    QTextBlock repaintTo = last; // a changed cell repaints its whole band
    if (blocks <= syncLayoutBlocks) {
        const bool tables = TableLayout::mayHaveTables(*doc);
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (const auto band = bandOf(b, tables)) {
                // The band's other cells keep their lines; its rows may grow or shrink.
                layOutBand(*band, firstNumber, lastNumber);
                b = band->last;
                if (b.blockNumber() > repaintTo.blockNumber())
                    repaintTo = b;
            } else {
                const int height = layoutBlock(b);
                b.setUserState(laidOutState());
                cached_.push_back(b.blockNumber());
                if (b.lineCount() != height)
                    b.setLineCount(height);
            }
            if (b.blockNumber() >= lastNumber)
                break;
        }
    } else {
        estimateRange(first, last);
    }
    const int total = totalHeight();
    const qreal width = width_ > 0 ? width_ : farAway;
    if (total == reportedHeight_ && blocks <= syncLayoutBlocks) {
        // Nothing below moved: only the changed blocks are repainted, and of a single
        // paragraph (which then kept its height) only the lines the change reached.
        qreal bottom = blockTop(repaintTo) + repaintTo.lineCount();
        qreal fromY = top;
        if (blocks == 1 && (!TableLayout::mayHaveTables(*doc) || !TableLayout::bandOf(first))) {
            if (const auto lines = changedLines(first, from, charsAdded)) {
                fromY = lines->first;
                bottom = lines->second;
            }
        }
        emit update(QRectF(0, fromY, width, bottom - fromY));
    } else {
        emit update(QRectF(0, top, width, farAway));
    }
    if (total != reportedHeight_) {
        reportedHeight_ = total;
        emit documentSizeChanged(documentSize());
    }
    if (int(cached_.size()) > cacheLimit)
        scheduleTrim();
}

std::optional<std::pair<qreal, qreal>> DocumentLayout::changedLines(const QTextBlock& block, int from, int added) const
{
    const QTextLayout* tl = block.layout();
    if (!isLaidOut(block) || tl->lineCount() < 2 || !tl->preeditAreaText().isEmpty())
        return std::nullopt;
    // Lines are broken first come, first served: those before the one the change starts
    // on keep their words, but for the line just before it, which a word may have moved
    // back to. After a line separator the lines start afresh; with the paragraph's
    // height kept, they stand where they stood.
    const QString text = block.text();
    const int start = std::clamp(from - block.position(), 0, int(text.size()));
    const qsizetype separator = text.indexOf(QChar(QChar::LineSeparator), std::min(start + added, int(text.size())));
    const int end = separator < 0 ? int(text.size()) : int(separator);
    const QTextLine first = tl->lineForTextPosition(start);
    const QTextLine last = tl->lineForTextPosition(end);
    if (!first.isValid() || !last.isValid())
        return std::nullopt;
    const qreal y = blockTop(block);
    const int before = first.lineNumber() - 1;
    const int after = last.lineNumber() + 1;
    // From the block's top for its first line, so that its top margin goes too; to the
    // next line's top, or the block's bottom for its last.
    return std::pair(before <= 0 ? y : y + tl->lineAt(before).y(),
                     after < tl->lineCount() ? y + tl->lineAt(after).y() : y + block.lineCount());
}

void DocumentLayout::startRewrap()
{
    int anchor = firstShown_;
    if (scrollBar_)
        anchor = blockAtY(scrollBar_->value()).blockNumber();
    rewrapAnchor_ = std::clamp(anchor, 0, blockCount_ - 1);
    rewrapNext_ = rewrapAnchor_;
    rewrapWrapped_ = false;
    rewrapTimer_.start();
}

void DocumentLayout::rewrapStep()
{
    const QTextDocument* doc = document();
    QElapsedTimer clock;
    clock.start();

    // From the view down to the end first, then from the top down to the view; while
    // blocks above the view change, the scroll bar keeps the same text in view.
    QTextBlock anchor;
    qreal anchorOffset = 0;
    if (rewrapWrapped_ && scrollBar_) {
        anchor = blockAtY(scrollBar_->value());
        anchorOffset = scrollBar_->value() - blockTop(anchor);
    }

    Estimator estimator(*this);
    const bool tables = TableLayout::mayHaveTables(*doc);
    bool done = false;
    QTextBlock b = doc->findBlockByNumber(rewrapNext_);
    for (int processed = 0;; ++processed) {
        if (!b.isValid()) {
            if (rewrapWrapped_) {
                done = true;
            } else {
                rewrapWrapped_ = true;
                rewrapNext_ = 0;
            }
            break;
        }
        if (rewrapWrapped_ && rewrapNext_ >= rewrapAnchor_) {
            done = true;
            break;
        }
        const int state = b.userState();
        const bool stale = state != laidOutState() && state != exactState();
        if (const auto band = stale ? bandOf(b, tables) : std::nullopt) {
            if (state >= 2) {
                layOutBand(*band, band->first.blockNumber(), band->last.blockNumber());
                for (QTextBlock c = band->first; c.isValid(); c = c.next()) {
                    releaseLines(c);
                    c.setUserState(exactState());
                    if (c == band->last)
                        break;
                }
            } else {
                storeBandHeight(*band, estimateBand(*band, estimator));
            }
            rewrapNext_ = band->last.blockNumber();
            b = band->last;
        } else if (stale) {
            int height;
            if (state >= 2 && !isLong(b)) {
                // Its height was exact at the old width: it is again.
                height = layoutBlock(b);
                releaseLines(b);
                b.setUserState(exactState());
            } else {
                if (state >= 2)
                    releaseLines(b);
                height = estimator.height(b);
                if (state != -1)
                    b.setUserState(-1);
            }
            if (b.lineCount() != height)
                b.setLineCount(height);
        }
        ++rewrapNext_;
        b = b.next();
        if ((processed & 63) == 63 && clock.elapsed() >= rewrapStepMs)
            break;
    }

    const int total = totalHeight();
    if (total != reportedHeight_) {
        reportedHeight_ = total;
        emit documentSizeChanged(documentSize());
        if (anchor.isValid() && scrollBar_)
            scrollBar_->setValue(int(std::lround(blockTop(anchor) + anchorOffset)));
        else if (rewrapWrapped_)
            emit update();
    }
    if (!done)
        rewrapTimer_.start();
}

void DocumentLayout::draw(QPainter* painter, const PaintContext& context)
{
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, farAway, farAway);
    if (furnitureTop_ > 0 || furnitureBottom_ > 0)
        drawFurniture(painter, context, clip);
    const bool tables = TableLayout::mayHaveTables(*document());
    QTextBlock block = blockAtY(clip.top());
    // Only a band's last block has a height: the band is drawn from its first.
    if (const auto band = bandOf(block, tables))
        block = band->first;
    firstShown_ = block.blockNumber();
    while (block.isValid()) {
        if (const auto band = bandOf(block, tables)) {
            if (blockTop(band->first) > clip.bottom())
                break;
            const TableLayout::Geometry geometry = layOutBand(*band);
            TableLayout::drawBackgrounds(*painter, geometry, clip);
            for (const TableLayout::Placed& placed : geometry.blocks) {
                const qreal width = geometry.cells[placed.cell].rect.right() - placed.position.x();
                drawBlock(painter, context, placed.block, clip, width);
            }
            TableLayout::drawBorders(*painter, geometry, 1.0, clip);
            lastShown_ = band->last.blockNumber();
            block = band->last.next();
            continue;
        }
        ensureLaidOut(block);
        if (block.layout()->position().y() > clip.bottom())
            break;
        lastShown_ = block.blockNumber();
        drawBlock(painter, context, block, clip, availableWidth());
        ParagraphBorders::draw(*painter, block,
                               QRectF(block.layout()->position(), QSizeF(availableWidth(), block.lineCount())), true,
                               true, 1.0);
        block = block.next();
    }
}

void DocumentLayout::drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                               const QRectF& clip, qreal width) const
{
    const QTextLayout* tl = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    if (background != Qt::NoBrush) {
        const qreal height = bandOf(block, true) ? ParagraphLayout::heightOf(*tl, block, 1.0) : block.lineCount();
        painter->fillRect(QRectF(tl->position(), QSizeF(width, height)), background);
    }

    const int blockPos = block.position();
    const int blockLen = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& range : context.selections) {
        int selStart = range.cursor.selectionStart() - blockPos;
        int selEnd = range.cursor.selectionEnd() - blockPos;
        if (const auto rows = TableLayout::rowSelection(range.cursor)) {
            // From a cell out of its table: its rows from there on, whole, and the text
            // outside up to the caret.
            if (TableLayout::isInRows(*rows, block)) {
                selections.append({0, blockLen, range.format});
                continue;
            }
            selStart = rows->outsideFrom - blockPos;
            selEnd = rows->outsideTo - blockPos;
        }
        if (range.cursor.hasComplexSelection()) {
            // Cells from one to another: the rectangle of cells between them, whole.
            // Its ends stand at the first and the last cell's starts: the cells decide.
            if (isInSelectedCells(range.cursor, block))
                selections.append({0, blockLen, range.format});
            continue;
        }
        if (selStart < blockLen && selEnd > 0 && selEnd > selStart) {
            selections.append({selStart, selEnd - selStart, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(range.cursor.position())) {
            // A full-width selection needs only a position to name its line.
            const QTextLine line = tl->lineForTextPosition(range.cursor.position() - blockPos);
            if (!line.isValid())
                continue;
            QTextLayout::FormatRange o{line.textStart(), line.textLength(), range.format};
            if (o.start + o.length == blockLen - 1)
                ++o.length; // the line break
            selections.append(o);
        }
    }

    const QPen oldPen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    tl->draw(painter, QPointF(), selections, clip);
    if (format.hasProperty(richdoc::TabLeadersProperty)) {
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            if (line.rect().translated(tl->position()).intersects(clip))
                ParagraphLayout::drawLeaders(*painter, *tl, line, block, tl->position());
        }
    }
    const int cursor = context.cursorPosition;
    if ((cursor >= blockPos && cursor < blockPos + blockLen) || (cursor < -1 && !tl->preeditAreaText().isEmpty())) {
        // Inside pre-edit text the position counts from the start of that text.
        const int inBlock = cursor < -1 ? tl->preeditAreaPosition() - (cursor + 2) : cursor - blockPos;
        tl->drawCursor(painter, QPointF(), inBlock, cursorWidth_);
    }
    painter->setPen(oldPen);
}

bool DocumentLayout::isInSelectedCells(const QTextCursor& cursor, const QTextBlock& block)
{
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    const QTextTableCell cell = table->cellAt(block.position());
    return cell.isValid() && block.position() >= table->firstPosition() && block.position() <= table->lastPosition() &&
           cell.row() >= firstRow && cell.row() < firstRow + rows && cell.column() >= firstColumn &&
           cell.column() < firstColumn + columns;
}

int DocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    return hitWithRoom(point, accuracy, nullptr);
}

int DocumentLayout::hitWithRoom(const QPointF& point, Qt::HitTestAccuracy accuracy, QRectF* room) const
{
    // Above the text is its start, below it its end, as with QTextEdit's own layout;
    // a header, footer or note there is not text of the document.
    const qreal margin = document()->documentMargin();
    if (point.y() < bodyTop())
        return accuracy == Qt::ExactHit ? -1 : 0;
    if (point.y() >= bodyTop() + totalHeight())
        return accuracy == Qt::ExactHit ? -1 : document()->characterCount() - 1;
    const QTextBlock block = blockAtY(point.y());
    if (const auto band = bandOf(block, TableLayout::mayHaveTables(*document()))) {
        const TableLayout::Geometry geometry = layOutBand(*band);
        const int cell = TableLayout::cellAt(geometry, point);
        if (room && cell >= 0)
            *room = geometry.cells[std::size_t(cell)].rect;
        // The cell's own paragraph at that height, or the nearest one.
        const TableLayout::Placed* hit = nullptr;
        for (const TableLayout::Placed& placed : geometry.blocks) {
            if (placed.cell != cell)
                continue;
            if (!hit || placed.position.y() <= point.y())
                hit = &placed;
        }
        if (!hit)
            return accuracy == Qt::ExactHit ? -1 : block.position();
        return hitInBlock(hit->block, point, accuracy);
    }
    ensureLaidOut(block);
    if (room)
        *room = QRectF(margin, blockTop(block), availableWidth(), block.lineCount());
    return hitInBlock(block, point, accuracy);
}

QRectF DocumentLayout::lineRect(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    ensureLaidOut(block);
    const QTextLayout* tl = block.layout();
    const QTextLine line = tl->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return {tl->position(), QSizeF(0, 0)};
    return line.rect().translated(tl->position());
}

qreal DocumentLayout::caretX(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return 0;
    ensureLaidOut(block);
    const QTextLayout* tl = block.layout();
    const int inBlock = position - block.position();
    const QTextLine line = tl->lineForTextPosition(inBlock);
    return tl->position().x() + (line.isValid() ? line.cursorToX(inBlock) : 0);
}

std::optional<int> DocumentLayout::positionOnNextLine(int position, qreal x, bool down) const
{
    // A point just past the caret's line is hit; when the text there is still the
    // caret's line (the point lay in a cell's padding, a paragraph's spacing or the
    // room under a short cell's text), the search goes on past the room it lay in.
    constexpr qreal step = 0.5;
    const QRectF from = lineRect(position);
    const qreal top = bodyTop();
    const qreal bottom = top + totalHeight();
    qreal y = down ? from.bottom() + step : from.top() - step;
    while (y >= top && y < bottom) {
        QRectF room(x, y, 0, 0);
        const int hit = hitWithRoom(QPointF(x, y), Qt::FuzzyHit, &room);
        const QRectF line = lineRect(hit);
        if (down ? line.top() >= from.bottom() - step : line.bottom() <= from.top() + step)
            return hit;
        y = down ? std::max(room.bottom() + step, y + 1) : std::min(room.top() - step, y - 1);
    }
    return std::nullopt;
}

int DocumentLayout::hitInBlock(const QTextBlock& block, const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    const QTextLayout* tl = block.layout();
    const QPointF local = point - tl->position();
    const int lines = tl->lineCount();
    if (lines == 0)
        return accuracy == Qt::ExactHit ? -1 : block.position();
    // The line at that height; above the first or below the last, the nearest one.
    int i = 0;
    while (i + 1 < lines && local.y() >= tl->lineAt(i).y() + tl->lineAt(i).height())
        ++i;
    const QTextLine line = tl->lineAt(i);
    if (accuracy == Qt::ExactHit && !line.naturalTextRect().contains(local))
        return -1;
    return block.position() + line.xToCursor(local.x());
}

int DocumentLayout::pageCount() const
{
    return 1;
}

QSizeF DocumentLayout::documentSize() const
{
    // Both parts are kept by the document and the block tree: nothing to lay out here.
    const qreal margin = document()->documentMargin();
    return {width_ > 0 ? width_ : availableWidth() + 2 * margin,
            totalHeight() + 2 * margin + furnitureTop_ + furnitureBottom_};
}

QRectF DocumentLayout::frameBoundingRect(QTextFrame* frame) const
{
    if (!frame || frame == document()->rootFrame())
        return {QPointF(0, 0), documentSize()};
    const QTextBlock first = document()->findBlock(frame->firstPosition());
    const QTextBlock last = document()->findBlock(frame->lastPosition());
    if (!first.isValid() || !last.isValid())
        return {};
    const qreal top = blockTop(first);
    return {textLeft(), top, availableWidth(), blockTop(last) + last.lineCount() - top};
}

QRectF DocumentLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid())
        return {};
    if (bandOf(block, TableLayout::mayHaveTables(*document()))) {
        // A paragraph in a cell: as wide as its lines, as high as its own lines.
        ensureLaidOut(block);
        const QTextLayout* tl = block.layout();
        qreal right = 0;
        for (int i = 0; i < tl->lineCount(); ++i)
            right = std::max(right, tl->lineAt(i).x() + tl->lineAt(i).width());
        return {tl->position(), QSizeF(right, ParagraphLayout::heightOf(*tl, block, 1.0))};
    }
    ensureLaidOut(block);
    return {block.layout()->position(), QSizeF(availableWidth(), block.lineCount())};
}

QRectF DocumentLayout::cellRect(const QTextTableCell& cell) const
{
    if (!cell.isValid())
        return {};
    const QTextBlock block = document()->findBlock(cell.firstPosition());
    const std::optional<TableLayout::Band> band = bandOf(block, true);
    if (!band)
        return {};
    const TableLayout::Geometry geometry = layOutBand(*band);
    for (const TableLayout::CellBox& box : geometry.cells) {
        if (box.cell == cell)
            return box.rect;
    }
    return {};
}

QRectF DocumentLayout::objectRect(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const QString text = block.text();
    const qsizetype at = position - block.position();
    if (!block.isValid() || at < 0 || at >= text.size() || text.at(at) != QChar::ObjectReplacementCharacter)
        return {};
    blockBoundingRect(block); // lays it out where it is
    const QTextLayout* tl = block.layout();
    const int inBlock = position - block.position();
    const QTextLine line = tl->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    QTextBlock::iterator it = block.begin();
    while (!it.atEnd() && !it.fragment().contains(position))
        ++it;
    if (it.atEnd())
        return {};
    const QTextCharFormat format = it.fragment().charFormat();
    QTextObjectInterface* handler = handlerForObject(format.objectType());
    if (!handler)
        return {};
    // An object stands on the baseline, as high as it is (its whole height is ascent).
    const QSizeF size = handler->intrinsicSize(document(), position, format);
    const qreal x = line.cursorToX(inBlock);
    return {tl->position() + QPointF(x, line.y() + line.ascent() - size.height()), size};
}

namespace {

// A header's, footer's or the notes' own layout, at `width`: the editing control's, so
// they wrap, tab and show pictures as the body does.
qreal layOutAside(QTextDocument& text, qreal width, QPaintDevice* device)
{
    auto* layout = qobject_cast<DocumentLayout*>(text.documentLayout());
    if (!layout) {
        layout = new DocumentLayout(&text); // owned by the document
        text.setDocumentLayout(layout);
    }
    layout->setPaintDevice(device);
    text.setDocumentMargin(0);
    if (text.pageSize().width() != width)
        text.setPageSize(QSizeF(width, -1));
    return std::ceil(layout->documentSize().height());
}

// Writers leave a header of nothing but a blank where there is none: it takes no room.
bool showsSomething(const std::shared_ptr<QTextDocument>& text)
{
    return text && !text->toPlainText().trimmed().isEmpty();
}

} // namespace

void DocumentLayout::layOutFurniture()
{
    header_.reset();
    footer_.reset();
    furnitureTop_ = furnitureBottom_ = footerHeight_ = 0;
    const richdoc::Furniture* furniture = richdoc::furnitureOf(*document());
    if (!furniture) {
        notesFrom_.clear();
        notes_.reset();
        return;
    }
    using richdoc::StoryKind;
    const qreal width = availableWidth();
    if (const richdoc::Story* header = furniture->storyFor(StoryKind::Header, 1);
        header && showsSomething(header->text)) {
        header_ = header->text;
        furnitureTop_ = layOutAside(*header_, width, paintDevice()) + furnitureGap;
    }
    if (const richdoc::Story* footer = furniture->storyFor(StoryKind::Footer, 1);
        footer && showsSomething(footer->text)) {
        footer_ = footer->text;
        footerHeight_ = layOutAside(*footer_, width, paintDevice());
        furnitureBottom_ = furnitureGap + footerHeight_;
    }
    // The notes, each its mark and its text, gathered into one document when they change.
    std::vector<std::shared_ptr<QTextDocument>> from;
    for (const richdoc::Note& note : furniture->notes)
        from.push_back(note.text);
    if (from != notesFrom_ || !notes_) {
        notesFrom_ = std::move(from);
        notes_.reset();
        if (!furniture->notes.empty()) {
            notes_ = std::make_unique<QTextDocument>();
            notes_->setUndoRedoEnabled(false);
            notes_->setDefaultFont(document()->defaultFont());
            QTextCursor cursor(notes_.get());
            bool first = true;
            for (const richdoc::Note& note : furniture->notes) {
                if (!first)
                    cursor.insertBlock();
                first = false;
                // A note's text begins with its own mark where the writer put one there.
                if (!note.text || !note.text->toPlainText().startsWith(note.mark))
                    cursor.insertText(note.mark + u' ');
                if (note.text)
                    cursor.insertFragment(QTextDocumentFragment(note.text.get()));
            }
        }
    }
    if (notes_)
        furnitureBottom_ += furnitureGap + layOutAside(*notes_, width, paintDevice());
}

void DocumentLayout::drawFurniture(QPainter* painter, const PaintContext& context, const QRectF& clip) const
{
    const auto drawAside = [&](QTextDocument& text, QPointF at) {
        const QRectF area(at, QSizeF(availableWidth(), text.documentLayout()->documentSize().height()));
        if (!area.intersects(clip))
            return;
        painter->save();
        painter->translate(at);
        painter->setOpacity(furnitureOpacity);
        PaintContext aside;
        aside.palette = context.palette;
        aside.cursorPosition = -1;
        aside.clip = clip.translated(-at);
        text.documentLayout()->draw(painter, aside);
        painter->restore();
    };
    const qreal left = textLeft();
    if (header_)
        drawAside(*header_, QPointF(left, document()->documentMargin()));
    qreal y = bodyTop() + totalHeight();
    if (footer_) {
        y += furnitureGap;
        drawAside(*footer_, QPointF(left, y));
        y += footerHeight_;
    }
    if (notes_) {
        y += furnitureGap;
        const qreal ruleY = y - furnitureGap / 2;
        if (clip.top() <= ruleY + 1 && clip.bottom() >= ruleY - 1) {
            painter->save();
            painter->setOpacity(furnitureOpacity);
            painter->setPen(QPen(context.palette.color(QPalette::Text), 1));
            painter->drawLine(QPointF(left, ruleY),
                              QPointF(left + std::min(noteRuleLength, availableWidth() / 3), ruleY));
            painter->restore();
        }
        drawAside(*notes_, QPointF(left, y));
    }
}
