// A large plain text keeps its lines dozens to a paragraph; the user's first edit in
// such a paragraph gives its lines paragraphs of their own. None of that may show: the
// text, the undo steps and the user's changes are those of a text kept a paragraph a
// line.
#include "platform/richtext/RichTextBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>

// Where the edit starts in a document of grouped lines: anchor and caret.
using Place = std::function<std::pair<int, int>(const QTextDocument&)>;
using BoxAction = std::function<void(RichTextBox&)>;
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(BoxAction)

namespace {

// Lines of differing lengths, enough of them to be kept together.
QString manyLines()
{
    QString text;
    for (int line = 0; text.size() < RichTextBox::GroupedLinesFrom + 1000; ++line)
        text += QStringLiteral("line %1 of the text%2\n").arg(line).arg(QString(line * 7 % 23, u'.'));
    return text;
}

int separatorsIn(const QTextBlock& block)
{
    return int(block.text().count(QChar(QChar::LineSeparator)));
}

// A paragraph of several lines in the middle of the document.
QTextBlock middleParagraph(const QTextDocument& doc)
{
    return doc.findBlockByNumber(doc.blockCount() / 2);
}

// The start of the line `n` of a paragraph.
int lineStart(const QTextBlock& block, int n)
{
    const QString text = block.text();
    qsizetype at = 0;
    for (int i = 0; i < n; ++i)
        at = text.indexOf(QChar(QChar::LineSeparator), at) + 1;
    return block.position() + int(at);
}

void keys(RichTextBox& box, const QString& letters)
{
    for (QChar c : letters)
        QTest::keyClick(&box, c.toLatin1());
}

QAction* contextAction(QMenu& menu, QLatin1String name)
{
    const QList<QAction*> actions = menu.actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](QAction* a) { return a->text().remove(u'&').startsWith(name); });
    return found == actions.end() ? nullptr : *found;
}

void select(RichTextBox& box, std::pair<int, int> place)
{
    QTextCursor cursor(box.document());
    cursor.setPosition(place.first);
    cursor.setPosition(place.second, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
}

} // namespace

class TestGroupedLines : public QObject {
    Q_OBJECT

private slots:
    void init();
    void editsGiveWhatUngroupedLinesGive_data();
    void editsGiveWhatUngroupedLinesGive();
    void ownSeparatorsStayAsTheyAre();
    void programChangesLeaveTheLinesGrouped();
    void shortLinesBeforeALongOneSplitFromIt();
    void aNewContentIsNotSplit_data();
    void aNewContentIsNotSplit();
    void keysThatEditNothingLeaveNoStep_data();
    void keysThatEditNothingLeaveNoStep();
};

void TestGroupedLines::init()
{
    QGuiApplication::clipboard()->clear();
}

