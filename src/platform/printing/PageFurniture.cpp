#include "platform/printing/PageFurniture.h"

#include "platform/richdoc/Furniture.h"

#include <QPainter>
#include <QTextDocument>

PageFurniture::PageFurniture(const QTextDocument& source, const PageFrame& frame)
    : source_(source), furniture_(richdoc::furnitureOf(source)), frame_(frame)
{}

double PageFurniture::footRoom() const
{
    // The notes at the body's foot take their room here once they are printed.
    return 0;
}

bool PageFurniture::fits(int /*from*/, int /*to*/, double bottom) const
{
    return bottom <= frame_.body.height() - footRoom();
}

void PageFurniture::placed(int /*from*/, int /*to*/)
{
    // The notes marked in the placed line join the page's notes here.
}

void PageFurniture::draw(QPainter& /*painter*/) const
{
    if (!furniture_ || furniture_->empty())
        return;
    // The header and footer go in the margin bands above and below frame_.body, at the
    // furniture's headerY/footerY from the paper's edges; the page's notes at the
    // body's foot.
}
