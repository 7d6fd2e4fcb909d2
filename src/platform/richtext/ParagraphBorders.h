#pragma once

#include "platform/richtext/TableLayout.h"

#include <QRectF>
#include <QTextBlock>

#include <array>
#include <optional>

class QPainter;

// A paragraph's border and a text box's frame (richdoc::ParagraphBordersProperty), on
// the screen and on paper alike. Paragraphs one after the other with the same borders
// share one frame: its top line over the first, its bottom line under the last, its
// sides beside them all. A paragraph's frame stands a little outside its margins; a text
// box's at its paragraphs' margins less the box's padding and line.
namespace ParagraphBorders {

// The block's sides, left, top, right and bottom; nothing for a block without a border.
std::optional<std::array<TableLayout::Border, 4>> of(const QTextBlockFormat& format);

// Draws the frame beside a slice of `block` laid out at `slice.left()` with
// `slice.width()` of room, from `slice.top()` to `slice.bottom()`, in device units
// (`scale` to a screen pixel). `top`: the slice begins the paragraph, `bottom`: it ends it.
void draw(QPainter& painter, const QTextBlock& block, const QRectF& slice, bool top, bool bottom, qreal scale);

} // namespace ParagraphBorders
