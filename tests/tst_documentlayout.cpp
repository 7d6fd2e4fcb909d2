// The editing control's own document layout: it must move the cursor and place the
// text as QTextEdit's own layout does, stay right under lazy layout and edits, re-wrap
// at a new width, and lay out block formats and images.
#include "platform/richtext/DocumentLayout.h"
#include "platform/richtext/ParagraphLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>

#include <functional>
#include <memory>

// A change of a paragraph.
using ParagraphEdit = std::function<void(QTextCursor&, const QTextBlock&)>;
// Registers the paragraph-edit function type with Qt's meta-type system, so that it can be a QTest
// data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ParagraphEdit)

namespace {

// Replaces the edit's document layout with a DocumentLayout built on the same document. It gives
// the new layout the viewport as its paint device and the vertical scroll bar, and returns it for
// tests that query it.
DocumentLayout* install(QTextEdit& edit)
{
    QTextDocument* doc = edit.document();
    // The cursor width is read while the old layout is still in place, then carried over to the
    // new layout under the same "cursorWidth" property, so that caret rectangles keep their width.
    const int cursorWidth = edit.cursorWidth();
    auto* layout = new DocumentLayout(doc);
    doc->setDocumentLayout(layout);
    layout->setPaintDevice(edit.viewport());
    layout->setProperty("cursorWidth", cursorWidth);
    layout->setScrollBar(edit.verticalScrollBar());
    return layout;
}

// Builds a shown QTextEdit with a fixed font and widget-width wrapping, so that both layouts see
// identical input. With `ours` true, the DocumentLayout is in place before any text arrives. The
// default size is 320 by 220.
std::unique_ptr<QTextEdit> makeEdit(bool ours, const QString& text, QSize size = {320, 220})
{
    auto edit = std::make_unique<QTextEdit>();
    edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    // Installing before setPlainText means the text is laid out by our layout from the start,
    // never by Qt's.
    if (ours)
        install(*edit);
    edit->setPlainText(text);
    edit->resize(size);
    edit->show();
    // Lets the show, resize and first paint run, so the returned edit has already been laid out at
    // its real width.
    QApplication::processEvents();
    return edit;
}

// Short and long lines, empty lines and paragraphs that wrap several times.
QString mixedText()
{
    // Forty lines whose kind cycles with i % 5. For example, i = 7 gives case 2, an empty line,
    // and i = 9 gives the long paragraph repeated nine times.
    QString text;
    for (int i = 0; i < 40; ++i) {
        switch (i % 5) {
        case 0: text += QStringLiteral("Line %1 short\n").arg(i); break;
        case 1: text += QString(QStringLiteral("wrapping words %1 ").arg(i)).repeated(6) + '\n'; break;
        case 2: text += '\n'; break;
        case 3: text += QStringLiteral("tab\tseparated\tcells %1\n").arg(i); break;
        default: text += QString(QStringLiteral("long paragraph of many words ")).repeated(9) + '\n'; break;
        }
    }
    return text;
}

// Builds `lines` numbered lines of "word " filler with no trailing line break, so the document has
// exactly `lines` blocks.
QString uniformText(int lines, int seed = 0)
{
    QString text;
    text.reserve(lines * 72);
    for (int i = 0; i < lines; ++i) {
        // Line lengths run from 20 to 129 and vary with `seed`. For example, i = 1 with seed 0
        // gives 20 + 37 % 110 = 57 characters, and i = 3 gives 20 + 111 % 110 = 21.
        const int len = 20 + (i * 37 + seed) % 110;
        QString line = QStringLiteral("%1 ").arg(i);
        while (line.size() < len)
            line += QStringLiteral("word ");
        // The filler may overshoot `len`; left(len) cuts it back so each line has exactly its
        // computed length.
        text += line.left(len);
        if (i + 1 < lines)
            text += '\n';
    }
    return text;
}

// Lays every block out in order and returns their rectangles.
QList<QRectF> allBlockRects(QTextDocument* doc)
{
    // The first pass forces every block to be laid out from top to bottom. The rectangles are
    // collected only afterwards, so each is read once the whole document has been laid out.
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        layout->blockBoundingRect(b);
    QList<QRectF> rects;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        rects.append(layout->blockBoundingRect(b));
    return rects;
}

// A fresh document with the same content and settings, fully laid out by a new layout.
QList<QRectF> freshLayoutRects(QTextEdit& edit)
{
    // The clone copies content and formats. The default font, text option and margin are set
    // explicitly so the copy wraps as the edit does. The unique_ptr deletes the copy once its
    // rectangles have been returned by value.
    std::unique_ptr<QTextDocument> copy(edit.document()->clone());
    copy->setDefaultFont(edit.document()->defaultFont());
    copy->setDefaultTextOption(edit.document()->defaultTextOption());
    copy->setDocumentMargin(edit.document()->documentMargin());
    // The layout is installed before the page size is set, so setting the page size lays the copy
    // out at the edit's width with our layout from scratch.
    auto* layout = new DocumentLayout(copy.get());
    copy->setDocumentLayout(layout);
    layout->setPaintDevice(edit.viewport());
    copy->setPageSize(edit.document()->pageSize());
    return allBlockRects(copy.get());
}

// Checks that blocks tile the document with no gaps or overlaps: the first block starts at the
// margin, each one starts exactly where the one above ends, and every one starts at the left
// margin.
void verifyStacked(const QList<QRectF>& rects, qreal margin)
{
    QVERIFY(!rects.isEmpty());
    QCOMPARE(rects.first().top(), margin);
    for (qsizetype i = 1; i < rects.size(); ++i) {
        // Compared exactly, not with a tolerance, because incremental layout must land on the same
        // coordinates as a full one.
        if (rects[i].top() != rects[i - 1].bottom())
            QFAIL(qPrintable(QStringLiteral("block %1 starts at %2, the one above ends at %3")
                                 .arg(i)
                                 .arg(rects[i].top())
                                 .arg(rects[i - 1].bottom())));
        QCOMPARE(rects[i].left(), margin);
    }
}

// One paragraph longer than ParagraphLayout::longParagraph, of runs of `run` letters
// with no break opportunity between `words` words that have them.
QString longParagraph(int run, int words)
{
    // Keeps appending until the text exceeds twice longParagraph. Each round adds a run of one
    // letter, cycling from 'a' to 'z', followed by `words` breakable words. For example, run 40
    // with words 1 adds 40 letters, " word0" and a space: 47 characters per round.
    QString text;
    for (int i = 0; text.size() <= 2 * ParagraphLayout::longParagraph; ++i) {
        text += QString(run, QChar(u'a' + i % 26));
        for (int w = 0; w < words; ++w)
            text += QStringLiteral(" word%1").arg(w);
        // With words 0, no space is added, so successive runs of different letters join into one
        // unbreakable stretch.
        if (words > 0)
            text += u' ';
    }
    return text;
}

// The bounding rectangles of the paints a widget gets.
class PaintRecorder : public QObject {
public:
    QList<QRect> rects;
    // Records the bounding rectangle of each paint region the watched widget receives.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(e)->region().boundingRect());
        // Returning false passes the paint on to the widget, so recording does not change what is
        // drawn.
        return false;
    }
};

