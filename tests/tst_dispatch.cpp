// The toolbar's dispatch by key, checked by what each button does to the editor
// against what its menu item does, and the commands of their own: Help, About, Exit.
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/Toolbar.h"
#include "ui/frmFind.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <functional>

namespace {

// "alpha " is six characters, so the selection from 6 of length 4 covers "beta", and "gamma"
// begins at 11.
const QString Document = QStringLiteral("alpha beta gamma");

// A window as a user has it before pressing a button: some text, "beta" selected,
// nothing to save, the clipboard holding a word, and an answer for every dialog.
struct Scene {
    // Owns the main window and the scripted host that answers and records its dialogs.
    FormFixture f;

    Scene()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
        f.form->show();
        QApplication::setActiveWindow(f.form.get());
        // Laid out and on the screen, so that a click lands on the button it aims at.
        if (!QTest::qWaitForWindowExposed(f.form.get()))
            qFatal("the main window did not appear");
        f.form->RichTextBox1->setText(Document);
        f.form->RichTextBox1->setSelStart(6);
        f.form->RichTextBox1->setSelLength(4);
        App.TextChanged = false;
        // Queued answers; any command that shows a message takes the next one in turn.
        f.host.messageAnswers = {MsgAnswer::OK, MsgAnswer::OK};
        // The single file-dialog answer is a cancel, so an open or save dialog ends without a
        // file.
        f.host.fileAnswers = {std::nullopt};
        f.host.fontAnswers = {FontChoice{QStringLiteral("DejaVu Serif"), 14, false, false}};
        // Runs on the modal find dialog: types "gamma" and presses OK; dynamic_cast throws if a
        // different dialog is shown instead.
        f.host.dialogActions.push_back([](QDialog& d) {
            auto& find = dynamic_cast<frmFind&>(d);
            find.txtFind->setText(QStringLiteral("gamma"));
            find.cmdOK->click();
        });
    }

    Form1& form() { return *f.form; }
};

// Reports the family and point size of the character at position, e.g. a 14-point font ends in "
// 14".
QString fontAt(RichTextBox& box, int position)
{
    QTextCursor cursor(box.document());
    // A cursor's format is that of the character before it, so the cursor is placed one past the
    // character being asked about.
    cursor.setPosition(position + 1);
    const QFont font = cursor.charFormat().font();
    // Uses the first of families() when there is one, otherwise family().
    return QStringLiteral("%1 %2").arg(font.families().value(0, font.family())).arg(font.pointSizeF());
}

// Everything a command may change or show, as lines that compare and print well.
QStringList snapshot(Scene& s)
{
    // The lines keep a fixed order, so two snapshots compare line by line, and dialogs are listed
    // in the order they were shown.
    RichTextBox* box = s.form().RichTextBox1;
    QStringList lines{
        "text=" + box->Text(),
        QStringLiteral("selection=%1+%2").arg(box->SelStart()).arg(box->SelLength()),
        QStringLiteral("font=") + fontAt(*box, 0),
        QStringLiteral("TextChanged=%1").arg(App.TextChanged),
        "CurrentFileName=" + App.CurrentFileName,
        QStringLiteral("search=%1/%2").arg(App.SearchText).arg(App.SearchOptions),
        "clipboard=" + QGuiApplication::clipboard()->text(),
        QStringLiteral("visible=%1").arg(s.form().isVisible()),
    };
    for (int i = 1; i <= 3; ++i)
        lines << QStringLiteral("panel%1=").arg(i) + s.form().StatusBar1->panelText(i);
    for (const MessageBoxRequest& m : s.f.host.shownMessages)
        lines << "message=" + m.title + ": " + m.text;
    for (const FileDialogRequest& d : s.f.host.shownFileDialogs)
        lines << (d.kind == FileDialogRequest::Kind::Open ? "file dialog=open" : "file dialog=save");
    for (const FontDialogRequest& d : s.f.host.shownFontDialogs)
        lines << "font dialog=" + d.fontName;
    for (const QString& d : s.f.host.shownDialogs)
        lines << "dialog=" + d;
    return lines;
}

using Effect = std::function<void(Scene&)>;

} // namespace

// Lets Effect be used as a QTest data column.
Q_DECLARE_METATYPE(Effect)

