// The open command through the real main window: every outcome of the command, the
// status panels, the dialog's memory of the last file, and what a load keeps of a file.
#include "DocumentScene.h"
#include "ProcessMemory.h"

#include "document/FileStatus.h"
#include "platform/system/CommonDialog.h"
#include "platform/text/Codec8Bit.h"
#include "platform/widgets/Toolbar.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <sys/resource.h>

using Scene::Desk;

namespace {

// Previous ends with CR LF. Next has a CR LF between its lines but none at the end, and a loaded
// document's text is compared with Next read as Latin-1.
const QByteArray Previous = "previous\r\n";
const QByteArray Next = "next\r\nfile";

// Turns the recorded file dialogs, in the order they were shown, into "open" or "save". This lets
// a row list its expected dialogs as strings. Any kind other than Open counts as "save".
QStringList dialogKinds(const ScriptedModalHost& host)
{
    QStringList kinds;
    for (const FileDialogRequest& r : host.shownFileDialogs)
        kinds << (r.kind == FileDialogRequest::Kind::Open ? QStringLiteral("open") : QStringLiteral("save"));
    return kinds;
}

// Builds UTF-16 bytes starting with the byte-order mark FF FE for little-endian or FE FF for
// big-endian. Callers drop the mark with mid(2). Each QChar is one 16-bit unit, so characters
// beyond the basic plane arrive as surrogate pairs. For example, 'A' (0x41) becomes 41 00
// little-endian and 00 41 big-endian.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff), high = char(c.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

} // namespace

// Each slot builds its own Desk, writes files into its folder and drives the window's commands or
// sends drag events. The scripted host records every box and dialog shown, and the checks read
// those records.
class FileOpenTest : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void openDialogAsked();
    void dialogRemembersTheLastFile();
    void statusPanelsComeFromTheFileOnDisk_data();
    void statusPanelsComeFromTheFileOnDisk();
    void reopeningReadsTheFileAgain();
    void everyByteSurvivesARoundTrip_data();
    void everyByteSurvivesARoundTrip();
    void richTextIsShownFormattedAndSavedAsPlainText();
    void busyPointerDuringTheLoadOnly();
    void eachCharacterSetIsShownAndWrittenBack_data();
    void eachCharacterSetIsShownAndWrittenBack();
    void theNextSaveKeepsTheCharacterSet_data();
    void theNextSaveKeepsTheCharacterSet();
    void aFileTooLargeIsRefusedBeforeItIsRead_data();
    void aFileTooLargeIsRefusedBeforeItIsRead();
    void aDroppedFileOpensAsTheOpenCommandOpensIt_data();
    void aDroppedFileOpensAsTheOpenCommandOpensIt();
    void droppedTextIsInsertedWhereItFalls();
};

// In fileName, "before" means the name held before the command, an empty string means no name, and
// anything else is a path inside the desk's folder.
void FileOpenTest::outcomes_data()
{
    QTest::addColumn<bool>("changed");         // typed into before the command
    QTest::addColumn<bool>("named");           // the document has a file name
    QTest::addColumn<QString>("typed");        // what was typed, when changed
    QTest::addColumn<bool>("folderGone");      // the document's folder vanished meanwhile
    QTest::addColumn<QStringList>("answers");  // message boxes
    QTest::addColumn<QStringList>("files");    // file dialogs
    QTest::addColumn<QStringList>("messages"); // boxes expected
    QTest::addColumn<QStringList>("dialogs");  // file dialogs expected
    QTest::addColumn<bool>("loaded");          // the document is next.txt's content
    QTest::addColumn<QString>("fileName");     // "before", "" or a name in the folder
    QTest::addColumn<bool>("panelsOfLoaded");  // panels name next.txt, else as before
    QTest::addColumn<bool>("textChanged");
    QTest::addColumn<QString>("savedTo"); // file that now holds the edited text

    const QStringList none;
    const QString edit = QStringLiteral("edit");
    // clang-format off
    QTest::newRow("no changes: loads without a prompt")
        << false << true << edit << false << none << QStringList{"next.txt"}
        << none << QStringList{"open"} << true << "next.txt" << true << false << "";
    QTest::newRow("prompt Cancel: nothing changes")
        << true << true << edit << false << QStringList{"Cancel"} << none
        << QStringList{"prompt"} << none << false << "before" << false << true << "";
    QTest::newRow("prompt No: loads, the edits are gone")
        << true << true << edit << false << QStringList{"No"} << QStringList{"next.txt"}
        << QStringList{"prompt"} << QStringList{"open"} << true << "next.txt" << true << false << "";
    QTest::newRow("prompt Yes, named: saves, then loads")
        << true << true << edit << false << QStringList{"Yes"} << QStringList{"next.txt"}
        << QStringList{"prompt"} << QStringList{"open"} << true << "next.txt" << true << false << "sub/prev.txt";
    QTest::newRow("prompt Yes, unnamed: save as, then loads")
        << true << false << edit << false << QStringList{"Yes"} << QStringList{"saved.txt", "next.txt"}
        << QStringList{"prompt"} << QStringList{"save", "open"} << true << "next.txt" << true << false << "saved.txt";
    QTest::newRow("prompt Yes, save dialog cancelled: no open dialog")
        << true << false << edit << false << QStringList{"Yes", "OK"} << QStringList{""}
        << QStringList{"prompt", "Save Was Canceled"} << QStringList{"save"} << false << "before" << false << true << "";
    QTest::newRow("prompt Yes, the write fails: no open dialog")
        << true << true << edit << true << QStringList{"Yes", "OK"} << none
        << QStringList{"prompt", "error 76"} << none << false << "before" << false << true << "";
    // The folder nowhere does not exist, so Save As cannot write x.txt. The name chosen in the
    // dialog still becomes the document's name, while text, panels and the changed flag stay.
    QTest::newRow("prompt Yes, unnamed, save as can't write: no open dialog, the chosen name kept")
        << true << false << edit << false << QStringList{"Yes", "OK"} << QStringList{"nowhere/x.txt"}
        << QStringList{"prompt", "error 76"} << QStringList{"save"} << false << "nowhere/x.txt" << false << true << "";
    QTest::newRow("prompt Yes, lost characters refused: no open dialog")
        << true << true << QString::fromUtf8("Ω") << false << QStringList{"Yes", "No"} << none
        << QStringList{"prompt", "charset Ω"} << none << false << "before" << false << true << "";
    // After No, an empty answer cancels the open dialog and a box follows. The name is cleared,
    // yet the text, panels and changed flag stay as they were.
    QTest::newRow("open dialog cancelled: the name is forgotten, the panels stay")
        << true << true << edit << false << QStringList{"No", "OK"} << QStringList{""}
        << QStringList{"prompt", "No File Selected"} << QStringList{"open"} << false << "" << false << true << "";
    // Unchanged, so there is no prompt. The name of a file that doesn't exist is kept although
    // nothing is loaded, and the box after it is answered OK.
    QTest::newRow("a typed name of a missing file stays the name")
        << false << true << edit << false << QStringList{"OK"} << QStringList{"missing.txt"}
        << QStringList{"No File Selected"} << QStringList{"open"} << false << "missing.txt" << false << false << "";
    // The folder made in the setup is chosen in the open dialog. It cannot be read as a file, so
    // an error box follows and the folder's path becomes the name.
    QTest::newRow("a folder can't be read: the error box")
        << true << true << edit << false << QStringList{"No", "OK"} << QStringList{"folder"}
        << QStringList{"prompt", "error 75"} << QStringList{"open"} << false << "folder" << false << true << "";
    // clang-format on
}

