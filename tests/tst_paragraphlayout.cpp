// One paragraph layout for the screen and for paper: the same paragraphs laid out by the
// editing control on the screen and for a printer's resolution break into the same
// lines, with their text, indents, tab stops and pictures in the same places.
#include "platform/richtext/ParagraphLayout.h"
#include "platform/richtext/RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace {

QString words(const QString& phrase, int times)
{
    return QString(phrase).repeated(times).trimmed();
}

// A control showing paragraphs of every kind the layout treats apart.
std::unique_ptr<RichTextBox> paragraphs()
{
    auto box = std::make_unique<RichTextBox>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    box->document()->setDefaultFont(font);
    box->resize(520, 900);
    box->show();
    QTextDocument* doc = box->document();
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture.png")), picture);

    QTextCursor cursor(doc);
    bool first = true;
    const auto add = [&](const QTextBlockFormat& format, const QString& text) {
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first = false;
        cursor.insertText(text);
    };
    const QString prose = words(QStringLiteral("printing the whole document page by page with margins "), 4);
    add(QTextBlockFormat(), prose);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    add(centre, prose);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    add(right, prose);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    add(justified, prose);
    QTextBlockFormat indents;
    indents.setLeftMargin(40);
    indents.setRightMargin(25);
    indents.setTextIndent(30);
    indents.setIndent(1);
    add(indents, prose);
    QTextBlockFormat hanging;
    hanging.setLeftMargin(60);
    hanging.setTextIndent(-45);
    add(hanging, prose);
    add(hanging, QStringLiteral("12.\t") + prose); // a list item: its tab goes to the indent
    add(QTextBlockFormat(), QStringLiteral("Small capitals: "));
    QTextCharFormat smallCaps;
    smallCaps.setFontCapitalization(QFont::SmallCaps);
    cursor.insertText(QStringLiteral("Printing the Whole Document"), smallCaps); // as wide on paper as on the screen
    cursor.insertText(QStringLiteral(" ") + prose, QTextCharFormat());
    QTextBlockFormat tabs;
    tabs.setTabPositions({QTextOption::Tab(120, QTextOption::LeftTab), QTextOption::Tab(300, QTextOption::RightTab),
                          QTextOption::Tab(400, QTextOption::CenterTab)});
    add(tabs, QStringLiteral("name\tvalue\t1,234.50\tmiddle\tafter the stops ") + prose);
    add(QTextBlockFormat(), QStringLiteral("default\ttab\tstops\tevery\tfew\twords ") + prose);
    QTextBlockFormat spacing;
    spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    spacing.setTopMargin(12);
    spacing.setBottomMargin(8);
    add(spacing, prose);
    QTextBlockFormat rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    add(rightToLeft, words(QStringLiteral("\u05d4\u05d3\u05e4\u05e1\u05ea \u05d4\u05de\u05e1\u05de\u05da "), 14));
    add(QTextBlockFormat(), QStringLiteral("a picture "));
    QTextImageFormat image;
    image.setName(QStringLiteral("picture.png"));
    image.setWidth(150);
    image.setHeight(100);
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral(" in the middle of ") + prose);
    QApplication::processEvents();
    return box;
}

// A device of that resolution that nothing is drawn on.
std::unique_ptr<QPaintDevice> deviceAt(int dpi)
{
    if (dpi == 1200) {
        // The resolution the editor prints at.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        return printer;
    }
    auto image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    image->setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image->setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    return image;
}

// Where a laid-out paragraph's lines begin and end, and where every third of its
// characters stands, in the screen's pixels. Qt works tab widths out again as it is
// asked, for the device the document is laid out for at that moment.
struct Lines {
    QList<int> starts, lengths;
    QList<qreal> xs;
    QList<QList<qreal>> cursors;
};

Lines linesOf(const QTextLayout& layout, qreal scale)
{
    Lines lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.starts.append(line.textStart());
        lines.lengths.append(line.textLength());
        lines.xs.append(line.x() / scale);
        QList<qreal> cursors;
        for (int at = line.textStart(); at <= line.textStart() + line.textLength(); at += 3)
            cursors.append(line.cursorToX(at) / scale);
        lines.cursors.append(cursors);
    }
    return lines;
}

