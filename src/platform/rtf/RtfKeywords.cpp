/*
 * Builds a hash table from RTF control words, without their backslash, to the Keyword entry the
 * reader acts on: the Kw and the KwKind that routes it. makeTable fills the table group by group,
 * giving every word in a group that group's kind. Several words share one Kw where the reader
 * treats them alike. Named characters get Kw::Char under Break, with their UTF-16 code in ch.
 * Destinations whose text is left out map to SkipDest under Destination. findKeyword builds the
 * table on its first call and answers each lookup with a pointer into it, or null.
 */
#include "platform/rtf/RtfKeywords.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace rtf {

namespace {

using Words = std::initializer_list<std::pair<std::string_view, Kw>>;

// Called once, from the static local in findKeyword, so the whole table is built a single time and
// then only read.
std::unordered_map<std::string_view, Keyword> makeTable()
{
    // Keys are string_views, so the table's keys must point at storage that outlives it. Every key
    // added here is a string literal, which lives for the whole program.
    std::unordered_map<std::string_view, Keyword> t;
    // Stamps each word of a list with the same kind. emplace leaves an existing entry alone, so a
    // word added twice keeps the entry from its earlier add call, and the order of these calls
    // decides.
    const auto add = [&t](KwKind kind, Words words) {
        for (const auto& [word, kw] : words)
            t.emplace(word, Keyword{kw, kind});
    };
    // clang-format off
    add(KwKind::CharacterSet, {
        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca}, {"ansicpg", Kw::AnsiCpg},
        {"deff", Kw::Deff}, {"uc", Kw::Uc}, {"u", Kw::U}, {"cpg", Kw::Cpg}, {"fcharset", Kw::Fcharset},
    });
    // The eight header and footer words keep eight distinct Kw values, so the reader can tell them
    // apart. result and ud share BodyDest, and upr, shpinst and nesttableprops share ShellDest.
    add(KwKind::Destination, {
        {"fonttbl", Kw::FontTbl}, {"colortbl", Kw::ColorTbl}, {"stylesheet", Kw::StyleSheet},
        {"pict", Kw::Pict}, {"nonshppict", Kw::NonShpPict}, {"shppict", Kw::ShpPict}, {"object", Kw::Object},
        // A picture's properties: its description among them.
        {"picprop", Kw::PicProp}, {"sp", Kw::ShapeProperty}, {"sn", Kw::PropertyName}, {"sv", Kw::PropertyValue},
        // Shown: an object's result, Unicode alternatives.
        {"result", Kw::BodyDest}, {"ud", Kw::BodyDest},
        // A shape's text box is shown where the shape is anchored.
        {"shptxt", Kw::ShapeText},
        // Text left out, but groups inside may be shown: pictures, results, nested rows,
        // a shape's text box among its instructions.
        {"upr", Kw::ShellDest},
        {"shp", Kw::Shape}, {"shpinst", Kw::ShellDest}, {"nesttableprops", Kw::ShellDest},
        // Headers and footers: each read into a document of its own.
        {"header", Kw::Header}, {"headerl", Kw::HeaderL}, {"headerr", Kw::HeaderR}, {"headerf", Kw::HeaderF},
        {"footer", Kw::Footer}, {"footerl", Kw::FooterL}, {"footerr", Kw::FooterR}, {"footerf", Kw::FooterF},
    });
    // Four page-setup words, each with a Kw of its own.
    add(KwKind::PageSetup, {
        {"titlepg", Kw::TitlePg}, {"facingp", Kw::FacingP}, {"headery", Kw::HeaderY}, {"footery", Kw::FooterY},
    });
    // The many underline styles collapse to Ul, UlDotted, UlDash, UlDashDot, UlDashDotDot and
    // UlWave, so the reader never sees the line's weight. For example, ulthdashd maps to
    // UlDashDot, the same as uldashd, and uldb, ulth and ulw map to plain Ul. chcbpat maps to Cb
    // and striked maps to Strike.
    add(KwKind::CharacterFormat, {
        {"plain", Kw::Plain}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
        {"uld", Kw::UlDotted}, {"uldash", Kw::UlDash}, {"uldashd", Kw::UlDashDot},
        {"uldashdd", Kw::UlDashDotDot}, {"uldb", Kw::Ul}, {"ulth", Kw::Ul}, {"ulw", Kw::Ul},
        {"ulthd", Kw::UlDotted}, {"ulthdash", Kw::UlDash}, {"ulldash", Kw::UlDash},
        {"ulthldash", Kw::UlDash}, {"ulthdashd", Kw::UlDashDot}, {"ulthdashdd", Kw::UlDashDotDot},
        {"ulwave", Kw::UlWave}, {"ulhwave", Kw::UlWave}, {"ululdbwave", Kw::UlWave},
        {"ulnone", Kw::UlNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
        {"caps", Kw::Caps}, {"scaps", Kw::SmallCaps}, {"v", Kw::V},
        {"f", Kw::F}, {"fs", Kw::Fs}, {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"chcbpat", Kw::Cb},
        {"highlight", Kw::Highlight}, {"super", Kw::Super}, {"sub", Kw::Sub},
        {"nosupersub", Kw::NoSuperSub}, {"up", Kw::Up}, {"dn", Kw::Dn}, {"cs", Kw::Cs},
    });
    // Spellings the reader treats alike share a Kw: qd is read as Qj, lin and rin as Li and Ri,
    // and tb as an ordinary tab stop, Tx.
    add(KwKind::ParagraphFormat, {
        {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj},
        {"qd", Kw::Qj}, {"li", Kw::Li}, {"lin", Kw::Li}, {"ri", Kw::Ri}, {"rin", Kw::Ri},
        {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::SlMult},
        {"tx", Kw::Tx}, {"tb", Kw::Tx}, {"tqr", Kw::Tqr}, {"tqc", Kw::Tqc}, {"tqdec", Kw::Tqdec},
        {"keep", Kw::Keep}, {"pagebb", Kw::PageBb}, {"s", Kw::S},
        {"rtlpar", Kw::RtlPar}, {"ltrpar", Kw::LtrPar},
        {"tldot", Kw::TlDot}, {"tlhyph", Kw::TlHyph}, {"tlul", Kw::TlUl}, {"tlth", Kw::TlTh},
        {"tleq", Kw::TlEq}, {"tlmdot", Kw::TlMDot},
    });
    // column maps to Par, so a column break is read as a paragraph break. sbkcol joins sbknone as
    // SbkNone, while sbkpage, sbkeven and sbkodd all become SbkOther. chpgn, the current page
    // number, is routed with the breaks as PageNumber.
    add(KwKind::Break, {
        {"par", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"page", Kw::Page},
        {"column", Kw::Par}, {"sect", Kw::Sect}, {"sbknone", Kw::SbkNone}, {"sbkcol", Kw::SbkNone},
        {"chpgn", Kw::PageNumber}, {"sbkpage", Kw::SbkOther}, {"sbkeven", Kw::SbkOther}, {"sbkodd", Kw::SbkOther},
    });
    // Note words: the footnote group, its automatic mark, and the two switches for the notes'
    // placement.
    add(KwKind::Note, {
        {"chftn", Kw::FootnoteMark}, {"footnote", Kw::Footnote}, {"ftnalt", Kw::FtnAlt}, {"fet", Kw::Fet},
    });
    // Border words collapse too. The six trbrdr sides all give TrBrdr, and each paragraph side
    // gives ParaBrdr. Every line-style word gives BrdrLine, so the reader cannot tell one style
    // from another. brdrnone, brdrnil and brdrtbl all give BrdrNone.
    add(KwKind::Table, {
        {"intbl", Kw::InTbl}, {"cell", Kw::Cell}, {"row", Kw::Row}, {"nestcell", Kw::NestCell},
        {"nestrow", Kw::NestRow},
        {"trowd", Kw::TRowD}, {"trhdr", Kw::TrHdr}, {"trleft", Kw::TrLeft},
        {"trql", Kw::TrQl}, {"trqc", Kw::TrQc}, {"trqr", Kw::TrQr}, {"trrh", Kw::TrRh}, {"trgaph", Kw::TrGaph}, {"cellx", Kw::CellX},
        {"clcbpat", Kw::ClCbPat}, {"clcfpat", Kw::ClCfPat}, {"clshdng", Kw::ClShdng},
        {"clvertalt", Kw::ClVertalT}, {"clvertalc", Kw::ClVertalC}, {"clvertalb", Kw::ClVertalB},
        {"clpadl", Kw::ClPadL}, {"clpadt", Kw::ClPadT}, {"clpadr", Kw::ClPadR}, {"clpadb", Kw::ClPadB},
        {"clmgf", Kw::ClMgf}, {"clmrg", Kw::ClMrg}, {"clvmgf", Kw::ClVmgf}, {"clvmrg", Kw::ClVmrg},
        {"clbrdrl", Kw::ClBrdrL}, {"clbrdrt", Kw::ClBrdrT}, {"clbrdrr", Kw::ClBrdrR}, {"clbrdrb", Kw::ClBrdrB},
        {"trbrdrl", Kw::TrBrdr}, {"trbrdrt", Kw::TrBrdr}, {"trbrdrr", Kw::TrBrdr}, {"trbrdrb", Kw::TrBrdr},
        {"trbrdrh", Kw::TrBrdr}, {"trbrdrv", Kw::TrBrdr},
        {"brdrt", Kw::ParaBrdr}, {"brdrl", Kw::ParaBrdr}, {"brdrb", Kw::ParaBrdr}, {"brdrr", Kw::ParaBrdr},
        {"box", Kw::ParaBrdr}, {"brdrbtw", Kw::ParaBrdr}, {"brdrbar", Kw::ParaBrdr},
        // A cell's diagonal lines, not shown: their \brdrnone must not take the bottom line away.
        {"cldglu", Kw::ParaBrdr}, {"cldgll", Kw::ParaBrdr},
        {"brdrw", Kw::BrdrW}, {"brdrcf", Kw::BrdrCf},
        {"brdrs", Kw::BrdrLine}, {"brdrth", Kw::BrdrLine}, {"brdrsh", Kw::BrdrLine}, {"brdrdb", Kw::BrdrLine},
        {"brdrdot", Kw::BrdrLine}, {"brdrdash", Kw::BrdrLine}, {"brdrhair", Kw::BrdrLine},
        {"brdrdashsm", Kw::BrdrLine}, {"brdrdashd", Kw::BrdrLine}, {"brdrdashdd", Kw::BrdrLine},
        {"brdrdashdotstr", Kw::BrdrLine}, {"brdrtriple", Kw::BrdrLine}, {"brdrwavy", Kw::BrdrLine},
        {"brdrwavydb", Kw::BrdrLine}, {"brdremboss", Kw::BrdrLine}, {"brdrengrave", Kw::BrdrLine},
        {"brdrframe", Kw::BrdrLine}, {"brdrinset", Kw::BrdrLine}, {"brdroutset", Kw::BrdrLine},
        {"brdrthtnsg", Kw::BrdrLine}, {"brdrthtnmg", Kw::BrdrLine}, {"brdrthtnlg", Kw::BrdrLine},
        {"brdrtnthsg", Kw::BrdrLine}, {"brdrtnthmg", Kw::BrdrLine}, {"brdrtnthlg", Kw::BrdrLine},
        {"brdrtnthtnsg", Kw::BrdrLine}, {"brdrtnthtnmg", Kw::BrdrLine}, {"brdrtnthtnlg", Kw::BrdrLine},
        // A row's default cell padding and the room between its cells, each with its unit.
        {"trpaddl", Kw::TrPadd}, {"trpaddt", Kw::TrPadd}, {"trpaddr", Kw::TrPadd}, {"trpaddb", Kw::TrPadd},
        {"trpaddfl", Kw::TrPaddUnit}, {"trpaddft", Kw::TrPaddUnit}, {"trpaddfr", Kw::TrPaddUnit},
        {"trpaddfb", Kw::TrPaddUnit}, {"trspdl", Kw::TrSpd}, {"trspdt", Kw::TrSpd}, {"trspdr", Kw::TrSpd},
        {"trspdb", Kw::TrSpd}, {"trspdfl", Kw::TrSpdUnit}, {"trspdft", Kw::TrSpdUnit}, {"trspdfr", Kw::TrSpdUnit},
        {"trspdfb", Kw::TrSpdUnit},
        {"brdrnone", Kw::BrdrNone}, {"brdrnil", Kw::BrdrNone}, {"brdrtbl", Kw::BrdrNone},
    });
    // pncard is read as decimal (PnDec), pnordt as PnOrd, and levelnfcn as LevelNfc. listtext and
    // pntext both give ListText, which RtfLists.cpp reads as a marker shown in the body.
    add(KwKind::List, {
        {"listtable", Kw::ListTable}, {"list", Kw::List}, {"listlevel", Kw::ListLevel},
        {"leveltext", Kw::LevelText}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
        {"levelstartat", Kw::LevelStartAt}, {"levelfollow", Kw::LevelFollow}, {"listid", Kw::ListId},
        {"listoverridetable", Kw::ListOverrideTable}, {"listoverride", Kw::ListOverride}, {"ls", Kw::Ls},
        {"ilvl", Kw::Ilvl},
        // The marker as the writing program showed it, or the older list's.
        {"listtext", Kw::ListText}, {"pntext", Kw::ListText},
        // The older lists' numbering of a paragraph.
        {"pn", Kw::Pn}, {"pnlvl", Kw::PnLvl}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlblt", Kw::PnLvlBlt},
        {"pnlvlcont", Kw::PnLvlCont}, {"pndec", Kw::PnDec}, {"pncard", Kw::PnDec}, {"pnucrm", Kw::PnUcRm},
        {"pnlcrm", Kw::PnLcRm}, {"pnucltr", Kw::PnUcLtr}, {"pnlcltr", Kw::PnLcLtr}, {"pnord", Kw::PnOrd},
        {"pnordt", Kw::PnOrd}, {"pnstart", Kw::PnStart}, {"pnf", Kw::PnF}, {"pntxta", Kw::PnTxtA},
        {"pntxtb", Kw::PnTxtB},
    });
    // Reader::field acts on these two only when they open a group.
    add(KwKind::Field, {{"fldinst", Kw::FldInst}, {"fldrslt", Kw::FldRslt}});
    // The colour table's three components; what they apply to is decided by the destination they
    // appear in.
    add(KwKind::ColorTable, {{"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue}});
    // pmmetafile is the one picture format with no Kw of its own: it gets OtherBlip.
    add(KwKind::Picture, {
        {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"emfblip", Kw::EmfBlip},
        {"wmetafile", Kw::WMetafile}, {"macpict", Kw::MacPict}, {"dibitmap", Kw::DiBitmap},
        {"wbitmap", Kw::WBitmap}, {"pmmetafile", Kw::OtherBlip}, {"picw", Kw::PicW},
        {"pich", Kw::PicH}, {"picwgoal", Kw::PicWGoal}, {"pichgoal", Kw::PicHGoal},
        {"picscalex", Kw::PicScaleX}, {"picscaley", Kw::PicScaleY}, {"piccropl", Kw::PicCropL},
        {"piccropt", Kw::PicCropT}, {"piccropr", Kw::PicCropR}, {"piccropb", Kw::PicCropB},
        {"wbmbitspixel", Kw::WbmBitsPixel}, {"wbmplanes", Kw::WbmPlanes}, {"wbmwidthbytes", Kw::WbmWidthBytes},
        {"objw", Kw::ObjW}, {"objh", Kw::ObjH}, {"objscalex", Kw::ObjScaleX}, {"objscaley", Kw::ObjScaleY},
    });
    // Characters a word stands for.
    for (const auto& [word, ch] : std::initializer_list<std::pair<std::string_view, char16_t>>{
             {"emdash", 0x2014}, {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002},
             {"qmspace", 0x2005}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},
             {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D}, {"zwnj", 0x200C},
             {"ltrmark", 0x200E}, {"rtlmark", 0x200F}, {"zwbo", 0x200B}})
        t.emplace(word, Keyword{Kw::Char, KwKind::Break, ch});
    // Text that is not part of the body: document properties, notes, field instructions, index entries, bookmarks, drawing internals, the
    // tables of lists, revisions and such, and text kept for readers without nested
    // tables.
    for (std::string_view name : {
             "info", "annotation", "xe", "tc", "txe", "rxe", "bxe",
             "comment", "author", "title", "subject", "operator", "keywords", "doccomm", "company",
             "revtbl", "rsidtbl", "filetbl", "generator", "themedata",
             "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "pgdsctbl", "template",
             "userprops", "objdata", "objclass", "objname", "datafield", "formfield", "ftnsep", "ftnsepc",
             "ftncn", "aftnsep", "aftnsepc", "aftncn", "nonesttables", "bkmkstart", "bkmkend", "do", "docvar", "protusertbl", "mmathPr", "passwordhash",
             "wgrffmtfilter", "pgptbl", "private", "atnid", "atnauthor", "atndate", "atnref", "atrfstart",
             "atrfend", "blipuid", "background", "fchars", "lchars", "pxe", "ts", "tsrowd",
             "listpicture", "fname", "panose", "falt"})
        t.emplace(name, Keyword{Kw::SkipDest, KwKind::Destination});
    // clang-format on
    return t;
}

} // namespace

// The word is matched exactly and case-sensitively against the keys, without the backslash: "B"
// finds nothing, while "b" finds Kw::B.
const Keyword* findKeyword(QByteArrayView word)
{
    // A function-local static: the language guarantees it is initialized once, even if two threads
    // make the first call together. It lives until the program exits.
    static const std::unordered_map<std::string_view, Keyword> table = makeTable();
    // The view made from word is used only for this lookup and is not kept, so word need only be
    // valid for the length of the call.
    const auto found = table.find(std::string_view(word.data(), std::size_t(word.size())));
    // The table is never changed after it is built, and unordered_map does not move its elements,
    // so the returned pointer stays valid for the program's lifetime.
    return found == table.end() ? nullptr : &found->second;
}

} // namespace rtf
