#include "platform/richdoc/Conventions.h"
#include "platform/rtf/RtfReaderPrivate.h"

#include <QTextDocument>

// Footnotes and endnotes: the body keeps each note's mark where it stands, and the
// note's text, read by a reader of its own from the note's group, goes into a document
// of its own in the document's furniture.

namespace rtf {

Reader::Reader(const Reader& body, QByteArrayView group, QTextDocument& document, bool tables, const GroupState& start,
               const QString& mark)
    : Reader(group, document, tables)
{
    documentCodePage_ = body.documentCodePage_;
    defaultFont_ = body.defaultFont_;
    fonts_ = body.fonts_;
    colors_ = body.colors_;
    styles_ = body.styles_;
    lists_ = body.lists_;
    listOverrides_ = body.listOverrides_;
    endnotesOnly_ = body.endnotesOnly_;
    ownMark_ = mark;
    state() = start;
    state().destination = Destination::Body;
}

void Reader::note(Kw kw, const Token& t, bool opensGroup)
{
    switch (kw) {
    case Kw::FootnoteMark: noteMark(); break;
    case Kw::Footnote:
        if (opensGroup)
            noteStarts();
        break;
    case Kw::FtnAlt: endnote_ = true; break;
    case Kw::Fet: endnotesOnly_ = t.hasParameter && t.parameter == 1; break;
    default: break;
    }
}

// \chftn: the note's number. In the body it marks the note whose group follows; in a
// note's own text it repeats that note's mark.
void Reader::noteMark()
{
    if (!showsText())
        return;
    prepareText();
    flushBytes();
    if (ownMark_) {
        out_->appendText(*ownMark_);
        return;
    }
    const QString mark = QString::number(++footnotes_);
    if (noteBudget_ > 0) {
        QTextCharFormat format = currentCharFormat();
        format.setProperty(richdoc::NoteProperty, int(notes_.size()));
        out_->setCharFormat(format);
    }
    out_->appendText(mark);
    pendingMark_ = mark;
}

void Reader::noteStarts()
{
    skipDepth_ = 1; // the group's text is the note's, not the body's
    const std::optional<QString> mark = std::exchange(pendingMark_, std::nullopt);
    // Notes inside a note, a header or a footer, or in text that is left out, are left out.
    if (ownMark_ || story_ || state().destination != Destination::Body)
        return;
    noteOpen_ = true;
    noteStart_ = tokens_.position();
    noteState_ = state();
    openNoteMark_ = mark.value_or(QString());
}

// The note's group has closed: its bytes are read again, as a document of their own.
void Reader::noteEnds()
{
    noteOpen_ = false;
    const qsizetype end = tokens_.position() - 1; // the group's }
    if (end < noteStart_ || end > input_.size())
        return;
    const QByteArrayView bytes = input_.sliced(noteStart_, end - noteStart_);
    const qsizetype cost =
        1024 + bytes.size() / 16 +
        qsizetype(fonts_.size() + styles_.size() + colors_.size() + lists_.size() + listOverrides_.size());
    if (cost > noteBudget_) {
        noteBudget_ = 0; // marks from here on stand for no note
        return;
    }
    noteBudget_ -= cost;
    QByteArray group;
    group.reserve(bytes.size() + 2);
    group.append('{').append(bytes).append('}');

    auto text = std::make_shared<QTextDocument>();
    text->setDefaultFont(document_.defaultFont());
    bool endnote = false;
    {
        Reader reader(*this, group, *text, true, noteState_, openNoteMark_);
        if (reader.run()) {
            endnote = reader.endnote_;
        } else {
            Reader again(*this, group, *text, false, noteState_, openNoteMark_);
            again.run();
            endnote = again.endnote_;
        }
    }
    notes_.push_back({endnote || endnotesOnly_, openNoteMark_, std::move(text)});
}

void Reader::keepNotes()
{
    if (ownMark_)
        return; // a note's reader: its note is kept by the body's
    richdoc::Furniture furniture;
    if (const richdoc::Furniture* kept = richdoc::furnitureOf(document_))
        furniture = *kept;
    furniture.notes = std::move(notes_);
    notes_.clear();
    richdoc::setFurniture(document_, std::move(furniture));
}

} // namespace rtf
