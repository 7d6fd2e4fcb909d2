// How much memory a document takes for each byte of its file: the peak the process
// reaches while the file is opened through the real main window, shown and saved, above
// what it held before, for text of several kinds. The largest figure for ordinary text
// is what the open command allows for before it reads a file.
#include "app/AppState.h"
#include "platform/richtext/DocumentCapacity.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/ScriptedModalHost.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 MB = 1024 * 1024;

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
qint64 statusField(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Lets the peak start again from what the process holds now.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

QByteArray repeatedTo(const QByteArray& piece, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size + piece.size());
    while (bytes.size() < size)
        bytes += piece;
    bytes.truncate(size);
    return bytes;
}

struct Kind {
    const char* name;
    QByteArray bytes;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 50) * MB;
    QTemporaryDir dir;
    const QByteArray prose = "The quick brown fox jumps over the lazy dog; 0123456789 \xe4\xf6\xfc\xdf end.\r\n";
    const QByteArray cyrillic = "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb5\xd1\x89\xd1\x91 \xd1\x8d\xd1\x82"
                                "\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 \xd0\xb1\xd1\x83"
                                "\xd0\xbb\xd0\xbe\xd0\xba.\r\n";
    QByteArray utf16 = "\xff\xfe";
    for (const QChar c : QStringLiteral("Text in UTF-16, lines of ordinary length for a letter.\r\n"))
        utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
    const Kind kinds[] = {
        {"8-bit, lines of 67", repeatedTo(prose, size)},
        {"8-bit, lines of 12", repeatedTo("short line\r\n", size)},
        {"8-bit, lines of 40", repeatedTo("A line of forty bytes, CR LF included.\r\n", size)},
        {"8-bit, empty lines", repeatedTo("\r\n", size)},
        {"8-bit, no lines", repeatedTo("word ", size)},
        {"UTF-8 Cyrillic", repeatedTo(cyrillic, size)},
        {"UTF-16 LE", repeatedTo(utf16, size)},
        {"RTF", repeatedTo("{\\rtf1\\ansi Some \\b bold\\b0  text.\\par\r\n", size) + "}"},
    };
    std::printf("%-20s %10s %12s %12s\n", "file", "bytes", "peak MB", "per byte");
    int i = 0;
    for (const Kind& kind : kinds) {
        const QString path = dir.filePath(QStringLiteral("in%1").arg(i));
        const QString savePath = dir.filePath(QStringLiteral("out%1").arg(i++));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(kind.bytes) != kind.bytes.size())
                return 1;
        }
        ScriptedModalHost host;
        App = AppState{};
        Form1 form(host);
        form.show();
        QCoreApplication::processEvents();
        if (!resetPeak()) {
            std::fprintf(stderr, "the peak can't be reset here\n");
            return 1;
        }
        const qint64 before = statusField("VmRSS:");
        host.fileAnswers.push_back(path);
        form.FileOpen();
        form.RichTextBox1->viewport()->repaint();
        QCoreApplication::processEvents();
        host.fileAnswers.push_back(savePath);
        host.messageAnswers.push_back(MsgAnswer::Yes); // RTF's characters outside the 8-bit set
        form.FileSaveAs();
        const qint64 peak = statusField("VmHWM:") - before;
        std::printf("%-20s %10lld %12.1f %12.2f\n", kind.name, qint64(kind.bytes.size()), double(peak) / MB,
                    double(peak) / double(kind.bytes.size()));
        std::fflush(stdout);
        QFile::remove(path);
        QFile::remove(savePath);
    }
    std::printf("allowed for: %lld bytes of memory per byte of the file\n",
                qint64(DocumentCapacity::MemoryPerFileByte));
    return 0;
}
