// Printing: the page geometry, the page loop and the control's page formatter, printed
// to real PDF files and read back with poppler's pdfinfo and pdftotext.
#include "FormFixture.h"
#include "MissingInCi.h"
#include "platform/printing/PageFormatter.h"
#include "platform/printing/Printer.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"
#include "print/PrintRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <cmath>
#include <functional>
#include <map>

Q_DECLARE_METATYPE(PrintMargins)
Q_DECLARE_METATYPE(TwipsRect)

namespace {

// A word as pdftotext -bbox reports it, in points from the sheet's top-left corner.
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};
struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};

bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPageCount(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::vector<PdfPage> pdfWords(const QString& pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<PdfPage> pages;
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" "
                       "xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    for (const QRegularExpressionMatch& m : tag.globalMatch(html)) {
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.empty()) {
            pages.back().words.push_back({m.captured(7), m.captured(3).toDouble(), m.captured(4).toDouble(),
                                          m.captured(5).toDouble(), m.captured(6).toDouble()});
        }
    }
    return pages;
}

// An image as pdfimages -list reports it: its page, its size in pixels and its
// resolution on the sheet, which tells the size it was printed at.
struct PdfImage {
    int page = 0, width = 0, height = 0;
    double ppiX = 0, ppiY = 0;
};

std::vector<PdfImage> pdfImages(const QString& pdf)
{
    std::vector<PdfImage> images;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() >= 14 && f[2] == QLatin1String("image"))
            images.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[12].toDouble(), f[13].toDouble()});
    }
    return images;
}

void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void wmfRecord(QByteArray& out, int function, std::initializer_list<int> words)
{
    le16(out, 3 + int(words.size()));
    le16(out, 0);
    le16(out, function);
    for (int w : words)
        le16(out, w);
}

// A Windows metafile over a 1000 by 500 window: a black square from (50,50) to
// (450,450) and a black triangle whose long side runs from (550,450) up to (950,50).
QByteArray squareAndTriangleWmf()
{
    QByteArray body;
    wmfRecord(body, 0x0103, {8});             // anisotropic mapping
    wmfRecord(body, 0x020B, {0, 0});          // window origin
    wmfRecord(body, 0x020C, {500, 1000});     // window extent, y first
    wmfRecord(body, 0x02FA, {5, 0, 0, 0, 0}); // no pen
    wmfRecord(body, 0x012D, {0});
    wmfRecord(body, 0x02FC, {0, 0, 0, 0}); // a black brush
    wmfRecord(body, 0x012D, {1});
    wmfRecord(body, 0x041B, {450, 450, 50, 50}); // rectangle: bottom, right, top, left
    wmfRecord(body, 0x0324, {3, 550, 450, 950, 450, 950, 50});
    wmfRecord(body, 0x0000, {});
    QByteArray header;
    for (int w : {1, 9, 0x0300, (18 + int(body.size())) / 2, 0, 2, 6, 0, 0})
        le16(header, w);
    return header + body;
}

void be16(QByteArray& out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

// The same as a QuickDraw picture.
QByteArray squareAndTrianglePict()
{
    QByteArray p;
    for (int w : {0, 0, 0, 500, 1000})
        be16(p, w);
    // The version 2 header: the frame at 72 dots per inch.
    p.append(QByteArray::fromHex("001102ff0c00ffffffffffff000000000000"
                                 "03e8000001f4000000000000"));
    p.append(QByteArray::fromHex("0031"));
    for (int w : {50, 50, 450, 450})
        be16(p, w);
    p.append(QByteArray::fromHex("0071"));
    for (int w : {22, 50, 550, 450, 950, 450, 550, 450, 950, 50, 950})
        be16(p, w);
    p.append(QByteArray::fromHex("00ff"));
    return p;
}

// The top left corner, width by height pixels, of a PDF's first page as an image at `dpi`.
QImage pdfPageCorner(const QString& pdf, int dpi, int width, int height)
{
    const QString prefix = pdf + QStringLiteral(".page");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
         QStringLiteral("-W"), QString::number(width), QStringLiteral("-H"), QString::number(height),
         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

const PdfWord* findWord(const PdfPage& page, const QString& text)
{
    for (const PdfWord& w : page.words)
        if (w.text == text)
            return &w;
    return nullptr;
}

QStringList wordsOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QStringList allWords(const std::vector<PdfPage>& pages)
{
    QStringList words;
    for (const PdfPage& page : pages)
        for (const PdfWord& w : page.words)
            words << w.text;
    return words;
}

// Records the calls the page loop makes and passes them on to the real printer object.
// With an offset it stands for a printer whose printable area begins that many device
// pixels from the sheet's corner (and ends as far from the far edges), on a device
// whose own origin is the sheet's corner.
class RecordingPrinter final : public PrinterObject {
public:
    explicit RecordingPrinter(PrinterObject& inner, QPoint offset = {}) : inner_(inner), offset_(offset) {}

    mutable QStringList calls;
    int count(const QString& call) const { return int(calls.count(call)); }

    void Print(const QString& line) override
    {
        calls << QStringLiteral("Print(%1)").arg(line);
        inner_.Print(line);
    }
    int ScaleMode() const override { return inner_.ScaleMode(); }
    void setScaleMode(int mode) override
    {
        calls << QStringLiteral("ScaleMode=%1").arg(mode);
        inner_.setScaleMode(mode);
    }
    DeviceContext hdc() const override
    {
        calls << QStringLiteral("hdc");
        DeviceContext dc = inner_.hdc();
        if (!offset_.isNull() && dc.painter && dc.painter->isActive()) {
            dc.painter->setTransform(
                QTransform::fromTranslate(dc.physicalOffsetX + offset_.x(), dc.physicalOffsetY + offset_.y()));
        }
        dc.physicalOffsetX += offset_.x();
        dc.physicalOffsetY += offset_.y();
        return dc;
    }
    double ScaleX(double value, int from, int to) const override { return inner_.ScaleX(value, from, to); }
    double ScaleY(double value, int from, int to) const override { return inner_.ScaleY(value, from, to); }
    double Width() const override { return inner_.Width(); }
    double Height() const override { return inner_.Height(); }
    double ScaleWidth() const override
    {
        return inner_.ScaleWidth() - 2 * inner_.ScaleX(offset_.x(), ScaleUnit::Pixels, inner_.ScaleMode());
    }
    double ScaleHeight() const override
    {
        return inner_.ScaleHeight() - 2 * inner_.ScaleY(offset_.y(), ScaleUnit::Pixels, inner_.ScaleMode());
    }
    void NewPage() override
    {
        calls << QStringLiteral("NewPage");
        inner_.NewPage();
    }
    void EndDoc() override
    {
        calls << QStringLiteral("EndDoc");
        inner_.EndDoc();
    }
    std::optional<Failure> failure() const override { return inner_.failure(); }

private:
    PrinterObject& inner_;
    QPoint offset_;
};

// A PDF printer at a printer's resolution; margins (points) make a printable area
// smaller than the sheet, as a real printer's is.
std::unique_ptr<QPrinter> pdfPrinter(const QString& path, QPageSize::PageSizeId size = QPageSize::Letter,
                                     QMarginsF margins = {})
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageLayout(QPageLayout(QPageSize(size), QPageLayout::Portrait, margins, QPageLayout::Point));
    return printer;
}

// Prints the control to a letter-sized PDF at path, one inch of margin all round.
std::optional<Failure> printWithInchMargins(RichTextBox& box, const QString& path)
{
    auto device = pdfPrinter(path);
    Printer printer(*device);
    return PrintRichText(box, printer, 1440, 1440, 1440, 1440);
}

// Paragraphs of numbered words, so that every word in the output can be told apart.
QString numberedText(int paragraphs, int wordsEach)
{
    QStringList lines;
    int n = 0;
    for (int p = 0; p < paragraphs; ++p) {
        QStringList words;
        for (int w = 0; w < wordsEach; ++w)
            words << QStringLiteral("w%1").arg(++n, 5, 10, QLatin1Char('0'));
        lines << words.join(QLatin1Char(' '));
    }
    return lines.join(QStringLiteral("\r\n"));
}

std::unique_ptr<RichTextBox> textBox(const QString& text)
{
    auto box = std::make_unique<RichTextBox>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    box->document()->setDefaultFont(font);
    box->resize(600, 400);
    box->setText(text);
    return box;
}

constexpr double OneInch = 72.0; // points

// Paragraphs "ParaN of the body." from 1 to count in DejaVu Sans 12 pt; a note's group
// (what follows \footnote: its mark and text) after the paragraphs that `notes` names.
QByteArray paragraphsWithNotes(int count, const std::map<int, QByteArray>& notes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\fs24 ";
    for (int n = 1; n <= count; ++n) {
        rtf += "Para" + QByteArray::number(n) + " of the body.";
        if (const auto note = notes.find(n); note != notes.end())
            rtf += "{\\super\\chftn}{\\footnote" + note->second + "}";
        rtf += "\\par ";
    }
    return rtf + "}";
}

// The pages (from 0) a word stands on, and where, once for each time it is printed.
std::vector<std::pair<std::size_t, PdfWord>> wordsNamed(const std::vector<PdfPage>& pages, const QString& text)
{
    std::vector<std::pair<std::size_t, PdfWord>> found;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const PdfWord& w : pages[p].words)
            if (w.text == text)
                found.emplace_back(p, w);
    return found;
}

} // namespace

