/*
 * Works on the reader's states: removeUnshown strips characters that must not stand as text, and
 * applyStyle fills a character or paragraph state from a style. Each property still at its default
 * value takes the style's, and each flag is set when either the state or the style sets it.
 */
#include "platform/rtf/RtfState.h"

namespace rtf {

namespace {

template <typename T> void takeDefault(T& value, const T& styled, const T& unset)
{
    // A value equal to the default counts as unset, whether or not it was given.
    if (value == unset)
        value = styled;
}

} // namespace

void removeUnshown(QString& text)
{
    // Drops controls except tab, U+2029 and U+FDD0 and U+FDD1.
    text.removeIf([](QChar ch) {
        return (ch.unicode() < 0x20 && ch != u'\t') || ch == QChar::ParagraphSeparator || ch.unicode() == 0xFDD0 ||
               ch.unicode() == 0xFDD1;
    });
}

void applyStyle(CharState& c, const CharState& style)
{
    // The defaults compared with are those of a state built with no settings.
    const CharState unset;
    takeDefault(c.font, style.font, unset.font);
    takeDefault(c.halfPoints, style.halfPoints, unset.halfPoints);
    takeDefault(c.color, style.color, unset.color);
    takeDefault(c.background, style.background, unset.background);
    takeDefault(c.highlight, style.highlight, unset.highlight);
    takeDefault(c.raise, style.raise, unset.raise);
    takeDefault(c.underline, style.underline, unset.underline);
    takeDefault(c.vertical, style.vertical, unset.vertical);
    // Flags are joined with or: a style can turn one on but never off.
    c.bold = c.bold || style.bold;
    c.italic = c.italic || style.italic;
    c.strike = c.strike || style.strike;
    c.caps = c.caps || style.caps;
    c.smallCaps = c.smallCaps || style.smallCaps;
    c.hidden = c.hidden || style.hidden;
}

void applyStyle(ParaState& p, const ParaState& style)
{
    const ParaState unset;
    // Tab stops and their leaders are taken together, so they stay paired.
    if (p.tabs.isEmpty()) {
        p.tabs = style.tabs;
        p.leaders = style.leaders;
    }
    takeDefault(p.leftIndent, style.leftIndent, unset.leftIndent);
    takeDefault(p.rightIndent, style.rightIndent, unset.rightIndent);
    takeDefault(p.firstIndent, style.firstIndent, unset.firstIndent);
    takeDefault(p.spaceBefore, style.spaceBefore, unset.spaceBefore);
    takeDefault(p.spaceAfter, style.spaceAfter, unset.spaceAfter);
    // A line spacing of 0 counts as unset; its multiple goes with it.
    if (p.lineSpacing == 0) {
        p.lineSpacing = style.lineSpacing;
        p.lineMultiple = style.lineMultiple;
    }
    takeDefault(p.alignment, style.alignment, unset.alignment);
    p.pageBreakBefore = p.pageBreakBefore || style.pageBreakBefore;
    p.keepTogether = p.keepTogether || style.keepTogether;
    p.rightToLeft = p.rightToLeft || style.rightToLeft;
}

} // namespace rtf
