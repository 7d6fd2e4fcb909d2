/*
 * Reads a paragraph's border from a list of twelve numbers and draws it beside a laid-out slice of
 * the paragraph. of() yields the four sides, or nothing when every width is zero. draw() sets the
 * side lines a gap outside the paragraph's margins, or at a text box's padding. It draws the top
 * and bottom lines only where the slice opens or closes the paragraph and the block beyond has a
 * different frame. In this way paragraphs in a row with equal borders join into one box.
 */
#include "platform/richtext/ParagraphBorders.h"

#include "platform/richdoc/Conventions.h"

#include <QPainter>
#include <QTextBlockFormat>

#include <algorithm>

namespace ParagraphBorders {

namespace {

// How far outside its margins a paragraph's border stands, in pixels.
constexpr qreal BorderGap = 4;

// An invalid neighbour, at the document's start or end, always closes the frame.
bool sameFrame(const QTextBlock& a, const QTextBlock& b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    const QTextBlockFormat fa = a.blockFormat(), fb = b.blockFormat();
    return fa.property(richdoc::ParagraphBordersProperty) == fb.property(richdoc::ParagraphBordersProperty) &&
           fa.intProperty(richdoc::TextBoxProperty) == fb.intProperty(richdoc::TextBoxProperty);
}

} // namespace

std::optional<std::array<TableLayout::Border, 4>> of(const QTextBlockFormat& format)
{
    if (!format.hasProperty(richdoc::ParagraphBordersProperty))
        return std::nullopt;
    const QList<qreal> list = format.property(richdoc::ParagraphBordersProperty).value<QList<qreal>>();
    // The list holds three numbers for each side, in the order left, top, right, bottom: width,
    // line style and colour as RGBA. A list of any other length means no border. Each value is
    // clamped to the range its type can take.
    if (list.size() != 12)
        return std::nullopt;
    std::array<TableLayout::Border, 4> sides{};
    bool any = false;
    for (std::size_t side = 0; side < 4; ++side) {
        const qsizetype at = qsizetype(side) * 3;
        TableLayout::Border& b = sides[side];
        b.width = std::clamp<qreal>(list[at], 0, 96);
        b.line = richdoc::BorderLine(char(std::clamp<qreal>(list[at + 1], 0, 127)));
        b.brush = QBrush(QColor::fromRgba(QRgb(std::clamp<qreal>(list[at + 2], 0, 0xffffffffu))));
        any = any || b.width > 0;
    }
    if (!any)
        return std::nullopt;
    return sides;
}

void draw(QPainter& painter, const QTextBlock& block, const QRectF& slice, bool top, bool bottom, qreal scale)
{
    const QTextBlockFormat format = block.blockFormat();
    const auto sides = of(format);
    if (!sides)
        return;
    const auto& [left, over, right, under] = *sides;
    qreal x0 = 0, x1 = 0;
    if (format.hasProperty(richdoc::TextBoxProperty)) {
        // The frame's line lies just inside where the box's paragraphs began.
        x0 = format.leftMargin() - richdoc::TextBoxPadding - left.width / 2;
        x1 = slice.width() / scale - format.rightMargin() + richdoc::TextBoxPadding + right.width / 2;
    } else {
        x0 = format.leftMargin() - BorderGap - left.width / 2;
        x1 = slice.width() / scale - format.rightMargin() + BorderGap + right.width / 2;
    }
    const qreal l = slice.left() + x0 * scale, r = slice.left() + x1 * scale;
    // When the margins leave no room between the two sides, nothing is drawn.
    if (r <= l)
        return;
    const bool opens = top && !sameFrame(block.previous(), block);
    const bool closes = bottom && !sameFrame(block, block.next());
    // The top and bottom lines are inset by half their device width, at least half a pixel, so
    // that they fall inside the slice.
    const qreal t = slice.top() + (opens ? std::max<qreal>(1, over.width * scale) / 2 : 0);
    const qreal b = slice.bottom() - (closes ? std::max<qreal>(1, under.width * scale) / 2 : 0);
    TableLayout::drawSide(painter, left, Qt::Vertical, l, slice.top(), slice.bottom(), true, scale);
    TableLayout::drawSide(painter, right, Qt::Vertical, r, slice.top(), slice.bottom(), false, scale);
    if (opens)
        TableLayout::drawSide(painter, over, Qt::Horizontal, t, l, r, true, scale);
    if (closes)
        TableLayout::drawSide(painter, under, Qt::Horizontal, b, l, r, false, scale);
}

} // namespace ParagraphBorders