// Packs a key and its modifiers into one int, so that key sequences can be stored as QList<int>
// data rows and unpacked with fromCombined.
int combo(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QKeyCombination(modifiers, key).toCombined();
}

} // namespace

// Each slot compares the custom layout either with QTextEdit's default layout on the same text or
// with a fresh full layout of the same document. The *_data slots supply the rows of the test that
// follows them.
class DocumentLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void keysMoveTheCursorAsWithQtsOwnLayout_data();
    void keysMoveTheCursorAsWithQtsOwnLayout();
    void clicksLandWhereQtsOwnLayoutPutsThem();
    void blockPositionsMatchQtsOwnLayoutForPlainText();
    void lazyLayoutEndsWhereAFullLayoutDoes();
    void aDocumentFilledWithoutAPageSizeIsLaidOutWhenItReturns();
    void editsKeepTheLaterBlocksInPlace_data();
    void editsKeepTheLaterBlocksInPlace();
    void aWidthChangeRewrapsShownBlocksAtOnceAndTheRestWhenIdle();
    void hitTestAtTheCentreOfACursorReturnsItsPosition();
    void hitTestOutsideTheText();
    void blockFormatsAndImagesHaveTheirGeometry();
    void imagesAndFullWidthSelectionsAreDrawn();
    void laidOutLinesStayWithinTheCache();
    void longLinesBreakAndMoveAsWithQtsOwnLayout_data();
    void longLinesBreakAndMoveAsWithQtsOwnLayout();
    void theCaretsBlinkInALongLineRepaintsTheCaretAlone();
    void aLongLineIsLaidOutOncePerWidth();
    void longParagraphsOutOfViewGiveUpTheirShapedText();
    void anEditRepaintsItsLinesAsAWholeRepaintWould_data();
    void anEditRepaintsItsLinesAsAWholeRepaintWould();
};

// Each row is a sequence of key presses replayed on both edits. The sequences cover wrapped lines,
// page steps, line ends, shift selections and edits with undo and redo.
void DocumentLayoutTest::keysMoveTheCursorAsWithQtsOwnLayout_data()
{
    QTest::addColumn<QList<int>>("keys");
    // Twenty-five presses of Down walk through many of mixedText's wrapped lines.
    QTest::newRow("down through wrapped lines") << QList<int>(25, combo(Qt::Key_Down));
    QTest::newRow("down then up again") << (QList<int>(18, combo(Qt::Key_Down)) + QList<int>(12, combo(Qt::Key_Up)));
    QTest::newRow("page down and page up")
        << QList<int>{combo(Qt::Key_PageDown), combo(Qt::Key_PageDown), combo(Qt::Key_PageDown),
                      combo(Qt::Key_PageUp),   combo(Qt::Key_Down),     combo(Qt::Key_PageDown)};
    QTest::newRow("end and home on wrapped lines") << QList<int>{
        combo(Qt::Key_Down), combo(Qt::Key_End),   combo(Qt::Key_Down), combo(Qt::Key_End), combo(Qt::Key_Down),
        combo(Qt::Key_Home), combo(Qt::Key_Right), combo(Qt::Key_Down), combo(Qt::Key_End), combo(Qt::Key_Up)};
    QTest::newRow("ctrl+end, up and page up") << QList<int>{combo(Qt::Key_End, Qt::ControlModifier),
                                                            combo(Qt::Key_Up),
                                                            combo(Qt::Key_Up),
                                                            combo(Qt::Key_PageUp),
                                                            combo(Qt::Key_End),
                                                            combo(Qt::Key_Home, Qt::ControlModifier),
                                                            combo(Qt::Key_Down)};
    QTest::newRow("select down with shift")
        << QList<int>{combo(Qt::Key_Down, Qt::ShiftModifier), combo(Qt::Key_Down, Qt::ShiftModifier),
                      combo(Qt::Key_End, Qt::ShiftModifier), combo(Qt::Key_PageDown, Qt::ShiftModifier)};
    // Plain X, Y and Z type letters, and Return splits a block. Ctrl+Z and Ctrl+Y undo and redo
    // those edits, so the layouts must also agree after blocks change.
    QTest::newRow("typing, a line break, undo and redo") << QList<int>{combo(Qt::Key_Down),
                                                                       combo(Qt::Key_Down),
                                                                       combo(Qt::Key_X),
                                                                       combo(Qt::Key_Y),
                                                                       combo(Qt::Key_Return),
                                                                       combo(Qt::Key_Z),
                                                                       combo(Qt::Key_Up),
                                                                       combo(Qt::Key_Backspace),
                                                                       combo(Qt::Key_Z, Qt::ControlModifier),
                                                                       combo(Qt::Key_Z, Qt::ControlModifier),
                                                                       combo(Qt::Key_Y, Qt::ControlModifier),
                                                                       combo(Qt::Key_Down),
                                                                       combo(Qt::Key_Down)};
}

