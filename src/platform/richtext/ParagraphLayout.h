#pragma once

#include <QChar>
#include <QPointer>
#include <QTextFormat>
#include <QtGlobal>

class QAbstractTextDocumentLayout;
class QPaintDevice;
class QPainter;
class QPointF;
class QTextBlock;
class QTextDocument;
class QTextLayout;
class QTextLine;

// How the editor breaks a paragraph into lines, on the screen and on paper alike: the
// document's wrap mode, the paragraph's alignment (mirrored for right-to-left text),
// indents, tab stops, line spacing and the pictures that stand in its text.
//
// The document's lengths (indents, spacing, picture sizes) are the screen's pixels; a
// device with another resolution takes them times its scale. Fonts, tab stops and
// pictures are measured by Qt for the paint device of the document's layout, so a
// paragraph laid out for a printer is laid out while a DeviceScope for it lives.
namespace ParagraphLayout {

// The leaders a paragraph's tabs draw (richdoc::TabLeadersProperty).
inline constexpr QChar NoLeader = u' ';
inline constexpr QChar DotLeader = u'.';
inline constexpr QChar HyphenLeader = u'-';
inline constexpr QChar EqualsLeader = u'=';
inline constexpr QChar MiddleDotLeader = u'\u00B7';
inline constexpr QChar LineLeader = u'_';
inline constexpr QChar ThickLineLeader = u'\u2501';

// A paragraph longer than this many characters is a long one: its lines are broken in
// time linear in its length however few break opportunities it has, and the screen
// keeps its shaped text while it is shown.
inline constexpr int longParagraph = 4096;

// The room a paragraph's lines have on the device they are laid out for.
struct Room {
    qreal width = 0;   // for the whole paragraph, indents included; device units
    qreal scale = 1;   // device units to one of the screen's pixels
    bool wraps = true; // false: lines end only where the text breaks them
};

// Breaks the text of `layout`, which belongs to `block`, into lines placed from the
// paragraph's own top; returns its height with the space before and after it, in
// device units.
qreal layOut(QTextLayout& layout, const QTextBlock& block, const Room& room);

// Draws the leaders of the tabs in `line`, a line of `layout`, which belongs to `block`
// and has its origin at `origin` on the painter; on the device it was laid out for.
void drawLeaders(QPainter& painter, const QTextLayout& layout, const QTextLine& line, const QTextBlock& block,
                 const QPointF& origin);

// The height layOut gave `layout`, from the lines it holds now.
qreal heightOf(const QTextLayout& layout, const QTextBlock& block, qreal scale);

// Device units to one of the screen's pixels on a device of `dpi` dots per inch: 1 at
// the screen's own resolution.
qreal scaleAt(qreal dpi);

// Device units to one of the screen's pixels on `device`; 1 without a device.
qreal scaleFor(const QPaintDevice* device);

// While it lives, the document's text is measured for `device`: its fonts at the
// device's resolution and its pictures at their size there. Layouts made meanwhile
// must be drawn meanwhile too, and the screen's own lines neither drawn nor asked about,
// since Qt looks fonts and tab widths up again, for the device of the moment.
class DeviceScope {
public:
    DeviceScope(const QTextDocument& document, QPaintDevice& device);
    ~DeviceScope();
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    QPointer<QAbstractTextDocumentLayout> layout_;
    QPaintDevice* previous_ = nullptr;
};

} // namespace ParagraphLayout