class tst_print : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rectangles_data();
    void rectangles();
    void pagesAndNewPages_data();
    void pagesAndNewPages();
    void callOrder();
    void everyPageBeginsWhereTheLastEnded();
    void marginsOnTheSheet_data();
    void marginsOnTheSheet();
    void editorFontsAtPrinterResolution();
    void pageBreakBefore();
    void editBetweenRequests();
    void richTextOfTheMainWindow();
    void rectangleTooSmall_data();
    void rectangleTooSmall();
    void failingPrinterIsReported();
    void filePrintWithoutPrinter();
    void picturesPrintAtTheirSizeInTheirPlace_data();
    void picturesPrintAtTheirSizeInTheirPlace();
    void thePictureOfADocumentFileIsPrinted();
    void vectorPicturesPrintSharp_data();
    void vectorPicturesPrintSharp();
    void aPictureThatCannotBeDrawnPrintsAsAFramedBox();
    void tabStopsPrintWhereTheScreenHasThem();
    void tablesPrintInTheirColumnsWithNoRowSplitAcrossPages();
    void aRowTallerThanAPageIsSplitAndPrintedOnce();
    void smallCapitalsPrintAsTheScreenShowsThem();
    void dotLeadersPrintBetweenATitleAndItsPage_data();
    void dotLeadersPrintBetweenATitleAndItsPage();
    void bordersPrintAsTheirKind_data();
    void bordersPrintAsTheirKind();
    void footnotesPrintAtTheFootOfTheirMarksPageAndEndnotesAfterTheBody();
    void headersAndFootersPrintOnTheirPages_data();
    void headersAndFootersPrintOnTheirPages();
    void headersAndFootersStandHalfAnInchFromTheEdgesByDefault();
    void eachSectionHasItsHeadersAndFooters_data();
    void eachSectionHasItsHeadersAndFooters();

private:
    QTemporaryDir dir_;
    QString pdf(const char* name) const { return dir_.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf")); }
};

void tst_print::initTestCase()
{
    QVERIFY(dir_.isValid());
    // No test here may reach a real print server: the machine seems to have none.
    qputenv("CUPS_SERVER", dir_.filePath(QStringLiteral("no-such-server")).toLocal8Bit());
}

void tst_print::rectangles_data()
{
    QTest::addColumn<PrintMargins>("margins");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scaleWidth");
    QTest::addColumn<double>("scaleHeight");
    QTest::addColumn<TwipsRect>("drawing");
    QTest::addColumn<TwipsRect>("page");

    const PrintMargins inch{1440, 1440, 1440, 1440};
    QTest::newRow("letter, no offsets") << inch << 0 << 0 << 12240.0 << 15840.0 << 12240.0 << 15840.0
                                        << TwipsRect{1440, 1440, 10800, 14400} << TwipsRect{0, 0, 12240, 15840};
    QTest::newRow("letter, quarter-inch offsets")
        << inch << 360 << 360 << 12240.0 << 15840.0 << 11520.0 << 15120.0 << TwipsRect{1080, 1080, 10440, 14040}
        << TwipsRect{0, 0, 11520, 15120};
    QTest::newRow("a4, unequal offsets") << inch << 240 << 300 << 11906.0 << 16838.0 << 11426.0 << 16238.0
                                         << TwipsRect{1200, 1140, 10226, 15098} << TwipsRect{0, 0, 11426, 16238};
    QTest::newRow("unequal margins, fractional sheet")
        << PrintMargins{720, 1000, 2000, 500} << 100 << 50 << 12240.4 << 15839.6 << 12000.4 << 15700.6
        << TwipsRect{620, 950, 10140, 15290} << TwipsRect{0, 0, 12000, 15701};
}

void tst_print::rectangles()
{
    QFETCH(PrintMargins, margins);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, scaleWidth);
    QFETCH(double, scaleHeight);
    QFETCH(TwipsRect, drawing);
    QFETCH(TwipsRect, page);
    const PrintRectangles r = printRectangles(margins, offsetX, offsetY, width, height, scaleWidth, scaleHeight);
    QCOMPARE(r.drawing.left, drawing.left);
    QCOMPARE(r.drawing.top, drawing.top);
    QCOMPARE(r.drawing.right, drawing.right);
    QCOMPARE(r.drawing.bottom, drawing.bottom);
    QCOMPARE(r.page.left, page.left);
    QCOMPARE(r.page.top, page.top);
    QCOMPARE(r.page.right, page.right);
    QCOMPARE(r.page.bottom, page.bottom);
}

void tst_print::pagesAndNewPages_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one word") << QStringLiteral("w00001");
    QTest::newRow("one page of paragraphs") << numberedText(20, 8);
    QTest::newRow("several pages of paragraphs") << numberedText(240, 8);
    QTest::newRow("one long paragraph") << numberedText(1, 3000);
    QTest::newRow("empty lines between") << numberedText(60, 3).replace(QStringLiteral("\r\n"),
                                                                        QStringLiteral("\r\n\r\n\r\n"));
}

// n pages take n - 1 page breaks, and the pages hold the document's words once each,
// in order; the document itself is left as it was.
void tst_print::pagesAndNewPages()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdfinfo and pdftotext (poppler-utils) are not installed");
    QFETCH(QString, text);
    auto box = textBox(text);
    box->setSelStart(3);
    box->setSelLength(2);
    const int selStart = box->SelStart(), selLength = box->SelLength();
    const QString before = box->Text();

    const QString path = pdf(QTest::currentDataTag());
    {
        auto device = pdfPrinter(path);
        Printer printer(*device);
        RecordingPrinter recorder(printer);
        QCOMPARE(PrintRichText(*box, recorder, 1440, 1440, 1440, 1440), std::nullopt);
        const int pages = pdfPageCount(path);
        QVERIFY(pages >= 1);
        QCOMPARE(recorder.count(QStringLiteral("NewPage")), pages - 1);
        QCOMPARE(recorder.count(QStringLiteral("EndDoc")), 1);
    }
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(allWords(pages), wordsOf(text));
    if (text.isEmpty())
        QCOMPARE(int(pages.size()), 1);
    if (text.size() > 20000)
        QVERIFY(pages.size() > 3);
    for (const PdfPage& page : pages)
        QVERIFY(!page.words.empty() || text.isEmpty());
    QCOMPARE(box->Text(), before);
    QCOMPARE(box->SelStart(), selStart);
    QCOMPARE(box->SelLength(), selLength);
}