// Replays the row's keys on an edit with our layout and on one with Qt's. After every key it
// checks that the position, the anchor and the caret rectangle agree.
void DocumentLayoutTest::keysMoveTheCursorAsWithQtsOwnLayout()
{
    QFETCH(QList<int>, keys);
    auto ours = makeEdit(true, mixedText());
    auto theirs = makeEdit(false, mixedText());
    // Guards against comparing Qt's layout with itself if install did not take effect.
    QVERIFY(qobject_cast<DocumentLayout*>(ours->document()->documentLayout()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QKeyCombination key = QKeyCombination::fromCombined(keys[i]);
        QTest::keyClick(ours.get(), key.key(), key.keyboardModifiers());
        QTest::keyClick(theirs.get(), key.key(), key.keyboardModifiers());
        // Runs the paints and scrolls a key triggers before comparing, because the caret rectangle
        // depends on the view's scroll position.
        QApplication::processEvents();
        const QString step = QStringLiteral("after key %1").arg(i);
        QVERIFY2(ours->textCursor().position() == theirs->textCursor().position(),
                 qPrintable(step + QStringLiteral(": %1 instead of %2")
                                       .arg(ours->textCursor().position())
                                       .arg(theirs->textCursor().position())));
        QVERIFY2(ours->textCursor().anchor() == theirs->textCursor().anchor(), qPrintable(step));
        QVERIFY2(ours->cursorRect() == theirs->cursorRect(), qPrintable(step));
    }
    // Only the editing rows change the text; the final comparison confirms that both edits applied
    // the same edits.
    QCOMPARE(ours->toPlainText(), theirs->toPlainText());
}

// Clicks a grid of points in both viewports, first at the top and then scrolled to the end, and
// requires the same cursor position after each click.
void DocumentLayoutTest::clicksLandWhereQtsOwnLayoutPutsThem()
{
    auto ours = makeEdit(true, mixedText());
    auto theirs = makeEdit(false, mixedText());
    for (int scroll : {0, 1}) {
        if (scroll) {
            // Far down, where the view has scrolled past blocks never drawn.
            QTest::keyClick(ours.get(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(theirs.get(), Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
            // Equal scroll values mean that the same document coordinates lie under each clicked
            // pixel in both views.
            QCOMPARE(ours->verticalScrollBar()->value(), theirs->verticalScrollBar()->value());
        }
        // Lines are 16 pixels from y 4 on; these rows never fall on the edge between
        // two lines, where the two layouts may choose either.
        for (int y = 7; y < ours->viewport()->height(); y += 10) {
            // The x values span the 320-pixel-wide view, from the left edge past the wrap point of
            // most lines.
            for (int x : {1, 17, 60, 151, 230, 305}) {
                QTest::mouseClick(ours->viewport(), Qt::LeftButton, {}, QPoint(x, y));
                QTest::mouseClick(theirs->viewport(), Qt::LeftButton, {}, QPoint(x, y));
                QVERIFY2(ours->textCursor().position() == theirs->textCursor().position(),
                         qPrintable(QStringLiteral("click at %1,%2: %3 instead of %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(ours->textCursor().position())
                                        .arg(theirs->textCursor().position())));
                // Lets pending events run before the next pair of clicks.
                QTest::qWait(0);
            }
        }
    }
}

// Lays every block out under both layouts and compares block positions and heights, then the total
// document size. Widths are left out of the comparison.
void DocumentLayoutTest::blockPositionsMatchQtsOwnLayoutForPlainText()
{
    auto ours = makeEdit(true, mixedText());
    auto theirs = makeEdit(false, mixedText());
    const QList<QRectF> mine = allBlockRects(ours->document());
    const QList<QRectF> reference = allBlockRects(theirs->document());
    QCOMPARE(mine.size(), reference.size());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        QVERIFY2(mine[i].topLeft() == reference[i].topLeft() && mine[i].height() == reference[i].height(),
                 qPrintable(QStringLiteral("block %1").arg(i)));
    }
    QCOMPARE(ours->document()->documentLayout()->documentSize(), theirs->document()->documentLayout()->documentSize());
}

// Builds 3000 lines and lets only scattered parts of them be laid out. It then checks that forcing
// the rest produces the same rectangles and document height as a fresh full layout.
void DocumentLayoutTest::lazyLayoutEndsWhereAFullLayoutDoes()
{
    auto edit = makeEdit(true, uniformText(3000));
    // Some blocks in other fonts and with spacing, so that estimates are off.
    QTextCursor cursor(edit->document());
    // Enlarging the font and adding margins to four blocks makes their real heights differ from
    // any estimate, so wrong bookkeeping for unseen blocks would show up as shifted rectangles.
    for (int n : {5, 400, 1500, 2990}) {
        cursor.setPosition(edit->document()->findBlockByNumber(n).position());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat big;
        big.setFontPointSize(22);
        cursor.mergeCharFormat(big);
        QTextBlockFormat spaced;
        spaced.setTopMargin(7);
        spaced.setBottomMargin(5);
        cursor.mergeBlockFormat(spaced);
    }
    // Only some of the blocks are reached: the view, the end, a page here and there.
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    QTest::keyClick(edit.get(), Qt::Key_PageUp);
    QApplication::processEvents();
    // Block 800 lies between the visited regions; having no lines proves it was never laid out
    // before the full pass.
    QVERIFY(edit->document()->findBlockByNumber(800).layout()->lineCount() == 0);

    const QList<QRectF> lazy = allBlockRects(edit->document());
    verifyStacked(lazy, edit->document()->documentMargin());
    QCOMPARE(lazy, freshLayoutRects(*edit));
    // The document height must be the last block's bottom plus the bottom margin, with no leftover
    // estimate.
    QCOMPARE(edit->document()->documentLayout()->documentSize().height(),
             lazy.last().bottom() + edit->document()->documentMargin());
}

// Clearing the page size and then restoring it mimics how the control replaces a whole document.
// The 4000 inserted lines must all be laid out correctly once the width is back.
void DocumentLayoutTest::aDocumentFilledWithoutAPageSizeIsLaidOutWhenItReturns()
{
    // The control takes the page size away while it replaces the whole document.
    auto edit = makeEdit(true, QStringLiteral("old text"));
    QTextDocument* doc = edit->document();
    const QSizeF size = doc->pageSize();
    doc->setPageSize(QSizeF());
    QTextCursor(doc).insertText(uniformText(4000, 3));
    doc->setPageSize(size);
    QApplication::processEvents();

    const QList<QRectF> rects = allBlockRects(doc);
    verifyStacked(rects, doc->documentMargin());
    QCOMPARE(rects, freshLayoutRects(*edit));
    QCOMPARE(doc->documentLayout()->documentSize().height(), rects.last().bottom() + doc->documentMargin());
}

// Builds fifteen rows: five kinds of edit, each placed at the start, the middle and the end of the
// document. `where` becomes a character position, `insert` replaces the selection, and `remove` is
// the number of characters selected first.
void DocumentLayoutTest::editsKeepTheLaterBlocksInPlace_data()
{
    QTest::addColumn<double>("where"); // share of the document's length
    QTest::addColumn<QString>("insert");
    QTest::addColumn<int>("remove");
    const QString longText = uniformText(300, 7);
    for (const auto& [name, where] : {std::pair{"start", 0.0}, {"middle", 0.5}, {"end", 1.0}}) {
        QTest::addRow("%s: a few characters", name) << where << QStringLiteral("abc") << 0;
        QTest::addRow("%s: a line break", name) << where << QStringLiteral("\n") << 0;
        QTest::addRow("%s: text that wraps", name) << where << QString(QStringLiteral("wrap ")).repeated(60) << 0;
        QTest::addRow("%s: removal across blocks", name) << where << QString() << 500;
        QTest::addRow("%s: many pasted lines", name) << where << longText << 0;
    }
}

// Applies one edit to a fully laid-out 5000-line document, then checks that all blocks still tile
// and match a fresh layout.
void DocumentLayoutTest::editsKeepTheLaterBlocksInPlace()
{
    QFETCH(double, where);
    QFETCH(QString, insert);
    QFETCH(int, remove);
    auto edit = makeEdit(true, uniformText(5000));
    // Lays every block out first, so the edit lands in a document whose positions are all known
    // rather than estimated.
    allBlockRects(edit->document());
    QTextCursor cursor(edit->document());
    // characterCount counts the final paragraph separator, which no cursor can select past, so it
    // is excluded.
    const int length = edit->document()->characterCount() - 1;
    // Clamps the start so that the removal fits. For example, with where 1.0 and remove 500, `at`
    // becomes length - 500 and the last 500 characters are replaced.
    const int at = std::min(int(length * where), std::max(0, length - remove));
    cursor.setPosition(at);
    cursor.setPosition(std::min(length, at + remove), QTextCursor::KeepAnchor);
    cursor.insertText(insert);
    QApplication::processEvents();

    const QList<QRectF> after = allBlockRects(edit->document());
    verifyStacked(after, edit->document()->documentMargin());
    QCOMPARE(after, freshLayoutRects(*edit));
}

// Shrinks a wide view that shows one-line blocks. The blocks in view must wrap at once, the rest
// must wrap once the layout reports no pending rewrap, and the view must keep its place.
void DocumentLayoutTest::aWidthChangeRewrapsShownBlocksAtOnceAndTheRestWhenIdle()
{
    auto edit = makeEdit(true, uniformText(2000), {900, 300});
    auto* layout = qobject_cast<DocumentLayout*>(edit->document()->documentLayout());
    allBlockRects(edit->document());
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const QTextBlock shown = edit->cursorForPosition(QPoint(5, 5)).block();
    // At 900 pixels wide, every uniformText line fits on one line, so wrapping after the resize is
    // visible as more than one line.
    QCOMPARE(shown.layout()->lineCount(), 1);

    edit->resize(260, 300);
    QApplication::processEvents();
    // The blocks in view are re-wrapped by the paint that follows the resize.
    const QTextBlock top = edit->cursorForPosition(QPoint(5, 5)).block();
    QVERIFY(top.layout()->lineCount() > 1);
    const qreal newWidth = edit->document()->pageSize().width();
    QCOMPARE(newWidth, qreal(edit->viewport()->width()));
    for (int i = 0; i < top.layout()->lineCount(); ++i)
        QVERIFY(top.layout()->lineAt(i).naturalTextWidth() <= newWidth - 2 * edit->document()->documentMargin());

    // QTRY_VERIFY keeps running the event loop, which is where the rewrap of blocks out of view
    // completes.
    QTRY_VERIFY(!layout->rewrapPending());
    // Every block whose height was known is known again at the new width, and the text
    // that was in view stays in view.
    const qreal height = layout->documentSize().height();
    const QList<QRectF> reference = freshLayoutRects(*edit);
    QCOMPARE(height, reference.last().bottom() + edit->document()->documentMargin());
    const int topNumber = edit->cursorForPosition(QPoint(5, 5)).block().blockNumber();
    // The block at the top may shift by one, because wrapping changes heights above the scroll
    // position.
    QVERIFY2(std::abs(topNumber - shown.blockNumber()) <= 1,
             qPrintable(QStringLiteral("block %1 at the top instead of %2").arg(topNumber).arg(shown.blockNumber())));
    QCOMPARE(allBlockRects(edit->document()), reference);
}

// Builds blocks with mixed fonts, centring, indents, a tab and wrapping. For every position it
// checks that a fuzzy hit at the centre of that position's caret returns the same position.
void DocumentLayoutTest::hitTestAtTheCentreOfACursorReturnsItsPosition()
{
    auto edit = makeEdit(true, QString());
    QTextCursor cursor(edit->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat big;
    big.setFontPointSize(18);
    cursor.insertText(QStringLiteral("Plain then "));
    cursor.insertText(QStringLiteral("bold "), bold);
    cursor.insertText(QStringLiteral("and big words that wrap over the line's end again and again"), big);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The new block takes a default character format, so the centred text does not inherit the big
    // font.
    cursor.insertBlock(centred, QTextCharFormat());
    cursor.insertText(QStringLiteral("centred line"));
    QTextBlockFormat indented;
    indented.setLeftMargin(25);
    indented.setTextIndent(12);
    indented.setTopMargin(6);
    cursor.insertBlock(indented);
    cursor.insertText(QStringLiteral("indented\twith a tab and enough words to wrap at least once here"));
    cursor.insertBlock(QTextBlockFormat());
    QApplication::processEvents();

    const int end = edit->document()->characterCount() - 1;
    for (int pos = 0; pos <= end; ++pos) {
        QTextCursor c(edit->document());
        c.setPosition(pos);
        const QRect r = edit->cursorRect(c);
        const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
        // cursorRect is in viewport coordinates; adding the scroll bar values converts the centre
        // into document coordinates for hitTest.
        const int hit = edit->document()->documentLayout()->hitTest(
            centre + QPointF(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value()), Qt::FuzzyHit);
        // At a wrap, the end of one line and the start of the next are one position.
        QVERIFY2(hit == pos, qPrintable(QStringLiteral("position %1 hit as %2").arg(pos).arg(hit)));
    }
}

// The text gives three blocks, "short", "line two" and an empty last one. Position 5 is the end of
// "short", and `end` is the empty block's only position.
void DocumentLayoutTest::hitTestOutsideTheText()
{
    auto edit = makeEdit(true, QStringLiteral("short\nline two\n"));
    QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
    const QRectF first = layout->blockBoundingRect(edit->document()->firstBlock());
    const int end = edit->document()->characterCount() - 1;
    // A press must always land somewhere: never -1 for a fuzzy hit.
    QCOMPARE(layout->hitTest(QPointF(-50, -50), Qt::FuzzyHit), 0);
    // A point right of a line's end maps to that line's end.
    QCOMPARE(layout->hitTest(QPointF(2000, first.center().y()), Qt::FuzzyHit), 5);
    QCOMPARE(layout->hitTest(QPointF(2000, 5000), Qt::FuzzyHit), end);
    QCOMPARE(layout->hitTest(QPointF(first.left() + 1, first.center().y()), Qt::ExactHit), 0);
    // ExactHit beyond the end of the text on a line returns -1 rather than the line's end.
    QCOMPARE(layout->hitTest(QPointF(250, first.center().y()), Qt::ExactHit), -1);
    QCOMPARE(layout->hitTest(QPointF(10, 5000), Qt::ExactHit), -1);
}

// Lays out one block for each format, with a scaled image in the last one, and checks line
// offsets, block heights and the positions of characters.
void DocumentLayoutTest::blockFormatsAndImagesHaveTheirGeometry()
{
    auto edit = makeEdit(true, QString(), {400, 400});
    QTextDocument* doc = edit->document();
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 10 by 10 red image registered under the name the image format uses; the format below
    // scales it to 40 by 25.
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("red.png")), red);

    QTextCursor cursor(doc);
    // The first call reuses the document's empty first block by setting its format; later calls
    // insert new blocks. This numbers the blocks 0 to 7 in the order they are added.
    const auto block = [&](const QTextBlockFormat& format, const QString& text) {
        if (cursor.position() == 0 && cursor.block().length() == 1)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        cursor.insertText(text);
    };
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    block(centre, QStringLiteral("centre"));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    block(right, QStringLiteral("right"));
    QTextBlockFormat indents;
    indents.setLeftMargin(30);
    indents.setRightMargin(20);
    indents.setTextIndent(15);
    block(indents, QString(QStringLiteral("indented words ")).repeated(12));
    QTextBlockFormat spaced;
    spaced.setTopMargin(10);
    spaced.setBottomMargin(6);
    block(spaced, QStringLiteral("spaced"));
    QTextBlockFormat fixed;
    fixed.setLineHeight(30, QTextBlockFormat::FixedHeight);
    block(fixed, QStringLiteral("fixed line height"));
    QTextBlockFormat tabs;
    tabs.setTabPositions({QTextOption::Tab(100, QTextOption::LeftTab)});
    block(tabs, QStringLiteral("a\tb"));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    block(justified, QString(QStringLiteral("justified text ")).repeated(10));
    block(QTextBlockFormat(), QStringLiteral("x"));
    QTextImageFormat image;
    image.setName(QStringLiteral("red.png"));
    image.setWidth(40);
    image.setHeight(25);
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral("y"));
    QApplication::processEvents();

    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // The width available to text, which is also the frame in which the line coordinates checked
    // below are measured.
    const qreal avail = doc->pageSize().width() - 2 * doc->documentMargin();
    // Asks the layout for the block's rectangle so the block is surely laid out, then returns its
    // QTextLayout.
    const auto laid = [&](int n) {
        const QTextBlock b = doc->findBlockByNumber(n);
        layout->blockBoundingRect(b);
        return b.layout();
    };
    // Alignment moves the text within its line: cursorToX tells where it stands.
    QTextLine line = laid(0)->lineAt(0);
    // For centred text, the start plus half the text width must sit within a pixel of half the
    // available width.
    QVERIFY(std::abs(line.cursorToX(0) + line.naturalTextWidth() / 2 - avail / 2) <= 1);
    line = laid(1)->lineAt(0);
    QVERIFY(std::abs(line.cursorToX(0) + line.naturalTextWidth() - avail) <= 1);

    QTextLayout* tl = laid(2);
    QVERIFY(tl->lineCount() > 1);
    // The first line starts at the left margin plus the text indent, 30 + 15 = 45; later lines
    // start at the margin alone.
    QCOMPARE(tl->lineAt(0).x(), 45.0);
    QCOMPARE(tl->lineAt(1).x(), 30.0);
    for (int i = 0; i < tl->lineCount(); ++i)
        QVERIFY(tl->lineAt(i).x() + tl->lineAt(i).naturalTextWidth() <= avail - 20 + 0.5);

    tl = laid(3);
    const QRectF spacedRect = layout->blockBoundingRect(doc->findBlockByNumber(3));
    // The top margin moves the line down 10 within the block.
    QCOMPARE(tl->lineAt(0).y(), 10.0);
    // The block height is the margins plus the line height rounded up to a whole pixel, so that
    // blocks stack on integer coordinates.
    QCOMPARE(spacedRect.height(), std::ceil(10 + tl->lineAt(0).height() + 6));
    QCOMPARE(layout->blockBoundingRect(doc->findBlockByNumber(4)).top(), spacedRect.bottom());
    // A fixed line height of 30 gives the block exactly 30, whatever the font's own height.
    QCOMPARE(layout->blockBoundingRect(doc->findBlockByNumber(4)).height(), 30.0);

    tl = laid(5);
    // Position 2 is the 'b' after "a\t", so the tab must carry it to the tab stop at 100.
    QCOMPARE(tl->lineAt(0).cursorToX(2), 100.0);

    tl = laid(6);
    QVERIFY(tl->lineCount() > 1);
    // Stretched to the edge, all but the last line.
    line = tl->lineAt(0);
    const int lastChar = line.textStart() + line.textLength() - 1; // before the trailing blank
    // The last visible character of a stretched line must reach near the right edge; 8 pixels
    // covers the width of that character.
    QVERIFY(std::abs(line.cursorToX(lastChar) - avail) <= 8);
    line = tl->lineAt(tl->lineCount() - 1);
    // The last line of a justified block is not stretched, so it ends well short of the edge.
    QVERIFY(line.cursorToX(line.textStart() + line.textLength()) < avail - 20);

    tl = laid(7);
    line = tl->lineAt(0);
    // Positions 1 and 2 bracket the image, so the distance between them is the image's scaled
    // width of 40.
    QCOMPARE(line.cursorToX(2) - line.cursorToX(1), 40.0);
    // The line, and therefore the block, must grow to hold the image's height of 25.
    QVERIFY(line.height() >= 25);
    QVERIFY(layout->blockBoundingRect(doc->findBlockByNumber(7)).height() >= 25);
}

// Grabs a painted view and checks two pixels: one inside an image and one at the far right of a
// line that has a full-width highlight.
void DocumentLayoutTest::imagesAndFullWidthSelectionsAreDrawn()
{
    auto edit = makeEdit(true, QStringLiteral("before\nsecond line\nafter"), {300, 200});
    QTextDocument* doc = edit->document();
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("red.png")), red);
    QTextCursor cursor(doc);
    // The image goes at the end of "before", so it is the first block's last character.
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextImageFormat image;
    image.setName(QStringLiteral("red.png"));
    image.setWidth(30);
    image.setHeight(20);
    cursor.insertImage(image);

    // A current-line highlight: no characters selected, the whole width of the line.
    QTextEdit::ExtraSelection line;
    line.cursor = QTextCursor(doc->findBlockByNumber(1));
    line.format.setBackground(QColor(0, 0, 255));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    edit->setExtraSelections({line});
    QApplication::processEvents();

    const QImage shot = edit->viewport()->grab().toImage();
    QTextCursor afterImage(doc);
    // "before" plus the image is seven characters, so the block's length is 8 and this position
    // lies just after the image.
    afterImage.setPosition(doc->firstBlock().length() - 1);
    const QRect imageEnd = edit->cursorRect(afterImage);
    // The caret after the image stands at its right edge; 15 pixels left of it and 10 above its
    // bottom lands inside the 30 by 20 image.
    const QPoint inImage(imageEnd.left() - 15, imageEnd.bottom() - 10);
    QCOMPARE(shot.pixelColor(inImage), QColor(Qt::red));
    const QRect lineRect = edit->cursorRect(line.cursor);
    // This point lies past the end of "second line" near the viewport's right edge, so it can be
    // blue only if the selection spans the full width.
    QCOMPARE(shot.pixelColor(QPoint(edit->viewport()->width() - 10, lineRect.center().y())), QColor(0, 0, 255));
}