void FileOpenTest::outcomes()
{
    QFETCH(bool, changed);
    QFETCH(bool, named);
    QFETCH(QString, typed);
    QFETCH(bool, folderGone);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, files);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, loaded);
    QFETCH(QString, fileName);
    QFETCH(bool, panelsOfLoaded);
    QFETCH(bool, textChanged);
    QFETCH(QString, savedTo);

    Desk desk;
    writeFile(desk.path("sub/prev.txt"), Previous);
    writeFile(desk.path("next.txt"), Next);
    // Made for the row that picks a folder in the open dialog.
    QDir().mkpath(desk.path("folder"));
    desk.open("sub/prev.txt");
    if (!named) {
        // FileNew on the unchanged document drops the name without a prompt. Panel 1 then gets a
        // distinct text so the rows can tell whether the panels were rewritten.
        desk.f.form->FileNew();
        // The panels still show a file, as after a cancelled open dialog.
        desk.f.form->StatusBar1->setPanelText(1, QStringLiteral("earlier"));
    }
    if (changed)
        desk.type(typed);
    // Guards the setup: typing must set the changed flag, and opening or FileNew must leave it
    // clear.
    QCOMPARE(App.TextChanged, changed);
    if (folderGone)
        QDir(desk.path("sub")).removeRecursively();
    // Taken after the setup, so the comparisons below see only what FileOpen showed.
    desk.forgetShown();

    const QString textBefore = desk.text();
    const QString nameBefore = App.CurrentFileName;
    const QStringList panelsBefore = desk.panels();
    desk.answer(answers, files);
    desk.f.form->FileOpen();

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QCOMPARE(dialogKinds(desk.f.host), dialogs);
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(desk.text(), loaded ? QString::fromLatin1(Next) : textBefore);
    // Maps the fileName column onto the expected name: the name taken before, no name at all, or a
    // full path in the desk's folder.
    QCOMPARE(App.CurrentFileName, fileName == "before" ? nameBefore
                                  : fileName.isEmpty() ? QString()
                                                       : desk.path(fileName));
    // Scene::panelsFor gives the panels expected after a load of next.txt. Rows that load nothing
    // must keep the panels taken before the command.
    QCOMPARE(desk.panels(), panelsOfLoaded ? Scene::panelsFor(desk.path("next.txt")) : panelsBefore);
    QCOMPARE(App.TextChanged, textChanged);
    if (!savedTo.isEmpty())
        QCOMPARE(Scene::readBytes(desk.path(savedTo)), (textBefore + "\r\n").toLatin1());
    // prev.txt keeps its bytes unless the row saved into it or removed its folder. next.txt is
    // never written by the open command.
    if (!folderGone && savedTo != "sub/prev.txt")
        QCOMPARE(Scene::readBytes(desk.path("sub/prev.txt")), Previous);
    QCOMPARE(Scene::readBytes(desk.path("next.txt")), Next);
}

