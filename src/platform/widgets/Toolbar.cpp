#include "platform/widgets/Toolbar.h"

#include "platform/system/Twips.h"

#include <QLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The toolbar's height and a button's size as the window is laid out, in twips.
constexpr double ToolbarHeight = 600;
constexpr double ButtonWidth = 510, ButtonHeight = 540;
constexpr int ImageSize = 16;
constexpr int Gap = 1;      // between the image and the caption
constexpr int SideRoom = 1; // beside the caption, inside the button's raised edge
constexpr int EndRoom = 2;  // above the image and below the caption

// A button showing its image with the caption below it, packed more tightly than the
// style's own tool buttons so that it keeps the size of the window's layout.
class ToolbarButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        const int width =
            std::max(int(std::lround(Twips::toPixelsX(ButtonWidth))), metrics.horizontalAdvance(text()) + 2 * SideRoom);
        const int height = std::max(int(std::lround(Twips::toPixelsY(ButtonHeight))),
                                    ImageSize + Gap + metrics.height() + 2 * EndRoom);
        return {width, height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        // The style draws the panel (raised under the mouse, sunk while pressed); the
        // image and the caption are placed here.
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);

        const int captionHeight = fontMetrics().height();
        const int top = (height() - (ImageSize + Gap + captionHeight)) / 2;
        const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
        icon().paint(&painter, QRect((width() - ImageSize) / 2, top, ImageSize, ImageSize), Qt::AlignCenter, mode);
        style()->drawItemText(&painter, QRect(0, top + ImageSize + Gap, width(), captionHeight),
                              Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(), text(), QPalette::ButtonText);
    }
};

} // namespace

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(ImageSize, ImageSize));
    setContextMenuPolicy(Qt::PreventContextMenu);
    layout()->setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QToolBar { border: 0px; spacing: 0px; }"));
}

void Toolbar::addButton(const QString& caption, const QString& key, const QIcon& image)
{
    // A plain button rather than an action: an action would show its text as a tooltip.
    auto* button = new ToolbarButton(this);
    button->setObjectName(key);
    button->setText(caption);
    button->setIcon(image);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(caption);
    connect(button, &QToolButton::clicked, this, [this, key] { emit ButtonClick(key); });
    addWidget(button);
    equalizeButtons();
}

void Toolbar::equalizeButtons()
{
    // Every button as large as the one with the widest caption needs.
    const QList<QToolButton*> buttons = findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    QSize size;
    for (const QToolButton* b : buttons)
        if (dynamic_cast<const ToolbarButton*>(b))
            size = size.expandedTo(b->sizeHint());
    for (QToolButton* b : buttons)
        if (dynamic_cast<ToolbarButton*>(b))
            b->setFixedSize(size);
    // A caption wider than the layout's button makes the bar taller only if it must.
    setFixedHeight(std::max(int(std::lround(Twips::toPixelsY(ToolbarHeight))), size.height()));
}

QToolButton* Toolbar::button(const QString& key) const
{
    return findChild<QToolButton*>(key, Qt::FindDirectChildrenOnly);
}