// Lays out four times as many blocks as the cache allows, then waits for the layout to shed lines
// down to its limit. Heights must survive this, and lines must come back on demand.
void DocumentLayoutTest::laidOutLinesStayWithinTheCache()
{
    auto edit = makeEdit(true, uniformText(4 * DocumentLayout::cacheLimit));
    auto* layout = qobject_cast<DocumentLayout*>(edit->document()->documentLayout());
    const QList<QRectF> first = allBlockRects(edit->document());
    QTRY_VERIFY(layout->cachedBlockCount() <= DocumentLayout::cacheLimit);
    // Blocks that gave up their lines keep their heights, and get their lines back when asked.
    QCOMPARE(allBlockRects(edit->document()), first);
    // The first block was shed earlier but asked for again by the second pass, so it must hold
    // lines.
    QVERIFY(edit->document()->firstBlock().layout()->lineCount() > 0);
}

// Each row is a single paragraph that passes twice longParagraph. The rows vary the lengths of
// unbreakable runs and the kinds of break opportunities between them.
void DocumentLayoutTest::longLinesBreakAndMoveAsWithQtsOwnLayout_data()
{
    QTest::addColumn<QString>("text");
    // One letter repeated, so the text has no break opportunity at all.
    QTest::newRow("one letter") << QString(2 * ParagraphLayout::longParagraph + 7, u'x');
    QTest::newRow("long runs between words") << longParagraph(700, 3);
    QTest::newRow("runs just longer than a line") << longParagraph(52, 1);
    QTest::newRow("runs just shorter than a line") << longParagraph(40, 1);
    QTest::newRow("words only") << longParagraph(5, 2);
    QTest::newRow("a run, then spaces") << QString(3000, u'k') + QString(3, u' ') + QString(3000, u'm');
    QTest::newRow("runs about as long as a first word measured whole") << longParagraph(255, 2) + longParagraph(257, 1);
    QTest::newRow("a run past the breaks searched at once, then words") << QString(9000, u'q') + longParagraph(7, 2);
    QString hyphenated;
    while (hyphenated.size() <= 2 * ParagraphLayout::longParagraph)
        hyphenated += QString(300, u'x') + u'-' + QString(41, u'y') + u'/';
    QTest::newRow("long runs broken after hyphens") << hyphenated;
    QString json;
    // Minified JSON objects with no spaces except inside one string each.
    for (int i = 0; json.size() <= 2 * ParagraphLayout::longParagraph; ++i)
        json += QStringLiteral("{\"id\":%1,\"tags\":[\"a\",\"b\"],\"note\":\"two words\"},").arg(i);
    QTest::newRow("minified JSON") << json;
}

