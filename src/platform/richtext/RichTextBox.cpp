#include "platform/richtext/RichTextBox.h"

#include "platform/accessibility/Accessibility.h"
#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richdoc/LinePieces.h"
#include "platform/richtext/DocumentCapacity.h"
#include "platform/richtext/DocumentLayout.h"
#include "platform/richtext/GroupedLines.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/TableLayout.h"
#include "platform/richtext/TextSearch.h"
#include "platform/rtf/RtfReader.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Twips.h"
#include "platform/text/Codec8Bit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A whole new text of many lines keeps them some dozens to a paragraph, the others
// ended by a line separator, which is a line break as much as a paragraph's end is
// (Text() gives both as CR LF). The document's cost, in time to fill it and in memory,
// is mostly per paragraph, so tens of megabytes of lines load in a fraction of what a
// paragraph for every line costs; a paragraph of a few kilobytes still lays out at once.
// A shorter text keeps a paragraph a line, as typed text has them (and as a screen
// reader reads them: it gets a line separator as it is). How many lines a paragraph
// keeps is GroupedLines' to say, which splits them again at the user's first edit.
enum class Lines { Paragraphs, Grouped };

// A text as the document takes it, and where it holds separators of its own.
struct DocumentText {
    QString text;
    // The text's own U+2028 and U+2029, each now a U+2028: its position and its code.
    std::vector<std::pair<qsizetype, char16_t>> separators;
};

// The first character from `from` on that withLf may change: a CR, an LF, or one of the
// few at U+2028 and above it looks at; `to` if none. Eight at a time where the processor
// compares them so, for a text of tens of megabytes is mostly runs of other characters.
const QChar* nextToCheck(const QChar* from, const QChar* to)
{
    const QChar* p = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
    const __m128i belowHigh = _mm_set1_epi16(0x2027); // units above it are checked
    for (; to - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_subs_epu16(units, belowHigh); // not zero from U+2028 on
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)),
                         _mm_xor_si128(_mm_cmpeq_epi16(high, _mm_setzero_si128()), _mm_set1_epi16(-1)));
        if (_mm_movemask_epi8(hits) != 0)
            break;
    }
#endif
    while (p != to && *p != u'\r' && *p != u'\n' && p->unicode() < 0x2028)
        ++p;
    return p;
}

// LF, CR and CR LF each end a line: all become LF, which the document takes as a break,
// or (Lines::Grouped) a line separator inside a paragraph of several lines.
// The document also takes U+FDD0 and U+FDD1 as breaks (they mark its frames); those
// two noncharacters become U+FFFD instead, so no line break appears from nowhere;
// so does U+FFFC, which in the document stands for an image. The text's own line and
// paragraph separators become line separators, their places noted, so that they are
// neither new paragraphs nor taken for the document's own line breaks. One pass in place
// (the text never grows), so that tens of megabytes of CR LF lines cost about a copy,
// and none when the caller hands its text over.
DocumentText withLf(QString text, Lines lines = Lines::Paragraphs)
{
    const bool grouped = lines == Lines::Grouped;
    const auto isMarker = [](QChar c) {
        return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1 || c == QChar::ObjectReplacementCharacter;
    };
    const auto isSeparator = [](QChar c) { return c == QChar::LineSeparator || c == QChar::ParagraphSeparator; };
    const auto needsChange = [&](QChar c) {
        return c == u'\r' || isMarker(c) || isSeparator(c) || (grouped && c == u'\n');
    };
    const auto first = std::find_if(text.cbegin(), text.cend(), needsChange);
    if (first == text.cend())
        return {std::move(text), {}};
    std::vector<std::pair<qsizetype, char16_t>> separators;
    const qsizetype start = first - text.cbegin();
    QChar* const begin = text.data();
    const QChar* const end = begin + text.size();
    QChar* out = begin + start;
    qsizetype paragraphStart = 0; // where the paragraph being filled begins, in the output
    int paragraphLines = 1;
    for (const QChar* in = out; in != end;) {
        // The characters up to the next that may change move as a whole.
        const QChar* const run = nextToCheck(in, end);
        if (run != in) {
            if (out != in)
                std::memmove(out, in, std::size_t(run - in) * sizeof(QChar));
            out += run - in;
            in = run;
            if (in == end)
                break;
        }
        QChar c = *in;
        if (c == u'\r') {
            if (in + 1 != end && in[1] == u'\n')
                ++in;
            c = u'\n';
        } else if (isMarker(c)) {
            c = QChar::ReplacementCharacter;
        } else if (isSeparator(c)) {
            separators.emplace_back(out - begin, c.unicode());
            c = QChar::LineSeparator;
        }
        if (grouped && c == u'\n') {
            const qsizetype at = out - begin;
            if (at - paragraphStart >= GroupedLines::paragraphChars || paragraphLines >= GroupedLines::paragraphLines) {
                paragraphStart = at + 1;
                paragraphLines = 1;
            } else {
                c = QChar::LineSeparator;
                ++paragraphLines;
            }
        }
        *out++ = c;
        ++in;
    }
    text.truncate(out - begin);
    return {std::move(text), std::move(separators)};
}

