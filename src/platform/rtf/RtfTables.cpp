#include "platform/rtf/RtfReaderPrivate.h"

#include <algorithm>
#include <string_view>
#include <utility>

// Tables: the reader finds where cells, rows and the rows of nested tables end, and
// what each row's definition says (\trowd ... \cellx), and tells the output, which
// decides how the document shows them. The marks may come in any order, however
// broken the file: what each does in every state of the output is written down where
// that state lives (RtfOutput.h).

namespace rtf {

void Reader::table(Kw kw, const Token& t)
{
    GroupState& s = state();
    const Destination dest = s.destination;
    switch (kw) {
    case Kw::InTbl: s.para.inTable = true; break;
    case Kw::Cell:
        if (dest == Destination::Body)
            cellEnd();
        break;
    case Kw::NestCell:
        if (dest == Destination::Body) {
            listItemEnds();
            out_->setCharFormat(currentCharFormat());
            out_->endNestedCell();
        }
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
            out_->endNestedRow(nestedRow_);
        }
        break;
    default:
        // The definitions of nested rows ({\*\nesttableprops}) are kept apart.
        if (dest == Destination::Body)
            rowDefinition(kw, t, row_);
        else if (dest == Destination::Shell) // {\*\nesttableprops}
            rowDefinition(kw, t, nestedRow_);
        break;
    }
}

namespace {

// The side a row's \trpadd* or \trspd* word names by its last letter: left, top, right
// or bottom.
std::size_t side(QByteArrayView word)
{
    switch (word.empty() ? 'l' : word.back()) {
    case 't': return 1;
    case 'r': return 2;
    case 'b': return 3;
    default: return 0;
    }
}

// How a \brdr* word draws its line; kinds that have no drawing of their own (waves,
// embossed, inset ...) are drawn as the nearest that has.
richdoc::BorderLine borderLine(QByteArrayView word)
{
    using richdoc::BorderLine;
    static constexpr std::pair<std::string_view, BorderLine> kinds[] = {
        {"brdrth", BorderLine::Thick},
        {"brdrdb", BorderLine::Double},
        {"brdrwavydb", BorderLine::Double},
        {"brdrtriple", BorderLine::Triple},
        {"brdrdot", BorderLine::Dotted},
        {"brdrdash", BorderLine::Dashed},
        {"brdrdashsm", BorderLine::SmallDashed},
        {"brdrdashd", BorderLine::DotDash},
        {"brdrdashdotstr", BorderLine::DotDash},
        {"brdrdashdd", BorderLine::DotDotDash},
        {"brdrthtnsg", BorderLine::ThickThinSmall},
        {"brdrthtnmg", BorderLine::ThickThinMedium},
        {"brdrthtnlg", BorderLine::ThickThinLarge},
        {"brdrtnthsg", BorderLine::ThinThickSmall},
        {"brdrtnthmg", BorderLine::ThinThickMedium},
        {"brdrtnthlg", BorderLine::ThinThickLarge},
        {"brdrtnthtnsg", BorderLine::ThinThickThinSmall},
        {"brdrtnthtnmg", BorderLine::ThinThickThinMedium},
        {"brdrtnthtnlg", BorderLine::ThinThickThinLarge},
    };
    const std::string_view w(word.data(), std::size_t(word.size()));
    for (const auto& [name, line] : kinds) {
        if (w == name)
            return line;
    }
    return BorderLine::Solid;
}

} // namespace

std::optional<QColor> Reader::color(int index) const
{
    if (index <= 0 || std::size_t(index) >= colors_.size())
        return std::nullopt;
    return colors_[std::size_t(index)];
}

