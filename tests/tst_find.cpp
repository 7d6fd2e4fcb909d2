/*
 * Drives the Find dialog and the Find Again command through a FormFixture whose scripted host
 * answers each modal dialog with a queued action, then checks the rich-text selection and the
 * shared App search state. SearchFind shows frmFind, stores its text and options in App.SearchText
 * and App.SearchOptions, and searches from the selection start. SearchAgain reuses those stored
 * values without a dialog and starts one position past the selection end. In these rows the
 * options are bits: 2 for whole word, 4 for match case, 6 for both. The later tests build frmFind
 * directly to check its layout in twips, tab order, keys and accessible names.
 */
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"
#include "ui/frmFind.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// What the dialog showed when it opened.
struct Opened {
    QString text;
    // Both flags default to true, so a false read here can only come from a box the dialog showed
    // unchecked.
    bool wholeWord = true;
    bool caseSensitive = true;
};

// Looks a child up by object name; a missing control calls qFatal, which ends the whole test run
// rather than only the current test.
template <typename T> T* control(QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the find dialog has no %s", name);
    return widget;
}

// The user types the text, sets the boxes and presses OK; what the dialog showed on
// opening goes to `opened`.
void answerFind(ScriptedModalHost& host, const QString& text, bool wholeWord, bool caseSensitive,
                Opened* opened = nullptr)
{
    // The action is queued on the host and runs only when the command shows the dialog; captures
    // are by value, so opened must point to an Opened that outlives that call.
    host.dialogActions.push_back([=](QDialog& dialog) {
        auto* txtFind = control<QLineEdit>(dialog, "txtFind");
        auto* chkWholeWord = control<QCheckBox>(dialog, "chkWholeWord");
        auto* chkCaseSensitive = control<QCheckBox>(dialog, "chkCaseSensitive");
        if (opened)
            *opened = {txtFind->text(), chkWholeWord->isChecked(), chkCaseSensitive->isChecked()};
        // Selecting everything first makes the typed keys replace the text the dialog opened with,
        // instead of adding to it.
        txtFind->selectAll();
        QTest::keyClicks(txtFind, text);
        // keyClicks with an empty string types nothing and would leave the old text selected, so
        // an empty answer needs an explicit clear.
        if (text.isEmpty())
            txtFind->clear();
        chkWholeWord->setChecked(wholeWord);
        chkCaseSensitive->setChecked(caseSensitive);
        // Pressing OK is what lets the dialog's values reach App; closing the window instead keeps
        // the old ones, as closingTheDialogKeepsTheLastSearch checks.
        control<QPushButton>(dialog, "cmdOK")->click();
    });
}

void select(RichTextBox& box, int start, int length)
{
    box.setSelStart(start);
    box.setSelLength(length);
}

#define COMPARE_SELECTION(box, start, length)                                                                          \
    do {                                                                                                               \
        QCOMPARE((box).SelStart(), start);                                                                             \
        QCOMPARE((box).SelLength(), length);                                                                           \
    } while (false)

// Fails when the host logged anything it was not scripted for, printing that log, or when any
// message box was shown.
#define VERIFY_NOTHING_UNEXPECTED(f)                                                                                   \
    do {                                                                                                               \
        QVERIFY2((f).host.unexpected.isEmpty(), qPrintable((f).host.unexpected.join(QLatin1Char('\n'))));              \
        QVERIFY((f).host.shownMessages.empty());                                                                       \
    } while (false)

// Whether a pixel value stands for the given twips, to the nearest pixel.
bool isTwips(int pixels, double twips, double (*fromPixels)(double))
{
    // The tolerance is half a pixel in twips plus a tiny epsilon for rounding; if fromPixels
    // multiplies by 15, then 141 px gives 2115 and passes for 2115 twips, while 140 px gives 2100,
    // is 15 twips off against a tolerance of 7.5, and fails.
    return std::abs(fromPixels(pixels) - twips) <= fromPixels(0.5) + 1e-9;
}

} // namespace

