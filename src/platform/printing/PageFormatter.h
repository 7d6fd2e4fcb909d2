#pragma once

#include "platform/printing/PageBands.h"
#include "platform/printing/PageFurniture.h"
#include "platform/printing/Printer.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

class QTextDocument;
struct PageFrame;
class RichTextBox;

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

// The control's page formatter, asked for one page: lays out and (when render) draws
// the page of the control's document that request.chrg.cpMin begins, and returns the
// position of the first character that did not fit. The formatter is kept with the
// control between requests; a null request frees it, and returns 0.
int FormatRange(RichTextBox& control, bool render, const FormatRangeRequest* request);

// Lays a document out for a printer, at the printer's resolution with the fonts the
// editor shows, in the lines the editor breaks its paragraphs into, pictures included,
// and draws it one page at a time: the page loop, which fills the body with bands of
// text and tables (PageBands) and has the page's furniture (PageFurniture) drawn
// around it. Paragraphs are laid out as pages reach them, so a page costs the same at
// the end of a long document as at its start.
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
    // The number of the page that begins at `first`, from the pages asked for so far.
    int pageNumberAt(int first);
    // Where each page of the whole document begins, printed as `request` asks, and where
    // each of its sections begins: worked out once for the document as it is, the
    // rectangle and the device.
    void countPages(const QTextDocument& source, const FormatRangeRequest& request);
    // The page that begins at `first` among the pages counted: its numbers and section's.
    void numberPage(PageFrame& frame, int first) const;
    void watch(const QTextDocument& source);
    void release();

    PageBands bands_;
    std::vector<int> pageStarts_;                // where each page asked for so far began, in order
    std::optional<std::vector<NoteMark>> marks_; // the notes' marks, once a page needs them
    std::vector<int> countedStarts_;             // empty: not counted for what is printed now
    std::vector<int> sectionStarts_;             // of the sections after the first
    int countedRevision_ = -1;
    TwipsRect countedRect_;
    const QPaintDevice* countedDevice_ = nullptr;
    const QTextDocument* source_ = nullptr;
    QMetaObject::Connection sourceChanged_, sourceDestroyed_;
};
