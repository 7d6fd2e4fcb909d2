#pragma once

#include <QRectF>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace richdoc {
struct Furniture;
}

// A page's header and footer on paper: the document's own stories for that page (first,
// left, right or every page), laid out for the device as the body is, their page number
// fields showing the page's numbers, drawn in the margin band above and below the body.
namespace PageStories {

struct PageNumbers {
    int page = 1;          // the page's own, from 1
    int pages = 1;         // the whole document's
    int section = 0;       // the section the page lies in, 0 for the first
    int pageInSection = 1; // the page's number within it, from 1
    int sectionPages = 1;  // its pages
};

// Where the page lies on the device: the body's rectangle and the paper's top and
// bottom edges, in device pixels from the device's origin.
struct Sheet {
    QRectF body;
    double paperTop = 0, paperBottom = 0;
};

// Draws the header and footer of `numbers.page` with `painter`, measured for `device`.
void draw(const richdoc::Furniture& furniture, const PageNumbers& numbers, const Sheet& sheet, QPaintDevice& device,
          double dpiY, double scale, QPainter& painter);

// Whether any header or footer stands on paper: the furniture has some.
bool hasStories(const richdoc::Furniture& furniture);

} // namespace PageStories
