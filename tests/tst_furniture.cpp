// Headers, footers and notes: read from RTF into the document's furniture, every
// variant on the pages it stands on, page numbers marked, pictures kept; gone again when
// the whole content is replaced; shown in grey around the body on the screen, and never
// part of the text, the caret's way or a click.
#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richtext/DocumentLayout.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/rtf/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <memory>

using richdoc::StoryKind;

namespace {

// Reads a fixture from the furniture folder under CORVANA_FIXTURES. A missing file stops the whole
// run through qFatal, so no test goes on to compare against empty bytes.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(CORVANA_FIXTURES "/furniture/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return file.readAll();
}

// What stands on pages 1 to 4 as `kind`: each page's story text, "-" for none.
QString onPages(const QTextDocument& document, StoryKind kind)
{
    // furnitureOf gives null when the document carries no furniture. Every page then reads "-",
    // which is what the "none" data rows expect: "-|-|-|-".
    const richdoc::Furniture* furniture = richdoc::furnitureOf(document);
    QStringList pages;
    for (int page = 1; page <= 4; ++page) {
        // Only the page number is passed here, counted from 1. With \titlepg and no first-page
        // story, page 1 finds no story and shows "-", while pages 2 to 4 show the general one.
        const richdoc::Story* story = furniture ? furniture->storyFor(kind, page) : nullptr;
        pages << (story ? story->text->toPlainText() : QStringLiteral("-"));
    }
    return pages.join(u'|');
}

// The text of each run marked as a page field, with the field's name: "PAGE=2 NUMPAGES=9".
QString pageFields(const QTextDocument& story)
{
    QStringList fields;
    // Walks every fragment of every block. Only runs whose character format holds
    // PageFieldProperty are listed, so the words around a field never appear. Two fields come out
    // in document order, joined by a space.
    for (QTextBlock b = story.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().hasProperty(richdoc::PageFieldProperty))
                fields << f.charFormat().stringProperty(richdoc::PageFieldProperty) + u'=' + f.text();
        }
    return fields.join(u' ');
}

// Each story is its own document, held through a shared_ptr as the furniture's stories and notes
// take it. The fixed font keeps the pixel checks from depending on the platform's default font.
std::shared_ptr<QTextDocument> storyText(const QString& text)
{
    auto story = std::make_shared<QTextDocument>();
    story->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QTextCursor(story.get()).insertText(text);
    return story;
}

// The DocumentLayout is installed before the text is set, and it measures on the viewport so its
// sizes match what is painted. The widget is shown and events are processed, so layout and
// painting have happened before a test reads geometry or grabs the screen.
std::unique_ptr<QTextEdit> editWithLayout(const QString& text, QSize size = {400, 300})
{
    auto edit = std::make_unique<QTextEdit>();
    edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QTextDocument* doc = edit->document();
    auto* layout = new DocumentLayout(doc);
    doc->setDocumentLayout(layout);
    layout->setPaintDevice(edit->viewport());
    edit->setPlainText(text);
    edit->resize(size);
    edit->show();
    QApplication::processEvents();
    return edit;
}

// A hand-built furniture: a header and a footer for every page, and two notes.
richdoc::Furniture handBuilt()
{
    richdoc::Furniture f;
    // StoryPages::All puts the header and footer on every page, the first page included, and the
    // first page is the one the screen tests look at.
    f.stories.push_back({StoryKind::Header, richdoc::StoryPages::All, storyText(QStringLiteral("HEADER HEADER"))});
    f.stories.push_back({StoryKind::Footer, richdoc::StoryPages::All, storyText(QStringLiteral("FOOTER"))});
    f.notes.push_back({false, QStringLiteral("1"), storyText(QStringLiteral("The first note."))});
    f.notes.push_back({true, QStringLiteral("i"), storyText(QStringLiteral("An endnote."))});
    return f;
}

// The rows of the shot whose darkest pixel is darker than `below`, from `top` to `bottom`.
QList<int> inkedRows(const QImage& shot, int top, int bottom, int below)
{
    QList<int> rows;
    // Clamps the range to the image, so callers can pass rows worked out from layout coordinates,
    // or the full height, without checking bounds. The inner loop breaks at the first dark pixel,
    // so each row is listed once and the rows come out in ascending order.
    for (int y = std::max(0, top); y < std::min(bottom, shot.height()); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < below) {
                rows << y;
                break;
            }
    return rows;
}

