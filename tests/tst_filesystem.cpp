// Whole-file reads and writes, and the failures the editor reports for them.
#include "MissingInCi.h"
#include "platform/system/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Creates the parent folders and writes the bytes, aborting the whole run through qFatal on an
// open failure or a short write; it returns the path so a call can be nested inside another.
QString make(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unopenable file yields the marker "<missing>" instead of empty bytes, so it can't be
    // mistaken for an empty file in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t fileType(const QString& path)
{
    struct stat st {};
    // lstat reports a link itself rather than its target; only the S_IFMT type bits are kept, and
    // a path that can't be stat'ed gives 0, which matches none of the types compared below.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

class FileSystemTest : public QObject {
    Q_OBJECT

private slots:
    void readFailures_data();
    void readFailures();
    void readsEveryByte();
    void readingAPipeDoesNotHang();
    void writeFailures_data();
    void writeFailures();
    void replacesWholeAndLeavesNoTemporaryFile();
    void writesToAPipeWithoutReplacingIt();
    void deviceThatIsFull();
    void sizeAndDate();
};

// Each row pairs a name inside the temporary folder with the failure number readWholeFile must
// give; the empty and missing-file rows share one number, while a missing folder and a file used
// as a folder share another.
void FileSystemTest::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("empty path") << "" << 53;
    QTest::newRow("missing file") << "missing.txt" << 53;
    QTest::newRow("missing folder") << "nowhere/missing.txt" << 76;
    QTest::newRow("a file used as a folder") << "plain.txt/x" << 76;
    QTest::newRow("a folder") << "folder" << 75;
}

void FileSystemTest::readFailures()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QTemporaryDir dir;
    make(dir.filePath("plain.txt"), "x");
    QDir().mkpath(dir.filePath("folder"));
    // An empty name becomes a null QString rather than dir.filePath(""), which would name the
    // temporary folder itself.
    const Result<QByteArray> read = FileSystem::readWholeFile(name.isEmpty() ? QString() : dir.filePath(name));
    QVERIFY(!read);
    QCOMPARE(read.failure().number, number);
    // Besides its number, every failure must carry some description text.
    QVERIFY(!read.failure().description.isEmpty());
}

void FileSystemTest::readsEveryByte()
{
    QTemporaryDir dir;
    QByteArray all;
    // 300 rounds of bytes 0 to 255 make 76,800 bytes with every value present, zero included, so
    // any dropped, altered or truncated byte breaks the comparison.
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b)
            all += char(b);
    const Result<QByteArray> read = FileSystem::readWholeFile(make(dir.filePath("all.bin"), all));
    QVERIFY(read);
    QCOMPARE(read.value(), all);
}

void FileSystemTest::readingAPipeDoesNotHang()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO has no writer, so a read that waited for data would hang the test; success with no
    // bytes is required instead.
    const Result<QByteArray> read = FileSystem::readWholeFile(fifo);
    QVERIFY(read);
    QCOMPARE(read.value(), QByteArray());
}

void FileSystemTest::writeFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    // Only the empty path differs from the read table; a missing file isn't a failure here because
    // writing creates it.
    QTest::newRow("empty path") << "" << 52;
    QTest::newRow("missing folder") << "nowhere/new.txt" << 76;
    QTest::newRow("a file used as a folder") << "plain.txt/new.txt" << 76;
    QTest::newRow("a folder") << "folder" << 75;
}

