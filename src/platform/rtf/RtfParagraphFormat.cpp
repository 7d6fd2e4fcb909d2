/*
 * Sets the current group's paragraph state from paragraph control words, and builds a block format
 * from such a state. paragraphFormat edits the ParaState of the current group, and for \s its
 * CharState too. It clamps twip values to ±MaxTwips, or to 0..MaxTwips where negatives have no
 * meaning. Tab stops are assembled over several words: \tq* and \tl* set the pending type and
 * leader, and \tx uses them and then resets them. blockFormat sets only the properties that differ
 * from a default QTextBlockFormat, then adds the text box frame or the paragraph borders.
 */
#include "platform/rtf/RtfReaderPrivate.h"

#include "platform/richdoc/Conventions.h"

#include <algorithm>

// Paragraph formatting: \pard, alignment, indents, spacing, tab stops, keeping and
// breaking, direction, paragraph styles; and the block format made of a state.

namespace rtf {

void Reader::paragraphFormat(Kw kw, const Token& t)
{
    const int p = t.parameter;
    // A word without a parameter turns a flag on; with one, only 0 turns it off, so \keep and
    // \keep1 set keepTogether and \keep0 clears it.
    const bool on = !t.hasParameter || p != 0;
    GroupState& s = state();
    CharState& c = s.chars;
    ParaState& para = s.para;
    const Destination dest = s.destination;
    switch (kw) {
    // Resets all paragraph properties, tabs and pending tab settings included; the character state
    // is left as it is.
    case Kw::Pard: para = ParaState{}; break;
    case Kw::Ql: para.alignment = Qt::AlignLeft; break;
    case Kw::Qc: para.alignment = Qt::AlignHCenter; break;
    case Kw::Qr: para.alignment = Qt::AlignRight; break;
    case Kw::Qj: para.alignment = Qt::AlignJustify; break;
    case Kw::Li: para.leftIndent = std::clamp(p, -MaxTwips, MaxTwips); break;
    case Kw::Ri: para.rightIndent = std::clamp(p, -MaxTwips, MaxTwips); break;
    case Kw::Fi: para.firstIndent = std::clamp(p, -MaxTwips, MaxTwips); break;
    case Kw::Sb: para.spaceBefore = std::clamp(p, 0, MaxTwips); break;
    case Kw::Sa: para.spaceAfter = std::clamp(p, 0, MaxTwips); break;
    // A negative value is kept, because blockFormat reads it as an exact line height.
    case Kw::Sl: para.lineSpacing = std::clamp(p, -MaxTwips, MaxTwips); break;
    case Kw::SlMult: para.lineMultiple = on; break;
    case Kw::Tx:
        // At most 256 stops are kept, but extra \tx words still reset the pending type and leader
        // below.
        if (para.tabs.size() < 256) {
            para.tabs.append(QTextOption::Tab(std::clamp(p, 0, MaxTwips) / TwipsPerUnit, para.nextTabType));
            para.leaders.append(para.nextLeader);
        }
        // A type or leader applies only to the stop its \tx ends; later stops start from left tabs
        // without leaders again.
        para.nextTabType = QTextOption::LeftTab;
        para.nextLeader = ParagraphLayout::NoLeader;
        break;
    case Kw::TlDot: para.nextLeader = ParagraphLayout::DotLeader; break;
    case Kw::TlHyph: para.nextLeader = ParagraphLayout::HyphenLeader; break;
    case Kw::TlUl: para.nextLeader = ParagraphLayout::LineLeader; break;
    case Kw::TlTh: para.nextLeader = ParagraphLayout::ThickLineLeader; break;
    case Kw::TlEq: para.nextLeader = ParagraphLayout::EqualsLeader; break;
    case Kw::TlMDot: para.nextLeader = ParagraphLayout::MiddleDotLeader; break;
    case Kw::Tqr: para.nextTabType = QTextOption::RightTab; break;
    case Kw::Tqc: para.nextTabType = QTextOption::CenterTab; break;
    case Kw::Tqdec: para.nextTabType = QTextOption::DelimiterTab; break;
    case Kw::Keep: para.keepTogether = on; break;
    case Kw::PageBb: para.pageBreakBefore = on; break;
    case Kw::RtlPar: para.rightToLeft = true; break;
    case Kw::LtrPar: para.rightToLeft = false; break;
    case Kw::S:
        // In the style sheet, \s opens an entry: the number is recorded and both states are
        // cleared, so the entry holds only its own words; elsewhere the defined style is applied,
        // and an unknown number changes nothing.
        if (dest == Destination::StyleSheet || dest == Destination::StyleEntry) {
            s.destination = Destination::StyleEntry;
            styleNumber_ = p;
            c = CharState{};
            para = ParaState{};
        } else if (const auto it = styles_.find(p); it != styles_.end()) {
            applyStyle(para, it->second.para);
            applyStyle(c, it->second.chars);
        }
        break;

    default: break;
    }
}

QTextBlockFormat Reader::blockFormat(const ParaState& p, bool pageBreak) const
{
    QTextBlockFormat b;
    if (p.alignment != Qt::AlignLeft)
        b.setAlignment(p.alignment);
    if (p.leftIndent)
        b.setLeftMargin(p.leftIndent / TwipsPerUnit);
    if (p.rightIndent)
        b.setRightMargin(p.rightIndent / TwipsPerUnit);
    if (p.firstIndent)
        b.setTextIndent(p.firstIndent / TwipsPerUnit);
    if (p.spaceBefore)
        b.setTopMargin(p.spaceBefore / TwipsPerUnit);
    if (p.spaceAfter)
        b.setBottomMargin(p.spaceAfter / TwipsPerUnit);
    // With \slmult, 240 twips make one line, so \sl360\slmult1 gives a 150% proportional height;
    // otherwise a positive value is a minimum height and a negative one an exact height of its
    // magnitude.
    if (p.lineSpacing > 0 && p.lineMultiple)
        b.setLineHeight(100.0 * p.lineSpacing / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.lineSpacing > 0)
        b.setLineHeight(p.lineSpacing / TwipsPerUnit, QTextBlockFormat::MinimumHeight);
    else if (p.lineSpacing < 0)
        b.setLineHeight(-double(p.lineSpacing) / TwipsPerUnit, QTextBlockFormat::FixedHeight);
    if (!p.tabs.isEmpty())
        b.setTabPositions(p.tabs);
    // Leaders are stored only when some stop has one; the list matches the tab positions by index.
    if (std::any_of(p.leaders.begin(), p.leaders.end(), [](QChar c) { return c != ParagraphLayout::NoLeader; }))
        b.setProperty(richdoc::TabLeadersProperty, p.leaders);
    if (pageBreak || p.pageBreakBefore)
        b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepTogether)
        b.setNonBreakableLines(true);
    if (p.rightToLeft)
        b.setLayoutDirection(Qt::RightToLeft);
    // Its border, or its text box's frame: per side its width in pixels, its kind and
    // its colour (richdoc::ParagraphBordersProperty).
    const auto sideOf = [](QList<qreal>& list, const ParaBorder& side, const QColor& colour) {
        // Three numbers per side: the width in units, the line kind as its character value, and
        // the colour as RGBA.
        list << side.width / TwipsPerUnit << qreal(char(side.line)) << qreal(colour.rgba());
    };
    const int textBox = state().textBox;
    // A text box takes the place of paragraph borders: all four sides use the box's line, and both
    // margins widen by the padding plus the line width.
    if (textBox > 0) {
        // The box's padding and line keep its text inside the frame, which stands at the
        // paragraph's margins.
        const qreal inside = richdoc::TextBoxPadding + textBoxLine_.width / TwipsPerUnit;
        b.setLeftMargin(b.leftMargin() + inside);
        b.setRightMargin(b.rightMargin() + inside);
        QList<qreal> frame;
        for (int side = 0; side < 4; ++side)
            sideOf(frame, textBoxLine_, textBoxColor_);
        b.setProperty(richdoc::ParagraphBordersProperty, QVariant::fromValue(frame));
        b.setProperty(richdoc::TextBoxProperty, textBox);
    } else if (std::any_of(p.borders.begin(), p.borders.end(), [](const ParaBorder& s) { return s.width > 0; })) {
        QList<qreal> sides;
        for (const ParaBorder& side : p.borders)
            sideOf(sides, side, color(side.color).value_or(QColor(Qt::black)));
        b.setProperty(richdoc::ParagraphBordersProperty, QVariant::fromValue(sides));
    }
    return b;
}

} // namespace rtf
