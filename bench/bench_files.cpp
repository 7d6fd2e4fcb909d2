// Opening and saving large documents through the real main window: plain text of 1, 10
// and 50 MB in the 8-bit set, 50 MB of ASCII (looked at whole before it is taken as
// 8-bit), 50 MB of UTF-8, Rich Text Format of 10 MB, and 10 MB of table rows beside the
// same words as paragraphs (saving them takes the document's plain text). Prints the time of each command, the time
// until the window has painted the loaded document, and the sizes on disk.
//
// Then opening to idle: the editor's own program started with a file, until its process
// has used no more than 1 % of a core for two seconds, its whole CPU time (every thread,
// start-up included) and peak memory; Kate beside it where it is installed. The shapes:
// 50 MB of lines, 5 MB of JSON in one line, 1 MB of one letter, and 10 MB of table rows
// of three cells beside the same words as paragraphs. The program shows a file named on
// its command line as plain text, so Rich Text Format goes through the open command
// instead: this program starts itself as the editor would (the main window shown, then
// its open command, the dialog answered with the file) and is measured the same way.
//
//   bench_files [--in-process | --to-idle [SCALE]]     (both by default)
//
// SCALE multiplies the open-to-idle sizes (50 MB of lines, 5 MB of JSON, 1 MB of one
// letter, 10 MB of RTF): runs at 0.25, 0.5 and 1 show how each grows with its size.
#include "app/AppState.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Platform.h"
#include "platform/system/ScriptedModalHost.h"
#include "platform/text/TextEncoding.h"
#include "platform/widgets/StatusBar.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

namespace {

constexpr qint64 MB = 1024 * 1024;

QByteArray plainText(qint64 size)
{
    // Lines of words of every length, every byte value of text included now and then.
    QByteArray line = "The quick brown fox jumps over the lazy dog; 0123456789 \xe4\xf6\xfc\xdf \x80\x85\x99 end.\r\n";
    QByteArray text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.truncate(size);
    return text;
}

// Valid UTF-8 through and through, so the whole file is checked before it is decoded:
// mostly ASCII, with Latin, Greek, Cyrillic and Chinese letters on every line.
QByteArray utf8Text(qint64 size)
{
    const QByteArray line =
        QString::fromUtf8("The quick brown fox, Grüße aus Köln — café 50 €, Καλημέρα, Привет, 你好世界.\r\n").toUtf8();
    QByteArray text;
    text.reserve(size + line.size());
    while (text.size() + line.size() <= size)
        text += line;
    return text;
}

QByteArray richText(qint64 size)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                     "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\plain\\f0\\fs24 ";
    const QByteArray paragraph = "Plain words, then \\b bold\\b0 , \\i italic\\i0 , \\cf1 red\\cf0 , "
                                 "{\\f1\\fs20 a smaller mono font} and \\'e4\\'f6\\'fc escapes.\\par\r\n";
    rtf.reserve(size + paragraph.size());
    while (rtf.size() < size - 2)
        rtf += paragraph;
    rtf += "}";
    return rtf;
}

struct Figures {
    double readMs = 0; // of the open, the file system's read and the detection and decoding alone
    double openMs = 0, paintMs = 0, saveMs = 0;
    qint64 chars = 0, savedBytes = 0;
};

Figures run(const QString& path, const QString& savePath)
{
    ScriptedModalHost host;
    App = AppState{};
    Form1 form(host);
    form.show();
    QCoreApplication::processEvents();

    Figures f;
    QElapsedTimer timer;
    timer.start();
    const QString text = TextFile::decode(FileSystem::readWholeFile(path).value()).text;
    f.readMs = double(timer.nsecsElapsed()) / 1e6;
    if (text.isEmpty())
        return f;

    host.fileAnswers.push_back(path);
    timer.restart();
    form.FileOpen();
    f.openMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    form.RichTextBox1->viewport()->repaint();
    QCoreApplication::processEvents();
    f.paintMs = double(timer.nsecsElapsed()) / 1e6;
    f.chars = form.RichTextBox1->TextLength();

    host.fileAnswers.push_back(savePath);
    timer.restart();
    form.FileSaveAs();
    f.saveMs = double(timer.nsecsElapsed()) / 1e6;
    f.savedBytes = QFileInfo(savePath).size();
    if (!host.unexpected.isEmpty() || !host.shownMessages.empty())
        std::fprintf(stderr, "unexpected message: %s\n",
                     qPrintable(host.shownMessages.empty() ? host.unexpected.join('\n') : host.shownMessages[0].text));
    return f;
}