class DispatchTest : public QObject {
    Q_OBJECT

private slots:
    void buttonRunsWhatItsMenuItemRuns_data();
    void buttonRunsWhatItsMenuItemRuns();
    void unknownKeyDoesNothing_data();
    void unknownKeyDoesNothing();
    void helpChangesNothing();
    void exitWithUnsavedChangesAsksFirst_data();
    void exitWithUnsavedChangesAsksFirst();
    void standardKeysRunWhatTheirMenuItemRuns_data();
    void standardKeysRunWhatTheirMenuItemRuns();
    void aSavedDocumentStaysUnchangedAfterCtrlS();
    void redoKeys_data();
    void redoKeys();
};

// Each row pairs a toolbar key with its menu item and a check showing that the command really ran.
void DispatchTest::buttonRunsWhatItsMenuItemRuns_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<Effect>("effect"); // what shows that the command ran

    QTest::newRow("bNew") << "bNew"
                          << "FileNew" << Effect([](Scene& s) { QCOMPARE(s.form().RichTextBox1->Text(), QString()); });
    QTest::newRow("bOpen") << "bOpen"
                           << "FileOpen" << Effect([](Scene& s) {
                                  QCOMPARE(s.f.host.shownFileDialogs.size(), std::size_t(1));
                                  QCOMPARE(s.f.host.shownFileDialogs[0].kind, FileDialogRequest::Kind::Open);
                              });
    QTest::newRow("bSave") << "bSave"
                           << "FileSave" << Effect([](Scene& s) {
                                  // Unnamed: the save dialog asks for a name.
                                  QCOMPARE(s.f.host.shownFileDialogs.size(), std::size_t(1));
                                  QCOMPARE(s.f.host.shownFileDialogs[0].kind, FileDialogRequest::Kind::Save);
                              });
    QTest::newRow("bCut") << "bCut"
                          << "EditCut" << Effect([](Scene& s) {
                                 QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
                                 QCOMPARE(s.form().RichTextBox1->Text(), QStringLiteral("alpha  gamma"));
                                 QCOMPARE(App.TextChanged, true);
                             });
    QTest::newRow("bCopy") << "bCopy"
                           << "EditCopy" << Effect([](Scene& s) {
                                  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
                                  QCOMPARE(s.form().RichTextBox1->Text(), Document);
                              });
    QTest::newRow("bPaste") << "bPaste"
                            << "EditPaste" << Effect([](Scene& s) {
                                   QCOMPARE(s.form().RichTextBox1->Text(), QStringLiteral("alpha PASTED gamma"));
                                   QCOMPARE(App.TextChanged, true);
                               });
    QTest::newRow("bFind") << "bFind"
                           << "SearchFind" << Effect([](Scene& s) {
                                  QCOMPARE(s.f.host.shownDialogs, (std::vector<QString>{"frmFind"}));
                                  QCOMPARE(App.SearchText, QStringLiteral("gamma"));
                                  // The find selects "gamma": start 11, length 5.
                                  QCOMPARE(s.form().RichTextBox1->SelStart(), 11);
                                  QCOMPARE(s.form().RichTextBox1->SelLength(), 5);
                              });
    QTest::newRow("bFont") << "bFont"
                           << "OptionsFont" << Effect([](Scene& s) {
                                  QCOMPARE(s.f.host.shownFontDialogs.size(), std::size_t(1));
                                  // Positions 0 and 15 are the first and last characters of the
                                  // 16-character text, so the font reached the whole text and not
                                  // just the selection.
                                  QCOMPARE(fontAt(*s.form().RichTextBox1, 0), QStringLiteral("DejaVu Serif 14"));
                                  QCOMPARE(fontAt(*s.form().RichTextBox1, 15), QStringLiteral("DejaVu Serif 14"));
                              });
    QTest::newRow("bPrint") << "bPrint"
                            << "FilePrint" << Effect([](Scene& s) {
                                   // With no printer to print on, the command says so.
                                   QCOMPARE(s.f.host.shownMessages.size(), std::size_t(1));
                                   QCOMPARE(s.f.host.shownMessages[0].text, QStringLiteral("No printer is installed."));
                               });
    QTest::newRow("bExit") << "bExit"
                           << "FileExit" << Effect([](Scene& s) {
                                  QVERIFY(!s.form().isVisible());
                                  QVERIFY(s.f.host.shownMessages.empty()); // nothing to save: no question
                              });
}

