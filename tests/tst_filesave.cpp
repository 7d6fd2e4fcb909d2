// The save commands through the real main window: every outcome, what lands on disk,
// and that a write that fails leaves the old file exactly as it was.
#include "DocumentScene.h"

#include "MissingInCi.h"
#include "platform/system/Platform.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

using Scene::Desk;

namespace {

const QByteArray Original = "original\r\n";

// The bytes a save must write for the text: one byte a character, or UTF-8 once the
// text has a character beyond the 8-bit set (Ω here), and a final CR LF unless the text
// ends with one.
QByteArray expectedBytes(const QString& text)
{
    const QString file = text.endsWith("\r\n") ? text : text + "\r\n";
    return file.contains(QString::fromUtf8("Ω")) ? file.toUtf8() : file.toLatin1();
}

// The folder's entries, to see that no temporary file was left behind.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class FileSaveTest : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void saveAsDialogAsked();
    void failedSaveAsIsRetriedWithoutDialog();
    void emptyDocumentWritesCrLf();
    void keepsPermissionsAndLinks();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void fullFileSystem();
    void fileSizeLimit();
    void inPlaceWriteKeepsTheOldFile_data();
    void inPlaceWriteKeepsTheOldFile();
    void theEditorOutlivesTheFileSizeLimit();
    void busyPointerNeverStays();
    void pastedCyrillicAsksForUtf8_data();
    void pastedCyrillicAsksForUtf8();
    void backToTheDialogWithTheNameChosen();
    void richTextFileIsKeptUnlessTheUserAgrees_data();
    void richTextFileIsKeptUnlessTheUserAgrees();
    void richTextQuestionIsAskedOnce();
    void aFinalLineEndIsNotDoubled();
};

