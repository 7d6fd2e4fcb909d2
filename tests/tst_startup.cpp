// Start-up through the real main window: the window's size and place, the layout rule
// of the editing area, loading the command-line file, change tracking, and the error
// message start-up shows.
#include "FormFixture.h"

#include "app/Startup.h"
#include "document/ErrorReport.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"
#include "platform/text/Codec8Bit.h"
#include "platform/widgets/StatusBar.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

void showAndActivate(Form1& form)
{
    // Shows the form and waits for it to become the active window, so the geometry and layout
    // checks that follow see a settled window.
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

void checkNoFileNoPanels(const Form1& form)
{
    // Start-up leaves the document without a file name, and status bar panels 1 to 3 stay empty;
    // panel 0 is not checked.
    QCOMPARE(App.CurrentFileName, QString());
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(form.StatusBar1->panelText(i), QString());
}

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name without the suffix, which
// QFETCHes one row per run.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void centeredOnScreen_data();
    void centeredOnScreen();
    void windowCoversTheMiddleOfTheScreen();
    void centerFormOnAnotherWindow();
    void editingAreaFor_data();
    void editingAreaFor();
    void layoutRuleFollowsTheWindow_data();
    void layoutRuleFollowsTheWindow();
    void endOfALongDocumentStaysReachable();
    void startupResetsTheSearchOptionsOnly();
    void startupWithoutAFile();
    void startupLoadsTheCommandLineFileAsPlainText_data();
    void startupLoadsTheCommandLineFileAsPlainText();
    void everyByteLoadsAtStartup();
    void aUtf8FileLoadsAsUtf8AndIsSavedSo();
    void startupReportsAFileItCannotLoad_data();
    void startupReportsAFileItCannotLoad();
    void changeTracking_data();
    void changeTracking();
    void showErrorText_data();
    void showErrorText();
};

void StartupTest::centeredOnScreen_data()
{
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // The rule is left = W/8, top = H/8, width = 3W/4, height = 3H/4, all in twips with no
    // rounding; for W = 24000 that gives 3000 and 18000, and for H = 18000 it gives 2250 and
    // 13500.
    QTest::newRow("1600 x 1200 pixels") << 24000.0 << 18000.0 << 3000.0 << 2250.0 << 18000.0 << 13500.0;
    // 24001 / 8 = 3000.125 and 0.75 × 24001 = 18000.75, so any rounding in the rule would fail
    // this row.
    QTest::newRow("fractions kept") << 24001.0 << 18001.0 << 3000.125 << 2250.125 << 18000.75 << 13500.75;
    QTest::newRow("800 x 600 pixels") << 12000.0 << 9000.0 << 1500.0 << 1125.0 << 9000.0 << 6750.0;
    QTest::newRow("one twip") << 1.0 << 1.0 << 0.125 << 0.125 << 0.75 << 0.75;
}

void StartupTest::centeredOnScreen()
{
    QFETCH(double, W);
    QFETCH(double, H);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    // The leading :: reaches the free function, not this test slot of the same name.
    const TwipsGeometry r = ::centeredOnScreen(W, H);
    QCOMPARE(r.width, width);
    QCOMPARE(r.height, height);
    QCOMPARE(r.left, left);
    QCOMPARE(r.top, top);
}

void StartupTest::windowCoversTheMiddleOfTheScreen()
{
    // The offscreen screen has no window frames: the outer size is the client size.
    FormFixture f;
    showAndActivate(*f.form);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double W = Twips::fromPixelsX(screen.width());
    const double H = Twips::fromPixelsY(screen.height());
    const QRect outer = f.form->frameGeometry();
    // Pixels are rounded with lround after the twips rule is applied, and the screen's origin is
    // added, because the window sits on the primary screen wherever that screen starts.
    QCOMPARE(outer.x(), int(std::lround(Twips::toPixelsX(W / 8))) + screen.x());
    QCOMPARE(outer.y(), int(std::lround(Twips::toPixelsY(H / 8))) + screen.y());
    QCOMPARE(outer.width(), int(std::lround(Twips::toPixelsX(0.75 * W))));
    QCOMPARE(outer.height(), int(std::lround(Twips::toPixelsY(0.75 * H))));
    // And the layout rule has seen that size.
    QCOMPARE(f.form->RichTextBox1->Width(), Twips::fromPixelsX(outer.width()) - 75);
    QCOMPARE(f.form->RichTextBox1->Height(), Twips::fromPixelsY(outer.height()) - 1600);
}

