// The closing guard through the real main window: every way of closing it, and every
// answer to the unsaved-changes prompt.
#include "DocumentScene.h"

#include "platform/widgets/Toolbar.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

using Scene::Desk;

namespace {

// Bytes written to sub/doc.txt before each row, ending in CR LF; every row that must leave that
// file alone compares it against these bytes.
const QByteArray Original = "original\r\n";

// Asks the window to close the way the user or the platform does.
void requestClose(Form1& form, const QString& path)
{
    // The label picks one of four routes and must be spelled as in closing_data's path list; an
    // unknown label fails through QFAIL, which also returns from this function.
    if (path == "Exit menu item") {
        form.menuItem(QStringLiteral("FileExit"))->trigger();
    } else if (path == "bExit button") {
        QTest::mouseClick(form.Toolbar1->button(QStringLiteral("bExit")), Qt::LeftButton);
    } else if (path == "close box") {
        // What the window manager's close request becomes: a close event on the window.
        QCloseEvent close;
        // sendEvent delivers synchronously to the form's QWindow rather than to the widget, so the
        // checks after requestClose already see whether the close went through.
        QCoreApplication::sendEvent(form.windowHandle(), &close);
    } else if (path == "platform quit") {
        // The platform asks the application to quit, as at the end of a session.
        QEvent quit(QEvent::Quit);
        // Handled at once by the application object; when the quit is accepted, cleanup lets the
        // main loop run once so the next test is not ended with it.
        QCoreApplication::sendEvent(qApp, &quit);
    } else {
        QFAIL("unknown close path");
    }
}

} // namespace

// Every private slot is a test function; QTest calls cleanup after each test function, and after
// each data row of closing.
class ClosingGuardTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void closing_data();
    void closing();
    void cancelledPromptIsAskedAgain();
    void keyThatChangesNothingStillCounts();
    void afterStartUpWithAFileNoPrompt();
};

void ClosingGuardTest::cleanup()
{
    // An accepted quit request ends every event loop until the application's own loop
    // has run again: let it run once.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // The zero timer is queued before exec, so exec always has something that ends it, even when
    // no quit request is pending.
    QCoreApplication::exec();
}

// Each row streams its values in the order of the columns: route, changed, named, typed,
// folderGone, the queued message answers, the queued file-dialog answers, the messages expected in
// order, whether the window ends hidden, and the file a save must have written.
void ClosingGuardTest::closing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("savedTo");

    const QStringList none;
    const QString edit = QStringLiteral(" edited");
    // Each route is crossed with all eight cases: 32 rows, named "route: case".
    const QStringList paths{"Exit menu item", "bExit button", "close box", "platform quit"};
    for (const QString& path : paths) {
        // Starts the row under its full name, streams the route as its first value and returns a
        // pointer, so each row below continues with the nine remaining columns.
        auto row = [&](const char* name) { return &(QTest::newRow(qPrintable(path + ": " + name)) << path); };
        // clang-format off
        *row("no changes: closes without a prompt")
            << false << true << edit << false << none << none << none << true << "";
        *row("Cancel: stays open")
            << true << true << edit << false << QStringList{"Cancel"} << none
            << QStringList{"prompt"} << false << "";
        *row("No: closes, the file untouched")
            << true << true << edit << false << QStringList{"No"} << none
            << QStringList{"prompt"} << true << "";
        *row("Yes, named: saved, closes")
            << true << true << edit << false << QStringList{"Yes"} << none
            << QStringList{"prompt"} << true << "sub/doc.txt";
        *row("Yes, unnamed: save as, closes")
            << true << false << edit << false << QStringList{"Yes"} << QStringList{"saved.txt"}
            << QStringList{"prompt"} << true << "saved.txt";
        *row("Yes, save dialog cancelled: stays open")
            << true << false << edit << false << QStringList{"Yes", "OK"} << QStringList{""}
            << QStringList{"prompt", "Save Was Canceled"} << false << "";
        *row("Yes, the write fails: stays open")
            << true << true << edit << true << QStringList{"Yes", "OK"} << none
            << QStringList{"prompt", "error 76"} << false << "";
        *row("Yes, lost characters refused: stays open")
            << true << true << QString::fromUtf8(" Ω") << false << QStringList{"Yes", "No"} << none
            << QStringList{"prompt", "charset Ω"} << false << "";
        // clang-format on
    }
}

