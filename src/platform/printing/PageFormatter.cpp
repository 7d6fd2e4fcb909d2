#include "platform/printing/PageFormatter.h"

#include "platform/richtext/ParagraphLayout.h"
#include "platform/system/Twips.h"

#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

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
    QPaintDevice& device = *target.painter->device();
    // Fonts and pictures are measured for the target, and drawn with what was measured.
    const ParagraphLayout::DeviceScope measuredForTarget(source, device);
    // The document's lengths are the screen's pixels: as the editor shows them, in inches.
    const double scale = ParagraphLayout::scaleAt(target.dpiY);
    QPainter* painter = render && request.hdc ? request.hdc.painter : nullptr;
    if (painter) {
        painter->save();
        painter->setPen(Qt::black);
    }

    bool pageHasLine = false;
    double pageY = 0; // how far down the drawing rectangle the page has got
    int next = length;
    bool full = false;
    for (QTextBlock block = source.findBlock(first); block.isValid() && !full; block = block.next()) {
        if (!block.isVisible())
            continue;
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
            if (painter)
                line.draw(painter, QPointF(rect.left(), rect.top() + top));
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
    return pageHasLine ? next : first;
}
