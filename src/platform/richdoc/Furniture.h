#pragma once

#include <QString>

#include <memory>
#include <vector>

class QTextDocument;

// What a document shows besides its body, as its file gave it: headers, footers,
// footnotes and endnotes. It is kept beside the document, not in its text, so that
// Save, Find and the clipboard never meet it; the screen and the page formatter show it.
namespace richdoc {

enum class StoryKind { Header, Footer };

// The pages a header or footer stands on.
enum class StoryPages { All, First, Left, Right };

// One header or footer: its own small document, formatted as the file gave it.
struct Story {
    StoryKind kind = StoryKind::Header;
    StoryPages pages = StoryPages::All;
    std::shared_ptr<QTextDocument> text;
};

// A footnote or endnote. Its mark in the body carries NoteProperty, the note's index.
struct Note {
    bool endnote = false;
    QString mark; // the mark as the body shows it ("1", "*", ...)
    std::shared_ptr<QTextDocument> text;
};

// A later section's page setup and its own headers and footers. A kind of header or
// footer it gives none of goes on from the section before.
struct Section {
    std::vector<Story> stories;
    bool titlePage = false;
    int headerY = 720;
    int footerY = 720;
};

struct Furniture {
    std::vector<Story> stories; // the first section's
    std::vector<Note> notes;
    bool titlePage = false;   // the first page has a header and footer of its own
    bool facingPages = false; // left and right pages have their own
    int headerY = 720;        // twips from the paper's top edge to the header's top
    int footerY = 720;        // twips from the paper's bottom edge to the footer's bottom
    // The sections after the first, each beginning at the paragraph that carries its
    // number (SectionProperty: 1 for the second).
    std::vector<Section> sections;

    bool empty() const { return stories.empty() && notes.empty() && sections.empty(); }
    // The header or footer that stands on page `page` (1 for the first) of the first
    // section, or nullptr.
    const Story* storyFor(StoryKind kind, int page) const { return storyFor(kind, page, 0, page); }
    // The one on the document's page `page` that is page `pageInSection` of section
    // `section` (0 for the first).
    const Story* storyFor(StoryKind kind, int page, int section, int pageInSection) const;
    // Section `section`'s title page setting and distances (0 for the first).
    bool titlePageOf(int section) const;
    int headerYOf(int section) const;
    int footerYOf(int section) const;
};

// Keeps `furniture` with `document`, replacing what it had; an empty one removes it.
// Whatever replaces the document's whole content sets it again (or clears it).
void setFurniture(QTextDocument& document, Furniture furniture);

// The furniture kept with `document`; nullptr when it has none.
const Furniture* furnitureOf(const QTextDocument& document);

} // namespace richdoc
