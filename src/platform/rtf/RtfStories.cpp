#include "platform/rtf/RtfReaderPrivate.h"

#include <QTextDocument>

#include <algorithm>

// Headers and footers, and the page setup they stand in: each header or footer is read
// through an output of its own into a document of its own, formatted as the file gave
// it, while the body's paragraph in progress waits.

namespace rtf {

void Reader::pageSetup(Kw kw, const Token& t)
{
    if (kw == Kw::FacingP) {
        furniture_.facingPages = !t.hasParameter || t.parameter != 0;
        return;
    }
    if (story_)
        return;
    bool& titlePage = furniture_.sections.empty() ? furniture_.titlePage : furniture_.sections.back().titlePage;
    int& headerY = furniture_.sections.empty() ? furniture_.headerY : furniture_.sections.back().headerY;
    int& footerY = furniture_.sections.empty() ? furniture_.footerY : furniture_.sections.back().footerY;
    switch (kw) {
    case Kw::TitlePg: titlePage = !t.hasParameter || t.parameter != 0; break;
    case Kw::HeaderY:
        if (t.hasParameter)
            headerY = std::clamp(t.parameter, 0, MaxTwips);
        break;
    case Kw::FooterY:
        if (t.hasParameter)
            footerY = std::clamp(t.parameter, 0, MaxTwips);
        break;
    default: break;
    }
}

std::vector<richdoc::Story>& Reader::sectionStories()
{
    return furniture_.sections.empty() ? furniture_.stories : furniture_.sections.back().stories;
}

void Reader::beginStory(Kw kw)
{
    using richdoc::StoryKind;
    using richdoc::StoryPages;
    GroupState& s = state();
    const StoryKind kind = kw >= Kw::Footer ? StoryKind::Footer : StoryKind::Header;
    StoryPages pages = StoryPages::All;
    switch (kw) {
    case Kw::HeaderL:
    case Kw::FooterL: pages = StoryPages::Left; break;
    case Kw::HeaderR:
    case Kw::FooterR: pages = StoryPages::Right; break;
    case Kw::HeaderF:
    case Kw::FooterF: pages = StoryPages::First; break;
    default: break;
    }
    // One inside another, or inside what is not shown, is left out; so is a second one
    // of a kind in one section.
    const std::vector<richdoc::Story>& section = sectionStories();
    const bool known = std::any_of(section.begin(), section.end(), [&](const richdoc::Story& story) {
        return story.kind == kind && story.pages == pages;
    });
    if (story_ || s.destination != Destination::Body || s.chars.hidden || known) {
        skipDepth_ = 1;
        return;
    }
    flushBytes(); // the body's bytes, in the body
    StoryReading reading;
    reading.story = {kind, pages, std::make_shared<QTextDocument>()};
    QTextDocument& text = *reading.story.text;
    text.setUndoRedoEnabled(false);
    text.setDefaultFont(document_.defaultFont());
    reading.out = std::make_unique<RtfOutput>(text);
    reading.out->setTablesShown(tables_);
    reading.pageBreakNext = std::exchange(pageBreakNext_, false);
    reading.listMarkerDone = std::exchange(listMarkerDone_, false);
    reading.writersMarker = std::exchange(writersMarker_, false);
    reading.inTableTold = std::exchange(inTableTold_, false);
    reading.listTextStart = listTextStart_;
    reading.blankListText = std::exchange(blankListText_, QString());
    story_ = std::move(reading);
    out_ = story_->out.get();
    outDocument_ = &text;
    s.story = true;
    formatFor_.reset();
}

void Reader::endStory(const GroupState& closed)
{
    if (!story_)
        return;
    flushBytes();
    formatFor_.reset();
    const QTextCharFormat mark = charFormat(closed.chars);
    out_->setCharFormat(mark);
    out_->finish(blockFormat(closed.para, false), mark);
    storyTablesFailed_ = storyTablesFailed_ || out_->tablesFailed();
    out_ = &bodyOut_;
    outDocument_ = &document_;
    StoryReading& reading = *story_;
    pageBreakNext_ = reading.pageBreakNext;
    listMarkerDone_ = reading.listMarkerDone;
    writersMarker_ = reading.writersMarker;
    inTableTold_ = reading.inTableTold;
    listTextStart_ = reading.listTextStart;
    blankListText_ = std::move(reading.blankListText);
    reading.out.reset(); // ends its edit of the story's document
    sectionStories().push_back(std::move(reading.story));
    story_.reset();
}

} // namespace rtf
