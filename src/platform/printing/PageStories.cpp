/*
 * Draws a page's header and footer on a print device. draw takes the page's story from the
 * furniture. forPage clones it and writes the page's numbers over each page field. layOut then
 * lays the copy out block by block at the body's width, sending table bands through TableLayout
 * and other paragraphs through ParagraphLayout. The header is drawn from its top in one pass. The
 * footer is laid out twice, first without a painter to learn its height, so that its bottom can be
 * placed from the paper's bottom edge.
 */
#include "platform/printing/PageStories.h"

#include "platform/richdoc/Conventions.h"
#include "platform/richdoc/Furniture.h"
#include "platform/richtext/InlineImageHandler.h"
#include "platform/richtext/ParagraphLayout.h"
#include "platform/richtext/TableLayout.h"
#include "platform/system/Twips.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace PageStories {

namespace {

// One stretch of a page field's result in the story: its position and length, the field's name,
// and the character format the number is written back in.
struct FieldRun {
    int start = 0, length = 0;
    QString field;
    QTextCharFormat format;
};

// The runs of page number fields, neighbouring runs of one field taken together.
std::vector<FieldRun> fieldRuns(const QTextDocument& story)
{
    std::vector<FieldRun> runs;
    for (QTextBlock b = story.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            if (!format.hasProperty(richdoc::PageFieldProperty))
                continue;
            const QString field = format.stringProperty(richdoc::PageFieldProperty);
            // Fragments join only when they hold the same field and the second starts where the
            // first ends: PAGE fragments at 4 (length 2) and 6 (length 1) become one run at 4 of
            // length 3, while a gap or another field starts a new run.
            if (!runs.empty() && runs.back().field == field && runs.back().start + runs.back().length == f.position())
                runs.back().length += f.length();
            else
                runs.push_back({f.position(), f.length(), field, format});
        }
    return runs;
}

// The story as it stands on the page: a copy whose page number fields show the page's numbers.
std::unique_ptr<QTextDocument> forPage(const QTextDocument& story, const PageNumbers& numbers)
{
    // The clone takes the edits, so the furniture's own story keeps its field text for every later
    // page.
    std::unique_ptr<QTextDocument> page(story.clone());
    const std::vector<FieldRun> runs = fieldRuns(*page);
    // From the last, so that the positions before stay.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        QTextCursor cursor(page.get());
        cursor.setPosition(run->start);
        cursor.setPosition(run->start + run->length, QTextCursor::KeepAnchor);
        // Any field other than PAGE or SECTIONPAGES, NUMPAGES included, shows the print run's page
        // count.
        const int number = run->field == QLatin1String("PAGE")           ? numbers.page
                           : run->field == QLatin1String("SECTIONPAGES") ? numbers.sectionPages
                                                                         : numbers.pages;
        // Inserting over the selection replaces the whole run in the run's first format, so "12"
        // becoming "7" keeps its font while the text's length changes.
        cursor.insertText(QString::number(number), run->format);
    }
    // Pictures are sized and drawn as the body's are: at their size in inches, vectors sharp.
    QAbstractTextDocumentLayout* layout = page->documentLayout();
    layout->registerHandler(QTextFormat::ImageObject, new InlineImageHandler(layout));
    return page;
}

