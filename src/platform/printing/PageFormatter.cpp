#include "platform/printing/PageFormatter.h"

#include "platform/printing/PageFurniture.h"
#include "platform/printing/PageStories.h"
#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richtext/ParagraphLayout.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/TableLayout.h"
#include "platform/system/Twips.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

double toDevice(std::int32_t twips, double dpi)
{
    return twips * dpi / Twips::PerInch;
}

QRectF toDevice(const TwipsRect& r, const DeviceContext& dc)
{
    return QRectF(QPointF(toDevice(r.left, dc.dpiX), toDevice(r.top, dc.dpiY)),
                  QPointF(toDevice(r.right, dc.dpiX), toDevice(r.bottom, dc.dpiY)));
}

} // namespace

int FormatRange(RichTextBox& control, bool render, const FormatRangeRequest* request)
{
    auto* formatter = control.findChild<PageFormatter*>(QString(), Qt::FindDirectChildrenOnly);
    if (!request) {
        delete formatter;
        return 0;
    }
    if (!formatter)
        formatter = new PageFormatter(&control);
    return formatter->formatPage(*control.document(), *request, render);
}

PageFormatter::PageFormatter(QObject* parent) : QObject(parent) {}

PageFormatter::~PageFormatter() = default;

void PageFormatter::release()
{
    disconnect(sourceChanged_);
    disconnect(sourceDestroyed_);
    bands_.forget();
    pageStarts_.clear();
    marks_.reset();
    countedStarts_.clear();
    source_ = nullptr;
}

void PageFormatter::watch(const QTextDocument& source)
{
    if (source_ == &source)
        return;
    release();
    source_ = &source;
    // An edit between two requests makes what was laid out stale.
    sourceChanged_ = connect(&source, &QTextDocument::contentsChange, this, [this] {
        bands_.forget();
        pageStarts_.clear();
        marks_.reset();
    });
    sourceDestroyed_ = connect(&source, &QObject::destroyed, this, [this] { release(); });
}

int PageFormatter::pageNumberAt(int first)
{
    // A print run asks for its pages in order from the first; a run that starts again
    // from the top starts counting again.
    if (first == 0)
        pageStarts_.clear();
    auto at = std::lower_bound(pageStarts_.begin(), pageStarts_.end(), first);
    if (at == pageStarts_.end() || *at != first)
        at = pageStarts_.insert(at, first);
    return int(at - pageStarts_.begin()) + 1;
}

void PageFormatter::countPages(const QTextDocument& source, const FormatRangeRequest& request)
{
    const DeviceContext& target = request.hdcTarget ? request.hdcTarget : request.hdc;
    const QPaintDevice* device = target.painter->device();
    if (!countedStarts_.empty() && countedRevision_ == source.revision() && countedRect_ == request.rc &&
        countedDevice_ == device)
        return;
    // The pages as the print loop asks for them, from the first, without drawing.
    PageFormatter counter;
    FormatRangeRequest count = request;
    count.hdc = target;
    count.chrg = CharRange{0, -1};
    const int length = source.characterCount() - 1;
    countedStarts_.assign(1, 0);
    for (;;) {
        const int next = counter.formatPage(source, count, false);
        if (next >= length || next <= count.chrg.cpMin)
            break;
        countedStarts_.push_back(next);
        count.chrg.cpMin = next;
    }
    sectionStarts_.clear();
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        const int number = block.blockFormat().intProperty(richdoc::SectionProperty);
        if (number > 0 && number == int(sectionStarts_.size()) + 1)
            sectionStarts_.push_back(block.position());
    }
    countedRevision_ = source.revision();
    countedRect_ = request.rc;
    countedDevice_ = device;
}

