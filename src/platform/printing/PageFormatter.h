#pragma once

#include "platform/printing/PageFurniture.h"
#include "platform/printing/Printer.h"
#include "platform/richtext/TableLayout.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QRectF;
class QTextBlock;
class QTextDocument;
class QTextLayout;

// A rectangle in twips; left and top inclusive.
struct TwipsRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TwipsRect&) const = default;
};

// A range of character positions; cpMax -1 means to the end of the text.
struct CharRange {
    std::int32_t cpMin = 0, cpMax = -1;
};

// One page request to the control's page formatter.
struct FormatRangeRequest {
    DeviceContext hdc;       // the device drawn on
    DeviceContext hdcTarget; // the device the text is laid out for
    TwipsRect rc;            // the drawing rectangle, from the device's origin
    TwipsRect rcPage;        // the page rectangle: the device's whole printable area
    CharRange chrg;          // the characters to format, from the first one on
};

// Lays a document out for a printer, at the printer's resolution with the fonts the
// editor shows, in the lines the editor breaks its paragraphs into, pictures included,
// and draws it one page at a time. Paragraphs are laid out as pages reach them, so a
// page costs the same at the end of a long document as at its start; the paragraph a
// page ends in is kept for the next request.
class PageFormatter : public QObject {
    Q_OBJECT

public:
    explicit PageFormatter(QObject* parent = nullptr);
    ~PageFormatter() override;

    // Draws (when render) the whole lines from request.chrg.cpMin on that fit in the
    // drawing rectangle, at least one when the rectangle is not empty, and returns the
    // position of the first character that did not fit: the text's length once all of
    // it is done. A paragraph that must begin a page ends the page before it.
    int formatPage(const QTextDocument& source, const FormatRangeRequest& request, bool render);

private:
    // One paragraph laid out for the device: its lines placed from its own top, and
    // its height with the space before and after it.
    struct Paragraph {
        int blockNumber = -1;
        std::unique_ptr<QTextLayout> layout;
        double height = 0;
    };
    // Where a band of table rows left the page: the position the next page begins with,
    // or -1 when the page goes on below the band at pageY.
    struct BandOnPage {
        int next = -1;
        double pageY = 0;
    };
    BandOnPage placeBand(const TableLayout::Band& band, int first, const QRectF& rect, double pageY, bool pageHasLine,
                         double scale, QPainter* painter);
    const Paragraph& laidOut(const QTextBlock& block, QPaintDevice& device, double width, double scale);
    // The page a request's first position begins, and how many there are, for the
    // numbers in headers and footers.
    PageFurniture::PageNumbers pageNumbers(const QTextDocument& source, const FormatRangeRequest& request, int first);
    void watch(const QTextDocument& source);
    void release();

    Paragraph current_;
    const QTextDocument* source_ = nullptr;
    QMetaObject::Connection sourceChanged_, sourceDestroyed_;
    QPaintDevice* device_ = nullptr;
    double width_ = 0;
    // Where each page begins, worked out once for the document as it is and the
    // rectangle and device it is printed on; empty until a page with furniture asks.
    std::vector<int> pageStarts_;
    int startsRevision_ = -1;
    TwipsRect startsRect_;
    const QPaintDevice* startsDevice_ = nullptr;
};
