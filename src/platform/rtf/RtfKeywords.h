#pragma once

#include <QByteArrayView>

#include <cstdint>

// The control words the RTF reader acts on, each with the kind of word it is: the
// reader hands a word to the part that deals with its kind.
namespace rtf {

enum class KwKind : std::uint8_t {
    CharacterSet,    // \ansi, \ansicpg, \uc, \u, a font's \fcharset
    Destination,     // words that open a destination: tables of the header, skipped groups
    CharacterFormat, // \b, \fs, \cf, ...
    ParagraphFormat, // \pard, \ql, \li, \tx, ...
    Break,           // sections, pages, paragraphs, lines and the characters named by words
    Table,           // \intbl, \cell, \row, their nested forms and the rows' definitions
    List,            // \listtable, \listoverridetable, \ls, \ilvl, \listtext
    Field,           // \fldinst, \fldrslt
    ColorTable,      // \red, \green, \blue
    Picture,         // \pngblip, \picwgoal, ..., and an object's \objw, \objscalex, ...
    Note,            // \footnote, its mark \chftn, \ftnalt and the document's \fet
    PageSetup,       // \titlepg, \facingp, \headery, \footery
};

// clang-format off
enum class Kw : std::uint8_t {
    // character set
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Cpg, Fcharset,
    // destinations
    FontTbl, ColorTbl, StyleSheet, Pict, SkipDest, ShellDest, BodyDest, NonShpPict, ShapeText, ShpPict, Object,
    PicProp, ShapeProperty, PropertyName, PropertyValue,
    Header, HeaderL, HeaderR, HeaderF, Footer, FooterL, FooterR, FooterF,
    // character formatting
    Plain, B, I, Ul, UlDotted, UlDash, UlDashDot, UlDashDotDot, UlWave, UlNone, Strike, Caps, SmallCaps, V,
    F, Fs, Cf, Cb, Highlight, Super, Sub, NoSuperSub, Up, Dn, Cs,
    // paragraph formatting
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Tqr, Tqc, Tqdec, Keep, PageBb, S, RtlPar, LtrPar,
    TlDot, TlHyph, TlUl, TlTh, TlEq, TlMDot,
    // sections and breaks, and characters named by a word
    Par, Line, Tab, Page, Sect, SbkNone, SbkOther, Char, PageNumber,
    // notes
    FootnoteMark, Footnote, FtnAlt, Fet,
    // tables
    InTbl, Cell, Row, NestCell, NestRow,
    TRowD, TrHdr, TrLeft, TrQl, TrQc, TrQr, TrRh, TrGaph, CellX, ClCbPat, ClCfPat, ClShdng, ClVertalT, ClVertalC, ClVertalB,
    ClPadL, ClPadT, ClPadR, ClPadB, ClMgf, ClMrg, ClVmgf, ClVmrg,
    ClBrdrL, ClBrdrT, ClBrdrR, ClBrdrB, TrBrdr, ParaBrdr, BrdrW, BrdrCf, BrdrLine, BrdrNone,
    TrPadd, TrPaddUnit, TrSpd, TrSpdUnit, Shape,
    // lists
    ListTable, List, ListLevel, LevelText, LevelNfc, LevelStartAt, LevelFollow, ListId, ListOverrideTable,
    ListOverride, Ls, Ilvl, ListText,
    Pn, PnLvl, PnLvlBody, PnLvlBlt, PnLvlCont, PnDec, PnUcRm, PnLcRm, PnUcLtr, PnLcLtr, PnOrd, PnStart, PnF,
    PnTxtA, PnTxtB,
    // fields
    FldInst, FldRslt,
    // colour table
    Red, Green, Blue,
    // pictures
    PngBlip, JpegBlip, EmfBlip, WMetafile, MacPict, DiBitmap, WBitmap, OtherBlip, PicW, PicH, PicWGoal, PicHGoal,
    PicScaleX, PicScaleY, PicCropL, PicCropT, PicCropR, PicCropB, WbmBitsPixel, WbmPlanes, WbmWidthBytes,
    ObjW, ObjH, ObjScaleX, ObjScaleY,
    // page setup
    TitlePg, FacingP, HeaderY, FooterY,
};
// clang-format on

struct Keyword {
    Kw kw;
    KwKind kind;
    char16_t ch = 0; // for Kw::Char
};

// The word's entry, or nothing for a word the reader does not act on.
const Keyword* findKeyword(QByteArrayView word);

} // namespace rtf