// The loop's calls come in the order the page geometry relies on.
void tst_print::callOrder()
{
    auto box = textBox(numberedText(120, 8));
    auto device = pdfPrinter(pdf("order"));
    Printer printer(*device);
    RecordingPrinter recorder(printer);
    QCOMPARE(PrintRichText(*box, recorder, 1440, 1440, 1440, 1440), std::nullopt);
    const int newPages = recorder.count(QStringLiteral("NewPage"));
    QVERIFY(newPages >= 1);
    // hdc for each offset, then for the two device fields of the request.
    QStringList expected{QStringLiteral("Print( )"), QStringLiteral("ScaleMode=1"), QStringLiteral("hdc"),
                         QStringLiteral("hdc"),      QStringLiteral("hdc"),         QStringLiteral("hdc")};
    for (int i = 0; i < newPages; ++i)
        expected << QStringLiteral("NewPage") << QStringLiteral("Print( )") << QStringLiteral("hdc")
                 << QStringLiteral("hdc");
    expected << QStringLiteral("EndDoc");
    QCOMPARE(recorder.calls, expected);
}

// Each request starts its page with the character the one before returned.
void tst_print::everyPageBeginsWhereTheLastEnded()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(numberedText(150, 9) + QStringLiteral("\r\n") +
                       numberedText(1, 1500).replace(QLatin1Char('w'), QLatin1Char('v')));
    const QString path = pdf("formatter");
    std::vector<int> starts{0};
    {
        auto device = pdfPrinter(path);
        Printer printer(*device);
        printer.Print(QStringLiteral(" "));
        FormatRangeRequest request;
        request.hdc = request.hdcTarget = printer.hdc();
        request.rc = {1440, 1440, 12240 - 1440, 15840 - 1440};
        request.rcPage = {0, 0, 12240, 15840};
        for (;;) {
            const int next = FormatRange(*box, true, &request);
            QVERIFY2(next > request.chrg.cpMin, "every request makes progress");
            if (next >= box->TextLength())
                break;
            starts.push_back(next);
            request.chrg.cpMin = next;
            printer.NewPage();
        }
        printer.EndDoc();
        FormatRange(*box, false, nullptr);
        QVERIFY(box->findChildren<PageFormatter*>().isEmpty());
    }
    QVERIFY(starts.size() > 3);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), starts.size());
    const QString raw = box->document()->toRawText();
    for (size_t i = 0; i < pages.size(); ++i) {
        QVERIFY(!pages[i].words.empty());
        const QString expected = raw.mid(starts[i], 6);
        QCOMPARE(pages[i].words.front().text, expected);
        // The page starts a line: what comes before it is a break or a blank.
        if (starts[i] > 0)
            QVERIFY(raw.at(starts[i] - 1).isSpace() || raw.at(starts[i] - 1) == QChar::ParagraphSeparator);
    }
    QCOMPARE(allWords(pages), wordsOf(box->Text()));
}

void tst_print::marginsOnTheSheet_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QMarginsF>("deviceMargins"); // points: the printable area of a real device
    QTest::addColumn<QPoint>("doubleOffset");     // device pixels: a printer double's offsets

    QTest::newRow("letter, whole sheet printable") << int(QPageSize::Letter) << QMarginsF() << QPoint();
    QTest::newRow("a4, whole sheet printable") << int(QPageSize::A4) << QMarginsF() << QPoint();
    QTest::newRow("letter, device with unequal offsets")
        << int(QPageSize::Letter) << QMarginsF(18, 30, 18, 30) << QPoint();
    QTest::newRow("a4, device with offsets") << int(QPageSize::A4) << QMarginsF(12.5, 12.5, 12.5, 12.5) << QPoint();
    QTest::newRow("letter, double reporting offsets") << int(QPageSize::Letter) << QMarginsF() << QPoint(250, 420);
}

// The text's left and top edges lie one inch from the sheet's edges, and the text
// keeps an inch from the right and bottom edges too, whatever the printable area.
void tst_print::marginsOnTheSheet()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    QFETCH(int, pageSize);
    QFETCH(QMarginsF, deviceMargins);
    QFETCH(QPoint, doubleOffset);
    const QString text = numberedText(200, 10);
    auto box = textBox(text);
    const QString path = pdf(QTest::currentDataTag());
    {
        auto device = pdfPrinter(path, QPageSize::PageSizeId(pageSize), deviceMargins);
        Printer printer(*device);
        RecordingPrinter recorder(printer, doubleOffset);
        QCOMPARE(PrintRichText(*box, recorder, 1440, 1440, 1440, 1440), std::nullopt);
    }
    const std::vector<PdfPage> pages = pdfWords(path);
    QVERIFY(pages.size() >= 2);
    QCOMPARE(allWords(pages), wordsOf(text));
    for (const PdfPage& page : pages) {
        double left = 1e9, top = 1e9, right = 0, bottom = 0;
        for (const PdfWord& w : page.words) {
            left = std::min(left, w.xMin);
            top = std::min(top, w.yMin);
            right = std::max(right, w.xMax);
            bottom = std::max(bottom, w.yMax);
        }
        QVERIFY2(std::abs(left - OneInch) <= 1.0, qPrintable(QStringLiteral("left edge at %1 pt").arg(left)));
        QVERIFY2(std::abs(top - OneInch) <= 1.0, qPrintable(QStringLiteral("top edge at %1 pt").arg(top)));
        QVERIFY2(right <= page.width - OneInch + 0.5, qPrintable(QStringLiteral("right edge at %1 pt").arg(right)));
        QVERIFY2(bottom <= page.height - OneInch + 0.5, qPrintable(QStringLiteral("bottom edge at %1 pt").arg(bottom)));
    }
    // Full pages reach down near the bottom margin: the page is not laid out short.
    double lastBottom = 0;
    for (const PdfWord& w : pages.front().words)
        lastBottom = std::max(lastBottom, w.yMax);
    QVERIFY2(lastBottom > pages.front().height - OneInch - 40, qPrintable(QString::number(lastBottom)));
}

// Fonts print at the sizes the editor shows, measured for the printer, not the screen.
void tst_print::editorFontsAtPrinterResolution()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QString());
    QTextCursor cursor(box->document());
    QTextCharFormat small, large;
    small.setFontFamilies({QStringLiteral("DejaVu Sans")});
    small.setFontPointSize(12);
    large.setFontFamilies({QStringLiteral("DejaVu Serif")});
    large.setFontPointSize(36);
    cursor.insertText(QStringLiteral("small "), small);
    cursor.insertText(QStringLiteral("LARGE"), large);
    const QString path = pdf("fonts");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(int(pages.size()), 1);
    QCOMPARE(pages[0].words.size(), size_t(2));
    const PdfWord& s = pages[0].words[0];
    const PdfWord& l = pages[0].words[1];
    QCOMPARE(s.text, QStringLiteral("small"));
    QCOMPARE(l.text, QStringLiteral("LARGE"));
    // A word's box is about its font's size high (ascent and descent).
    QVERIFY2(s.yMax - s.yMin > 11 && s.yMax - s.yMin < 16, qPrintable(QString::number(s.yMax - s.yMin)));
    QVERIFY2(l.yMax - l.yMin > 33 && l.yMax - l.yMin < 48, qPrintable(QString::number(l.yMax - l.yMin)));
    // One line: the two words share a baseline, the small one after the large one's ascent.
    QVERIFY(s.yMin > l.yMin + 10);
    QVERIFY(l.xMin > s.xMax);
}

