#include "platform/rtf/RtfReaderPrivate.h"

// Tables: until the document shows tables as grids, a row is one paragraph whose
// cells are separated by tabs; paragraphs inside a cell are separated by a blank.

namespace rtf {

void Reader::table(Kw kw)
{
    GroupState& s = state();
    const Destination dest = s.destination;
    switch (kw) {
    case Kw::InTbl: s.para.inTable = true; break;
    case Kw::Cell:
    case Kw::NestCell:
        if (dest == Destination::Body)
            cellEnd();
        break;
    case Kw::Row:
        if (dest == Destination::Body)
            rowEnd();
        break;
    case Kw::NestRow:
        // A nested table's row stays inside the outer cell: its end separates like a
        // paragraph inside a cell. Its mark comes among the nested row's properties.
        if ((dest == Destination::Body || dest == Destination::Shell) && !pendingSeparator_.isNull())
            pendingSeparator_ = u' ';
        break;
    default: break;
    }
}

void Reader::cellEnd()
{
    if (pendingSeparator_ == u'\t') {
        // The cell before was empty: its separator is shown now.
        prepareText();
    }
    flushBytes();
    pendingSeparator_ = u'\t';
    listMarkerDone_ = false;
}

void Reader::rowEnd()
{
    pendingSeparator_ = QChar();
    flushBytes();
    listMarkerDone_ = false;
    const QTextCharFormat& mark = currentCharFormat();
    out_.setCharFormat(mark);
    out_.endParagraph(blockFormat(state().para, pageBreakNext_), mark);
    pageBreakNext_ = false;
}

} // namespace rtf