// Lays the row's paragraph out under both layouts and compares every line's start and length. It
// then compares caret rectangles and hit tests at sampled positions, and finally a key sequence
// from the middle.
void DocumentLayoutTest::longLinesBreakAndMoveAsWithQtsOwnLayout()
{
    QFETCH(QString, text);
    auto ours = makeEdit(true, text);
    auto theirs = makeEdit(false, text);
    // Every line where Qt's own layout has it.
    const QTextLayout* ourLines = ours->document()->firstBlock().layout();
    const QTextLayout* theirLines = theirs->document()->firstBlock().layout();
    QCOMPARE(ourLines->lineCount(), theirLines->lineCount());
    // More than 20 lines ensures the row actually wrapped into many lines.
    QVERIFY(ourLines->lineCount() > 20);
    for (int i = 0; i < ourLines->lineCount(); ++i) {
        QVERIFY2(ourLines->lineAt(i).textStart() == theirLines->lineAt(i).textStart() &&
                     ourLines->lineAt(i).textLength() == theirLines->lineAt(i).textLength(),
                 qPrintable(QStringLiteral("line %1 is %2+%3 instead of %4+%5")
                                .arg(i)
                                .arg(ourLines->lineAt(i).textStart())
                                .arg(ourLines->lineAt(i).textLength())
                                .arg(theirLines->lineAt(i).textStart())
                                .arg(theirLines->lineAt(i).textLength())));
    }
    // The caret where Qt's own layout shows it, and hit where it shows.
    const int end = ours->document()->characterCount() - 1;
    // Samples every 131st position, enough to cover the text while keeping the loop short.
    for (int pos = 0; pos <= end; pos += 131) {
        QTextCursor c(ours->document());
        c.setPosition(pos);
        QTextCursor t(theirs->document());
        t.setPosition(pos);
        ours->setTextCursor(c);
        theirs->setTextCursor(t);
        QApplication::processEvents();
        QVERIFY2(ours->cursorRect() == theirs->cursorRect(), qPrintable(QStringLiteral("position %1").arg(pos)));
        const QRect r = ours->cursorRect();
        const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
        const int hit = ours->document()->documentLayout()->hitTest(
            centre + QPointF(ours->horizontalScrollBar()->value(), ours->verticalScrollBar()->value()), Qt::FuzzyHit);
        // A fuzzy hit at each sampled caret's centre must return that caret's position.
        QVERIFY2(hit == pos, qPrintable(QStringLiteral("position %1 hit as %2").arg(pos).arg(hit)));
    }
    // Keys from the middle: lines up and down, their ends, a selection over lines.
    for (QTextEdit* edit : {ours.get(), theirs.get()}) {
        QTextCursor c(edit->document());
        c.setPosition(end / 2);
        edit->setTextCursor(c);
    }
    // Typing X and then Ctrl+Z undoes it, so the final text must equal the row's text.
    const QList<int> keys = {
        combo(Qt::Key_Down),
        combo(Qt::Key_Down),
        combo(Qt::Key_End),
        combo(Qt::Key_Down),
        combo(Qt::Key_Home),
        combo(Qt::Key_Right),
        combo(Qt::Key_Up),
        combo(Qt::Key_Down, Qt::ShiftModifier),
        combo(Qt::Key_Down, Qt::ShiftModifier),
        combo(Qt::Key_End, Qt::ShiftModifier),
        combo(Qt::Key_PageDown),
        combo(Qt::Key_PageUp),
        combo(Qt::Key_End),
        combo(Qt::Key_X),
        combo(Qt::Key_Z, Qt::ControlModifier),
        combo(Qt::Key_End, Qt::ControlModifier),
        combo(Qt::Key_Up),
        combo(Qt::Key_Up),
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QKeyCombination key = QKeyCombination::fromCombined(keys[i]);
        QTest::keyClick(ours.get(), key.key(), key.keyboardModifiers());
        QTest::keyClick(theirs.get(), key.key(), key.keyboardModifiers());
        QApplication::processEvents();
        const QString step = QStringLiteral("after key %1").arg(i);
        QVERIFY2(ours->textCursor().position() == theirs->textCursor().position(),
                 qPrintable(step + QStringLiteral(": %1 instead of %2")
                                       .arg(ours->textCursor().position())
                                       .arg(theirs->textCursor().position())));
        QVERIFY2(ours->textCursor().anchor() == theirs->textCursor().anchor(), qPrintable(step));
        QVERIFY2(ours->cursorRect() == theirs->cursorRect(), qPrintable(step));
    }
    QCOMPARE(ours->toPlainText(), text);
}

