#include "platform/rtf/RtfReaderPrivate.h"

#include <QRegularExpression>

// Fields: a field shows its result (\fldrslt) as the writing program last worked it out,
// whatever its type. Two kinds keep what they show in the instruction instead: SYMBOL
// (a character by number) and MACROBUTTON (its display text), whose results writers
// often leave empty.

namespace rtf {

namespace {

// The instruction's words; a quoted argument is one word without its quotes.
QStringList instructionWords(const QString& instruction)
{
    static const QRegularExpression word(QStringLiteral(R"re("([^"]*)"|(\S+))re"));
    QStringList words;
    for (auto it = word.globalMatch(instruction); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words << (m.capturedLength(1) > 0 || m.captured(0).startsWith(u'"') ? m.captured(1) : m.captured(2));
    }
    return words;
}

std::optional<int> number(const QString& word)
{
    bool ok = false;
    const int n =
        word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? word.mid(2).toInt(&ok, 16) : word.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A HYPERLINK field's target: its address, with a place in the document (\l) after a #.
// \o (a tip) and \t (a window) take an argument of their own; the other switches none.
QString hyperlinkTarget(const QStringList& words)
{
    QString address, place;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (w == QLatin1String("\\l") || w == QLatin1String("\\L")) {
            if (i + 1 < words.size())
                place = words.at(++i);
        } else if (w.compare(QLatin1String("\\o"), Qt::CaseInsensitive) == 0 ||
                   w.compare(QLatin1String("\\t"), Qt::CaseInsensitive) == 0) {
            ++i;
        } else if (w.startsWith(u'\\')) {
            continue;
        } else if (address.isEmpty()) {
            address = w;
        }
    }
    address = address.trimmed();
    if (!place.isEmpty())
        address += u'#' + place;
    return address;
}

// A document with more links than this still shows their text, not as links.
constexpr std::size_t MaxLinks = 100000;

} // namespace

void Reader::field(Kw kw)
{
    if (!opensGroup_)
        return;
    GroupState& s = state();
    switch (kw) {
    case Kw::FldInst:
        if (s.destination == Destination::Body || s.destination == Destination::Shell) {
            s.destination = Destination::FieldInstruction;
            fieldInstruction_.clear();
            fieldResultShown_ = false;
            pageField_ = PageField::None;
        } else {
            // A field inside an instruction adds its result to the instruction.
            skipDepth_ = 1;
        }
        break;
    case Kw::FldRslt:
        if (fieldResultShown_) {
            fieldResultShown_ = false;
            skipDepth_ = 1;
        } else if (s.destination == Destination::Body || s.destination == Destination::Shell) {
            s.destination = Destination::Body;
            if (pageField_ != PageField::None) {
                flushBytes();
                s.chars.pageField = pageField_;
                pageFieldStart_ = out_->appended();
            }
        }
        pageField_ = PageField::None;
        break;
    default: break;
    }
}

void Reader::fieldInstructionText(QStringView text)
{
    if (fieldInstruction_.size() < 4096)
        fieldInstruction_ += text;
}

void Reader::endOfFieldInstruction()
{
    const QStringList words = instructionWords(fieldInstruction_);
    fieldInstruction_.clear();
    if (words.isEmpty() || !showsText())
        return;
    const QString type = words.first().toUpper();
    if (story_) {
        // A header's or footer's page numbers: their results are worked out for each page.
        if (type == QLatin1String("PAGE"))
            pageField_ = PageField::Page;
        else if (type == QLatin1String("NUMPAGES"))
            pageField_ = PageField::NumPages;
        else if (type == QLatin1String("SECTIONPAGES"))
            pageField_ = PageField::SectionPages;
        if (pageField_ != PageField::None)
            return;
    }
    if (type == QLatin1String("SYMBOL") && words.size() > 1) {
        const std::optional<int> code = number(words.at(1));
        if (!code || *code <= 0 || *code > 0xFFFF)
            return;
        QString font;
        bool unicode = false;
        for (qsizetype i = 2; i < words.size(); ++i) {
            if (words.at(i) == QLatin1String("\\f") && i + 1 < words.size())
                font = words.at(++i);
            else if (words.at(i) == QLatin1String("\\u"))
                unicode = true;
        }
        char16_t ch = char16_t(*code);
        fieldResultShown_ = true;
        if (!unicode && font.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) {
            if (ch < 0x100 || (ch >= 0xF020 && ch <= 0xF0FF))
                ch = RtfCodePage::symbolCharacter(static_cast<unsigned char>(ch & 0xFF));
        } else if (!unicode && !font.isEmpty()) {
            // Another font's pictures: Wingdings' bullets and marks have characters of
            // their own; the rest, and other fonts' (Webdings), have none to show them by.
            ch = RtfCodePage::forSymbolFont(font) == RtfCodePage::Wingdings && ch < 0x100
                     ? RtfCodePage::wingdingsCharacter(static_cast<unsigned char>(ch))
                     : 0;
            if (ch == 0)
                return;
        } else if (!unicode && ch < 0x100) {
            RtfCodePage::Decoder decoder(documentCodePage_);
            if (decoder.isSingleByte())
                ch = decoder.table()[ch];
        }
        QString shown(1, QChar(ch));
        removeUnshown(shown);
        if (!shown.isEmpty())
            appendShown(shown.at(0));
    } else if (type == QLatin1String("HYPERLINK")) {
        // The result is the link's text; the field's group gives it to the result.
        const QString target = hyperlinkTarget(words);
        if (!target.isEmpty() && links_.size() < MaxLinks) {
            links_.push_back(target);
            state().chars.link = int(links_.size());
        }
    } else if (type == QLatin1String("MACROBUTTON") && words.size() > 1) {
        // After the macro's name, the text shown; \* and its format are a general switch.
        QStringList shown;
        for (qsizetype i = 2; i < words.size(); ++i) {
            if (words.at(i) == QLatin1String("\\*"))
                ++i;
            else
                shown << words.at(i);
        }
        fieldResultShown_ = true;
        QString text = shown.join(u' ');
        removeUnshown(text);
        if (!text.isEmpty()) {
            prepareText();
            flushBytes();
            out_->appendText(text);
        }
    }
}

void Reader::endOfPageField(const GroupState& closed)
{
    // A result left empty still needs a place for the page's number.
    flushBytes();
    if (out_->appended() != pageFieldStart_ || closed.chars.hidden)
        return;
    out_->setCharFormat(sharedCharFormat(closed.chars));
    out_->appendText(u"1");
}

} // namespace rtf
