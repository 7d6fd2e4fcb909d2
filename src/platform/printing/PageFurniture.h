#pragma once

#include <QRectF>

class QPainter;
class QTextDocument;

namespace richdoc {
struct Furniture;
}

// The geometry of one printed page, in the device's pixels.
struct PageFrame {
    QRectF body;     // the drawing rectangle the body fills
    QRectF page;     // the device's whole printable area
    double dpiX = 0; // the device's resolution
    double dpiY = 0;
    double scale = 1;                        // device pixels per pixel of the screen
    int number = 1;                          // the page's number in the print run, from 1
    int pages = 1;                           // the pages of the print run (for NUMPAGES)
    int section = 0;                         // the document's section the page lies in, 0 for the first
    int pageInSection = 1, sectionPages = 1; // the page's number in it, and its pages
    // The sheet's top and bottom edges, from the device's origin: the header and footer
    // stand at the furniture's distances from them.
    double paperTop = 0, paperBottom = 0;
};

// What a page shows besides its body, from the document's furniture: the header and
// footer in the margin bands above and below the body, and the notes whose marks the
// page holds, at the body's foot. The page loop asks it whether each line fits with
// what the line brings, tells it which lines went on the page, and has it draw once the
// body is done.
class PageFurniture {
public:
    PageFurniture(const QTextDocument& source, const PageFrame& frame);

    // Whether a line of the body from position `from` to `to` whose bottom falls at
    // `bottom` (from the body's top) fits on the page together with the room the
    // page's notes take at the body's foot, its own notes included.
    bool fits(int from, int to, double bottom) const;

    // The line from `from` to `to` went on the page.
    void placed(int from, int to);

    // Draws the page's header, footer and notes.
    void draw(QPainter& painter) const;

private:
    // The room kept at the body's foot for the notes of the lines placed so far.
    double footRoom() const;

    const QTextDocument& source_;
    const richdoc::Furniture* furniture_ = nullptr;
    PageFrame frame_;
};
