#pragma once

#include "platform/richdoc/Furniture.h"
#include "platform/rtf/RtfCodePage.h"
#include "platform/rtf/RtfGroupStack.h"
#include "platform/rtf/RtfKeywords.h"
#include "platform/rtf/RtfOutput.h"
#include "platform/rtf/RtfState.h"
#include "platform/rtf/RtfTokenizer.h"

#include <QByteArray>
#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextImageFormat>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace rtf {

// Reads one document: the tokenizer's tokens go through the group-state stack to the
// part that deals with each kind of control word, and the text shown goes to the
// output. RtfReader.cpp holds the loop and the text; each kind of control word has a
// file of its own.
class Reader {
public:
    // With `tables` false, every table row is read as a line of tab-separated cells.
    Reader(QByteArrayView rtf, QTextDocument& document, bool tables)
        : input_(rtf), tokens_(rtf), document_(document), bodyOut_(document), tables_(tables)
    {
        bodyOut_.setTablesShown(tables);
    }
    // Reads the text of a footnote or endnote: `group`, its group in braces, into
    // `document`, with the tables of the header that `body`, the reader of the document
    // it belongs to, has read, from the state the group began in; its \chftn is `mark`.
    Reader(const Reader& body, QByteArrayView group, QTextDocument& document, bool tables, const GroupState& start,
           const QString& mark);
    // Whether the tables came out as tables without changing the plain text; when not,
    // the document is to be read without them.
    bool run();

private:
    using Token = RtfTokenizer::Token;

    GroupState& state() { return groups_.top(); }
    const GroupState& state() const { return groups_.top(); }
    void endOfGroup(const GroupState& closed);

    void controlWord(const Token& t);
    void controlSymbol(char symbol);
    void text(QByteArrayView bytes);
    void hexByte(unsigned char byte);
    void unicode(int value);

    // One per kind of control word
    void characterSet(Kw kw, const Token& t);
    void destination(Kw kw);
    void characterFormat(Kw kw, const Token& t);
    void paragraphFormat(Kw kw, const Token& t);
    void sectionsAndBreaks(const Keyword& k);
    void table(Kw kw, const Token& t);
    void rowDefinition(Kw kw, const Token& t, RtfRowDefinition& row);
    std::optional<QColor> color(int index) const;
    void list(Kw kw, const Token& t);
    void oldList(Kw kw, const Token& t);
    void field(Kw kw);
    void colorTable(Kw kw, int value);
    void picture(Kw kw, int value);
    void note(Kw kw, const Token& t, bool opensGroup);
    void pageSetup(Kw kw, const Token& t);

    // Headers and footers: each is read into a document of its own through an output
    // of its own, the body's state kept aside meanwhile.
    void beginStory(Kw kw);
    void endStory(const GroupState& closed);
    void endOfPageField(const GroupState& closed);

    // Body text
    bool showsText() { return state().destination == Destination::Body && !state().chars.hidden; }
    RtfCodePage::Decoder& decoderFor(int fontNumber);
    void prepareText();
    void appendShown(QChar c);
    void appendBodyBytes(QByteArrayView bytes);
    void flushBytes();
    void paragraphBreak();
    void cellEnd();
    void rowEnd();
    void pageBreak();

    // Formats
    const Font* fontFor(int number) const;
    // A font whose bytes the reader turns into the Unicode characters they picture.
    static bool isSymbolCoded(const Font& font);
    QTextCharFormat charFormat(const CharState& c) const;
    const QTextCharFormat& sharedCharFormat(const CharState& c);
    void charFormatsChanged();
    QTextBlockFormat blockFormat(const ParaState& p, bool pageBreak) const;
    // The format of the body's paragraph that ends now: a page break or a section's
    // beginning before it goes with it.
    QTextBlockFormat endingBlockFormat(const ParaState& p);
    // The headers, footers and page setup of the section being read.
    std::vector<richdoc::Story>& sectionStories();
    const QTextCharFormat& currentCharFormat();