// Blinks the caret in a long paragraph and records the viewport's paints. Each paint must stay
// around the caret, and none may lay the paragraph out again.
void DocumentLayoutTest::theCaretsBlinkInALongLineRepaintsTheCaretAlone()
{
    const int flashTime = QApplication::styleHints()->cursorFlashTime();
    // A 100 ms flash time gives several blinks within the 450 ms window recorded below.
    QApplication::styleHints()->setCursorFlashTime(100);
    auto edit = makeEdit(true, longParagraph(2000, 1));
    auto* layout = qobject_cast<DocumentLayout*>(edit->document()->documentLayout());
    QTextCursor c(edit->document());
    c.setPosition(ParagraphLayout::longParagraph / 3);
    edit->setTextCursor(c);
    edit->activateWindow();
    edit->setFocus();
    // The caret blinks only in an active window with focus.
    QVERIFY(QTest::qWaitForWindowActive(edit.get()));
    QTRY_VERIFY(!layout->rewrapPending());
    // Waits out paints left over from showing and focusing, so the recording starts with blinks
    // alone.
    QTest::qWait(150);

    PaintRecorder paints;
    edit->viewport()->installEventFilter(&paints);
    const int layouts = layout->layoutCount();
    QTest::qWait(450);
    edit->viewport()->removeEventFilter(&paints);
    // The original flash time is restored before any check, so a failing check cannot leave it
    // changed for later tests.
    QApplication::styleHints()->setCursorFlashTime(flashTime);

    QVERIFY2(paints.rects.size() >= 2, qPrintable(QStringLiteral("%1 paints").arg(paints.rects.size())));
    const QRect caret = edit->cursorRect();
    for (const QRect& painted : paints.rects) {
        // The caret's rectangle and the few pixels either side Qt adds for marks of
        // the text's direction.
        QVERIFY2(painted.intersects(caret) && painted.width() <= caret.width() + 12 &&
                     painted.height() <= caret.height() + 2,
                 qPrintable(QStringLiteral("painted %1,%2 %3x%4 about the caret at %5,%6 %7x%8")
                                .arg(painted.x())
                                .arg(painted.y())
                                .arg(painted.width())
                                .arg(painted.height())
                                .arg(caret.x())
                                .arg(caret.y())
                                .arg(caret.width())
                                .arg(caret.height())));
    }
    // The layout count is unchanged, so no blink caused a layout.
    QCOMPARE(layout->layoutCount(), layouts);
    // Nor is the paragraph's text itemized and measured again for each: it keeps it.
    QVERIFY(edit->document()->firstBlock().layout()->cacheEnabled());
}

