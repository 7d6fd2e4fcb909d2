#include "platform/rtf/RtfReaderPrivate.h"

// Tables: the reader finds where cells, rows and the rows of nested tables end, and
// tells the output, which decides how the document shows them.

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
        // A nested table's row ends inside the outer cell. Its mark comes among the
        // nested row's properties.
        if (dest == Destination::Body || dest == Destination::Shell) {
            flushBytes();
            out_.endNestedRow();
        }
        break;
    default: break;
    }
}

void Reader::cellEnd()
{
    flushBytes();
    listMarkerDone_ = false;
    out_.setCharFormat(currentCharFormat());
    out_.endCell();
}

void Reader::rowEnd()
{
    flushBytes();
    listMarkerDone_ = false;
    const QTextCharFormat& mark = currentCharFormat();
    out_.setCharFormat(mark);
    out_.endRow(blockFormat(state().para, pageBreakNext_), mark);
    pageBreakNext_ = false;
}

} // namespace rtf