// The button runs in one fresh Scene and the menu item in another, both starting from the same
// state; each must pass the effect check, and then their full snapshots must match.
void DispatchTest::buttonRunsWhatItsMenuItemRuns()
{
    QFETCH(QString, key);
    QFETCH(QString, item);
    QFETCH(Effect, effect);

    QStringList byButton, byMenu;
    {
        Scene s;
        QToolButton* button = s.form().Toolbar1->button(key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        effect(s);
        // A failing QCOMPARE inside the effect returns only from the lambda, so the failure is
        // checked here to stop the test with the effect's message.
        if (QTest::currentTestFailed())
            return;
        byButton = snapshot(s);
        QVERIFY2(s.f.host.unexpected.isEmpty(), qPrintable(s.f.host.unexpected.join(", ")));
    }
    {
        Scene s;
        s.form().menuItem(item)->trigger();
        effect(s);
        if (QTest::currentTestFailed())
            return;
        byMenu = snapshot(s);
    }
    QCOMPARE(byButton, byMenu);
}

// Near misses of real keys: wrong case, a trailing blank, a caption, a command without a button, a
// menu item's name; dispatch matches keys exactly.
void DispatchTest::unknownKeyDoesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "";
    QTest::newRow("another case") << "bnew";
    QTest::newRow("blank after") << "bExit ";
    QTest::newRow("a caption") << "Exit";
    QTest::newRow("a command without a button") << "bSaveAs";
    QTest::newRow("a menu item's name") << "FileNew";
}

void DispatchTest::unknownKeyDoesNothing()
{
    QFETCH(QString, key);
    Scene s;
    const QStringList before = snapshot(s);
    // Dispatch by key directly, with no button involved; the snapshot must not change in any way.
    s.form().Toolbar1_ButtonClick(key);
    QCOMPARE(snapshot(s), before);
}

void DispatchTest::helpChangesNothing()
{
    Scene s;
    // Marks the document changed and named, so a command that cleared either would show up in the
    // snapshot.
    App.TextChanged = true;
    App.CurrentFileName = QStringLiteral("/tmp/named.txt");
    const QStringList before = snapshot(s);
    s.f.host.messageAnswers = {MsgAnswer::OK};
    s.form().Help();
    QCOMPARE(s.f.host.shownMessages.size(), std::size_t(1));
    const MessageBoxRequest& box = s.f.host.shownMessages[0];
    QCOMPARE(box.text, QStringLiteral("For This Price You've Got To Be Kidding!"));
    QCOMPARE(box.title, QStringLiteral("Corvana Help"));
    QCOMPARE(box.buttons, MsgButtons::OK);
    QCOMPARE(box.icon, MsgIcon::Exclamation);
    QVERIFY(box.helpFile.isEmpty());
    // With its one message removed, the snapshot must equal the one taken before.
    s.f.host.shownMessages.clear();
    QCOMPARE(snapshot(s), before);
}

void DispatchTest::exitWithUnsavedChangesAsksFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("button, Cancel") << "bExit" << MsgAnswer::Cancel << false;
    QTest::newRow("button, No") << "bExit" << MsgAnswer::No << true;
    QTest::newRow("menu, Cancel") << "FileExit" << MsgAnswer::Cancel << false;
    QTest::newRow("menu, No") << "FileExit" << MsgAnswer::No << true;
    QTest::newRow("close box, Cancel") << "close" << MsgAnswer::Cancel << false;
}

void DispatchTest::exitWithUnsavedChangesAsksFirst()
{
    QFETCH(QString, how);
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, closes);
    Scene s;
    // Typing replaces the selected "beta", giving "alpha x gamma" and marking the document.
    QTest::keyClicks(s.form().RichTextBox1, QStringLiteral("x"));
    QCOMPARE(App.TextChanged, true);
    s.f.host.messageAnswers = {answer};
    if (how == QLatin1String("bExit"))
        QTest::mouseClick(s.form().Toolbar1->button(how), Qt::LeftButton);
    else if (how == QLatin1String("FileExit"))
        s.form().menuItem(how)->trigger();
    else
        s.form().close();
    QCOMPARE(s.f.host.shownMessages.size(), std::size_t(1));
    QCOMPARE(s.f.host.shownMessages[0].text, QStringLiteral("Do You Want To Save The File"));
    QCOMPARE(s.f.host.shownMessages[0].title, QStringLiteral("Warning! Text Has Changed"));
    // The window closes only when the answer is No; Cancel keeps it open.
    QCOMPARE(s.form().isVisible(), !closes);
    QCOMPARE(s.form().RichTextBox1->Text(), QStringLiteral("alpha x gamma")); // typed over the selection
}