// A paragraph that must begin a page (the RTF \page) begins one.
void tst_print::pageBreakBefore()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QStringLiteral("first\r\nsecond\r\nthird\r\nfourth"));
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    for (int i : {1, 3}) {
        QTextCursor cursor(box->document()->findBlockByNumber(i));
        cursor.mergeBlockFormat(breakBefore);
    }
    const QString path = pdf("pagebreak");
    {
        auto device = pdfPrinter(path);
        Printer printer(*device);
        RecordingPrinter recorder(printer);
        QCOMPARE(PrintRichText(*box, recorder, 1440, 1440, 1440, 1440), std::nullopt);
        QCOMPARE(recorder.count(QStringLiteral("NewPage")), 2);
    }
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(3));
    QCOMPARE(pages[0].words.size(), size_t(1));
    QCOMPARE(pages[1].words.size(), size_t(2));
    QCOMPARE(pages[2].words.size(), size_t(1));
    QCOMPARE(pages[1].words[0].text, QStringLiteral("second"));
    QCOMPARE(pages[2].words[0].text, QStringLiteral("fourth"));
}

// What the formatter keeps between requests never outlives an edit of the document.
void tst_print::editBetweenRequests()
{
    auto device = pdfPrinter(pdf("edit"));
    Printer printer(*device);
    printer.Print(QStringLiteral(" "));
    FormatRangeRequest request;
    request.hdc = request.hdcTarget = printer.hdc();
    request.rc = {1440, 1440, 12240 - 1440, 15840 - 1440};
    request.rcPage = {0, 0, 12240, 15840};
    auto measure = [&](RichTextBox& box, int from) {
        request.chrg.cpMin = from;
        return FormatRange(box, false, &request);
    };

    const QString longWords = numberedText(1, 2000);
    const QString shortWords = QString(longWords).replace(QLatin1String("w0"), QLatin1String("x"));
    auto box = textBox(longWords);
    const int firstPage = measure(*box, 0);
    QVERIFY(firstPage > 0 && firstPage < box->TextLength());
    box->setText(shortWords);
    auto fresh = textBox(shortWords);
    QCOMPARE(measure(*box, firstPage), measure(*fresh, firstPage));
    QCOMPARE(measure(*box, 0), measure(*fresh, 0));
    QVERIFY(measure(*box, 0) > firstPage); // shorter words: more of them on a page
    FormatRange(*box, false, nullptr);
    FormatRange(*fresh, false, nullptr);
    printer.EndDoc();
}

// The main window's own control, filled with Rich Text Format: its fonts print at their
// sizes and \\page begins a page.
void tst_print::richTextOfTheMainWindow()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    FormFixture fixture;
    RichTextBox& box = *fixture.form->RichTextBox1;
    box.setTextRTF(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                  "\\f0\\fs24 alpha beta\\par\\fs48 gamma\\page\\fs24 delta\\par}"));
    const QString path = pdf("form");
    {
        auto device = pdfPrinter(path);
        Printer printer(*device);
        RecordingPrinter recorder(printer);
        QCOMPARE(PrintRichText(box, recorder, 1440, 1440, 1440, 1440), std::nullopt);
        QCOMPARE(recorder.count(QStringLiteral("NewPage")), 1);
    }
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(2));
    QCOMPARE(allWords(pages), wordsOf(box.Text()));
    QCOMPARE(pages[1].words.front().text, QStringLiteral("delta"));
    const PdfWord& alpha = pages[0].words.front();
    const PdfWord& gamma = pages[0].words.back();
    QCOMPARE(gamma.text, QStringLiteral("gamma"));
    const double ratio = (gamma.yMax - gamma.yMin) / (alpha.yMax - alpha.yMin);
    QVERIFY2(ratio > 1.8 && ratio < 2.2, qPrintable(QString::number(ratio)));
    QVERIFY(fixture.host.unexpected.isEmpty());
}

void tst_print::rectangleTooSmall_data()
{
    QTest::addColumn<PrintMargins>("margins");
    QTest::addColumn<int>("expectedPages"); // -1: one a line
    // Margins wider than the sheet leave no room at all: one page, and the loop stops.
    QTest::newRow("no room") << PrintMargins{7000, 1440, 7000, 1440} << 1;
    QTest::newRow("upside down") << PrintMargins{1440, 9000, 1440, 9000} << 1;
    // Room for less than a line: a line a page, never a page without progress.
    QTest::newRow("less than a line high") << PrintMargins{1440, 1440, 1440, 15840 - 1440 - 60} << -1;
}

void tst_print::rectangleTooSmall()
{
    QFETCH(PrintMargins, margins);
    QFETCH(int, expectedPages);
    auto box = textBox(QStringLiteral("alpha\r\nbeta\r\ngamma\r\ndelta"));
    const QString path = pdf(QTest::currentDataTag());
    auto device = pdfPrinter(path);
    Printer printer(*device);
    RecordingPrinter recorder(printer);
    QCOMPARE(PrintRichText(*box, recorder, margins.left, margins.top, margins.right, margins.bottom), std::nullopt);
    const int pages = recorder.count(QStringLiteral("NewPage")) + 1;
    QCOMPARE(pages, expectedPages < 0 ? 4 : expectedPages);
    QCOMPARE(recorder.count(QStringLiteral("EndDoc")), 1);
}

// A document that cannot be begun is reported as the printer's failure; nothing after
// it is attempted.
void tst_print::failingPrinterIsReported()
{
    auto box = textBox(numberedText(300, 8));
    auto device = pdfPrinter(QStringLiteral("/nonexistent-folder/cannot/be.pdf"));
    Printer printer(*device);
    RecordingPrinter recorder(printer);
    const std::optional<Failure> failure = PrintRichText(*box, recorder, 1440, 1440, 1440, 1440);
    QVERIFY(failure.has_value());
    QCOMPARE(failure->number, FailureNumber::PrinterError);
    QCOMPARE(failure->description, QStringLiteral("Printer error"));
    QCOMPARE(recorder.count(QStringLiteral("NewPage")), 0);
}

// With no printer at all the user is told so, and the pointer is back to normal.
void tst_print::filePrintWithoutPrinter()
{
    FormFixture fixture;
    fixture.form->RichTextBox1->setText(QStringLiteral("some text"));
    App.TextChanged = true;
    fixture.host.messageAnswers.push_back(MsgAnswer::OK);
    fixture.form->FilePrint();

    QCOMPARE(fixture.host.shownMessages.size(), size_t(1));
    const MessageBoxRequest& box = fixture.host.shownMessages.front();
    QCOMPARE(box.text, QStringLiteral("No printer is installed."));
    QCOMPARE(box.title, QStringLiteral("Corvana"));
    QCOMPARE(box.buttons, MsgButtons::OK);
    QCOMPARE(box.icon, MsgIcon::None);
    QVERIFY(fixture.host.unexpected.isEmpty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(fixture.form->RichTextBox1->Text(), QStringLiteral("some text"));
    QVERIFY(App.TextChanged);
}

void tst_print::picturesPrintAtTheirSizeInTheirPlace_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("blip");
    QTest::newRow("PNG") << QByteArray("PNG") << QByteArray("pngblip");
    QTest::newRow("JPEG") << QByteArray("JPEG") << QByteArray("jpegblip");
}

