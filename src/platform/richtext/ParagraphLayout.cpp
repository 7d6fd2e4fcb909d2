#include "platform/richtext/ParagraphLayout.h"

#include "platform/richdoc/Conventions.h"
#include "platform/system/Twips.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ParagraphLayout {

namespace {

// The resolution Qt gives the screen's fonts and tab stops: those in the screen's pixels
// go to a device's pixels by that device's resolution over this one.
qreal screenDpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

struct TabStops {
    QList<QTextOption::Tab> tabs; // in the screen's pixels
    QString leaders;              // one for each of the tabs
};

// The paragraph's tab stops as its lines are laid out with them. A document's stops are
// measured from the paragraph's edge, whatever its indents; Qt measures from where each
// line starts: from the first line's start, which most tabs stand in.
TabStops tabStopsOf(const QTextBlockFormat& format, Qt::LayoutDirection direction, qreal indentPixels)
{
    TabStops stops{format.tabPositions(), format.stringProperty(richdoc::TabLeadersProperty)};
    stops.leaders.resize(stops.tabs.size(), NoLeader);
    if (direction == Qt::RightToLeft)
        return stops;
    const qreal indent = format.leftMargin() + indentPixels;
    const qreal firstLine = indent + format.textIndent();
    for (QTextOption::Tab& tab : stops.tabs)
        tab.position -= firstLine;
    if (format.textIndent() < 0) {
        // A first line that starts left of the paragraph's indent (a hanging indent, as
        // lists have) has a stop at that indent: the tab after a number goes there
        // unless a stop of the paragraph's own comes before it.
        const qreal hanging = indent - firstLine;
        qsizetype at = 0;
        while (at < stops.tabs.size() && stops.tabs[at].position < hanging)
            ++at;
        if (at == stops.tabs.size() || stops.tabs[at].position != hanging) {
            stops.tabs.insert(at, QTextOption::Tab(hanging, QTextOption::LeftTab));
            stops.leaders.insert(at, NoLeader);
        }
    }
    return stops;
}

QTextCharFormat formatAt(const QTextBlock& block, int inBlock)
{
    const int at = block.position() + inBlock;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (at >= fragment.position() && at < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return block.charFormat();
}

// Fills the room from `from` to `to` on the baseline with the leader, in the font of the
// tab it stands for.
void drawLeader(QPainter& painter, QChar leader, const QTextCharFormat& format, qreal from, qreal to, qreal baseline,
                qreal gridOrigin)
{
    painter.setFont(format.font());
    if (format.foreground().style() != Qt::NoBrush)
        painter.setPen(format.foreground().color());
    const QFontMetricsF metrics(painter.font(), painter.device());
    if (leader == LineLeader || leader == ThickLineLeader) {
        // At least a pixel of the device, however fine the font's own line.
        const qreal thickness = std::max<qreal>(1, metrics.lineWidth()) * (leader == ThickLineLeader ? 2 : 1);
        painter.fillRect(QRectF(from, baseline + metrics.underlinePos(), to - from, thickness), painter.pen().color());
        return;
    }
    const qreal step = metrics.horizontalAdvance(leader);
    if (step <= 0)
        return;
    // On a grid from the line's origin, so that the leaders of lines one under another
    // stand in columns; half a leader's room free at each end.
    const qreal first = gridOrigin + std::ceil((from - gridOrigin + step / 2) / step) * step;
    const int count = int(std::floor((to - step / 2 - first) / step));
    if (count > 0)
        painter.drawText(QPointF(first, baseline), QString(count, leader));
}

// Qt's small capitals come out at the screen's resolution on any other device (a
// printer's are a twelfth of their size): they are made here as Qt makes them, on every
// device alike, lower-case letters as capitals of 70 % the size.

void makeSmallCapitals(QTextLayout& layout, const QTextBlock& block)
{
    QList<QTextLayout::FormatRange> ranges;
    QString text; // taken only for a paragraph that has small capitals
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.fontCapitalization() != QFont::SmallCaps)
            continue;
        if (text.isNull())
            text = block.text();
        const int start = fragment.position() - block.position();
        const int end = std::min<int>(start + fragment.length(), int(text.size()));
        QTextCharFormat capitals;
        capitals.setFontCapitalization(QFont::AllUppercase);
        capitals.setProperty(richdoc::SmallCapitalsProperty, true);
        QTextCharFormat small = capitals;
        const qreal points = format.hasProperty(QTextFormat::FontPointSize)
                                 ? format.fontPointSize()
                                 : block.document()->defaultFont().pointSizeF();
        // 70 % in whole pixels of the screen, as Qt gives fonts there: the same size on
        // paper then breaks lines where the screen does.
        const qreal dpi = screenDpiY();
        small.setFontPointSize(std::max<qreal>(1, std::round(std::max<qreal>(1, points) * dpi / 72 * 0.7)) * 72 / dpi);
        for (int i = start; i < end;) {
            const bool lower = text.at(i).isLower();
            int j = i + 1;
            while (j < end && text.at(j).isLower() == lower)
                ++j;
            ranges.append({i, j - i, lower ? small : capitals});
            i = j;
        }
    }
    // Other ranges (an input method's for its pre-edit text) stay.
    QList<QTextLayout::FormatRange> kept = layout.formats();
    const auto before = kept.size();
    kept.removeIf(
        [](const QTextLayout::FormatRange& r) { return r.format.hasProperty(richdoc::SmallCapitalsProperty); });
    if (ranges.isEmpty() && kept.size() == before)
        return;
    layout.setFormats(kept + ranges);
}