void FileSystemTest::writeFailures()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QTemporaryDir dir;
    make(dir.filePath("plain.txt"), "x");
    QDir().mkpath(dir.filePath("folder"));
    const std::optional<Failure> failure =
        FileSystem::writeWholeFile(name.isEmpty() ? QString() : dir.filePath(name), "text\r\n");
    QVERIFY(failure);
    QCOMPARE(failure->number, number);
    // After each failure, the existing file keeps its single byte, no "nowhere" folder appears and
    // "folder" stays empty, hidden entries included.
    QCOMPARE(contents(dir.filePath("plain.txt")), QByteArray("x"));
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
    QCOMPARE(QDir(dir.filePath("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void FileSystemTest::replacesWholeAndLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    // The old content is longer than the new, so overwriting in place without truncating would
    // leave old bytes after "new\r\n".
    const QString path = make(dir.filePath("a.txt"), "a much longer old content than the new one");
    QVERIFY(!FileSystem::writeWholeFile(path, "new\r\n"));
    QCOMPARE(contents(path), QByteArray("new\r\n"));
    // Empty bytes must still create a zero-length file.
    QVERIFY(!FileSystem::writeWholeFile(dir.filePath("b.txt"), QByteArray()));
    QCOMPARE(QFileInfo(dir.filePath("b.txt")).size(), 0);
    // Only the two targets may remain; any temporary file used for replacing would show up here,
    // even a hidden one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"a.txt", "b.txt"}));
}

// A pipe (like a device) is written into, not replaced by a plain file.
void FileSystemTest::writesToAPipeWithoutReplacingIt()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // O_NONBLOCK lets the reader open at once without a writer, so a reader exists when
    // writeWholeFile opens the pipe.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The guard closes the reader on every exit, including an early return from a failed check.
    const auto closeReader = qScopeGuard([&] { ::close(reader); });
    QVERIFY(!FileSystem::writeWholeFile(fifo, "through the pipe\r\n"));
    char buffer[64] = {};
    // 18 is the length of "through the pipe\r\n": 16 characters plus the two line-ending bytes.
    QCOMPARE(::read(reader, buffer, sizeof buffer), ssize_t(18));
    QCOMPARE(QByteArray(buffer, 18), QByteArray("through the pipe\r\n"));
    // Still a FIFO, not a regular file put in its place.
    QCOMPARE(fileType(fifo), mode_t(S_IFIFO));

    // With no reader the write fails at once instead of waiting for one.
    const QString lonely = dir.filePath("lonely");
    QCOMPARE(::mkfifo(QFile::encodeName(lonely).constData(), 0600), 0);
    const std::optional<Failure> failure = FileSystem::writeWholeFile(lonely, "x");
    QVERIFY(failure);
    QCOMPARE(failure->number, 57);
    QCOMPARE(fileType(lonely), mode_t(S_IFIFO));
}

// A device that is always full reports the disk full, and stays the device it was.
void FileSystemTest::deviceThatIsFull()
{
    QTemporaryDir dir;
    QString full = QStringLiteral("/dev/full");
    if (::geteuid() == 0) {
        // Root could replace /dev/full itself if the write went wrong: use a node of
        // our own for the same device.
        full = dir.filePath("full");
        // Failing to make the node, or to open it below, is handed to SKIP_OR_FAIL_IN_CI with the
        // reason.
        if (::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            SKIP_OR_FAIL_IN_CI("no device node can be made here");
        // The probe only proves the new node opens for writing and is closed at once.
        const int probe = ::open(QFile::encodeName(full).constData(), O_WRONLY);
        if (probe < 0)
            SKIP_OR_FAIL_IN_CI("device nodes don't open on this file system (mounted nodev)");
        ::close(probe);
    } else if (fileType(full) != S_IFCHR) {
        SKIP_OR_FAIL_IN_CI("this machine has no /dev/full");
    }
    const std::optional<Failure> failure = FileSystem::writeWholeFile(full, "text\r\n");
    QVERIFY(failure);
    // The path must remain a character device after the failure, not be replaced by a regular
    // file.
    QCOMPARE(failure->number, 61);
    QCOMPARE(fileType(full), mode_t(S_IFCHR));
}

void FileSystemTest::sizeAndDate()
{
    QTemporaryDir dir;
    // 75 bytes, so the size check below has a known exact value.
    const QString path = make(dir.filePath("a.txt"), QByteArray(75, 'x'));
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const Result<qint64> size = FileSystem::fileSize(path);
    QVERIFY(size);
    QCOMPARE(size.value(), 75);
    const Result<QDateTime> modified = FileSystem::fileModified(path);
    QVERIFY(modified);
    // QDateTime equality compares instants, so fileModified must return exactly the time that was
    // set.
    QCOMPARE(modified.value(), when);
    // A missing file gives the same number as the missing-file read row.
    QCOMPARE(FileSystem::fileSize(dir.filePath("none")).failure().number, 53);
    QCOMPARE(FileSystem::fileModified(dir.filePath("none")).failure().number, 53);
}

// QTEST_MAIN runs each private slot in turn, feeding every test the rows from its same-named _data
// slot.
QTEST_MAIN(FileSystemTest)
#include "tst_filesystem.moc"