// The row builds the document's state, captures its text and name, then issues a single close
// request with all answers queued, and checks what was shown, whether the window closed and what
// reached the disk.
void ClosingGuardTest::closing()
{
    QFETCH(QString, path);
    QFETCH(bool, changed);
    QFETCH(bool, named);
    QFETCH(QString, typed);
    QFETCH(bool, folderGone);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, files);
    QFETCH(QStringList, messages);
    QFETCH(bool, closed);
    QFETCH(QString, savedTo);

    Desk desk;
    writeFile(desk.path("sub/doc.txt"), Original);
    desk.open("sub/doc.txt");
    // Leaves the document without a name, so a Yes must go through the save dialog, whose answers
    // come from files.
    if (!named)
        desk.f.form->FileNew();
    if (changed)
        desk.type(typed);
    // With the folder gone the save cannot be written; the row answers the error message with OK
    // and expects the window to stay open.
    if (folderGone)
        QDir(desk.path("sub")).removeRecursively();
    // Forgets what opening the file showed, so only the messages raised by the close are compared.
    desk.forgetShown();
    const QString text = desk.text();
    const QString nameBefore = App.CurrentFileName;

    // Queued before the request, since the prompt is modal and takes its answers in order, one per
    // question.
    desk.answer(answers, files);
    requestClose(*desk.f.form, path);

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(!desk.f.form->isVisible(), closed);
    // In every row, even when the window closes, the guard does not alter the text.
    QCOMPARE(desk.text(), text);
    // A close that did not happen must leave the document still marked and still under its old
    // name.
    if (!closed) {
        QCOMPARE(App.TextChanged, true);
        QCOMPARE(App.CurrentFileName, nameBefore);
    }
    // A save writes the text followed by CR LF, as Latin-1 bytes: for the unnamed row that is
    // saved.txt, holding text + "\r\n".
    if (!savedTo.isEmpty())
        QCOMPARE(Scene::readBytes(desk.path(savedTo)), (text + "\r\n").toLatin1());
    // The opened file stays byte for byte as written unless it was itself the save target or was
    // removed with its folder.
    if (savedTo != "sub/doc.txt" && !folderGone)
        QCOMPARE(Scene::readBytes(desk.path("sub/doc.txt")), Original);
}

// The guard keeps nothing: each close request is judged afresh.
void ClosingGuardTest::cancelledPromptIsAskedAgain()
{
    Desk desk;
    desk.type("x");
    // One answer per prompt: the first two requests are cancelled, the third is answered No and
    // closes.
    desk.answer({"Cancel", "Cancel", "No"});
    desk.f.form->close();
    QVERIFY(desk.f.form->isVisible());
    desk.f.form->FileExit();
    QVERIFY(desk.f.form->isVisible());
    desk.f.form->close();
    QVERIFY(!desk.f.form->isVisible());
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, (QStringList{"prompt", "prompt", "prompt"}));
}

// Backspace at the very start of the text changes nothing, but it is a key press.
void ClosingGuardTest::keyThatChangesNothingStillCounts()
{
    Desk desk;
    desk.box().setFocus();
    // Ctrl+Home puts the caret at the very start, so the Backspace that follows deletes nothing.
    QTest::keyClick(&desk.box(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&desk.box(), Qt::Key_Backspace);
    desk.answer({"Cancel"});
    desk.f.form->close();
    // The prompt still appears, so the document is marked by the key press itself, not by a change
    // in its text.
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"prompt"});
    QVERIFY(desk.f.form->isVisible());
}

void ClosingGuardTest::afterStartUpWithAFileNoPrompt()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.txt"), "loaded at start-up");
    // The file is handed over as a start-up argument; loading it must leave the document unmarked.
    FormFixture f({path});
    f.form->show();
    f.form->close();
    QVERIFY(!f.form->isVisible());
    // Neither a prompt nor any other message, and the bytes show that no save added a line ending.
    QVERIFY(f.host.shownMessages.empty());
    QCOMPARE(Scene::readBytes(path), QByteArray("loaded at start-up"));
}

// QTEST_MAIN builds the application object the main window needs before running the slots.
QTEST_MAIN(ClosingGuardTest)
#include "tst_closingguard.moc"