void FileSaveTest::outcomes_data()
{
    QTest::addColumn<bool>("named");      // the document has the file sub/doc.txt
    QTest::addColumn<QString>("command"); // FileSave or FileSaveAs
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("folderGone"); // sub/ vanished after the open
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("dialogs");       // save dialogs expected
    QTest::addColumn<QString>("fileName");  // "before" or a name in the folder
    QTest::addColumn<QString>("writtenTo"); // the file holding the text now, or ""
    QTest::addColumn<bool>("completed");    // TextChanged false, panels of the written file

    const QStringList none;
    const QString edit = QStringLiteral(" edited");
    const QString omega = QString::fromUtf8(" Ω");
    // clang-format off
    QTest::newRow("Save, named: under its name, no dialog")
        << true << "FileSave" << edit << false << none << none
        << none << 0 << "before" << "sub/doc.txt" << true;
    QTest::newRow("Save, unnamed: asks for a name")
        << false << "FileSave" << edit << false << none << QStringList{"new.txt"}
        << none << 1 << "new.txt" << "new.txt" << true;
    QTest::newRow("Save As: the chosen path")
        << true << "FileSaveAs" << edit << false << none << QStringList{"other.txt"}
        << none << 1 << "other.txt" << "other.txt" << true;
    QTest::newRow("Save As over an existing file: replaced once the user agrees")
        << true << "FileSaveAs" << edit << false << QStringList{"Yes"} << QStringList{"existing.txt"}
        << QStringList{"replace existing.txt"} << 1 << "existing.txt" << "existing.txt" << true;
    QTest::newRow("Save As over an existing file, No: back to the dialog, another name")
        << true << "FileSaveAs" << edit << false << QStringList{"No"} << QStringList{"existing.txt", "other.txt"}
        << QStringList{"replace existing.txt"} << 2 << "other.txt" << "other.txt" << true;
    QTest::newRow("Save As over an existing file, No, then the dialog cancelled: nothing changes")
        << true << "FileSaveAs" << edit << false << QStringList{"No", "OK"} << QStringList{"existing.txt", ""}
        << QStringList{"replace existing.txt", "Save Was Canceled"} << 2 << "before" << "" << false;
    QTest::newRow("Save As over the document's own file: asked as well")
        << true << "FileSaveAs" << edit << false << QStringList{"Yes"} << QStringList{"sub/doc.txt"}
        << QStringList{"replace doc.txt"} << 1 << "sub/doc.txt" << "sub/doc.txt" << true;
    QTest::newRow("Save As, a name without extension is used as typed")
        << true << "FileSaveAs" << edit << false << none << QStringList{"noext"}
        << none << 1 << "noext" << "noext" << true;
    QTest::newRow("Save As cancelled: nothing changes")
        << true << "FileSaveAs" << edit << false << QStringList{"OK"} << QStringList{""}
        << QStringList{"Save Was Canceled"} << 1 << "before" << "" << false;
    QTest::newRow("Save As into a missing folder: error 76, the chosen path kept")
        << true << "FileSaveAs" << edit << false << QStringList{"OK"} << QStringList{"nowhere/x.txt"}
        << QStringList{"error 76"} << 1 << "nowhere/x.txt" << "" << false;
    QTest::newRow("Save As onto a folder: error 75, the chosen path kept")
        << true << "FileSaveAs" << edit << false << QStringList{"OK"} << QStringList{"folder"}
        << QStringList{"error 75"} << 1 << "folder" << "" << false;
    QTest::newRow("Save, the file's folder is gone: error 76")
        << true << "FileSave" << edit << true << QStringList{"OK"} << none
        << QStringList{"error 76"} << 0 << "before" << "" << false;
    QTest::newRow("characters beyond the 8-bit set, UTF-8 accepted: written as UTF-8")
        << true << "FileSave" << omega << false << QStringList{"Yes"} << none
        << QStringList{"charset Ω"} << 0 << "before" << "sub/doc.txt" << true;
    QTest::newRow("characters beyond the 8-bit set, UTF-8 refused on Save: nothing written")
        << true << "FileSave" << omega << false << QStringList{"No"} << none
        << QStringList{"charset Ω"} << 0 << "before" << "" << false;
    QTest::newRow("characters beyond the 8-bit set, UTF-8 refused on Save As: nothing written, the name kept")
        << true << "FileSaveAs" << omega << false << QStringList{"No"} << QStringList{"other.txt"}
        << QStringList{"charset Ω"} << 1 << "before" << "" << false;
    // clang-format on
}

void FileSaveTest::outcomes()
{
    QFETCH(bool, named);
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(bool, folderGone);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, files);
    QFETCH(QStringList, messages);
    QFETCH(int, dialogs);
    QFETCH(QString, fileName);
    QFETCH(QString, writtenTo);
    QFETCH(bool, completed);

    Desk desk;
    writeFile(desk.path("sub/doc.txt"), Original);
    writeFile(desk.path("existing.txt"), "an older file, longer than the text");
    QDir().mkpath(desk.path("folder"));
    desk.open("sub/doc.txt");
    if (!named)
        desk.f.form->FileNew();
    desk.type(typed);
    if (folderGone)
        QDir(desk.path("sub")).removeRecursively();
    desk.forgetShown();
    const QStringList before = entries(desk.dir.path());

    const QString text = desk.text();
    const QString nameBefore = App.CurrentFileName;
    const QStringList panelsBefore = desk.panels();
    desk.answer(answers, files);
    if (command == "FileSave")
        desk.f.form->FileSave();
    else
        desk.f.form->FileSaveAs();

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QCOMPARE(int(desk.f.host.shownFileDialogs.size()), dialogs);
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(desk.text(), text);
    QCOMPARE(App.CurrentFileName, fileName == "before" ? nameBefore : desk.path(fileName));
    QCOMPARE(App.TextChanged, !completed);
    QCOMPARE(desk.panels(), completed ? Scene::panelsFor(App.CurrentFileName) : panelsBefore);
    if (!writtenTo.isEmpty()) {
        QCOMPARE(Scene::readBytes(desk.path(writtenTo)), expectedBytes(text));
        QCOMPARE(desk.panels().at(2), QString::number(expectedBytes(text).size()) + " Bytes");
    }
    if (writtenTo != "sub/doc.txt" && !folderGone)
        QCOMPARE(Scene::readBytes(desk.path("sub/doc.txt")), Original);
    if (writtenTo != "existing.txt")
        QCOMPARE(Scene::readBytes(desk.path("existing.txt")), QByteArray("an older file, longer than the text"));
    // Nothing else appeared: no temporary file, no half-made file.
    QStringList expected = before;
    if (!writtenTo.isEmpty() && !writtenTo.contains('/') && !expected.contains(writtenTo)) {
        expected << writtenTo;
        expected.sort();
    }
    QCOMPARE(entries(desk.dir.path()), expected);
}

