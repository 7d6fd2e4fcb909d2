#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfReaderPrivate.h"

#include <QTextDocument>

#include <algorithm>

// The reader's loop, the group-state stack's ends of groups, and text: the bytes,
// \'hh and \u characters shown, decoded in the code page of their font.

namespace rtf {

using Kind = RtfTokenizer::Kind;

// Clears the document first, so the second read by readRtf starts from nothing; returns false when
// the body's tables failed or a header's or footer's tables failed.
bool Reader::run()
{
    document_.clear();
    richdoc::setFurniture(document_, {}); // the headers and footers of what was there go with it
    bool open = true;
    while (open) {
        const Token t = tokens_.next();
        if (t.kind == Kind::End)
            break;
        // While skipDepth_ is above 0, every token but a brace is dropped; the depth counts nested
        // braces, so only the brace that matches the skipped group's own brings it back to 0.
        if (skipDepth_ > 0) {
            // A left-out group is only counted through (\bin's bytes are the tokenizer's).
            if (t.kind == Kind::GroupStart) {
                ++skipDepth_;
            } else if (t.kind == Kind::GroupEnd) {
                // A left-out group ends nothing: it may stand inside a font table entry
                // ({\*\panose}, {\*\falt}) whose name is still to come.
                if (--skipDepth_ == 0) {
                    // The skipped group's state was pushed when its brace opened; it is popped
                    // here without endOfGroup, so it ends no destination.
                    groups_.pop();
                    if (noteOpen_)
                        noteEnds();
                }
            }
            // After a skipped token, the next token is not the first of its group.
            groupOpening_ = false;
            continue;
        }
        if (t.kind != Kind::ControlWord)
            ignorable_ = false; // a \* that marks no word marks nothing
        // For "{\*\ts15", groupOpening_ is true after "{", stays true through "\*", and \ts15 sees
        // opensGroup_ true.
        opensGroup_ = groupOpening_;
        groupOpening_ = t.kind == Kind::GroupStart || (opensGroup_ && t.kind == Kind::ControlSymbol && t.symbol == '*');
        switch (t.kind) {
        case Kind::GroupStart:
            unicodeSkipLeft_ = 0;
            groups_.push();
            break;
        case Kind::GroupEnd:
            unicodeSkipLeft_ = 0;
            if (const auto closed = groups_.pop())
                endOfGroup(*closed);
            open = groups_.documentOpen(); // until the document's own group closes
            break;
        case Kind::ControlWord: controlWord(t); break;
        case Kind::ControlSymbol: controlSymbol(t.symbol); break;
        case Kind::HexByte: hexByte(t.byte); break;
        case Kind::Text: text(t.data); break;
        case Kind::Binary:
            if (unicodeSkipLeft_ > 0)
                --unicodeSkipLeft_;
            else if (state().destination == Destination::Picture)
                pictureData(t.data, true);
            break;
        case Kind::End: break;
        }
        // The output is told only when inTable changes, not for every token.
        if (state().para.inTable != inTableTold_) {
            inTableTold_ = state().para.inTable;
            out_->setInTable(inTableTold_);
        }
    }
    // A header or footer still open when the input ends is closed here.
    if (story_)
        endStory(state()); // a file cut off inside a header ends it there
    // Pending double-byte bytes must reach the output before it is finished.
    flushBytes();
    // The last paragraph has the format it had inside the document's group (or where
    // a file that was cut off ended).
    const GroupState& last = groups_.documentState();
    // Clearing the cached state makes the next format be built again and not reused.
    formatFor_.reset();
    const QTextCharFormat mark = charFormat(last.chars);
    out_->setCharFormat(mark);
    out_->finish(endingBlockFormat(last.para), mark);
    // Sections matter only for the headers and footers they have.
    const bool stories =
        !furniture_.stories.empty() || std::any_of(furniture_.sections.begin(), furniture_.sections.end(),
                                                   [](const richdoc::Section& s) { return !s.stories.empty(); });
    if (!stories)
        furniture_.sections.clear();
    richdoc::setFurniture(document_, std::move(furniture_));
    keepNotes(); // beside the headers and footers
    return !out_->tablesFailed() && !storyTablesFailed_;
}

void Reader::endOfGroup(const GroupState& closed)
{
    // state() is already the enclosing group's; most cases act only when the outer destination
    // differs, so a nested group of the same destination does not end it early.
    const Destination outer = state().destination;
    if (closed.listMarker && !state().listMarker)
        endOfListText();
    switch (closed.destination) {
    case Destination::FontTable:
        // An entry whose name was not closed by a semicolon is finished at its brace.
        if (fontNumber_ >= 0 && !fontNameDone_)
            finishFontEntry();
        // Inside the table, fontNumber_ survives an entry's inner groups; it is cleared only on
        // leaving the font table.
        if (outer != Destination::FontTable)
            fontNumber_ = -1;
        break;
    case Destination::StyleEntry:
        // A style entry is kept only directly inside the style sheet, under the number its words
        // set.
        if (outer == Destination::StyleSheet)
            styles_[styleNumber_] = Style{closed.chars, closed.para};
        break;
    case Destination::Picture:
        if (outer != Destination::Picture)
            finishPicture();
        break;
    case Destination::ListEntry:
    case Destination::ListOverride: endOfListGroup(closed.destination, outer); break;
    case Destination::OldList:
        // The {\pn} settings pass to the paragraph only when the group sits in the body.
        if (outer == Destination::Body)
            state().para.oldList = closed.para.oldList;
        break;
    case Destination::OldListBefore:
    case Destination::OldListAfter:
        if (outer == Destination::OldList)
            state().para.oldList = closed.para.oldList;
        break;
    case Destination::FieldInstruction:
        if (outer != Destination::FieldInstruction)
            endOfFieldInstruction();
        break;
    case Destination::PropertyValue:
        if (outer != Destination::PropertyValue)
            endOfPictureProperty();
        break;
    default: break;
    }
    // Each of these ends fires once, at the group where the flag stops being set.
    if (closed.object && !state().object)
        endOfObject();
    if (closed.chars.pageField != PageField::None && state().chars.pageField == PageField::None)
        endOfPageField(closed);
    if (closed.story && !state().story)
        endStory(closed);
}

void Reader::controlWord(const Token& t)
{
    // A \* applies only to the control word right after it, so it is taken and cleared here.
    const bool wasIgnorable = ignorable_;
    ignorable_ = false;
    const Keyword* k = findKeyword(t.word);
    if (!k) {
        // An unknown word after \* drops its whole group; an unknown word without it is dropped
        // alone.
        if (wasIgnorable)
            skipDepth_ = 1; // an optional destination we don't know
        return;
    }
    switch (k->kind) {
    case KwKind::CharacterSet: characterSet(k->kw, t); break;
    case KwKind::Destination:
        // A destination opens its group (or is marked by \*). Elsewhere the same word is
        // a value: \ts15 among a row's properties names the row's table style, while
        // {\*\ts15 ...} defines it.
        if (opensGroup_ || wasIgnorable)
            destination(k->kw);
        break;
    case KwKind::CharacterFormat: characterFormat(k->kw, t); break;
    case KwKind::ParagraphFormat: paragraphFormat(k->kw, t); break;
    case KwKind::Break: sectionsAndBreaks(*k); break;
    case KwKind::Table: table(k->kw, t); break;
    case KwKind::List: list(k->kw, t); break;
    case KwKind::Field: field(k->kw); break;
    case KwKind::ColorTable: colorTable(k->kw, t.parameter); break;
    case KwKind::Picture: picture(k->kw, t.parameter); break;
    case KwKind::Note: note(k->kw, t, opensGroup_ || wasIgnorable); break;
    case KwKind::PageSetup: pageSetup(k->kw, t); break;
    }
}

void Reader::characterSet(Kw kw, const Token& t)
{
    const int p = t.parameter;
    GroupState& s = state();
    switch (kw) {
    case Kw::Ansi: documentCodePage_ = RtfCodePage::Western; break;
    case Kw::Mac: documentCodePage_ = 10000; break;
    case Kw::Pc: documentCodePage_ = 437; break;
    case Kw::Pca: documentCodePage_ = 850; break;
    case Kw::AnsiCpg:
        // \ansicpg0 keeps the code page set before it.
        if (p > 0)
            documentCodePage_ = p;
        break;
    case Kw::Deff: defaultFont_ = p; break;
    case Kw::Uc: s.unicodeSkip = std::clamp(p, 0, 0xFFFF); break;
    case Kw::U: unicode(p); break;
    case Kw::Cpg:
        // \cpg always sets the font's code page and \fcharset sets it only when none is set yet,
        // so \cpg wins in either order.
        if (s.destination == Destination::FontTable && p > 0)
            fontCodePage_ = p;
        break;
    case Kw::Fcharset:
        if (s.destination == Destination::FontTable && !fontCodePage_)
            fontCodePage_ = RtfCodePage::forCharset(p);
        break;
    default: break;
    }
}

void Reader::controlSymbol(char symbol)
{
    // \* only marks the next control word, which controlWord reads from ignorable_.
    if (symbol == '*') {
        ignorable_ = true;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}': {
        const char byte = symbol;
        text(QByteArrayView(&byte, 1));
        break;
    }
    case '~':
        if (showsText())
            appendShown(QChar(0x00A0));
        break;
    case '-':
        if (showsText())
            appendShown(QChar(0x00AD));
        break;
    case '_':
        if (showsText())
            appendShown(QChar(0x2011));
        break;
    case '\t':
        if (showsText())
            appendShown(u'\t');
        break;
    case '\r':
    case '\n':
        // A backslash before a line end acts as a paragraph break, but only in the body.
        if (state().destination == Destination::Body)
            paragraphBreak();
        break;
    default: break; // \: \| and the unknown ones stand for nothing here
    }
}