class TestFind : public QObject {
    Q_OBJECT

private slots:
    void findWithTheDialogsOptions_data();
    void findWithTheDialogsOptions();
    void secondFindFindsTheSameMatch();
    void dialogOpensWithTheTextButUncheckedBoxes();
    void closingTheDialogKeepsTheLastSearch();
    void findAgain_data();
    void findAgain();
    void fourEqualLettersSkipTheMatchBehindTheSelection();
    void findAgainBeforeAnyFindFindsNothing();
    void dialogIsLaidOutInTwips_data();
    void dialogIsLaidOutInTwips();
    void dialogTabOrderAndFocus();
    void enterElsewhereAndEscapeKeepTheDialogOpen();
    void enterOrSpaceOnTheFocusedOkPressesIt_data();
    void enterOrSpaceOnTheFocusedOkPressesIt();
    void dialogOpensWithTheLastTextSelected();
    void accessKeyOPressesOK();
};

// Each row seeds the box with text and a selection, answers the dialog, and gives the option bits
// that must be stored and the selection that must result.
void TestFind::findWithTheDialogsOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("expectedOptions");
    QTest::addColumn<int>("expectedStart");
    QTest::addColumn<int>("expectedLength");

    // Each combination of the boxes finds another "cat" in the same text.
    const QString cats = QStringLiteral("xCat Cat xcat cat");
    // clang-format off
    QTest::newRow("no options: any case, inside a word") << cats << 0 << 0 << "cat" << false << false << 0 << 1 << 3;
    // In "xCat Cat xcat cat" the first hit, at 1, lies inside xCat, so whole word skips ahead to
    // the standalone Cat at 5.
    QTest::newRow("whole word") << cats << 0 << 0 << "cat" << true << false << 2 << 5 << 3;
    // Match case skips both capitalised Cats; the first lower-case cat is the one inside xcat, at
    // 10.
    QTest::newRow("match case") << cats << 0 << 0 << "cat" << false << true << 4 << 10 << 3;
    // Only the last cat, at 14, is both lower-case and standalone.
    QTest::newRow("whole word and match case") << cats << 0 << 0 << "cat" << true << true << 6 << 14 << 3;
    // The search starts at the selection start 6, past the Cat at 5, so the next cat, inside xcat
    // at 10, is found.
    QTest::newRow("from the selection start") << cats << 6 << 2 << "cat" << false << false << 0 << 10 << 3;
    QTest::newRow("capital E acute finds small") << QString::fromUtf16(u"Caf\u00e9") << 0 << 0 << QString::fromUtf16(u"\u00c9") << false << false << 0 << 3 << 1;
    // With match case the capital E acute does not match the small one, so the selection 1,2 is
    // left as it was.
    QTest::newRow("match case: no match keeps the selection") << QString::fromUtf16(u"Caf\u00e9") << 1 << 2 << QString::fromUtf16(u"\u00c9") << false << true << 4 << 1 << 2;
    QTest::newRow("not there: the selection stays") << "abc" << 1 << 1 << "zzz" << false << false << 0 << 1 << 1;
    // The empty text is still stored in App.SearchText, but the selection does not move.
    QTest::newRow("empty search text finds nothing") << "abc" << 1 << 1 << "" << false << false << 0 << 1 << 1;
    // Each \r\n counts as one position here: one is at 0-2, a break at 3, two at 4-6, a break at
    // 7, so three starts at 8.
    QTest::newRow("on a later line") << "one\r\ntwo\r\nthree" << 0 << 0 << "three" << false << false << 0 << 8 << 5;
    // From the caret at 4 only dog remains; the search does not restart at 0, and the caret stays.
    QTest::newRow("no wrap-around") << "cat dog" << 4 << 0 << "cat" << false << false << 0 << 4 << 0;
    // The trailing space belongs to the search text, so the cat at 2, followed by a comma, is
    // skipped, and the match at 6 is four characters long.
    QTest::newRow("the search text is taken untrimmed") << "a cat,cat " << 0 << 0 << "cat " << false << false << 0 << 6 << 4;
    // clang-format on
}

