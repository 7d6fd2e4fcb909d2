/*
 * Keeps one page's notes and draws the furniture around its body. noteMarksOf finds, once per
 * document, where each note's mark stands, in position order. While the page loop fills the body
 * it asks fits before placing each line and calls placed after, so the footnotes that lines bring
 * and the endnotes after the last line claim room at the foot of the body. Notes are laid out for
 * the device only when a page first needs them, and draw puts headers, footers, footnotes and
 * endnotes on the page at its end.
 */
#include "platform/printing/PageFurniture.h"

#include "platform/printing/PageStories.h"
#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richtext/ParagraphLayout.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

std::vector<NoteMark> noteMarksOf(const QTextDocument& source)
{
    std::vector<NoteMark> marks;
    const richdoc::Furniture* furniture = richdoc::furnitureOf(source);
    // Without notes the list stays empty, and fits and placed then leave footnotes out of the
    // count.
    if (!furniture || furniture->notes.empty())
        return marks;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(richdoc::NoteProperty))
                continue;
            const int note = format.intProperty(richdoc::NoteProperty);
            // A mark of several characters counts once, at its first.
            if (note >= 0 && std::size_t(note) < furniture->notes.size() && furniture->notes[std::size_t(note)].text &&
                (marks.empty() || marks.back().note != note))
                marks.push_back({fragment.position(), note});
        }
    }
    return marks;
}

PageFurniture::PageFurniture(const QTextDocument& source, const PageFrame& frame, const std::vector<NoteMark>& marks,
                             QPaintDevice& device)
    : source_(source), furniture_(richdoc::furnitureOf(source)), frame_(frame), marks_(marks), device_(device),
      length_(source.characterCount() - 1)
{}

PageFurniture::~PageFurniture() = default;

// The marks whose positions lie in [from, to), found by binary search, which works because the
// marks are sorted by position; with marks at 5, 12 and 30, from 10 to 30 yields only the one at
// 12.
std::pair<std::vector<NoteMark>::const_iterator, std::vector<NoteMark>::const_iterator>
PageFurniture::marksIn(int from, int to) const
{
    const auto before = [](const NoteMark& m, int p) { return m.position < p; };
    const auto first = std::lower_bound(marks_.begin(), marks_.end(), from, before);
    return {first, std::lower_bound(first, marks_.end(), to, before)};
}

bool PageFurniture::isFootnote(int note) const
{
    return !furniture_->notes[std::size_t(note)].endnote;
}

double PageFurniture::separator() const
{
    // A short rule in the middle of a blank line of 12 points, as Word leaves one.
    return frame_.dpiY * 12 / 72;
}

// No room is taken until a footnote is placed; after that, the separator line plus the height of
// every footnote placed so far.
double PageFurniture::footRoom() const
{
    return footnotes_.empty() ? 0 : separator() + footnotesHeight_;
}

// Each note is laid out once and then cached. Its device scope is kept in scopes_, so that the
// measurements made for the device still hold when the note is drawn. tops holds each paragraph's
// offset within the note: paragraphs 30 and 20 high give tops 0 and 30 and a height of 50.
const PageFurniture::LaidOutNote& PageFurniture::laidOut(int note)
{
    if (const auto found = laidOut_.find(note); found != laidOut_.end())
        return found->second;
    const QTextDocument& text = *furniture_->notes[std::size_t(note)].text;
    scopes_.push_back(std::make_unique<ParagraphLayout::DeviceScope>(text, device_));
    LaidOutNote laid;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        auto layout = std::make_unique<QTextLayout>(block);
        laid.tops.push_back(laid.height);
        laid.height += ParagraphLayout::layOut(*layout, block, {frame_.body.width(), frame_.scale, true});
        laid.paragraphs.push_back(std::move(layout));
    }
    return laidOut_.emplace(note, std::move(laid)).first->second;
}

double PageFurniture::endnotesRoom()
{
    // All endnotes together, with one separator above them when there is any endnote at all.
    double room = 0;
    for (std::size_t i = 0; i < furniture_->notes.size(); ++i)
        if (furniture_->notes[i].endnote && furniture_->notes[i].text)
            room += laidOut(int(i)).height;
    return room > 0 ? room + separator() : 0;
}