RtfCodePage::Decoder& Reader::decoderFor(int fontNumber)
{
    // The font's own code page, when it has one, overrides the document's.
    int codePage = documentCodePage_;
    if (const Font* f = fontFor(fontNumber); f && f->codePage)
        codePage = *f->codePage;
    // One decoder per code page, made on first use; each is owned through a unique_ptr, so the
    // address held in pendingDecoder_ stays valid as the map grows.
    auto& slot = decoders_[codePage];
    if (!slot)
        slot = std::make_unique<RtfCodePage::Decoder>(codePage);
    return *slot;
}

void Reader::prepareText()
{
    // Each append is preceded by the current character format, so runs change format where the
    // state did.
    out_->setCharFormat(currentCharFormat());
    // A list paragraph without a marker from \listtext gets one made before its first text.
    if (!listMarkerDone_ && state().destination == Destination::Body &&
        (state().para.list >= 0 || state().para.oldList.numbered || !blankListText_.isEmpty()))
        listMarker();
}

void Reader::appendShown(QChar c)
{
    prepareText();
    // Pending bytes go out before the character so text keeps its order.
    flushBytes();
    out_->appendChar(c);
}

void Reader::flushBytes()
{
    if (pendingBytes_.isEmpty())
        return;
    QString decoded = pendingDecoder_->decode(pendingBytes_);
    pendingBytes_.clear();
    // Line ends and controls decoded from bytes are not text of their own.
    removeUnshown(decoded);
    out_->appendText(decoded);
}

