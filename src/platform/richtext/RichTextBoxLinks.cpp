// Links in the editing control: Ctrl+click opens one with the desktop's handler, and the
// pointer shows a hand over a link while Ctrl is held. A plain click never opens a link:
// it places the caret, as on any other text.
#include "platform/richtext/RichTextBox.h"

#include "platform/system/ModalHost.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

namespace {

// A target without a scheme, or with a drive letter for one, names a file.
QUrl urlOf(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(target);
}

bool opensAtOnce(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

} // namespace

QString RichTextBox::linkAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position)) {
            const QTextCharFormat format = fragment.charFormat();
            return format.isAnchor() ? format.anchorHref() : QString();
        }
    }
    return {};
}

bool RichTextBox::openLink(const QString& target)
{
    // A place in this document (#name) is nowhere the desktop can go.
    if (target.isEmpty() || target.startsWith(u'#'))
        return false;
    const QUrl url = urlOf(target);
    if (!opensAtOnce(url)) {
        if (!host_)
            return false;
        MessageBoxRequest question;
        question.text = QStringLiteral("This link opens \"%1\", which is not a web page or an e-mail address. A "
                                       "document's links can start programs.\rOpen it?")
                            .arg(target);
        question.buttons = MsgButtons::YesNo;
        question.icon = MsgIcon::Exclamation;
        question.defaultButton = MsgAnswer::No;
        if (host_->messageBox(this, question) != MsgAnswer::Yes)
            return false;
    }
    return QDesktopServices::openUrl(url);
}

int RichTextBox::characterAt(QPoint inViewport) const
{
    const QPointF inDocument = QPointF(inViewport) + QPointF(scrolledX(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (position < 0)
        return -1;
    // The hit gives the nearer edge of a character: the one left of it when the point
    // lies before that edge.
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout* layout = block.layout();
    if (!layout)
        return position;
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return position;
    const qreal edge = layout->position().x() + line.cursorToX(inBlock);
    const bool before = isRightToLeft() ? inDocument.x() > edge : inDocument.x() < edge;
    return before && inBlock > 0 ? position - 1 : position;
}

void RichTextBox::updateLinkPointer(Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    bool overLink = false;
    if (ctrl) {
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        if (viewport()->rect().contains(at)) {
            const int c = characterAt(at);
            overLink = c >= 0 && !linkAt(c).isEmpty();
        }
    }
    // Moves without a button are followed only while Ctrl is held (see
    // installDocumentLayout): they cost a hit test each.
    viewport()->setMouseTracking(ctrl);
    if (overLink != linkPointer_) {
        linkPointer_ = overLink;
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

bool RichTextBox::ctrlClickedLink(const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton || !(e.modifiers() & Qt::ControlModifier))
        return false;
    const int c = characterAt(e.position().toPoint());
    const QString target = c >= 0 ? linkAt(c) : QString();
    if (target.isEmpty())
        return false;
    openLink(target);
    return true;
}

void RichTextBox::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control)
        updateLinkPointer(e->modifiers() & ~Qt::ControlModifier);
    QTextEdit::keyReleaseEvent(e);
}

void RichTextBox::focusOutEvent(QFocusEvent* e)
{
    updateLinkPointer(Qt::NoModifier);
    QTextEdit::focusOutEvent(e);
}
