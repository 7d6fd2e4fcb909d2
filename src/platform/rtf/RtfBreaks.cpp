#include "platform/rtf/RtfReaderPrivate.h"

// Sections and breaks: paragraphs, lines, pages and sections, tabs, note marks and the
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
        if (!story_)
            sectionEnded_ = true;
        if (dest == Destination::Body) {
            if (sectionBreaksPage_)
                pageBreak();
            else
                paragraphBreak();
        }
        break;
    case Kw::SbkNone: sectionBreaksPage_ = false; break;
    case Kw::SbkOther: sectionBreaksPage_ = true; break;
    case Kw::FootnoteMark:
        // The note's number where the note is anchored (the note's own text is left out).
        if (showsText()) {
            prepareText();
            flushBytes();
            out_->appendText(QString::number(++footnotes_));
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
    out_->endParagraph(blockFormat(state().para, pageBreakNext_), mark);
    pageBreakNext_ = false;
}

void Reader::pageBreak()
{
    if (!out_->paragraphIsEmpty())
        paragraphBreak();
    pageBreakNext_ = true;
}

} // namespace rtf