void TestFind::findWithTheDialogsOptions()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, searchText);
    QFETCH(bool, wholeWord);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expectedOptions);
    QFETCH(int, expectedStart);
    QFETCH(int, expectedLength);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(text);
    select(box, start, length);
    // Cleared so the check below proves that finding never marks the document as edited.
    App.TextChanged = false;
    answerFind(f.host, searchText, wholeWord, caseSensitive);

    f.form->SearchFind();

    // Exactly one dialog was shown, recorded under its form name.
    QCOMPARE(f.host.shownDialogs, std::vector<QString>{QStringLiteral("frmFind")});
    QCOMPARE(App.SearchText, searchText);
    QCOMPARE(int(App.SearchOptions), expectedOptions);
    COMPARE_SELECTION(box, expectedStart, expectedLength);
    QCOMPARE(box.Text(), text);
    QVERIFY(!App.TextChanged);
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFind::secondFindFindsTheSameMatch()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("one cat, two cats"));
    answerFind(f.host, QStringLiteral("cat"), false, false);
    f.form->SearchFind();
    COMPARE_SELECTION(box, 4, 3);

    Opened opened;
    QPointer<QDialog> dialogShown;
    // Captures by reference into locals that live to the end of the test, after the trigger has
    // run this action.
    f.host.dialogActions.push_back([&](QDialog& dialog) {
        dialogShown = &dialog;
        opened.text = control<QLineEdit>(dialog, "txtFind")->text();
        control<QPushButton>(dialog, "cmdOK")->click();
    });
    f.form->menuItem(QStringLiteral("SearchFind"))->trigger();
    QCOMPARE(opened.text, QStringLiteral("cat"));
    // OK with the kept text searches again from the selection start 4, so the same match is found
    // rather than the cats at 13.
    COMPARE_SELECTION(box, 4, 3);
    // A new dialog each time, gone once the command is done.
    QCOMPARE(f.host.shownDialogs.size(), size_t(2));
    // QPointer turns null when the QDialog is destroyed, which proves the dialog was deleted
    // rather than only hidden.
    QVERIFY(dialogShown.isNull());
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFind::dialogOpensWithTheTextButUncheckedBoxes()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("xCat Cat xcat cat"));
    answerFind(f.host, QStringLiteral("cat"), true, true);
    f.form->SearchFind();
    QCOMPARE(int(App.SearchOptions), 6);
    COMPARE_SELECTION(box, 14, 3);

    // Open it again and press OK at once: the options are recomputed from the
    // unchecked boxes.
    box.setSelStart(0);
    // The caret goes back to 0 so the second search starts at the beginning of the text.
    Opened opened;
    f.host.dialogActions.push_back([&](QDialog& dialog) {
        opened = {control<QLineEdit>(dialog, "txtFind")->text(),
                  control<QCheckBox>(dialog, "chkWholeWord")->isChecked(),
                  control<QCheckBox>(dialog, "chkCaseSensitive")->isChecked()};
        control<QPushButton>(dialog, "cmdOK")->click();
    });
    // The toolbar's bFind button is expected to open the same dialog as the menu command.
    f.form->Toolbar1_ButtonClick(QStringLiteral("bFind"));
    QCOMPARE(opened.text, QStringLiteral("cat"));
    QVERIFY(!opened.wholeWord);
    QVERIFY(!opened.caseSensitive);
    QCOMPARE(App.SearchText, QStringLiteral("cat"));
    // The boxes opened unchecked, so pressing OK at once stores 0 even though 6 was stored before;
    // only the text carries over.
    QCOMPARE(int(App.SearchOptions), 0);
    // With no options, the first cat, the one inside xCat at 1, is found.
    COMPARE_SELECTION(box, 1, 3);
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFind::closingTheDialogKeepsTheLastSearch()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("xCat Cat xcat cat dog"));
    answerFind(f.host, QStringLiteral("cat"), true, true);
    f.form->SearchFind();
    box.setSelStart(0);

    // The user types another text and checks a box, then closes the window instead of OK.
    f.host.dialogActions.push_back([](QDialog& dialog) {
        QTest::keyClicks(control<QLineEdit>(dialog, "txtFind"), QStringLiteral("dog"));
        control<QCheckBox>(dialog, "chkWholeWord")->setChecked(false);
        // close() returns true only when the close event is accepted, so the dialog must not
        // refuse it.
        QVERIFY(dialog.close());
    });
    f.form->SearchFind();
    QCOMPARE(App.SearchText, QStringLiteral("cat"));
    QCOMPARE(int(App.SearchOptions), 6);
    // It searched all the same, with the values kept.
    COMPARE_SELECTION(box, 14, 3);
    VERIFY_NOTHING_UNEXPECTED(f);
}

