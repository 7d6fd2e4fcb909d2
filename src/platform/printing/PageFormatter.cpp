#include "platform/printing/PageFormatter.h"

#include "platform/richdoc/Furniture.h"
#include "platform/richtext/ParagraphLayout.h"
#include "platform/richtext/TableLayout.h"
#include "platform/system/Twips.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

double toDevice(std::int32_t twips, double dpi)
{
    return twips * dpi / Twips::PerInch;
}

bool breaksBefore(const QTextBlock& block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

bool breaksAfter(const QTextBlock& block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
}

} // namespace

PageFormatter::PageFormatter(QObject* parent) : QObject(parent) {}

PageFormatter::~PageFormatter() = default;

void PageFormatter::release()
{
    disconnect(sourceChanged_);
    disconnect(sourceDestroyed_);
    current_ = Paragraph{};
    pageStarts_.clear();
    source_ = nullptr;
    device_ = nullptr;
    width_ = 0;
}

void PageFormatter::watch(const QTextDocument& source)
{
    if (source_ == &source)
        return;
    release();
    source_ = &source;
    // An edit between two requests makes what was laid out stale.
    sourceChanged_ = connect(&source, &QTextDocument::contentsChange, this, [this] { current_ = Paragraph{}; });
    sourceDestroyed_ = connect(&source, &QObject::destroyed, this, [this] { release(); });
}

// The paragraph laid out as the editor lays it out on the screen, for the device; the
// document's paint device is the device meanwhile.
const PageFormatter::Paragraph& PageFormatter::laidOut(const QTextBlock& block, QPaintDevice& device, double width,
                                                       double scale)
{
    if (current_.layout && current_.blockNumber == block.blockNumber() && device_ == &device && width_ == width)
        return current_;
    device_ = &device;
    width_ = width;
    // A layout of the block's own, not the block's layout, which belongs to the screen.
    auto layout = std::make_unique<QTextLayout>(block);
    current_.height = ParagraphLayout::layOut(*layout, block, {width, scale, true});
    current_.blockNumber = block.blockNumber();
    current_.layout = std::move(layout);
    return current_;
}