// A picture prints at the size the editor shows it, and the text below it stands as far
// below the text above as on the screen. This printed no picture at all, and the line
// below followed the line above with no room between them.
void tst_print::picturesPrintAtTheirSizeInTheirPlace()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext and pdfimages (poppler-utils) are not installed");
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, blip);
    QImage picture(160, 96, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x, 255 - 2 * y, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, format.constData()));
    // 160 by 96 pixels shown 2 inches by 1.2 inches: 80 of its pixels to the inch.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 above the picture\\par"
                           "{\\pict\\" +
                           blip + "\\picw160\\pich96\\picwgoal2880\\pichgoal1728 " + bytes.toHex() +
                           "}\\par below the picture\\par}";
    auto box = textBox(QString());
    box->setTextRTF(rtf);
    box->show();
    QApplication::processEvents();
    QTextDocument* doc = box->document();
    QCOMPARE(doc->blockCount(), 3);
    QAbstractTextDocumentLayout* screen = doc->documentLayout();
    const qreal shownPixels =
        screen->blockBoundingRect(doc->findBlockByNumber(2)).top() - screen->blockBoundingRect(doc->firstBlock()).top();
    const double shownPoints = Twips::fromPixelsY(shownPixels) / 20;

    const QString path = pdf(QByteArray("picture-" + format).constData());
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfImage> images = pdfImages(path);
    QCOMPARE(images.size(), size_t(1));
    QCOMPARE(images[0].page, 1);
    QCOMPARE(images[0].width, 160);
    QCOMPARE(images[0].height, 96);
    QVERIFY2(std::abs(images[0].ppiX - 80) <= 1, qPrintable(QString::number(images[0].ppiX)));
    QVERIFY2(std::abs(images[0].ppiY - 80) <= 1, qPrintable(QString::number(images[0].ppiY)));

    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(1));
    QCOMPARE(allWords(pages), wordsOf(QStringLiteral("above the picture below the picture")));
    const PdfWord* above = findWord(pages[0], QStringLiteral("above"));
    const PdfWord* below = findWord(pages[0], QStringLiteral("below"));
    QVERIFY(above && below);
    const double printedPoints = below->yMin - above->yMin;
    // The picture is 1.2 inches high, and a line of text lies between the two tops too.
    QVERIFY2(printedPoints > 1.2 * OneInch + 12, qPrintable(QString::number(printedPoints)));
    // The screen rounds each paragraph's height up to a whole pixel.
    QVERIFY2(
        std::abs(printedPoints - shownPoints) <= 3,
        qPrintable(QStringLiteral("%1 pt apart on paper, %2 pt on the screen").arg(printedPoints).arg(shownPoints)));
    QCOMPARE(above->xMin, below->xMin);
}

// The picture in a word processor's file prints at the size it asks for. Its printout
// used to list no image at all.
void tst_print::thePictureOfADocumentFileIsPrinted()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext and pdfimages (poppler-utils) are not installed");
    QFile file(QStringLiteral(CORVANA_FIXTURES "/rtf/abiword-notes.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto box = textBox(QString());
    box->setTextRTF(file.readAll());
    const QString path = pdf("notes");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    // 12 by 8 pixels, asked for at 240 by 159 twips and scaled three times: half an inch wide.
    const std::vector<PdfImage> images = pdfImages(path);
    QCOMPARE(images.size(), size_t(1));
    QCOMPARE(images[0].width, 12);
    QCOMPARE(images[0].height, 8);
    QVERIFY2(std::abs(images[0].ppiX - 24) <= 1, qPrintable(QString::number(images[0].ppiX)));
    QVERIFY2(std::abs(images[0].ppiY - 8 * 1440.0 / 477) <= 1, qPrintable(QString::number(images[0].ppiY)));
    // It stands in its line, "An image: [picture] inline.", and keeps half an inch there.
    const std::vector<PdfPage> pages = pdfWords(path);
    QVERIFY(!pages.empty());
    const PdfWord* before = findWord(pages[0], QStringLiteral("image:"));
    const PdfWord* after = findWord(pages[0], QStringLiteral("inline."));
    QVERIFY(before && after);
    const double room = after->xMin - before->xMax;
    QVERIFY2(room > 0.5 * OneInch && room < 0.5 * OneInch + 12, qPrintable(QString::number(room)));
}

void tst_print::vectorPicturesPrintSharp_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::newRow("Windows metafile") << "{\\pict\\wmetafile8\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440 " +
                                             squareAndTriangleWmf().toHex() + "}";
    QTest::newRow("QuickDraw picture") << "{\\pict\\macpict\\picwgoal2880\\pichgoal1440 " +
                                              squareAndTrianglePict().toHex() + "}";
}

// A vector picture prints as vectors at the printer's resolution: at 600 dots per inch
// its edges are one device pixel wide, and its slopes climb a pixel at a time, where a
// picture drawn for the screen and scaled up would show steps six pixels high.
void tst_print::vectorPicturesPrintSharp()
{
    if (!havePoppler() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftoppm and pdfimages (poppler-utils) are not installed");
    QFETCH(QByteArray, picture);
    auto box = textBox(QString());
    box->setTextRTF("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 " + picture +
                    "\\par after the picture\\par}");
    QVERIFY(box->document()->toRawText().startsWith(QChar::ObjectReplacementCharacter));
    const QString path = pdf(QTest::currentDataTag()[0] == 'W' ? "vector-wmf" : "vector-pict");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    QCOMPARE(pdfImages(path).size(), size_t(0)); // no bitmap in the PDF
    const QImage page = pdfPageCorner(path, 600, 2000, 1400).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!page.isNull());
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 64; };
    const auto grey = [&](int x, int y) {
        const int g = qGray(page.pixel(x, y));
        return g >= 64 && g <= 192;
    };
    // The picture, 2 by 1 inches, at the one-inch margins: 1200 by 600 pixels from (600, 600 + a little).
    int top = -1;
    for (int y = 590; y < 700 && top < 0; ++y)
        if (dark(900, y))
            top = y;
    QVERIFY2(top >= 600, "the square is not where the picture stands");
    const int squareTop = top, pictureTop = top - 60; // the square begins 50 of 500 units down
    // The square's left edge, along its middle row: from white to black within two pixels.
    const int middle = pictureTop + 300;
    int greyCount = 0;
    for (int x = 600; x < 700; ++x)
        greyCount += grey(x, middle);
    QVERIFY2(greyCount <= 2, qPrintable(QString::number(greyCount)));
    QVERIFY(dark(650, middle) || dark(700, middle));
    QVERIFY(!dark(600, middle));
    // The triangle's slope: its left edge moves about one pixel from each row to the next.
    int previous = -1, steepest = 0;
    for (int y = squareTop + 20; y < squareTop + 460; ++y) {
        int edge = -1;
        for (int x = 1250; x < 1800 && edge < 0; ++x)
            if (dark(x, y))
                edge = x;
        QVERIFY2(edge > 0, qPrintable(QStringLiteral("row %1 of the triangle is empty").arg(y)));
        if (previous > 0)
            steepest = std::max(steepest, std::abs(edge - previous));
        previous = edge;
    }
    QVERIFY2(steepest <= 2, qPrintable(QString::number(steepest)));
}

// A picture that cannot be drawn prints as it is shown: a framed box with the word
// "Picture", at its size.
void tst_print::aPictureThatCannotBeDrawnPrintsAsAFramedBox()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QString());
    box->setTextRTF(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 before "
                               "{\\pict\\wmetafile8\\picwgoal2880\\pichgoal1440 0102} after\\par}"));
    const QString path = pdf("placeholder");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(1));
    QStringList words = allWords(pages);
    words.sort();
    QCOMPARE(words, wordsOf(QStringLiteral("Picture after before")));
    const PdfWord* before = findWord(pages[0], QStringLiteral("before"));
    const PdfWord* word = findWord(pages[0], QStringLiteral("Picture"));
    const PdfWord* after = findWord(pages[0], QStringLiteral("after"));
    QVERIFY(before && word && after);
    // Two inches between the words around it; the word in the box's middle.
    const double room = after->xMin - before->xMax;
    QVERIFY2(room > 2 * OneInch && room < 2 * OneInch + 12, qPrintable(QString::number(room)));
    const double middle = (word->xMin + word->xMax) / 2, boxMiddle = (before->xMax + after->xMin) / 2;
    QVERIFY2(std::abs(middle - boxMiddle) < 6, qPrintable(QString::number(middle - boxMiddle)));
}

