#include "platform/richdoc/Conventions.h"
#include "platform/rtf/RtfReaderPrivate.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>

// Character formatting: \plain, \b, \i, underlines, \f, \fs, colours, raised and
// lowered text, character styles; and the character format made of a state.

namespace rtf {

namespace {

// Formats kept for reuse before the cache starts over: real documents use far fewer,
// and input that makes more only loses the reuse.
constexpr std::size_t MaxCachedFormats = 4096;

} // namespace

void Reader::characterFormat(Kw kw, const Token& t)
{
    const int p = t.parameter;
    const bool on = !t.hasParameter || p != 0;
    GroupState& s = state();
    CharState& c = s.chars;
    const Destination dest = s.destination;
    switch (kw) {
    case Kw::Plain: {
        // The formatting goes back to the default; a link's text stays a link.
        const int link = c.link;
        c = CharState{};
        c.link = link;
        break;
    }
    case Kw::B: c.bold = on; break;
    case Kw::I: c.italic = on; break;
    case Kw::Ul: c.underline = on ? Underline::Single : Underline::None; break;
    case Kw::UlDotted: c.underline = on ? Underline::Dotted : Underline::None; break;
    case Kw::UlDash: c.underline = on ? Underline::Dash : Underline::None; break;
    case Kw::UlDashDot: c.underline = on ? Underline::DashDot : Underline::None; break;
    case Kw::UlDashDotDot: c.underline = on ? Underline::DashDotDot : Underline::None; break;
    case Kw::UlWave: c.underline = on ? Underline::Wave : Underline::None; break;
    case Kw::UlNone: c.underline = Underline::None; break;
    case Kw::Strike: c.strike = on; break;
    case Kw::Caps: c.caps = on; break;
    case Kw::SmallCaps: c.smallCaps = on; break;
    case Kw::V: c.hidden = on; break;
    case Kw::F:
        if (dest == Destination::FontTable) {
            if (fontNumber_ >= 0 && !fontNameDone_)
                finishFontEntry();
            fontNumber_ = p;
            fontName_.clear();
            fontNameText_.clear();
            fontCodePage_.reset();
            fontNameDone_ = false;
        } else {
            c.font = p;
        }
        break;
    case Kw::Fs: c.halfPoints = t.hasParameter ? std::clamp(p, 2, 3276) : 24; break;
    case Kw::Cf: c.color = p; break;
    case Kw::Cb: c.background = p; break;
    case Kw::Highlight: c.highlight = p; break;
    case Kw::Super: c.vertical = on ? Vertical::Super : Vertical::Normal; break;
    case Kw::Sub: c.vertical = on ? Vertical::Sub : Vertical::Normal; break;
    case Kw::NoSuperSub:
        c.vertical = Vertical::Normal;
        c.raise = 0;
        break;
    case Kw::Up: c.raise = t.hasParameter ? std::clamp(p, -3276, 3276) : 6; break;
    case Kw::Dn: c.raise = t.hasParameter ? -std::clamp(p, -3276, 3276) : -6; break;
    case Kw::Cs:
        if (dest == Destination::StyleSheet || dest == Destination::StyleEntry) {
            s.destination = Destination::StyleEntry;
            styleNumber_ = p;
            c = CharState{};
        } else if (const auto it = styles_.find(p); it != styles_.end()) {
            applyStyle(c, it->second.chars);
        }
        break;

    default: break;
    }
}

bool Reader::isSymbolCoded(const Font& font)
{
    // By name too: list markers name the Symbol font without its character set.
    return font.codePage == RtfCodePage::Symbol || font.codePage == RtfCodePage::Wingdings ||
           RtfCodePage::forSymbolFont(font.name) != RtfCodePage::PictureFont;
}

const Font* Reader::fontFor(int number) const
{
    auto it = fonts_.find(number < 0 ? defaultFont_ : number);
    if (it == fonts_.end() && number >= 0)
        it = fonts_.find(defaultFont_); // a font missing from the table: the default one
    return it == fonts_.end() ? nullptr : &it->second;
}

const QTextCharFormat& Reader::currentCharFormat()
{
    const CharState& c = state().chars;
    if (!formatFor_ || !(*formatFor_ == c)) {
        flushBytes();
        formatFor_ = c;
        format_ = sharedCharFormat(c);
    }
    return format_;
}

const QTextCharFormat& Reader::sharedCharFormat(const CharState& c)
{
    if (charFormats_.size() >= MaxCachedFormats)
        charFormats_.clear();
    auto [it, made] = charFormats_.try_emplace(c);
    if (made)
        it->second = charFormat(c);
    return it->second;
}

void Reader::charFormatsChanged()
{
    formatFor_.reset();
    charFormats_.clear();
}

QTextCharFormat Reader::charFormat(const CharState& c) const
{
    QTextCharFormat f;
    if (const Font* font = fontFor(c.font); font && !font->name.isEmpty()) {
        QStringList families{font->name};
        // A symbol font's bytes are read as the Unicode characters it draws (a bullet, an
        // arrow, a Greek letter); the font of that name here may have other pictures at
        // those bytes and no glyph for the characters, and Qt lets no other font stand in
        // for a symbol font: the document's own font does.
        // Qt takes a further family by its exact name, with no stand-in for a font that
        // is not installed: the one the document's font resolves to here.
        if (isSymbolCoded(*font)) {
            const Font* text = fontFor(-1);
            QFont stand = QGuiApplication::font();
            if (text && !isSymbolCoded(*text) && !text->name.isEmpty())
                stand.setFamilies({text->name});
            families << QFontInfo(stand).family();
        }
        f.setFontFamilies(families);
    }
    f.setFontPointSize(c.halfPoints / 2.0);
    switch (c.pageField) {
    case PageField::Page: f.setProperty(richdoc::PageFieldProperty, QStringLiteral("PAGE")); break;
    case PageField::NumPages: f.setProperty(richdoc::PageFieldProperty, QStringLiteral("NUMPAGES")); break;
    case PageField::SectionPages: f.setProperty(richdoc::PageFieldProperty, QStringLiteral("SECTIONPAGES")); break;
    case PageField::None: break;
    }
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline != Underline::None) {
        f.setFontUnderline(true);
        switch (c.underline) {
        case Underline::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case Underline::Dash: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        case Underline::DashDot: f.setUnderlineStyle(QTextCharFormat::DashDotLine); break;
        case Underline::DashDotDot: f.setUnderlineStyle(QTextCharFormat::DashDotDotLine); break;
        case Underline::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
        default: break;
        }
    }
    if (c.strike)
        f.setFontStrikeOut(true);
    if (c.link > 0 && std::size_t(c.link) <= links_.size()) {
        f.setAnchor(true);
        f.setAnchorHref(links_[std::size_t(c.link - 1)]);
    }
    if (c.caps)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (c.smallCaps)
        f.setFontCapitalization(QFont::SmallCaps);
    auto color = [this](int index) -> std::optional<QColor> {
        if (index <= 0 || std::size_t(index) >= colors_.size())
            return std::nullopt;
        return colors_[std::size_t(index)];
    };
    if (const auto fg = color(c.color))
        f.setForeground(*fg);
    if (const auto bg = c.highlight > 0 ? color(c.highlight) : color(c.background))
        f.setBackground(*bg);
    if (c.vertical == Vertical::Super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical == Vertical::Sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (c.raise != 0)
        f.setBaselineOffset(100.0 * c.raise / c.halfPoints);
    return f;
}

} // namespace rtf
