#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTable>

#include "platform/richdoc/Conventions.h"

#include <array>
#include <optional>
#include <vector>

class QImage;
class QTextDocument;
class QTextImageFormat;

// One side of a cell's border as a row's definition gives it.
struct RtfBorder {
    int width = 0; // twips; 0 for no line
    QColor color;  // invalid: the text's colour
    richdoc::BorderLine line = richdoc::BorderLine::Solid;
};

// A cell as \clbrdr, \clcbpat, \clvertal, \clpad, \clmgf ... \cellx define it.
struct RtfCellDefinition {
    int right = 0;                                   // \cellx: its right edge, twips from the page's left margin
    std::array<std::optional<RtfBorder>, 4> borders; // left, top, right, bottom
    std::array<std::optional<int>, 4> padding;       // twips, the same order
    QColor background;                               // invalid: none
    Qt::Alignment vertical = Qt::AlignTop;
    bool mergeFirst = false, merged = false;   // \clmgf, \clmrg: across
    bool vMergeFirst = false, vMerged = false; // \clvmgf, \clvmrg: down
};

// A row as \trowd and the cell definitions after it define it.
struct RtfRowDefinition {
    int left = 0;                            // \trleft
    Qt::Alignment alignment = Qt::AlignLeft; // \trql, \trqc, \trqr: the row's place between the margins
    int gap = 0;                             // \trgaph: half the room between two cells' text
    int height = 0;                          // \trrh, twips: at least that when > 0, exactly -height when < 0
    bool header = false;                     // \trhdr: a row of column headings
    std::optional<RtfBorder> border;         // \trbrdr*: for cells without lines of their own
    // \trpadd*: the cells' padding where they give none (\clpad*), \trspd*: the room
    // between cells, twips, left, top, right and bottom; each counts where its unit
    // (\trpaddf*, \trspdf*) is twips.
    std::array<int, 4> padding{}, paddingUnit{}, spacing{}, spacingUnit{};
    std::vector<RtfCellDefinition> cells;
};

// Writes what the RTF reader reads into a document through one cursor. Text is
// gathered, paragraph breaks included, and inserted in one piece in the format most of
// its runs have; the runs of other formats are then given theirs. Each run of its own
// costs the document a fragment either way, but giving a format to text already in
// place costs less than inserting text in a format of its own.
//
// A paragraph break is held back until something follows it: the last paragraph mark
// of a document ends its last paragraph and opens no empty one after it.
class RtfOutput {
public:
    explicit RtfOutput(QTextDocument& document);
    ~RtfOutput();
    RtfOutput(const RtfOutput&) = delete;
    RtfOutput& operator=(const RtfOutput&) = delete;

    // The format of the text appended from now on.
    void setCharFormat(const QTextCharFormat& format);
    void appendText(QStringView text);
    void appendChar(QChar c);
    // Room for n more characters at the end of the run; trim with commit(written).
    QChar* reserve(qsizetype n);
    void commit(qsizetype written);

    void appendImage(const QTextImageFormat& image);

    // How many characters were appended so far.
    qsizetype appended() const { return appended_; }
    // Takes the last `count` characters appended back out of the document when they are
    // all blanks and not yet inserted; returns them, or nothing when they stay.
    std::optional<QString> takeBackBlanks(qsizetype count);

    // Ends the current paragraph with its block format. An empty paragraph takes the
    // mark's character format as its own, so that typing into it uses that format.
    void endParagraph(const QTextBlockFormat& block, const QTextCharFormat& mark);
    // Whether nothing was shown since the last paragraph mark.
    bool paragraphIsEmpty() const { return breakHeld_ || !hasContent_; }

    // Tables. With tables shown, a row's cells are gathered as they come and the row is
    // added to its table once its end (and so its definition) is known; rows with as
    // many cells as the table before them continue it. Otherwise, and always for tables
    // nested in a cell, a row is one paragraph whose cells are separated by tabs, and
    // the paragraphs of a cell (and the rows of a table nested in it) by blanks. A
    // separator is written once something follows it, so that a row's last cell, when
    // empty, adds nothing. The reader tells where each ends, and whether the paragraph
    // at hand lies in a table.
    void setTablesShown(bool shown) { tablesShown_ = shown; }
    void setInTable(bool inTable) { inTable_ = inTable; }
    void endParagraphInCell(const QTextBlockFormat& block);
    void endCell(const QTextBlockFormat& block);
    void endNestedCell();
    void endNestedRow(const RtfRowDefinition& row);
    void endRow(const QTextBlockFormat& block, const QTextCharFormat& mark, const RtfRowDefinition& row);
    // Whether the tables could be shown as read without changing the document's plain
    // text; when not, the document is to be read again without them.
    bool tablesFailed() const { return tablesFailed_; }

    // Gives the last paragraph its format, when it has no mark of its own, and writes
    // out what is held back.
    void finish(const QTextBlockFormat& block, const QTextCharFormat& mark);

private:
    // Writes the paragraph break and the cell separator held back, before what follows.
    void beforeContent();
    void flush();
    void applyBlockFormat(const QTextBlockFormat& block);