// The open dialog's request carries Qt name filters with a zero-based selection. The component
// itself keeps the pipe-separated filter string with FilterIndex 1, and its "*.*" appears as "*"
// in the request.
void FileOpenTest::openDialogAsked()
{
    Desk desk;
    writeFile(desk.path("a.txt"), "a");
    desk.open("a.txt");
    QCOMPARE(desk.f.host.shownFileDialogs.size(), std::size_t(1));
    const FileDialogRequest& r = desk.f.host.shownFileDialogs.front();
    QCOMPARE(r.kind, FileDialogRequest::Kind::Open);
    QCOMPARE(r.nameFilters, (QStringList{"text (*.txt)", "ini (*.ini)", "all (*)"}));
    QCOMPARE(r.selectedFilter, 0);
    QCOMPARE(r.fileName, QString());
    QCOMPARE(desk.f.form->CommonDialog1.Filter, QStringLiteral("text (*.txt)|*.txt|ini (*.ini)|*.ini|all (*.*)|*.*"));
    QCOMPARE(desk.f.form->CommonDialog1.FilterIndex, 1);
}

// The one dialog component keeps the path it returned last, whichever command showed it.
void FileOpenTest::dialogRemembersTheLastFile()
{
    Desk desk;
    writeFile(desk.path("a.txt"), "a");
    // Answers OK to a box and cancels the file dialog. It returns the name the open dialog started
    // with, so each call shows what the component remembered.
    auto lastOpenDialogName = [&] {
        desk.answer({"OK"}, {""});
        desk.f.form->OpenFile();
        return desk.f.host.shownFileDialogs.back().fileName;
    };

    desk.open("a.txt");
    desk.answer({}, {"b.txt"});
    desk.f.form->FileSaveAs();
    QCOMPARE(desk.f.host.shownFileDialogs.back().fileName, QString()); // Save As starts empty
    desk.f.form->FileNew();
    desk.answer({}, {"a.txt"});
    desk.f.form->OpenFile();
    QCOMPARE(desk.f.host.shownFileDialogs.back().fileName, desk.path("b.txt"));
    // A cancelled open dialog earlier is not needed here: FileNew alone is shown to leave the
    // component's name at b.txt's successor a.txt.
    desk.f.form->FileNew(); // a new document leaves the dialog's name alone
    QCOMPARE(lastOpenDialogName(), desk.path("a.txt"));
    // The first call cancelled its dialog, and the second call finds the remembered name empty.
    QCOMPARE(lastOpenDialogName(), QString()); // after a cancelled dialog, empty
    QVERIFY(desk.f.host.unexpected.isEmpty());
}

// The size panel has no singular form: one byte shows as "1 Bytes".
void FileOpenTest::statusPanelsComeFromTheFileOnDisk_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QString>("size");

    QTest::newRow("75 bytes") << QByteArray(75, 'x') << QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)) << "75 Bytes";
    QTest::newRow("empty file") << QByteArray() << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "0 Bytes";
    QTest::newRow("one byte at midnight") << QByteArray("1") << QDateTime(QDate(2024, 2, 29), QTime(0, 0)) << "1 Bytes";
}

void FileOpenTest::statusPanelsComeFromTheFileOnDisk()
{
    QFETCH(QByteArray, content);
    QFETCH(QDateTime, modified);
    QFETCH(QString, size);

    Desk desk;
    const QString path = writeFile(desk.path("f.txt"), content);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    desk.open("f.txt");
    QCOMPARE(desk.panels(), (QStringList{path, FileStatus::dateText(modified, QLocale::system()), size}));
    QCOMPARE(desk.text(), QString::fromLatin1(content));
    QCOMPARE(App.TextChanged, false);
    // When the time is midnight, the date panel is the locale's short date alone, with no time.
    if (modified.time() == QTime(0, 0))
        QCOMPARE(desk.panels().at(1), QLocale::system().toString(modified.date(), QLocale::ShortFormat));
}

// The typed edits are dropped with No, and the file rewritten on disk is read again rather than
// kept from before. "second version" is 14 characters, so the panel shows 14 Bytes.
void FileOpenTest::reopeningReadsTheFileAgain()
{
    Desk desk;
    const QString path = writeFile(desk.path("a.txt"), "first");
    desk.open("a.txt");
    desk.type("typed");
    writeFile(path, "second version");
    desk.answer({"No"}, {"a.txt"});
    desk.f.form->FileOpen();
    QCOMPARE(desk.text(), QStringLiteral("second version"));
    QCOMPARE(desk.panels().at(2), QStringLiteral("14 Bytes"));
    QCOMPARE(App.TextChanged, false);
}