// Inserts `lines` at the cursor, which ends after them: lines longer than
// richdoc::linePiecesFrom in pieces, and the text's own separators marked, so that Save
// writes them back as they were.
void insertLines(QTextCursor& cursor, DocumentText lines)
{
    std::vector<qsizetype> pieceMarks;
    if (const std::vector<qsizetype> cuts = richdoc::linePieceCuts(lines.text); !cuts.empty()) {
        std::vector<qsizetype> positions;
        positions.reserve(lines.separators.size());
        for (const auto& separator : lines.separators)
            positions.push_back(separator.first);
        pieceMarks = richdoc::cutIntoPieces(lines.text, cuts, positions);
        for (std::size_t i = 0; i < positions.size(); ++i)
            lines.separators[i].first = positions[i];
    }
    const int start = cursor.position();
    cursor.insertText(lines.text);
    lines.text = QString();
    if (lines.separators.empty() && pieceMarks.empty())
        return;
    QTextCursor mark(cursor.document());
    const auto setOn = [&](qsizetype at, const QTextCharFormat& format) {
        mark.setPosition(start + int(at));
        mark.setPosition(start + int(at) + 1, QTextCursor::KeepAnchor);
        mark.mergeCharFormat(format);
    };
    for (const auto& [at, code] : lines.separators) {
        QTextCharFormat own;
        own.setProperty(richdoc::LiteralSeparatorProperty, int(code));
        setOn(at, own);
    }
    QTextCharFormat piece;
    piece.setProperty(richdoc::LinePieceProperty, true);
    for (qsizetype at : pieceMarks)
        setOn(at, piece);
}

// Alt with a key, Ctrl not held: a menu's access key or nothing at all, never a
// character (AltGr is no Alt here: its characters come as themselves).
bool isAltCombination(const QKeyEvent& e)
{
    return (e.modifiers() & Qt::AltModifier) && !(e.modifiers() & Qt::ControlModifier);
}

// The character code of a key press, where the key produces one: printable
// characters, Enter, Backspace, Tab and Ctrl with a letter. Delete, Escape, the
// cursor and function keys, lone modifiers and Alt combinations produce none.
std::optional<int> characterCode(const QKeyEvent& e)
{
    const Qt::KeyboardModifiers mods = e.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if (isAltCombination(e))
        return std::nullopt;
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ctrl ? 10 : 13;
    case Qt::Key_Backspace: return ctrl ? 127 : 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return ctrl || alt ? std::nullopt : std::optional<int>(9);
    case Qt::Key_Delete:
    case Qt::Key_Escape: return std::nullopt;
    default: break;
    }
    if (ctrl && !alt) {
        if (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
            return e.key() - Qt::Key_A + 1;
        return std::nullopt; // Ctrl with anything else types nothing
    }
    const QString text = e.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return int(text.at(0).unicode());
}

// New text takes the format of the character before it, at a paragraph's start its
// mark's: where that is a piece mark's, not its property, or a line break typed there
// would be taken for one between pieces, and vanish from the text.
void leavePieceMarkFormat(QTextCursor& cursor)
{
    if (!richdoc::hasLinePieces(*cursor.document()))
        return;
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const QTextCharFormat format = cursor.charFormat();
    if (format.hasProperty(richdoc::LinePieceProperty))
        cursor.setCharFormat(richdoc::withoutLinePiece(format));
}

} // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    // Before anything asks for the control's accessible object (a change of name does).
    accessibility::install();
    setAccessibleName(QStringLiteral("Document"));
    installDocumentLayout();
    // A new step to undo is announced before the change it makes; an undo or a redo
    // announces none.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { undoCommandAdded_ = true; });
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
        rawTextCurrent_ = false;
        rawText_.clear();
        verticalGoal_.reset();
        const bool newStep = std::exchange(undoCommandAdded_, false);
        if (programChanges_ == 0 && (removed > 0 || added > 0)) {
            emit UserChanged();
            if (groupedLines_ && newStep && !editForeseen_)
                splitAfterEdit(from, std::max(from, from + added - 1));
        }
    });
    watchParent();
}