// Rows set App.SearchText and App.SearchOptions directly, as an earlier Find would. Find Again
// starts at selection start plus length plus one; when nothing is found, the caret goes to the old
// selection start with nothing selected.
void TestFind::findAgain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expectedStart");
    QTest::addColumn<int>("expectedLength");

    // clang-format off
    QTest::newRow("next match") << "ab ab ab" << 0 << 2 << "ab" << 0 << 3 << 2;
    // Selection 0,2 makes the search start at 3, past the aa matches at 1 and 2, so nothing is
    // found and the caret returns to 0.
    QTest::newRow("four equal letters: the match behind the selection is skipped") << "aaaa" << 0 << 2 << "aa" << 0 << 0 << 0;
    // The search starts at 3, one past the ab at 2, so that ab is never seen.
    QTest::newRow("a match right after the selection is skipped") << "abab" << 0 << 2 << "ab" << 0 << 0 << 0;
    // A bare caret at 0 is an empty selection, so the search starts at 1 and skips the abc at 0.
    QTest::newRow("nothing selected: a match at the caret is skipped") << "abc abc" << 0 << 0 << "abc" << 0 << 4 << 3;
    // The start is 1, exactly where abc begins, so it is found.
    QTest::newRow("nothing selected: a match one beyond the caret") << "xabc" << 0 << 0 << "abc" << 0 << 1 << 3;
    // The start 4+3+1 = 8 lies past the seven characters, so the caret goes back to 4.
    QTest::newRow("selection reaches the end of the text") << "one two" << 4 << 3 << "two" << 0 << 4 << 0;
    QTest::newRow("caret at the end of the text") << "one two" << 7 << 0 << "o" << 0 << 7 << 0;
    QTest::newRow("empty document") << "" << 0 << 0 << "a" << 0 << 0 << 0;
    QTest::newRow("no wrap-around") << "cat dog" << 4 << 3 << "cat" << 0 << 4 << 0;
    // The start 8+2+1 = 11 is past the only cat, at 0, so the caret returns to the old start 8
    // with nothing selected.
    QTest::newRow("no further match: caret to the old start") << "cat dog cow" << 8 << 2 << "cat" << 0 << 8 << 0;
    // With \r\n as one position, the start 4 is the t of two; counted as two positions, that t
    // would sit at 5.
    QTest::newRow("a line break is one position") << "one\r\ntwo\r\nthree" << 0 << 3 << "t" << 0 << 4 << 1;
    // From 4, the cat inside concat at 7 is not a whole word, so the next standalone cat, at 11,
    // is found.
    QTest::newRow("whole word") << "cat concat cat" << 0 << 3 << "cat" << 2 << 11 << 3;
    // From 4, cat and CAT differ in case, so Cat at 12 is next.
    QTest::newRow("match case") << "Cat cat CAT Cat" << 0 << 3 << "Cat" << 4 << 12 << 3;
    // From 4, Cats is not a whole word and the cat at 9 has the wrong case, which leaves the Cat
    // at 13.
    QTest::newRow("whole word and match case") << "Cat Cats cat Cat" << 0 << 3 << "Cat" << 6 << 13 << 3;
    // Without match case, the capitals at 4 match the small accented search text.
    QTest::newRow("any case across accents") << QString::fromUtf16(u"\u00e9t\u00e9 \u00c9T\u00c9") << 0 << 3 << QString::fromUtf16(u"\u00e9t\u00e9") << 0 << 4 << 3;
    // An empty search text finds nothing, so the selection collapses to its start 1.
    QTest::newRow("empty search text") << "text" << 1 << 2 << "" << 0 << 1 << 0;
    // clang-format on
}