void PageFormatter::numberPage(PageFrame& frame, int first) const
{
    if (countedStarts_.empty())
        return;
    // The page holding a position: the last that begins at or before it.
    const auto pageOf = [&](int position) {
        return int(std::upper_bound(countedStarts_.begin(), countedStarts_.end(), position) - countedStarts_.begin());
    };
    frame.number = std::max(1, pageOf(first));
    frame.pages = int(countedStarts_.size());
    const auto section = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), first);
    frame.section = int(section - sectionStarts_.begin());
    const int firstPage = frame.section == 0 ? 1 : pageOf(sectionStarts_[std::size_t(frame.section - 1)]);
    const int lastPage = section == sectionStarts_.end() ? frame.pages : std::max(firstPage, pageOf(*section) - 1);
    frame.pageInSection = frame.number - firstPage + 1;
    frame.sectionPages = lastPage - firstPage + 1;
}

int PageFormatter::formatPage(const QTextDocument& source, const FormatRangeRequest& request, bool render)
{
    const int length = source.characterCount() - 1;
    const int first = std::clamp(int(request.chrg.cpMin), 0, length);
    const int end = request.chrg.cpMax < 0 ? length : std::clamp(int(request.chrg.cpMax), first, length);
    const DeviceContext& target = request.hdcTarget ? request.hdcTarget : request.hdc;
    if (!target || first >= end)
        return first;
    const QRectF rect = toDevice(request.rc, target);
    // Not even one line can go into an empty rectangle.
    if (rect.width() < 1 || rect.height() < 1)
        return first;

    watch(source);
    QPainter* const painter = render && request.hdc ? request.hdc.painter : nullptr;
    // Headers and footers need the pages counted, for their numbers and sections, before
    // this page is laid out (the count lays the document out from its start).
    const richdoc::Furniture* stories = painter ? richdoc::furnitureOf(source) : nullptr;
    if (stories && PageStories::hasStories(*stories))
        countPages(source, request);
    QPaintDevice& device = *target.painter->device();
    // Fonts and pictures are measured for the target, and drawn with what was measured.
    const ParagraphLayout::DeviceScope measuredForTarget(source, device);
    PageBody body;
    body.rect = rect;
    body.device = &device;
    // The document's lengths are the screen's pixels: as the editor shows them, in inches.
    body.scale = ParagraphLayout::scaleAt(target.dpiY);
    body.painter = painter;
    if (!marks_)
        marks_ = noteMarksOf(source);
    PageFrame frame{rect, toDevice(request.rcPage, target), target.dpiX, target.dpiY, body.scale, pageNumberAt(first)};
    if (stories)
        numberPage(frame, first);
    // The sheet's edges: a paged device knows its paper; elsewhere the unprintable band
    // below is taken to be as deep as the one above.
    frame.paperTop = -request.hdc.physicalOffsetY;
    frame.paperBottom = frame.page.bottom() + request.hdc.physicalOffsetY;
    if (const auto* paged = painter ? dynamic_cast<const QPagedPaintDevice*>(painter->device()) : nullptr)
        frame.paperBottom =
            paged->pageLayout().fullRectPixels(int(std::lround(target.dpiY))).height() - request.hdc.physicalOffsetY;
    PageFurniture furniture(source, frame, *marks_, device);
    if (body.painter) {
        body.painter->save();
        body.painter->setPen(Qt::black);
    }

    int next = length;
    const bool tables = TableLayout::mayHaveTables(source);
    for (QTextBlock block = source.findBlock(first); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        std::optional<int> pageEnds;
        if (const auto band = tables ? TableLayout::bandOf(block) : std::nullopt) {
            pageEnds = bands_.placeTable(*band, first, body, furniture);
            block = band->last;
        } else {
            pageEnds = bands_.placeParagraph(block, first, end, body, furniture);
        }
        if (pageEnds) {
            next = *pageEnds;
            break;
        }
    }
    if (body.painter) {
        if (body.hasLine)
            furniture.draw(*body.painter, body.y, next >= length);
        body.painter->restore();
    }
    return body.hasLine ? next : first;
}