void RichTextBox::installDocumentLayout()
{
    // Our own layout costs the same per edit in any size of document. QTextEdit gave
    // its paint device and cursor width to the layout it had: they are set again.
    QTextDocument* doc = document();
    const int caretWidth = cursorWidth();
    auto* layout = new DocumentLayout(doc);
    doc->setDocumentLayout(layout);
    layout->setPaintDevice(viewport());
    layout->setProperty("cursorWidth", caretWidth);
    layout->setScrollBar(verticalScrollBar());
    // A move without a button would reach a search of every block for list markers,
    // which this control never shows; presses and drags still arrive.
    viewport()->setMouseTracking(false);
}

void RichTextBox::withDeferredLayout(const std::function<void()>& change)
{
    // A layout may lay out all that a change touches before the change returns (Qt's
    // own does, for any change short of a whole new document). Without a page size
    // nothing is laid out, and giving the size back lays the document out anew, a
    // screenful at a time as it is shown.
    QTextDocument* doc = document();
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF());
    change();
    doc->setPageSize(pageSize);
}

void RichTextBox::clearDocument()
{
    forgetMouseSelection();
    QTextDocument* doc = document();
    // Without undo the document keeps no copy of what it replaces, and the user
    // cannot undo back into the previous file.
    doc->setUndoRedoEnabled(false);
    groupedLines_ = false;
    unsplitEdit_.reset();
    doc->clear();
    richdoc::setFurniture(*doc, {}); // a new content comes with its own headers and notes, if any
    doc->setUndoRedoEnabled(true);
    // The caret's format is the one new text takes: the cleared document's default.
    setTextCursor(QTextCursor(doc));
}

void RichTextBox::replaceDocument(const std::function<void(QTextDocument&)>& fill)
{
    ProgramChange change(*this);
    clearDocument();
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    withDeferredLayout([&] { fill(*doc); });
    doc->setUndoRedoEnabled(true);
    setTextCursor(QTextCursor(doc));
}

QString RichTextBox::Text() const
{
    return PlainText::ofDocument(*document());
}

void RichTextBox::setText(const QString& text)
{
    setText(QString(text));
}

void RichTextBox::setText(QString&& text)
{
    // One insertion and nothing more: the stock plain-text load then sets the same
    // character format on every paragraph again. It leaves no undo step and the caret
    // at the start. The text is changed in place and let go of once the document
    // holds its copy, so that a large file is in memory twice at most.
    const Lines grouping = text.size() >= GroupedLinesFrom ? Lines::Grouped : Lines::Paragraphs;
    DocumentText lines = withLf(std::move(text), grouping);
    replaceDocument([&](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        // Every paragraph the text brings takes the first one's format, and the mark.
        if (grouping == Lines::Grouped) {
            QTextBlockFormat grouped;
            grouped.setProperty(richdoc::GroupedLinesProperty, true);
            cursor.mergeBlockFormat(grouped);
        }
        // In an edit block a cursor moved does not look up its line's x, which itemizes
        // the whole paragraph it stands in: a long line's, after every move.
        cursor.beginEditBlock();
        insertLines(cursor, std::move(lines));
        cursor.endEditBlock();
    });
    groupedLines_ = grouping == Lines::Grouped;
}

void RichTextBox::setTextRTF(const QString& text)
{
    if (text.startsWith(QLatin1String("{\\rtf")))
        setTextRTF(Codec8Bit::encode(text).bytes);
    else
        setText(text);
}

void RichTextBox::setTextRTF(const QByteArray& content)
{
    if (content.startsWith("{\\rtf"))
        replaceDocument([&](QTextDocument& doc) { readRtf(content, doc); });
    else
        setText(Codec8Bit::decode(content));
}

