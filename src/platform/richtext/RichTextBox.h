#pragma once

#include "platform/system/Failure.h"
#include "platform/text/TextEncoding.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <utility>

class ModalHost;
class QTextCharFormat;
class QTextTable;

// RichTextBox1: the editing control. Positions are the control's own: 0-based, a line
// break is one character. Values out of range are clamped, never an error.
class RichTextBox : public QTextEdit {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent = nullptr);

    static constexpr qsizetype GroupedLinesFrom = 512 * 1024;

    // Plain text: the document's exact characters, CR LF between lines.
    QString Text() const;
    // Replaces the whole document by plain text; LF, CR and CR LF each end a line.
    // From GroupedLinesFrom characters on, lines are kept some dozens to a paragraph
    // (line separators between them), which the plain text read back does not show.
    void setText(const QString& text);
    void setText(QString&& text); // the same, changing the text in place
    // Replaces the whole document: text that begins with {\rtf is read as Rich Text
    // Format and shown formatted; anything else is plain text as for setText.
    void setTextRTF(const QString& text);
    // The same for a file's content as it lies on disk: Rich Text Format is read from
    // its bytes, anything else is plain text in the 8-bit character set.
    void setTextRTF(const QByteArray& content);

    // The selected characters with CR LF between lines, "" when nothing is selected.
    QString SelText() const;
    // Replaces the selection, or inserts at the caret; LF, CR and CR LF each break a line.
    void setSelText(const QString& text);
    int SelStart() const;
    void setSelStart(int start); // moves the caret there, nothing selected
    int SelLength() const;
    void setSelLength(int length); // selects from SelStart on
    // Applied to the selected characters only; with nothing selected, to what is typed
    // next at the caret.
    void setSelFontName(const QString& name);
    void setSelFontSize(double points);

    // Options: 2 whole word, 4 match case. end -1 means to the end of the text.
    // Returns the match's position and selects it, or -1.
    int Find(const QString& text, int start, int end = -1, int options = 0);

    // Loads a file as plain text (markup shows as characters), replacing the document;
    // the character set is the one its bytes show. Returns that set and the file's
    // line ends. A file the document can't hold is refused before it is read.
    Result<TextFile::Form> LoadFile(const QString& path);

    // The number of positions in the document (a line break counting one).
    int TextLength() const;

    void Refresh();

    // Placement inside the parent, in twips. The widget never gets a negative size
    // and never reaches outside its parent, so all of the text stays reachable.
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }

    // Key sequences that belong to the menus: the control leaves them to the menu
    // items even while it has the focus, and they are no key presses of its own.
    void setMenuShortcuts(const QList<QKeySequence>& shortcuts);

    // Links (a HYPERLINK field's text): Ctrl+click opens one, and the pointer is a hand
    // over a link while Ctrl is held; a plain click places the caret as anywhere else.
    // The host asks before a link that is no web page or e-mail address is opened;
    // without one such links stay closed.
    void setModalHost(ModalHost* host) { host_ = host; }
    // The target of the link the character at `position` belongs to; "" where none.
    QString linkAt(int position) const;
    // Opens a link's target with the desktop's handler: http, https and mailto at once;
    // anything else (a file, a program, another scheme) only when the user agrees, since
    // a document can point a link anywhere. True when it was handed on.
    bool openLink(const QString& target);

signals:
    // A key press that produces a character code (printable, Enter, Backspace, Tab,
    // Ctrl with a letter), before the key acts on the text.
    void KeyPress(int keyAscii);
    // The user changed the text (typing, Delete, drag and drop, undo...); changes the
    // program makes through this interface do not count.
    void UserChanged();

protected:
    bool event(QEvent* e) override;
    // Hovering a footnote's or endnote's mark shows the note.
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // The left button's clicks, drags and multiple clicks are the control's own: the
    // stock handling searches every paragraph for list markers on each press.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

    // Marks the lifetime of a change the program makes, so it is not taken for the
    // user's. Every member that edits the document holds one.
    class ProgramChange {
    public:
        explicit ProgramChange(RichTextBox& box) : box_(box) { ++box_.programChanges_; }
        ~ProgramChange() { --box_.programChanges_; }
        ProgramChange(const ProgramChange&) = delete;
        ProgramChange& operator=(const ProgramChange&) = delete;

    private:
        RichTextBox& box_;
    };