void FileSaveTest::saveAsDialogAsked()
{
    Desk desk;
    writeFile(desk.path("a.txt"), "a");
    desk.open("a.txt");
    desk.answer({}, {"b.txt"});
    desk.f.form->FileSaveAs();
    const FileDialogRequest& r = desk.f.host.shownFileDialogs.back();
    QCOMPARE(r.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(r.fileName, QString()); // empty even right after an open
    QCOMPARE(r.nameFilters, (QStringList{"text (*.txt)", "ini (*.ini)", "all (*)"}));
    QCOMPARE(r.selectedFilter, 0);
    QVERIFY(desk.f.form->CommonDialog1.CancelError);
    QCOMPARE(desk.f.form->CommonDialog1.FileName, desk.path("b.txt"));

    desk.answer({"OK"}, {""});
    desk.f.form->FileSaveAs();
    QCOMPARE(desk.f.form->CommonDialog1.FileName, QString()); // a cancelled dialog forgets
    QVERIFY(desk.f.host.unexpected.isEmpty());
}

// After a save-as that could not write, the document is named after the place chosen,
// and the next Save tries it again, without a dialog.
void FileSaveTest::failedSaveAsIsRetriedWithoutDialog()
{
    Desk desk;
    desk.type("text");
    desk.answer({"OK"}, {"later/x.txt"});
    desk.f.form->FileSaveAs();
    QCOMPARE(App.CurrentFileName, desk.path("later/x.txt"));
    QVERIFY(App.TextChanged);

    QVERIFY(QDir().mkpath(desk.path("later")));
    desk.forgetShown();
    desk.f.form->FileSave();
    QVERIFY(desk.f.host.shownFileDialogs.empty());
    QVERIFY(desk.f.host.shownMessages.empty());
    QCOMPARE(Scene::readBytes(desk.path("later/x.txt")), QByteArray("text\r\n"));
    QVERIFY(!App.TextChanged);
}

void FileSaveTest::emptyDocumentWritesCrLf()
{
    Desk desk;
    desk.answer({}, {"empty.txt"});
    desk.f.form->FileSave();
    QCOMPARE(Scene::readBytes(desk.path("empty.txt")), QByteArray("\r\n"));
    QCOMPARE(desk.panels().at(2), QStringLiteral("2 Bytes"));
}

void FileSaveTest::keepsPermissionsAndLinks()
{
    Desk desk;
    const QString target = writeFile(desk.path("target.txt"), Original);
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, desk.path("link.txt")));
    desk.open("link.txt");
    desk.type("more");
    desk.f.form->FileSave();
    QVERIFY(QFileInfo(desk.path("link.txt")).isSymLink());
    QCOMPARE(Scene::readBytes(target), QByteArray("original\r\nmore\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void FileSaveTest::readOnlyFolder_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("onDisk"); // the file afterwards
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("read-only file: error 70, the old file kept")
        << false << "FileSave" << Original << QStringList{"error 70"};
    QTest::newRow("writable file: written in place")
        << true << "FileSave" << QByteArray("original\r\nX\r\n") << QStringList{};
    QTest::newRow("a new file: error 70") << true << "FileSaveAs" << QByteArray("<missing>") << QStringList{"error 70"};
}

// A folder that takes no new file. Permission bits don't hold for root, so the save
// runs with an unprivileged effective user there.
void FileSaveTest::readOnlyFolder()
{
    QFETCH(bool, fileWritable);
    QFETCH(QString, command);
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, messages);

    Desk desk;
    QVERIFY(QFile::setPermissions(desk.dir.path(), QFileDevice::Permissions(0x7755)));
    const QString folder = desk.path("ro");
    const QString path = writeFile(folder + "/doc.txt", Original);
    desk.open("ro/doc.txt");
    desk.type("X");
    QVERIFY(QFile::setPermissions(path,
                                  fileWritable ? QFileDevice::Permissions(0x6666) : QFileDevice::Permissions(0x4444)));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)); });
    desk.forgetShown();
    {
        const Scene::Unprivileged user;
        if (!user.ok)
            SKIP_OR_FAIL_IN_CI("running as root and the user can't be changed: permission bits would not hold");
        if (command == "FileSave") {
            desk.f.form->FileSave();
        } else {
            desk.answer({"OK"}, {"ro/new.txt"});
            desk.f.form->FileSaveAs();
        }
    }
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    const QString written = command == "FileSave" ? path : folder + "/new.txt";
    QCOMPARE(Scene::readBytes(written), onDisk);
    QCOMPARE(App.TextChanged, !messages.isEmpty());
    QCOMPARE(entries(folder), QStringList{"doc.txt"}); // nothing could be made there
    if (command == "FileSaveAs")
        QCOMPARE(App.CurrentFileName, written);
}

