#include "platform/printing/PageBands.h"

#include "platform/printing/PageFurniture.h"
#include "platform/richtext/ParagraphLayout.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

bool breaksBefore(const QTextBlock& block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

bool breaksAfter(const QTextBlock& block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
}

} // namespace

PageBands::PageBands() = default;

PageBands::~PageBands() = default;

void PageBands::forget()
{
    current_ = Paragraph{};
    device_ = nullptr;
    width_ = 0;
}

// The paragraph laid out as the editor lays it out on the screen, for the device; the
// document's paint device is the device meanwhile.
const PageBands::Paragraph& PageBands::laidOut(const QTextBlock& block, QPaintDevice& device, double width,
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

std::optional<int> PageBands::placeParagraph(const QTextBlock& block, int first, int end, PageBody& body,
                                             PageFurniture& furniture)
{
    const Paragraph& paragraph = laidOut(block, *body.device, body.rect.width(), body.scale);
    const QTextLayout& layout = *paragraph.layout;
    // Finding a block's position walks the document's block tree: once a paragraph.
    const int start = block.position();
    int lineIndex = 0;
    if (start < first)
        lineIndex = std::max(0, layout.lineForTextPosition(first - start).lineNumber());
    if (body.hasLine && lineIndex == 0 && breaksBefore(block))
        return start;
    // Where the paragraph's own top falls on this page.
    const double top = body.y - (lineIndex == 0 ? 0 : layout.lineAt(lineIndex).y());
    for (int i = lineIndex; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int at = start + line.textStart();
        if (at >= end)
            return std::max(at, first);
        // The line goes on the page when it and whatever furniture it brings (its notes)
        // fit; the first line of a page always does.
        const int lineEnd = at + line.textLength();
        const double bottom = top + line.y() + line.height();
        if (body.hasLine && !furniture.fits(at, lineEnd, bottom))
            return std::max(at, first);
        if (body.painter) {
            const QPointF origin(body.rect.left(), body.rect.top() + top);
            line.draw(body.painter, origin);
            ParagraphLayout::drawLeaders(*body.painter, layout, line, block, origin);
        }
        furniture.placed(at, lineEnd);
        body.hasLine = true;
    }
    body.y = top + paragraph.height;
    if (body.hasLine && breaksAfter(block) && block.next().isValid())
        return block.next().position();
    return std::nullopt;
}

std::optional<int> PageBands::placeTable(const TableLayout::Band& band, int first, PageBody& body)
{
    const QRectF& rect = body.rect;
    const double scale = body.scale;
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
    // It is put on the page (whole or in part), or it follows what is there.
    const bool pageHadLine = std::exchange(body.hasLine, true);
    if (!resuming && pageHadLine && body.y + geometry.height > room)
        return band.first.position(); // the band goes to the next page whole
    double from = 0, to = geometry.height;
    std::optional<int> next;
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

    if (QPainter* painter = body.painter) {
        painter->save();
        const QPointF offset(rect.left(), rect.top() + body.y - from);
        painter->setClipRect(QRectF(rect.left() - rect.width(), rect.top() + body.y, 3 * rect.width(), to - from));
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
    body.y += to - from;
    return next;
}