    // Tables of the header
    void fontTableText(QByteArrayView bytes);
    void fontTableByte(unsigned char byte);
    void finishFontEntry();
    QString fontNameDecoded();
    void colorTableText(QByteArrayView bytes);
    void pictureData(QByteArrayView hexOrBinary, bool binary);
    void finishPicture();
    void pictureProperty(QStringView text);
    void pictureProperty(QByteArrayView bytes);
    void endOfPictureProperty();
    void endOfObject();
    void placeImage(QTextImageFormat& format);
    void levelText(QStringView text);
    void fieldInstructionText(QStringView text);
    void endOfFieldInstruction();
    void endOfListGroup(Destination closed, Destination outer);

    // List markers made from the list table or the older lists' {\pn}, for paragraphs
    // without \listtext or with nothing but blanks in it
    void listMarker();
    QString listMarkerText(int listId, const ListDefinition& list, int level);
    QString listTableMarker(const ParaState& para);
    QString oldListMarker(const OldListState& number);
    void oldListText(QStringView text);
    void oldListBytes(QByteArrayView bytes);
    void endOfListText();
    // Flushes the paragraph's text at its end, its marker given, and counts it in its list.
    void listItemEnds();

    // Notes: each note's group is read by a reader of its own into a document of its own,
    // kept in the document's furniture; the body keeps the mark
    void noteMark();
    void noteStarts();
    void noteEnds();
    void keepNotes();

    QByteArrayView input_;
    RtfTokenizer tokens_;
    QTextDocument& document_;
    RtfOutput bodyOut_;
    const bool tables_;
    // Where text goes now: the body's output and document, or a header's or footer's.
    RtfOutput* out_ = &bodyOut_;
    QTextDocument* outDocument_ = &document_;
    GroupStack groups_;
    std::size_t skipDepth_ = 0; // > 0 inside a group that is left out
    bool ignorable_ = false;    // after \*
    bool groupOpening_ = false; // the next token is the first of its group (after \* at most)
    bool opensGroup_ = false;   // the token at hand is
    int unicodeSkipLeft_ = 0;

    int documentCodePage_ = RtfCodePage::Western;
    int defaultFont_ = 0;
    std::unordered_map<int, Font> fonts_;
    std::unordered_map<int, std::unique_ptr<RtfCodePage::Decoder>> decoders_;
    std::vector<std::optional<QColor>> colors_;
    std::unordered_map<int, Style> styles_;

    // The character format last handed to the output, and the state it was made from.
    std::optional<CharState> formatFor_;
    QTextCharFormat format_;
    // One format per state: equal formats share one instance, whose hash is then worked
    // out once, and a run compares with the one before it by identity.
    std::unordered_map<CharState, QTextCharFormat, CharStateHash> charFormats_;
    // Bytes of a double-byte code page, decoded together so a character split over
    // two \'hh decodes whole.
    QByteArray pendingBytes_;
    RtfCodePage::Decoder* pendingDecoder_ = nullptr;
    std::optional<RtfCodePage::Decoder> oldListDecoder_; // the \pntxtb or \pntxta text being read
    bool pageBreakNext_ = false;
    bool sectionBreaksPage_ = true;

    // The font table entry being read
    int fontNumber_ = -1;
    QByteArray fontName_; // bytes not yet decoded
    QString fontNameText_;
    std::optional<int> fontCodePage_;
    bool fontNameDone_ = false;
    // The colour table entry being read
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;
    // The style sheet entry being read
    int styleNumber_ = 0;
    // The picture being read
    enum class Blip : std::uint8_t { None, Png, Jpeg, Emf, Wmf, MacPict, Dib, DeviceBitmap, Other } blip_ = Blip::None;
    QByteArray pictureData_;
    bool pictureBinary_ = false; // the data came through \bin, not as hex digits
    int picW_ = 0, picH_ = 0, picWGoal_ = 0, picHGoal_ = 0, picScaleX_ = 100, picScaleY_ = 100;
    int cropL_ = 0, cropT_ = 0, cropR_ = 0, cropB_ = 0;
    int wmfMapMode_ = 1, bitsPerPixel_ = 1, planes_ = 1, widthBytes_ = 0;
    // Its description from {\*\picprop}: wzDescription, else wzName.
    QString pictureDescription_, pictureName_, propertyName_, propertyValue_;
    int images_ = 0;
    // A \shppict was read: the \nonshppict after it is the same picture for other readers.
    bool shapePictureRead_ = false;
    // The shape being read: its line (fLine, lineWidth in EMU, lineColor), and the text
    // boxes framed so far.
    bool shapeLine_ = true;
    int shapeLineWidth_ = 9525;
    std::optional<QColor> shapeLineColor_;
    int textBoxes_ = 0;
    // The frame of the text box being read, as its paragraphs' borders take it.
    ParaBorder textBoxLine_;
    QColor textBoxColor_;
    // The \object being read: its size, and whether its result came.
    int objW_ = 0, objH_ = 0, objScaleX_ = 100, objScaleY_ = 100;
    bool objectHasResult_ = false;
    int footnotes_ = 0;
    // The notes read so far, and the note whose group is being passed over: where its
    // bytes begin and the state its group began in. \fet1: every note is an endnote.
    std::vector<richdoc::Note> notes_;
    bool noteOpen_ = false;
    qsizetype noteStart_ = 0;
    GroupState noteState_;
    QString openNoteMark_;
    std::optional<QString> pendingMark_; // the mark of the note whose group comes next
    bool endnotesOnly_ = false;
    // What reading notes' groups may still cost: each costs the header's tables it is
    // read with and its bytes, so that many notes in a document with large tables cannot
    // cost without end.
    qsizetype noteBudget_ = 8 * 1024 * 1024;
    // Set in a note's reader: the mark its \chftn shows, and whether it is an endnote.
    std::optional<QString> ownMark_;
    bool endnote_ = false;