// A file system that runs out of space while the new text is written: the old file is
// still there, byte for byte, and the user is told.
void FileSaveTest::fullFileSystem()
{
    Desk desk;
    const QString mountPoint = desk.path("small");
    QVERIFY(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
        SKIP_OR_FAIL_IN_CI(QStringLiteral("no small file system to fill: mounting a tmpfs failed (%1)")
                               .arg(QString::fromLocal8Bit(strerror(errno))));
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });

    const QString path = writeFile(mountPoint + "/doc.txt", Original);
    desk.open("small/doc.txt");
    // Fill what is left with another file.
    {
        QFile filler(mountPoint + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    desk.box().setText(QStringLiteral("a line of text\r\n").repeated(2000));
    desk.type("X");
    desk.forgetShown();
    desk.answer({"OK"});
    desk.f.form->FileSave();

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"error 61"});
    QCOMPARE(Scene::readBytes(path), Original);
    QCOMPARE(entries(mountPoint), (QStringList{"doc.txt", "filler"}));
    QVERIFY(App.TextChanged);
}

// The same through a limit on the size of files a process may write, which works
// wherever the tests run.
void FileSaveTest::fileSizeLimit()
{
    Desk desk;
    const QString path = writeFile(desk.path("doc.txt"), Original);
    desk.open("doc.txt");
    desk.box().setText(QStringLiteral("a line of text\r\n").repeated(2000));
    desk.type("X");
    desk.forgetShown();
    desk.answer({"OK"});

    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    desk.f.form->FileSave();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"error 61"});
    QCOMPARE(Scene::readBytes(path), Original);
    QCOMPARE(entries(desk.dir.path()), QStringList{"doc.txt"});
    QCOMPARE(desk.panels(), Scene::panelsFor(path));
    QVERIFY(App.TextChanged);
}

void FileSaveTest::inPlaceWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("limit"); // "full disk", "size limit" or "none"
    QTest::addColumn<QString>("text");  // the document as saved
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("messages");

    const QString longText = QStringLiteral("a line of text\r\n").repeated(2000);
    QTest::newRow("a full file system: error 61, the old file kept")
        << "full disk" << longText << Original << QStringList{"error 61"};
    // A file system whose files can't have room reserved ahead: the C library stands in
    // by writing zeros beyond the end until the disk is full.
    QTest::newRow("a full file system that reserves no room: error 61, the old file kept")
        << "full disk, no reservations" << longText << Original << QStringList{"error 61"};
    QTest::newRow("a limit on the file's size: error 61, the old file kept")
        << "size limit" << longText << Original << QStringList{"error 61"};
    QTest::newRow("room enough: the longer text written")
        << "none" << longText << expectedBytes(longText) << QStringList{};
    QTest::newRow("a shorter text: the file shrinks to it") << "none"
                                                            << "ab" << QByteArray("ab\r\n") << QStringList{};
}

