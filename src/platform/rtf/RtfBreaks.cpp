#include "platform/richdoc/Conventions.h"
#include "platform/rtf/RtfReaderPrivate.h"

// Sections and breaks: paragraphs, lines, pages and sections, tabs and the
// characters a word stands for.

namespace rtf {

void Reader::sectionsAndBreaks(const Keyword& k)
{
    const Destination dest = state().destination;
    switch (k.kw) {
    case Kw::Par:
        if (dest == Destination::Body)
            paragraphBreak();
        break;
    case Kw::Line:
        if (showsText())
            appendShown(QChar::LineSeparator);
        break;
    case Kw::Tab:
        if (showsText())
            appendShown(u'\t');
        break;
    case Kw::Page:
        if (dest == Destination::Body)
            pageBreak();
        break;
    case Kw::Sect:
        if (dest == Destination::Body && !story_) {
            if (sectionBreaksPage_)
                pageBreak();
            else
                paragraphBreak();
            // A new section, up to a number no document needs; past it, the last goes on.
            if (furniture_.sections.size() < 1000) {
                furniture_.sections.emplace_back();
                sectionNext_ = int(furniture_.sections.size());
            }
        }
        break;
    case Kw::SbkNone: sectionBreaksPage_ = false; break;
    case Kw::SbkOther: sectionBreaksPage_ = true; break;
    case Kw::PageNumber:
        // The page's number, where a header or footer stands: a page number field.
        if (showsText() && story_) {
            flushBytes();
            CharState number = state().chars;
            number.pageField = PageField::Page;
            out_->setCharFormat(sharedCharFormat(number));
            out_->appendText(u"1");
            formatFor_.reset(); // the next text takes its own format again
        }
        break;
    case Kw::Char:
        if (showsText())
            appendShown(QChar(k.ch));
        break;
    default: break;
    }
}

void Reader::paragraphBreak()
{
    if (state().chars.hidden)
        return; // a hidden paragraph mark joins the paragraphs
    listItemEnds();
    shapePictureRead_ = false;
    if (state().para.inTable) {
        out_->endParagraphInCell(blockFormat(state().para, false));
        return;
    }
    const QTextCharFormat& mark = currentCharFormat();
    out_->setCharFormat(mark);
    out_->endParagraph(endingBlockFormat(state().para), mark);
}

QTextBlockFormat Reader::endingBlockFormat(const ParaState& p)
{
    QTextBlockFormat format = blockFormat(p, pageBreakNext_);
    pageBreakNext_ = false;
    if (sectionNext_ > 0 && !story_) {
        format.setProperty(richdoc::SectionProperty, sectionNext_);
        sectionNext_ = 0;
    }
    return format;
}

void Reader::pageBreak()
{
    if (!out_->paragraphIsEmpty())
        paragraphBreak();
    pageBreakNext_ = true;
}

} // namespace rtf