// Text after a tab prints as far from the line's start as the screen shows it, at the
// paragraph's own tab stop and at the default ones after it. The tab stops used to be
// taken to the printer's resolution twice, which sent each word after a tab to a line
// of its own.
void tst_print::tabStopsPrintWhereTheScreenHasThem()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QStringLiteral("name\tvalue\tnext\tlast"));
    QTextBlockFormat tabs;
    tabs.setTabPositions({QTextOption::Tab(120, QTextOption::LeftTab)});
    QTextCursor(box->document()).mergeBlockFormat(tabs);
    box->show();
    QApplication::processEvents();
    const QTextBlock block = box->document()->firstBlock();
    box->document()->documentLayout()->blockBoundingRect(block);
    const QTextLine shown = block.layout()->lineAt(0);
    const auto shownPoints = [&](int at) { return Twips::fromPixelsX(shown.cursorToX(at) - shown.cursorToX(0)) / 20; };

    const QString path = pdf("tabs");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(1));
    QCOMPARE(allWords(pages), wordsOf(box->Text()));
    const std::vector<PdfWord>& words = pages[0].words;
    const QString text = block.text();
    for (int i = 1; i < int(words.size()); ++i) {
        QCOMPARE(words[i].yMin, words[0].yMin); // one line
        const double printed = words[i].xMin - words[0].xMin;
        const double onScreen = shownPoints(int(text.indexOf(words[i].text)));
        QVERIFY2(std::abs(printed - onScreen) <= 1,
                 qPrintable(QStringLiteral("\"%1\" printed %2 pt from the line's start, shown %3 pt")
                                .arg(words[i].text)
                                .arg(printed)
                                .arg(onScreen)));
    }
    QVERIFY(std::abs(words[1].xMin - words[0].xMin - 90) <= 1); // 120 pixels: an inch and a quarter
}

// A table whose columns end at the given cellx boundaries (twips), each cell padded
// by `padding` twips; every cell holds the words `texts` gives it by row and column.
QTextTable* insertCellxTable(QTextCursor cursor, int rows, const QList<int>& cellx, int padding,
                             const std::function<QString(int, int)>& texts)
{
    QTextTableFormat format;
    format.setCellPadding(Twips::toPixelsX(padding));
    format.setCellSpacing(0);
    QList<QTextLength> widths;
    int left = 0;
    for (int x : cellx) {
        widths.append(QTextLength(QTextLength::FixedLength, Twips::toPixelsX(x) - Twips::toPixelsX(left)));
        left = x;
    }
    format.setColumnWidthConstraints(widths);
    QTextTable* table = cursor.insertTable(rows, int(cellx.size()), format);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cellx.size(); ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(texts(r, c));
    return table;
}

void tst_print::tablesPrintInTheirColumnsWithNoRowSplitAcrossPages()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QStringLiteral("Before the table"));
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    const QList<int> cellx{1440, 4320, 8640};
    const int padding = 108, rows = 90;
    // Every row has a cell of one line and one that wraps to a few, of numbered words.
    insertCellxTable(cursor, rows, cellx, padding, [](int r, int c) {
        QStringList words;
        const int count = c == 1 ? 2 + (r * 7) % 19 : 1;
        for (int w = 0; w < count; ++w)
            words << QStringLiteral("r%1c%2w%3").arg(r).arg(c).arg(w);
        return words.join(QLatin1Char(' '));
    });
    box->show();
    QApplication::processEvents();

    const QString path = pdf("table");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QVERIFY(pages.size() >= 3);
    QStringList printed = allWords(pages);
    QStringList expected = wordsOf(box->Text());
    // Table cells print column by column within a row, so compare the words as sets.
    printed.sort();
    expected.sort();
    QCOMPARE(printed, expected); // every word once

    QHash<int, int> pageOfRow;
    for (int p = 0; p < int(pages.size()); ++p) {
        for (const PdfWord& w : pages[p].words) {
            static const QRegularExpression cellWord(QStringLiteral("^r(\\d+)c(\\d+)w(\\d+)$"));
            const QRegularExpressionMatch m = cellWord.match(w.text);
            if (!m.hasMatch())
                continue;
            const int row = m.captured(1).toInt(), column = m.captured(2).toInt(), word = m.captured(3).toInt();
            // No row split: all of a row's words on one page.
            if (!pageOfRow.contains(row))
                pageOfRow.insert(row, p);
            QVERIFY2(pageOfRow.value(row) == p,
                     qPrintable(QStringLiteral("row %1 on pages %2 and %3").arg(row).arg(pageOfRow.value(row)).arg(p)));
            QVERIFY(w.yMin >= OneInch - 1 && w.yMax <= pages[p].height - OneInch + 1);
            const double columnLeft = OneInch + (column == 0 ? 0 : cellx[column - 1]) / 20.0 + padding / 20.0;
            const double columnRight = OneInch + cellx[column] / 20.0 - padding / 20.0;
            if (word == 0)
                QVERIFY2(std::abs(w.xMin - columnLeft) <= 1,
                         qPrintable(QStringLiteral("%1 at %2 pt, its column's text at %3 pt")
                                        .arg(w.text)
                                        .arg(w.xMin)
                                        .arg(columnLeft)));
            QVERIFY2(w.xMin >= columnLeft - 1 && w.xMax <= columnRight + 1, qPrintable(w.text));
        }
    }
    QCOMPARE(pageOfRow.size(), rows);
}

void tst_print::aRowTallerThanAPageIsSplitAndPrintedOnce()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QStringLiteral("Before the table"));
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    // The middle row's cells hold more lines than a page has, one word a line.
    insertCellxTable(cursor, 3, {2880, 5760}, 60, [](int r, int c) {
        if (r != 1)
            return QStringLiteral("row%1col%2").arg(r).arg(c);
        QStringList lines;
        for (int i = 0; i < (c == 0 ? 80 : 60); ++i)
            lines << QStringLiteral("tall%1x%2").arg(c).arg(i);
        return lines.join(QChar::LineSeparator);
    });
    const QString path = pdf("tallrow");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QVERIFY(pages.size() >= 3);
    QStringList printed = allWords(pages);
    QStringList expected = wordsOf(box->Text());
    printed.sort();
    expected.sort();
    QCOMPARE(printed, expected);
    for (const PdfPage& page : pages)
        for (const PdfWord& w : page.words)
            QVERIFY2(w.yMin >= OneInch - 1 && w.yMax <= page.height - OneInch + 1, qPrintable(w.text));
}

// Small capitals print at the size the screen gives them against the capitals beside
// them. They printed about a point and a half high: "SMALL CAPS" came out as "S C".
void tst_print::smallCapitalsPrintAsTheScreenShowsThem()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QString());
    box->setTextRTF(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\fs28 CAPITAL "
                               "{\\scaps small} CAPITAL\\par}"));
    box->show();
    QApplication::processEvents();
    const QString path = pdf("smallcaps");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(1));
    QCOMPARE(allWords(pages).size(), 3);
    const PdfWord& capital = pages[0].words[0];
    const PdfWord& small = pages[0].words[1];
    QCOMPARE(small.text.toUpper(), QStringLiteral("SMALL"));
    const double ratio = (small.yMax - small.yMin) / (capital.yMax - capital.yMin);
    // Qt makes small capitals 70 % of the font's size.
    QVERIFY2(ratio >= 0.69 && ratio < 0.95,
             qPrintable(QStringLiteral("small capitals %1 of a capital's height").arg(ratio)));
    // And as wide on paper as on the screen, against the line.
    QVERIFY2(small.xMax - small.xMin > 0.3 * (capital.xMax - capital.xMin),
             qPrintable(QString::number(small.xMax - small.xMin)));
}