void TestFind::findAgain()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, searchText);
    QFETCH(int, options);
    QFETCH(int, expectedStart);
    QFETCH(int, expectedLength);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(text);
    select(box, start, length);
    // Seeded directly, as if an earlier Find had stored them.
    App.SearchText = searchText;
    App.SearchOptions = std::int16_t(options);
    App.TextChanged = false;

    f.form->SearchAgain();

    COMPARE_SELECTION(box, expectedStart, expectedLength);
    QCOMPARE(App.SearchText, searchText);
    QCOMPARE(int(App.SearchOptions), options);
    QCOMPARE(box.Text(), text);
    QVERIFY(!App.TextChanged);
    // Find Again shows no dialog.
    QVERIFY(f.host.shownDialogs.empty());
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFind::fourEqualLettersSkipTheMatchBehindTheSelection()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("aaaa"));
    box.setSelStart(0);
    answerFind(f.host, QStringLiteral("aa"), false, false);

    f.form->SearchFind();
    // Find searches from the caret at 0 and takes the aa there.
    COMPARE_SELECTION(box, 0, 2);
    // Find Again starts at 3 and finds nothing: back to 0, nothing selected.
    f.form->SearchAgain();
    COMPARE_SELECTION(box, 0, 0);
    // From the bare caret it starts at 1.
    f.form->menuItem(QStringLiteral("SearchAgain"))->trigger();
    COMPARE_SELECTION(box, 1, 2);
    // From 1,2 the start is 4, the end of the text, so nothing is found and the caret returns to
    // 1.
    f.form->SearchAgain();
    COMPARE_SELECTION(box, 1, 0);
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFind::findAgainBeforeAnyFindFindsNothing()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QStringLiteral("some text"));
    select(box, 2, 3);
    // A fresh fixture starts with an empty search text and no options.
    QVERIFY(App.SearchText.isEmpty());
    QCOMPARE(int(App.SearchOptions), 0);
    // With nothing to look for, the selection 2,3 collapses to its start.
    f.form->SearchAgain();
    COMPARE_SELECTION(box, 2, 0);
    QVERIFY(f.host.shownDialogs.empty());
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFind::dialogIsLaidOutInTwips_data()
{
    // Each row names a control and gives its caption, its accessible name, its rectangle in twips
    // relative to the dialog, and whether it carries the dialog font set on it rather than the
    // default.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<bool>("dialogFont");

    // clang-format off
    QTest::newRow("txtFind") << "txtFind" << "" << "String to Search For" << QRectF(360, 720, 4455, 375) << true;
    QTest::newRow("chkWholeWord") << "chkWholeWord" << "Whole Word Only" << "Whole Word Only" << QRectF(360, 1320, 1935, 375) << true;
    QTest::newRow("chkCaseSensitive") << "chkCaseSensitive" << "Case Sensitive" << "Case Sensitive" << QRectF(360, 1920, 1815, 375) << true;
    // OK's caption holds an ampersand for the Alt+O access key; its accessible name leaves it out.
    QTest::newRow("cmdOK") << "cmdOK" << "&OK" << "OK" << QRectF(3480, 1560, 1215, 615) << false;
    QTest::newRow("Label1") << "Label1" << "String to Search For" << "String to Search For" << QRectF(1440, 240, 1935, 255) << true;
    // clang-format on
}