void FileOpenTest::everyByteSurvivesARoundTrip_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("saved");

    // Every byte but CR and LF, with a CR LF after bytes 63, 127, 191 and 255. That gives four
    // lines, the first one shorter by the two skipped bytes, and the file ends with a line end.
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        all += char(b);
        if (b % 64 == 63)
            all += "\r\n";
    }
    // A file that ends with a line end is written back without another one, so that
    // the bytes stay the same however often it is opened and saved.
    QTest::newRow("every byte but the line ends, CR LF lines") << all << all;
    // A lone CR counts as a line end just as a lone LF does. A file that mixes them is written
    // with CR LF throughout, plus one at the end.
    QTest::newRow("a lone LF and a lone CR become CR LF") << QByteArray("a\nb\rc") << QByteArray("a\r\nb\r\nc\r\n");
    // An empty file comes back as one CR LF.
    QTest::newRow("empty file") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("CR LF lines, a line end at the end") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("CR LF lines, none at the end: one added")
        << QByteArray("one\r\ntwo") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("empty lines at the end are kept") << QByteArray("one\r\n\r\n\r\n") << QByteArray("one\r\n\r\n\r\n");
    QTest::newRow("no line end at all: CR LF added") << QByteArray("one") << QByteArray("one\r\n");
    // Every line end LF alone: a script saved by the editor must still run.
    QTest::newRow("LF lines stay LF") << QByteArray("#!/bin/sh\necho hi\n") << QByteArray("#!/bin/sh\necho hi\n");
    QTest::newRow("LF lines, none at the end: an LF added") << QByteArray("one\ntwo") << QByteArray("one\ntwo\n");
    QTest::newRow("a lone LF") << QByteArray("\n") << QByteArray("\n");
    // A single CR LF among LF lines makes every line end CR LF.
    QTest::newRow("LF lines with one CR LF: all CR LF") << QByteArray("a\nb\r\nc\n") << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("LF lines with a CR elsewhere: all CR LF")
        << QByteArray("a\nb\rc\n") << QByteArray("a\r\nb\r\nc\r\n");
    // Lines long enough to be kept in pieces: nothing is written between the pieces.
    QByteArray json = "{\"items\":[";
    // Entries are added until the array reaches 300,000 bytes, then the closing bytes are
    // appended. The result is one line with no line end inside.
    for (int i = 0; json.size() < 300'000; ++i)
        json += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " + QByteArray::number(i) + "\"},";
    json += "{}]}";
    QTest::newRow("a long line of JSON between short lines") << "first\r\n" + json + "\r\nlast\r\n"
                                                             << "first\r\n" + json + "\r\nlast\r\n";
    // 200,000 copies of one letter give no point where the line could be broken on a space or
    // punctuation.
    QTest::newRow("one letter, no break opportunity anywhere") << QByteArray(200'000, 'q') + "\n"
                                                               << QByteArray(200'000, 'q') + "\n";
    QByteArray wide; // four-byte characters: pieces never part a surrogate pair
    // Every 97th entry is a two-byte sequence and a space, the rest are four-byte sequences.
    // Entries are added until the line passes 400,000 bytes.
    for (int i = 0; wide.size() < 400'000; ++i)
        wide += i % 97 == 0 ? QByteArray("\xcc\x81 ") : QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("a long line of four-byte characters and marks") << wide + "\r\n" << wide + "\r\n";
    QByteArray separated(150'000, 'w');
    // The later offset is used first, so 70,000 counts in the untouched array. The insertion at
    // 9,000 then shifts it by three bytes.
    separated.insert(70'000, "\xe2\x80\xa8"); // U+2028, the text's own
    separated.insert(9'000, "\xe2\x80\xa9");  // U+2029
    QTest::newRow("a long line with its own line and paragraph separators") << separated + "\r\n" << separated + "\r\n";
}

// Each cycle opens and saves the same file. The size is compared every cycle, and the byte
// comparison follows after the third save.
void FileOpenTest::everyByteSurvivesARoundTrip()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, saved);

    Desk desk;
    const QString path = writeFile(desk.path("bytes.bin"), content);
    // Opened and saved three times: the file is what the first save made of it.
    for (int cycle = 0; cycle < 3; ++cycle) {
        desk.open("bytes.bin");
        desk.f.form->FileSave();
        QCOMPARE(Scene::readBytes(path).size(), saved.size());
    }
    QVERIFY(desk.f.host.shownMessages.empty());
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    const QByteArray back = Scene::readBytes(path);
    // On a mismatch, the loop reports the first differing byte instead of printing arrays of
    // hundreds of kilobytes. When one is a prefix of the other, only the size check below fails.
    if (back != saved) {
        for (qsizetype i = 0; i < std::min(back.size(), saved.size()); ++i)
            QVERIFY2(back.at(i) == saved.at(i),
                     qPrintable(QStringLiteral("first difference at byte %1: %2, expected %3")
                                    .arg(i)
                                    .arg(quint8(back.at(i)))
                                    .arg(quint8(saved.at(i)))));
        QCOMPARE(back.size(), saved.size());
    }
    // The size panel after the save shows the size of the file just written.
    QCOMPARE(desk.panels().at(2), QString::number(saved.size()) + " Bytes");
}

void FileOpenTest::richTextIsShownFormattedAndSavedAsPlainText()
{
    Desk desk;
    // A short RTF file with "World" in bold. A load must show its formatted text, not its control
    // words.
    const QString path = writeFile(desk.path("doc.rtf"), "{\\rtf1\\ansi Hello \\b World\\b0\\par}");
    desk.open("doc.rtf");
    QVERIFY(desk.text().startsWith(QStringLiteral("Hello World")));
    QTextCursor cursor(desk.box().document());
    // charFormat gives the format of the character before the position. Position 8 is the r in
    // "Hello World", and position 2 is the first l.
    cursor.setPosition(8); // inside "World"
    QVERIFY2(cursor.charFormat().fontWeight() >= QFont::Bold, "World is shown bold");
    cursor.setPosition(2); // inside "Hello"
    QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);

    const QString plain = desk.text();
    // Saving the RTF document shows one box, listed as "rtf doc.rtf" and answered Yes. The file is
    // then written as the plain shown text, with a CR LF appended unless it already ends with one.
    desk.answer({"Yes"});
    desk.f.form->FileSave();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList{"rtf doc.rtf"});
    const QByteArray saved = Scene::readBytes(path);
    QCOMPARE(saved, (plain.endsWith("\r\n") ? plain : plain + "\r\n").toLatin1());
    QVERIFY(saved.startsWith("Hello World\r\n"));
    QVERIFY(!saved.contains('{') && !saved.contains('\\'));
}

// The busy pointer shows while the file is read and handed over, and never stays.
void FileOpenTest::busyPointerDuringTheLoadOnly()
{
    Desk desk;
    writeFile(desk.path("a.txt"), "some text");
    // Stays empty if the document never changes. The lambda records the override cursor's shape at
    // the moment the loaded text enters the document, and ArrowCursor when no override is set.
    std::optional<Qt::CursorShape> duringLoad;
    connect(desk.box().document(), &QTextDocument::contentsChange, this, [&] {
        duringLoad = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    });
    desk.open("a.txt");
    QCOMPARE(duringLoad, std::optional<Qt::CursorShape>(Qt::WaitCursor));
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // A failed open, of a file that doesn't exist, must also leave no override cursor behind.
    desk.answer({"OK"}, {"missing.txt"});
    desk.f.form->FileOpen();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void FileOpenTest::eachCharacterSetIsShownAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown"); // the control's text, CR LF between lines
    QTest::addColumn<QByteArray>("saved");

    // Gives the UTF-8 bytes of a source literal, joined with raw bytes to make invalid sequences.
    const auto u8 = [](const char* text) { return QString::fromUtf8(text).toUtf8(); };
    const QString mixed = QString::fromUtf8("Grüße aus Köln — café, 50 €\nΕλληνικά, Русский, 中文 😀\n");
    const QString mixedCrLf = QString(mixed).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QString lines = QString::fromUtf8("Ωμέγα\r\n中文\r\n");
    // Mostly Latin text: every other byte of its UTF-16 is NUL.
    const QString latin = QString::fromUtf8("Notes, written on Windows\r\nCafé — Ωmega 中\r\n");
    const QString latinLf = QString::fromUtf8("Notes, written on Windows\nCafé — Ωmega 中");
    QByteArray high;
    for (int b = 0x80; b <= 0xff; ++b)
        high += char(b);
    // The length is passed explicitly because the literal holds NUL bytes, which would otherwise
    // end the array at the first NUL.
    const QByteArray binary("\x89PNG\r\n\x1a\0\0\0\0IHDR\0\x10\xff\xd8", 20);
    // Text expected from 8-bit content comes from the same Codec8Bit decoder, so those rows don't
    // spell the decoded characters out.
    const auto eightBit = [](const QByteArray& bytes) { return Codec8Bit::decode(bytes); };

    // clang-format off
    QTest::newRow("UTF-8, LF line ends") << mixed.toUtf8() << mixedCrLf << mixed.toUtf8();
    QTest::newRow("UTF-8 with its byte-order mark") << "\xef\xbb\xbf" + lines.toUtf8() << lines
        << "\xef\xbb\xbf" + lines.toUtf8();
    QTest::newRow("UTF-16 LE with its byte-order mark") << utf16(lines, true) << lines << utf16(lines, true);
    QTest::newRow("UTF-16 BE with its byte-order mark") << utf16(lines, false) << lines << utf16(lines, false);
    // Without the mark, mid(2) leaves bare UTF-16. The mostly Latin text has a NUL in every other
    // byte, and the file is saved back without a mark.
    QTest::newRow("UTF-16 LE without a byte-order mark") << utf16(latin, true).mid(2) << latin
        << utf16(latin, true).mid(2);
    QTest::newRow("UTF-16 BE without a byte-order mark") << utf16(latin, false).mid(2) << latin
        << utf16(latin, false).mid(2);
    // LF lines with no final line end are shown with CR LF, which is latin without its last CR LF.
    // They are written back as LF lines with one LF added, still UTF-16 without a mark.
    QTest::newRow("UTF-16 LE without a byte-order mark, LF lines and no end") << utf16(latinLf, true).mid(2)
        << latin.chopped(2) << utf16(latinLf + "\n", true).mid(2);
    // Bytes 0x80 to 0xFF on their own are not valid UTF-8, so the file is read as 8-bit and saved
    // identically plus a CR LF.
    QTest::newRow("Windows-1252, bytes 0x80 to 0xFF") << high << eightBit(high) << high + "\r\n";
    // This row and the ones up to the binary row each hold one kind of invalid UTF-8. Any of them
    // makes the whole file 8-bit, and its bytes come back unchanged plus a CR LF.
    QTest::newRow("invalid UTF-8: a lone lead byte") << QByteArray("caf\xc3") << eightBit("caf\xc3") << QByteArray("caf\xc3\r\n");
    QTest::newRow("invalid UTF-8: a stray continuation byte") << u8("Köln ") + "\x80" << eightBit(u8("Köln ") + "\x80")
        << u8("Köln ") + "\x80\r\n";
    QTest::newRow("invalid UTF-8: overlong") << QByteArray("/\xc0\xaf \xe0\x80\xaf") << eightBit("/\xc0\xaf \xe0\x80\xaf")
        << QByteArray("/\xc0\xaf \xe0\x80\xaf\r\n");
    QTest::newRow("invalid UTF-8: an encoded surrogate") << QByteArray("\xed\xa0\x80") << eightBit("\xed\xa0\x80")
        << QByteArray("\xed\xa0\x80\r\n");
    QTest::newRow("invalid UTF-8: beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << eightBit("\xf4\x90\x80\x80")
        << QByteArray("\xf4\x90\x80\x80\r\n");
    QTest::newRow("invalid UTF-8: truncated") << u8("中") + "\xe2\x82" << eightBit(u8("中") + "\xe2\x82")
        << u8("中") + "\xe2\x82\r\n";
    QTest::newRow("invalid UTF-8: UTF-8 with one Windows-1252 byte") << u8("Köln, caf") + "\xe9"
        << eightBit(u8("Köln, caf") + "\xe9") << u8("Köln, caf") + "\xe9\r\n";
    // Binary content with NULs is read as 8-bit and written back byte for byte, plus a CR LF.
    QTest::newRow("binary with NUL bytes") << binary << eightBit(binary) << binary + "\r\n";
    // Pure ASCII is shown as it is and gains only the final CR LF.
    QTest::newRow("pure ASCII") << QByteArray("plain\r\ntext") << "plain\r\ntext" << QByteArray("plain\r\ntext\r\n");
    // clang-format on
}

// Each file is read through the open command and saved back unchanged: the text the
// control shows, and the bytes on disk, which differ from the file only by the CR LF
// line ends and the final CR LF that saving writes.
void FileOpenTest::eachCharacterSetIsShownAndWrittenBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);

    Desk desk;
    const QString path = writeFile(desk.path("file.txt"), content);
    desk.open("file.txt");
    QCOMPARE(desk.text(), shown);
    // The size panel shows the file's byte count, not the number of characters shown.
    QCOMPARE(desk.panels().at(2), QString::number(content.size()) + " Bytes");
    desk.f.form->FileSave();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, QStringList());
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(Scene::readBytes(path), saved);
    QCOMPARE(desk.panels().at(2), QString::number(saved.size()) + " Bytes");
    QCOMPARE(App.TextChanged, false);
}