QString RichTextBox::SelText() const
{
    return PlainText::ofSelection(textCursor());
}

void RichTextBox::setSelText(const QString& text)
{
    ProgramChange change(*this);
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    removeSelectedRows(cursor);
    leavePieceMarkFormat(cursor);
    insertLines(cursor, {withLf(text).text, {}});
    cursor.endEditBlock();
    setTextCursor(cursor);
}

int RichTextBox::TextLength() const
{
    return document()->characterCount() - 1;
}

int RichTextBox::SelStart() const
{
    return textCursor().selectionStart();
}

void RichTextBox::setSelStart(int start)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, TextLength()));
    setTextCursor(cursor);
}

int RichTextBox::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = int(std::clamp<qint64>(qint64(start) + std::max(length, 0), 0, TextLength()));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void RichTextBox::mergeSelectionFormat(const QTextCharFormat& format)
{
    ProgramChange change(*this);
    QTextCursor cursor = textCursor();
    // An empty paragraph keeps the format for the text typed into it, even once the
    // caret has left it and come back (the font command on an empty document).
    if (!cursor.hasSelection() && cursor.block().length() == 1)
        cursor.mergeBlockCharFormat(format);
    // An empty paragraph where the selection begins keeps its format before the
    // selection (the first paragraph's lies before all the text): it takes the format
    // here, as the empty paragraphs inside the selection do with their characters.
    // So does a paragraph that begins with an empty line, one of several lines kept in a
    // paragraph: its first line break stands where its start does.
    if (cursor.hasSelection()) {
        QTextCursor first(document());
        first.setPosition(cursor.selectionStart());
        const QTextBlock block = first.block();
        if (block.length() == 1 ||
            (first.position() == block.position() && document()->characterAt(block.position()) == QChar::LineSeparator))
            first.mergeBlockCharFormat(format);
    }
    // The selection's characters, or with nothing selected what is typed at the caret.
    // A large selection (the font command gives the whole document) is laid out anew
    // lazily rather than all at once.
    constexpr int LargeSelection = 64 * 1024;
    if (cursor.selectionEnd() - cursor.selectionStart() > LargeSelection)
        withDeferredLayout([&] { mergeCurrentCharFormat(format); });
    else
        mergeCurrentCharFormat(format);
}

void RichTextBox::setSelFontName(const QString& name)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{name});
    mergeSelectionFormat(format);
}

void RichTextBox::setSelFontSize(double points)
{
    if (!(points > 0))
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeSelectionFormat(format);
}

const QString& RichTextBox::rawText() const
{
    if (!rawTextCurrent_) {
        rawText_ = document()->toRawText();
        rawTextCurrent_ = true;
    }
    return rawText_;
}

int RichTextBox::Find(const QString& text, int start, int end, int options)
{
    // A long line's pieces are searched as the one line they are.
    const std::vector<int> marks = richdoc::linePieceMarks(*document());
    const qsizetype found =
        marks.empty()
            ? TextSearch::find(rawText(), text, std::max(start, 0), end, TextSearch::optionsFromBits(options))
            : TextSearch::find(richdoc::withoutMarks(rawText(), marks), text,
                               richdoc::placeOf(std::max(start, 0), marks),
                               end < 0 ? end : richdoc::placeOf(end, marks), TextSearch::optionsFromBits(options));
    if (found < 0)
        return -1;
    const int at = richdoc::positionOf(found, marks);
    QTextCursor cursor = textCursor();
    cursor.setPosition(at);
    cursor.setPosition(text.isEmpty() ? at : richdoc::positionOf(found + text.size() - 1, marks) + 1,
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return at;
}

Result<TextFile::Form> RichTextBox::LoadFile(const QString& path)
{
    Result<QByteArray> bytes = FileSystem::readWholeFile(path, DocumentCapacity::refusalNow);
    if (!bytes)
        return bytes.failure();
    if (std::optional<Failure> refusal = DocumentCapacity::contentRefusalNow(bytes.value()))
        return *refusal;
    TextFile::Decoded decoded = TextFile::decode(bytes.value());
    bytes = QByteArray(); // the file's bytes are not needed while the document fills
    setText(std::move(decoded.text));
    return decoded.form();
}

void RichTextBox::Refresh()
{
    viewport()->update();
}

void RichTextBox::setLeft(double twips)
{
    left_ = twips;
    applyGeometry();
}

void RichTextBox::setTop(double twips)
{
    top_ = twips;
    applyGeometry();
}

void RichTextBox::setWidth(double twips)
{
    width_ = twips;
    applyGeometry();
}

void RichTextBox::setHeight(double twips)
{
    height_ = twips;
    applyGeometry();
}

void RichTextBox::applyGeometry()
{
    const int x = int(std::lround(Twips::toPixelsX(left_)));
    const int y = int(std::lround(Twips::toPixelsY(top_)));
    int w = std::max(0, int(std::lround(Twips::toPixelsX(width_))));
    int h = std::max(0, int(std::lround(Twips::toPixelsY(height_))));
    // What lies outside the parent could not be seen or scrolled to: keep it inside.
    if (const QWidget* p = parentWidget()) {
        w = std::min(w, std::max(0, p->width() - x));
        h = std::min(h, std::max(0, p->height() - y));
    }
    setGeometry(x, y, w, h);
}

// The placement is clamped to the parent, so a change of the parent's size changes it.
void RichTextBox::watchParent()
{
    if (watchedParent_ == parentWidget())
        return;
    if (watchedParent_)
        watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (watchedParent_)
        watchedParent_->installEventFilter(this);
}

bool RichTextBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == watchedParent_ && e->type() == QEvent::Resize)
        applyGeometry();
    return QTextEdit::eventFilter(watched, e);
}