void TestFind::dialogIsLaidOutInTwips()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    QFETCH(QRectF, twips);
    QFETCH(bool, dialogFont);

    // The shared state is reset so the text box can only be filled from the SearchText set below.
    App = AppState{};
    App.SearchText = QStringLiteral("the last text");
    // Built directly, without the fixture's host, so only what its constructor lays out is tested.
    frmFind dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Find"));
    QVERIFY(dialog.isModal());
    // The client area: 5370 x 2400 at 2115, 3405 on the screen, not resizable.
    const QRect client = dialog.geometry();
    QVERIFY(isTwips(client.x(), 2115, Twips::fromPixelsX));
    QVERIFY(isTwips(client.y(), 3405, Twips::fromPixelsY));
    QVERIFY(isTwips(client.width(), 5370, Twips::fromPixelsX));
    QVERIFY(isTwips(client.height(), 2400, Twips::fromPixelsY));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    auto* widget = dialog.findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &dialog);
    const QRect g = widget->geometry();
    const QString where =
        QStringLiteral("%1 at %2,%3 %4x%5 px").arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    QVERIFY2(isTwips(g.x(), twips.left(), Twips::fromPixelsX), qPrintable(where));
    QVERIFY2(isTwips(g.y(), twips.top(), Twips::fromPixelsY), qPrintable(where));
    QVERIFY2(isTwips(g.height(), twips.height(), Twips::fromPixelsY), qPrintable(where));
    // The laid-out width, or wider where the caption needs it in the font at hand.
    const bool captionFits = g.width() >= widget->sizeHint().width() || qobject_cast<QLineEdit*>(widget);
    QVERIFY2(captionFits, qPrintable(where));
    // The width is either the twips width to the nearest pixel, or exactly the size hint when that
    // is wider than the laid-out width.
    QVERIFY2(isTwips(g.width(), twips.width(), Twips::fromPixelsX) ||
                 (g.width() == widget->sizeHint().width() && Twips::fromPixelsX(g.width()) > twips.width()),
             qPrintable(where));
    // right() is the last pixel column, so it must be less than the dialog width for the control
    // to stay inside.
    QVERIFY2(g.right() < dialog.width(), qPrintable(where));
    if (qobject_cast<QCheckBox*>(widget)) // a grown box stays clear of the button
        QVERIFY2(!g.intersects(dialog.cmdOK->geometry()), qPrintable(where));

    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(edit->text(), QStringLiteral("the last text")); // filled from SearchText
    else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QCOMPARE(box->text(), caption);
        QVERIFY(!box->isChecked());
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), caption);
        // Being neither default nor auto-default is why Enter in another control does not press
        // OK, as enterElsewhereAndEscapeKeepTheDialogOpen checks.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
    } else {
        QFAIL("unexpected kind of control");
    }

    if (dialogFont) {
        QCOMPARE(widget->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(widget->font().pointSizeF(), 9.75);
        QCOMPARE(widget->font().weight(), QFont::Normal);
    } else {
        // Qt sets WA_SetFont only when a font is set on the widget itself, so its absence means OK
        // keeps the inherited font.
        QVERIFY(!widget->testAttribute(Qt::WA_SetFont)); // the default font
    }

    // The edit's expected name equals Label1's caption, and OK's name drops the ampersand.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Find"));
}

