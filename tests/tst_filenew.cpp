// The new-document command through the real main window.
#include "DocumentScene.h"

#include <QDir>
#include <QtTest>

using Scene::Desk;

namespace {
// Bytes of sub/doc.txt before each row. The last check of outcomes compares the file against them,
// which shows the command left the file alone unless the row saved into it.
const QByteArray Original = "original\r\n";
}

// Runs FileNew on the main window that a Scene::Desk holds. The message boxes and file dialogs it
// shows get scripted answers, and the test checks what stays and what is emptied.
class FileNewTest : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void afterwards();
};

// One row per way the unsaved-changes prompt can end. In savedTo, an empty string means no file is
// checked for the edited text; otherwise it names the file that must now hold it.
void FileNewTest::outcomes_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("emptied"); // document, panels and name emptied
    QTest::addColumn<bool>("textChanged");
    QTest::addColumn<QString>("savedTo");

    const QStringList none;
    const QString edit = QStringLiteral(" edited");
    // clang-format off
    QTest::newRow("no changes: empties without a prompt")
        << false << true << edit << false << none << none << none << true << false << "";
    QTest::newRow("prompt Cancel: nothing changes")
        << true << true << edit << false << QStringList{"Cancel"} << none
        << QStringList{"prompt"} << false << true << "";
    QTest::newRow("prompt No: empties, the changes are dropped")
        << true << true << edit << false << QStringList{"No"} << none
        << QStringList{"prompt"} << true << false << "";
    QTest::newRow("prompt Yes, named: saves, then empties")
        << true << true << edit << false << QStringList{"Yes"} << none
        << QStringList{"prompt"} << true << false << "sub/doc.txt";
    QTest::newRow("prompt Yes, unnamed: save as, then empties")
        << true << false << edit << false << QStringList{"Yes"} << QStringList{"saved.txt"}
        << QStringList{"prompt"} << true << false << "saved.txt";
    // An empty file name answers the save dialog as cancelled. That brings a second box, answered
    // OK, and the document keeps its text, name and changed flag.
    QTest::newRow("prompt Yes, save dialog cancelled: the document stays")
        << true << false << edit << false << QStringList{"Yes", "OK"} << QStringList{""}
        << QStringList{"prompt", "Save Was Canceled"} << false << true << "";
    // folderGone deletes sub before the command, so saving to sub/doc.txt cannot succeed. The
    // second box is answered OK and nothing is emptied.
    QTest::newRow("prompt Yes, the write fails: the document stays")
        << true << true << edit << true << QStringList{"Yes", "OK"} << none
        << QStringList{"prompt", "error 76"} << false << true << "";
    // The typed Ω brings a second box after Yes. Answering No to it stops the save, so the
    // document stays changed.
    QTest::newRow("prompt Yes, lost characters refused: the document stays")
        << true << true << QString::fromUtf8(" Ω") << false << QStringList{"Yes", "No"} << none
        << QStringList{"prompt", "charset Ω"} << false << true << "";
    // clang-format on
}

void FileNewTest::outcomes()
{
    QFETCH(bool, changed);
    QFETCH(bool, named);
    QFETCH(QString, typed);
    QFETCH(bool, folderGone);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, files);
    QFETCH(QStringList, messages);
    QFETCH(bool, emptied);
    QFETCH(bool, textChanged);
    QFETCH(QString, savedTo);

    Desk desk;
    writeFile(desk.path("sub/doc.txt"), Original);
    desk.open("sub/doc.txt");
    // The name is cleared after the open, so the panels still show the opened file. The emptied
    // rows therefore prove that FileNew blanks the panels on its own, not only when a name exists.
    if (!named)
        App.CurrentFileName.clear(); // as after a cancelled open dialog: panels still full
    if (changed)
        desk.type(typed);
    if (folderGone)
        QDir(desk.path("sub")).removeRecursively();
    // Taken after the setup, so the messages compared below belong to FileNew and not to the open
    // dialog that desk.open answered.
    desk.forgetShown();
    const QString text = desk.text();
    const QString nameBefore = App.CurrentFileName;
    const QStringList panelsBefore = desk.panels();

    // Answers are queued before the call, because the command runs to its end inside FileNew,
    // boxes and dialogs included.
    desk.answer(answers, files);
    desk.f.form->FileNew();

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(desk.text(), emptied ? QString() : text);
    // An emptied document means all three panels are empty strings. Otherwise the panels must
    // match the ones taken before the command.
    QCOMPARE(desk.panels(), emptied ? QStringList(3, QString()) : panelsBefore);
    QCOMPARE(App.CurrentFileName, emptied ? QString() : nameBefore);
    QCOMPARE(App.TextChanged, textChanged);
    // The saved file holds the shown text with one CR LF appended, written as Latin-1.
    if (!savedTo.isEmpty())
        QCOMPARE(Scene::readBytes(desk.path(savedTo)), (text + "\r\n").toLatin1());
    // Checked only when the row did not save into the file and its folder still exists.
    if (savedTo != "sub/doc.txt" && !folderGone)
        QCOMPARE(Scene::readBytes(desk.path("sub/doc.txt")), Original);
}

// After a new document: Save asks for a name, the open dialog still remembers the last
// file, and the search text is kept.
void FileNewTest::afterwards()
{
    Desk desk;
    writeFile(desk.path("a.txt"), "a");
    desk.open("a.txt");
    // The search text and options are set before FileNew and compared after it, which shows a new
    // document leaves the search state alone.
    App.SearchText = QStringLiteral("needle");
    App.SearchOptions = 6;
    desk.f.form->FileNew();
    QCOMPARE(App.SearchText, QStringLiteral("needle"));
    QCOMPARE(App.SearchOptions, std::int16_t(6));
    // The dialog component still holds the full path of a.txt, which the open dialog returned.
    QCOMPARE(desk.f.form->CommonDialog1.FileName, desk.path("a.txt"));

    desk.forgetShown();
    // No box answers and one file name. Save on the unnamed document must show exactly one dialog,
    // of the save kind.
    desk.answer({}, {"b.txt"});
    desk.f.form->FileSave();
    QCOMPARE(desk.f.host.shownFileDialogs.size(), std::size_t(1));
    QCOMPARE(desk.f.host.shownFileDialogs.front().kind, FileDialogRequest::Kind::Save);
    // The empty new document is written as a single CR LF.
    QCOMPARE(Scene::readBytes(desk.path("b.txt")), QByteArray("\r\n"));
    QVERIFY(desk.f.host.unexpected.isEmpty());
}

// QTEST_MAIN creates the application object and runs the private slots in order. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(FileNewTest)
#include "tst_filenew.moc"