void RichTextBox::setMenuShortcuts(const QList<QKeySequence>& shortcuts)
{
    menuShortcuts_ = shortcuts;
}

bool RichTextBox::isMenuShortcut(const QKeyEvent& e) const
{
    // The keypad's Insert is the same key as the main block's for a shortcut.
    const QKeySequence pressed(QKeyCombination(e.modifiers() & ~Qt::KeypadModifier, Qt::Key(e.key())));
    return std::any_of(menuShortcuts_.begin(), menuShortcuts_.end(), [&](const QKeySequence& shortcut) {
        return shortcut.matches(pressed) == QKeySequence::ExactMatch;
    });
}

bool RichTextBox::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        if (isMenuShortcut(*static_cast<QKeyEvent*>(e))) {
            // Not ours: the menu item's shortcut takes it.
            e->ignore();
            return true;
        }
        break;
    case QEvent::ParentChange: {
        const bool handled = QTextEdit::event(e);
        watchParent();
        applyGeometry();
        return handled;
    }
    default: break;
    }
    return QTextEdit::event(e);
}

void RichTextBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control)
        updateLinkPointer(e->modifiers() | Qt::ControlModifier);
    // A menu's key that no menu item took is still no key of the text's.
    if (isMenuShortcut(*e)) {
        e->ignore();
        return;
    }
    // An Alt combination that no menu took types nothing: the stock control would
    // insert its letter (or break the line on Alt+Enter).
    const bool typesText = !e->text().isEmpty() && e->text().at(0).isPrint();
    if (isAltCombination(*e) && (typesText || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->ignore();
        return;
    }
    if (const std::optional<int> code = characterCode(*e))
        emit KeyPress(*code);
    if (replaceSelectedRows(*e) || moveBetweenCells(*e) || moveVertically(*e) || deleteBesidePieceMark(*e))
        return;
    const bool breaksLine = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (breaksLine && !isReadOnly() && breakAtPieceMark())
        return;
    const auto edit = [&] {
        editSplittingGroups(groupedLines_ ? editedBy(*e) : std::nullopt, [&] { QTextEdit::keyPressEvent(e); });
    };
    if ((typesText || breaksLine) && !isReadOnly() && richdoc::hasLinePieces(*document())) {
        QTextCursor cursor = textCursor();
        if (cursor.hasSelection()) {
            // What the key types, and the selection it replaces, are one step to undo.
            cursor.beginEditBlock();
            leavePieceMarkFormat(cursor);
            setTextCursor(cursor);
            edit();
            cursor.endEditBlock();
            return;
        }
        leavePieceMarkFormatForTyping();
    }
    edit();
}