void tst_print::dotLeadersPrintBetweenATitleAndItsPage_data()
{
    QTest::addColumn<QByteArray>("paragraph");
    QTest::newRow("a right-aligned stop") << QByteArray("\\pard\\tqr\\tldot\\tx8640 Introduction\\tab 12\\par");
    QTest::newRow("an entry indented, its stop from the paragraph's edge")
        << QByteArray("\\pard\\li720\\tqr\\tldot\\tx8640 Introduction\\tab 12\\par");
    QTest::newRow("a left stop") << QByteArray("\\pard\\tldot\\tx7200 Introduction\\tab 12\\par");
}

// A table of contents keeps its dots: a dot leader prints between a title and its page
// number, filling the room between them. None printed.
void tst_print::dotLeadersPrintBetweenATitleAndItsPage()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    QFETCH(QByteArray, paragraph);
    auto box = textBox(QString());
    box->setTextRTF("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\fs24 " + paragraph + "}");
    box->show();
    QApplication::processEvents();
    const QString path = pdf("leaders");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(1));
    const PdfWord* title = findWord(pages[0], QStringLiteral("Introduction"));
    const PdfWord* page = findWord(pages[0], QStringLiteral("12"));
    QVERIFY(title && page);
    QVERIFY2(page->xMin - title->xMax > 2 * OneInch, qPrintable(QString::number(page->xMin - title->xMax)));
    double dotted = 0;
    for (const PdfWord& w : pages[0].words) {
        static const QRegularExpression dots(QStringLiteral("^\\.+$"));
        if (!dots.match(w.text).hasMatch())
            continue;
        QVERIFY2(w.xMin >= title->xMax - 0.5 && w.xMax <= page->xMin + 0.5,
                 qPrintable(QStringLiteral("dots from %1 to %2").arg(w.xMin).arg(w.xMax)));
        QVERIFY(std::abs(w.yMax - title->yMax) < 2);
        dotted += w.xMax - w.xMin;
    }
    QVERIFY2(dotted > 0.8 * (page->xMin - title->xMax),
             qPrintable(QStringLiteral("%1 pt of dots in %2 pt").arg(dotted).arg(page->xMin - title->xMax)));
    // The page number stands at its stop, six inches from the paragraph's edge, or five.
    const double stop = paragraph.contains("tqr") ? 6 * OneInch : 5 * OneInch;
    if (paragraph.contains("tqr"))
        QVERIFY2(std::abs(page->xMax - OneInch - stop) < 2, qPrintable(QString::number(page->xMax - OneInch)));
    else
        QVERIFY2(std::abs(page->xMin - OneInch - stop) < 2, qPrintable(QString::number(page->xMin - OneInch)));
}

// Borders print as their kind, as the screen shows them: a table's double, triple and
// dotted lines, a paragraph's double box and a text box's frame, read from the page at
// 600 dots per inch. Every line printed as one solid line, and the last two not at all.
void tst_print::bordersPrintAsTheirKind_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("stripes"); // lines across the page, from the top
    QTest::addColumn<bool>("broken");
    const QByteArray cell = "\\trowd\\trgaph0\\trrh-600\\clbrdrt";
    const QByteArray row = "\\brdrw15\\cellx2880\\intbl\\cell\\row\\pard\\par";
    QTest::newRow("a table's double line") << cell + "\\brdrdb" + row << 2 << false;
    QTest::newRow("a table's triple line") << cell + "\\brdrtriple" + row << 3 << false;
    QTest::newRow("a table's dotted line") << cell + "\\brdrdot" + row << 1 << true;
    QTest::newRow("a paragraph's double box")
        << QByteArray("\\pard\\box\\brdrdb\\brdrw15 one\\par\\pard\\par") << 4 << false;
    QTest::newRow("a text box's frame")
        << QByteArray("{\\shp{\\*\\shpinst{\\sp{\\sn fLine}{\\sv 1}}{\\shptxt \\pard one\\par}}}\\pard\\par") << 2
        << false;
}

void tst_print::bordersPrintAsTheirKind()
{
    if (!havePoppler() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftoppm (poppler-utils) is not installed");
    QFETCH(QByteArray, body);
    QFETCH(int, stripes);
    QFETCH(bool, broken);
    auto box = textBox(QString());
    box->setTextRTF("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 " + body + "}");
    const QString path = pdf("borders");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const QImage page = pdfPageCorner(path, 600, 5100, 1400).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!page.isNull());
    const auto darkIn = [&](int y) {
        int n = 0;
        for (int x = 0; x < page.width(); ++x)
            n += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    // Rows with a line's worth of dark pixels, gathered into stripes.
    QList<int> starts;
    bool inStripe = false;
    for (int y = 0; y < page.height(); ++y) {
        const bool line = darkIn(y) >= 400;
        if (line && !inStripe)
            starts << y;
        inStripe = line;
    }
    QVERIFY2(starts.size() == stripes, qPrintable(QStringLiteral("%1 stripes").arg(starts.size())));
    // Along the first stripe: one piece, or many dots.
    int pieces = 0;
    for (int x = 0; x < page.width(); ++x) {
        const bool dark = qGray(page.pixel(x, starts.front() + 1)) < 128;
        const bool before = x > 0 && qGray(page.pixel(x - 1, starts.front() + 1)) < 128;
        pieces += dark && !before ? 1 : 0;
    }
    if (broken)
        QVERIFY2(pieces >= 40, qPrintable(QStringLiteral("%1 pieces").arg(pieces)));
    else
        QVERIFY2(pieces == 1, qPrintable(QStringLiteral("%1 pieces").arg(pieces)));
}

// A footnote's text prints at the foot of the page that holds its mark, under the body,
// which gets shorter to make room, and begins with its mark's number; an endnote prints
// after the body's last line. Each note prints once.
void tst_print::footnotesPrintAtTheFootOfTheirMarksPageAndEndnotesAfterTheBody()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    const auto print = [this](const QByteArray& rtf, const char* name) {
        auto box = textBox(QString());
        box->setTextRTF(rtf);
        const QString path = pdf(name);
        if (printWithInchMargins(*box, path))
            return std::vector<PdfPage>{};
        return pdfWords(path);
    };
    const int count = 90;
    // The paragraph that ends the first page when there are no notes.
    const std::vector<PdfPage> plain = print(paragraphsWithNotes(count, {}), "without-notes");
    QVERIFY(plain.size() >= 2);
    int lastOnFirst = 0;
    for (const PdfWord& w : plain[0].words)
        if (w.text.startsWith(QStringLiteral("Para")))
            lastOnFirst = std::max(lastOnFirst, w.text.mid(4).toInt());
    QVERIFY(lastOnFirst > 12);

    // The note of that last paragraph takes three lines: it cannot stand under it on the
    // first page unless the body makes room.
    const std::vector<PdfPage> pages =
        print(paragraphsWithNotes(
                  count, {{3, "{\\super\\chftn} Footalpha explains the third paragraph."},
                          {10, "\\ftnalt{\\super\\chftn} Endalpha closes the document."},
                          {lastOnFirst, "{\\super\\chftn} Footbeta " + QByteArray("is a long note. ").repeated(16)}}),
              "notes");
    QVERIFY(!pages.empty());
    struct Expected {
        QString note;
        int paragraph;
        QString mark;
    };
    for (const Expected& e : {Expected{QStringLiteral("Footalpha"), 3, QStringLiteral("1")},
                              Expected{QStringLiteral("Footbeta"), lastOnFirst, QStringLiteral("3")}}) {
        const auto notes = wordsNamed(pages, e.note);
        QCOMPARE(notes.size(), std::size_t(1));
        const auto marked = wordsNamed(pages, QStringLiteral("Para%1").arg(e.paragraph));
        QCOMPARE(marked.size(), std::size_t(1));
        const auto& [page, note] = notes.front();
        QCOMPARE(page, marked.front().first);
        // Under every line of the body on its page, inside the drawing rectangle.
        for (const PdfWord& w : pages[page].words)
            if (w.text.startsWith(QStringLiteral("Para")))
                QVERIFY2(w.yMax < note.yMin, qPrintable(w.text));
        QVERIFY2(note.yMax <= pages[page].height - OneInch + 1, qPrintable(QString::number(note.yMax)));
        // Numbered as its mark, at the start of its line.
        bool numbered = false;
        for (const PdfWord& w : pages[page].words)
            numbered |= w.text == e.mark && w.xMax <= note.xMin && std::abs(w.xMin - OneInch) < 2 &&
                        std::abs(w.yMin - note.yMin) < 6;
        QVERIFY2(numbered, qPrintable(e.note));
    }
    const auto endnotes = wordsNamed(pages, QStringLiteral("Endalpha"));
    QCOMPARE(endnotes.size(), std::size_t(1));
    const auto last = wordsNamed(pages, QStringLiteral("Para%1").arg(count));
    QCOMPARE(last.size(), std::size_t(1));
    QCOMPARE(endnotes.front().first, pages.size() - 1);
    QCOMPARE(last.front().first, pages.size() - 1);
    QVERIFY(endnotes.front().second.yMin > last.front().second.yMax);
    // The body's text is all there, once.
    for (int n = 1; n <= count; ++n)
        QCOMPARE(wordsNamed(pages, QStringLiteral("Para%1").arg(n)).size(), std::size_t(1));
}

