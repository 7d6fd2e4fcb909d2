#include "platform/richtext/ParagraphLayout.h"

#include "platform/system/Twips.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ParagraphLayout {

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
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    if (!tabs.isEmpty())
        option.setTabs(tabs);
    if (format.nonBreakableLines() || !room.wraps)
        option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);

    const qreal scale = room.scale;
    const qreal indent = format.indent() * block.document()->indentWidth() * scale;
    const qreal left = format.leftMargin() * scale + (direction == Qt::RightToLeft ? 0 : indent);
    const qreal right = format.rightMargin() * scale + (direction == Qt::RightToLeft ? indent : 0);
    const qreal lineWidth = std::max<qreal>(1, room.width - left - right);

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
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(x, y));
        y += format.lineHeight(line.height(), scale);
    }
    layout.endLayout();
    return y + format.bottomMargin() * scale;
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