    const QTextCharFormat& mostUsedFormat() const;

    bool showingTables() const { return tablesShown_ && !tablesFailed_; }
    // Rows are gathered in run_, however long, until their table ends.
    bool gathering() const { return showingTables() && !rows_.empty(); }
    void openRow();
    // Where the open row's open cell begins in run_.
    qsizetype openCellStart() const;
    // Inserts the rows gathered as one table, all at once: a table grown row by row
    // costs the whole table for every row.
    void insertTable();
    void insertTables(); // every row gathered
    // Inserts run_[from, to) at `cursor` in the formats of its spans.
    void insertRunPart(QTextCursor& cursor, qsizetype from, qsizetype to);

    // Where a format starts in the text gathered: the first at 0, each differing from
    // the one before it.
    struct Span {
        qsizetype start;
        QTextCharFormat format;
    };

    QTextCursor cursor_;
    QString run_;
    QTextCharFormat runFormat_; // the last span's
    std::vector<Span> spans_;
    QTextBlockFormat blockFormat_; // what the cursor's block has (or will have)
    qsizetype reserved_ = 0;
    qsizetype appended_ = 0;
    QChar separatorHeld_; // between cells or paragraphs in a cell
    bool breakHeld_ = false;
    bool hasContent_ = false; // the current paragraph has text or an image
    bool documentEmpty_ = true;

    // The tables' state. While tables are shown, the output is in one of three states:
    //   no rows:     rows_ empty; text goes into the document as it comes.
    //   row open:    rowOpen_; the last of rows_ gathers its cells' ends, those before it
    //                are closed, of the table it may continue.
    //   rows closed: rows_ not empty, none open; the table may go on with another row.
    // What comes in each state (a "failure" sets tablesFailed_: the document is read
    // again with every row as a line, a way that takes any order of marks):
    //   text or a picture, in a table (inTable_): a row opens (from no rows or rows
    //       closed) and gathers it; outside a table: with no rows, written; with a row
    //       open, a failure (its line began in the table); with rows closed, the table
    //       is inserted first.
    //   \cell: a row opens where none is, the cell ends; a nested row still open fails.
    //   \row: a row opens where none is (it has one cell then), its text after the last
    //       \cell is a cell too, and it closes; a nested row still open fails. A row of
    //       another cell count than the table's inserts the table, the row staying.
    //   \nestcell: with a row open, ends a cell of the nested row, opening one (in the
    //       row's open cell) where none is open; in a table where no row is open, one
    //       opens first; outside any table, a tab, as a line would have it.
    //   \nestrow: closes the nested row open; with none, nothing; with no row open, a
    //       blank between what came before and after, as a line would have it.
    //   \intbl, and the end of a group that set it, change inTable_ only: the state
    //       changes when content or a mark comes. \itap is not read: \nestcell and
    //       \nestrow tell a nested table from its outer one.
    //   A paragraph mark: in a table, a separator in the cell; outside, as text, and
    //       with a row open a failure.
    // Kept throughout: rowOpen_ implies rows_ is not empty; every closed row has a cell;
    // cell ends never fall; a nested row lies inside its outer row's open cell and has a
    // cell; nothing holds a reference into rows_ or nested_ across a push; table_ and
    // the tables inserted are checked before use.
    bool tablesShown_ = false;
    bool tablesFailed_ = false;
    bool inTable_ = false;
    bool rowOpen_ = false; // a row's cells are being gathered in run_
    // Closed rows are gathered and the table may go on.
    bool closedRows() const { return rows_.size() > (rowOpen_ ? 1u : 0u); }
    struct Row {
        std::vector<qsizetype> cellEnds; // in run_
        // The character format at each cell's end mark: what typing into the cell
        // takes where it has no text, an empty cell's format.
        std::vector<QTextCharFormat> cellMarks;
        RtfRowDefinition definition;
    };
    std::vector<Row> rows_; // gathered, the open one last
    // The rows of tables nested in the cells gathered: where each begins, its cells'
    // ends, in run_; the one open last.
    struct NestedRow {
        qsizetype start = 0;
        std::vector<qsizetype> cellEnds;
        std::vector<QTextCharFormat> cellMarks;
        RtfRowDefinition definition;
    };
    std::vector<NestedRow> nested_;
    bool nestedOpen_ = false;
    qsizetype nestedEnd_ = 0; // where the last nested row ended
    void separateCells();
    // Inserts run_[from, to) into a cell at `cursor`, the nested tables in it as tables;
    // returns whether it had any.
    bool insertCellContent(QTextCursor& cursor, qsizetype from, qsizetype to, std::size_t& nested);
    // The formats of the cells' paragraphs, at the paragraph separator or cell end that
    // ends each, in run_; the one of a paragraph whose separator is held.
    std::vector<std::pair<qsizetype, QTextBlockFormat>> cellParagraphs_;
    QTextBlockFormat heldBlockFormat_;
    QPointer<QTextTable> table_; // the last table inserted, owned by the document
};