std::optional<std::pair<int, int>> RichTextBox::editedBy(const QKeyEvent& e) const
{
    if (isReadOnly())
        return std::nullopt;
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const bool selected = start != end;
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    using Range = std::pair<int, int>;
    // The keys the stock handling edits with, in the order it tries them. Deleting
    // backwards from a paragraph's start joins the one before, forwards the one after.
    if ((e.key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier)) || e.matches(QKeySequence::Backspace) ||
        e.matches(QKeySequence::DeleteStartOfWord))
        return selected || start > 0 ? std::optional(Range(start - 1, end)) : std::nullopt;
    if (e.matches(QKeySequence::InsertParagraphSeparator) || e.matches(QKeySequence::InsertLineSeparator))
        return Range(start, end);
    if (e.matches(QKeySequence::Cut))
        return selected ? std::optional(Range(start, end)) : std::nullopt;
    if (e.matches(QKeySequence::Delete) || e.matches(QKeySequence::DeleteEndOfWord) ||
        e.matches(QKeySequence::DeleteEndOfLine))
        return selected || end < TextLength() ? std::optional(Range(start, end + 1)) : std::nullopt;
    // Its typing: a key's text, unless Ctrl (with Shift or not) goes with it. A paste
    // splits on its own (insertFromMimeData); anything else a key changes (a paragraph's
    // direction) leaves the lines as they are.
    const QString text = e.text();
    if (text.isEmpty() || e.key() == Qt::Key_Backtab)
        return std::nullopt;
    const QChar c = text.at(0);
    const bool ctrl = mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    if (c.category() == QChar::Other_Format ||
        (!ctrl && (c.isPrint() || c == u'\t' || c.category() == QChar::Other_PrivateUse || c.isHighSurrogate())))
        return Range(start, end);
    return std::nullopt;
}

void RichTextBox::editSplittingGroups(std::optional<std::pair<int, int>> edited, const std::function<void()>& edit)
{
    // What a key edits is foreseen (editedBy) rather than split after it: a character
    // typed or deleted alone is no edit block, which a split after it could join.
    const QScopedValueRollback<bool> foreseen(editForeseen_, true);
    QTextDocument* doc = document();
    if (!groupedLines_ || !edited || !GroupedLines::anyIn(*doc, edited->first, edited->second)) {
        // Typing among lines that have paragraphs of their own is typing as anywhere:
        // its characters join the step they follow.
        edit();
        return;
    }
    // The split and the edit are one step to undo, begun at the caret so that the undo
    // puts it back there; typing on from there joins that step.
    QTextCursor step = textCursor();
    step.beginEditBlock();
    GroupedLines::split(*doc, edited->first, edited->second);
    edit();
    step.endEditBlock();
}

void RichTextBox::splitAfterEdit(int from, int to)
{
    const bool queued = unsplitEdit_.has_value();
    unsplitEdit_ = queued ? std::pair(std::min(from, unsplitEdit_->first), std::max(to, unsplitEdit_->second))
                          : std::pair(from, to);
    if (queued)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, revision = document()->revision()] {
            const std::optional<std::pair<int, int>> edit = std::exchange(unsplitEdit_, std::nullopt);
            QTextDocument* doc = document();
            // Joined to the edit's step only while that is still the last thing done.
            if (!edit || !groupedLines_ || doc->revision() != revision || doc->availableRedoSteps() > 0 ||
                !GroupedLines::anyIn(*doc, edit->first, edit->second))
                return;
            ProgramChange change(*this);
            QTextCursor step(doc);
            step.joinPreviousEditBlock();
            GroupedLines::split(*doc, edit->first, edit->second);
            step.endEditBlock();
        },
        Qt::QueuedConnection);
}

void RichTextBox::inputMethodEvent(QInputMethodEvent* e)
{
    // Only a commit changes the text: the pre-edit text is shown in the layout alone.
    std::optional<std::pair<int, int>> edited;
    if (groupedLines_ && !isReadOnly() && (!e->commitString().isEmpty() || e->replacementLength() > 0)) {
        const QTextCursor cursor = textCursor();
        edited = std::pair(cursor.selectionStart() + std::min(0, e->replacementStart()),
                           cursor.selectionEnd() + std::max(0, e->replacementStart() + e->replacementLength()));
    }
    editSplittingGroups(edited, [&] { QTextEdit::inputMethodEvent(e); });
}

