// How fast the editing control takes and gives whole documents of tens of megabytes.
#include "platform/richtext/RichTextBox.h"
#include "platform/text/Codec8Bit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// A document of `size` characters in lines of about 70 characters, CR LF ended.
QString sampleText(qsizetype size)
{
    // The line mixes ASCII with a no-break space and a euro sign, and it ends in CR LF, so the
    // text round-trips through both line ends and non-ASCII characters.
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog, 1234567890 \u00A0 \u20AC ok\r\n");
    QString text;
    // Reserving one extra line covers the last append, which can run past `size` by up to a line
    // before truncate cuts it back.
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.truncate(size);
    return text;
}

double millis(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, qsizetype characters, double ms)
{
    // Throughput is millions of characters per second: 10,000,000 characters in 500 ms print as
    // 10.0 MB and 20.0 MB/s.
    std::printf("%-40s %6.1f MB %10.1f ms %8.1f MB/s\n", what, double(characters) / 1e6, ms,
                double(characters) / 1e6 / (ms / 1000.0));
}

} // namespace

// Arguments: document sizes in megabytes (10 and 50 unless given). The steps that
// move the caret to the end of the text, which lays out the whole document, run for
// the first size only.
int main(int argc, char** argv)
{
    // Line buffering prints each result as soon as it is measured, even when the output goes to a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QList<qsizetype> sizes;
    for (const QString& arg : QApplication::arguments().mid(1))
        sizes << qsizetype(arg.toDouble() * 1e6);
    if (sizes.isEmpty())
        sizes = {10'000'000, 50'000'000};
    QTemporaryDir dir;

    RichTextBox box;
    box.resize(1000, 700);
    box.show();
    // The pending show events are handled here, so no timing below includes showing the window.
    QApplication::processEvents();

    for (const qsizetype size : std::as_const(sizes)) {
        const QString text = sampleText(size);
        report("setText", size, millis([&] { box.setText(text); }));
        report("  then the first screen", size, millis([&] {
                   box.viewport()->repaint();
                   QApplication::processEvents();
               }));
        QString read;
        report("Text()", size, millis([&] { read = box.Text(); }));
        // The benchmark ends with 1 unless Text() gives back exactly the characters setText was
        // given.
        if (read != text) {
            std::fprintf(stderr, "Text() differs from what setText wrote\n");
            return 1;
        }
        const QString path = dir.filePath(QStringLiteral("sample.txt"));
        QFile file(path);
        // The write must produce exactly `size` bytes, one per character; a failed open or a short
        // write ends the run with 1.
        if (!file.open(QIODevice::WriteOnly) || file.write(Codec8Bit::encode(text).bytes) != size)
            return 1;
        file.close();
        report("LoadFile", size, millis([&] { box.LoadFile(path); }));
        report("Find near the start", size, millis([&] { box.Find(QStringLiteral("lazy"), 0); }));
        report("setSelText at the caret", size, millis([&] { box.setSelText(QStringLiteral("x\r\n")); }));
        // Later sizes skip the steps below.
        if (size != sizes.first())
            continue;
        report("select everything (lays out all)", size, millis([&] {
                   box.setSelStart(0);
                   box.setSelLength(box.TextLength());
               }));
        report("SelText() of everything", size, millis([&] { read = box.SelText(); }));
        report("setSelFontName/Size of everything", size, millis([&] {
                   box.setSelFontName(QStringLiteral("DejaVu Serif"));
                   box.setSelFontSize(14);
               }));
        report("  then the first screen", size, millis([&] {
                   box.viewport()->repaint();
                   QApplication::processEvents();
               }));
    }
    return 0;
}