void Reader::rowDefinition(Kw kw, const Token& t, RtfRowDefinition& row)
{
    const int p = t.parameter;
    const auto twips = [&] { return std::clamp(p, -MaxTwips, MaxTwips); };
    const auto startBorder = [&](std::optional<RtfBorder>& b) {
        b = RtfBorder{};
        border_ = &*b;
        paraBorderSides_ = 0;
    };
    // The sides of the paragraph's border being defined.
    const auto paraSides = [&](auto&& apply) {
        for (std::size_t side = 0; side < 4; ++side) {
            if (paraBorderSides_ & (1u << side))
                apply(state().para.borders[side]);
        }
    };
    switch (kw) {
    case Kw::TRowD:
        row = RtfRowDefinition{};
        cell_ = RtfCellDefinition{};
        cellPattern_ = cellBackground_ = cellShading_ = 0;
        border_ = nullptr;
        paraBorderSides_ = 0;
        break;
    case Kw::TrHdr: row.header = true; break;
    case Kw::TrLeft: row.left = twips(); break;
    case Kw::TrQl: row.alignment = Qt::AlignLeft; break;
    case Kw::TrQc: row.alignment = Qt::AlignHCenter; break;
    case Kw::TrQr: row.alignment = Qt::AlignRight; break;
    case Kw::TrRh: row.height = twips(); break;
    case Kw::TrGaph: row.gap = std::clamp(p, 0, MaxTwips); break;
    case Kw::TrPadd: row.padding[side(t.word)] = std::clamp(p, 0, MaxTwips); break;
    case Kw::TrPaddUnit: row.paddingUnit[side(t.word)] = p; break;
    case Kw::TrSpd: row.spacing[side(t.word)] = std::clamp(p, 0, MaxTwips); break;
    case Kw::TrSpdUnit: row.spacingUnit[side(t.word)] = p; break;
    case Kw::CellX: {
        // The cell's shading: its pattern colour over its background by the shading's
        // share, in hundredths of a percent.
        const std::optional<QColor> background = color(cellBackground_);
        if (cellShading_ > 0) {
            const QColor fore = color(cellPattern_).value_or(QColor(Qt::black));
            const QColor back = background.value_or(QColor(Qt::white));
            const double share = std::clamp(cellShading_, 0, 10000) / 10000.0;
            const auto mix = [&](int f, int b) { return int(b + (f - b) * share + 0.5); };
            cell_.background =
                QColor(mix(fore.red(), back.red()), mix(fore.green(), back.green()), mix(fore.blue(), back.blue()));
        } else if (background) {
            cell_.background = *background;
        }
        cell_.right = twips();
        if (row.cells.size() < 4096)
            row.cells.push_back(cell_);
        cell_ = RtfCellDefinition{};
        cellPattern_ = cellBackground_ = cellShading_ = 0;
        border_ = nullptr;
        break;
    }
    case Kw::ClCbPat: cellBackground_ = p; break;
    case Kw::ClCfPat: cellPattern_ = p; break;
    case Kw::ClShdng: cellShading_ = p; break;
    case Kw::ClVertalT: cell_.vertical = Qt::AlignTop; break;
    case Kw::ClVertalC: cell_.vertical = Qt::AlignVCenter; break;
    case Kw::ClVertalB: cell_.vertical = Qt::AlignBottom; break;
    case Kw::ClPadL: cell_.padding[0] = std::clamp(p, 0, MaxTwips); break;
    case Kw::ClPadT: cell_.padding[1] = std::clamp(p, 0, MaxTwips); break;
    case Kw::ClPadR: cell_.padding[2] = std::clamp(p, 0, MaxTwips); break;
    case Kw::ClPadB: cell_.padding[3] = std::clamp(p, 0, MaxTwips); break;
    case Kw::ClMgf: cell_.mergeFirst = true; break;
    case Kw::ClMrg: cell_.merged = true; break;
    case Kw::ClVmgf: cell_.vMergeFirst = true; break;
    case Kw::ClVmrg: cell_.vMerged = true; break;
    case Kw::ClBrdrL: startBorder(cell_.borders[0]); break;
    case Kw::ClBrdrT: startBorder(cell_.borders[1]); break;
    case Kw::ClBrdrR: startBorder(cell_.borders[2]); break;
    case Kw::ClBrdrB: startBorder(cell_.borders[3]); break;
    case Kw::TrBrdr:
        // One line for the whole table: the first that has one.
        if (!row.border || row.border->width == 0)
            startBorder(row.border);
        else
            border_ = nullptr;
        break;
    case Kw::ParaBrdr: {
        // A paragraph's border; a cell's diagonals and the lines between and beside
        // paragraphs are not shown.
        border_ = nullptr;
        static constexpr std::pair<std::string_view, unsigned> sides[] = {
            {"brdrl", 1}, {"brdrt", 2}, {"brdrr", 4}, {"brdrb", 8}, {"box", 15}};
        paraBorderSides_ = 0;
        const std::string_view w(t.word.data(), std::size_t(t.word.size()));
        for (const auto& [name, bits] : sides) {
            if (w == name)
                paraBorderSides_ = bits;
        }
        paraSides([](ParaBorder& b) { b = ParaBorder{}; });
        break;
    }
    case Kw::BrdrLine:
        // A line without a width of its own is Word's thinnest, half a point.
        if (border_ && border_->width == 0)
            border_->width = 10;
        if (border_)
            border_->line = borderLine(t.word);
        paraSides([&](ParaBorder& b) {
            if (b.width == 0)
                b.width = 10;
            b.line = borderLine(t.word);
        });
        break;
    case Kw::BrdrW:
        if (border_)
            border_->width = std::clamp(p, 0, 1440);
        paraSides([&](ParaBorder& b) { b.width = std::clamp(p, 0, 1440); });
        break;
    case Kw::BrdrNone:
        if (border_)
            border_->width = 0;
        paraSides([](ParaBorder& b) { b.width = 0; });
        break;
    case Kw::BrdrCf:
        if (border_)
            border_->color = color(p).value_or(QColor());
        paraSides([&](ParaBorder& b) { b.color = std::clamp(p, 0, 0xffff); });
        break;
    default: break;
    }
}

void Reader::cellEnd()
{
    listItemEnds();
    out_->setCharFormat(currentCharFormat());
    out_->endCell(blockFormat(state().para, false));
}

void Reader::rowEnd()
{
    listItemEnds();
    const QTextCharFormat& mark = currentCharFormat();
    out_->setCharFormat(mark);
    out_->endRow(endingBlockFormat(state().para), mark, row_);
}

} // namespace rtf