int darkestIn(const QImage& shot, const QRect& area)
{
    // Starting at 255 means an area that lies wholly outside the shot reads as white.
    int darkest = 255;
    // Clipped to the image, because callers pass rectangles that reach to the shot's full height
    // from a lower top.
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

} // namespace

// QtTest runs these slots in the order they are declared. Each slot builds its own document or
// widget, so no state carries over from one test to the next.
class TestFurniture : public QObject {
    Q_OBJECT

private slots:
    void headersAndFootersStandOnTheirPages_data();
    void headersAndFootersStandOnTheirPages();
    void pageSetupIsRead();
    void eachSectionHasItsOwn();
    void pageNumberFieldsAreMarked();
    void aHeadersPictureIsKept();
    void theBodyTextIsUnchanged();
    void replacingTheContentDropsTheFurniture();
    void theFirstPagesHeaderAndFooterStandAroundTheBodyInGrey();
    void notesAreListedAfterTheBodyUnderARule();
    void aNoteShowsItsMarkOnce();
    void theCaretAndClicksNeverLandInTheFurniture();
    void aDocumentWithoutFurnitureIsLaidOutAsBefore();
};

void TestFurniture::headersAndFootersStandOnTheirPages_data()
{
    // Each row gives an RTF source and the text expected on pages 1 to 4, joined by '|', for
    // headers and for footers.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("footers");

    // The shared tail ends the body and closes the outermost RTF group.
    const QByteArray body = "\\pard Body\\par}";
    QTest::newRow("one for every page") << "{\\rtf1{\\header H\\par}{\\footer F\\par}" + body << "H|H|H|H"
                                        << "F|F|F|F";
    QTest::newRow("title page with its own")
        << "{\\rtf1\\titlepg{\\headerf T\\par}{\\header H\\par}{\\footerf TF\\par}{\\footer F\\par}" + body << "T|H|H|H"
        << "TF|F|F|F";
    // With \titlepg but no \headerf or \footerf, the first page shows nothing. It does not fall
    // back to the general header.
    QTest::newRow("title page without its own shows none")
        << "{\\rtf1\\sectd\\titlepg{\\header H\\par}{\\footer F\\par}" + body << "-|H|H|H"
        << "-|F|F|F";
    QTest::newRow("facing pages: left on even, right on odd")
        << "{\\rtf1\\facingp{\\headerl L\\par}{\\headerr R\\par}{\\footerl FL\\par}{\\footerr FR\\par}" + body
        << "R|L|R|L"
        << "FR|FL|FR|FL";
    // Title page and facing pages together: page 1 takes the first-page story, even pages the left
    // one, odd pages the right one. That gives T|L|R|L. No footer is given, so every footer is
    // "-".
    QTest::newRow("first, even and odd")
        << "{\\rtf1\\facingp\\sectd\\titlepg{\\headerf T\\par}{\\headerl L\\par}{\\headerr R\\par}" + body << "T|L|R|L"
        << "-|-|-|-";
    QTest::newRow("right alone without facing pages stands on every page")
        << "{\\rtf1{\\headerr R\\par}" + body << "R|R|R|R"
        << "-|-|-|-";
    // onPages asks by page number alone, with no section, so all four pages report the first
    // section's header.
    QTest::newRow("the first section's on the first section's pages")
        << QByteArray("{\\rtf1{\\header One\\par}\\pard Body\\sect\\sectd{\\header Two\\par}\\pard More\\par}")
        << "One|One|One|One"
        << "-|-|-|-";
    QTest::newRow("several paragraphs, formatted")
        << "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\header\\pard\\qr\\b First line\\par\\pard\\plain Second\\par}" + body
        << "First line\nSecond|First line\nSecond|First line\nSecond|First line\nSecond"
        << "-|-|-|-";
    // The source breaks off inside the header group. The header keeps the text read up to that
    // point.
    QTest::newRow("cut off inside a header") << QByteArray("{\\rtf1{\\header Cut") << "Cut|Cut|Cut|Cut"
                                             << "-|-|-|-";
    // A footer group nested in a header is dropped. "Inner" reaches neither the header's text nor
    // any footer.
    QTest::newRow("a header inside a header is left out")
        << "{\\rtf1{\\header Outer{\\footer Inner\\par}\\par}" + body << "Outer|Outer|Outer|Outer"
        << "-|-|-|-";
    QTest::newRow("none") << "{\\rtf1" + body << "-|-|-|-"
                          << "-|-|-|-";
}