// A folder that takes no new file, so the file is rewritten where it lies; when the
// new text doesn't fit, the old file is still there byte for byte.
void FileSaveTest::inPlaceWriteKeepsTheOldFile()
{
    QFETCH(QString, limit);
    QFETCH(QString, text);
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, messages);

    Desk desk;
    QVERIFY(QFile::setPermissions(desk.dir.path(), QFileDevice::Permissions(0x7755)));
    const QString folder = desk.path("ro");
    QVERIFY(QDir().mkpath(folder));
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });
    const bool full = limit.startsWith(QLatin1String("full disk"));
    if (limit == "full disk") {
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted)
            SKIP_OR_FAIL_IN_CI(QStringLiteral("no small file system to fill: mounting a tmpfs failed (%1)")
                                   .arg(QString::fromLocal8Bit(strerror(errno))));
    } else if (full) {
        // A second extended file system of 256 KB in a file, which keeps no room ahead.
        const QStringList sbin{"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
        const QString mkfs = QStandardPaths::findExecutable("mkfs.ext2", sbin);
        const QString mountTool = QStandardPaths::findExecutable("mount", sbin);
        if (mkfs.isEmpty() || mountTool.isEmpty())
            SKIP_OR_FAIL_IN_CI("no mkfs.ext2 or mount to make a small file system with");
        const QString image = desk.path("small.img");
        {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(256 * 1024));
        }
        QVERIFY(QProcess::execute(mkfs, {"-q", "-F", image}) == 0);
        mounted = QProcess::execute(mountTool, {"-o", "loop", image, folder}) == 0;
        if (!mounted)
            SKIP_OR_FAIL_IN_CI("no small file system to fill: a file system in a file (a loop device) won't mount");
    }
    const QString path = writeFile(folder + "/doc.txt", Original);
    desk.open("ro/doc.txt");
    if (full) {
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QStringList entriesBefore = entries(folder);
    desk.box().setText(text);
    App.TextChanged = true; // as if typed
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
    const auto writable = qScopeGuard([&] { QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)); });
    desk.forgetShown();
    desk.answer(messages.isEmpty() ? QStringList{} : QStringList{"OK"});

    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    const auto restoreSignal = qScopeGuard([&] { std::signal(SIGXFSZ, oldSignal); });
    {
        const Scene::Unprivileged user;
        if (!user.ok)
            SKIP_OR_FAIL_IN_CI("running as root and the user can't be changed: permission bits would not hold");
        QVERIFY2(!QFile(folder + "/probe").open(QIODevice::WriteOnly), "the folder still takes new files");
        if (limit == "size limit") {
            rlimit small = old;
            small.rlim_cur = 4096;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        desk.f.form->FileSave();
        ::setrlimit(RLIMIT_FSIZE, &old);
    }

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QCOMPARE(Scene::readBytes(path), onDisk);
    QCOMPARE(entries(folder), entriesBefore); // nothing could be made there
    QCOMPARE(App.TextChanged, !messages.isEmpty());
}

// The editor as it starts, without a test's own signal handling: passing the limit
// is a write error like a full disk, and the editor goes on.
void FileSaveTest::theEditorOutlivesTheFileSizeLimit()
{
    Platform::initialise();
    Desk desk;
    const QString path = writeFile(desk.path("doc.txt"), Original);
    desk.open("doc.txt");
    desk.box().setText(QStringLiteral("a line of text\r\n").repeated(2000));
    desk.type("X");
    desk.forgetShown();
    desk.answer({"OK"});

    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    desk.f.form->FileSave();
    ::setrlimit(RLIMIT_FSIZE, &old);

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"error 61"});
    QCOMPARE(Scene::readBytes(path), Original);
    QVERIFY(App.TextChanged);
}

