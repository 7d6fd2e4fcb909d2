#include "platform/rtf/RtfReaderPrivate.h"

#include <algorithm>
#include <climits>

// Lists: a paragraph's marker is what \listtext (or the older \pntext) shows, as the
// writing program showed it. Where a list paragraph has none, or one of nothing but
// blanks, its marker is made from the list table: the level's \leveltext template with
// the numbers of its levels in their \levelnfc formats, counted from \levelstartat; or
// from the older lists' {\pn} group: its number between its texts before and after.

namespace rtf {

namespace {

constexpr int NotStarted = INT_MIN;

QString roman(int n, bool upper)
{
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const std::pair<int, const char*> numerals[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString s;
    for (const auto& [value, numeral] : numerals) {
        for (; n >= value; n -= value)
            s += QLatin1String(numeral);
    }
    return upper ? s.toUpper() : s;
}

// a, b, ... z, aa, bb, ...: the way word processors letter lists.
QString letters(int n, bool upper)
{
    if (n <= 0)
        return QString::number(n);
    const QChar letter(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString(std::min((n - 1) / 26 + 1, 100), letter);
}

QString ordinal(int n)
{
    const int lastTwo = n % 100;
    const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th"
                         : n % 10 == 1                    ? "st"
                         : n % 10 == 2                    ? "nd"
                         : n % 10 == 3                    ? "rd"
                                                          : "th";
    return QString::number(n) + QLatin1String(suffix);
}

QString formatted(int format, int n)
{
    switch (format) {
    case 1: return roman(n, true);
    case 2: return roman(n, false);
    case 3: return letters(n, true);
    case 4: return letters(n, false);
    case 5: return ordinal(n);
    case 22: return n >= 0 && n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
    case 23:
    case 255: return QString();
    default: return QString::number(n);
    }
}

// Bullets are often given in a symbol font's private code points.
QChar shownBullet(QChar ch)
{
    if (ch.unicode() == 0xF0A7)
        return QChar(0x25AA); // the small square of Wingdings
    if (ch.unicode() >= 0xF020 && ch.unicode() <= 0xF0FF)
        return QChar(RtfCodePage::symbolCharacter(static_cast<unsigned char>(ch.unicode() - 0xF000)));
    return ch;
}

} // namespace

void Reader::list(Kw kw, const Token& t)
{
    GroupState& s = state();
    const Destination dest = s.destination;
    const int p = t.parameter;
    ListLevelDefinition* level = dest == Destination::ListLevel || dest == Destination::LevelText
                                     ? (readingLevel_ >= 0 ? &readingList_.levels[std::size_t(readingLevel_)] : nullptr)
                                     : nullptr;
    switch (kw) {
    case Kw::ListTable:
        if (opensGroup_)
            s.destination = Destination::ListTable;
        break;
    case Kw::List:
        if (opensGroup_ && dest == Destination::ListTable) {
            s.destination = Destination::ListEntry;
            readingList_ = ListDefinition{};
            readingListId_ = 0;
            readingLevel_ = -1;
        }
        break;
    case Kw::ListLevel:
        if (opensGroup_ && dest == Destination::ListEntry) {
            s.destination = Destination::ListLevel;
            readingLevel_ = std::min(readingLevel_ + 1, ListLevels - 1);
        }
        break;
    case Kw::LevelText:
        if (opensGroup_ && level) {
            s.destination = Destination::LevelText;
            level->text.clear();
        }
        break;
    case Kw::LevelNfc:
        if (level)
            level->format = p;
        break;
    case Kw::LevelStartAt:
        if (level)
            level->startAt = std::clamp(p, -1000000, 1000000);
        break;
    case Kw::LevelFollow:
        if (level)
            level->follow = p;
        break;
    case Kw::ListId:
        if (dest == Destination::ListEntry)
            readingListId_ = p;
        else if (dest == Destination::ListOverride)
            overrideListId_ = p;
        break;
    case Kw::ListOverrideTable:
        if (opensGroup_)
            s.destination = Destination::ListOverrideTable;
        break;
    case Kw::ListOverride:
        if (opensGroup_ && dest == Destination::ListOverrideTable) {
            s.destination = Destination::ListOverride;
            overrideListId_ = overrideLs_ = 0;
        }
        break;
    case Kw::Ls:
        if (dest == Destination::ListOverride)
            overrideLs_ = p;
        else
            s.para.list = p;
        break;
    case Kw::Ilvl: s.para.level = std::clamp(p, 0, 255); break;
    case Kw::ListText:
        if (opensGroup_ && (dest == Destination::Body || dest == Destination::Shell)) {
            s.destination = Destination::Body;
            s.listMarker = true;
            listMarkerDone_ = true;
            flushBytes();
            listTextStart_ = out_->appended();
        }
        break;
    default: oldList(kw, t); break;
    }
}

void Reader::oldList(Kw kw, const Token& t)
{
    GroupState& s = state();
    OldListState& number = s.para.oldList;
    const int p = t.parameter;
    if (kw == Kw::Pn) {
        if (opensGroup_ && s.destination == Destination::Body) {
            s.destination = Destination::OldList;
            number = OldListState{};
            number.numbered = true;
        }
        return;
    }
    if (kw == Kw::PnTxtA || kw == Kw::PnTxtB) {
        if (opensGroup_ && s.destination == Destination::OldList) {
            s.destination = kw == Kw::PnTxtA ? Destination::OldListAfter : Destination::OldListBefore;
            (kw == Kw::PnTxtA ? number.after : number.before).clear();
            oldListDecoder_.reset();
        }
        return;
    }
    if (s.destination != Destination::OldList)
        return;
    switch (kw) {
    case Kw::PnLvl: number.level = std::clamp(p, 1, 9); break;
    case Kw::PnLvlBody: number.level = 0; break;
    case Kw::PnLvlBlt: number.bullet = true; break;
    case Kw::PnLvlCont: number.numbered = false; break;
    case Kw::PnDec: number.format = 0; break;
    case Kw::PnUcRm: number.format = 1; break;
    case Kw::PnLcRm: number.format = 2; break;
    case Kw::PnUcLtr: number.format = 3; break;
    case Kw::PnLcLtr: number.format = 4; break;
    case Kw::PnOrd: number.format = 5; break;
    case Kw::PnStart: number.startAt = std::clamp(p, -1000000, 1000000); break;
    case Kw::PnF: number.font = p; break;
    default: break;
    }
}

void Reader::oldListText(QStringView text)
{
    OldListState& number = state().para.oldList;
    QString& to = state().destination == Destination::OldListAfter ? number.after : number.before;
    if (to.size() < 32)
        to += text;
}

void Reader::oldListBytes(QByteArrayView bytes)
{
    // In the number's own font: a bullet is often a byte of a symbol font.
    const int font = state().para.oldList.font >= 0 ? state().para.oldList.font : state().chars.font;
    // One decoder for the whole text, so that a character of two bytes, each given
    // as a hex escape of its own, is decoded whole.
    const int codePage = decoderFor(font).codePage();
    if (!oldListDecoder_ || oldListDecoder_->codePage() != codePage)
        oldListDecoder_.emplace(codePage);
    oldListText(oldListDecoder_->decode(bytes));
}

void Reader::endOfListText()
{
    flushBytes();
    // A \listtext of blanks (a tab, as some writers leave it) stands for no marker.
    if (auto blanks = out_->takeBackBlanks(out_->appended() - listTextStart_)) {
        blankListText_ = std::move(*blanks);
        listMarkerDone_ = false;
        writersMarker_ = false;
    } else {
        writersMarker_ = true;
    }
}

void Reader::listItemEnds()
{
    // A list item of nothing but its \listtext blanks has its marker all the same.
    if (!listMarkerDone_ && !blankListText_.isEmpty())
        listMarker();
    flushBytes();
    const ParaState& para = state().para;
    // The writer's marker stood for a number of the list: the next items count on.
    if (writersMarker_)
        (void)(para.list >= 0 ? listTableMarker(para) : oldListMarker(para.oldList));
    oldListGoesOn_ = para.list < 0 && para.oldList.numbered;
    writersMarker_ = false;
    listMarkerDone_ = false;
    blankListText_.clear();
}

void Reader::levelText(QStringView text)
{
    if (readingLevel_ < 0)
        return;
    QString& template_ = readingList_.levels[std::size_t(readingLevel_)].text;
    if (template_.size() < 256)
        template_ += text;
}

void Reader::endOfListGroup(Destination closed, Destination outer)
{
    if (closed == Destination::ListEntry && outer == Destination::ListTable) {
        if (lists_.size() < 4096)
            lists_[readingListId_] = readingList_;
    } else if (closed == Destination::ListOverride && outer == Destination::ListOverrideTable) {
        if (listOverrides_.size() < 4096)
            listOverrides_[overrideLs_] = overrideListId_;
    }
}

void Reader::listMarker()
{
    listMarkerDone_ = true;
    const ParaState& para = state().para;
    QString marker = para.list >= 0 ? listTableMarker(para) : oldListMarker(para.oldList);
    if (marker.isEmpty())
        marker = std::exchange(blankListText_, QString());
    blankListText_.clear();
    if (marker.isEmpty())
        return;
    flushBytes();
    out_->appendText(marker);
}

QString Reader::listTableMarker(const ParaState& para)
{
    if (para.level >= ListLevels)
        return {};
    const auto override_ = listOverrides_.find(para.list);
    if (override_ == listOverrides_.end())
        return {};
    const auto definition = lists_.find(override_->second);
    if (definition == lists_.end())
        return {};
    return listMarkerText(override_->second, definition->second, para.level);
}

QString Reader::oldListMarker(const OldListState& number)
{
    if (!number.numbered)
        return {};
    QString marker = number.before;
    if (!number.bullet) {
        // Numbers go on from one numbered paragraph to the next; a deeper level starts
        // again under each of a higher one.
        int& count = oldListCounts_[std::size_t(number.level)];
        count = oldListGoesOn_ && count != NotStarted ? count + 1 : number.startAt;
        for (std::size_t deeper = std::size_t(number.level) + 1; deeper < oldListCounts_.size(); ++deeper)
            oldListCounts_[deeper] = NotStarted;
        if (!oldListGoesOn_)
            for (std::size_t higher = 0; higher < std::size_t(number.level); ++higher)
                oldListCounts_[higher] = NotStarted;
        marker += formatted(number.format, count);
    }
    marker += number.after;
    for (QChar& ch : marker)
        ch = shownBullet(ch);
    removeUnshown(marker);
    if (!marker.trimmed().isEmpty())
        marker += u'\t';
    return marker.trimmed().isEmpty() ? QString() : marker;
}

QString Reader::listMarkerText(int listId, const ListDefinition& list, int level)
{
    // Count this paragraph at its level; the levels below it start again.
    auto [it, made] = listCounters_.try_emplace(listId);
    std::array<int, ListLevels>& counts = it->second;
    if (made)
        counts.fill(NotStarted);
    const ListLevelDefinition& here = list.levels[std::size_t(level)];
    counts[std::size_t(level)] =
        counts[std::size_t(level)] == NotStarted ? here.startAt : counts[std::size_t(level)] + 1;
    for (int below = level + 1; below < ListLevels; ++below)
        counts[std::size_t(below)] = NotStarted;

    // The template's first character is its length; characters below 10 stand for the
    // number of that level.
    QString marker;
    const QString& text = here.text;
    const qsizetype length = text.isEmpty() ? 0 : std::min<qsizetype>(text.at(0).unicode(), text.size() - 1);
    for (qsizetype i = 1; i <= length; ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < ListLevels) {
            const std::size_t n = ch.unicode();
            const int count = counts[n] == NotStarted ? list.levels[n].startAt : counts[n];
            marker += formatted(list.levels[n].format, count);
        } else if (ch.unicode() >= 0x20) {
            marker += shownBullet(ch);
        }
    }
    removeUnshown(marker);
    if (marker.isEmpty())
        return marker;
    if (here.follow == 0)
        marker += u'\t';
    else if (here.follow == 1)
        marker += u' ';
    return marker;
}

} // namespace rtf
