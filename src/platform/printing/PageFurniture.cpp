#include "platform/printing/PageFurniture.h"

#include "platform/printing/PageStories.h"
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

void PageFurniture::draw(QPainter& painter) const
{
    if (!furniture_ || furniture_->empty())
        return;
    if (PageStories::hasStories(*furniture_))
        PageStories::draw(
            *furniture_, {frame_.number, frame_.pages, frame_.section, frame_.pageInSection, frame_.sectionPages},
            {frame_.body, frame_.paperTop, frame_.paperBottom}, *painter.device(), frame_.dpiY, frame_.scale, painter);
    // The page's notes at the body's foot.
}