// Lays the story out `width` wide for the device and, with a painter, draws it with its
// top-left corner at `origin`; returns its height.
double layOut(const QTextDocument& story, QPaintDevice& device, double width, double scale, QPainter* painter,
              QPointF origin)
{
    // The scope lives for the whole call, so every block below is laid out with the story measured
    // for the device.
    const ParagraphLayout::DeviceScope measured(story, device);
    // Asked once per story, so a story without tables skips the band lookup for each block.
    const bool tables = TableLayout::mayHaveTables(story);
    double y = 0;
    for (QTextBlock block = story.begin(); block.isValid(); block = block.next()) {
        // Each paragraph of the band is laid out by layOutBlock, which keeps its QTextLayout in
        // `layouts`; the drawing loop pairs layouts[i] with geometry.blocks[i], so both lists
        // follow the order in which TableLayout lays the blocks out.
        if (const auto band = tables ? TableLayout::bandOf(block) : std::nullopt) {
            std::vector<std::unique_ptr<QTextLayout>> layouts;
            const auto layOutBlock = [&](const QTextBlock& b, qreal w) -> qreal {
                auto layout = std::make_unique<QTextLayout>(b);
                const qreal height = ParagraphLayout::layOut(*layout, b, {w, scale, true});
                layouts.push_back(std::move(layout));
                return height;
            };
            const TableLayout::Geometry geometry =
                TableLayout::layOut(*band, {QPointF(0, 0), width, scale}, layOutBlock);
            if (painter) {
                painter->save();
                painter->translate(origin + QPointF(0, y));
                // Reaches one width past each side of the story and the band's full height: a
                // 600-pixel story gives x from -600 to 1200.
                const QRectF all(-width, 0, 3 * width, geometry.height);
                TableLayout::drawBackgrounds(*painter, geometry, all);
                for (std::size_t i = 0; i < geometry.blocks.size(); ++i) {
                    const QTextLayout& layout = *layouts[i];
                    for (int l = 0; l < layout.lineCount(); ++l) {
                        layout.lineAt(l).draw(painter, geometry.blocks[i].position);
                        ParagraphLayout::drawLeaders(*painter, layout, layout.lineAt(l), geometry.blocks[i].block,
                                                     geometry.blocks[i].position);
                    }
                }
                TableLayout::drawBorders(*painter, geometry, scale, all);
                painter->restore();
            }
            y += geometry.height;
            // Moving to the band's last block lets the loop's next() resume after the table, so
            // its cells are not laid out again as paragraphs.
            block = band->last;
            continue;
        }
        QTextLayout layout(block);
        const double height = ParagraphLayout::layOut(layout, block, {width, scale, true});
        if (painter) {
            const QPointF at = origin + QPointF(0, y);
            for (int l = 0; l < layout.lineCount(); ++l) {
                layout.lineAt(l).draw(painter, at);
                ParagraphLayout::drawLeaders(*painter, layout, layout.lineAt(l), block, at);
            }
        }
        y += height;
    }
    // The summed heights of all blocks and bands, in device pixels; the footer's placement depends
    // on it.
    return y;
}

} // namespace

bool hasStories(const richdoc::Furniture& furniture)
{
    // True when the document-level list or any section's list holds a story, even if that story's
    // text is empty.
    return !furniture.stories.empty() ||
           std::any_of(furniture.sections.begin(), furniture.sections.end(),
                       [](const richdoc::Section& section) { return !section.stories.empty(); });
}

void draw(const richdoc::Furniture& furniture, const PageNumbers& numbers, const Sheet& sheet, QPaintDevice& device,
          double dpiY, double scale, QPainter& painter)
{
    const double width = sheet.body.width();
    // Converts a vertical distance in twips to device pixels: at 1440 twips to the inch, 720 twips
    // at 600 dpi is 300 pixels.
    const auto toDevice = [&](int twips) { return twips * dpiY / Twips::PerInch; };
    using richdoc::StoryKind;
    painter.save();
    painter.setPen(Qt::black);
    if (const richdoc::Story* header =
            furniture.storyFor(StoryKind::Header, numbers.page, numbers.section, numbers.pageInSection);
        header && header->text && !header->text->isEmpty()) {
        const auto text = forPage(*header->text, numbers);
        // Its top stands headerY from the paper's top edge.
        layOut(*text, device, width, scale, &painter,
               QPointF(sheet.body.left(), sheet.paperTop + toDevice(furniture.headerYOf(numbers.section))));
    }
    if (const richdoc::Story* footer =
            furniture.storyFor(StoryKind::Footer, numbers.page, numbers.section, numbers.pageInSection);
        footer && footer->text && !footer->text->isEmpty()) {
        const auto text = forPage(*footer->text, numbers);
        // Its bottom stands footerY from the paper's bottom edge.
        const double height = layOut(*text, device, width, scale, nullptr, {});
        layOut(*text, device, width, scale, &painter,
               QPointF(sheet.body.left(), sheet.paperBottom - toDevice(furniture.footerYOf(numbers.section)) - height));
    }
    painter.restore();
}

} // namespace PageStories