// The words of a page above (or below) the body's one-inch margin, in reading order.
QString wordsInBand(const PdfPage& page, bool above)
{
    QStringList words;
    for (const PdfWord& w : page.words)
        if (above ? w.yMax <= OneInch : w.yMin >= page.height - OneInch)
            words << w.text;
    return words.join(QLatin1Char(' '));
}

void tst_print::headersAndFootersPrintOnTheirPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<bool>("logo");
    QTest::newRow("the title page") << 1 << "Title page header"
                                    << "Title page footer" << false;
    QTest::newRow("an even page") << 2 << "Even page header"
                                  << "Page 2 of 4" << false;
    QTest::newRow("an odd page, with the logo") << 3 << "Odd page header"
                                                << "Page 3 of 4" << true;
    QTest::newRow("the last page, even") << 4 << "Even page header"
                                         << "Page 4 of 4" << false;
}

// A document with a title page and facing pages prints each page's own header and
// footer in the margin bands, \headery and \footery from the sheet's edges, the page
// numbers worked out for each page and the header's picture where it stands.
void tst_print::headersAndFootersPrintOnTheirPages()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    QFETCH(int, page);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFETCH(bool, logo);
    QFile file(QStringLiteral(CORVANA_FIXTURES "/furniture/first-even-odd.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto box = textBox(QString());
    box->setTextRTF(file.readAll());
    box->show();
    QApplication::processEvents();
    const QString path = pdf("furniture");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(4));
    const PdfPage& sheet = pages[std::size_t(page - 1)];
    QCOMPARE(wordsInBand(sheet, true), header);
    QCOMPARE(wordsInBand(sheet, false), footer);
    // The body keeps its margins: its first word at the top margin.
    const PdfWord* body = findWord(sheet, QStringLiteral("Body"));
    QVERIFY(body);
    QVERIFY2(body->yMin >= OneInch - 1 && body->yMin < OneInch + 12, qPrintable(QString::number(body->yMin)));
    // The header's top 500 twips (25 pt) from the top edge (its words lower beside the
    // taller logo), the footer's bottom 600 twips (30 pt) from the bottom edge, give or
    // take the line's descent.
    const PdfWord* top = findWord(sheet, header.section(QLatin1Char(' '), 0, 0));
    const PdfWord* bottom = &sheet.words.back(); // the footer's last word is the page's last
    QVERIFY(top);
    QCOMPARE(bottom->text, footer.section(QLatin1Char(' '), -1));
    if (logo)
        QVERIFY2(top->yMin > 25 + 5 && top->yMax <= 25 + 24 + 6, qPrintable(QString::number(top->yMin)));
    else
        QVERIFY2(std::abs(top->yMin - 25) < 1, qPrintable(QString::number(top->yMin)));
    QVERIFY2(bottom->yMax <= sheet.height - 30 && bottom->yMax > sheet.height - 30 - 8,
             qPrintable(QString::number(sheet.height - bottom->yMax)));
    int images = 0;
    for (const PdfImage& image : pdfImages(path))
        images += image.page == page ? 1 : 0;
    QCOMPARE(images, logo ? 1 : 0);
}

void tst_print::headersAndFootersStandHalfAnInchFromTheEdgesByDefault()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto box = textBox(QString());
    box->setTextRTF(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}{\\header\\pard\\qr Top "
                               "words\\par}{\\footer\\pard Bottom words\\par}\\fs24 Body\\par}"));
    box->show();
    QApplication::processEvents();
    const QString path = pdf("furniture-default");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(1));
    QCOMPARE(wordsInBand(pages[0], true), QStringLiteral("Top words"));
    QCOMPARE(wordsInBand(pages[0], false), QStringLiteral("Bottom words"));
    const PdfWord* top = findWord(pages[0], QStringLiteral("Top"));
    const PdfWord* bottom = findWord(pages[0], QStringLiteral("Bottom"));
    QVERIFY(top && bottom);
    // Half an inch from the edges; the header aligned right, to the right margin.
    QVERIFY2(std::abs(top->yMin - 36) < 1, qPrintable(QString::number(top->yMin)));
    QVERIFY2(bottom->yMax <= pages[0].height - 36 && bottom->yMax > pages[0].height - 36 - 8,
             qPrintable(QString::number(bottom->yMax)));
    const PdfWord* words = findWord(pages[0], QStringLiteral("words"));
    QVERIFY(words);
    QVERIFY2(std::abs(words->xMax - (pages[0].width - OneInch)) < 3, qPrintable(QString::number(words->xMax)));
    QVERIFY2(std::abs(bottom->xMin - OneInch) < 3, qPrintable(QString::number(bottom->xMin)));
}

void tst_print::eachSectionHasItsHeadersAndFooters_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::newRow("the first section's first page") << 1 << "Report header"
                                                    << "1 / 2";
    QTest::newRow("the first section's last page") << 2 << "Report header"
                                                   << "2 / 2";
    QTest::newRow("the second section's title page") << 3 << "Part two opens"
                                                     << "Part two";
    QTest::newRow("the second section's next page goes on with the first's") << 4 << "Report header"
                                                                             << "4 / 3";
    QTest::newRow("the last page") << 5 << "Report header"
                                   << "5 / 3";
}

// A section's own headers and footers stand on its pages, its title page its own; what
// it gives none of goes on from the section before; SECTIONPAGES counts its pages.
void tst_print::eachSectionHasItsHeadersAndFooters()
{
    if (!havePoppler())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    QFETCH(int, page);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFile file(QStringLiteral(CORVANA_FIXTURES "/furniture/sections.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto box = textBox(QString());
    box->setTextRTF(file.readAll());
    box->show();
    QApplication::processEvents();
    const QString path = pdf("sections");
    QCOMPARE(printWithInchMargins(*box, path), std::nullopt);
    const std::vector<PdfPage> pages = pdfWords(path);
    QCOMPARE(pages.size(), size_t(5));
    QCOMPARE(wordsInBand(pages[std::size_t(page - 1)], true), header);
    QCOMPARE(wordsInBand(pages[std::size_t(page - 1)], false), footer);
}

QTEST_MAIN(tst_print)
#include "tst_print.moc"
