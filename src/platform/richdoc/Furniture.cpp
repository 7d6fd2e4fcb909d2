#include "platform/richdoc/Furniture.h"

#include <QObject>
#include <QTextDocument>

#include <algorithm>

namespace richdoc {

namespace {

// Carries the furniture as a child of its document, so that it goes with it.
class FurnitureHolder : public QObject {
public:
    FurnitureHolder(QTextDocument& document, Furniture furniture) : QObject(&document), furniture_(std::move(furniture))
    {}
    Furniture furniture_;
};

FurnitureHolder* holderOf(const QTextDocument& document)
{
    for (QObject* child : document.children())
        if (auto* holder = dynamic_cast<FurnitureHolder*>(child))
            return holder;
    return nullptr;
}

} // namespace

const Story* Furniture::storyFor(StoryKind kind, int page, int section, int pageInSection) const
{
    section = std::clamp(section, 0, int(sections.size()));
    // The section's own, else the nearest section's before it.
    const auto find = [&](StoryPages pages) -> const Story* {
        for (int s = section; s >= 0; --s)
            for (const Story& story : s == 0 ? stories : sections[std::size_t(s - 1)].stories)
                if (story.kind == kind && story.pages == pages)
                    return &story;
        return nullptr;
    };
    if (pageInSection == 1 && titlePageOf(section))
        return find(StoryPages::First); // a title page without its own shows none
    if (facingPages)
        if (const Story* side = find(page % 2 == 0 ? StoryPages::Left : StoryPages::Right))
            return side;
    if (const Story* all = find(StoryPages::All))
        return all;
    // Some writers give the right-hand story alone even when both sides are alike.
    return facingPages ? nullptr : find(StoryPages::Right);
}

bool Furniture::titlePageOf(int section) const
{
    return section <= 0 || section > int(sections.size()) ? titlePage : sections[std::size_t(section - 1)].titlePage;
}

int Furniture::headerYOf(int section) const
{
    return section <= 0 || section > int(sections.size()) ? headerY : sections[std::size_t(section - 1)].headerY;
}

int Furniture::footerYOf(int section) const
{
    return section <= 0 || section > int(sections.size()) ? footerY : sections[std::size_t(section - 1)].footerY;
}

void setFurniture(QTextDocument& document, Furniture furniture)
{
    auto* holder = holderOf(document);
    if (furniture.empty()) {
        if (!holder)
            return; // nothing shown changes
        delete holder;
    } else if (holder) {
        holder->furniture_ = std::move(furniture);
    } else {
        new FurnitureHolder(document, std::move(furniture)); // owned by the document
    }
    // The document's layout shows the furniture: it lays the whole document out again.
    document.markContentsDirty(0, document.characterCount());
}

const Furniture* furnitureOf(const QTextDocument& document)
{
    const auto* holder = holderOf(document);
    return holder ? &holder->furniture_ : nullptr;
}

} // namespace richdoc
