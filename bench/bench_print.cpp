// Printing a 10 MB document to a PDF file: pages per second over the whole print run,
// layout for the printer included. `bench_print FILE.rtf OUT.pdf` instead prints one
// RTF file to a PDF, as File > Print does, to set beside another program's print of it.
#include "platform/printing/Printer.h"
#include "platform/richtext/RichTextBox.h"
#include "print/PrintRichText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Passes every call on, counting the pages begun.
class PageCounter final : public PrinterObject {
public:
    // Holds a reference only, so the wrapped printer must outlive the counter; in main it is
    // declared first in the same block and so is destroyed after it.
    explicit PageCounter(PrinterObject& inner) : inner_(inner) {}
    // Counts only NewPage calls; main adds one for the page the print run starts on, so 3 calls
    // mean 4 pages.
    int newPages = 0;

    void Print(const QString& line) override { inner_.Print(line); }
    int ScaleMode() const override { return inner_.ScaleMode(); }
    void setScaleMode(int mode) override { inner_.setScaleMode(mode); }
    DeviceContext hdc() const override { return inner_.hdc(); }
    double ScaleX(double v, int from, int to) const override { return inner_.ScaleX(v, from, to); }
    double ScaleY(double v, int from, int to) const override { return inner_.ScaleY(v, from, to); }
    double Width() const override { return inner_.Width(); }
    double Height() const override { return inner_.Height(); }
    double ScaleWidth() const override { return inner_.ScaleWidth(); }
    double ScaleHeight() const override { return inner_.ScaleHeight(); }
    // Counts before forwarding, so a page is counted even if the inner printer then fails; main
    // then stops on the failure anyway.
    void NewPage() override
    {
        ++newPages;
        inner_.NewPage();
    }
    void EndDoc() override { inner_.EndDoc(); }
    std::optional<Failure> failure() const override { return inner_.failure(); }

private:
    PrinterObject& inner_;
};

// Lines of prose-like words, about `bytes` characters with CR LF line ends.
QString document(qsizetype bytes)
{
    static const char* const words[] = {"printing", "the",   "whole",   "document", "page", "by",
                                        "page",     "with",  "margins", "of",       "one",  "inch",
                                        "on",       "every", "side",    "and",      "fonts"};
    QString text;
    text.reserve(bytes + 128);
    int n = 0;
    // The check runs only between whole lines, so the text can pass `bytes` by up to one line; the
    // reserve leaves slack for that.
    while (text.size() < bytes) {
        for (int w = 0; w < 14; ++w) {
            text += QLatin1String(words[(n * 7 + w) % std::size(words)]);
            text += QLatin1Char(' ');
        }
        text += QString::number(n++);
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const qsizetype bytes = 10 * 1024 * 1024;
    RichTextBox box;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    box.document()->setDefaultFont(font);
    box.resize(800, 600);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.pdf"));
    // Exactly two arguments switch to printing a given RTF file to a given PDF; any other count
    // prints the generated text into the temporary directory.
    if (argc == 3) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        box.setTextRTF(file.readAll());
        path = QString::fromLocal8Bit(argv[2]);
    } else {
        box.setText(document(bytes));
    }

    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(path);
    device.setPageSize(QPageSize(QPageSize::Letter));

    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    {
        Printer printer(device);
        PageCounter counter(printer);
        if (const auto failure = PrintRichText(box, counter, 1440, 1440, 1440, 1440)) {
            std::fprintf(stderr, "printing failed: %s\n", qPrintable(failure->description));
            return 1;
        }
        // A failed print returns above, so this count is reached only after a complete run.
        pages = counter.newPages + 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Pages per second divides the page count by the whole run's time, layout included.
    std::printf("print %lld characters to PDF: %d pages in %.2f s, %.1f pages/s, %.1f MB of PDF\n",
                static_cast<long long>(box.TextLength()), pages, seconds, pages / seconds,
                QFileInfo(path).size() / 1e6);
    return 0;
}