// The character set and the line ends: files of LF lines are written with LF lines.
void FileOpenTest::theNextSaveKeepsTheCharacterSet_data()
{
    QTest::addColumn<QByteArray>("content"); // of in.txt, opened first
    QTest::addColumn<bool>("newDocument");   // then the New command
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("saved"); // what Save As wrote to out.txt

    const QString zhe = QString::fromUtf8("ж");
    const QByteArray bom = "\xef\xbb\xbf";
    const QStringList none;
    // clang-format off
    QTest::newRow("UTF-8, Cyrillic typed: UTF-8 again, no question")
        << QString::fromUtf8("Grüße\n").toUtf8() << false << zhe << none << none
        << QString::fromUtf8("Grüße\nж\n").toUtf8();
    // A file that had the UTF-8 mark gets the mark again on Save As.
    QTest::newRow("UTF-8 with its mark: the mark again")
        << bom + "x\n" << false << zhe << none << none << bom + QString::fromUtf8("x\nж\n").toUtf8();
    QTest::newRow("UTF-16 BE: UTF-16 BE again")
        << utf16(QStringLiteral("x\n"), false) << false << zhe << none << none
        << utf16(QString::fromUtf8("x\nж\n"), false);
    // A character the 8-bit set holds is written as its single byte, without a question.
    QTest::newRow("8-bit, a character of the set typed: 8-bit, no question")
        << QByteArray("caf\xe9\n") << false << QString::fromUtf8("é") << none << none << QByteArray("caf\xe9\n\xe9\n");
    // Cyrillic outside the 8-bit set brings one box. Yes writes the whole text, the earlier é
    // included, as UTF-8.
    QTest::newRow("8-bit, Cyrillic typed, UTF-8 taken: UTF-8")
        << QByteArray("caf\xe9\n") << false << zhe + zhe << QStringList{"Yes"} << QStringList{"charset 2: ж"}
        << QString::fromUtf8("café\nжж\n").toUtf8();
    // No to the box stops Save As, so out.txt is never written.
    QTest::newRow("8-bit, Cyrillic typed, UTF-8 refused: nothing written")
        << QByteArray("caf\xe9\n") << false << zhe << QStringList{"No"} << QStringList{"charset ж"}
        << QByteArray("<missing>");
    // A new document does not inherit UTF-8 from the file opened before it, so typing ж asks.
    // Refusing writes nothing.
    QTest::newRow("a new document after a UTF-8 one is 8-bit")
        << QString::fromUtf8("ж\n").toUtf8() << true << zhe << QStringList{"No"} << QStringList{"charset ж"}
        << QByteArray("<missing>");
    // RTF content counts as 8-bit, so the characters from its Unicode escapes bring the box. The
    // saved plain text has CR LF line ends.
    QTest::newRow("Rich Text Format is 8-bit: its Cyrillic asks")
        << QByteArray("{\\rtf1\\ansi \\u1078?\\u1078? x}") << false << QString() << QStringList{"Yes"}
        << QStringList{"charset 2: ж"} << QString::fromUtf8("жж x\r\n").toUtf8();
    // clang-format on
}