void StartupTest::centerFormOnAnotherWindow()
{
    FormFixture f;
    QWidget other;
    // CenterForm sizes and places any widget, shown or not, to three quarters of the screen at an
    // eighth from its edges; the expected position here adds no screen origin.
    f.form->CenterForm(other);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(other.width(), int(std::lround(screen.width() * 0.75)));
    QCOMPARE(other.height(), int(std::lround(screen.height() * 0.75)));
    QCOMPARE(other.pos(), QPoint(int(std::lround(screen.width() / 8.0)), int(std::lround(screen.height() / 8.0))));
}

void StartupTest::editingAreaFor_data()
{
    QTest::addColumn<double>("outerWidth");
    QTest::addColumn<double>("outerHeight");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // Width is max(0, outerWidth − 75) and height is max(0, outerHeight − 1600); 18000 − 75 =
    // 17925 and 13500 − 1600 = 11900.
    QTest::newRow("the started window") << 18000.0 << 13500.0 << 17925.0 << 11900.0;
    // 76.5 − 75 = 1.5 and 1601.25 − 1600 = 1.25, so fractions pass through unrounded.
    QTest::newRow("fractions") << 76.5 << 1601.25 << 1.5 << 1.25;
    QTest::newRow("exactly the margins") << 75.0 << 1600.0 << 0.0 << 0.0;
    // Sizes below the margins clamp to zero instead of going negative, and each side is clamped on
    // its own.
    QTest::newRow("smaller than the margins") << 60.0 << 300.0 << 0.0 << 0.0;
    QTest::newRow("wide but low") << 9000.0 << 1000.0 << 8925.0 << 0.0;
}

void StartupTest::editingAreaFor()
{
    QFETCH(double, outerWidth);
    QFETCH(double, outerHeight);
    QFETCH(double, width);
    QFETCH(double, height);
    const TwipsGeometry r = ::editingAreaFor(outerWidth, outerHeight);
    // The area always starts at the window's left edge; the top is not set by this function, so it
    // is not checked here.
    QCOMPARE(r.left, 0.0);
    QCOMPARE(r.width, width);
    QCOMPARE(r.height, height);
}

void StartupTest::layoutRuleFollowsTheWindow_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("700 x 500") << QSize(700, 500);
    QTest::newRow("900 x 650") << QSize(900, 650);
    // As small as the window lets itself be: the toolbar, three lines of text and the
    // status bar.
    QTest::newRow("the smallest window") << QSize(1, 1);
}

void StartupTest::layoutRuleFollowsTheWindow()
{
    QFETCH(QSize, client);
    FormFixture f;
    showAndActivate(*f.form);
    RichTextBox* box = f.form->RichTextBox1;
    // The top is taken before the resize because the rule must leave it where the layout put it.
    const double top = box->Top();
    f.form->resize(client);
    // A resize below the window's minimum is raised to it, so the 1×1 row actually tests the
    // smallest size the window accepts.
    const QSize expected = client.expandedTo(f.form->minimumSize()).expandedTo(f.form->minimumSizeHint());
    // QTRY_COMPARE polls, because the new size may only apply once events are processed.
    QTRY_COMPARE(f.form->size(), expected);
    // The rule works from the outer size, frame included.
    const QRect outer = f.form->frameGeometry();
    // The rule's input is the frame geometry, and this check requires it to be wider than the
    // client size.
    QVERIFY(outer.width() > expected.width());
    const double w = Twips::fromPixelsX(outer.width()), h = Twips::fromPixelsY(outer.height());
    QCOMPARE(box->Left(), 0.0);
    // The same clamped formula as editingAreaFor, fed with the outer size converted to twips.
    QCOMPARE(box->Width(), std::max(0.0, w - 75));
    QCOMPARE(box->Height(), std::max(0.0, h - 1600));
    QCOMPARE(box->Top(), top); // directly below the toolbar, as laid out
    // Whatever the rule asks, the area stays inside the client area between the bars.
    QVERIFY(f.form->centralWidget()->rect().contains(box->geometry()));
    QCOMPARE(box->geometry().left(), 0);
}