void FileSaveTest::busyPointerNeverStays()
{
    Desk desk;
    desk.type("a");
    desk.answer({}, {"a.txt"});
    desk.f.form->FileSave();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    desk.answer({"OK"}, {"nowhere/a.txt"});
    desk.f.form->FileSaveAs();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    desk.type(QString::fromUtf8("Ω"));
    desk.answer({"No"});
    desk.f.form->FileSave();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(desk.f.host.unexpected.isEmpty());
}

void FileSaveTest::pastedCyrillicAsksForUtf8_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Yes: the file is UTF-8, and so is the next save") << "Yes";
    QTest::newRow("No: nothing is written, the document stays changed") << "No";
}

// An 8-bit document with Cyrillic pasted in: written as UTF-8 once the user agrees,
// never as question marks.
void FileSaveTest::pastedCyrillicAsksForUtf8()
{
    QFETCH(QString, answer);

    Desk desk;
    const QString path = writeFile(desk.path("doc.txt"), "caf\xe9\r\n");
    desk.open("doc.txt");
    const QStringList panelsBefore = desk.panels();
    QTextCursor end = desk.box().textCursor();
    end.movePosition(QTextCursor::End);
    desk.box().setTextCursor(end);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Привет, мир"));
    desk.f.form->EditPaste();
    QVERIFY(App.TextChanged);
    desk.forgetShown();

    desk.answer({answer});
    desk.f.form->FileSave();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"charset 9: П р и в е т м"});
    const QByteArray utf8 = QString::fromUtf8("café\r\nПривет, мир\r\n").toUtf8();
    if (answer == "No") {
        QCOMPARE(Scene::readBytes(path), QByteArray("caf\xe9\r\n"));
        QVERIFY(App.TextChanged);
        QCOMPARE(desk.panels(), panelsBefore);
        QCOMPARE(App.CurrentFileName, path);
        return;
    }
    QCOMPARE(Scene::readBytes(path), utf8);
    QVERIFY(!App.TextChanged);
    QCOMPARE(desk.panels().at(2), QString::number(utf8.size()) + " Bytes");
    // The document is UTF-8 from now on: the next save asks nothing.
    desk.forgetShown();
    desk.type("!");
    desk.f.form->FileSave();
    QVERIFY(desk.f.host.shownMessages.empty());
    QCOMPARE(Scene::readBytes(path), QString::fromUtf8("café\r\nПривет, мир!\r\n").toUtf8());
}

// No to the replace question returns to the save dialog, in the same folder with the
// name that was chosen.
void FileSaveTest::backToTheDialogWithTheNameChosen()
{
    Desk desk;
    writeFile(desk.path("old.txt"), Original);
    desk.type("text");
    desk.answer({"No", "Yes"}, {"old.txt", "old.txt"});
    desk.f.form->FileSaveAs();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, (QStringList{"replace old.txt", "replace old.txt"}));
    QCOMPARE(desk.f.host.shownFileDialogs.size(), std::size_t(2));
    QCOMPARE(desk.f.host.shownFileDialogs[0].fileName, QString());
    QCOMPARE(desk.f.host.shownFileDialogs[1].fileName, desk.path("old.txt"));
    QCOMPARE(desk.f.host.shownFileDialogs[1].kind, FileDialogRequest::Kind::Save);
    QCOMPARE(Scene::readBytes(desk.path("old.txt")), QByteArray("text\r\n"));
    QVERIFY(desk.f.host.unexpected.isEmpty());

    // A folder is no file to replace: the save reports it without the question.
    QDir().mkpath(desk.path("folder"));
    desk.forgetShown();
    desk.answer({"OK"}, {"folder"});
    desk.f.form->FileSaveAs();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"error 75"});
}