void RichTextBox::leavePieceMarkFormatForTyping()
{
    // Typing goes on merging into one step to undo: only the format new text takes
    // changes, never the document.
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !richdoc::hasLinePieces(*document()))
        return;
    if (const QTextCharFormat format = cursor.charFormat(); format.hasProperty(richdoc::LinePieceProperty))
        setCurrentCharFormat(richdoc::withoutLinePiece(format));
}

bool RichTextBox::breakAtPieceMark()
{
    // Enter beside a mark between two pieces of a long line makes the mark the line's
    // end: a break of its own there would show an empty line that the text has not.
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    QTextBlock piece;
    if (cursor.position() == block.position() && richdoc::startsLinePiece(block))
        piece = block;
    else if (cursor.position() == block.position() + block.length() - 1 && richdoc::startsLinePiece(block.next()))
        piece = block.next();
    else
        return false;
    QTextCursor mark(document());
    mark.setPosition(piece.position() - 1);
    mark.setPosition(piece.position(), QTextCursor::KeepAnchor);
    mark.setCharFormat(richdoc::withoutLinePiece(piece.charFormat()));
    cursor.setPosition(piece.position());
    setTextCursor(cursor);
    return true;
}

bool RichTextBox::deleteBesidePieceMark(const QKeyEvent& e)
{
    // Between two pieces of a long line Backspace and Delete take the character next to
    // the caret that the user sees, not the mark between the pieces.
    const bool back = e.key() == Qt::Key_Backspace, forward = e.key() == Qt::Key_Delete;
    if ((!back && !forward) || (e.modifiers() & ~Qt::KeypadModifier) || isReadOnly())
        return false;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    if (back) {
        if (cursor.position() != block.position() || !richdoc::startsLinePiece(block) || block.previous().length() <= 1)
            return false;
        cursor.setPosition(block.position() - 1);
        cursor.deletePreviousChar();
    } else {
        const QTextBlock next = block.next();
        if (cursor.position() != block.position() + block.length() - 1 || !next.isValid() ||
            !richdoc::startsLinePiece(next) || next.length() <= 1)
            return false;
        cursor.setPosition(next.position());
        cursor.deleteChar();
    }
    setTextCursor(cursor);
    return true;
}

bool RichTextBox::moveVertically(const QKeyEvent& e)
{
    const bool down = e.key() == Qt::Key_Down;
    if ((!down && e.key() != Qt::Key_Up) || isPreediting())
        return false;
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return false;
    // The stock move keeps a column in a table and x only inside a paragraph: from
    // below a table it reaches the last cell, whatever column the caret was in. In a
    // document without tables it does the same as this.
    if (!TableLayout::mayHaveTables(*document()))
        return false;
    auto* layout = qobject_cast<DocumentLayout*>(document()->documentLayout());
    if (!layout)
        return false;
    QTextCursor cursor = textCursor();
    const qreal x = verticalGoal_ && verticalGoal_->position == cursor.position() ? verticalGoal_->x
                                                                                  : layout->caretX(cursor.position());
    const std::optional<int> target = layout->positionOnNextLine(cursor.position(), x, down);
    if (!target)
        return false; // the first or the last line: as the stock move has it
    const bool select = mods == Qt::ShiftModifier;
    cursor.setPosition(*target, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    verticalGoal_ = VerticalGoal{cursor.position(), x};
    ensureCursorVisible();
    if (select)
        setPrimarySelection();
    return true;
}

bool RichTextBox::removeSelectedRows(QTextCursor& cursor)
{
    const std::optional<TableLayout::RowSelection> rows = TableLayout::rowSelection(cursor);
    if (!rows)
        return false;
    QTextDocument* doc = document();
    QTextTable* table = rows->table;
    // Every part is kept by a cursor of its own, which follows the removal of the others.
    std::vector<QTextCursor> parts;
    const auto part = [&](int from, int to) {
        if (from >= to)
            return;
        QTextCursor c(doc);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        parts.push_back(c);
    };
    part(rows->outsideFrom, rows->outsideTo);
    for (int r = rows->firstRow; r <= rows->lastRow; ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.isValid() && cell.row() == r && cell.column() == c)
                part(cell.firstPosition(), cell.lastPosition());
        }
    }
    // One step to undo, which puts the caret back where it was.
    cursor.beginEditBlock();
    for (QTextCursor& c : parts)
        c.removeSelectedText();
    cursor.endEditBlock();
    // The caret where the selection began: the first selected row, or the text above.
    cursor.setPosition(rows->below ? table->cellAt(rows->firstRow, 0).firstPosition() : rows->outsideFrom);
    return true;
}

