// The editing control's left mouse button: clicks, Shift+clicks, double and triple
// clicks and drags must select exactly what a stock QTextEdit selects for the same
// gestures on the same text, and a drag held below the view scrolls it.
#include "platform/richtext/RichTextBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>

namespace {

// Lines are 16 pixels high from y 4 on with this font: rows at 12 + 16 n hit the middle
// of line n, never the edge between two lines.
QString sampleText()
{
    return QStringLiteral("alpha beta gamma delta\n"
                          "\n"
                          "the quick brown fox jumps over the lazy dog and keeps running far past the edge\n"
                          "tab\tseparated\tcells here\n"
                          "short\n"
                          "last line of words");
}

// Both editors go through this same setup so that their layouts can match pixel for pixel.
// processEvents lets showing and laying out finish before the first mouse event arrives.
void prepare(QTextEdit& edit)
{
    edit.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Wrapping at the widget's width makes the long paragraph span several rows. A press row can
    // then fall on one visual line of a paragraph rather than on a whole paragraph.
    edit.setLineWrapMode(QTextEdit::WidgetWidth);
    edit.setPlainText(sampleText());
    edit.resize(320, 220);
    edit.show();
    QApplication::processEvents();
}

// Holds one mouse event to replay: its type, its point in viewport coordinates and the keys held.
// The button state is not stored; send derives it from the type and the previous steps.
struct Step {
    QEvent::Type type;
    QPoint at;
    Qt::KeyboardModifiers modifiers;
};

Step press(int x, int y, Qt::KeyboardModifiers m = {})
{
    return {QEvent::MouseButtonPress, {x, y}, m};
}
Step release(int x, int y)
{
    return {QEvent::MouseButtonRelease, {x, y}, {}};
}
Step doubleClick(int x, int y)
{
    return {QEvent::MouseButtonDblClick, {x, y}, {}};
}
Step move(int x, int y)
{
    return {QEvent::MouseMove, {x, y}, {}};
}

// How the window system delivers a double click: press, release, double click, release.
QList<Step> doubleClickAt(int x, int y)
{
    return {press(x, y), release(x, y), doubleClick(x, y), release(x, y)};
}

// buttonHeld tells whether the left button is down from an earlier step, and it matters only for
// moves. A press or double click reports button Left and buttons Left. A release reports button
// Left and no buttons, since the button is already up. A move reports no button, with buttons Left
// only while held, which the editors take as a drag rather than a hover.
void send(QWidget* viewport, const Step& step, bool buttonHeld)
{
    const bool pressing = step.type == QEvent::MouseButtonPress || step.type == QEvent::MouseButtonDblClick;
    const Qt::MouseButton button = step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        pressing || (step.type == QEvent::MouseMove && buttonHeld) ? Qt::LeftButton : Qt::NoButton;
    const QPointF local(step.at);
    // The global position is mapped from the same local point, so the event's two positions agree.
    QMouseEvent e(step.type, local, viewport->mapToGlobal(local), button, buttons, step.modifiers);
    QApplication::sendEvent(viewport, &e);
}

} // namespace

// QTest::addColumn and QFETCH can carry a QList<Step> only once it is registered as a meta-type.
Q_DECLARE_METATYPE(QList<Step>)

class MouseSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void gesturesSelectAsAStockTextEditDoes_data();
    void gesturesSelectAsAStockTextEditDoes();
    void aDragHeldBelowTheViewScrollsAndExtends();
    void otherButtonsKeepTheirStockHandling();
};

void MouseSelectionTest::gesturesSelectAsAStockTextEditDoes_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::newRow("click") << QList<Step>{press(60, 12), release(60, 12)};
    // The press falls below the last paragraph's row, so where the caret lands there depends on
    // how each editor maps a point past the text.
    QTest::newRow("click below the text") << QList<Step>{press(100, 210), release(100, 210)};
    QTest::newRow("drag forward over lines")
        << QList<Step>{press(30, 12), move(100, 12), move(150, 44), move(20, 76), release(20, 76)};
    QTest::newRow("drag backward") << QList<Step>{press(200, 60), move(150, 44), move(40, 12), release(40, 12)};
    QTest::newRow("Shift+click extends") << QList<Step>{press(40, 12), release(40, 12),
                                                        press(200, 60, Qt::ShiftModifier), release(200, 60)};
    QTest::newRow("Shift+click backward after a drag") << QList<Step>{
        press(100, 44), move(220, 44), release(220, 44), press(20, 12, Qt::ShiftModifier), release(20, 12)};
    QTest::newRow("double click selects a word") << doubleClickAt(70, 12);
    QTest::newRow("double click on an empty line") << doubleClickAt(70, 28);
    QTest::newRow("double click on a tab") << doubleClickAt(24, 76);

    // doubleClickAt gives press, release, double click, release. Inserting at 3, 4 and 5 yields
    // press, release, double click, three moves and then the release. The moves therefore happen
    // with the button still held after the double click. The last move goes back left of the first
    // word, extending backward.
    QList<Step> byWords = doubleClickAt(70, 12);
    byWords.insert(3, move(150, 12));
    byWords.insert(4, move(160, 44));
    byWords.insert(5, move(8, 12));
    QTest::newRow("double click and drag extends by words") << byWords;

    QList<Step> shiftAfterDouble = doubleClickAt(70, 12);
    shiftAfterDouble << press(170, 12, Qt::ShiftModifier) << release(170, 12);
    QTest::newRow("Shift+click after a double click extends by words") << shiftAfterDouble;

    // A press at the same point right after the double-click sequence is what the stock editor
    // takes as a third click.
    QList<Step> triple = doubleClickAt(70, 44);
    triple << press(70, 44) << release(70, 44);
    QTest::newRow("triple click selects the line") << triple;

    QList<Step> tripleDrag = doubleClickAt(70, 12);
    tripleDrag << press(70, 12) << move(90, 76) << move(90, 60) << release(90, 60);
    QTest::newRow("triple click and drag extends by lines") << tripleDrag;

    QList<Step> tripleUp = doubleClickAt(70, 92);
    tripleUp << press(70, 92) << move(30, 44) << release(30, 44);
    QTest::newRow("triple click and drag up") << tripleUp;

    // The first drag selects across row 44. A second press inside that selection, with no move,
    // must collapse it to a caret.
    QTest::newRow("click inside the selection without moving places the caret")
        << QList<Step>{press(10, 44), move(250, 44), release(250, 44), press(100, 44), release(100, 44)};
    // A one-pixel move between press and release is too little to count as a drag.
    QTest::newRow("a small wobble inside the selection is no drag")
        << QList<Step>{press(10, 44), move(250, 44), release(250, 44), press(100, 44), move(101, 44), release(101, 44)};
    // The double click enters word mode. The plain click at (20, 60) must leave it, so the later
    // Shift+click extends by characters, not words.
    QTest::newRow("a new click ends word mode") << QList<Step>{press(70, 12),
                                                               release(70, 12),
                                                               doubleClick(70, 12),
                                                               release(70, 12),
                                                               press(20, 60),
                                                               release(20, 60),
                                                               press(200, 60, Qt::ShiftModifier),
                                                               release(200, 60)};
}