void TestFind::dialogTabOrderAndFocus()
{
    App = AppState{};
    frmFind dialog;
    // Shown and waited on until active, so focusWidget reports real keyboard focus.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.txtFind);

    // Tab goes txtFind, chkWholeWord, chkCaseSensitive, cmdOK and round again; the
    // label takes no focus.
    const QList<QWidget*> expected{dialog.chkWholeWord, dialog.chkCaseSensitive, dialog.cmdOK, dialog.txtFind};
    for (QWidget* next : expected) {
        // Each Tab goes to whatever has focus at that moment, so the loop follows the chain rather
        // than a fixed widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QCOMPARE(dialog.Label1->focusPolicy(), Qt::NoFocus);
}

void TestFind::enterElsewhereAndEscapeKeepTheDialogOpen()
{
    App = AppState{};
    App.SearchText = QStringLiteral("old");
    frmFind dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The shown text is replaced so that a store into App would be seen below.
    dialog.txtFind->selectAll();
    QTest::keyClicks(dialog.txtFind, QStringLiteral("new"));

    // Enter presses no default button; only a focused OK takes it (the test below).
    for (QWidget* target : {static_cast<QWidget*>(dialog.txtFind), static_cast<QWidget*>(dialog.chkWholeWord),
                            static_cast<QWidget*>(dialog.chkCaseSensitive), static_cast<QWidget*>(dialog.cmdOK)}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // Enter on a focused OK presses it; that case is tested in
            // enterOrSpaceOnTheFocusedOkPressesIt.
            if (target == dialog.cmdOK && key != Qt::Key_Escape)
                continue;
            QTest::keyClick(target, key);
            QVERIFY2(dialog.isVisible(), qPrintable(target->objectName()));
            // A result of 0 rules out Accepted, and the visibility check shows that no key closed
            // the dialog.
            QCOMPARE(dialog.result(), 0);
        }
    }
    QVERIFY(!dialog.cmdOK->isDefault());
    // No key stored the typed text.
    QCOMPARE(App.SearchText, QStringLiteral("old"));

    // The window's own close control closes it and stores nothing.
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(App.SearchText, QStringLiteral("old"));
}

void TestFind::enterOrSpaceOnTheFocusedOkPressesIt_data()
{
    // One QKeyCombination column carries both the key and its modifiers; keypad Enter needs
    // KeypadModifier.
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Enter") << QKeyCombination(Qt::NoModifier, Qt::Key_Return);
    QTest::newRow("keypad Enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter);
    QTest::newRow("Space") << QKeyCombination(Qt::NoModifier, Qt::Key_Space);
}

void TestFind::enterOrSpaceOnTheFocusedOkPressesIt()
{
    QFETCH(QKeyCombination, keys);
    App = AppState{};
    App.SearchText = QStringLiteral("old");
    frmFind dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.txtFind->selectAll();
    QTest::keyClicks(dialog.txtFind, QStringLiteral("new"));
    dialog.chkWholeWord->setChecked(true);
    // The user tabs to OK, as a keyboard user does.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.cmdOK);
    QTest::keyClick(dialog.cmdOK, keys.key(), keys.keyboardModifiers());
    // QTRY_VERIFY keeps processing events until the dialog hides or the timeout passes, so a hide
    // that happens after the key event returns is still seen.
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(App.SearchText, QStringLiteral("new"));
    // Whole word alone is stored as 2.
    QCOMPARE(int(App.SearchOptions), 2);
}

void TestFind::dialogOpensWithTheLastTextSelected()
{
    App = AppState{};
    App.SearchText = QStringLiteral("one");
    frmFind dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.txtFind);
    // The last search text is fully selected once focus lands in the box.
    QCOMPARE(dialog.txtFind->selectedText(), QStringLiteral("one"));
    // Typing replaces the old text.
    QTest::keyClicks(dialog.txtFind, QStringLiteral("two"));
    QCOMPARE(dialog.txtFind->text(), QStringLiteral("two"));
    dialog.cmdOK->click();
    QCOMPARE(App.SearchText, QStringLiteral("two"));
}

void TestFind::accessKeyOPressesOK()
{
    App = AppState{};
    // The stored 6 does not check the boxes on opening; only case sensitive is checked below, so 4
    // is stored.
    App.SearchOptions = 6;
    frmFind dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(dialog.txtFind, QStringLiteral("word"));
    dialog.chkCaseSensitive->setChecked(true);
    // Alt+O goes to the text box, not to OK, so the access key works from another control.
    QTest::keyClick(dialog.txtFind, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(App.SearchText, QStringLiteral("word"));
    QCOMPARE(int(App.SearchOptions), 4);
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