bool RichTextBox::replaceSelectedRows(const QKeyEvent& e)
{
    const bool cuts = e.matches(QKeySequence::Cut); // Shift+Delete: the stock cut
    const bool deletes = cuts || e.key() == Qt::Key_Delete || e.key() == Qt::Key_Backspace;
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    const bool types = (!ctrl && !e.text().isEmpty() && e.text().at(0).isPrint()) ||
                       ((e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) && !ctrl);
    if (!deletes && !types)
        return false;
    QTextCursor cursor = textCursor();
    if (!TableLayout::rowSelection(cursor))
        return false;
    if (cuts)
        copy();
    removeSelectedRows(cursor);
    setTextCursor(cursor);
    // What is typed then goes in at the caret as usual.
    return deletes;
}

bool RichTextBox::moveBetweenCells(const QKeyEvent& e)
{
    // In a table, Tab and Shift+Tab go to the next and the previous cell, as in every
    // word processor; from the last cell Tab adds a row like the last one and goes into
    // it, and Shift+Tab from the first one goes to the end of the paragraph before it.
    const bool forward = e.key() == Qt::Key_Tab && !(e.modifiers() & Qt::ShiftModifier);
    const bool backward = e.key() == Qt::Key_Backtab || (e.key() == Qt::Key_Tab && (e.modifiers() & Qt::ShiftModifier));
    if ((!forward && !backward) || (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QTextCursor cursor = textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    const int from = cursor.position();
    cursor.clearSelection();
    if (!cursor.movePosition(forward ? QTextCursor::NextCell : QTextCursor::PreviousCell) ||
        cursor.position() == from || cursor.currentTable() != table) {
        if (forward) {
            appendRow(*table);
            cursor = table->cellAt(table->rows() - 1, 0).firstCursorPosition();
        } else {
            cursor.setPosition(table->firstPosition() - 1);
        }
    }
    setTextCursor(cursor);
    return true;
}

void RichTextBox::appendRow(QTextTable& table)
{
    QTextDocument* doc = document();
    // One step to undo, which puts the caret back where it was.
    QTextCursor edit = textCursor();
    edit.beginEditBlock();
    const int last = table.rows() - 1;
    table.appendRows(1);
    const int row = last + 1;
    for (int c = 0; c < table.columns();) {
        const QTextTableCell above = table.cellAt(last, c);
        const int span = std::max(1, above.columnSpan());
        if (span > 1)
            table.mergeCells(row, c, 1, std::min(span, table.columns() - c));
        QTextTableCell cell = table.cellAt(row, c);
        // The cell's padding, borders and shading, with the character format of the
        // text above (an empty cell's own), which typing into the new cell takes.
        QTextCharFormat format = above.format();
        QTextCursor first(doc);
        first.setPosition(above.firstPosition());
        const QTextCharFormat text = first.charFormat();
        if (!text.isImageFormat() && !text.isTableCellFormat()) {
            QTextCharFormat characters = text;
            characters.clearProperty(QTextFormat::BackgroundBrush); // a cell's background is its shading
            format.merge(characters);
        }
        cell.setFormat(format);
        QTextCursor in = cell.firstCursorPosition();
        in.setBlockFormat(first.blockFormat());
        c += span;
    }
    edit.endEditBlock();
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void RichTextBox::insertFromMimeData(const QMimeData* source)
{
    // Only the characters come in; formatting from other programs stays out.
    if (!source->hasText())
        return;
    QTextCursor cursor = textCursor();
    const QString text = withLf(source->text()).text;
    cursor.beginEditBlock();
    // Lines kept together where it goes become paragraphs first, in the same step.
    if (groupedLines_ && (!text.isEmpty() || cursor.hasSelection()))
        GroupedLines::split(*document(), cursor.selectionStart(), cursor.selectionEnd());
    removeSelectedRows(cursor);
    leavePieceMarkFormat(cursor);
    // The text's own separators come in as line breaks, and long lines in pieces.
    insertLines(cursor, {text, {}});
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* RichTextBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData; // the caller takes it
    // Other programs here end lines with LF.
    QString text = PlainText::ofSelection(textCursor());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    data->setText(text);
    return data;
}