void DispatchTest::standardKeysRunWhatTheirMenuItemRuns_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("item");
    QTest::newRow("Ctrl+N") << QKeyCombination(Qt::ControlModifier, Qt::Key_N) << "FileNew";
    QTest::newRow("Ctrl+O") << QKeyCombination(Qt::ControlModifier, Qt::Key_O) << "FileOpen";
    QTest::newRow("Ctrl+S") << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << "FileSave";
    QTest::newRow("Ctrl+P") << QKeyCombination(Qt::ControlModifier, Qt::Key_P) << "FilePrint";
    QTest::newRow("Ctrl+F") << QKeyCombination(Qt::ControlModifier, Qt::Key_F) << "SearchFind";
}

// The desktop's usual keys, pressed in the editing area, do what the menu item does;
// they are no key presses of the text, and the menus show none of them.
void DispatchTest::standardKeysRunWhatTheirMenuItemRuns()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, item);

    QStringList before, byKey, byMenu;
    {
        Scene s;
        QVERIFY(QTest::qWaitForWindowActive(s.f.form.get()));
        s.form().RichTextBox1->setFocus();
        before = snapshot(s);
        // A count of zero shows the shortcut was consumed before it could reach the text as a key
        // press.
        QSignalSpy keyPress(s.form().RichTextBox1, &RichTextBox::KeyPress);
        QTest::keyClick(s.form().RichTextBox1, keys.key(), keys.keyboardModifiers());
        byKey = snapshot(s);
        QCOMPARE(keyPress.count(), 0);
        QVERIFY2(s.f.host.unexpected.isEmpty(), qPrintable(s.f.host.unexpected.join(", ")));
        // The menu item carries no shortcut of its own, so the key works without one.
        QVERIFY(s.form().menuItem(item)->shortcut().isEmpty());
    }
    {
        Scene s;
        s.form().menuItem(item)->trigger();
        byMenu = snapshot(s);
    }
    // Guards against a key that did nothing, which would match a menu item that also did nothing.
    QVERIFY2(byKey != before, "the key did nothing");
    QCOMPARE(byKey, byMenu);
}

void DispatchTest::aSavedDocumentStaysUnchangedAfterCtrlS()
{
    Scene s;
    QVERIFY(QTest::qWaitForWindowActive(s.f.form.get()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    s.f.host.fileAnswers = {path};
    // The save dialog's answer names the document and clears its mark.
    s.form().FileSaveAs();
    QCOMPARE(App.TextChanged, false);
    // Cleared so the check after Ctrl+S sees only dialogs opened by that key.
    s.f.host.shownFileDialogs.clear();
    QTest::keyClicks(s.form().RichTextBox1, QStringLiteral("x"));
    QCOMPARE(App.TextChanged, true);
    QTest::keyClick(s.form().RichTextBox1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(App.TextChanged, false);
    QVERIFY(s.f.host.shownFileDialogs.empty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Ctrl+S wrote to the name given earlier, with no dialog, adding CR LF at the end.
    QCOMPARE(file.readAll(), QByteArray("alpha x gamma\r\n"));
    // Saved and unchanged, a second Ctrl+S leaves it so.
    QTest::keyClick(s.form().RichTextBox1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(App.TextChanged, false);
    QCOMPARE(s.form().RichTextBox1->Text(), QStringLiteral("alpha x gamma"));
}

void DispatchTest::redoKeys_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

// Redo brings back what Ctrl+Z took away and marks the document; with nothing to redo,
// the key changes nothing, the document's mark included.
void DispatchTest::redoKeys()
{
    QFETCH(QKeyCombination, keys);
    Scene s;
    QVERIFY(QTest::qWaitForWindowActive(s.f.form.get()));
    RichTextBox* box = s.form().RichTextBox1;
    box->setFocus();
    QSignalSpy keyPress(box, &RichTextBox::KeyPress);
    // Nothing to redo yet: the text, the mark and the key-press count all stay as they were.
    QTest::keyClick(box, keys.key(), keys.keyboardModifiers());
    QCOMPARE(box->Text(), Document);
    QCOMPARE(App.TextChanged, false);
    QCOMPARE(keyPress.count(), 0);

    // The typed x replaces "beta", and Ctrl+Z brings back the original text.
    QTest::keyClicks(box, QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), Document);
    // Cleared so that the mark seen next can come only from the redo.
    App.TextChanged = false;
    QTest::keyClick(box, keys.key(), keys.keyboardModifiers());
    QCOMPARE(box->Text(), QStringLiteral("alpha x gamma"));
    QCOMPARE(App.TextChanged, true);
}

int main(int argc, char* argv[])
{
    // Printing finds no printer here: a run of the tests never reaches a real one.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    // Widgets need a QApplication, built after the environment has been set.
    QApplication app(argc, argv);
    DispatchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dispatch.moc"