void FileSaveTest::richTextFileIsKeptUnlessTheUserAgrees_data()
{
    QTest::addColumn<QString>("command"); // FileSave, FileSaveAs, FileOpen, FileNew or close
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("replaced");    // doc.rtf now holds the plain text
    QTest::addColumn<bool>("commandWent"); // the open dialog showed, the document emptied, the window closed

    const QStringList none;
    // clang-format off
    QTest::newRow("Save, No: nothing written, the save not done")
        << "FileSave" << QStringList{"No"} << none << QStringList{"rtf doc.rtf"} << false << false;
    QTest::newRow("Save, Yes: the plain text written")
        << "FileSave" << QStringList{"Yes"} << none << QStringList{"rtf doc.rtf"} << true << true;
    QTest::newRow("Save As another name: no question, the file kept")
        << "FileSaveAs" << none << QStringList{"copy.txt"} << none << false << true;
    QTest::newRow("Save As onto the same file, the dialog's Yes, then No: nothing written")
        << "FileSaveAs" << QStringList{"Yes", "No"} << QStringList{"doc.rtf"}
        << QStringList{"replace doc.rtf", "rtf doc.rtf"} << false << false;
    QTest::newRow("Save As onto the same file, Yes to both: the plain text written")
        << "FileSaveAs" << QStringList{"Yes", "Yes"} << QStringList{"doc.rtf"}
        << QStringList{"replace doc.rtf", "rtf doc.rtf"} << true << true;
    QTest::newRow("Open, prompt Yes, No to the question: the open stops")
        << "FileOpen" << QStringList{"Yes", "No"} << none << QStringList{"prompt", "rtf doc.rtf"} << false << false;
    QTest::newRow("Open, prompt Yes, Yes to the question: saved, then the open dialog")
        << "FileOpen" << QStringList{"Yes", "Yes", "OK"} << QStringList{""}
        << QStringList{"prompt", "rtf doc.rtf", "No File Selected"} << true << true;
    QTest::newRow("New, prompt Yes, No to the question: the document stays")
        << "FileNew" << QStringList{"Yes", "No"} << none << QStringList{"prompt", "rtf doc.rtf"} << false << false;
    QTest::newRow("closing, prompt Yes, No to the question: the window stays open")
        << "close" << QStringList{"Yes", "No"} << none << QStringList{"prompt", "rtf doc.rtf"} << false << false;
    QTest::newRow("closing, prompt Yes, Yes to the question: saved and closed")
        << "close" << QStringList{"Yes", "Yes"} << none << QStringList{"prompt", "rtf doc.rtf"} << true << true;
    // clang-format on
}

// Twice a document's plain text was written over the RTF file it came from by an Enter
// on the unsaved-changes prompt: the formatting, tables and pictures were gone. Now the
// user is asked first, No the default, and No is a save that did not complete.
void FileSaveTest::richTextFileIsKeptUnlessTheUserAgrees()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, files);
    QFETCH(QStringList, messages);
    QFETCH(bool, replaced);
    QFETCH(bool, commandWent);

    Desk desk;
    const QByteArray rtf = "{\\rtf1\\ansi Hello \\b World\\b0\\par}";
    const QString path = writeFile(desk.path("doc.rtf"), rtf);
    desk.open("doc.rtf");
    desk.type(" more");
    const QString text = desk.text();
    const QStringList panels = desk.panels();
    desk.forgetShown();
    desk.answer(answers, files);
    if (command == "FileSave")
        desk.f.form->FileSave();
    else if (command == "FileSaveAs")
        desk.f.form->FileSaveAs();
    else if (command == "FileOpen")
        desk.f.form->FileOpen();
    else if (command == "FileNew")
        desk.f.form->FileNew();
    else
        desk.f.form->close();

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(Scene::readBytes(path), replaced ? (text + "\r\n").toLatin1() : rtf);
    if (command == "FileSaveAs" && files == QStringList{"copy.txt"})
        QCOMPARE(Scene::readBytes(desk.path("copy.txt")), (text + "\r\n").toLatin1());
    if (command == "FileOpen")
        QCOMPARE(desk.f.host.shownFileDialogs.size(), std::size_t(commandWent ? 1 : 0));
    if (command == "FileNew")
        QCOMPARE(desk.text().isEmpty(), commandWent);
    if (command == "close")
        QCOMPARE(desk.f.form->isVisible(), !commandWent);
    if (!commandWent) {
        // As after a cancelled save: the document as it was, still changed.
        QCOMPARE(desk.text(), text);
        QCOMPARE(App.CurrentFileName, path);
        QCOMPARE(App.TextChanged, true);
        QCOMPARE(desk.panels(), panels);
    }
}

