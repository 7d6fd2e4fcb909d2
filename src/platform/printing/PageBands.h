#pragma once

#include "platform/richtext/TableLayout.h"

#include <QRectF>

#include <memory>
#include <optional>

class PageFurniture;
class QPaintDevice;
class QPainter;
class QTextBlock;
class QTextLayout;

// A page's body while the page loop fills it: the drawing rectangle in device pixels
// and how far down it the text has got.
struct PageBody {
    QRectF rect;                    // the drawing rectangle
    QPaintDevice* device = nullptr; // the device the text is laid out for
    double scale = 1;               // device pixels per pixel of the screen
    QPainter* painter = nullptr;    // nullptr when the page is only measured
    double y = 0;                   // how far down the rectangle the body has got
    bool hasLine = false;           // a line of the body is on the page
};

// Places the document's bands on a page's body: a paragraph's lines, or a band of
// table rows, laid out for the device as the control lays them out on the screen.
// The paragraph a page ends in is kept for the request that continues it.
class PageBands {
public:
    PageBands();
    ~PageBands();
    PageBands(const PageBands&) = delete;
    PageBands& operator=(const PageBands&) = delete;

    // Places the lines of `block` from position `first` on that fit above the room the
    // furniture leaves, and none from `end` on. Returns where the next page begins when
    // this one ends in or before the paragraph.
    std::optional<int> placeParagraph(const QTextBlock& block, int first, int end, PageBody& body,
                                      PageFurniture& furniture);

    // Places the band of table rows that `first` is in or before; a band taller than a
    // page is cut between lines. Returns where the next page begins when this one ends
    // in or before the band.
    std::optional<int> placeTable(const TableLayout::Band& band, int first, PageBody& body);

    // What was laid out no longer holds (an edit, or another document or device).
    void forget();

private:
    // One paragraph laid out for the device: its lines placed from its own top, and
    // its height with the space before and after it.
    struct Paragraph {
        int blockNumber = -1;
        std::unique_ptr<QTextLayout> layout;
        double height = 0;
    };
    const Paragraph& laidOut(const QTextBlock& block, QPaintDevice& device, double width, double scale);

    Paragraph current_;
    QPaintDevice* device_ = nullptr;
    double width_ = 0;
};
