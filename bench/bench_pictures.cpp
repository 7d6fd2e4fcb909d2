// Scrolling through a document of 40 metafile figures against scrolling through text
// of the same height, in the editing control: reading the RTF, the first pass down the
// document (each figure drawn once for the screen), and the passes after it (figures
// from the cache), page by page. Also prints the figures' document to PDF, where each is
// drawn as vectors.
//
//   bench_pictures [figures] [records per figure]        (default: 40 2000)
#include "platform/printing/Printer.h"
#include "platform/richtext/RichTextBox.h"
#include "print/PrintRichText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void record(QByteArray& out, int function, std::initializer_list<int> words)
{
    const int size = 3 + int(words.size());
    le16(out, size & 0xFFFF);
    le16(out, size >> 16);
    le16(out, function);
    for (int w : words)
        le16(out, w);
}

// A Windows metafile like a chart: a brush and pen per series, and `records` small
// filled polygons and lines over a 1000 by 600 window.
QByteArray figure(int seed, int records)
{
    QByteArray body;
    record(body, 0x0103, {8});             // anisotropic mapping
    record(body, 0x020B, {0, 0});          // window origin
    record(body, 0x020C, {600, 1000});     // window extent (y, x)
    record(body, 0x02FA, {0, 1, 0, 0, 0}); // a black pen, one unit wide
    record(body, 0x012D, {0});
    for (int i = 0; i < records; ++i) {
        const int x = (i * 37 + seed * 11) % 950, y = (i * 53 + seed * 7) % 560;
        const int colour = (i * 97 + seed) & 0xFFFFFF;
        if (i % 50 == 0) {
            record(body, 0x02FC, {0, colour & 0xFFFF, colour >> 16, 0}); // a brush
            record(body, 0x012D, {1});
            record(body, 0x01F0, {1}); // the brush before it deleted
        }
        if (i % 2 == 0)
            record(body, 0x0324, {4, x, y, x + 40, y, x + 40, y + 30, x, y + 30}); // polygon
        else
            record(body, 0x0325, {2, x, y + 40, x + 45, y}); // polyline
    }
    record(body, 0x0000, {});
    QByteArray header;
    le16(header, 1);
    le16(header, 9);
    le16(header, 0x0300);
    const int words = (18 + int(body.size())) / 2;
    le16(header, words & 0xFFFF);
    le16(header, words >> 16);
    le16(header, 2); // objects
    le16(header, 12);
    le16(header, 0);
    le16(header, 0);
    return header + body;
}

QByteArray figuresRtf(int figures, int records)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 ";
    for (int i = 0; i < figures; ++i) {
        rtf += "Figure " + QByteArray::number(i + 1) + ": a chart.\\par ";
        rtf += "{\\pict\\wmetafile8\\picw15000\\pich9000\\picwgoal5670\\pichgoal3402 " + figure(i, records).toHex() +
               "}\\par ";
    }
    return rtf + "}";
}

// Text as tall as the figures' document: lines of about 80 characters.
QByteArray textRtf(int lines)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 ";
    for (int i = 0; i < lines; ++i)
        rtf += QByteArray::number(i).rightJustified(6, '0') +
               " the quick brown fox jumps over the lazy dog while editors keep pace\\par ";
    return rtf + "}";
}

struct Pass {
    double ms = 0;
    int pages = 0;
};

// Scrolls from the top to the end a page at a time, painting each page.
Pass scrollThrough(RichTextBox& box)
{
    QScrollBar* bar = box.verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    Pass pass;
    for (int at = 0;; at += bar->pageStep()) {
        bar->setValue(std::min(at, bar->maximum()));
        box.viewport()->repaint();
        ++pass.pages;
        if (at >= bar->maximum())
            break;
    }
    pass.ms = timer.nsecsElapsed() / 1e6;
    return pass;
}

struct Figures {
    double readMs = 0;
    Pass first, again;
    int height = 0;
};

Figures run(const QByteArray& rtf)
{
    RichTextBox box;
    box.resize(800, 600);
    box.show();
    QApplication::processEvents();
    Figures f;
    QElapsedTimer timer;
    timer.start();
    box.setTextRTF(rtf);
    QApplication::processEvents();
    f.readMs = timer.nsecsElapsed() / 1e6;
    f.height = int(box.document()->size().height());
    f.first = scrollThrough(box);
    f.again = scrollThrough(box);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int figures = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    const int records = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
    std::printf("cores: %d\n", QThread::idealThreadCount());
    const QByteArray pictures = figuresRtf(figures, records);
    const Figures p = run(pictures);
    // Text of the same height: as many lines as fit in it.
    int lines = 1000;
    {
        RichTextBox probe;
        probe.resize(800, 600);
        probe.show();
        probe.setTextRTF(textRtf(lines));
        QApplication::processEvents();
        const double perLine = probe.document()->size().height() / lines;
        lines = int(std::ceil(p.height / perLine));
    }
    const Figures t = run(textRtf(lines));
    std::printf("%d figures of %d records (%.1f MB of RTF), %d pixels high\n", figures, records, pictures.size() / 1e6,
                p.height);
    std::printf("%-22s %10s %10s %14s %14s\n", "document", "read ms", "pages", "first pass ms", "next pass ms");
    std::printf("%-22s %10.1f %10d %14.1f %14.1f\n", "figures", p.readMs, p.first.pages, p.first.ms, p.again.ms);
    std::printf("%-22s %10.1f %10d %14.1f %14.1f\n", "text, same height", t.readMs, t.first.pages, t.first.ms,
                t.again.ms);
    std::printf("per page: figures %.2f ms (first pass %.2f ms), text %.2f ms\n", p.again.ms / p.again.pages,
                p.first.ms / p.first.pages, t.again.ms / t.again.pages);

    // On paper, the figures are drawn as vectors.
    QTemporaryDir dir;
    RichTextBox box;
    box.setTextRTF(pictures);
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(dir.filePath(QStringLiteral("figures.pdf")));
    Printer printer(device);
    QElapsedTimer timer;
    timer.start();
    const auto failure = PrintRichText(box, printer, 1440, 1440, 1440, 1440);
    std::printf("printed to PDF in %.1f ms%s\n", timer.nsecsElapsed() / 1e6, failure ? " (failed)" : "");
    return 0;
}