void Reader::appendBodyBytes(QByteArrayView bytes)
{
    prepareText();
    RtfCodePage::Decoder& decoder = decoderFor(state().chars.font);
    if (!decoder.isSingleByte()) {
        // Changing to another double-byte decoder flushes the old decoder's bytes and resets it,
        // so a half character is not joined with the new font's bytes.
        if (pendingDecoder_ && pendingDecoder_ != &decoder) {
            flushBytes();
            pendingDecoder_->reset();
        }
        pendingDecoder_ = &decoder;
        pendingBytes_.append(bytes);
        return;
    }
    flushBytes();
    // Single-byte code pages map each byte through a table; bytes whose entry is 0 are dropped, so
    // commit takes n, which may be less than the size reserved.
    const auto& table = decoder.table();
    QChar* out = out_->reserve(bytes.size());
    qsizetype n = 0;
    for (char b : bytes)
        if (const char16_t ch = table[static_cast<unsigned char>(b)])
            out[n++] = QChar(ch);
    out_->commit(n);
}

void Reader::text(QByteArrayView bytes)
{
    if (unicodeSkipLeft_ > 0) {
        const qsizetype skipped = std::min<qsizetype>(unicodeSkipLeft_, bytes.size());
        unicodeSkipLeft_ -= int(skipped);
        bytes = bytes.sliced(skipped);
        if (bytes.isEmpty())
            return;
    }
    switch (state().destination) {
    case Destination::Body:
        if (!state().chars.hidden)
            appendBodyBytes(bytes);
        break;
    case Destination::FontTable: fontTableText(bytes); break;
    case Destination::ColorTable: colorTableText(bytes); break;
    case Destination::Picture: pictureData(bytes, false); break;
    // Level templates and field instructions take bytes as Latin-1.
    case Destination::LevelText: levelText(QString::fromLatin1(bytes)); break;
    case Destination::FieldInstruction: fieldInstructionText(QString::fromLatin1(bytes)); break;
    case Destination::PropertyName:
    case Destination::PropertyValue: pictureProperty(bytes); break;
    case Destination::OldListBefore:
    case Destination::OldListAfter: oldListBytes(bytes); break;
    default: break;
    }
}