int PageFormatter::formatPage(const QTextDocument& source, const FormatRangeRequest& request, bool render)
{
    const int length = source.characterCount() - 1;
    const int first = std::clamp(int(request.chrg.cpMin), 0, length);
    const int end = request.chrg.cpMax < 0 ? length : std::clamp(int(request.chrg.cpMax), first, length);
    const DeviceContext& target = request.hdcTarget ? request.hdcTarget : request.hdc;
    if (!target || first >= end)
        return first;
    const QRectF rect(QPointF(toDevice(request.rc.left, target.dpiX), toDevice(request.rc.top, target.dpiY)),
                      QPointF(toDevice(request.rc.right, target.dpiX), toDevice(request.rc.bottom, target.dpiY)));
    // Not even one line can go into an empty rectangle.
    if (rect.width() < 1 || rect.height() < 1)
        return first;

    watch(source);
    QPainter* painter = render && request.hdc ? request.hdc.painter : nullptr;
    const richdoc::Furniture* furniture = painter ? richdoc::furnitureOf(source) : nullptr;
    if (furniture && furniture->stories.empty())
        furniture = nullptr;
    // Counted before this page is laid out, which the count would lay out again.
    const PageFurniture::PageNumbers numbers =
        furniture ? pageNumbers(source, request, first) : PageFurniture::PageNumbers{};
    QPaintDevice& device = *target.painter->device();
    // Fonts and pictures are measured for the target, and drawn with what was measured.
    const ParagraphLayout::DeviceScope measuredForTarget(source, device);
    // The document's lengths are the screen's pixels: as the editor shows them, in inches.
    const double scale = ParagraphLayout::scaleAt(target.dpiY);
    if (painter) {
        painter->save();
        painter->setPen(Qt::black);
    }

    bool pageHasLine = false;
    double pageY = 0; // how far down the drawing rectangle the page has got
    int next = length;
    bool full = false;
    const bool tables = TableLayout::mayHaveTables(source);
    for (QTextBlock block = source.findBlock(first); block.isValid() && !full; block = block.next()) {
        if (!block.isVisible())
            continue;
        if (const auto band = tables ? TableLayout::bandOf(block) : std::nullopt) {
            const BandOnPage placed = placeBand(*band, first, rect, pageY, pageHasLine, scale, painter);
            // It was put on the page (whole or in part), or it follows what is there.
            pageHasLine = true;
            if (placed.next >= 0) {
                next = placed.next;
                full = true;
                break;
            }
            pageY = placed.pageY;
            block = band->last;
            continue;
        }
        const Paragraph& paragraph = laidOut(block, device, rect.width(), scale);
        const QTextLayout& layout = *paragraph.layout;
        // Finding a block's position walks the document's block tree: once a paragraph.
        const int start = block.position();
        int lineIndex = 0;
        if (start < first)
            lineIndex = std::max(0, layout.lineForTextPosition(first - start).lineNumber());
        if (pageHasLine && lineIndex == 0 && breaksBefore(block)) {
            next = start;
            break;
        }
        // Where the paragraph's own top falls on this page.
        const double top = pageY - (lineIndex == 0 ? 0 : layout.lineAt(lineIndex).y());
        for (int i = lineIndex; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const int at = start + line.textStart();
            if (at >= end || (pageHasLine && top + line.y() + line.height() > rect.height())) {
                next = std::max(at, first);
                full = true;
                break;
            }
            if (painter) {
                const QPointF origin(rect.left(), rect.top() + top);
                line.draw(painter, origin);
                ParagraphLayout::drawLeaders(*painter, layout, line, block, origin);
            }
            pageHasLine = true;
        }
        if (full)
            break;
        pageY = top + paragraph.height;
        if (pageHasLine && breaksAfter(block) && block.next().isValid()) {
            next = block.next().position();
            break;
        }
    }
    if (painter)
        painter->restore();
    if (furniture) {
        // The sheet's edges: a paged device knows its paper; elsewhere the unprintable
        // band below is taken to be as deep as the one above.
        PageFurniture::Sheet sheet;
        sheet.body = rect;
        sheet.paperTop = -request.hdc.physicalOffsetY;
        sheet.paperBottom = toDevice(request.rcPage.bottom, target.dpiY) + request.hdc.physicalOffsetY;
        if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(painter->device()))
            sheet.paperBottom = paged->pageLayout().fullRectPixels(int(std::lround(target.dpiY))).height() -
                                request.hdc.physicalOffsetY;
        PageFurniture::draw(*furniture, numbers, sheet, device, target.dpiY, scale, *painter);
    }
    return pageHasLine ? next : first;
}

PageFurniture::PageNumbers PageFormatter::pageNumbers(const QTextDocument& source, const FormatRangeRequest& request,
                                                      int first)
{
    const DeviceContext& target = request.hdcTarget ? request.hdcTarget : request.hdc;
    const QPaintDevice* device = target.painter->device();
    if (pageStarts_.empty() || startsRevision_ != source.revision() || !(startsRect_ == request.rc) ||
        startsDevice_ != device) {
        // The pages as the print loop asks for them, from the first, without drawing.
        PageFormatter counter;
        FormatRangeRequest count = request;
        count.hdc = target;
        count.chrg = CharRange{0, -1};
        const int length = source.characterCount() - 1;
        pageStarts_.assign(1, 0);
        for (;;) {
            const int next = counter.formatPage(source, count, false);
            if (next >= length || next <= count.chrg.cpMin)
                break;
            pageStarts_.push_back(next);
            count.chrg.cpMin = next;
        }
        startsRevision_ = source.revision();
        startsRect_ = request.rc;
        startsDevice_ = device;
    }
    const auto page = std::upper_bound(pageStarts_.begin(), pageStarts_.end(), first) - pageStarts_.begin();
    return {int(std::max<std::ptrdiff_t>(page, 1)), int(pageStarts_.size())};
}

