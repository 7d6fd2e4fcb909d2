#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QTextOption>

#include "platform/richdoc/Conventions.h"
#include "platform/richtext/ParagraphLayout.h"

#include <array>
#include <cstdint>
#include <optional>

// What the RTF reader keeps for each group: the character and paragraph formatting in
// force, where the group's text goes, and the \uc skip count. { saves it and } restores it.
namespace rtf {

// Document units are pixels at 96 dots per inch: 15 twips each.
constexpr double TwipsPerUnit = 15.0;
// Indents, spacing and picture sizes beyond 22 inches (the largest page) are taken as
// 22 inches, so that a number out of all reason can't make the layout fail.
constexpr int MaxTwips = 31680;

enum class Destination : std::uint8_t {
    Body,  // text shown
    Skip,  // everything up to the group's end left out
    Shell, // text left out, but groups inside may be shown (\object's \result)
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,
    Picture,
    PictureProperties, // \picprop inside \pict: its \sp groups
    PropertyName,      // \sn in one of them
    PropertyValue,     // \sv in one of them
    ListTable,         // \listtable: its text is not shown
    ListEntry,         // a {\list} inside it
    ListLevel,         // a {\listlevel} inside that
    LevelText,         // the level's {\leveltext} template
    ListOverrideTable, // \listoverridetable
    ListOverride,      // a {\listoverride} inside it
    FieldInstruction,  // \fldinst: read, not shown
    OldList,           // a paragraph's {\pn}: how the older lists number it
    OldListBefore,     // its {\pntxtb}: text before the number
    OldListAfter,      // its {\pntxta}: text after it
};

// A field whose result depends on the page it is printed on (richdoc::PageFieldProperty).
enum class PageField : std::uint8_t { None, Page, NumPages, SectionPages };

enum class Underline : std::uint8_t { None, Single, Dotted, Dash, DashDot, DashDotDot, Wave };
enum class Vertical : std::uint8_t { Normal, Super, Sub };

struct CharState {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    int color = 0; // indexes into the colour table; 0 is "auto"
    int background = 0;
    int highlight = 0;
    int raise = 0; // half-points up (down when negative)
    Underline underline = Underline::None;
    Vertical vertical = Vertical::Normal;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool caps = false;
    bool smallCaps = false;
    bool hidden = false;
    int link = 0; // a HYPERLINK field's result: 1 + the index of its target in the reader's list
    PageField pageField = PageField::None; // the text is that field's result
    bool operator==(const CharState&) const = default;
};

struct CharStateHash {
    std::size_t operator()(const CharState& c) const noexcept
    {
        return qHashMulti(0, c.font, c.halfPoints, c.color, c.background, c.highlight, c.raise, int(c.underline),
                          int(c.vertical), c.bold, c.italic, c.strike, c.caps, c.smallCaps, c.hidden, c.link,
                          int(c.pageField));
    }
};

// A paragraph's number as the older lists give it, in a {\pn} group of its own.
struct OldListState {
    bool numbered = false; // \pn, not \pnlvlcont
    bool bullet = false;   // \pnlvlblt: the texts before and after it, no number
    int level = 0;         // \pnlvlN; 0 for \pnlvlbody
    int format = 0;        // as \levelnfc numbers them
    int startAt = 1;       // \pnstart
    int font = -1;         // \pnf: the font of its texts
    QString before, after;
    bool operator==(const OldListState&) const = default;
};

// One side of a paragraph's border (\brdrt ... \box).
struct ParaBorder {
    int width = 0; // twips; 0 for no line
    int color = 0; // into the colour table; 0 for the text's
    richdoc::BorderLine line = richdoc::BorderLine::Solid;
    bool operator==(const ParaBorder&) const = default;
};

struct ParaState {
    QList<QTextOption::Tab> tabs;
    QString leaders;    // one for each of the tabs, as richdoc::TabLeadersProperty holds them
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    QChar nextLeader = ParagraphLayout::NoLeader;
    int list = -1; // \ls: the list override the paragraph belongs to; -1 for none
    int level = 0; // \ilvl; beyond the nine levels, not numbered
    OldListState oldList;
    bool inTable = false;
    bool pageBreakBefore = false;
    bool keepTogether = false;
    bool rightToLeft = false;
    std::array<ParaBorder, 4> borders{}; // left, top, right, bottom
    bool operator==(const ParaState&) const = default;
};

// What { saves and } restores.
struct GroupState {
    CharState chars;
    ParaState para;
    Destination destination = Destination::Body;
    int unicodeSkip = 1;        // \uc: fallback characters after each \u
    bool listMarker = false;    // inside \listtext or \pntext
    bool object = false;        // inside an \object: its result is shown at the object's size
    bool shape = false;         // inside a \shp: its \sp groups are read
    bool shapeProperty = false; // a shape's \sp group
    int textBox = 0;            // inside a framed text box (\shptxt): its number, from 1
    bool story = false;         // inside a header or footer
};

// A list's levels as \listtable defines them, enough to number its paragraphs.
struct ListLevelDefinition {
    int format = 0;  // \levelnfc: 0 decimal, 1 and 2 Roman, 3 and 4 letters, 23 bullet, 255 none
    int startAt = 1; // \levelstartat
    int follow = 0;  // \levelfollow: 0 a tab, 1 a blank, 2 nothing
    QString text;    // \leveltext: its length, then the marker with level numbers 0 to 8 as placeholders
};

constexpr int ListLevels = 9;

struct ListDefinition {
    std::array<ListLevelDefinition, ListLevels> levels;
};

struct Font {
    QString name;
    std::optional<int> codePage; // from \fcharset or \cpg
};

struct Style {
    CharState chars;
    ParaState para;
};

// Takes out of text that comes other than as body text (decoded bytes, list markers
// made from templates, text from field instructions) what would break the document's
// structure: line ends, controls, paragraph separators and the marks of frames.
void removeUnshown(QString& text);

// A style gives what the paragraph or run does not give itself: writers name the
// style after the formatting as often as before it, and repeat the formatting.
void applyStyle(CharState& c, const CharState& style);
void applyStyle(ParaState& p, const ParaState& style);

} // namespace rtf