void TestFurniture::headersAndFootersStandOnTheirPages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, headers);
    QFETCH(QString, footers);
    QTextDocument document;
    // readRtf fills the body and attaches the furniture to the same document.
    readRtf(rtf, document);
    QCOMPARE(onPages(document, StoryKind::Header), headers);
    QCOMPARE(onPages(document, StoryKind::Footer), footers);
}

void TestFurniture::pageSetupIsRead()
{
    QTextDocument document;
    readRtf(fixture(QStringLiteral("first-even-odd.rtf")), document);
    const richdoc::Furniture* f = richdoc::furnitureOf(document);
    QVERIFY(f);
    QVERIFY(f->titlePage);
    QVERIFY(f->facingPages);
    QCOMPARE(f->headerY, 500);
    QCOMPARE(f->footerY, 600);
    QCOMPARE(f->stories.size(), std::size_t(6));

    // Without them, 720 twips from the edges.
    readRtf("{\\rtf1{\\header H\\par}Body\\par}", document);
    // Fetched again, because the second readRtf replaced the furniture that the earlier pointer
    // came from.
    f = richdoc::furnitureOf(document);
    QVERIFY(f);
    QCOMPARE(f->headerY, 720);
    QCOMPARE(f->footerY, 720);
    QVERIFY(!f->titlePage);
    QVERIFY(!f->facingPages);
}

void TestFurniture::eachSectionHasItsOwn()
{
    QTextDocument document;
    // Three sections. The second turns on a title page, sets \headery300 and gives only a
    // first-page header. The third gives only a footer that holds a \chpgn page number.
    readRtf("{\\rtf1{\\header One\\par}{\\footer First foot\\par}\\pard "
            "Body\\sect\\sectd\\titlepg\\headery300{\\headerf Two first\\par}"
            "\\pard Two\\sect\\sectd{\\footer Three foot \\chpgn\\par}\\pard Three\\par}",
            document);
    QCOMPARE(document.toPlainText(), QStringLiteral("Body\nTwo\nThree"));
    const richdoc::Furniture* f = richdoc::furnitureOf(document);
    QVERIFY(f);
    QCOMPARE(f->sections.size(), std::size_t(2));
    // Each section's first paragraph carries its number.
    QCOMPARE(document.findBlockByNumber(0).blockFormat().intProperty(richdoc::SectionProperty), 0);
    QCOMPARE(document.findBlockByNumber(1).blockFormat().intProperty(richdoc::SectionProperty), 1);
    QCOMPARE(document.findBlockByNumber(2).blockFormat().intProperty(richdoc::SectionProperty), 2);
    // Asks by overall page, section index and page within that section. Pages are counted from 1,
    // sections from 0.
    const auto text = [&](StoryKind kind, int page, int section, int inSection) {
        const richdoc::Story* story = f->storyFor(kind, page, section, inSection);
        return story ? story->text->toPlainText() : QStringLiteral("-");
    };
    QCOMPARE(text(StoryKind::Header, 1, 0, 1), QStringLiteral("One"));
    QCOMPARE(text(StoryKind::Header, 2, 1, 1), QStringLiteral("Two first"));
    QCOMPARE(text(StoryKind::Header, 3, 1, 2), QStringLiteral("One")); // goes on from the first section
    QCOMPARE(text(StoryKind::Header, 4, 2, 1), QStringLiteral("One"));
    QCOMPARE(text(StoryKind::Footer, 1, 0, 1), QStringLiteral("First foot"));
    QCOMPARE(text(StoryKind::Footer, 3, 1, 2), QStringLiteral("First foot"));
    // \chpgn gives the page number within the section, so the third section's first page shows 1
    // although it is page 4 overall. The next line checks that this run is marked as a PAGE field.
    QCOMPARE(text(StoryKind::Footer, 4, 2, 1), QStringLiteral("Three foot 1"));
    QCOMPARE(pageFields(*f->storyFor(StoryKind::Footer, 4, 2, 1)->text), QStringLiteral("PAGE=1"));
    QVERIFY(!f->titlePageOf(0));
    QVERIFY(f->titlePageOf(1));
    QCOMPARE(f->headerYOf(1), 300);
    // The third section starts again with \sectd and sets no \headery, so it reports the 720-twip
    // default, not the 300 set before it.
    QCOMPARE(f->headerYOf(2), 720);
    // Sections without headers or footers leave no furniture.
    readRtf("{\\rtf1 One\\sect Two\\par}", document);
    QVERIFY(!richdoc::furnitureOf(document));
}