void StartupTest::endOfALongDocumentStaysReachable()
{
    QTemporaryDir dir;
    QByteArray text;
    // 400 lines end with CR LF and a last line without one, so the document is far taller than the
    // window.
    for (int i = 1; i <= 400; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    text += "the very end";
    const QString path = writeFile(dir.filePath(QStringLiteral("long.txt")), text);
    FormFixture f({path});
    showAndActivate(*f.form);
    RichTextBox* box = f.form->RichTextBox1;
    // The rule asks for more than the space between the bars; the area is held to it.
    const QRect boxOnWindow(box->mapTo(f.form.get(), QPoint(0, 0)), box->size());
    const QRect statusOnWindow = f.form->StatusBar1->geometry();
    QVERIFY2(boxOnWindow.bottom() < statusOnWindow.top(),
             qPrintable(QStringLiteral("%1 >= %2").arg(boxOnWindow.bottom()).arg(statusOnWindow.top())));
    // Ctrl+End must put the caret at the very end, so SelStart equals TextLength.
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(box->SelStart(), box->TextLength());
    const QRect caret = box->cursorRect();
    QVERIFY(box->viewport()->rect().contains(caret));
    // Scrolled as far as it goes, the last line is in full view.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
}

void StartupTest::startupResetsTheSearchOptionsOnly()
{
    // App is reset first so this test does not depend on state left by another test.
    App = AppState{};
    App.SearchOptions = 6;
    App.SearchText = QStringLiteral("kept");
    App.TextChanged = true;
    ScriptedModalHost host;
    // Constructing the form runs start-up: it zeroes SearchOptions and TextChanged but leaves
    // SearchText as it was.
    Form1 form(host, {});
    QCOMPARE(App.SearchOptions, std::int16_t(0));
    QCOMPARE(App.SearchText, QStringLiteral("kept"));
    QCOMPARE(App.TextChanged, false);
}

void StartupTest::startupWithoutAFile()
{
    FormFixture f;
    QVERIFY(f.host.shownMessages.empty());
    QCOMPARE(f.form->RichTextBox1->Text(), QString());
    QCOMPARE(App.TextChanged, false);
    checkNoFileNoPanels(*f.form);
}

void StartupTest::startupLoadsTheCommandLineFileAsPlainText_data()
{
    QTest::addColumn<QStringList>("arguments"); // relative to the temporary folder
    // The file name contains blanks, and the rows pass it as one argument or split at the blanks;
    // start-up must rejoin the arguments with single blanks.
    QTest::newRow("one argument with blanks") << QStringList{"my notes/a b.txt"};
    QTest::newRow("arguments joined with single blanks") << QStringList{"my", "notes/a", "b.txt"};
    QTest::newRow("no blanks") << QStringList{"plain.txt"};
}

void StartupTest::startupLoadsTheCommandLineFileAsPlainText()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    // Rich-text markup in a file given on the command line shows as characters.
    const QByteArray content = "{\\rtf1\\ansi {\\b bold}}\r\nsecond line\r\n";
    // The file is created at the joined path, so the split row creates "my notes/a b.txt" in the
    // temporary folder.
    const QString path = writeFile(dir.filePath(arguments.join(QLatin1Char(' '))), content);
    // Only the first argument is made absolute; joining it with the rest still gives the full
    // path, which the next line confirms.
    arguments[0] = dir.filePath(arguments[0]);
    QCOMPARE(arguments.join(QLatin1Char(' ')), path);

    FormFixture f(arguments);
    QVERIFY(f.host.shownMessages.empty());
    // Text compared as Latin-1 shows the RTF control words kept as literal characters; the content
    // already uses CR LF, so nothing is converted.
    QCOMPARE(f.form->RichTextBox1->Text(), QString::fromLatin1(content));
    QCOMPARE(App.TextChanged, false); // loading is not typing
    // A file given on the command line still leaves CurrentFileName empty and the panels blank.
    checkNoFileNoPanels(*f.form);
}