void FileOpenTest::theNextSaveKeepsTheCharacterSet()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, newDocument);
    QFETCH(QString, typed);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, saved);

    Desk desk;
    writeFile(desk.path("in.txt"), content);
    desk.open("in.txt");
    if (newDocument)
        desk.f.form->FileNew();
    // The typed text may be empty, as in the RTF row.
    desk.type(typed);
    desk.forgetShown();
    desk.answer(answers, {"out.txt"});
    desk.f.form->FileSaveAs();
    QCOMPARE_MESSAGES(desk.f.host.shownMessages, messages);
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    QCOMPARE(Scene::readBytes(desk.path("out.txt")), saved);
    // in.txt keeps its bytes, since only Save As to out.txt writes.
    QCOMPARE(Scene::readBytes(desk.path("in.txt")), content);
}

void FileOpenTest::aFileTooLargeIsRefusedBeforeItIsRead_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("line");     // the file is made of it; none: sparse, no room on disk
    QTest::addColumn<qint64>("room");         // address space left to the test, 0: no limit
    QTest::addColumn<QString>("description"); // of the error, as far as it is fixed; "" loads

    constexpr qint64 MB = 1024 * 1024;
    const QByteArray sparse;
    // clang-format off
    QTest::newRow("3 GB: more characters than a document holds") << 3 * 1024 * MB << sparse << qint64(0)
        << "File too large to open: 3,221,225,472 bytes; a document holds at most 2,147,483,646 characters";
    // With 48 MB of address space left, 64 MB is refused before any of it is read. The description
    // is matched only as far as it is fixed.
    QTest::newRow("64 MB with 48 MB of memory left") << 64 * MB << sparse << 48 * MB
        << "File too large to open: 67,108,864 bytes; it would need about 640 MB of memory, and ";
    // Empty lines raise the memory estimate, so a file of only 4 MB is refused once its lines are
    // counted.
    QTest::newRow("4 MB of empty lines with 48 MB of memory left: refused once the lines are counted")
        << 4 * MB << QByteArray("\n") << 48 * MB
        << "File too large to open: 4,194,304 bytes; it would need about 661 MB of memory, and ";
    // An empty description means the load must succeed within the same limit.
    QTest::newRow("1 MB of lines of text with 48 MB of memory left: loads") << MB << QByteArray("a line of text\n")
        << 48 * MB << "";
    // clang-format on
}