PageFormatter::BandOnPage PageFormatter::placeBand(const TableLayout::Band& band, int first, const QRectF& rect,
                                                   double pageY, bool pageHasLine, double scale, QPainter* painter)
{
    // The band's paragraphs in layouts of their own, laid out for the device.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    const auto layOutBlock = [&](const QTextBlock& block, qreal width) -> qreal {
        auto layout = std::make_unique<QTextLayout>(block);
        const qreal height = ParagraphLayout::layOut(*layout, block, {width, scale, true});
        layouts.push_back(std::move(layout));
        return height;
    };
    const TableLayout::Geometry geometry = TableLayout::layOut(band, {QPointF(0, 0), rect.width(), scale}, layOutBlock);

    struct Line {
        const QTextLayout* layout;
        QTextBlock block;
        QTextLine line;
        QPointF origin; // of its paragraph, in the band
        int position;   // of its first character
        double top, bottom;
    };
    std::vector<Line> lines;
    for (std::size_t i = 0; i < geometry.blocks.size(); ++i) {
        const TableLayout::Placed& placed = geometry.blocks[i];
        const QTextLayout* layout = layouts[i].get();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const double top = placed.position.y() + line.y();
            lines.push_back({layout, placed.block, line, placed.position, placed.block.position() + line.textStart(),
                             top, top + line.height()});
        }
    }

    // A band taller than a page is cut, from its top, at the highest line that does not
    // fit under the cut before; each page after the first begins with the first character
    // of the band (in document order) below its cut. An oversize band always begins a
    // page, so the cuts are the same whichever page asks.
    const double room = rect.height();
    const auto cutAfter = [&](double from) {
        double to = geometry.height;
        for (const Line& l : lines) {
            if (l.top > from && l.bottom - from > room)
                to = std::min(to, l.top);
        }
        return to;
    };
    const auto firstBelow = [&](double cut) {
        int position = -1;
        for (const Line& l : lines) {
            if (l.top >= cut && (position < 0 || l.position < position))
                position = l.position;
        }
        return position;
    };
    const bool resuming = first > band.first.position();
    if (!resuming && pageHasLine && pageY + geometry.height > room)
        return {band.first.position(), pageY}; // the band goes to the next page whole
    double from = 0, to = geometry.height;
    int next = -1;
    if (resuming || geometry.height > room) {
        std::vector<double> cuts{0};
        std::vector<int> starts{band.first.position()};
        for (double cut = cutAfter(0); cut < geometry.height; cut = cutAfter(cut)) {
            const int start = firstBelow(cut);
            if (start <= starts.back())
                continue; // nothing new begins below this cut: it joins the page before
            cuts.push_back(cut);
            starts.push_back(start);
        }
        std::size_t k = 0;
        while (k + 1 < starts.size() && starts[k + 1] <= first)
            ++k;
        from = cuts[k];
        if (k + 1 < cuts.size()) {
            to = cuts[k + 1];
            next = starts[k + 1];
        }
    }

    if (painter) {
        painter->save();
        const QPointF offset(rect.left(), rect.top() + pageY - from);
        painter->setClipRect(QRectF(rect.left() - rect.width(), rect.top() + pageY, 3 * rect.width(), to - from));
        painter->translate(offset);
        const QRectF visible(-rect.width(), from, 3 * rect.width(), to - from);
        TableLayout::drawBackgrounds(*painter, geometry, visible);
        for (const Line& l : lines) {
            if (l.top >= from && l.top < to) {
                l.line.draw(painter, l.origin);
                ParagraphLayout::drawLeaders(*painter, *l.layout, l.line, l.block, l.origin);
            }
        }
        TableLayout::drawBorders(*painter, geometry, scale, visible);
        painter->restore();
    }
    return {next, pageY + (to - from)};
}