void MouseSelectionTest::gesturesSelectAsAStockTextEditDoes()
{
    QFETCH(QList<Step>, steps);
    RichTextBox ours;
    QTextEdit theirs;
    theirs.setAcceptRichText(false);
    prepare(ours);
    prepare(theirs);
    // Comparing the viewport sizes first ensures the two editors map the same points to the same
    // text.
    QCOMPARE(ours.viewport()->size(), theirs.viewport()->size());

    bool held = false;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        send(ours.viewport(), steps[i], held);
        send(theirs.viewport(), steps[i], held);
        // This is updated after sending, for the next step: a press or double click sets it, a
        // move keeps it and a release clears it.
        held = steps[i].type == QEvent::MouseButtonPress || steps[i].type == QEvent::MouseButtonDblClick ||
               (held && steps[i].type == QEvent::MouseMove);
        const QTextCursor a = ours.textCursor();
        const QTextCursor b = theirs.textCursor();
        // Both anchor and position are compared, so a selection of the right span but the wrong
        // direction still fails. The message names the step index.
        QVERIFY2(a.anchor() == b.anchor() && a.position() == b.position(),
                 qPrintable(QStringLiteral("after step %1: %2..%3 instead of %4..%5")
                                .arg(i)
                                .arg(a.anchor())
                                .arg(a.position())
                                .arg(b.anchor())
                                .arg(b.position())));
    }
    // The scroll values must also match at the end, for example after the click below the text.
    QCOMPARE(ours.verticalScrollBar()->value(), theirs.verticalScrollBar()->value());
}

void MouseSelectionTest::aDragHeldBelowTheViewScrollsAndExtends()
{
    RichTextBox box;
    box.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QString text;
    // Two hundred lines are far taller than the view, so there is room to keep scrolling.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 of a long document\n").arg(i);
    box.setText(text);
    box.resize(320, 220);
    box.show();
    QApplication::processEvents();

    QWidget* viewport = box.viewport();
    // This is the document position under the view's last pixel row before any scrolling, the
    // baseline that the selection must pass.
    const int lastShown = box.cursorForPosition(QPoint(30, viewport->height() - 1)).position();
    send(viewport, press(30, 12), false);
    const int start = box.textCursor().position();
    const QPoint below(30, viewport->height() + 30);
    // Only this one move is sent, so any further scrolling and growth comes from the control
    // itself, not from new events.
    send(viewport, move(below.x(), below.y()), true);
    // The pointer stays put below the view: the view keeps scrolling and the
    // selection keeps growing with it, from where the press was.
    QTRY_VERIFY(box.verticalScrollBar()->value() > 3 * box.verticalScrollBar()->singleStep());
    // QTRY_VERIFY keeps processing events and re-checking until the condition holds or its timeout
    // passes.
    QTRY_VERIFY(box.textCursor().position() > lastShown + 100);
    QCOMPARE(box.textCursor().anchor(), start);

    // buttonHeld is false here, so the release reports no buttons, as a real release would.
    send(viewport, release(below.x(), below.y()), false);
    const int selectedTo = box.textCursor().position();
    // Once let go, the scrolling stops.
    QSignalSpy scrolled(box.verticalScrollBar(), &QScrollBar::valueChanged);
    // wait returns false when valueChanged does not fire within 300 milliseconds.
    QVERIFY(!scrolled.wait(300));
    QCOMPARE(box.textCursor().position(), selectedTo);
    QCOMPARE(box.textCursor().anchor(), start);
}

void MouseSelectionTest::otherButtonsKeepTheirStockHandling()
{
    RichTextBox box;
    prepare(box);
    QTextCursor cursor = box.textCursor();
    // The selection from 3 to 9 is set first, so any move of the caret by the right button would
    // show in the anchor or position.
    cursor.setPosition(3);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    // A right-button press is the context menu's, not a click that moves the caret.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(200, 60), box.viewport()->mapToGlobal(QPointF(200, 60)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &right);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(200, 60), box.viewport()->mapToGlobal(QPointF(200, 60)),
                   Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &up);
    QCOMPARE(box.textCursor().anchor(), 3);
    QCOMPARE(box.textCursor().position(), 9);
}

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot in turn.
QTEST_MAIN(MouseSelectionTest)
#include "tst_mouseselection.moc"