// ---- open to idle --------------------------------------------------------------

// One line of minified JSON, with no line break anywhere.
QByteArray jsonLine(qint64 size)
{
    QByteArray json = "{\"items\":[";
    for (int i = 0; json.size() < size - 2; ++i)
        json += QByteArray(i > 0 ? "," : "") + "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " +
                QByteArray::number(i) + "\",\"tags\":[\"red\",\"green\"],\"price\":" + QByteArray::number(i % 997) +
                ".5,\"ok\":true}";
    return json + "]}";
}

// Rows of three cells, or the same words as paragraphs of their own, in Rich Text Format.
QByteArray rowsRtf(qint64 size, bool table)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 0; rtf.size() < size - 2; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray a = "row " + n + " first words", b = "second cell of " + n, c = "third and last";
        if (table)
            rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl " + a + "\\cell " + b + "\\cell " + c +
                   "\\cell\\row\r\n";
        else
            rtf += "\\pard " + a + " " + b + " " + c + "\\par\r\n";
    }
    return rtf + "}";
}

// utime and stime of every thread of the process, in clock ticks.
std::optional<qint64> cpuTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The name in parentheses may hold blanks: fields are counted after its end.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13) // fields 3 to 15: state ... utime stime
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// The process's peak resident memory in bytes (VmHWM).
qint64 peakMemory(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

struct ToIdle {
    bool ran = false, idle = false;
    double cpuSeconds = 0, wallSeconds = 0;
    qint64 peakBytes = 0;
};

// Starts `program` with the file and waits until it has used at most 1 % of a core for
// two seconds; stops it there or after `capSeconds`.
ToIdle openToIdle(const QString& program, const QStringList& arguments, const QString& home, int capSeconds)
{
    ToIdle result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home); // no settings or sessions of the user's
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer wall;
    wall.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return result;
    const qint64 pid = process.processId();
    const double tick = double(sysconf(_SC_CLK_TCK));
    constexpr int stepMs = 100, windowSteps = 20; // two seconds
    std::deque<qint64> window;
    qint64 ticks = 0;
    while (wall.elapsed() < capSeconds * 1000) {
        QThread::msleep(stepMs);
        const std::optional<qint64> now = cpuTicks(pid);
        if (!now)
            break; // it ended
        ticks = *now;
        result.peakBytes = std::max(result.peakBytes, peakMemory(pid));
        window.push_back(ticks);
        if (int(window.size()) > windowSteps)
            window.pop_front();
        // At most 1 % of a core over the window: 2 ticks of 100 a second in two seconds.
        if (int(window.size()) == windowSteps && window.back() - window.front() <= qint64(tick / 50)) {
            result.idle = true;
            break;
        }
    }
    result.ran = true;
    result.cpuSeconds = double(ticks) / tick;
    result.wallSeconds = double(wall.elapsed()) / 1000.0 - (result.idle ? windowSteps * stepMs / 1000.0 : 0.0);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return result;
}

QString figures(const ToIdle& r)
{
    if (!r.ran)
        return QStringLiteral("-");
    const QString memory = QStringLiteral("%1 MB").arg(double(r.peakBytes) / double(MB), 0, 'f', 0);
    if (!r.idle)
        return QStringLiteral("never idle: %1 s in %2 s, %3")
            .arg(r.cpuSeconds, 0, 'f', 1)
            .arg(r.wallSeconds, 0, 'f', 0)
            .arg(memory);
    return QStringLiteral("%1 s, %2").arg(r.cpuSeconds, 0, 'f', 2).arg(memory);
}

// The child of the open-command shapes: the editor's start-up, then its open command.
int openCommandChild(const QString& path)
{
    Platform::initialise();
    ScriptedModalHost host;
    Form1 form(host);
    form.show();
    QCoreApplication::processEvents();
    host.fileAnswers.push_back(path);
    form.FileOpen();
    return QCoreApplication::exec();
}