void TestGroupedLines::editsGiveWhatUngroupedLinesGive_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<BoxAction>("edit");
    QTest::addColumn<int>("paragraphs"); // the grouped paragraphs the edit reaches into

    const Place inALine = [](const QTextDocument& d) {
        const int at = lineStart(middleParagraph(d), 20) + 5;
        return std::pair(at, at);
    };
    const Place atALineStart = [](const QTextDocument& d) {
        const int at = lineStart(middleParagraph(d), 20);
        return std::pair(at, at);
    };
    const Place atAParagraphStart = [](const QTextDocument& d) {
        const int at = middleParagraph(d).position();
        return std::pair(at, at);
    };
    const Place atAParagraphEnd = [](const QTextDocument& d) {
        const int at = middleParagraph(d).position() - 1;
        return std::pair(at, at);
    };
    const Place acrossThree = [](const QTextDocument& d) {
        const QTextBlock middle = middleParagraph(d);
        return std::pair(lineStart(middle.previous(), 10) + 3, lineStart(middle.next(), 10) + 3);
    };
    const Place inALineSelected = [](const QTextDocument& d) {
        const int at = lineStart(middleParagraph(d), 20) + 2;
        return std::pair(at, at + 4);
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        return BoxAction([k, mods](RichTextBox& b) { QTest::keyClick(&b, k, mods); });
    };

    QTest::newRow("a letter") << inALine << key(Qt::Key_X) << 1;
    QTest::newRow("letters in a row") << inALine << BoxAction([](RichTextBox& b) { keys(b, QStringLiteral("abc")); })
                                      << 1;
    QTest::newRow("Backspace") << inALine << key(Qt::Key_Backspace) << 1;
    QTest::newRow("Backspace at a line's start") << atALineStart << key(Qt::Key_Backspace) << 1;
    QTest::newRow("Backspace at a paragraph's start") << atAParagraphStart << key(Qt::Key_Backspace) << 2;
    QTest::newRow("Delete") << inALine << key(Qt::Key_Delete) << 1;
    QTest::newRow("Delete at a paragraph's end") << atAParagraphEnd << key(Qt::Key_Delete) << 2;
    QTest::newRow("Ctrl+Backspace") << inALine << key(Qt::Key_Backspace, Qt::ControlModifier) << 1;
    QTest::newRow("Enter") << inALine << key(Qt::Key_Return) << 1;
    QTest::newRow("Shift+Enter") << inALine << key(Qt::Key_Return, Qt::ShiftModifier) << 1;
    // The line break the user types is a line break of the text, never a join.
    QTest::newRow("Shift+Enter, then a letter") << inALine << BoxAction([](RichTextBox& b) {
        QTest::keyClick(&b, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(&b, Qt::Key_L);
    }) << 1;
    QTest::newRow("Tab") << inALine << key(Qt::Key_Tab) << 1;
    QTest::newRow("typing over a selection of three paragraphs") << acrossThree << key(Qt::Key_Y) << 3;
    QTest::newRow("Delete of a selection of three paragraphs") << acrossThree << key(Qt::Key_Delete) << 3;
    QTest::newRow("cut with Shift+Delete") << inALineSelected << key(Qt::Key_Delete, Qt::ShiftModifier) << 1;
    QTest::newRow("paste with Ctrl+V") << inALineSelected << BoxAction([](RichTextBox& b) {
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nlines"));
        QTest::keyClick(&b, Qt::Key_V, Qt::ControlModifier);
    }) << 1;
    QTest::newRow("input method commit") << inALine << BoxAction([](RichTextBox& b) {
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(QStringLiteral("\u00E9t\u00E9"));
        QApplication::sendEvent(&b, &commit);
    }) << 1;
    QTest::newRow("drop") << inALine << BoxAction([](RichTextBox& b) {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("dropped"));
        const QPoint at = b.cursorRect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.viewport(), &drop);
    }) << 1;
    // No key foretells these: the paragraphs are split just after, in the same step.
    QTest::newRow("cut from the context menu") << acrossThree << BoxAction([](RichTextBox& b) {
        std::unique_ptr<QMenu> menu(b.createStandardContextMenu());
        QAction* cut = contextAction(*menu, QLatin1String("Cut"));
        QVERIFY(cut);
        cut->trigger();
    }) << 3;
    QTest::newRow("delete from the context menu") << inALineSelected << BoxAction([](RichTextBox& b) {
        std::unique_ptr<QMenu> menu(b.createStandardContextMenu());
        QAction* remove = contextAction(*menu, QLatin1String("Delete"));
        QVERIFY(remove);
        remove->trigger();
    }) << 1;
}