void StartupTest::everyByteLoadsAtStartup()
{
    QTemporaryDir dir;
    // One byte of each value from 0 to 255, in order.
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    FormFixture f({writeFile(dir.filePath(QStringLiteral("bytes.bin")), bytes)});
    QString expected = Codec8Bit::decode(bytes);
    QCOMPARE(expected.size(), 256);
    // The lone LF (10) and the lone CR (13) each end a line, read back as CR LF.
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The lone CR at byte 13 is followed by byte 14, so inserting LF after it marks that line end.
    // The LF replacement runs first and creates no "\r\x0e".
    expected.replace(QStringLiteral("\r\x0e"), QStringLiteral("\r\n\x0e"));
    QCOMPARE(f.form->RichTextBox1->Text(), expected);
    // The two inserted LFs move every later character two places right, so byte 0xA0 is found at
    // index 0xA0 + 2.
    QCOMPARE(f.form->RichTextBox1->Text().at(0xA0 + 2), QChar(0xA0)); // no-break space kept
}

// The command-line file is read in the character set its bytes show, and a save (which
// asks for a name: start-up gives the document none) writes that set.
void StartupTest::aUtf8FileLoadsAsUtf8AndIsSavedSo()
{
    QTemporaryDir dir;
    const QString text = QString::fromUtf8("Grüße — Καλημέρα — 你好");
    FormFixture f({writeFile(dir.filePath(QStringLiteral("utf8.txt")), text.toUtf8())});
    QVERIFY(f.host.shownMessages.empty());
    QCOMPARE(f.form->RichTextBox1->Text(), text);
    checkNoFileNoPanels(*f.form);
    // The scripted host answers the save dialog with this path, since start-up gave the document
    // no name.
    f.host.fileAnswers.push_back(dir.filePath(QStringLiteral("saved.txt")));
    f.form->FileSave();
    QVERIFY(f.host.shownMessages.empty());
    QFile saved(dir.filePath(QStringLiteral("saved.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved bytes are the text plus a final CR LF, encoded as UTF-8 with nothing before the
    // text.
    QCOMPARE(saved.readAll(), (text + "\r\n").toUtf8());
}

void StartupTest::startupReportsAFileItCannotLoad_data()
{
    QTest::addColumn<QString>("name");  // inside the temporary folder
    // A nonzero size makes the file by resizing it, so no data is written; 3221225472 bytes
    // exceeds the stated limit of 2,147,483,646 characters.
    QTest::addColumn<qint64>("sparse"); // the size of a file made there without room on disk
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << "no such file.txt" << qint64(0) << QStringLiteral("Error #  53\rFile not found");
    // An empty name makes the path the temporary folder itself.
    QTest::newRow("a folder") << "" << qint64(0) << QStringLiteral("Error #  75\rPath/File access error");
    QTest::newRow("a file too large, refused before it is read")
        << "huge.txt" << qint64(3221225472)
        << QStringLiteral("Error #  7\rFile too large to open: 3,221,225,472 bytes; a document holds at most "
                          "2,147,483,646 characters");
}

void StartupTest::startupReportsAFileItCannotLoad()
{
    QFETCH(QString, name);
    QFETCH(qint64, sparse);
    QFETCH(QString, text);
    QTemporaryDir dir;
    // The missing-file and folder rows create nothing; only the oversized row makes a file.
    if (sparse > 0) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(sparse));
    }
    FormFixture f({dir.filePath(name)});
    // Start-up shows exactly one message, titled "Error", with only an OK button and no icon.
    QCOMPARE(f.host.shownMessages.size(), std::size_t(1));
    const MessageBoxRequest& box = f.host.shownMessages[0];
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.buttons, MsgButtons::OK);
    QCOMPARE(box.icon, MsgIcon::None);
    // The window then opens with its initial content.
    QCOMPARE(App.TextChanged, false);
    QCOMPARE(App.SearchOptions, std::int16_t(0));
    checkNoFileNoPanels(*f.form);
    QCOMPARE(f.form->RichTextBox1->Text(), QString());
    // After the failed load the box is still editable, and typed text takes the initial 12-point
    // font.
    QTest::keyClicks(f.form->RichTextBox1, QStringLiteral("x"));
    QTextCursor cursor(f.form->RichTextBox1->document());
    // A cursor's charFormat is that of the character before it, so position 1 reads the typed x.
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().font().pointSizeF(), 12.0);
}