void Reader::hexByte(unsigned char byte)
{
    // Each \'hh counts as one fallback character.
    if (unicodeSkipLeft_ > 0) {
        --unicodeSkipLeft_;
        return;
    }
    const char b = static_cast<char>(byte);
    switch (state().destination) {
    case Destination::Body:
        if (!state().chars.hidden)
            appendBodyBytes(QByteArrayView(&b, 1));
        break;
    case Destination::FontTable: fontTableByte(byte); break;
    case Destination::LevelText: {
        // A level's template: its length and the placeholders are bytes below 10.
        const QChar ch(byte);
        levelText(QStringView(&ch, 1));
        break;
    }
    case Destination::FieldInstruction: {
        const QChar ch(byte);
        fieldInstructionText(QStringView(&ch, 1));
        break;
    }
    case Destination::PropertyName:
    case Destination::PropertyValue: pictureProperty(QByteArrayView(&b, 1)); break;
    case Destination::OldListBefore:
    case Destination::OldListAfter: oldListBytes(QByteArrayView(&b, 1)); break;
    default: break;
    }
}

void Reader::unicode(int value)
{
    unicodeSkipLeft_ = state().unicodeSkip;
    // Negative values are 16-bit values read as signed: -4 becomes 0xFFFC; values outside -0x8000
    // to 0xFFFF become U+FFFD.
    char16_t ch = static_cast<char16_t>(value < 0 ? value + 0x10000 : value);
    if (value < -0x8000 || value > 0xFFFF)
        ch = 0xFFFD;
    const Destination dest = state().destination;
    if (dest == Destination::FontTable) {
        if (fontNumber_ >= 0 && !fontNameDone_) {
            // Font name bytes read so far are decoded before the character, so the name keeps its
            // order.
            fontNameText_ += fontNameDecoded();
            fontNameText_ += QChar(ch);
        }
        return;
    }
    if (dest == Destination::PropertyName || dest == Destination::PropertyValue) {
        const QChar c(ch);
        pictureProperty(QStringView(&c, 1));
        return;
    }
    if (dest == Destination::OldListBefore || dest == Destination::OldListAfter) {
        const QChar c(ch);
        oldListText(QStringView(&c, 1));
        return;
    }
    if (dest == Destination::LevelText || dest == Destination::FieldInstruction) {
        const QChar c(ch);
        if (dest == Destination::LevelText)
            levelText(QStringView(&c, 1));
        else
            fieldInstructionText(QStringView(&c, 1));
        return;
    }
    if (dest != Destination::Body || state().chars.hidden)
        return;
    // A symbol font's characters also come as U+F020 to U+F0FF; list markers use the
    // Symbol font's whatever font they name.
    if (ch >= 0xF020 && ch <= 0xF0FF) {
        const Font* f = fontFor(state().chars.font);
        const int codePage = f && f->codePage ? *f->codePage : 0;
        if (codePage == RtfCodePage::Symbol || codePage == RtfCodePage::Wingdings)
            ch = decoderFor(state().chars.font).table()[ch - 0xF000];
        else if (state().listMarker && codePage != RtfCodePage::PictureFont)
            ch = RtfCodePage::symbolCharacter(static_cast<unsigned char>(ch - 0xF000));
    }
    // Controls other than tab, and U+FDD0 and U+FDD1, are dropped as in removeUnshown.
    if ((ch < 0x20 && ch != u'\t') || ch == 0xFDD0 || ch == 0xFDD1)
        return;
    // A paragraph separator becomes a line separator, so it does not split the paragraph.
    if (ch == QChar::ParagraphSeparator)
        ch = QChar::LineSeparator;
    appendShown(QChar(ch));
}

} // namespace rtf

void readRtf(QByteArrayView rtf, QTextDocument& document)
{
    // Rarely, the tables can't be shown without changing the text that Save writes:
    // then they are read as the lines of tab-separated cells they always were.
    if (!rtf::Reader(rtf, document, true).run())
        rtf::Reader(rtf, document, false).run();
}