int runToIdle(const QTemporaryDir& dir, double scale)
{
    const QString corvana = QCoreApplication::applicationDirPath() + QStringLiteral("/../corvana");
    const QString self = QCoreApplication::applicationFilePath();
    const QString kate = QStandardPaths::findExecutable(QStringLiteral("kate"));
    struct Shape {
        const char* name;
        QByteArray bytes;
        const char* suffix;
    };
    // clang-format off
    const Shape shapes[] = {
        {"nothing (start-up)", {}, nullptr},
        {"lines", plainText(qint64(scale * 50 * MB)), "txt"},
        {"JSON in one line", jsonLine(qint64(scale * 5 * MB)), "json"},
        {"one letter", QByteArray(qint64(scale * MB), 'a'), "txt"},
        {"RTF paragraphs", rowsRtf(qint64(scale * 10 * MB), false), "rtf"},
        {"RTF table rows", rowsRtf(qint64(scale * 10 * MB), true), "rtf"},
    };
    // clang-format on
    std::printf("\nOpen to idle: whole-process CPU time and peak memory from start until the process uses at most "
                "1 %% of a core for 2 s (%d cores)%s; RTF through the open command.\n",
                QThread::idealThreadCount(), kate.isEmpty() ? ", Kate not installed" : "");
    std::printf("%-18s %10s %34s %34s\n", "file", "bytes", "Corvana", kate.isEmpty() ? "" : "Kate");
    int i = 0;
    for (const Shape& shape : shapes) {
        QStringList arguments;
        if (shape.suffix) {
            const QString path = dir.filePath(QStringLiteral("idle%1.%2").arg(i++).arg(QLatin1String(shape.suffix)));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(shape.bytes) != shape.bytes.size())
                return 1;
            arguments << path;
        }
        const QString home = dir.filePath(QStringLiteral("home%1").arg(i));
        const bool rtf = shape.suffix && QByteArray(shape.suffix) == "rtf";
        const ToIdle ours = rtf ? openToIdle(self, QStringList{QStringLiteral("--open-command")} + arguments, home, 60)
                                : openToIdle(corvana, arguments, home, 60);
        ToIdle theirs;
        if (!kate.isEmpty())
            theirs = openToIdle(kate, QStringList{QStringLiteral("-n")} + arguments, home, 60);
        std::printf("%-18s %10lld %34s %34s\n", shape.name, qint64(shape.bytes.size()), qPrintable(figures(ours)),
                    qPrintable(figures(theirs)));
        std::fflush(stdout);
        for (const QString& path : arguments)
            QFile::remove(path);
    }
    return 0;
}

int runInProcess(const QTemporaryDir& dir)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray asciiLine = "Only ASCII here: the quick brown fox jumps over the lazy dog.\r\n";
    // clang-format off
    const Case cases[] = {
        {"plain  1 MB", plainText(1 * MB)},
        {"plain 10 MB", plainText(10 * MB)},
        {"plain 50 MB", plainText(50 * MB)},
        {"ASCII 50 MB", asciiLine.repeated(50 * MB / asciiLine.size())},
        {"UTF-8 50 MB", utf8Text(50 * MB)},
        {"RTF   10 MB", richText(10 * MB)},
        {"RTF paragraphs 10 MB", rowsRtf(10 * MB, false)},
        {"RTF table rows 10 MB", rowsRtf(10 * MB, true)},
    };
    // clang-format on
    std::printf("%-20s %10s %10s %9s %10s %9s %9s %11s\n", "file", "bytes", "chars", "read ms", "open ms", "paint ms",
                "save ms", "saved bytes");
    int i = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("in%1").arg(i));
        const QString savePath = dir.filePath(QStringLiteral("out%1").arg(i++));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(c.bytes) != c.bytes.size())
            return 1;
        file.close();
        const Figures f = run(path, savePath);
        std::printf("%-20s %10lld %10lld %9.1f %10.1f %9.1f %9.1f %11lld\n", c.name, qint64(c.bytes.size()), f.chars,
                    f.readMs, f.openMs, f.paintMs, f.saveMs, f.savedBytes);
        std::fflush(stdout);
        QFile::remove(path);
        QFile::remove(savePath);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--open-command")
        return openCommandChild(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (only != "--to-idle")
        if (const int failed = runInProcess(dir))
            return failed;
    if (only != "--in-process")
        return runToIdle(dir, only == "--to-idle" && argc > 2 ? std::max(0.001, std::atof(argv[2])) : 1.0);
    return 0;
}