void StartupTest::changeTracking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("after");
    QTest::newRow("a letter") << "abc" << 3 << int(Qt::Key_X) << true << "abcx";
    QTest::newRow("Enter") << "abc" << 1 << int(Qt::Key_Return) << true << "a\r\nbc";
    QTest::newRow("Backspace") << "abc" << 2 << int(Qt::Key_Backspace) << true << "ac";
    // Backspace with nothing before the caret still counts as a change by this table, while Delete
    // at the end does not.
    QTest::newRow("Backspace at the very start") << "abc" << 0 << int(Qt::Key_Backspace) << true << "abc";
    // Delete changes the text without a character code: it must count all the same.
    QTest::newRow("Delete") << "abc" << 0 << int(Qt::Key_Delete) << true << "bc";
    QTest::newRow("Delete at the end changes nothing") << "abc" << 3 << int(Qt::Key_Delete) << false << "abc";
    QTest::newRow("Right") << "abc" << 1 << int(Qt::Key_Right) << false << "abc";
    QTest::newRow("Left") << "abc" << 1 << int(Qt::Key_Left) << false << "abc";
    QTest::newRow("Up") << "ab\r\ncd" << 4 << int(Qt::Key_Up) << false << "ab\r\ncd";
    QTest::newRow("Down") << "ab\r\ncd" << 1 << int(Qt::Key_Down) << false << "ab\r\ncd";
    QTest::newRow("Home") << "abc" << 2 << int(Qt::Key_Home) << false << "abc";
    QTest::newRow("End") << "abc" << 0 << int(Qt::Key_End) << false << "abc";
    QTest::newRow("Page Down") << "abc" << 0 << int(Qt::Key_PageDown) << false << "abc";
    QTest::newRow("Shift alone") << "abc" << 0 << int(Qt::Key_Shift) << false << "abc";
}

void StartupTest::changeTracking()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(bool, changed);
    QFETCH(QString, after);

    FormFixture f;
    RichTextBox* box = f.form->RichTextBox1;
    // Text set by the program must not mark the document changed; only keys do.
    box->setText(text); // the program's own change
    QCOMPARE(App.TextChanged, false);
    box->setSelStart(caret);
    // Keys are stored as int in the data, so they are cast back to Qt::Key here.
    QTest::keyClick(box, Qt::Key(key));
    QCOMPARE(box->Text(), after);
    QCOMPARE(App.TextChanged, changed);
}

void StartupTest::showErrorText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text"); // empty: nothing is shown
    QTest::newRow("75") << 75 << "Path/File access error" << QStringLiteral("Error #  75\rPath/File access error");
    QTest::newRow("53") << 53 << "File not found" << QStringLiteral("Error #  53\rFile not found");
    // Nonnegative numbers get a blank where a minus sign would go, so 53 gives "Error #  53" but
    // -5 gives "Error # -5".
    QTest::newRow("negative") << -5 << "Below zero" << QStringLiteral("Error # -5\rBelow zero");
    QTest::newRow("empty description") << 61 << "" << QStringLiteral("Error #  61\r");
    QTest::newRow("large") << 32755 << "Cancel was selected." << QStringLiteral("Error #  32755\rCancel was selected.");
    // Zero means no error, so errorMessageText is not checked and ShowError shows nothing.
    QTest::newRow("zero shows nothing") << 0 << "none" << QString();
}

void StartupTest::showErrorText()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(QString, text);

    FormFixture f;
    // The help file and context 1234 must reach the message box unchanged.
    const Failure failure{number, description, QStringLiteral("/usr/share/help/corvana.txt"), 1234};
    if (!text.isEmpty())
        QCOMPARE(errorMessageText(failure), text);
    // The answer is queued so the scripted host can close the message box, even in the row where
    // none should be shown.
    f.host.messageAnswers.push_back(MsgAnswer::OK);
    f.form->ShowError(failure, QStringLiteral("Some title"));
    if (text.isEmpty()) {
        QVERIFY(f.host.shownMessages.empty());
        return;
    }
    QCOMPARE(f.host.shownMessages.size(), std::size_t(1));
    const MessageBoxRequest& box = f.host.shownMessages[0];
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QStringLiteral("Some title"));
    QCOMPARE(box.buttons, MsgButtons::OK);
    QCOMPARE(box.icon, MsgIcon::None);
    QCOMPARE(box.helpFile, failure.helpFile);
    QCOMPARE(box.helpContext, 1234);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