private:
    void installDocumentLayout();
    void applyGeometry();
    void watchParent();
    void replaceDocument(const std::function<void(QTextDocument&)>& fill);
    void withDeferredLayout(const std::function<void()>& change);
    void clearDocument();
    void mergeSelectionFormat(const QTextCharFormat& format);
    bool isMenuShortcut(const QKeyEvent& e) const;
    // Tab and Shift+Tab in a table; true when they moved the caret.
    bool moveBetweenCells(const QKeyEvent& e);
    // Adds a row under the table's last one, shaped and formatted as that one is.
    void appendRow(QTextTable& table);
    // Up and Down (with Shift or not) in a document with tables: true when they moved
    // the caret.
    // Backspace at a long line's piece's start, Delete at its end: the character beyond
    // the mark between the pieces goes. True if the key was taken.
    bool deleteBesidePieceMark(const QKeyEvent& e);
    // Enter beside a mark between pieces: the mark becomes the line break. True if so.
    bool breakAtPieceMark();
    // Where text typed at the caret would take a piece mark's format, it takes it without
    // the mark's property, so that a line break typed after it is one.
    void leavePieceMarkFormatForTyping();
    bool moveVertically(const QKeyEvent& e);
    // Deletes a selection from a cell out of its table (TableLayout::RowSelection):
    // the selected rows' cells are emptied, the text outside is removed, the rows stay.
    // False, and nothing done, for any other selection.
    bool removeSelectedRows(QTextCursor& cursor);
    // Delete, Backspace and typing over such a selection.
    bool replaceSelectedRows(const QKeyEvent& e);

    // What a press of the left button started (RichTextBoxMouse.cpp).
    struct MouseSelection {
        bool selecting = false;    // the button is down and drags extend the selection
        bool mightDrag = false;    // pressed inside the selection: a drag may carry it off
        QPoint pressAt;            // in the viewport
        QPoint lastAt;             // the latest position while selecting, in the viewport
        QTextCursor word;          // the word a double click chose; drags extend by words
        QTextCursor line;          // the line a triple click chose; drags extend by lines
        QElapsedTimer sinceDouble; // a press soon after a double click is a triple click
        QPoint doubleAt;
        QBasicTimer autoScroll; // scrolls while a drag is held outside the view
    };
    void forgetMouseSelection();
    bool isPreediting() const;
    bool leftButtonHandled(const QMouseEvent& e) const;
    int positionAt(QPoint inViewport) const;
    int scrolledX() const;
    bool exactlyOnText(QPoint inViewport) const;
    // The text of the note whose mark is under the point, and the mark's character's
    // rectangle; nothing off a mark.
    std::optional<std::pair<QString, QRect>> noteAt(QPoint inViewport) const;
    void placeCursor(int position, bool keepAnchor);
    void extendSelection(QPoint inViewport);
    void extendByWords(int position, qreal x);
    void extendByLines(int position);
    void setPrimarySelection();
    void startDrag();
    MouseSelection mouse_;

    // Links (RichTextBoxLinks.cpp)
    // The character under a point of the viewport, -1 where there is none.
    int characterAt(QPoint inViewport) const;
    // The hand over a link while Ctrl is held, the text pointer otherwise; the pointer
    // is followed only while Ctrl is held.
    void updateLinkPointer(Qt::KeyboardModifiers modifiers);
    // Ctrl+click on a link: true when it was one.
    bool ctrlClickedLink(const QMouseEvent& e);
    ModalHost* host_ = nullptr;
    bool linkPointer_ = false;

    // The x that repeated Up and Down keep, in the document, and where they left the
    // caret: from anywhere else the caret's own x counts.
    struct VerticalGoal {
        int position = -1;
        qreal x = 0;
    };
    std::optional<VerticalGoal> verticalGoal_;

    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    QPointer<QWidget> watchedParent_; // whose resizes re-apply the placement
    QList<QKeySequence> menuShortcuts_;
    int programChanges_ = 0; // > 0 while the program itself changes the document

    // Lines kept some dozens to a paragraph (setText of a large text): the user's first
    // edit in such a paragraph gives its lines paragraphs of their own, in the same undo
    // step, so that typing there lays out and repaints one line rather than dozens.
    bool groupedLines_ = false;
    // The positions a key press about to reach the stock handling edits around (from,
    // to), nothing for one that edits nothing.
    std::optional<std::pair<int, int>> editedBy(const QKeyEvent& e) const;
    // Runs a user's edit of the positions `edited`: with lines grouped there, they are
    // split first, and both go into one undo step.
    void editSplittingGroups(std::optional<std::pair<int, int>> edited, const std::function<void()>& edit);
    // An edit no key press foretold (the context menu's, a drag's move): its paragraphs
    // are split once control is back in the event loop, joined to its undo step.
    void splitAfterEdit(int from, int to);
    bool undoCommandAdded_ = false; // since the last change the document announced
    bool editForeseen_ = false;     // while a key's edit runs, its paragraphs split before it
    std::optional<std::pair<int, int>> unsplitEdit_;
    // The document's raw text, kept between finds until the next change: taking it
    // afresh costs more than searching it.
    const QString& rawText() const;
    mutable QString rawText_;
    mutable bool rawTextCurrent_ = false;
};