bool PageFurniture::fits(int from, int to, double bottom)
{
    double more = 0;
    if (furniture_ && !marks_.empty()) {
        const auto [first, last] = marksIn(from, to);
        // A footnote already on the page is not counted again, and the first footnote of a page
        // also brings its separator.
        for (auto m = first; m != last; ++m)
            if (isFootnote(m->note) && std::find(footnotes_.begin(), footnotes_.end(), m->note) == footnotes_.end())
                more += laidOut(m->note).height;
        if (more > 0 && footnotes_.empty())
            more += separator();
    }
    // The endnotes follow the text's last line on its page.
    if (furniture_ && to >= length_)
        more += endnotesRoom();
    // At 600 dpi the separator is 100 pixels. A line ending at 900 that brings a first footnote 80
    // high needs 900 + 80 + 100 = 1080, which does not fit a body 1000 high.
    return bottom + footRoom() + more <= frame_.body.height();
}

void PageFurniture::placed(int from, int to)
{
    if (!furniture_ || marks_.empty())
        return;
    const auto [first, last] = marksIn(from, to);
    for (auto m = first; m != last; ++m) {
        // Footnotes are kept in the order their marks are placed, and that is the order they are
        // drawn in.
        if (isFootnote(m->note) && std::find(footnotes_.begin(), footnotes_.end(), m->note) == footnotes_.end()) {
            footnotes_.push_back(m->note);
            footnotesHeight_ += laidOut(m->note).height;
        }
    }
}

// top is measured from the body's top. Below the rule, the notes are stacked one after another in
// the order given.
void PageFurniture::drawNotes(QPainter& painter, const std::vector<int>& notes, double top)
{
    const QRectF& body = frame_.body;
    // The rule: two inches long, half a point thick, halfway down its blank line.
    painter.save();
    painter.setPen(QPen(Qt::black, frame_.dpiY * 0.5 / 72));
    const double ruleY = body.top() + top + separator() / 2;
    painter.drawLine(QPointF(body.left(), ruleY),
                     QPointF(body.left() + std::min(body.width() / 3, frame_.dpiX * 2), ruleY));
    painter.restore();
    double y = body.top() + top + separator();
    for (int note : notes) {
        const LaidOutNote& laid = laidOut(note);
        const QTextDocument& text = *furniture_->notes[std::size_t(note)].text;
        QTextBlock block = text.begin();
        // The note's paragraphs and blocks are walked in step, so each layout is drawn with its
        // own block's leaders.
        for (std::size_t p = 0; p < laid.paragraphs.size() && block.isValid(); ++p, block = block.next()) {
            const QTextLayout& layout = *laid.paragraphs[p];
            const QPointF origin(body.left(), y + laid.tops[p]);
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                line.draw(&painter, origin);
                ParagraphLayout::drawLeaders(painter, layout, line, block, origin);
            }
        }
        y += laid.height;
    }
}

void PageFurniture::draw(QPainter& painter, double bodyEnd, bool textEnds)
{
    if (!furniture_ || furniture_->empty())
        return;
    if (PageStories::hasStories(*furniture_))
        PageStories::draw(
            *furniture_, {frame_.number, frame_.pages, frame_.section, frame_.pageInSection, frame_.sectionPages},
            {frame_.body, frame_.paperTop, frame_.paperBottom}, *painter.device(), frame_.dpiY, frame_.scale, painter);
    if (!footnotes_.empty())
        drawNotes(painter, footnotes_, frame_.body.height() - footRoom());
    // Endnotes are drawn only on the page where the text ends, just below its last line.
    if (textEnds) {
        std::vector<int> endnotes;
        for (std::size_t i = 0; i < furniture_->notes.size(); ++i)
            if (furniture_->notes[i].endnote && furniture_->notes[i].text)
                endnotes.push_back(int(i));
        if (!endnotes.empty())
            drawNotes(painter, endnotes, bodyEnd);
    }
}