void TestGroupedLines::editsGiveWhatUngroupedLinesGive()
{
    QFETCH(Place, place);
    QFETCH(BoxAction, edit);
    QFETCH(int, paragraphs);
    const QString text = manyLines();

    RichTextBox grouped;
    grouped.resize(600, 400);
    grouped.show();
    grouped.setText(text);
    grouped.document()->setModified(false);
    const QString before = grouped.Text();
    QTextDocument& doc = *grouped.document();
    const int blocksBefore = doc.blockCount();
    QVERIFY(blocksBefore * 32 < text.count(u'\n'));
    const std::pair<int, int> at = place(doc);

    // The same text a paragraph a line, as a program's insertion gives it.
    RichTextBox ungrouped;
    ungrouped.resize(600, 400);
    ungrouped.show();
    ungrouped.setSelText(text);
    ungrouped.document()->clearUndoRedoStacks();
    ungrouped.document()->setModified(false);
    QCOMPARE(ungrouped.Text(), before);
    const int ungroupedBlocks = ungrouped.document()->blockCount();

    QSignalSpy groupedChanges(&grouped, &RichTextBox::UserChanged);
    QSignalSpy ungroupedChanges(&ungrouped, &RichTextBox::UserChanged);
    for (RichTextBox* box : {&grouped, &ungrouped}) {
        QGuiApplication::clipboard()->clear();
        select(*box, at);
        edit(*box);
        QCoreApplication::processEvents();
    }
    if (QTest::currentTestFailed())
        return;
    const QString after = ungrouped.Text();
    QVERIFY(after != before);
    QCOMPARE(grouped.Text(), after);
    QCOMPARE(grouped.textCursor().position(), ungrouped.textCursor().position());
    QCOMPARE(groupedChanges.count(), ungroupedChanges.count());

    // The lines the edit reached have paragraphs of their own; elsewhere they stay
    // together: the first and the last paragraph, and all but a few of the others.
    const int added = ungrouped.document()->blockCount() - ungroupedBlocks;
    const int blocksAfter = doc.blockCount();
    QVERIFY2(blocksAfter > blocksBefore + added, qPrintable(QString::number(blocksAfter)));
    QVERIFY2(blocksAfter <= blocksBefore + added + paragraphs * 63, qPrintable(QString::number(blocksAfter)));
    QVERIFY(separatorsIn(doc.firstBlock()) > 0);
    QVERIFY(separatorsIn(doc.lastBlock().previous()) > 0);
    QCOMPARE(separatorsIn(grouped.textCursor().block()), separatorsIn(ungrouped.textCursor().block()));

    // One undo takes back the edit and the split alike, and the document is as loaded.
    QVERIFY(doc.isModified());
    QTest::keyClick(&grouped, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grouped.Text(), before);
    QCOMPARE(doc.blockCount(), blocksBefore);
    QCOMPARE(doc.availableUndoSteps(), 0);
    QVERIFY(!doc.isModified());
    QTest::keyClick(&ungrouped, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ungrouped.Text(), before);
    // The caret goes back where the undo of the edit alone puts it, or (after Delete,
    // which that puts after the restored character) where it stood before the edit.
    const int caret = grouped.textCursor().position();
    QVERIFY2(caret == ungrouped.textCursor().position() || caret == at.second, qPrintable(QString::number(caret)));
    // A move in between leaves the step to redo; Redo brings both back, and nothing
    // splits anew.
    QTest::keyClick(&grouped, Qt::Key_Right);
    QTest::keyClick(&grouped, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QCOMPARE(grouped.Text(), after);
    QCOMPARE(doc.blockCount(), blocksAfter);
    QCOMPARE(doc.availableRedoSteps(), 0);
    // ... and it is still one step.
    QTest::keyClick(&grouped, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grouped.Text(), before);
    QCOMPARE(doc.availableUndoSteps(), 0);
}

// A text's own line and paragraph separators are characters of the text, not lines kept
// together: a split leaves them where they are, and Save writes them as they were read.
void TestGroupedLines::ownSeparatorsStayAsTheyAre()
{
    QString text = manyLines();
    const qsizetype middle = text.indexOf(u'\n', text.size() / 2) + 1;
    text.insert(middle, QStringLiteral("own\u2028line\u2029separators\n"));
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    box.setText(text);
    box.setSelStart(int(middle) + 1);
    QTest::keyClick(&box, Qt::Key_Q);
    QCoreApplication::processEvents();

    QString expected = text;
    expected.insert(middle + 1, u'q');
    expected.replace(u'\n', QLatin1String("\r\n"));
    QCOMPARE(box.Text(), expected);
    const QTextBlock block = box.textCursor().block();
    QCOMPARE(block.text(), QStringLiteral("oqwn\u2028line\u2028separators"));
    QVERIFY(separatorsIn(block.previous()) == 0);
    QVERIFY(separatorsIn(block.next()) == 0);
}

// The program's own changes (SelText, the menu's Cut and Paste) leave the lines as they
// are, and the user's next edit there still splits them.
void TestGroupedLines::programChangesLeaveTheLinesGrouped()
{
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    box.setText(manyLines());
    QTextDocument& doc = *box.document();
    const QTextBlock middle = middleParagraph(doc);
    const int lines = separatorsIn(middle) + 1;
    const int blocks = doc.blockCount();
    const int at = lineStart(middle, 5);
    QSignalSpy user(&box, &RichTextBox::UserChanged);
    box.setSelStart(at);
    box.setSelLength(3);
    box.setSelText(QStringLiteral("program"));
    QCoreApplication::processEvents();
    QCOMPARE(doc.blockCount(), blocks);
    QCOMPARE(user.count(), 0);
    QCOMPARE(box.SelStart(), at + 7);

    QTest::keyClick(&box, Qt::Key_U);
    QCoreApplication::processEvents();
    QCOMPARE(doc.blockCount(), blocks + lines - 1);
    box.setSelStart(at);
    box.setSelLength(8);
    QCOMPARE(box.SelText(), QStringLiteral("programu"));
}

// Short lines kept together with a long one after them part from it at an edit in the
// long one, however far into it.
void TestGroupedLines::shortLinesBeforeALongOneSplitFromIt()
{
    // A long line, though shorter than one kept in pieces; lines enough after it for the
    // text to be grouped.
    const QString head = QStringLiteral("short\n").repeated(10) + QString(60'000, u'x');
    QString text = head + u'\n';
    while (text.size() < RichTextBox::GroupedLinesFrom)
        text += QStringLiteral("a filler line\n");
    text += QStringLiteral("last");
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    box.setText(text);
    const int before = box.document()->blockCount();
    QCOMPARE(box.document()->firstBlock().length(), int(head.size()) + 1); // the short lines and the long one
    box.setSelStart(int(head.size()) - 100);
    QTest::keyClick(&box, Qt::Key_Y);
    QCoreApplication::processEvents();
    QCOMPARE(box.document()->blockCount(), before + 10);
    QString expected = text;
    expected.insert(head.size() - 100, u'y');
    QCOMPARE(box.Text(), expected.replace(u'\n', QLatin1String("\r\n")));
}

// Whatever replaces the whole document replaces its grouping too: a line break the user
// types afterwards (Shift+Enter) is no line kept together, and stays a line break.
void TestGroupedLines::aNewContentIsNotSplit_data()
{
    QTest::addColumn<BoxAction>("replace");
    QTest::newRow("New") << BoxAction([](RichTextBox& b) { b.setText(QString()); });
    QTest::newRow("a short plain text") << BoxAction([](RichTextBox& b) { b.setText(QStringLiteral("short")); });
    QTest::newRow("Rich Text Format") << BoxAction(
        [](RichTextBox& b) { b.setTextRTF(QByteArray("{\\rtf1\\ansi short}")); });
}

void TestGroupedLines::aNewContentIsNotSplit()
{
    QFETCH(BoxAction, replace);
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    box.setText(manyLines());
    replace(box);
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_A);
    QTest::keyClick(&box, Qt::Key_B);
    QCoreApplication::processEvents();
    QCOMPARE(box.document()->blockCount(), 1);
    QVERIFY(box.document()->lastBlock().text().endsWith(QStringLiteral("\u2028ab")));
}

// A key that changes nothing (a move, Backspace at the very start) splits nothing and
// leaves nothing to undo.
void TestGroupedLines::keysThatEditNothingLeaveNoStep_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("atStart");
    QTest::newRow("Backspace at the very start") << int(Qt::Key_Backspace) << 0 << true;
    QTest::newRow("Ctrl+Backspace at the very start") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << true;
    QTest::newRow("Delete at the very end") << int(Qt::Key_Delete) << 0 << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << true;
    QTest::newRow("Shift+Delete with nothing selected") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << true;
}

void TestGroupedLines::keysThatEditNothingLeaveNoStep()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, atStart);
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    box.setText(manyLines());
    box.document()->setModified(false);
    const int blocks = box.document()->blockCount();
    box.setSelStart(atStart ? 0 : box.TextLength());
    QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(box.document()->blockCount(), blocks);
    QCOMPARE(box.document()->availableUndoSteps(), 0);
    QVERIFY(!box.document()->isModified());
}

QTEST_MAIN(TestGroupedLines)
#include "tst_groupedlines.moc"