// Counts layouts of one long paragraph. It must be laid out once at the first width, not again
// when scrolled or clicked, and exactly once more at a new width.
void DocumentLayoutTest::aLongLineIsLaidOutOncePerWidth()
{
    // The paragraph alone: every layout counted is its own.
    auto edit = makeEdit(true, longParagraph(3000, 0));
    auto* layout = qobject_cast<DocumentLayout*>(edit->document()->documentLayout());
    QTRY_VERIFY(!layout->rewrapPending());
    // Given before the control had a size, it waited for its width to be laid out.
    QCOMPARE(layout->layoutCount(), 1);
    const QTextBlock line = edit->document()->firstBlock();
    // The start of each line, used to tell whether the line breaks changed.
    const auto linesOf = [&] {
        QList<int> starts;
        for (int i = 0; i < line.layout()->lineCount(); ++i)
            starts.append(line.layout()->lineAt(i).textStart());
        return starts;
    };
    // Shown, scrolled through, clicked in: laid out no more.
    const QList<int> shown = linesOf();
    QVERIFY(shown.size() > 20);
    int layouts = layout->layoutCount();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(edit.get(), Qt::Key_PageDown);
        // Each repaint forces the newly shown lines to be drawn immediately, which would reveal
        // any layout done for painting.
        edit->viewport()->repaint();
    }
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(40, 60));
    QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ControlModifier);
    edit->viewport()->repaint();
    QApplication::processEvents();
    QCOMPARE(layout->layoutCount(), layouts);
    QCOMPARE(linesOf(), shown);

    // A new width: laid out once more, for it.
    edit->resize(edit->width() - 60, edit->height());
    QApplication::processEvents();
    edit->viewport()->repaint();
    QTRY_VERIFY(!layout->rewrapPending());
    // Exactly one more layout for the narrower width, and more lines, since less fits on each.
    QCOMPARE(layout->layoutCount() - layouts, 1);
    QVERIFY(linesOf().size() > shown.size());
    layouts = layout->layoutCount();
    edit->viewport()->repaint();
    QTest::keyClick(edit.get(), Qt::Key_Down);
    QApplication::processEvents();
    // Repainting and moving down at the settled width must not lay the paragraph out again.
    QCOMPARE(layout->layoutCount(), layouts);
}

// Lays out 24 paragraphs of 60000 letters each, then waits until only the shown paragraphs and
// those within the long-text budget still hold lines.
void DocumentLayoutTest::longParagraphsOutOfViewGiveUpTheirShapedText()
{
    const int length = 60000;
    QStringList paragraphs;
    for (int i = 0; i < 24; ++i)
        paragraphs.append(QString(length, QChar(u'a' + i)));
    auto edit = makeEdit(true, paragraphs.join(u'\n'));
    const QList<QRectF> first = allBlockRects(edit->document());
    // Sums the lengths of blocks that hold lines; a block's length includes its separator, hence
    // length + 1 below.
    const auto heldCharacters = [&] {
        qint64 held = 0;
        for (QTextBlock b = edit->document()->firstBlock(); b.isValid(); b = b.next())
            held += b.layout()->lineCount() > 0 ? b.length() : 0;
        return held;
    };
    // What the view shows (a paragraph or two, each taller than the view) and no more
    // than the budget besides.
    QTRY_VERIFY2(heldCharacters() <= DocumentLayout::longCharactersKept + 2 * (length + 1),
                 qPrintable(QStringLiteral("%1 characters hold lines").arg(heldCharacters())));
    QVERIFY(heldCharacters() > 0);
    // Those that gave up their lines keep their heights, and get their lines back when asked.
    QCOMPARE(allBlockRects(edit->document()), first);
    QVERIFY(edit->document()->firstBlock().layout()->lineCount() > 0);
}