// Once the user has agreed, the later saves of the document write without asking; a
// document saved elsewhere is asked about again only when saved back onto the RTF file.
void FileSaveTest::richTextQuestionIsAskedOnce()
{
    Desk desk;
    const QString path = writeFile(desk.path("doc.rtf"), "{\\rtf1\\ansi Hello\\par}");
    desk.open("doc.rtf");
    desk.answer({"Yes"});
    desk.f.form->FileSave();
    desk.type(" again");
    desk.f.form->FileSave();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"rtf doc.rtf"});
    QCOMPARE(Scene::readBytes(path), (desk.text() + "\r\n").toLatin1());

    // Another RTF file, saved elsewhere first: no question there, nor on the next Save.
    const QByteArray rtf = "{\\rtf1\\ansi Other\\par}";
    const QString other = writeFile(desk.path("other.rtf"), rtf);
    desk.open("other.rtf");
    desk.forgetShown();
    desk.answer({}, {"copy.txt"});
    desk.f.form->FileSaveAs();
    desk.type(" edited");
    desk.f.form->FileSave();
    QVERIFY(desk.f.host.shownMessages.empty());
    // Back onto the RTF file it came from, through a link to it: asked; No keeps it.
    desk.type(" more");
    QVERIFY(QFile::link(other, desk.path("link.rtf")));
    desk.answer({"Yes", "No"}, {"link.rtf"});
    desk.f.form->FileSaveAs();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, (QStringList{"replace link.rtf", "rtf link.rtf"}));
    QCOMPARE(Scene::readBytes(other), rtf);
    QVERIFY(App.TextChanged);
    // A new document has no RTF file behind it.
    desk.answer({"No"});
    desk.f.form->FileNew();
    desk.type("new");
    desk.forgetShown();
    desk.answer({"Yes"}, {"other.rtf"});
    desk.f.form->FileSaveAs();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"replace other.rtf"});
    QCOMPARE(Scene::readBytes(other), QByteArray("new\r\n"));
    QVERIFY(desk.f.host.unexpected.isEmpty());
}

// A document that ends with a line end is written without another one; one that does
// not gets one, so what is read back is what was saved.
void FileSaveTest::aFinalLineEndIsNotDoubled()
{
    Desk desk;
    desk.type("one");
    QTest::keyClick(&desk.box(), Qt::Key_Return);
    desk.type("two");
    QTest::keyClick(&desk.box(), Qt::Key_Return);
    desk.answer({}, {"lines.txt"});
    desk.f.form->FileSave();
    QCOMPARE(Scene::readBytes(desk.path("lines.txt")), QByteArray("one\r\ntwo\r\n"));
    QCOMPARE(desk.panels().at(2), QStringLiteral("10 Bytes"));
    QTest::keyClick(&desk.box(), Qt::Key_Backspace);
    desk.f.form->FileSave();
    QCOMPARE(Scene::readBytes(desk.path("lines.txt")), QByteArray("one\r\ntwo\r\n"));
    QVERIFY(desk.f.host.unexpected.isEmpty());
}

QTEST_MAIN(FileSaveTest)
#include "tst_filesave.moc"
