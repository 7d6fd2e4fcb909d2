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

struct Furniture {
    std::vector<Story> stories;
    std::vector<Note> notes;
    bool titlePage = false;   // the first page has a header and footer of its own
    bool facingPages = false; // left and right pages have their own
    int headerY = 720;        // twips from the paper's top edge to the header's top
    int footerY = 720;        // twips from the paper's bottom edge to the footer's bottom

    bool empty() const { return stories.empty() && notes.empty(); }
    // The header or footer that stands on page `page` (1 for the first), or nullptr.
    const Story* storyFor(StoryKind kind, int page) const;
};

// Keeps `furniture` with `document`, replacing what it had; an empty one removes it.
// Whatever replaces the document's whole content sets it again (or clears it).
void setFurniture(QTextDocument& document, Furniture furniture);

// The furniture kept with `document`; nullptr when it has none.
const Furniture* furnitureOf(const QTextDocument& document);

} // namespace richdoc
