/*
 * Builds a status bar of sunken fixed-width labels, sized from twips, whose text is read and set
 * by position counted from 1. Positions out of range are ignored.
 */
#include "platform/widgets/StatusBar.h"

#include "platform/system/Twips.h"

#include <QLabel>
#include <cmath>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // The bar's height as the window is laid out, whatever the panels' font asks.
    setFixedHeight(int(std::lround(Twips::toPixelsY(375))));
}

void StatusBar::addPanel(double widthTwips)
{
    auto* panel = new QLabel(this);
    const int width = int(std::lround(Twips::toPixelsX(widthTwips)));
    panel->setFixedWidth(width);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so any markup in a panel's text shows exactly as typed.
    panel->setTextFormat(Qt::PlainText);
    // Names run Panel1, Panel2 and so on in the order panels are added, because the size is taken
    // before the push.
    panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size() + 1));
    addWidget(panel);
    panels_.push_back(panel);
}

QString StatusBar::panelText(int position) const
{
    if (position < 1 || position > panelCount())
        return {};
    return panels_[position - 1]->text();
}

void StatusBar::setPanelText(int position, const QString& text)
{
    if (position < 1 || position > panelCount())
        return;
    panels_[position - 1]->setText(text);
}