// Qt wraps a line at a word's end or, where no word fits, anywhere: to learn that no word
// fits it measures the line's first word to its end, so a paragraph with no break
// opportunity costs the square of its length. In a long paragraph a line whose first
// word ends soon is wrapped as Qt wraps it; otherwise it is first broken anywhere, which
// costs the line alone, and that stands where no word ends inside the line, as it would
// have been broken then too; else the line is wrapped at words again.
class LongLineBreaker {
public:
    LongLineBreaker(const QString& text, QTextLayout& layout) : text_(text), layout_(layout) {}

    // Lays `line` out at `width` as the layout's own wrap mode would.
    void layOut(QTextLine& line, qreal width)
    {
        const qsizetype stop = stopAfter(line.textStart());
        if (stop - line.textStart() <= nearBreak) {
            line.setLineWidth(width);
            return;
        }
        QTextOption option = layout_.textOption();
        const QTextOption::WrapMode mode = option.wrapMode();
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout_.setTextOption(option);
        line.setLineWidth(width);
        option.setWrapMode(mode);
        layout_.setTextOption(option);
        if (line.textStart() + line.textLength() >= stop)
            line.setLineWidth(width);
    }

private:
    // A first word this short is measured to its end at little cost.
    static constexpr qsizetype nearBreak = 256;
    // The break opportunities are found in windows of the text, each with room on either
    // side for the context the rules look at, so that no more than the text near the
    // lines is ever analysed, and nothing is for lines whose words end soon.
    static constexpr qsizetype window = 8192;
    static constexpr qsizetype context = 64;

    // The first place from `from` on where a line may end other than anywhere: a
    // break opportunity after `from`, a space or an object; the text's end if none.
    // Within nearBreak of `from`, the first space or object stands for it.
    // Lines are asked about in order, and within a run that has none the answer stays,
    // so the text is searched once.
    qsizetype stopAfter(qsizetype from)
    {
        const bool known = from_ >= 0 && from >= from_ &&
                           (from < stop_ || (from == stop_ && (stop_ == text_.size() || endsLine(stop_))));
        if (!known) {
            // A blank near enough settles it without the rules: whatever break comes
            // before it is nearer still.
            const qsizetype near = std::min(text_.size(), from + nearBreak + 1);
            qsizetype i = from;
            while (i < near && !endsLine(i))
                ++i;
            if (i == near && i < text_.size()) {
                i = from;
                while (i < text_.size() && !endsLine(i) && !(i > from && isBreak(i)))
                    ++i;
            }
            from_ = from;
            stop_ = i;
        }
        return stop_;
    }

    bool endsLine(qsizetype at) const
    {
        const QChar c = text_.at(at);
        return c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator;
    }

    bool isBreak(qsizetype at)
    {
        const bool trusted = finder_ && (at > windowStart_ + context || windowStart_ == 0) &&
                             (at < windowEnd_ - context || windowEnd_ == text_.size());
        if (!trusted) {
            windowStart_ = std::max<qsizetype>(0, at - context);
            windowEnd_ = std::min(text_.size(), at + window);
            finder_.emplace(QTextBoundaryFinder::Line, text_.constData() + windowStart_, windowEnd_ - windowStart_);
        }
        finder_->setPosition(at - windowStart_);
        return finder_->isAtBoundary();
    }

    const QString& text_;
    QTextLayout& layout_;
    std::optional<QTextBoundaryFinder> finder_;
    qsizetype windowStart_ = 0, windowEnd_ = 0;
    qsizetype from_ = -1;
    qsizetype stop_ = -1;
};

} // namespace