QString describe(const Lines& lines)
{
    QStringList parts;
    for (qsizetype i = 0; i < lines.starts.size(); ++i)
        parts << QStringLiteral("%1+%2").arg(lines.starts[i]).arg(lines.lengths[i]);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class ParagraphLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void paragraphsBreakIntoTheSameLinesOnScreenAndPaper_data();
    void paragraphsBreakIntoTheSameLinesOnScreenAndPaper();
    void theDocumentKeepsItsPaintDeviceAfterAPrinterLayout();
    void theFirstTabOfAHangingLineGoesToTheIndent_data();
    void theFirstTabOfAHangingLineGoesToTheIndent();
};

void ParagraphLayoutTest::paragraphsBreakIntoTheSameLinesOnScreenAndPaper_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("a printer at 300 dpi") << 300;
    QTest::newRow("a printer at 600 dpi") << 600;
    QTest::newRow("the printer resolution the editor prints at") << 1200;
    QTest::newRow("a typesetter at 2400 dpi") << 2400;
}

void ParagraphLayoutTest::paragraphsBreakIntoTheSameLinesOnScreenAndPaper()
{
    QFETCH(int, dpi);
    auto box = paragraphs();
    QTextDocument* doc = box->document();
    QAbstractTextDocumentLayout* screen = doc->documentLayout();
    const qreal width = doc->pageSize().width() - 2 * doc->documentMargin();
    QVERIFY(width > 300);

    const std::unique_ptr<QPaintDevice> device = deviceAt(dpi);
    const qreal scale = ParagraphLayout::scaleFor(device.get());
    QCOMPARE(scale, dpi / 96.0);
    // The screen's lines are read before the document is measured for paper.
    QList<Lines> shown;
    QList<int> shownHeights;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        shownHeights.append(int(screen->blockBoundingRect(block).height()));
        shown.append(linesOf(*block.layout(), 1));
    }
    const ParagraphLayout::DeviceScope onPaper(*doc, *device);
    int wrapped = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        QTextLayout printed(block);
        const qreal height = ParagraphLayout::layOut(printed, block, {width * scale, scale, true});
        const Lines& s = shown[block.blockNumber()];
        const Lines p = linesOf(printed, scale);

        const QString where = QStringLiteral("paragraph %1").arg(block.blockNumber());
        QVERIFY2(
            p.starts == s.starts && p.lengths == s.lengths,
            qPrintable(where + QStringLiteral(": printed ") + describe(p) + QStringLiteral(", shown ") + describe(s)));
        wrapped += s.starts.size() > 1 ? 1 : 0;
        // Every line starts where the screen has it, and every character stands where
        // it does there: alignment, indents, tab stops and pictures alike.
        for (qsizetype i = 0; i < s.starts.size(); ++i) {
            QVERIFY2(std::abs(p.xs[i] - s.xs[i]) < 0.01, qPrintable(where));
            for (qsizetype j = 0; j < s.cursors[i].size(); ++j) {
                QVERIFY2(std::abs(p.cursors[i][j] - s.cursors[i][j]) < 1.5,
                         qPrintable(QStringLiteral("%1, line %2, position %3: %4 on paper, %5 on the screen")
                                        .arg(where)
                                        .arg(i)
                                        .arg(s.starts[i] + 3 * j)
                                        .arg(p.cursors[i][j])
                                        .arg(s.cursors[i][j])));
            }
        }
        // Line heights differ only by the screen's whole pixels.
        const int lines = int(s.starts.size());
        QVERIFY2(std::abs(height / scale - shownHeights[block.blockNumber()]) <= 1.0 + 0.5 * lines,
                 qPrintable(QStringLiteral("%1: %2 high on paper, %3 on the screen")
                                .arg(where)
                                .arg(height / scale)
                                .arg(shownHeights[block.blockNumber()])));
    }
    // The paragraphs wrap, or the comparison would say little.
    QVERIFY(wrapped >= 8);

    // The picture takes its size in inches on paper: 150 by 100 of the screen's pixels.
    const QTextBlock last = doc->lastBlock();
    QTextLayout printed(last);
    ParagraphLayout::layOut(printed, last, {width * scale, scale, true});
    const int picture = int(QStringLiteral("a picture ").size());
    const QTextLine line = printed.lineForTextPosition(picture);
    QCOMPARE(line.cursorToX(picture + 1) - line.cursorToX(picture), 150 * scale);
    QVERIFY(line.ascent() >= 100 * scale);
}

