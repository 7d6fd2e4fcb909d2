#pragma once

#include <QRectF>

#include <map>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;
class QTextLayout;

namespace richdoc {
struct Furniture;
}
namespace ParagraphLayout {
class DeviceScope;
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

// A note's mark in the body: its position and the note's index in the furniture.
struct NoteMark {
    int position = 0;
    int note = 0;
};

// The marks of the document's notes in the order of their positions; none when the
// document has no notes.
std::vector<NoteMark> noteMarksOf(const QTextDocument& source);

// What a page shows besides its body, from the document's furniture: the header and
// footer in the margin bands above and below the body, the footnotes whose marks the
// page holds at the body's foot under a short rule, and the endnotes after the body's
// end. The page loop asks it whether each line fits with what the line brings, tells it
// which lines went on the page, and has it draw once the body is done.
class PageFurniture {
public:
    // `marks` are noteMarksOf(source); `device` is the one the text is laid out for.
    PageFurniture(const QTextDocument& source, const PageFrame& frame, const std::vector<NoteMark>& marks,
                  QPaintDevice& device);
    ~PageFurniture();
    PageFurniture(const PageFurniture&) = delete;
    PageFurniture& operator=(const PageFurniture&) = delete;

    // Whether a line of the body from position `from` to `to` whose bottom falls at
    // `bottom` (from the body's top) fits on the page together with the room the
    // page's footnotes take at the body's foot, its own included, and, when the line
    // ends the text, the endnotes after it.
    bool fits(int from, int to, double bottom);

    // The line from `from` to `to` went on the page: its footnotes go at the page's foot.
    void placed(int from, int to);

    // Draws the page's header, footer and notes; the body ended `bodyEnd` below the
    // drawing rectangle's top, and ends the text when `textEnds`.
    void draw(QPainter& painter, double bodyEnd, bool textEnds);

private:
    // A note laid out for the device: its paragraphs from its own top, and its height.
    struct LaidOutNote {
        std::vector<std::unique_ptr<QTextLayout>> paragraphs;
        std::vector<double> tops;
        double height = 0;
    };
    const LaidOutNote& laidOut(int note);
    // The marks from `from` up to `to`.
    std::pair<std::vector<NoteMark>::const_iterator, std::vector<NoteMark>::const_iterator> marksIn(int from,
                                                                                                    int to) const;
    bool isFootnote(int note) const;
    // The room above a list of notes, for its rule.
    double separator() const;
    // The room the footnotes taken so far keep at the body's foot.
    double footRoom() const;
    // The room the endnotes take after the body, rule included; 0 without any.
    double endnotesRoom();
    // Draws the notes from `top` down under a short rule.
    void drawNotes(QPainter& painter, const std::vector<int>& notes, double top);

    const QTextDocument& source_;
    const richdoc::Furniture* furniture_ = nullptr;
    PageFrame frame_;
    const std::vector<NoteMark>& marks_;
    QPaintDevice& device_;
    int length_ = 0;             // the text's length: a line ending there ends the text
    std::vector<int> footnotes_; // the footnotes of the lines on the page, in order
    double footnotesHeight_ = 0;
    std::map<int, LaidOutNote> laidOut_;
    // The notes are measured for the device while the page is made.
    std::vector<std::unique_ptr<ParagraphLayout::DeviceScope>> scopes_;
};