// The limit on the address space stands for a machine with little memory: it bounds
// what the editor may take without the test using any of it up.
void FileOpenTest::aFileTooLargeIsRefusedBeforeItIsRead()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, line);
    QFETCH(qint64, room);
    QFETCH(QString, description);

    Desk desk;
    writeFile(desk.path("prev.txt"), Previous);
    desk.open("prev.txt");
    desk.type("typed");
    const QStringList panelsBefore = desk.panels();
    {
        QFile file(desk.path("large.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (line.isEmpty())
            QVERIFY(file.resize(size));
        else
            QVERIFY(file.write(line.repeated(size / line.size() + 1).left(size)) == size);
    }
    desk.forgetShown();
    desk.answer({"No", "OK"}, {"large.txt"});

    // The soft limit is set room bytes above what virtualSize() reports. It is restored right
    // after FileOpen and before any check, because a failing check returns early and would leave
    // the limit in force.
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
    if (room > 0) {
        rlimit lowered = old;
        lowered.rlim_cur = rlim_t(virtualSize() + room);
        QVERIFY(::setrlimit(RLIMIT_AS, &lowered) == 0);
    }
    desk.f.form->FileOpen();
    QVERIFY(::setrlimit(RLIMIT_AS, &old) == 0);

    // The chosen name becomes the document's name whether the file loads or is refused.
    QCOMPARE(App.CurrentFileName, desk.path("large.txt"));
    if (description.isEmpty()) {
        QCOMPARE(desk.f.host.shownMessages.size(), std::size_t(1)); // the prompt alone
        // Loaded, the control holds exactly as many characters as the file has bytes, and the
        // prompt is the only box shown.
        QCOMPARE(desk.box().TextLength(), int(size));
        QCOMPARE(App.TextChanged, false);
        return;
    }
    QCOMPARE(desk.f.host.shownMessages.size(), std::size_t(2));
    const MessageBoxRequest& error = desk.f.host.shownMessages.back();
    // The error text starts with a fixed prefix and the row's description. The descriptions end
    // where the rest of the text varies.
    QVERIFY2(error.text.startsWith(QStringLiteral("Error #  7\r") + description), qPrintable(error.text));
    // The error box carries the application's title and an OK button only.
    QCOMPARE(error.title, QStringLiteral("Corvana"));
    QCOMPARE(error.buttons, MsgButtons::OK);
    // The document stays as it was, edits and all.
    QCOMPARE(desk.text(), QString::fromLatin1(Previous) + "typed");
    QCOMPARE(App.TextChanged, true);
    QCOMPARE(desk.panels(), panelsBefore);
}

void FileOpenTest::aDroppedFileOpensAsTheOpenCommandOpensIt_data()
{
    QTest::addColumn<QString>("where");       // "editing area", "toolbar" or "window"
    QTest::addColumn<bool>("changed");        // the document was typed into first
    QTest::addColumn<QStringList>("answers"); // to the unsaved-changes prompt
    QTest::addColumn<bool>("opened");
    // clang-format off
    QTest::newRow("on the editing area, nothing to save") << "editing area" << false << QStringList{} << true;
    QTest::newRow("on the editing area, prompt: No") << "editing area" << true << QStringList{"No"} << true;
    QTest::newRow("on the editing area, prompt: Cancel") << "editing area" << true << QStringList{"Cancel"} << false;
    QTest::newRow("on the toolbar, prompt: No") << "toolbar" << true << QStringList{"No"} << true;
    QTest::newRow("on the window, nothing to save") << "window" << false << QStringList{} << true;
    // clang-format on
}

// A file dragged from a file manager onto the window: the same prompt, the same load,
// the same status panels as File, Open, and the open dialog remembers it.
void FileOpenTest::aDroppedFileOpensAsTheOpenCommandOpensIt()
{
    QFETCH(QString, where);
    QFETCH(bool, changed);
    QFETCH(QStringList, answers);
    QFETCH(bool, opened);

    Desk desk;
    // Waits until the window is shown, so the widgets have their geometry before the drop point is
    // taken from a widget's rectangle.
    QVERIFY(QTest::qWaitForWindowExposed(desk.f.form.get()));
    writeFile(desk.path("prev.txt"), Previous);
    const QString dropped = writeFile(desk.path("dropped file.txt"), Next);
    desk.open("prev.txt");
    if (changed)
        desk.type("typed");
    const QString textBefore = desk.text();
    const QStringList panelsBefore = desk.panels();
    desk.forgetShown();
    desk.answer(answers);

    // The target starts as the window and becomes the editor's viewport or the toolbar when the
    // row says so.
    QWidget* target = desk.f.form.get();
    if (where == QLatin1String("editing area"))
        target = desk.box().viewport();
    else if (where == QLatin1String("toolbar"))
        target = desk.f.form->Toolbar1;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    data.setText(dropped); // file managers give the path as text as well
    const QPoint at = target->rect().center();
    // The drop goes where the window system would deliver it: to the widget under the
    // pointer that takes drops.
    QWidget* receiver = target;
    // Walks up from the target to the first widget that accepts drops. The point is then mapped
    // into that widget's coordinates.
    while (receiver && !receiver->acceptDrops())
        receiver = receiver->parentWidget();
    QVERIFY2(receiver, "nothing there takes a drop");
    const QPoint inReceiver = target->mapTo(receiver, at);
    // Enter, move and drop are sent in the order a real drag delivers them. Each must be accepted,
    // since a widget that ignores the enter event would get no drop.
    QDragEnterEvent enter(inReceiver, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(inReceiver, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(inReceiver), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    QVERIFY(drop.isAccepted());
    // Nothing is asked while the drop is still under way.
    QVERIFY(desk.f.host.shownMessages.empty());
    // The prompt and the load happen only once the pending events run, which the empty check just
    // before this call proves.
    QCoreApplication::processEvents();

    QCOMPARE_MESSAGES(desk.f.host.shownMessages, changed ? QStringList{"prompt"} : QStringList{});
    QVERIFY2(desk.f.host.unexpected.isEmpty(), qPrintable(desk.f.host.unexpected.join('\n')));
    // A drop opens the file directly, so no open dialog is shown.
    QVERIFY(desk.f.host.shownFileDialogs.empty());
    if (!opened) {
        QCOMPARE(desk.text(), textBefore);
        QCOMPARE(App.CurrentFileName, desk.path("prev.txt"));
        QCOMPARE(desk.panels(), panelsBefore);
        QCOMPARE(App.TextChanged, true);
        return;
    }
    QCOMPARE(desk.text(), QString::fromLatin1(Next)); // not the path inserted as text
    QCOMPARE(App.CurrentFileName, dropped);
    QCOMPARE(desk.panels(), Scene::panelsFor(dropped));
    QCOMPARE(App.TextChanged, false);
    // Answering No drops the edits without writing prev.txt.
    QCOMPARE(Scene::readBytes(desk.path("prev.txt")), Previous);
    // The next open dialog starts with the dropped file, as after File, Open.
    desk.answer({}, {""});
    desk.answer({"OK"});
    desk.f.form->OpenFile();
    QCOMPARE(desk.f.host.shownFileDialogs.back().fileName, dropped);
}

// Dragged text, with no file in the data, is inserted at the cursor position under the drop point.
// Here that is between a and b, with no prompt, no dialog and no file name.
void FileOpenTest::droppedTextIsInsertedWhereItFalls()
{
    Desk desk;
    QVERIFY(QTest::qWaitForWindowExposed(desk.f.form.get()));
    // Set directly, so the document has no file name and the drop alone marks it changed.
    desk.box().setText(QStringLiteral("ab"));
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    QTextCursor between(desk.box().document());
    between.setPosition(1);
    // The drop point is the centre of the cursor rectangle at position 1, between a and b.
    const QPoint at = desk.box().cursorRect(between).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(desk.box().viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(desk.box().viewport(), &drop);
    QCoreApplication::processEvents();
    QCOMPARE(desk.text(), QStringLiteral("adroppedb"));
    QCOMPARE(App.TextChanged, true);
    QVERIFY(desk.f.host.shownMessages.empty() && desk.f.host.shownFileDialogs.empty());
    QCOMPARE(App.CurrentFileName, QString());
}

// QTEST_MAIN creates the application the window needs and runs the slots. The moc include is
// needed for the Q_OBJECT class declared here.
QTEST_MAIN(FileOpenTest)
#include "tst_fileopen.moc"