// What a change of a paragraph that keeps its height repaints: only the lines it can
// have changed, and those must come out as a repaint of the whole view draws them.
void DocumentLayoutTest::anEditRepaintsItsLinesAsAWholeRepaintWould_data()
{
    // Each row edits the middle paragraph through the cursor it is given and may check its own
    // preconditions with QVERIFY. lineStart(b, n) is the position where line n of the block
    // starts, and separator(b) is the position of the block's first line separator.
    QTest::addColumn<ParagraphEdit>("edit");
    // Positions in the paragraph: where its line `n` starts, where its first line
    // separator stands.
    const auto lineStart = [](const QTextBlock& b, int n) { return b.position() + b.layout()->lineAt(n).textStart(); };
    const auto separator = [](const QTextBlock& b) {
        return b.position() + int(b.text().indexOf(QChar(QChar::LineSeparator)));
    };
    QTest::newRow("middle of a line") << ParagraphEdit([=](QTextCursor& c, const QTextBlock& b) {
        c.setPosition(lineStart(b, 2) + 7);
        c.setPosition(lineStart(b, 2) + 9, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("xy"));
    });
    // The long word that opens a line becomes short: it moves back to the line before.
    QTest::newRow("a line's start, its word pulled back") << ParagraphEdit([=](QTextCursor& c, const QTextBlock& b) {
        const QTextLayout& tl = *b.layout();
        int line = 1;
        // One whose line before has room for a short word.
        const auto opensWithLongWord = [&](int n) {
            return b.text().mid(tl.lineAt(n).textStart(), 4) == QLatin1String("long") &&
                   tl.lineAt(n - 1).naturalTextWidth() < tl.lineAt(n - 1).width() - 40;
        };
        while (line < tl.lineCount() - 1 && !opensWithLongWord(line))
            ++line;
        // A QVERIFY failing here returns only from this function; the test checks
        // currentTestFailed after the edit.
        QVERIFY(line < tl.lineCount() - 1);
        const int lengthBefore = tl.lineAt(line - 1).textLength();
        c.setPosition(lineStart(b, line));
        // Replaces the first 21 of the long word's 22 letters with "l", which leaves the
        // two-letter word "le".
        c.setPosition(lineStart(b, line) + 21, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("l"));
        // The line above must have gained characters, showing that the shortened word moved up.
        QVERIFY(tl.lineAt(line - 1).textLength() > lengthBefore);
    });
    QTest::newRow("before a line separator") << ParagraphEdit([=](QTextCursor& c, const QTextBlock& b) {
        c.setPosition(separator(b));
        // Lengthens the line that the separator ends, without moving any break that follows the
        // separator.
        c.insertText(QStringLiteral(" two"));
    });
    QTest::newRow("a deletion") << ParagraphEdit([=](QTextCursor& c, const QTextBlock& b) {
        c.setPosition(lineStart(b, 3) - 4);
        c.setPosition(lineStart(b, 3) + 3, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
    QTest::newRow("a line separator for a space") << ParagraphEdit([=](QTextCursor& c, const QTextBlock& b) {
        // Replaces the character before the separator and the separator itself with one space,
        // which joins two parts.
        c.setPosition(separator(b) - 1);
        c.setPosition(separator(b) + 1, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral(" "));
    });
}

// Edits one paragraph in the backing store's image and compares the partly repainted result with a
// full repaint. It checks that the paragraph's line count is unchanged, that an update was
// signalled and that the picture changed.
void DocumentLayoutTest::anEditRepaintsItsLinesAsAWholeRepaintWould()
{
    QFETCH(ParagraphEdit, edit);
    // Words of every length, a long one every so often, in parts a line separator ends.
    QString part;
    // Parts have thirty words, every fourth one long. For example, i = 2 gives 1 + 10 % 7 = 4, so
    // the word is "cccc".
    for (int i = 0; i < 30; ++i)
        part += i % 4 == 3 ? QStringLiteral("longwordthatwrapsalone ") : QString(1 + i * 5 % 7, QChar(u'a' + i)) + u' ';
    QString paragraph = part;
    for (int i = 0; i < 3; ++i)
        paragraph += QChar(QChar::LineSeparator) + part;
    // The paragraph is block 1, between one-line blocks above and below; the view is tall enough
    // to show it whole.
    auto box = makeEdit(true, QStringLiteral("above\n") + paragraph + QStringLiteral("\nbelow"), {320, 520});
    QTextDocument* doc = box->document();
    // Waits until no rewrap is pending, so that no update left from the first layout is mixed with
    // the edit's own.
    QTRY_VERIFY(!qobject_cast<DocumentLayout*>(doc->documentLayout())->rewrapPending());
    const QTextBlock block = doc->findBlockByNumber(1);
    QVERIFY(block.layout()->lineCount() > 8);
    // Taken before the edit; the edit rows are chosen so the paragraph keeps this line count.
    const int height = block.lineCount();

    // What the view shows is what its window's backing store holds; grab() would paint
    // the whole anew.
    QWindow* window = box->window()->windowHandle();
    QVERIFY(window);
    // Runs pending paints and then reads the window as the screen holds it, in one format so that
    // images compare pixel by pixel.
    const auto shown = [&] {
        QApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = shown();
    // Watches the layout's update signal; its last emission carries the rectangle the edit asked
    // to repaint.
    QSignalSpy updates(doc->documentLayout(), &QAbstractTextDocumentLayout::update);
    QTextCursor cursor(doc);
    edit(cursor, block);
    // Stops here if the row's own preconditions failed inside `edit`.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(block.lineCount(), height);
    QVERIFY(!updates.isEmpty());
    const QRectF repainted = updates.last().at(0).toRectF();
    QVERIFY2(repainted.height() < height, qPrintable(QString::number(repainted.height())));
    const QImage partly = shown();
    // The edit must have changed what is shown, so the comparison with a full repaint is not
    // between two unchanged pictures.
    QVERIFY(partly != before);
    box->viewport()->repaint();
    const QImage whole = shown();
    // A full repaint must change nothing, so the partial repaint drew every pixel the edit
    // affected.
    QCOMPARE(partly, whole);
}

// Creates the application that the widgets need and runs every private slot as a test.
QTEST_MAIN(DocumentLayoutTest)
#include "tst_documentlayout.moc"