// A layout for paper leaves the screen's measures as they were once it is done.
void ParagraphLayoutTest::theDocumentKeepsItsPaintDeviceAfterAPrinterLayout()
{
    auto box = paragraphs();
    QTextDocument* doc = box->document();
    QPaintDevice* shown = doc->documentLayout()->paintDevice();
    QCOMPARE(shown, box->viewport());
    const QList<QRectF> before = [&] {
        QList<QRectF> rects;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
            rects.append(doc->documentLayout()->blockBoundingRect(b));
        return rects;
    }();
    {
        const std::unique_ptr<QPaintDevice> device = deviceAt(1200);
        const ParagraphLayout::DeviceScope onPaper(*doc, *device);
        QCOMPARE(doc->documentLayout()->paintDevice(), device.get());
        QTextLayout printed(doc->lastBlock());
        ParagraphLayout::layOut(printed, doc->lastBlock(), {5000, 12.5, true});
    }
    QCOMPARE(doc->documentLayout()->paintDevice(), shown);
    // Laid out again on the screen, every block has the size it had.
    doc->markContentsDirty(0, doc->characterCount());
    QList<QRectF> after;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        after.append(doc->documentLayout()->blockBoundingRect(b));
    QCOMPARE(after, before);
}

// A paragraph whose first line starts left of its indent, as a list item's does: its
// first tab goes to the indent unless a tab stop of its own comes first. The text after
// a list's number used to start at the next default tab stop instead.
void ParagraphLayoutTest::theFirstTabOfAHangingLineGoesToTheIndent_data()
{
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("firstLine");
    QTest::addColumn<QList<qreal>>("stops");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<qreal>("textAt");     // where the text after the tab starts, from the paragraph's edge
    QTest::addColumn<bool>("defaultStop"); // true: at a default stop past the marker, wherever that is

    // \li720\fi-360, as a list item: the number at 24 pixels, its text at 48.
    QTest::newRow("a list item") << qreal(48) << qreal(-24) << QList<qreal>{} << QStringLiteral("1.") << qreal(48)
                                 << false;
    QTest::newRow("a number at the paragraph's edge")
        << qreal(0) << qreal(-36) << QList<qreal>{} << QStringLiteral("iv.") << qreal(0) << false;
    QTest::newRow("a stop of its own before the indent")
        << qreal(96) << qreal(-72) << QList<qreal>{60} << QStringLiteral("a)") << qreal(60) << false;
    QTest::newRow("stops of its own only after the indent")
        << qreal(48) << qreal(-24) << QList<qreal>{200} << QStringLiteral("1.") << qreal(48) << false;
    QTest::newRow("a number wider than the hanging room")
        << qreal(30) << qreal(-10) << QList<qreal>{} << QStringLiteral("Article 12.") << qreal(0) << true;
    QTest::newRow("no hanging: default stops")
        << qreal(48) << qreal(0) << QList<qreal>{} << QStringLiteral("1.") << qreal(0) << true;
}

void ParagraphLayoutTest::theFirstTabOfAHangingLineGoesToTheIndent()
{
    QFETCH(qreal, left);
    QFETCH(qreal, firstLine);
    QFETCH(QList<qreal>, stops);
    QFETCH(QString, marker);
    QFETCH(qreal, textAt);
    QFETCH(bool, defaultStop);
    auto box = std::make_unique<RichTextBox>();
    box->document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    box->resize(600, 200);
    box->show();
    QTextDocument* doc = box->document();
    QTextBlockFormat format;
    format.setLeftMargin(left);
    format.setTextIndent(firstLine);
    QList<QTextOption::Tab> tabs;
    for (qreal stop : stops)
        tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    format.setTabPositions(tabs);
    QTextCursor cursor(doc);
    cursor.setBlockFormat(format);
    cursor.insertText(marker + QStringLiteral("\tItem text"));
    QApplication::processEvents();
    const QTextBlock block = doc->firstBlock();
    doc->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineAt(0);
    const qreal numberEnds = line.cursorToX(int(marker.size()));
    const qreal text = line.cursorToX(int(marker.size()) + 1);
    QVERIFY2(std::abs(line.x() - (left + firstLine)) < 0.01, qPrintable(QString::number(line.x())));
    if (defaultStop) {
        // The default stops, every tabStopDistance from where the line starts.
        const qreal distance = doc->defaultTextOption().tabStopDistance();
        const qreal expected = line.x() + (std::floor((numberEnds - line.x()) / distance) + 1) * distance;
        QVERIFY2(std::abs(text - expected) < 0.5,
                 qPrintable(QStringLiteral("text at %1, the default stop at %2").arg(text).arg(expected)));
    } else {
        QVERIFY2(std::abs(text - textAt) < 0.5,
                 qPrintable(QStringLiteral("text at %1, not at %2").arg(text).arg(textAt)));
    }
}

QTEST_MAIN(ParagraphLayoutTest)
#include "tst_paragraphlayout.moc"