    // Lists: definitions by \listid, \ls overrides naming them, and the numbers each list
    // has reached at each level (below its start where the level has not begun).
    std::unordered_map<int, ListDefinition> lists_;
    std::unordered_map<int, int> listOverrides_;
    std::unordered_map<int, std::array<int, ListLevels>> listCounters_;
    // The list, level and override being read
    ListDefinition readingList_;
    int readingListId_ = 0;
    int readingLevel_ = -1;
    int overrideListId_ = 0;
    int overrideLs_ = 0;
    // The instruction of the field being read, and whether its result is shown already
    // (from the instruction) and left out.
    QString fieldInstruction_;
    bool fieldResultShown_ = false;
    // The targets of the HYPERLINK fields read so far (CharState::link indexes them).
    std::vector<QString> links_;
    // The paragraph has its marker: from \listtext, or made here. Reset at each paragraph end.
    bool listMarkerDone_ = false;
    // Its marker is the writer's own, from \listtext
    bool writersMarker_ = false;
    // What the output had taken when the paragraph's \listtext began
    qsizetype listTextStart_ = 0;
    // The blanks of a \listtext that held nothing else: they stand where no marker can be made
    QString blankListText_;
    // The numbers the older lists have reached at each level, and whether the paragraph
    // before was numbered by them (their numbers go on only from one to the next).
    std::array<int, 10> oldListCounts_{};
    bool oldListGoesOn_ = false;

    // The definition of the table row being read (\trowd ... \cellx), the cell whose
    // definition is not yet closed by its \cellx, and the border its words now set.
    RtfRowDefinition row_;
    RtfRowDefinition nestedRow_; // from {\*\nesttableprops}
    RtfCellDefinition cell_;

    // The headers and footers read, and the page setup they stand in.
    richdoc::Furniture furniture_;
    int sectionNext_ = 0; // the paragraph to end next begins this section (SectionProperty)
    bool storyTablesFailed_ = false;
    // The header or footer being read, and the body's state while it is.
    struct StoryReading {
        richdoc::Story story;
        std::unique_ptr<RtfOutput> out;
        bool pageBreakNext = false, listMarkerDone = false, writersMarker = false, inTableTold = false;
        qsizetype listTextStart = 0;
        QString blankListText;
    };
    std::optional<StoryReading> story_;
    // A page number field's instruction was read: its result is marked as that field's.
    PageField pageField_ = PageField::None;
    qsizetype pageFieldStart_ = 0; // what the output had taken when its result began
    int cellPattern_ = 0, cellBackground_ = 0, cellShading_ = 0;
    RtfBorder* border_ = nullptr;
    // The sides of the paragraph's border that \brdrw, \brdrcf and the line's kind
    // go to, one bit each from the left: set by \brdrl ... \box.
    unsigned paraBorderSides_ = 0;
    bool inTableTold_ = false; // what the output was last told
};

} // namespace rtf