qreal layOut(QTextLayout& layout, const QTextBlock& block, const Room& room)
{
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();

    QTextOption option = block.document()->defaultTextOption();
    option.setTextDirection(direction);
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    // Tab stops stay in the screen's pixels: Qt takes them to the device's itself.
    const qreal indentPixels = format.indent() * block.document()->indentWidth();
    const QList<QTextOption::Tab> tabs = tabStopsOf(format, direction, indentPixels).tabs;
    if (!tabs.isEmpty())
        option.setTabs(tabs);
    if (format.nonBreakableLines() || !room.wraps)
        option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    makeSmallCapitals(layout, block);

    const qreal scale = room.scale;
    const qreal indent = indentPixels * scale;
    const qreal left = format.leftMargin() * scale + (direction == Qt::RightToLeft ? 0 : indent);
    const qreal right = format.rightMargin() * scale + (direction == Qt::RightToLeft ? indent : 0);
    const qreal lineWidth = std::max<qreal>(1, room.width - left - right);

    std::optional<LongLineBreaker> breaker;
    QString text;
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere && block.length() > longParagraph) {
        text = block.text();
        if (layout.preeditAreaText().isEmpty())
            breaker.emplace(text, layout);
    }

    qreal y = format.topMargin() * scale;
    bool first = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        qreal x = left;
        qreal width = lineWidth;
        if (first) {
            const qreal textIndent = format.textIndent() * scale;
            if (direction != Qt::RightToLeft)
                x += textIndent;
            width -= textIndent;
            first = false;
        }
        if (breaker)
            breaker->layOut(line, std::max<qreal>(1, width));
        else
            line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(x, y));
        y += format.lineHeight(line.height(), scale);
    }
    layout.endLayout();
    return y + format.bottomMargin() * scale;
}

void drawLeaders(QPainter& painter, const QTextLayout& layout, const QTextLine& line, const QTextBlock& block,
                 const QPointF& origin)
{
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    if (!format.hasProperty(richdoc::TabLeadersProperty) || direction == Qt::RightToLeft)
        return;
    // A block's layout keeps no text of its own; pre-edit text is not the block's either.
    const QString text = block.text();
    if (!layout.preeditAreaText().isEmpty())
        return;
    const int end = line.textStart() + line.textLength();
    qsizetype tab = text.indexOf(u'\t', line.textStart());
    if (tab < 0 || tab >= end)
        return;
    const TabStops stops = tabStopsOf(format, direction, format.indent() * block.document()->indentWidth());
    const QPaintDevice* device = block.document()->documentLayout()->paintDevice();
    const qreal toDevice = device ? device->logicalDpiY() / screenDpiY() : 1.0;
    // Qt finds a tab's stop from where the line's text starts, alignment and all; it
    // gives no place left of the paragraph's edge, where a hanging line may start.
    const qreal lineStart = line.x() < 0 ? line.x() : line.cursorToX(line.textStart());
    painter.save();
    for (; tab >= 0 && tab < end; tab = text.indexOf(u'\t', tab + 1)) {
        const qreal from = line.cursorToX(int(tab)), to = line.cursorToX(int(tab) + 1);
        if (to - from < 1)
            continue;
        // The stop Qt took: the first beyond where the tab begins.
        qsizetype stop = 0;
        while (stop < stops.tabs.size() && stops.tabs[stop].position * toDevice <= from - lineStart)
            ++stop;
        if (stop == stops.tabs.size() || stops.leaders[stop] == NoLeader)
            continue;
        drawLeader(painter, stops.leaders[stop], formatAt(block, int(tab)), origin.x() + from, origin.x() + to,
                   origin.y() + line.y() + line.ascent(), origin.x());
    }
    painter.restore();
}

qreal heightOf(const QTextLayout& layout, const QTextBlock& block, qreal scale)
{
    const QTextBlockFormat format = block.blockFormat();
    qreal y = format.topMargin() * scale;
    for (int i = 0; i < layout.lineCount(); ++i)
        y += format.lineHeight(layout.lineAt(i).height(), scale);
    return y + format.bottomMargin() * scale;
}

qreal scaleAt(qreal dpi)
{
    const qreal screenDpi = Twips::PerInch / Twips::fromPixelsY(1.0);
    // A widget has the screen's resolution rounded to whole dots: that is the screen.
    if (std::lround(dpi) == std::lround(screenDpi))
        return 1;
    return dpi / screenDpi;
}

qreal scaleFor(const QPaintDevice* device)
{
    return device ? scaleAt(device->logicalDpiY()) : 1;
}

DeviceScope::DeviceScope(const QTextDocument& document, QPaintDevice& device)
    : layout_(document.documentLayout()), previous_(layout_->paintDevice())
{
    layout_->setPaintDevice(&device);
}

DeviceScope::~DeviceScope()
{
    if (layout_)
        layout_->setPaintDevice(previous_);
}

} // namespace ParagraphLayout