void TestFurniture::pageNumberFieldsAreMarked()
{
    QTextDocument document;
    readRtf(fixture(QStringLiteral("first-even-odd.rtf")), document);
    const richdoc::Furniture* f = richdoc::furnitureOf(document);
    QVERIFY(f);
    // The results as the file gave them; an empty one gets a place for the number.
    QCOMPARE(pageFields(*f->storyFor(StoryKind::Footer, 2)->text), QStringLiteral("PAGE=2 NUMPAGES=9"));
    // The page-3 footer's fields had empty results in the file. Each one gets "1" as a place for
    // the number, which gives "Page 1 of 1".
    QCOMPARE(pageFields(*f->storyFor(StoryKind::Footer, 3)->text), QStringLiteral("PAGE=1 NUMPAGES=1"));
    QCOMPARE(f->storyFor(StoryKind::Footer, 3)->text->toPlainText(), QStringLiteral("Page 1 of 1"));
    QCOMPARE(f->storyFor(StoryKind::Footer, 3)->text->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // Elsewhere, fields are their results and nothing more.
    readRtf("{\\rtf1{\\header {\\field{\\*\\fldinst SECTIONPAGES}{\\fldrslt 3}} and {\\field{\\*\\fldinst "
            "DATE}{\\fldrslt today}}\\par}{\\field{\\*\\fldinst PAGE}{\\fldrslt 5}}\\par}",
            document);
    QCOMPARE(pageFields(*richdoc::furnitureOf(document)->storyFor(StoryKind::Header, 1)->text),
             QStringLiteral("SECTIONPAGES=3"));
    QCOMPARE(pageFields(document), QString());
    QCOMPARE(document.toPlainText(), QStringLiteral("5"));
}

void TestFurniture::aHeadersPictureIsKept()
{
    QTextDocument document;
    readRtf(fixture(QStringLiteral("first-even-odd.rtf")), document);
    const QTextDocument& odd = *richdoc::furnitureOf(document)->storyFor(StoryKind::Header, 3)->text;
    QString name;
    // Looks only in the first block. If several pictures were there, the last one's name would be
    // kept.
    for (auto it = odd.firstBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            name = it.fragment().charFormat().toImageFormat().name();
    QVERIFY(!name.isEmpty());
    // The picture is looked up as a resource of the story's own document. The following check
    // makes sure the body document cannot resolve the same name.
    const QImage image = odd.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    QCOMPARE(image.size(), QSize(12, 8));
    // The body has no picture of the header's.
    QVERIFY(!document.resource(QTextDocument::ImageResource, QUrl(name)).isValid());
}

void TestFurniture::theBodyTextIsUnchanged()
{
    RichTextBox box;
    box.setTextRTF(fixture(QStringLiteral("first-even-odd.rtf")));
    // Text() ends lines with CRLF, so the expected plain-text fixture has its \n turned into \r\n
    // before the comparison.
    QCOMPARE(box.Text(), QString::fromUtf8(fixture(QStringLiteral("first-even-odd.txt")))
                             .replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    QVERIFY(richdoc::furnitureOf(*box.document()));
    // Finding a header's words finds nothing; the whole selection is the body's.
    QVERIFY(box.document()->find(QStringLiteral("header")).isNull());
    box.selectAll();
    QVERIFY(!box.SelText().contains(QStringLiteral("header")));
    QVERIFY(!box.SelText().contains(QStringLiteral("Page")));
}

void TestFurniture::replacingTheContentDropsTheFurniture()
{
    RichTextBox box;
    const QByteArray withHeader = fixture(QStringLiteral("first-even-odd.rtf"));
    box.setTextRTF(withHeader);
    QVERIFY(richdoc::furnitureOf(*box.document()));
    // Each of the three ways of replacing the whole content is tried: RTF without furniture, plain
    // text, and an empty text. Each must leave the document with no furniture.
    box.setTextRTF(QByteArray("{\\rtf1 Plain body\\par}"));
    QVERIFY(!richdoc::furnitureOf(*box.document()));
    box.setTextRTF(withHeader);
    box.setText(QStringLiteral("plain text"));
    QVERIFY(!richdoc::furnitureOf(*box.document()));
    box.setTextRTF(withHeader);
    box.setText(QString()); // a new document
    QVERIFY(!richdoc::furnitureOf(*box.document()));
}

void TestFurniture::theFirstPagesHeaderAndFooterStandAroundTheBodyInGrey()
{
    auto edit = editWithLayout(QStringLiteral("BODY LINE"));
    QTextDocument* doc = edit->document();
    // The geometry is taken before any furniture is set, so that after the furniture is cleared
    // again the test can require an exact return to it.
    const QRectF before = doc->documentLayout()->blockBoundingRect(doc->firstBlock());
    const qreal heightBefore = doc->documentLayout()->documentSize().height();
    richdoc::setFurniture(*doc, handBuilt());
    QApplication::processEvents();

    // The body moved down under the header; the document grew by the header and footer.
    const QRectF body = doc->documentLayout()->blockBoundingRect(doc->firstBlock());
    // More than 10 units of shift: the header must add real height, not just rounding.
    QVERIFY2(body.top() > before.top() + 10, qPrintable(QString::number(body.top())));
    QVERIFY(doc->documentLayout()->documentSize().height() > heightBefore + 2 * 10);

    const QImage shot = edit->viewport()->grab().toImage();
    // The grab can be at a higher device pixel ratio. px turns a layout y into an image row, so
    // with a ratio of 2 a body top at 40 becomes row 80.
    const int scale = int(std::lround(shot.devicePixelRatio()));
    const auto px = [&](qreal y) { return int(y * scale); };
    // Ink above the body's first line, in grey: never as dark as the body's own text.
    const QList<int> above = inkedRows(shot, 0, px(body.top()), 230);
    QVERIFY2(!above.isEmpty(), "nothing drawn above the first line");
    const int headerInk = darkestIn(shot, QRect(0, 0, shot.width(), px(body.top())));
    const int bodyInk = darkestIn(shot, QRect(0, px(body.top()), shot.width(), px(body.height())));
    QVERIFY2(bodyInk < 60, qPrintable(QString::number(bodyInk)));
    // The body text is darker than 60 and the header lies between 90 and 200, which is grey, not
    // black and not blank.
    QVERIFY2(headerInk > 90 && headerInk < 200, qPrintable(QString::number(headerInk)));
    // Ink below the body's last line, grey too: the footer.
    const QList<int> below = inkedRows(shot, px(body.bottom()) + 2, shot.height(), 230);
    QVERIFY2(!below.isEmpty(), "nothing drawn below the last line");
    QVERIFY(darkestIn(shot, QRect(0, px(body.bottom()) + 2, shot.width(), shot.height())) > 90);

    // The furniture goes with the next whole content.
    richdoc::setFurniture(*doc, {});
    QApplication::processEvents();
    QCOMPARE(doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top(), before.top());
    QCOMPARE(doc->documentLayout()->documentSize().height(), heightBefore);
}

void TestFurniture::notesAreListedAfterTheBodyUnderARule()
{
    auto edit = editWithLayout(QStringLiteral("Body"), {400, 400});
    QTextDocument* doc = edit->document();
    richdoc::Furniture notesOnly;
    notesOnly.notes = handBuilt().notes;
    richdoc::setFurniture(*doc, std::move(notesOnly));
    QApplication::processEvents();
    const QRectF body = doc->documentLayout()->blockBoundingRect(doc->firstBlock());
    // No header: the body stays where it was.
    QCOMPARE(body.top(), doc->documentMargin());
    const QImage shot = edit->viewport()->grab().toImage();
    const int scale = int(std::lround(shot.devicePixelRatio()));
    // The rule: a row of grey ink, wider than any letter and shorter than the line.
    int ruleRow = -1, ruleWidth = 0;
    // Scans down from just below the body and stops at the first row whose longest stretch of ink
    // is wider than 40 logical pixels. A letter is narrower than that.
    for (int y = int(body.bottom() * scale) + 1; y < shot.height() && ruleRow < 0; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < shot.width(); ++x) {
            // Counts the current run of non-white pixels and resets it at each light pixel. Only
            // the longest run in the row is kept.
            run = qGray(shot.pixel(x, y)) < 230 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest > 40 * scale) {
            ruleRow = y;
            ruleWidth = longest;
        }
    }
    QVERIFY2(ruleRow > 0, "no rule under the body");
    // Less than half the viewport's width tells the rule apart from a full-width line.
    QVERIFY(ruleWidth < shot.width() / 2);
    // Both notes below it: two lines of grey text.
    QList<int> rows = inkedRows(shot, ruleRow + 2, shot.height(), 230);
    QVERIFY(!rows.isEmpty());
    // Counts text lines by gaps between inked rows. Rows 100, 101, 102, 115 and 116 make two
    // lines, because 115 does not follow 102.
    int lines = 1;
    for (int i = 1; i < rows.size(); ++i)
        lines += rows[i] > rows[i - 1] + 1 ? 1 : 0;
    QCOMPARE(lines, 2);
    QVERIFY(darkestIn(shot, QRect(0, ruleRow + 2, shot.width(), shot.height())) > 90);
    // They are not the document's text.
    QCOMPARE(doc->toPlainText(), QStringLiteral("Body"));
}

// A note read from a file begins with its own mark; one built without gets its mark
// from the list.
void TestFurniture::aNoteShowsItsMarkOnce()
{
    auto edit = editWithLayout(QStringLiteral("Body"), {400, 400});
    QTextDocument* doc = edit->document();
    richdoc::Furniture notes;
    notes.notes.push_back({false, QStringLiteral("1"), storyText(QStringLiteral("1 The first note."))});
    notes.notes.push_back({true, QStringLiteral("i"), storyText(QStringLiteral("An endnote."))});
    richdoc::setFurniture(*doc, std::move(notes));
    QApplication::processEvents();
    auto* layout = qobject_cast<DocumentLayout*>(doc->documentLayout());
    QVERIFY(layout);
    // Asking for the size makes the layout run, so notesShown reflects the notes just set.
    layout->documentSize();
    QVERIFY(layout->notesShown());
    // The note that already begins with "1" keeps a single mark. The one without a mark gets "i "
    // from its entry, and the notes are joined by a newline.
    QCOMPARE(layout->notesShown()->toPlainText(), QStringLiteral("1 The first note.\ni An endnote."));
}

void TestFurniture::theCaretAndClicksNeverLandInTheFurniture()
{
    auto edit = editWithLayout(QStringLiteral("first line\nlast line"));
    QTextDocument* doc = edit->document();
    richdoc::setFurniture(*doc, handBuilt());
    QApplication::processEvents();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QRectF first = layout->blockBoundingRect(doc->firstBlock());
    const QRectF last = layout->blockBoundingRect(doc->lastBlock());
    // In the header: the document's start; in the footer or notes: its end.
    QCOMPARE(layout->hitTest(QPointF(30, first.top() / 2), Qt::FuzzyHit), 0);
    QCOMPARE(layout->hitTest(QPointF(30, first.top() / 2), Qt::ExactHit), -1);
    // Halfway between the last line's bottom and the document's end lies in the footer area.
    const qreal footerY = (last.bottom() + layout->documentSize().height()) / 2;
    // characterCount counts the final paragraph separator, so characterCount minus 1 is the last
    // caret position.
    QCOMPARE(layout->hitTest(QPointF(30, footerY), Qt::FuzzyHit), doc->characterCount() - 1);
    // A click in the header puts the caret at the start, Up from the first line goes nowhere.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(30, int(first.top() / 2)));
    QCOMPARE(edit->textCursor().position(), 0);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(30, int(first.center().y())));
    // A click in the middle of the first line leaves the caret within the first block and does not
    // push it off into the furniture.
    QVERIFY(edit->textCursor().position() <= doc->firstBlock().length());
    // Lines are hit where they are drawn.
    QCOMPARE(layout->hitTest(QPointF(first.left() + 1, last.center().y()), Qt::FuzzyHit), doc->lastBlock().position());
    const auto* ours = qobject_cast<DocumentLayout*>(layout);
    QVERIFY(ours);
    QVERIFY(!ours->positionOnNextLine(0, 10, false));
    // Moving down from position 0 lands at the start of the last block. value_or(-1) turns an
    // empty result into a value that makes the comparison fail.
    QCOMPARE(ours->positionOnNextLine(0, first.left() + 1, true).value_or(-1), doc->lastBlock().position());
}

void TestFurniture::aDocumentWithoutFurnitureIsLaidOutAsBefore()
{
    auto edit = editWithLayout(QStringLiteral("line"));
    QTextDocument* doc = edit->document();
    // Baseline check: with no furniture, the first block starts at the document margin.
    QCOMPARE(doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top(), doc->documentMargin());
    // Furniture that shows nothing (an empty header) moves nothing either.
    richdoc::Furniture empty;
    // An empty story document set on every page. The layout must treat it as if there were no
    // header at all.
    empty.stories.push_back({StoryKind::Header, richdoc::StoryPages::All, std::make_shared<QTextDocument>()});
    richdoc::setFurniture(*doc, std::move(empty));
    QApplication::processEvents();
    QCOMPARE(doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top(), doc->documentMargin());
}

// QTEST_MAIN creates the QApplication that the QTextEdit, RichTextBox and grab calls need, then
// runs the slots.
QTEST_MAIN(TestFurniture)
#include "tst_furniture.moc"
